// SPDX-License-Identifier: MIT
// What the window must be as a Windows window: native classes and style bits, the font, the
// text as UTF-16, the memo's word wrap (a new EDIT each switch), whole long lines, the modal
// box's owner, the message loop's start and end. The behaviour every backend shares is tested
// in tests/window, which this program runs too.
#include "Unit1.h"
#include "toolkit_testing.h"
#include "toolkit_win32.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace zantel {
namespace {

namespace zt = zantel::testing;

LONG_PTR StyleOf(HWND Window) {
    return ::GetWindowLongPtrW(Window, GWL_STYLE);
}

std::wstring ClassOf(HWND Window) {
    wchar_t Name[64] = {};
    ::GetClassNameW(Window, Name, 64);
    return Name;
}

std::wstring NativeText(HWND Window) {
    std::wstring Text(static_cast<std::size_t>(::GetWindowTextLengthW(Window)) + 1, L'\0');
    Text.resize(static_cast<std::size_t>(
        ::GetWindowTextW(Window, Text.data(), static_cast<int>(Text.size()))));
    return Text;
}

class Win32WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        Form = std::make_unique<TForm1>();
        Form->Show();
        zt::ProcessEvents();
    }

    std::unique_ptr<TForm1> Form;
};

TEST_F(Win32WindowTest, FormIsAFixedDialogLikeWindowCentredOnTheWorkArea) {
    HWND Window = win32::Handle(*Form);
    EXPECT_EQ(ClassOf(Window), L"TZantelForm");
    const LONG_PTR Style = StyleOf(Window);
    EXPECT_EQ(Style & (WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX),
              WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX);
    EXPECT_EQ(Style & (WS_THICKFRAME | WS_MAXIMIZEBOX), 0);
    EXPECT_TRUE(::IsWindowVisible(Window));

    RECT Client{};
    ::GetClientRect(Window, &Client);
    EXPECT_EQ(Client.right, 532);
    EXPECT_EQ(Client.bottom, 442);

    RECT Frame{};
    RECT WorkArea{};
    ::GetWindowRect(Window, &Frame);
    ASSERT_TRUE(::SystemParametersInfoW(SPI_GETWORKAREA, 0, &WorkArea, 0));
    EXPECT_LE(std::abs((Frame.left + Frame.right) - (WorkArea.left + WorkArea.right)), 1);
    EXPECT_LE(std::abs((Frame.top + Frame.bottom) - (WorkArea.top + WorkArea.bottom)), 1);
}

TEST_F(Win32WindowTest, ControlsAreNativeEditsAndButtonsInTabOrderWithTheFormsFont) {
    const LONG_PTR MemoBits = WS_TABSTOP | ES_MULTILINE | ES_WANTRETURN | WS_VSCROLL;
    for (const TMemo* Memo : {&Form->Memo1, &Form->Memo2}) {
        HWND Edit = win32::Handle(*Memo);
        EXPECT_EQ(ClassOf(Edit), L"Edit");
        EXPECT_EQ(StyleOf(Edit) & MemoBits, MemoBits);
        EXPECT_EQ(StyleOf(Edit) & (WS_HSCROLL | ES_AUTOHSCROLL), 0) << "word wrap is on";
        EXPECT_GE(static_cast<unsigned long long>(::SendMessageW(Edit, EM_GETLIMITTEXT, 0, 0)),
                  0x7FFFFFFEull);
    }
    for (const TButton* Button : {&Form->Button2, &Form->Button1}) {
        HWND Native = win32::Handle(*Button);
        EXPECT_EQ(ClassOf(Native), L"Button");
        EXPECT_EQ(StyleOf(Native) & (WS_TABSTOP | BS_TYPEMASK), WS_TABSTOP | BS_PUSHBUTTON);
    }
    EXPECT_EQ(NativeText(win32::Handle(Form->Button2)), L"&Optimizar");

    // The dialog keys walk the children in z-order, so z-order is the tab order.
    std::vector<HWND> ZOrder;
    for (HWND Child = ::GetWindow(win32::Handle(*Form), GW_CHILD); Child;
         Child = ::GetWindow(Child, GW_HWNDNEXT))
        ZOrder.push_back(Child);
    EXPECT_EQ(ZOrder,
              (std::vector<HWND>{win32::Handle(Form->Memo1), win32::Handle(Form->Button2),
                                 win32::Handle(Form->Memo2), win32::Handle(Form->Button1)}));

    for (HWND Child : ZOrder) {
        const auto Font = reinterpret_cast<HFONT>(::SendMessageW(Child, WM_GETFONT, 0, 0));
        ASSERT_NE(Font, nullptr);
        LOGFONTW Log{};
        ASSERT_NE(::GetObjectW(Font, sizeof Log, &Log), 0);
        EXPECT_EQ(Log.lfHeight, -11);
    }
}

TEST_F(Win32WindowTest, TextIsHeldAsUtf16) {
    EXPECT_EQ(NativeText(win32::Handle(Form->Memo1)).substr(0, 29),
              L"# Isto \u00e9 apenas um exemplo:\r\n");
    Form->Memo2.SetText("\xE2\x82\xAC 1\n\xF0\x9F\x98\x80");
    EXPECT_EQ(NativeText(win32::Handle(Form->Memo2)), L"\u20ac 1\r\n\U0001F600");
    EXPECT_EQ(Form->Memo2.Text(), "\xE2\x82\xAC 1\n\xF0\x9F\x98\x80");
}

// A line wider than the box: wrapped and unwrapped, the box looks different.
const std::string WideText = "# " + std::string(300, '-') + "\n1.2.3.4";

TEST_F(Win32WindowTest, WordWrapSwitchMakesANewEditKeepingTextCaretAndFocus) {
    Form->Memo1.SetText(WideText);
    Form->Memo1.SetFocus();
    HWND Before = win32::Handle(Form->Memo1);
    ::SendMessageW(Before, EM_SETSEL, 3, 7);

    // Off and on again before the loop runs, as one command does: nothing to re-create.
    Form->Memo1.SetWordWrap(false);
    Form->Memo1.SetWordWrap(true);
    zt::ProcessEvents();
    EXPECT_EQ(win32::Handle(Form->Memo1), Before);

    Form->Memo1.SetWordWrap(false);
    EXPECT_FALSE(Form->Memo1.WordWrap());
    zt::ProcessEvents();
    HWND Unwrapped = win32::Handle(Form->Memo1);
    EXPECT_FALSE(::IsWindow(Before));
    EXPECT_NE(StyleOf(Unwrapped) & ES_AUTOHSCROLL, 0);
    EXPECT_EQ(Form->Memo1.Text(), WideText);
    DWORD Start = 0, End = 0;
    ::SendMessageW(Unwrapped, EM_GETSEL, reinterpret_cast<WPARAM>(&Start),
                   reinterpret_cast<LPARAM>(&End));
    EXPECT_EQ(Start, 3u);
    EXPECT_EQ(End, 7u);
    EXPECT_EQ(zt::FocusedControl(*Form), &Form->Memo1);
    EXPECT_EQ(Form->Memo1.TabOrder(), 0);

    Form->Memo1.SetWordWrap(true);
    zt::ProcessEvents();
    EXPECT_EQ(StyleOf(win32::Handle(Form->Memo1)) & ES_AUTOHSCROLL, 0);
    zt::PressKey('\t');
    EXPECT_EQ(zt::FocusedControl(*Form), &Form->Button2);
}

// With no line wider than the box, wrapping changes nothing shown: no new EDIT is made, until
// a line typed makes the switch show.
TEST_F(Win32WindowTest, WordWrapSwitchIsLeftOutWhileNoLineIsWiderThanTheBox) {
    HWND Before = win32::Handle(Form->Memo1);
    Form->Memo1.SetWordWrap(false);
    zt::ProcessEvents();
    EXPECT_FALSE(Form->Memo1.WordWrap());
    EXPECT_EQ(win32::Handle(Form->Memo1), Before);

    Form->Memo1.SetFocus();
    const auto End = static_cast<WPARAM>(::GetWindowTextLengthW(Before));
    ::SendMessageW(Before, EM_SETSEL, End, static_cast<LPARAM>(End));
    zt::TypeText(std::string(120, 'x'));
    zt::ProcessEvents();
    EXPECT_NE(StyleOf(win32::Handle(Form->Memo1)) & ES_AUTOHSCROLL, 0);
    EXPECT_EQ(Form->Memo1.Text(), std::string(DefaultInputText) + std::string(120, 'x'));

    Form->Memo1.SetWordWrap(true);
    zt::ProcessEvents();
    EXPECT_EQ(StyleOf(win32::Handle(Form->Memo1)) & ES_AUTOHSCROLL, 0);
}

TEST_F(Win32WindowTest, ErrorBoxIsUser32sOwnedByTheFormWithTheMemoUnwrapped) {
    Form->Memo1.SetText(WideText + "\nbad");
    struct TSeen {
        HWND Owner = nullptr;
        bool Unwrapped = false;
    } Seen;
    const auto Boxes =
        zt::AnswerMessageBoxes([] { zt::PressKey('o', true); },
                               [&](const zt::TMessageBoxSeen&) {
                                   HWND Box = ::FindWindowW(L"#32770", L"zantel");
                                   Seen.Owner = ::GetWindow(Box, GW_OWNER);
                                   Seen.Unwrapped =
                                       StyleOf(win32::Handle(Form->Memo1)) & ES_AUTOHSCROLL;
                               });
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Text, "Erro na linha 3");
    EXPECT_EQ(Seen.Owner, win32::Handle(*Form));
    EXPECT_TRUE(Seen.Unwrapped);
    zt::ProcessEvents();
    EXPECT_EQ(StyleOf(win32::Handle(Form->Memo1)) & ES_AUTOHSCROLL, 0);
    // The focus comes back to where it was when the box opened.
    EXPECT_EQ(zt::FocusedControl(*Form), &Form->Memo1);
}

TEST_F(Win32WindowTest, LongLinesAreReadWholeAndBigTextIsNotCut) {
    // Cut after 4096 characters this line would be a good address followed by blanks.
    Form->Memo1.SetText("1.2.3.4" + std::string(5000, ' ') + "5.6.7.8\n9.9.9.9");
    const auto Boxes = zt::AnswerMessageBoxes([] { zt::PressKey('o', true); });
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Text, "Erro na linha 1");
    EXPECT_EQ(Form->Memo2.Text(), "9.9.9.9 - 9.9.9.9\n");
    EXPECT_EQ(Form->Memo1.Line(0).size(), 5014u);

    // Typing goes on past the EDIT's default limit of 30000 characters, also in a re-created
    // EDIT. (Short lines: Wine's EDIT wraps one long unbroken line very slowly.)
    std::string Big;
    for (int Line = 0; Line < 500; ++Line)
        Big += std::string(79, '#') + '\n';
    Form->Memo1.SetText(Big);
    Form->Memo1.SetFocus();
    HWND Edit = win32::Handle(Form->Memo1);
    const auto End = static_cast<WPARAM>(::GetWindowTextLengthW(Edit));
    ::SendMessageW(Edit, EM_SETSEL, End, static_cast<LPARAM>(End));
    zt::TypeText("x");
    EXPECT_EQ(Form->Memo1.Text(), Big + "x");
}

TEST_F(Win32WindowTest, TheWindowShowsTheProgramsMainIcon) {
    // This test program carries the program's resources, as zantel.exe does.
    HICON Main = ::LoadIconW(::GetModuleHandleW(nullptr), L"MAINICON");
    ASSERT_NE(Main, nullptr);
    EXPECT_EQ(reinterpret_cast<HICON>(::GetClassLongPtrW(win32::Handle(*Form), GCLP_HICON)), Main);
}

// What the loop test's timer saw, and its steps: click the failing button once, then close.
struct {
    bool ShownWithFocus = false;
    bool BoxAnswered = false;
    bool Clicked = false;
    int Ticks = 0;
} Seen;

void CALLBACK RunSteps(HWND, UINT, UINT_PTR Id, DWORD) {
    if (!Seen.Clicked) {
        Seen.ShownWithFocus = ::IsWindowVisible(win32::Handle(*Form1)) && Form1->Memo1.Focused();
        HWND Button = win32::Handle(Form1->Button2);
        ::PostMessageW(Button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
        ::PostMessageW(Button, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
        Seen.Clicked = true;
    } else if (Seen.BoxAnswered || ++Seen.Ticks > 250) { // at most 5 s
        ::KillTimer(nullptr, Id);
        Form1->Close();
    }
}

// The program's own loop: the main form shown with the focus in the input box, a failing
// handler reported in an error box without ending the program, and the end on close.
TEST(Win32Application, RunReportsAFailedHandlerAndEndsWhenTheMainFormCloses) {
    ASSERT_NE(Application, nullptr);
    ASSERT_EQ(Application->MainForm(), nullptr);
    Application->SetTitle("zantel");
    EXPECT_EQ(Application->Title(), "zantel");
    Application->CreateForm(Form1);
    ASSERT_EQ(Application->MainForm(), Form1);
    Form1->Button2.OnClick = [] { throw std::runtime_error("out of memory"); };

    // The steps run from a thread timer, which the loop dispatches.
    const UINT_PTR Timer = ::SetTimer(nullptr, 0, 20, &RunSteps);
    ASSERT_NE(Timer, 0u);
    int ExitCode = -1;
    const auto Boxes =
        zt::AnswerMessageBoxes([&] { ExitCode = Application->Run(); },
                               [](const zt::TMessageBoxSeen&) { Seen.BoxAnswered = true; });
    EXPECT_EQ(ExitCode, 0);
    EXPECT_TRUE(Seen.ShownWithFocus);
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Text, "out of memory");
    EXPECT_EQ(Boxes[0].Caption, "zantel");
    EXPECT_EQ(Boxes[0].Type, MB_ICONERROR | MB_OK);
    EXPECT_FALSE(Boxes[0].OwnerEnabled);
    EXPECT_EQ(win32::Handle(*Form1), nullptr);
}

} // namespace
} // namespace zantel
