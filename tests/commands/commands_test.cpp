#include "commands.h"

#include "address_text.h"
#include "test_lists.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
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

    void ReadInput(const std::function<void(std::string_view Lines)>& Read) override {
        Events.push_back("begin");
        if (OutOfMemoryAt == "begin") throw std::bad_alloc();
        Read(Input);
    }
    void EndInput() noexcept override { Events.push_back("end"); }
    void ShowError(const std::string& Text) override {
        // The box shows while the previous result is still in the output box.
        Events.push_back(Text + " | output: " + Output);
        if (ThrowOnReport) throw std::runtime_error("window gone");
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

} // namespace
} // namespace zantel
