// SPDX-License-Identifier: MIT
#include "commands.h"

#include "address_text.h"
#include "range_list_inverter.h"
#include "range_list_optimiser.h"
#include "range_list_reader.h"
#include "test_lists.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace zantel {
namespace {

// A window without a window: records every call a command makes, in order.
class TFakeWindow final : public TCommandWindow {
public:
    std::string Input;
    std::string Output = "old result\n";
    std::vector<std::string> Events;
    bool ThrowOnReport = false;
    // Memory runs out at this call ("begin" or "append"), as a real window's copy of its text
    // or its output box's growth would fail.
    std::string OutOfMemoryAt;
    // The input comes in pieces of whole lines of about this size, as a real box hands it over.
    std::size_t PieceBytes = std::string::npos;
    // The reports after which the next one throws, as when the window is gone.
    std::size_t ReportsBeforeThrow = std::string::npos;

    void ReadInput(const std::function<void(std::string_view Lines)>& Read) override {
        Events.push_back("begin");
        if (OutOfMemoryAt == "begin") throw std::bad_alloc();
        std::string_view Rest = Input;
        do {
            std::size_t End = Rest.size();
            if (End > PieceBytes) {
                End = Rest.find('\n', PieceBytes - 1);
                End = End == std::string_view::npos ? Rest.size() : End + 1;
            }
            Read(Rest.substr(0, End));
            Rest.remove_prefix(End);
        } while (!Rest.empty());
    }
    void EndInput() noexcept override { Events.push_back("end"); }
    void ShowError(const std::string& Text) override {
        // The box shows while the previous result is still in the output box.
        if (ReportsBeforeThrow-- == 0) ThrowOnReport = true;
        if (ThrowOnReport) throw std::runtime_error("window gone");
        Events.push_back(Text + " | output: " + Output);
    }
    void ClearOutput() override {
        Events.push_back("clear");
        Output.clear();
    }
    void AppendOutputRanges(const TRangeList& List) override {
        const std::string Lines = FormatRangeLines(List);
        Events.push_back("append");
        if (OutOfMemoryAt == "append") {
            Output += Lines.substr(0, Lines.size() / 2); // a part went in before it failed
            throw std::bad_alloc();
        }
        Output += Lines;
    }
};

struct CommandCase {
    const char* Name;
    std::string Input;
    std::string Optimised;
    std::string Inverted;
};

TEST(Commands, OptimiseAndInvertWriteOneLinePerRange) {
    const CommandCase Cases[] = {
        {"default input", test::DefaultList, test::DefaultOptimised, test::DefaultInverted},
        {"blank and comment lines only", "\n  # nothing\n\t\n#10.0.0.1\n", "", ""},
        {"empty input", "", "", ""},
        {"whole space", "0.0.0.0/0", "0.0.0.0 - 255.255.255.255\n", ""},
        {"a single address still shows both ends", "127.0.0.1", "127.0.0.1 - 127.0.0.1\n",
         "0.0.0.0 - 127.0.0.0\n127.0.0.2 - 255.255.255.255\n"},
        {"the ends of the space", "255.255.255.255\r\n0.0.0.0\r\n",
         "0.0.0.0 - 0.0.0.0\n255.255.255.255 - 255.255.255.255\n", "0.0.0.1 - 255.255.255.254\n"},
    };
    for (const CommandCase& Case : Cases) {
        TFakeWindow Window;
        Window.Input = Case.Input;
        RunOptimize(Window);
        EXPECT_EQ(Window.Output, Case.Optimised) << Case.Name;
        RunInvert(Window);
        EXPECT_EQ(Window.Output, Case.Inverted) << Case.Name;
        // The output box is replaced, never added to.
        RunInvert(Window);
        EXPECT_EQ(Window.Output, Case.Inverted) << Case.Name;
    }
}

TEST(Commands, ReportBadLinesInOrderBeforeTouchingTheOutput) {
    TFakeWindow Window;
    Window.Input = "# comment\n10.0.0.1\nbad\n\n10.0.0.300x\n10.0.0.2";
    RunOptimize(Window);
    EXPECT_EQ(Window.Events,
              std::vector<std::string>({"begin", "Erro na linha 3 | output: old result\n",
                                        "Erro na linha 5 | output: old result\n", "end", "clear",
                                        "append"}));
    EXPECT_EQ(Window.Output, "10.0.0.1 - 10.0.0.2\n");
}

TEST(Commands, AllLinesBadLeavesTheOutputEmpty) {
    for (auto Run : {RunOptimize, RunInvert}) {
        TFakeWindow Window;
        Window.Input = "x\ny";
        Run(Window);
        EXPECT_EQ(Window.Output, "");
        EXPECT_EQ(Window.Events.size(), 5u); // begin, two reports, end, clear
    }
}

TEST(Commands, InputIsReleasedWhenAReportFails) {
    TFakeWindow Window;
    Window.Input = "bad";
    Window.ThrowOnReport = true;
    EXPECT_THROW(RunOptimize(Window), std::runtime_error);
    EXPECT_EQ(Window.Events.back(), "end");
    EXPECT_EQ(Window.Output, "old result\n");
}

// Running out of memory is no bad line: one box says so, and no part of a result is shown.
TEST(Commands, OutOfMemoryShowsOneBoxAndNoPartOfAResult) {
    struct TCase {
        const char* At;
        std::vector<std::string> Events;
        std::string Output;
    };
    const TCase Cases[] = {
        // While the input is taken: the previous result stays.
        {"begin", {"begin", "end", "Memória insuficiente | output: old result\n"}, "old result\n"},
        // While the output box is refilled: it is left empty, not half filled.
        {"append",
         {"begin", "end", "clear", "append", "clear", "Memória insuficiente | output: "},
         ""},
    };
    for (const TCase& Case : Cases) {
        for (auto Run : {RunOptimize, RunInvert}) {
            SCOPED_TRACE(Case.At);
            TFakeWindow Window;
            Window.Input = "10.0.0.1\n10.0.0.9\n";
            Window.OutOfMemoryAt = Case.At;
            EXPECT_NO_THROW(Run(Window));
            EXPECT_EQ(Window.Events, Case.Events);
            EXPECT_EQ(Window.Output, Case.Output);
        }
    }
}

// A window may take the output lines a piece at a time: whatever the room of each piece, the
// pieces hold whole lines and join into the lines written whole.
TEST(Commands, OutputLinesWrittenInPiecesJoinIntoTheWholeText) {
    TRangeList List;
    for (TAddress First = 0; First < 3000; ++First)
        List.push_back({First * 1000003u, First * 1000003u + First % 700});
    List.push_back({0xFFFFFF00u, 0xFFFFFFFFu});
    const std::string Whole = FormatRangeLines(List);
    for (const std::size_t Room :
         {MaxRangeLineLength, 2 * MaxRangeLineLength - 1, std::size_t{4096}, std::size_t{65536}}) {
        SCOPED_TRACE(Room);
        std::string Joined;
        std::string Piece(Room, '\0');
        std::size_t Next = 0;
        while (const std::size_t Written = WriteRangeLines(List, Next, Piece.data(), Room)) {
            ASSERT_LE(Written, Room);
            ASSERT_EQ(Piece[Written - 1], '\n');
            Joined.append(Piece.data(), Written);
        }
        EXPECT_EQ(Next, List.size());
        EXPECT_EQ(Joined, Whole);
    }
}

// A long input is read by two threads: whatever the pieces it comes in, every bad line is
// reported once, in line order and with its number, before the output is touched, and the
// result is the one text's.
TEST(Commands, LongInputReportsEveryBadLineInOrderWhateverItsPieces) {
    std::string Input;
    std::vector<std::size_t> BadLines;
    std::uint32_t Seed = 12345;
    constexpr std::size_t LineCount = 120000; // about 2 MB
    for (std::size_t Line = 1; Line <= LineCount; ++Line) {
        Seed = Seed * 1664525u + 1013904223u;
        // Bad lines at the start, at the end, in runs and scattered.
        if (Line == 1 || Line == LineCount || (Line >= 60000 && Line < 60004) || Seed % 5000 == 0) {
            BadLines.push_back(Line);
            Input += "10.0.0.256";
        } else if (Seed % 7 == 0) {
            Input += "# a comment";
        } else {
            Input += AddrToStr(Seed >> 8 << 8) + "/" + std::to_string(24 + Seed % 9);
        }
        if (Line < LineCount) Input += Line % 3 ? "\n" : "\r\n";
    }
    std::vector<std::string> Reports;
    for (const std::size_t Line : BadLines)
        Reports.push_back("Erro na linha " + std::to_string(Line) + " | output: old result\n");
    TRangeList Expected;
    ReadRangeText(Input, Expected, [](std::size_t) {});
    OptimizeRangeList(Expected);
    const std::string Optimised = FormatRangeLines(Expected);
    InvertRangeList(Expected);
    const std::string Inverted = FormatRangeLines(Expected);

    for (const std::size_t PieceBytes :
         {std::size_t{1000}, std::size_t{65536}, std::string::npos}) {
        for (const bool Invert : {false, true}) {
            SCOPED_TRACE(PieceBytes);
            TFakeWindow Window;
            Window.Input = Input;
            Window.PieceBytes = PieceBytes;
            (Invert ? RunInvert : RunOptimize)(Window);
            std::vector<std::string> Events = {"begin"};
            Events.insert(Events.end(), Reports.begin(), Reports.end());
            Events.insert(Events.end(), {"end", "clear", "append"});
            EXPECT_EQ(Window.Events, Events);
            EXPECT_EQ(Window.Output, Invert ? Inverted : Optimised);
        }
    }

    // A report that fails halfway through ends the command, the worker with it.
    for (const std::size_t Shown : {std::size_t{0}, std::size_t{3}, BadLines.size() - 1}) {
        TFakeWindow Window;
        Window.Input = Input;
        Window.PieceBytes = 65536;
        Window.ReportsBeforeThrow = Shown;
        EXPECT_THROW(RunOptimize(Window), std::runtime_error);
        EXPECT_EQ(Window.Events.size(), Shown + 2); // begin, the reports shown, end
        EXPECT_EQ(Window.Events.back(), "end");
        EXPECT_EQ(Window.Output, "old result\n");
    }
}

} // namespace
} // namespace zantel
