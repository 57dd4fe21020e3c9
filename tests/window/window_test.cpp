// SPDX-License-Identifier: MIT
// The main window driven as a person drives it: real key presses and clicks, the error boxes
// found, read and answered, and the result read back from the output box.
#include "Unit1.h"
#include "test_lists.h"
#include "toolkit.h"
#include "toolkit_testing.h"
#include "window_cases.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace zantel {
namespace {

namespace zt = zantel::testing;

using test::DefaultInverted;
using test::DefaultOptimised;

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        Form = std::make_unique<TForm1>();
        Form->Show();
        zt::ProcessEvents();
    }

    // Runs a command the way named, answering every error box; returns the boxes.
    std::vector<zt::TMessageBoxSeen>
    Run(const std::function<void()>& Trigger,
        const std::function<void(const zt::TMessageBoxSeen&)>& OnBox = {}) {
        return zt::AnswerMessageBoxes(Trigger, OnBox);
    }

    std::unique_ptr<TForm1> Form;
};

// The control of Form that the tables of cases name.
TControl& ControlNamed(TForm1& Form, std::string_view Name) {
    if (Name == "Memo1") return Form.Memo1;
    if (Name == "Memo2") return Form.Memo2;
    if (Name == "Button1") return Form.Button1;
    if (Name == "Button2") return Form.Button2;
    throw std::invalid_argument("no control " + std::string(Name));
}

// Runs a command the way the trigger names: its access key or a click on its button.
void Fire(const test::TTrigger& Trigger, TForm1& Form) {
    if (Trigger.Button)
        zt::Click(ControlNamed(Form, Trigger.Button));
    else
        zt::PressKey(Trigger.AccessKey, true);
}

TEST_F(WindowTest, OpensWithTheDefaultListAndTheFocusInTheInputBox) {
    ASSERT_EQ(Form->Memo1.LineCount(), 8u);
    EXPECT_EQ(Form->Memo1.Line(0), "# Isto \xC3\xA9 apenas um exemplo:");
    EXPECT_EQ(Form->Memo1.Line(7), "127.0.0.5");
    EXPECT_EQ(Form->Memo1.Text(), DefaultInputText);
    EXPECT_EQ(Form->Memo1.Text(), test::DefaultList);
    EXPECT_EQ(Form->Memo2.LineCount(), 0u);
    EXPECT_EQ(zt::FocusedControl(*Form), &Form->Memo1);
    EXPECT_TRUE(Form->Memo1.Focused());
    EXPECT_TRUE(Form->Enabled());
}

// The frame, title bar included, sits in the middle of the work area (seen as such only where
// a window manager draws a frame: under Wine, or openbox on X).
TEST_F(WindowTest, TheFrameIsCentredOnTheWorkArea) {
    const zt::TRect Area = zt::WorkArea();
    const auto Centred = [&](const zt::TRect& Frame) {
        return Frame.Height > Form->ClientHeight() &&
               std::abs((2 * Frame.Left + Frame.Width) - (2 * Area.Left + Area.Width)) <= 1 &&
               std::abs((2 * Frame.Top + Frame.Height) - (2 * Area.Top + Area.Height)) <= 1;
    };
    // A window manager frames the window a moment after it is shown.
    for (int Wait = 0; Wait < 300 && !Centred(zt::FrameBounds(*Form)); ++Wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        zt::ProcessEvents();
    }
    const zt::TRect Frame = zt::FrameBounds(*Form);
    EXPECT_GT(Frame.Height, Form->ClientHeight());
    EXPECT_LE(std::abs((2 * Frame.Left + Frame.Width) - (2 * Area.Left + Area.Width)), 1);
    EXPECT_LE(std::abs((2 * Frame.Top + Frame.Height) - (2 * Area.Top + Area.Height)), 1);
}

TEST_F(WindowTest, HasTheFixedLayout) {
    EXPECT_EQ(Form->Caption(), test::WindowCaption);
    EXPECT_EQ(Form->ClientWidth(), test::WindowClientWidth);
    EXPECT_EQ(Form->ClientHeight(), test::WindowClientHeight);
    EXPECT_TRUE(zt::IsFixedSize(*Form));
    EXPECT_FALSE(zt::HasMaximizeButton(*Form));
    EXPECT_TRUE(zt::HasMinimizeButton(*Form));

    for (const test::TControlPlace& Row : test::ControlPlaces) {
        SCOPED_TRACE(Row.Control);
        const TControl& Control = ControlNamed(*Form, Row.Control);
        EXPECT_EQ(Control.Left(), Row.Left);
        EXPECT_EQ(Control.Top(), Row.Top);
        EXPECT_EQ(Control.Width(), Row.Width);
        EXPECT_EQ(Control.Height(), Row.Height);
        EXPECT_EQ(Control.TabOrder(), Row.TabOrder);
        if (Row.Caption) {
            EXPECT_EQ(dynamic_cast<const TButton&>(Control).Caption(), Row.Caption);
        }
    }
    EXPECT_TRUE(Form->Memo1.WordWrap());
    EXPECT_EQ(Form->Memo2.ScrollBars(), TScrollStyle::ssVertical);
}

TEST_F(WindowTest, EachTriggerShowsTheDefaultListsResultWithNoBox) {
    for (const test::TTrigger& Trigger : test::Triggers) {
        SCOPED_TRACE(Trigger.Name);
        Form->Memo2.SetText("old result\n");
        const auto Boxes = Run([&] { Fire(Trigger, *Form); });
        EXPECT_TRUE(Boxes.empty());
        EXPECT_EQ(Form->Memo2.Text(), Trigger.Invert ? DefaultInverted : DefaultOptimised);
        EXPECT_EQ(Form->Memo2.LineCount(), Trigger.Invert ? 4u : 3u);
        EXPECT_TRUE(Form->Memo1.WordWrap());
    }
}

TEST_F(WindowTest, RepeatedRunsReplaceTheResult) {
    Run([] { zt::PressKey('o', true); });
    Run([] { zt::PressKey('o', true); });
    EXPECT_EQ(Form->Memo2.Text(), DefaultOptimised);
    Run([] { zt::PressKey('i', true); });
    EXPECT_EQ(Form->Memo2.Text(), DefaultInverted);
}

TEST_F(WindowTest, EachBadLineOpensABoxInOrderAndTheResultComesAfterTheLast) {
    Form->Memo1.SetText(test::BadLines.Input);
    Form->Memo2.SetText("old result\n");
    int Clicks = 0;
    Form->Button1.OnClick = [&] { ++Clicks; };
    std::vector<std::string> OutputWhileOpen;
    std::vector<bool> WrapWhileOpen;

    const auto Boxes = Run([] { zt::PressKey('o', true); },
                           [&](const zt::TMessageBoxSeen&) {
                               OutputWhileOpen.push_back(Form->Memo2.Text());
                               WrapWhileOpen.push_back(Form->Memo1.WordWrap());
                               // The window behind the box takes no click.
                               zt::Click(Form->Button1);
                           });

    ASSERT_EQ(Boxes.size(), test::BadLines.Boxes.size());
    for (std::size_t Index = 0; Index < Boxes.size(); ++Index)
        EXPECT_EQ(Boxes[Index].Text, test::BadLines.Boxes[Index]);
    for (const auto& Box : Boxes) {
        EXPECT_EQ(Box.Caption, test::WindowCaption);
        EXPECT_EQ(Box.Type, MB_ICONERROR | MB_OK);
        EXPECT_FALSE(Box.OwnerEnabled);
    }
    EXPECT_EQ(OutputWhileOpen, std::vector<std::string>(Boxes.size(), "old result\n"));
    EXPECT_EQ(WrapWhileOpen, std::vector<bool>(Boxes.size(), false));
    EXPECT_EQ(Clicks, 0);
    EXPECT_EQ(Form->Memo2.Text(), test::BadLines.Result);
    EXPECT_TRUE(Form->Memo1.WordWrap());
    EXPECT_TRUE(Form->Enabled());
}

// In a long list, every bad line has its box, in order and by its own number, wherever the
// box's text is cut as it is read, and also on the last line.
TEST_F(WindowTest, EveryBadLineOfALongListHasItsBoxByNumber) {
    std::string Typed;
    std::vector<std::string> Expected;
    constexpr int Lines = 30000;
    int Good = 0; // the good lines give 10.1.0.1, 10.1.0.2 and on
    for (int Number = 1; Number <= Lines; ++Number) {
        if (Number % 1999 == 0 || Number == Lines) {
            Typed += "bad " + std::to_string(Number);
            Expected.push_back("Erro na linha " + std::to_string(Number));
        } else {
            ++Good;
            Typed += "10.1." + std::to_string(Good / 256) + "." + std::to_string(Good % 256);
        }
        if (Number < Lines) Typed += Number % 3 ? "\n" : "\r\n";
    }
    Form->Memo1.SetText(Typed);
    std::vector<std::string> Seen;
    for (const auto& Box : Run([] { zt::PressKey('o', true); }))
        Seen.push_back(Box.Text);
    EXPECT_EQ(Seen, Expected);
    EXPECT_EQ(Form->Memo2.Text(), "10.1.0.1 - 10.1.117.32\n");
}

// While an error box is open, a click on the window behind it leaves the keyboard with the box:
// Enter and Esc answer it at once.
TEST_F(WindowTest, KeysGoToTheBoxAfterAClickOnTheWindowBehindIt) {
    for (const char Key : {'\r', '\x1b'}) {
        SCOPED_TRACE(Key == '\r' ? "Enter" : "Esc");
        Form->Memo1.SetText("bad\n10.0.0.1");
        bool AnsweredByKey = false;
        const auto Boxes = Run([] { zt::PressKey('o', true); },
                               [&](const zt::TMessageBoxSeen&) {
                                   zt::Click(Form->Memo1);
                                   zt::PressKey(Key);
                                   AnsweredByKey = Form->Enabled();
                               });
        ASSERT_EQ(Boxes.size(), 1u);
        EXPECT_TRUE(AnsweredByKey);
        EXPECT_EQ(Form->Memo1.Text(), "bad\n10.0.0.1");
        EXPECT_EQ(Form->Memo2.Text(), "10.0.0.1 - 10.0.0.1\n");
    }
}

// One rule on every backend: a click handler that throws is reported in an error box (its
// text, the application's title) and the program goes on.
TEST_F(WindowTest, AFailedClickHandlerIsReportedInABoxAndTheWindowGoesOn) {
    const std::string Title = Application->Title();
    Application->SetTitle("zantel");
    Form->Button2.OnClick = [] { throw std::runtime_error("handler failed"); };
    for (const auto& Fire : std::vector<std::function<void()>>{[&] { zt::Click(Form->Button2); },
                                                               [] { zt::PressKey('o', true); }}) {
        const auto Boxes = Run(Fire);
        ASSERT_EQ(Boxes.size(), 1u);
        EXPECT_EQ(Boxes[0].Text, "handler failed");
        EXPECT_EQ(Boxes[0].Caption, "zantel");
        EXPECT_EQ(Boxes[0].Type, MB_ICONERROR | MB_OK);
        EXPECT_TRUE(Form->Enabled());
    }
    EXPECT_EQ(Form->Memo1.Text(), DefaultInputText);
    Run([] { zt::PressKey('i', true); });
    EXPECT_EQ(Form->Memo2.Text(), DefaultInverted);
    Application->SetTitle(Title);
}

// A window whose input box cannot be copied: memory runs out as a command takes its text.
class TOutOfMemoryForm final : public TForm1 {
    void ReadInput(const std::function<void(std::string_view Lines)>&) override {
        throw std::bad_alloc();
    }
};

TEST(WindowOutOfMemory, OneBoxSaysSoAndThePreviousResultStays) {
    TOutOfMemoryForm Form;
    Form.Show();
    zt::ProcessEvents();
    Form.Memo2.SetText("old result\n");
    for (const test::TTrigger& Trigger : test::Triggers) {
        SCOPED_TRACE(Trigger.Name);
        const auto Boxes = zt::AnswerMessageBoxes([&] { Fire(Trigger, Form); });
        ASSERT_EQ(Boxes.size(), 1u);
        EXPECT_EQ(Boxes[0].Text, "Mem\xC3\xB3ria insuficiente");
        EXPECT_EQ(Boxes[0].Caption, "zantel");
        EXPECT_EQ(Boxes[0].Type, MB_ICONERROR | MB_OK);
        EXPECT_EQ(Form.Memo2.Text(), "old result\n");
        EXPECT_TRUE(Form.Memo1.WordWrap());
        EXPECT_TRUE(Form.Enabled());
    }
}

TEST_F(WindowTest, CtrlASelectsTheWholeTextOfEitherBox) {
    Form->Memo2.SetText("10.0.0.0 - 10.0.0.9\n1.2.3.4 - 1.2.3.4\n");
    for (TMemo* Memo : {&Form->Memo1, &Form->Memo2}) {
        const std::string Text = Memo->Text();
        zt::Click(*Memo);
        EXPECT_EQ(Memo->SelText(), "");
        zt::PressCtrlKey('a');
        EXPECT_EQ(Memo->SelText(), Text);
        EXPECT_EQ(Memo->Text(), Text);
        EXPECT_EQ(zt::FocusedControl(*Form), Memo);
    }
}

TEST_F(WindowTest, InputWithNothingToReadClearsTheResult) {
    for (const test::TNothingToRead& Case : test::NothingToRead) {
        for (const test::TTrigger& Trigger : test::Triggers) {
            SCOPED_TRACE(std::string(Case.Name) + ", " + Trigger.Name);
            Form->Memo1.SetText(Case.Input);
            Form->Memo2.SetText("old result\n");
            EXPECT_EQ(Run([&] { Fire(Trigger, *Form); }).size(), Case.BoxCount);
            EXPECT_EQ(Form->Memo2.Text(), "");
            EXPECT_EQ(Form->Memo2.LineCount(), 0u);
        }
    }
}

TEST_F(WindowTest, WholeSpaceInvertsToNothing) {
    Form->Memo1.SetText(test::WholeSpace.Input);
    Run([] { zt::PressKey('o', true); });
    EXPECT_EQ(Form->Memo2.Text(), test::WholeSpace.Optimised);
    Run([] { zt::PressKey('i', true); });
    EXPECT_EQ(Form->Memo2.Text(), test::WholeSpace.Inverted);
}

TEST_F(WindowTest, TypedTextKeepsItsLinesAndCharacters) {
    Form->Memo1.Clear();
    zt::TypeText(test::Typed.Text);
    ASSERT_EQ(Form->Memo1.LineCount(), test::Typed.Lines.size());
    for (std::size_t Index = 0; Index < test::Typed.Lines.size(); ++Index)
        EXPECT_EQ(Form->Memo1.Line(Index), test::Typed.Lines[Index]);
    EXPECT_EQ(zt::FocusedControl(*Form), &Form->Memo1);

    Run([] { zt::PressKey('o', true); });
    EXPECT_EQ(Form->Memo2.Text(), test::Typed.Optimised);
}

TEST_F(WindowTest, TabWalksTheControlsInTabOrderWithoutTyping) {
    const std::string Before = Form->Memo1.Text();
    for (const char* Next : test::TabWalk) {
        zt::PressKey('\t');
        EXPECT_EQ(zt::FocusedControl(*Form), &ControlNamed(*Form, Next)) << Next;
    }
    EXPECT_EQ(Form->Memo1.Text(), Before);
    EXPECT_EQ(Form->Memo2.Text(), "");
}

// Tab into a box selects none of its text, as in the original memo: the next key typed goes in
// beside the text, and no text is lost to it.
TEST_F(WindowTest, TabIntoABoxKeepsItsTextUnselected) {
    Form->Memo2.SetText("10.0.0.0 - 10.0.0.9");
    // Two Tabs each time: past a button, into the next box.
    for (const auto& [Memo, Kept] :
         {std::pair<TMemo*, const char*>{&Form->Memo2, "10.0.0.0 - 10.0.0.9"},
          std::pair<TMemo*, const char*>{&Form->Memo1, "127.0.0.5"}}) {
        const std::size_t Before = Memo->Text().size();
        zt::PressKey('\t');
        zt::PressKey('\t');
        ASSERT_EQ(zt::FocusedControl(*Form), Memo);
        zt::TypeText("x");
        EXPECT_EQ(Memo->Text().size(), Before + 1);
        EXPECT_NE(Memo->Text().find(Kept), std::string::npos);
    }
}

TEST_F(WindowTest, EnterStartsANewLineInBothBoxes) {
    for (TMemo* Memo : {&Form->Memo1, &Form->Memo2}) {
        Memo->Clear();
        Memo->SetFocus();
        zt::TypeText("1.2.3.4");
        zt::PressKey('\r');
        zt::TypeText("5.6.7.8");
        EXPECT_EQ(Memo->Text(), "1.2.3.4\n5.6.7.8");
        EXPECT_EQ(Memo->LineCount(), 2u);
    }
}

// The line rule of the text boxes: a line break after the last line makes no empty line, and
// text comes back exactly as set.
TEST_F(WindowTest, MemoLinesFollowTheLineRule) {
    for (const test::TLineRule& Case : test::LineRules) {
        SCOPED_TRACE(Case.Text);
        Form->Memo2.SetText(Case.Text);
        EXPECT_EQ(Form->Memo2.Text(), Case.Text);
        std::vector<std::string> Lines;
        for (std::size_t Index = 0; Index < Form->Memo2.LineCount(); ++Index)
            Lines.push_back(Form->Memo2.Line(Index));
        EXPECT_EQ(Lines, Case.Lines);
    }
}

// A long list (as pasted) keeps every line, however the box stores it, and reads the same.
TEST_F(WindowTest, LongListsKeepEveryLine) {
    std::string Typed;
    std::string Expected;
    for (int Index = 0; Index < 10000; ++Index) {
        const std::string Line =
            "10.0." + std::to_string(Index / 256) + "." + std::to_string(Index % 256);
        Typed += Line + "\r\n";
        Expected += Line + "\n";
    }
    Form->Memo1.SetText(Typed);
    EXPECT_EQ(Form->Memo1.Text(), Expected);
    ASSERT_EQ(Form->Memo1.LineCount(), 10000u);
    for (const std::size_t Index : {0u, 63u, 64u, 65u, 4095u, 9999u})
        EXPECT_EQ(Form->Memo1.Line(Index),
                  "10.0." + std::to_string(Index / 256) + "." + std::to_string(Index % 256));
    EXPECT_THROW(Form->Memo1.Line(10000), std::out_of_range);

    Run([] { zt::PressKey('o', true); });
    EXPECT_EQ(Form->Memo2.Text(), "10.0.0.0 - 10.0.39.15\n");

    Form->Memo2.AppendLines(Expected);
    EXPECT_EQ(Form->Memo2.LineCount(), 10001u);
    EXPECT_EQ(Form->Memo2.Line(10000), "10.0.39.15");
}

// A long result replaces the one shown whole and in order, however the box takes it in.
TEST_F(WindowTest, LongResultsReplaceTheResultShownLineForLine) {
    const auto Address = [](int Offset) { // 10.0.0.0 + Offset
        return "10." + std::to_string(Offset / 65536) + "." + std::to_string(Offset / 256 % 256) +
               "." + std::to_string(Offset % 256);
    };
    // The even addresses from 10.0.0.0 to 10.0.39.14, each twice, from the top down.
    std::string Typed;
    for (int Offset = 9999; Offset >= 0; --Offset)
        Typed += Address(Offset / 2 * 2) + "\n";
    std::string Optimised;
    std::string Inverted = "0.0.0.0 - 9.255.255.255\n";
    for (int Offset = 0; Offset < 10000; Offset += 2) {
        Optimised += Address(Offset) + " - " + Address(Offset) + "\n";
        if (Offset > 0) Inverted += Address(Offset - 1) + " - " + Address(Offset - 1) + "\n";
    }
    Inverted += "10.0.39.15 - 255.255.255.255\n";

    Form->Memo1.SetText(Typed);
    Form->Memo2.SetText("old result\n");
    Run([] { zt::PressKey('o', true); });
    EXPECT_EQ(Form->Memo2.Text(), Optimised);
    EXPECT_EQ(Form->Memo2.LineCount(), 5000u);
    Run([] { zt::PressKey('i', true); });
    EXPECT_EQ(Form->Memo2.Text(), Inverted);
    EXPECT_EQ(Form->Memo2.Line(4999), "10.0.39.13 - 10.0.39.13");
}

// Long texts go into a box in pieces: characters of several bytes, "\r\n" and a line longer than
// any piece come back whole wherever the pieces are cut.
TEST_F(WindowTest, LongTextsKeepEveryCharacter) {
    std::string Typed;
    std::string Expected;
    for (int Index = 0; Index < 20000; ++Index) {
        const std::string Line = "# r\xC3\xA9sum\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 " +
                                 std::string(static_cast<std::size_t>(Index % 7), 'x');
        Typed += Line + (Index % 2 ? "\r\n" : "\n");
        Expected += Line + "\n";
    }
    // A line longer than any piece a backend may cut a long text into. Unwrapped, since some
    // edit boxes take minutes to wrap a line this long.
    const std::string LongLine(200000, 'y');
    Typed += LongLine + "\r\n\xC3\xA9";
    Expected += LongLine + "\n\xC3\xA9";
    Form->Memo2.SetWordWrap(false);
    zt::ProcessEvents();
    Form->Memo2.SetText(Typed);
    EXPECT_EQ(Form->Memo2.Text(), Expected);
    ASSERT_EQ(Form->Memo2.LineCount(), 20002u);
    EXPECT_EQ(Form->Memo2.Line(20000), LongLine);
    EXPECT_EQ(Form->Memo2.Line(20001), "\xC3\xA9");

    Form->Memo2.AppendLines(Typed + "\n");
    EXPECT_EQ(Form->Memo2.Text(), Expected + "\n" + Expected + "\n");
    EXPECT_EQ(Form->Memo2.LineCount(), 40004u);
}

// A long list that is mostly ASCII, as lists are, with a character of several bytes now and then
// (an accent, a pair of UTF-16 units) at every place within a line and lines of every length:
// every character comes back, in whatever runs a backend reads and writes the plain part.
TEST_F(WindowTest, MostlyPlainLongListsKeepEveryCharacter) {
    const char* const Rare[] = {"\xC3\xA9", "\xF0\x9F\x98\x80"};
    std::string Expected;
    std::vector<std::string> Lines;
    for (std::size_t Index = 0; Index < 9000; ++Index) {
        std::string Line = "10.0." + std::to_string(Index / 256) + "." +
                           std::to_string(Index % 256) + std::string(Index % 23, ' ');
        if (Index % 37 == 0) Line.insert(Index / 37 % (Line.size() + 1), Rare[Index / 37 % 2]);
        Lines.push_back(Line);
        Expected += Line + "\n";
    }
    Form->Memo1.SetText(Expected);
    EXPECT_EQ(Form->Memo1.Text(), Expected);
    ASSERT_EQ(Form->Memo1.LineCount(), Lines.size());
    for (const std::size_t Index : {0u, 37u, 63u, 64u, 74u, 255u, 256u, 4096u, 8991u, 8999u})
        EXPECT_EQ(Form->Memo1.Line(Index), Lines[Index]);

    Form->Memo1.AppendLines(Expected);
    EXPECT_EQ(Form->Memo1.Text(), Expected + Expected);
    ASSERT_EQ(Form->Memo1.LineCount(), 2 * Lines.size());
    EXPECT_EQ(Form->Memo1.Line(Lines.size() + 37), Lines[37]);
}

// A long list pasted over a selection takes its place, and an undo gives the text back; a long
// text added after it goes in after its last line.
TEST_F(WindowTest, LongPastesReplaceTheSelectionAndUndoGivesItBack) {
    std::string List;
    for (int Index = 0; Index < 9000; ++Index)
        List += "10.1." + std::to_string(Index / 256) + "." + std::to_string(Index % 256) + "\n";
    Form->Memo1.SetText(List);
    zt::Click(Form->Memo1);
    zt::PressCtrlKey('a');
    zt::PressCtrlKey('c');
    Form->Memo2.SetText("kept\n");
    zt::Click(Form->Memo2);
    zt::PressCtrlKey('a');
    zt::PressCtrlKey('v');
    EXPECT_EQ(Form->Memo2.Text(), List);
    ASSERT_EQ(Form->Memo2.LineCount(), 9000u);
    EXPECT_EQ(Form->Memo2.Line(8999), "10.1.35.39");
    zt::PressCtrlKey('z');
    EXPECT_EQ(Form->Memo2.Text(), "kept\n");

    Form->Memo2.AppendLines(List);
    EXPECT_EQ(Form->Memo2.Text(), "kept\n" + List);
    ASSERT_EQ(Form->Memo2.LineCount(), 9001u);
    EXPECT_EQ(Form->Memo2.Line(9000), "10.1.35.39");
}

// A list of Count lines "10.N.M.K".
std::string NumberedList(int Count) {
    std::string List;
    for (int Index = 0; Index < Count; ++Index)
        List += "10." + std::to_string(Index / 65536) + "." + std::to_string(Index / 256 % 256) +
                "." + std::to_string(Index % 256) + "\n";
    return List;
}

// A paste that leaves a long text keeps one step to undo, the text before it, as the memo of
// the original platform does: an undo gives it back, and a second one redoes the paste rather
// than going back to an older text, so that the memory kept to undo stays bounded whatever the
// number of pastes.
TEST_F(WindowTest, ALongPasteKeepsOneStepToUndo) {
    const std::string First = NumberedList(100000), Second = NumberedList(90000);
    Form->Memo2.SetText(Second);
    zt::Click(Form->Memo2);
    zt::PressCtrlKey('a');
    zt::PressCtrlKey('c');
    Form->Memo1.SetText(First);
    zt::Click(Form->Memo1);
    zt::PressCtrlKey('a');
    zt::PressCtrlKey('v'); // the long list over the long list
    EXPECT_EQ(Form->Memo1.Text(), Second);
    zt::PressCtrlKey('z');
    EXPECT_EQ(Form->Memo1.Text(), First);
    zt::PressCtrlKey('z');
    EXPECT_EQ(Form->Memo1.Text(), Second);
    // Typed after the paste: the typing is undone first, then the paste.
    zt::PressCtrlKey('z');
    ASSERT_EQ(Form->Memo1.Text(), First);
    zt::PressCtrlKey('z');
    ASSERT_EQ(Form->Memo1.Text(), Second);
    zt::Click(Form->Memo1); // an undo may leave the text it put back selected
    zt::PressKey('\x2e');
    EXPECT_EQ(Form->Memo1.Text().size(), Second.size() + 1);
    zt::PressCtrlKey('z');
    EXPECT_EQ(Form->Memo1.Text(), Second);
    // Over one line in the middle: the text around it stays.
    Form->Memo1.SetText(First);
    zt::TripleClickLine(Form->Memo1, 5000);
    const std::string Selected = Form->Memo1.SelText();
    std::size_t At = 0;
    for (int Line = 0; Line < 5000; ++Line)
        At = First.find('\n', At) + 1;
    ASSERT_EQ(First.compare(At, Selected.size(), Selected), 0);
    zt::PressCtrlKey('v');
    EXPECT_EQ(Form->Memo1.Text(),
              First.substr(0, At) + Second + First.substr(At + Selected.size()));
    zt::PressCtrlKey('z');
    EXPECT_EQ(Form->Memo1.Text(), First);
}

// A triple-click in a long list selects the line clicked and nothing of any other line, however
// the box keeps a long text; Delete then takes that one line.
TEST_F(WindowTest, ATripleClickSelectsOneLineOfALongList) {
    const std::string List = NumberedList(10000);
    Form->Memo1.SetText(List);
    for (const std::size_t Line :
         {std::size_t{0}, std::size_t{300}, std::size_t{5000}, std::size_t{9999}}) {
        const std::string Expected = Form->Memo1.Line(Line);
        zt::TripleClickLine(Form->Memo1, Line);
        std::string Selected = Form->Memo1.SelText();
        if (!Selected.empty() && Selected.back() == '\n') Selected.pop_back();
        EXPECT_EQ(Selected.find('\n'), std::string::npos) << "line " << Line;
        EXPECT_NE(Expected.find(Selected), std::string::npos)
            << "line " << Line << ": " << Selected.substr(0, 100);
    }
    zt::TripleClickLine(Form->Memo1, 5000);
    const std::string Selected = Form->Memo1.SelText();
    zt::PressKey('\x2e'); // "." typed over the selection
    EXPECT_EQ(Form->Memo1.Text().size(), List.size() - Selected.size() + 1);
}

// A copy of a long list offers its text as plain text alone, exactly as the box holds it.
TEST_F(WindowTest, ACopyOfALongListIsItsPlainText) {
    const std::string List = NumberedList(100000);
    Form->Memo1.SetText(List);
    zt::Click(Form->Memo1);
    zt::PressCtrlKey('a');
    zt::PressCtrlKey('c');
    EXPECT_EQ(zt::ClipboardText(), List);
    EXPECT_TRUE(zt::ClipboardHoldsPlainTextOnly());
}

TEST_F(WindowTest, AddedLinesEachEndInALineBreak) {
    Form->Memo2.Clear();
    Form->Memo2.Add("a");
    Form->Memo2.AppendLines("b\nc\n");
    EXPECT_EQ(Form->Memo2.Text(), "a\nb\nc\n");
    // After a last line that has no break, added lines still start a line of their own.
    Form->Memo2.SetText("typed");
    Form->Memo2.Add("d");
    EXPECT_EQ(Form->Memo2.Text(), "typed\nd\n");
    EXPECT_EQ(Form->Memo2.LineCount(), 2u);
}

} // namespace
} // namespace zantel
