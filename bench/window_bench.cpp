// The window under a long list: pastes a list into the input box, then times a click on each
// command until its result is in the output box, as a person would wait for it.
//   window_bench [LIST]   LIST: a file of input lines; without it, a 1M-line mixed list is made.
// Without a display, run it with QT_QPA_PLATFORM=offscreen.
#include "Unit1.h"
#include "commands.h"
#include "range_list_optimiser.h"
#include "range_list_reader.h"
#include "toolkit.h"
#include "toolkit_testing.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using namespace zantel;
using TClock = std::chrono::steady_clock;

// A reproducible list of singles, prefix blocks and short ranges (splitmix64).
std::string MakeList(std::size_t Lines) {
    std::uint64_t State = 20240601;
    auto Next = [&State] {
        std::uint64_t Z = (State += 0x9E3779B97F4A7C15u);
        Z = (Z ^ (Z >> 30)) * 0xBF58476D1CE4E5B9u;
        Z = (Z ^ (Z >> 27)) * 0x94D049BB133111EBu;
        return Z ^ (Z >> 31);
    };
    auto Quad = [](std::uint32_t A) {
        return std::to_string(A >> 24) + '.' + std::to_string((A >> 16) & 0xFF) + '.' +
               std::to_string((A >> 8) & 0xFF) + '.' + std::to_string(A & 0xFF);
    };
    std::string Text;
    Text.reserve(Lines * 20);
    for (std::size_t Index = 0; Index < Lines; ++Index) {
        const auto Address = static_cast<std::uint32_t>(Next() >> 32);
        const auto Roll = Next() % 100;
        if (Roll < 60) {
            Text += Quad(Address);
        } else if (Roll < 85) {
            const auto Length = static_cast<unsigned>(20 + Next() % 13);
            const std::uint32_t Mask = Length == 32 ? 0 : 0xFFFFFFFFu >> Length;
            Text += Quad(Address & ~Mask) + '/' + std::to_string(Length);
        } else {
            const std::uint64_t Last = std::uint64_t{Address} + 1 + Next() % 1023;
            Text += Quad(Address) + " - " +
                    Quad(static_cast<std::uint32_t>(std::min<std::uint64_t>(Last, 0xFFFFFFFFu)));
        }
        Text += '\n';
    }
    return Text;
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
    std::string List;
    if (argc > 1) {
        std::ifstream File(argv[1], std::ios::binary);
        if (!File) {
            std::fprintf(stderr, "window_bench: cannot read %s\n", argv[1]);
            return 2;
        }
        List.assign(std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>());
    } else {
        List = MakeList(1000000);
    }

    TApplication App(argc, argv);
    std::string Reason;
    if (!App.Initialize(Reason)) {
        std::fprintf(stderr, "window_bench: %s\n", Reason.c_str());
        return 1;
    }
    App.CreateForm(Form1);
    Form1->Show();
    testing::ProcessEvents();

    constexpr int Runs = 3;
    Report("paste the list into Memo1", Time(Runs, [&] {
               Form1->Memo1.SetText(List);
               testing::ProcessEvents();
           }));
    std::printf("  %zu input lines\n", Form1->Memo1.LineCount());
    Report("read Memo1's text", Time(Runs, [&] { (void)Form1->Memo1.Text(); }));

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
    }

    // Where a click's time goes: each step of Optimizar on its own, in the order a click runs
    // them, with Memo2 holding the previous result as it does after a click.
    std::printf("Optimizar step by step:\n");
    std::string Input;
    Report("  read Memo1's text", Time(Runs, [&] { Input = Form1->Memo1.Text(); }));
    TRangeList Entries;
    Report("  split and read the lines",
           Time(Runs, [&] { ReadRangeList(TTextLines(Input), Entries, [](std::size_t) {}); }));
    TRangeList Optimised;
    Report("  optimise", Time(Runs, [&] {
               Optimised = Entries;
               OptimizeRangeList(Optimised);
           }));
    std::string Output;
    Report("  format the result", Time(Runs, [&] { Output = FormatRangeLines(Optimised); }));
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
