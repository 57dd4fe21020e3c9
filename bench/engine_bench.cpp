// SPDX-License-Identifier: MIT
// The engine's stages one by one, on million-line mixed lists: reading lines, sorting and
// merging, inverting and writing the output text; for IPv4, for IPv6 and for both together.
#include "address_text.h"
#include "list_generator.h"
#include "range_list_cidr.h"
#include "range_list_count.h"
#include "range_list_inverter.h"
#include "range_list_optimiser.h"
#include "range_list_reader.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace zantel;

constexpr std::size_t ListLines = 1000000;

// The lines lie in one text, one after another, as they do in a read block.
struct TLineText {
    std::string Text;
    TTextLines Lines;
};

const TLineText& MixedText() {
    static const TLineText Mixed = [] {
        bench::TRandom Random{20240601u};
        TLineText Result;
        for (std::size_t I = 0; I < ListLines; ++I)
            Result.Text += bench::ItemText(bench::MakeMixed(Random));
        Result.Lines = TTextLines(Result.Text);
        return Result;
    }();
    return Mixed;
}

const TTextLines& MixedLines() {
    return MixedText().Lines;
}

const TTextLines& BadLines() {
    static const TLineText Bad = [] {
        char* Buffer = nullptr;
        std::size_t Size = 0;
        std::FILE* Out = open_memstream(&Buffer, &Size);
        bench::TRandom Random{7};
        for (std::size_t I = 0; I < ListLines; ++I)
            bench::WriteBadLine(Random, Out);
        std::fclose(Out);
        TLineText Result;
        Result.Text.assign(Buffer, Size);
        std::free(Buffer);
        Result.Lines = TTextLines(Result.Text);
        return Result;
    }();
    return Bad.Lines;
}

void ReadAll(benchmark::State& State, const TTextLines& Lines) {
    for (auto _ : State) {
        for (std::size_t I = 0; I < Lines.size(); ++I) {
            TRange Entry;
            benchmark::DoNotOptimize(ReadRangeLine(Lines[I], Entry));
            benchmark::DoNotOptimize(Entry);
        }
    }
    State.SetItemsProcessed(State.iterations() * static_cast<std::int64_t>(Lines.size()));
}

const TRangeList& MixedList() {
    static const TRangeList List = [] {
        TRangeList Result;
        ReadRangeList(MixedLines(), Result, [](std::size_t) {});
        return Result;
    }();
    return List;
}

// Reading lines: the per-line parse, good lines and bad ones.
void ReadLines(benchmark::State& State) {
    ReadAll(State, MixedLines());
}
BENCHMARK(ReadLines)->Unit(benchmark::kMillisecond);

void ReadBadLines(benchmark::State& State) {
    ReadAll(State, BadLines());
}
BENCHMARK(ReadBadLines)->Unit(benchmark::kMillisecond);

// Sorting and merging: the whole optimiser on unordered input.
void Optimize(benchmark::State& State) {
    for (auto _ : State) {
        State.PauseTiming();
        TRangeList List = MixedList();
        State.ResumeTiming();
        OptimizeRangeList(List);
        benchmark::DoNotOptimize(List.data());
    }
    State.SetItemsProcessed(State.iterations() * static_cast<std::int64_t>(MixedList().size()));
}
BENCHMARK(Optimize)->Unit(benchmark::kMillisecond);

// Runs the second task on a thread of its own, as zantel-cli does.
void RunOnThread(const std::function<void()>& First, const std::function<void()>& Second) {
    std::thread Thread(Second);
    First();
    Thread.join();
}

// The same with the sort's two tasks on two threads.
void OptimizeTwoThreads(benchmark::State& State) {
    for (auto _ : State) {
        State.PauseTiming();
        TRangeList List = MixedList();
        State.ResumeTiming();
        OptimizeRangeList(List, RunOnThread);
        benchmark::DoNotOptimize(List.data());
    }
    State.SetItemsProcessed(State.iterations() * static_cast<std::int64_t>(MixedList().size()));
}
BENCHMARK(OptimizeTwoThreads)->Unit(benchmark::kMillisecond)->UseRealTime();

// Merging alone: sorted input skips the sort.
void Merge(benchmark::State& State) {
    TRangeList Sorted = MixedList();
    OptimizeRangeList(Sorted); // now sorted: rebuild it with every entry split in two
    TRangeList Split;
    for (const TRange& Entry : Sorted) {
        Split.push_back({Entry.First, Entry.First});
        if (Entry.Last != Entry.First) Split.push_back({Entry.First + 1, Entry.Last});
    }
    for (auto _ : State) {
        State.PauseTiming();
        TRangeList List = Split;
        State.ResumeTiming();
        OptimizeRangeList(List);
        benchmark::DoNotOptimize(List.data());
    }
    State.SetItemsProcessed(State.iterations() * static_cast<std::int64_t>(Split.size()));
}
BENCHMARK(Merge)->Unit(benchmark::kMillisecond);

void Invert(benchmark::State& State) {
    TRangeList Optimised = MixedList();
    OptimizeRangeList(Optimised);
    for (auto _ : State) {
        State.PauseTiming();
        TRangeList List = Optimised;
        List.reserve(List.size() + 1);
        State.ResumeTiming();
        InvertRangeList(List);
        benchmark::DoNotOptimize(List.data());
    }
    State.SetItemsProcessed(State.iterations() * static_cast<std::int64_t>(Optimised.size()));
}
BENCHMARK(Invert)->Unit(benchmark::kMillisecond);

// Counting the prefix blocks of the optimised list, as contar does.
void CountBlocks(benchmark::State& State) {
    TRangeList List = MixedList();
    OptimizeRangeList(List);
    for (auto _ : State)
        benchmark::DoNotOptimize(CountPrefixBlocks(List));
    State.SetItemsProcessed(State.iterations() * static_cast<std::int64_t>(List.size()));
}
BENCHMARK(CountBlocks)->Unit(benchmark::kMillisecond);

// Writing "a - b" lines into one large buffer, as the command-line tool does.
void WriteLines(benchmark::State& State) {
    TRangeList List = MixedList();
    OptimizeRangeList(List);
    std::vector<char> Buffer(List.size() * MaxRangeLineLength);
    for (auto _ : State) {
        char* P = Buffer.data();
        for (const TRange& Entry : List)
            P = WriteRangeLine(Entry, P);
        benchmark::DoNotOptimize(P);
    }
    State.SetItemsProcessed(State.iterations() * static_cast<std::int64_t>(List.size()));
}
BENCHMARK(WriteLines)->Unit(benchmark::kMillisecond);

const TLineText& MixedText6() {
    static const TLineText Mixed = [] {
        bench::TRandom Random{20240601u};
        TLineText Result;
        for (std::size_t I = 0; I < ListLines; ++I)
            Result.Text += bench::ItemText6(bench::MakeMixed6(Random));
        Result.Lines = TTextLines(Result.Text);
        return Result;
    }();
    return Mixed;
}

const TTextLines& MixedLines6() {
    return MixedText6().Lines;
}

const TTextLines& MixedLines46() {
    static const TLineText Mixed = [] {
        bench::TRandom Random{20240601u};
        TLineText Result;
        for (std::size_t I = 0; I < ListLines; ++I)
            Result.Text += bench::MixedText46(Random);
        Result.Lines = TTextLines(Result.Text);
        return Result;
    }();
    return Mixed.Lines;
}

const TRangeList6& MixedList6() {
    static const TRangeList6 List = [] {
        TRangeList6 Result;
        ReadRangeList(MixedLines6(), Result, [](std::size_t) {});
        return Result;
    }();
    return List;
}

// Reading IPv6 lines: the per-line parse of the same mix of forms as ReadLines.
void ReadLines6(benchmark::State& State) {
    const TTextLines& Lines = MixedLines6();
    for (auto _ : State) {
        for (std::size_t I = 0; I < Lines.size(); ++I) {
            TRange6 Entry;
            benchmark::DoNotOptimize(ReadRangeLine(Lines[I], Entry));
            benchmark::DoNotOptimize(Entry);
        }
    }
    State.SetItemsProcessed(State.iterations() * static_cast<std::int64_t>(Lines.size()));
}
BENCHMARK(ReadLines6)->Unit(benchmark::kMillisecond);

// Reading lines of both families, each told by the reading of both.
void ReadLines46(benchmark::State& State) {
    const TTextLines& Lines = MixedLines46();
    for (auto _ : State) {
        for (std::size_t I = 0; I < Lines.size(); ++I) {
            TRange Entry4;
            TRange6 Entry6;
            benchmark::DoNotOptimize(ReadRangeLine46(Lines[I], Entry4, Entry6));
            benchmark::DoNotOptimize(Entry4);
            benchmark::DoNotOptimize(Entry6);
        }
    }
    State.SetItemsProcessed(State.iterations() * static_cast<std::int64_t>(Lines.size()));
}
BENCHMARK(ReadLines46)->Unit(benchmark::kMillisecond);

void Optimize6(benchmark::State& State) {
    for (auto _ : State) {
        State.PauseTiming();
        TRangeList6 List = MixedList6();
        State.ResumeTiming();
        OptimizeRangeList(List);
        benchmark::DoNotOptimize(List.data());
    }
    State.SetItemsProcessed(State.iterations() * static_cast<std::int64_t>(MixedList6().size()));
}
BENCHMARK(Optimize6)->Unit(benchmark::kMillisecond);

// The same with the sort's two tasks on two threads, as zantel-cli runs it.
void Optimize6TwoThreads(benchmark::State& State) {
    for (auto _ : State) {
        State.PauseTiming();
        TRangeList6 List = MixedList6();
        State.ResumeTiming();
        OptimizeRangeList(List, RunOnThread);
        benchmark::DoNotOptimize(List.data());
    }
    State.SetItemsProcessed(State.iterations() * static_cast<std::int64_t>(MixedList6().size()));
}
BENCHMARK(Optimize6TwoThreads)->Unit(benchmark::kMillisecond)->UseRealTime();

void Invert6(benchmark::State& State) {
    TRangeList6 Optimised = MixedList6();
    OptimizeRangeList(Optimised);
    for (auto _ : State) {
        State.PauseTiming();
        TRangeList6 List = Optimised;
        List.reserve(List.size() + 1);
        State.ResumeTiming();
        InvertRangeList(List);
        benchmark::DoNotOptimize(List.data());
    }
    State.SetItemsProcessed(State.iterations() * static_cast<std::int64_t>(Optimised.size()));
}
BENCHMARK(Invert6)->Unit(benchmark::kMillisecond);

void WriteLines6(benchmark::State& State) {
    TRangeList6 List = MixedList6();
    OptimizeRangeList(List);
    std::vector<char> Buffer(List.size() * MaxRangeLine6Length);
    for (auto _ : State) {
        char* P = Buffer.data();
        for (const TRange6& Entry : List)
            P = WriteRangeLine(Entry, P);
        benchmark::DoNotOptimize(P);
    }
    State.SetItemsProcessed(State.iterations() * static_cast<std::int64_t>(List.size()));
}
BENCHMARK(WriteLines6)->Unit(benchmark::kMillisecond);

// The floor for reading a text: finding its line breaks with memchr, nothing more.
void ScanLines(benchmark::State& State) {
    const std::string& Text = MixedText().Text;
    for (auto _ : State) {
        const char* P = Text.data();
        const char* const End = P + Text.size();
        std::size_t Lines = 0;
        while (const void* Found = std::memchr(P, '\n', static_cast<std::size_t>(End - P))) {
            ++Lines;
            P = static_cast<const char*>(Found) + 1;
        }
        benchmark::DoNotOptimize(Lines);
    }
    State.SetBytesProcessed(State.iterations() * static_cast<std::int64_t>(Text.size()));
}
BENCHMARK(ScanLines)->Unit(benchmark::kMillisecond);

// Reading a whole text into lists as zantel-cli reads a block: the common lines in batches by
// ReadPlainLines, any other line by the full rules. With6: both families (ReadRangeLine46);
// Portable: without the vector reading of dotted quads.
void ReadText(benchmark::State& State, const std::string& Text, bool With6, bool Portable = false) {
    constexpr std::size_t Room = 4096;
    std::vector<TRange> Batch(Room);
    std::vector<TRange6> Batch6(Room);
    TRangeList List;
    TRangeList6 List6;
    for (auto _ : State) {
        List.clear();
        List6.clear();
        std::string_view Rest = Text;
        while (!Rest.empty()) {
            const TPlainLines Taken = (Portable ? detail::ReadPlainLinesPortable : ReadPlainLines)(
                Rest, Batch.data(), With6 ? Batch6.data() : nullptr, Room);
            List.insert(List.end(), Batch.data(), Batch.data() + Taken.Entries4);
            List6.insert(List6.end(), Batch6.data(), Batch6.data() + Taken.Entries6);
            Rest.remove_prefix(Taken.Length);
            if (Rest.empty() || Taken.Entries4 + Taken.Entries6 == Room) continue;
            const std::size_t Break = Rest.find('\n');
            TRange Entry;
            TRange6 Entry6;
            if (With6)
                benchmark::DoNotOptimize(ReadRangeLine46(Rest.substr(0, Break), Entry, Entry6));
            else
                benchmark::DoNotOptimize(ReadRangeLine(Rest.substr(0, Break), Entry));
            Rest.remove_prefix(Break == std::string_view::npos ? Rest.size() : Break + 1);
        }
        benchmark::DoNotOptimize(List.data());
        benchmark::DoNotOptimize(List6.data());
    }
    State.SetBytesProcessed(State.iterations() * static_cast<std::int64_t>(Text.size()));
    State.SetItemsProcessed(State.iterations() *
                            static_cast<std::int64_t>(std::count(Text.begin(), Text.end(), '\n')));
}

void ReadText4(benchmark::State& State) {
    ReadText(State, MixedText().Text, false);
}
BENCHMARK(ReadText4)->Unit(benchmark::kMillisecond);

// The mixed list's optimised blocks, one "a.b.c.d/n" line each, ascending: the shape of a
// list that another run's --cidr output made (about 945,000 lines).
const std::string& PrefixText() {
    static const std::string Text = [] {
        TRangeList List;
        ReadRangeList(MixedLines(), List, [](std::size_t) {});
        OptimizeRangeList(List);
        std::string Result;
        for (const TRange& Range : List)
            ForEachPrefixBlock(Range, [&](const TPrefixBlock& Block) {
                Result += AddrToStr(Block.First);
                Result += '/';
                Result += std::to_string(Block.Length);
                Result += '\n';
            });
        return Result;
    }();
    return Text;
}

void ReadText4Prefixes(benchmark::State& State) {
    ReadText(State, PrefixText(), false);
}
BENCHMARK(ReadText4Prefixes)->Unit(benchmark::kMillisecond);

void ReadText4Portable(benchmark::State& State) {
    ReadText(State, MixedText().Text, false, true);
}
BENCHMARK(ReadText4Portable)->Unit(benchmark::kMillisecond);

// The IPv4 list read as zantel-cli reads it, with IPv6 lines looked for too.
void ReadText4LookingFor6(benchmark::State& State) {
    ReadText(State, MixedText().Text, true);
}
BENCHMARK(ReadText4LookingFor6)->Unit(benchmark::kMillisecond);

void ReadText6(benchmark::State& State) {
    ReadText(State, MixedText6().Text, true);
}
BENCHMARK(ReadText6)->Unit(benchmark::kMillisecond);

// The window's reading of its text box: the lines' table and each line, against the same text
// read a batch at a time.
void ReadWindowTextByLines(benchmark::State& State) {
    const std::string& Text = MixedText().Text;
    for (auto _ : State) {
        TRangeList List;
        ReadRangeList(TTextLines(Text), List, [](std::size_t) {});
        benchmark::DoNotOptimize(List.data());
    }
    State.SetBytesProcessed(State.iterations() * static_cast<std::int64_t>(Text.size()));
}
BENCHMARK(ReadWindowTextByLines)->Unit(benchmark::kMillisecond);

void ReadWindowText(benchmark::State& State) {
    const std::string& Text = MixedText().Text;
    for (auto _ : State) {
        TRangeList List;
        ReadRangeText(Text, List, [](std::size_t) {});
        benchmark::DoNotOptimize(List.data());
    }
    State.SetBytesProcessed(State.iterations() * static_cast<std::int64_t>(Text.size()));
}
BENCHMARK(ReadWindowText)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
