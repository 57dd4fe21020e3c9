// SPDX-License-Identifier: MIT
// The window under a long list: pastes a list into the input box, then times a click on each
// command until its result is in the output box, as a person would wait for it.
//   window_bench [--plain-heap] [--keep-memory] [--runs N] [--clicks-only] [LIST]
// LIST: a file of input lines; without it, a 1M-line mixed list is made. The window runs with
// the program's own process settings (ui/start_up.h), less those named, to measure each:
// --plain-heap without the heap settings, --keep-memory without memory given back when idle.
// --runs N times each step N times (3 by default); --clicks-only times the paste, the clicks
// the word-wrap switch, a copy and a paste of the list alone, for slow window systems (Wine)
// where a run takes minutes.
// Without a display, run it with QT_QPA_PLATFORM=offscreen.
#include "Unit1.h"
#include "commands.h"
#include "list_generator.h"
#include "memory.h"
#include "range_list_optimiser.h"
#include "range_list_reader.h"
#include "start_up.h"
#include "toolkit.h"
#include "toolkit_testing.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#ifdef _WIN32
#include <windows.h>
// psapi.h needs windows.h first.
#include <psapi.h>
#endif

namespace {

using namespace zantel;
using TClock = std::chrono::steady_clock;

// The generator's mixed list (singles, prefix blocks, short ranges), as bench/run.sh makes it.
std::string MakeList(std::size_t Lines) {
    bench::TRandom Random{20240601};
    std::string Text;
    Text.reserve(Lines * 20);
    for (std::size_t Index = 0; Index < Lines; ++Index)
        Text += bench::ItemText(bench::MakeMixed(Random));
    return Text;
}

// The process's resident memory in MiB (Linux; the working set on Windows), or -1 where it
// cannot be read.
double ResidentMiB() {
#ifdef _WIN32
    PROCESS_MEMORY_COUNTERS Counters{};
    if (!::GetProcessMemoryInfo(::GetCurrentProcess(), &Counters, sizeof Counters)) return -1;
    return static_cast<double>(Counters.WorkingSetSize) / (1024 * 1024);
#endif
    std::ifstream Status("/proc/self/status");
    std::string Line;
    while (std::getline(Status, Line))
        if (Line.rfind("VmRSS:", 0) == 0) return std::stod(Line.substr(6)) / 1024;
    return -1;
}

// Waits until the loop has been idle a moment, as a person looking at the result does.
void SettleIdle() {
    const auto End = TClock::now() + std::chrono::milliseconds(300);
    while (TClock::now() < End) {
        testing::ProcessEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

double Seconds(TClock::duration Duration) {
    return std::chrono::duration<double>(Duration).count();
}

struct TFigures {
    double First; // the first run pays for memory the process has not used before
    double Best;
    double Median;
};

// Runs Step Runs times. A step that returns a duration is timed by it alone (its set-up left
// out), any other by the whole call.
template <class TStep> TFigures Time(int Runs, TStep&& Step) {
    std::vector<double> Times;
    for (int Run = 0; Run < Runs; ++Run) {
        const auto Start = TClock::now();
        if constexpr (std::is_void_v<decltype(Step())>) {
            Step();
            Times.push_back(Seconds(TClock::now() - Start));
        } else {
            Times.push_back(Seconds(Step()));
        }
    }
    const double First = Times.front();
    std::sort(Times.begin(), Times.end());
    return {First, Times.front(), Times[Times.size() / 2]};
}

void Report(const char* What, TFigures Figures) {
    std::printf("%-30s first %6.3f s  best %6.3f s  median %6.3f s\n", What, Figures.First,
                Figures.Best, Figures.Median);
}

} // namespace

int main(int argc, char** argv) {
    bool PlainHeap = false;
    bool KeepMemory = false;
    bool ClicksOnly = false;
    int Runs = 3;
    const char* ListFile = nullptr;
    for (int Index = 1; Index < argc; ++Index) {
        const std::string Argument = argv[Index];
        if (Argument == "--plain-heap")
            PlainHeap = true;
        else if (Argument == "--keep-memory")
            KeepMemory = true;
        else if (Argument == "--clicks-only")
            ClicksOnly = true;
        else if (Argument == "--runs" && Index + 1 < argc && std::atoi(argv[Index + 1]) > 0)
            Runs = std::atoi(argv[++Index]);
        else if (Argument == "--runs") {
            std::fprintf(stderr, "window_bench: --runs needs a count of at least 1\n");
            return 2;
        } else
            ListFile = argv[Index];
    }
    std::string List;
    if (ListFile) {
        std::ifstream File(ListFile, std::ios::binary);
        if (!File) {
            std::fprintf(stderr, "window_bench: cannot read %s\n", ListFile);
            return 2;
        }
        List.assign(std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>());
    } else {
        List = MakeList(1000000);
    }

    int QtArgc = 1; // the options above are the benchmark's own
    TApplication App(QtArgc, argv);
    if (!PlainHeap) runtime::KeepLargeBuffers();
    if (!KeepMemory) App.OnIdle = [] { runtime::GiveBackFreeMemory(); };
    if (!App.Initialize()) {
        std::fprintf(stderr, "window_bench: no window system to run on\n");
        return 1;
    }
    std::printf("heap settings %s, memory given back when idle: %s\n", PlainHeap ? "off" : "on",
                KeepMemory ? "no" : "yes");
    App.CreateForm(Form1);
    Form1->Show();
    SettleIdle();
    const double StartMiB = ResidentMiB();

    Report("paste the list into Memo1", Time(Runs, [&] {
               Form1->Memo1.SetText(List);
               testing::ProcessEvents();
           }));
    std::printf("  %zu input lines\n", Form1->Memo1.LineCount());
    if (!ClicksOnly) Report("read Memo1's text", Time(Runs, [&] { (void)Form1->Memo1.Text(); }));

    struct TCommand {
        const char* Name;
        TButton* Button;
    };
    for (const TCommand& Command : {TCommand{"click Optimizar to result", &Form1->Button2},
                                    TCommand{"click Inverter to result", &Form1->Button1}}) {
        std::size_t Boxes = 0;
        Report(Command.Name, Time(Runs, [&] {
                   Boxes +=
                       testing::AnswerMessageBoxes([&] { testing::Click(*Command.Button); }).size();
               }));
        std::printf("  %zu output lines, %zu error boxes\n", Form1->Memo2.LineCount(), Boxes);
        // Memory once the loop is idle after the command, against what the boxes hold.
        SettleIdle();
        const double IdleMiB = ResidentMiB();
        const double HeldMiB =
            static_cast<double>(Form1->Memo1.Text().size() + Form1->Memo2.Text().size()) /
            (1024 * 1024);
        std::printf("  idle: %.0f MiB resident; goal: start-up %.0f MiB + 3 x %.0f MiB of text "
                    "= %.0f MiB\n",
                    IdleMiB, StartMiB, HeldMiB, StartMiB + 3 * HeldMiB);
    }

    // A list with a bad line: its box opens while the input box is switched to no wrap, the
    // switch being left out when no line is wider than the box.
    Form1->Memo1.SetText(List + "bad line\n");
    testing::ProcessEvents();
    {
        std::size_t Boxes = 0;
        // When the driver found the box open and taking input, from the click: a box whose loop
        // is busy (a rebuilt input box) shows blank until then.
        std::vector<double> Answerable;
        Report("click Optimizar, one bad line", Time(Runs, [&] {
                   const auto Start = TClock::now();
                   Boxes += testing::AnswerMessageBoxes([&] { testing::Click(Form1->Button2); },
                                                        [&](const testing::TMessageBoxSeen&) {
                                                            Answerable.push_back(
                                                                Seconds(TClock::now() - Start));
                                                        })
                                .size();
               }));
        std::printf("  %zu error boxes, taking input after", Boxes);
        for (const double After : Answerable)
            std::printf(" %.3f s", After);
        std::printf("\n");
    }
    Form1->Memo1.SetText(List);
    testing::ProcessEvents();
    Report("Memo1 unwrapped and wrapped", Time(Runs, [] {
               Form1->Memo1.SetWordWrap(false);
               testing::ProcessEvents();
               Form1->Memo1.SetWordWrap(true);
               testing::ProcessEvents();
           }));
    // A copy of the whole list, as a person copies it: Ctrl+A, Ctrl+C in the box.
    Report("Ctrl+A, Ctrl+C on Memo1", Time(Runs, [] {
               testing::Click(Form1->Memo1);
               testing::PressCtrlKey('a');
               testing::PressCtrlKey('c');
           }));
    SettleIdle();
    std::printf("  idle after the copies: %.0f MiB resident\n", ResidentMiB());
    // Pastes of the whole list over itself: the undo history each leaves behind.
    Report("Ctrl+A, Ctrl+V over Memo1", Time(Runs, [] {
               testing::PressCtrlKey('a');
               testing::PressCtrlKey('v');
           }));
    SettleIdle();
    std::printf("  idle after the pastes: %.0f MiB resident\n", ResidentMiB());
    if (ClicksOnly) return 0;
    // What each idle moment costs once a command's memory has been given back.
    SettleIdle();
    Report("give back, nothing left", Time(Runs, [] { runtime::GiveBackFreeMemory(); }));

    // Where a click's time goes: each step of Optimizar on its own, in the order a click runs
    // them, with Memo2 holding the previous result as it does after a click.
    // The steps a click runs in one go are timed together, then their parts each alone.
    std::printf("Optimizar step by step:\n");
    TRangeList Entries;
    Report("  read Memo1 into the list", Time(Runs, [&] {
               std::size_t Lines = 0;
               Entries.clear();
               Form1->Memo1.ReadText([&](std::string_view Text) {
                   Lines = AppendRangeText(Text, Entries, Lines, [](std::size_t) {});
               });
           }));
    std::string Input;
    Report("    read Memo1's text", Time(Runs, [&] { Input = Form1->Memo1.Text(); }));
    Report("    read the lines",
           Time(Runs, [&] { ReadRangeText(Input, Entries, [](std::size_t) {}); }));
    TRangeList Optimised;
    Report("  optimise", Time(Runs, [&] {
               Optimised = Entries;
               OptimizeRangeList(Optimised);
           }));
    std::string Output = FormatRangeLines(Optimised);
    Report("  clear Memo2", Time(Runs, [&] {
               Form1->Memo2.AppendLines(Output);
               testing::ProcessEvents();
               const auto Start = TClock::now();
               Form1->Memo2.Clear();
               return TClock::now() - Start;
           }));
    Report("  fill the empty Memo2", Time(Runs, [&] {
               Form1->Memo2.Clear();
               const auto Start = TClock::now();
               std::size_t Next = 0;
               Form1->Memo2.AppendLines(Optimised.size(), [&](char* Out, std::size_t Room) {
                   return WriteRangeLines(Optimised, Next, Out, Room);
               });
               return TClock::now() - Start;
           }));
    Report("    format the result", Time(Runs, [&] { Output = FormatRangeLines(Optimised); }));
    Report("    fill it with that text", Time(Runs, [&] {
               Form1->Memo2.Clear();
               const auto Start = TClock::now();
               Form1->Memo2.AppendLines(Output);
               return TClock::now() - Start;
           }));
    Report("  events until shown", Time(Runs, [&] {
               Form1->Memo2.Clear();
               Form1->Memo2.AppendLines(Output);
               const auto Start = TClock::now();
               testing::ProcessEvents();
               return TClock::now() - Start;
           }));
    return 0;
}
