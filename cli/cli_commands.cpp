// SPDX-License-Identifier: MIT
#include "cli_commands.h"

#include "cli_compare.h"
#include "cli_explain.h"
#include "cli_filter.h"
#include "cli_formats.h"
#include "range_list_count.h"
#include "range_list_difference.h"
#include "range_list_intersect.h"
#include "range_list_inverter.h"
#include "range_list_optimiser.h"
#include "range_list_prefix_lengths.h"
#include "range_list_subtract.h"
#include "special_purpose_ranges.h"
#include "task_pool.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zantel::cli {

namespace {

// One input read, each family optimised on its own.
struct TInput {
    TRangeList List4;
    TRangeList6 List6;
    TInputSummary Summary;
    std::uint64_t Entries4 = 0;
    std::uint64_t Entries6 = 0;
};

TInput ReadOptimised(const TInputReader& ReadInput, const std::string& FileName) {
    TInput Input;
    Input.Summary = ReadInput(FileName, Input.List4, Input.List6);
    Input.Entries4 = Input.Summary.Entries4;
    Input.Entries6 = Input.Summary.Entries6;
    OptimizeRangeList(Input.List4, runtime::RunBoth);
    OptimizeRangeList(Input.List6, runtime::RunBoth);
    return Input;
}

template <class TAddr>
void LeaveOutReserved(const TCliOptions& Options, std::vector<TBasicRange<TAddr>>& List) {
    if (Options.ExcludeReserved) SubtractRangeList(List, SpecialPurposeRanges<TAddr>());
}

// The sets the firewall formats write: both families' every time, an empty set for a family
// without an entry, so that loading a new result over an older one leaves exactly the new
// addresses; -4 or -6 names the one family. The names depend on the options alone, never on
// the input, so that a scheduled job always fills the same sets (the options check them).
TSetNames SetNamesFor(const TCliOptions& Options) {
    TSetNames Sets;
    Sets.Has4 = Options.Families != TFamilies::Only6;
    Sets.Has6 = Options.Families != TFamilies::Only4;
    Sets.Name4 = Options.SetName;
    Sets.Name6 =
        Options.Families == TFamilies::Only6 ? Options.SetName : Options.SetName + Ipv6SetSuffix;
    return Sets;
}

// Refuses to write, one a line, more addresses than --limite allows (DefaultAddressLimit
// without it): a result of "::/0" would be 2^128 lines.
void CheckAddressLimit(const TCliOptions& Options, const TRangeList& List4,
                       const TRangeList6& List6) {
    const std::uint64_t Limit = Options.AddressLimit ? Options.AddressLimit : DefaultAddressLimit;
    TAddressCount Count = CountAddresses(List4);
    Count += CountAddresses(List6);
    if (Count > TAddressCount(Limit))
        ThrowUsageError("o resultado tem " + Count.ToString() + " endereços, mais do que os " +
                        std::to_string(Limit) +
                        " que --enderecos escreve: dê um --limite maior para os escrever");
}

// The lengths one family's blocks are written with, as Shape and --reduzir ask, or nothing for
// every length. A shortest or allowed length that makes more blocks than --limite allows
// (DefaultAddressLimit without it) is refused, as --enderecos is: "::/0" with
// --prefixo-min-v6 64 would be 2^64 lines.
template <class TAddr>
std::optional<TPrefixLengths> LengthsFor(const TCliOptions& Options, const TPrefixShape& Shape,
                                         const std::vector<TBasicRange<TAddr>>& List) {
    if (!ShapesBlocks(Options)) return std::nullopt;
    TPrefixLengths Lengths = AllPrefixLengths<TAddr>();
    for (unsigned Length = 0; Length < Shape.MinLength; ++Length)
        Lengths.reset(Length);
    if (Shape.Lengths) Lengths &= *Shape.Lengths;
    const TPrefixLengthCounts Counts = CountPrefixLengths(List);
    const std::uint64_t Blocks = CountAllowedBlocks<TAddr>(Counts, Lengths);
    const std::uint64_t Limit = Options.AddressLimit ? Options.AddressLimit : DefaultAddressLimit;
    if (Shape.LeavesLengthsOut() && Blocks > Limit)
        ThrowUsageError("o resultado tem " +
                        (Blocks == ~std::uint64_t{0} ? "18446744073709551615 ou mais"
                                                     : std::to_string(Blocks)) +
                        " blocos IPv" + (TAddressSpace<TAddr>::Bits == 32 ? "4" : "6") +
                        " com estes prefixos, mais do que os " + std::to_string(Limit) +
                        " permitidos: dê um --limite maior para os escrever");
    if (!Options.ReducePercent && !Options.ReduceEntries) return Lengths;
    // The growth allowed: PERCENT percent over the blocks the lengths asked for make, or N
    // blocks in all, the larger when both are given.
    std::uint64_t MaxEntries = 0;
    if (Options.ReducePercent) {
        const std::uint64_t Percent = *Options.ReducePercent;
        const std::uint64_t Growth = Blocks / 100 * Percent + Blocks % 100 * Percent / 100;
        MaxEntries = Blocks > ~std::uint64_t{0} - Growth ? ~std::uint64_t{0} : Blocks + Growth;
    }
    if (Options.ReduceEntries) MaxEntries = std::max(MaxEntries, *Options.ReduceEntries);
    return ReducePrefixLengths<TAddr>(Counts, Lengths, MaxEntries);
}

// Writes the result of a command that gives one list per family.
TCommandResult Finish(const TCliOptions& Options, TRangeList& Result4, TRangeList6& Result6,
                      const TSetNames& Sets, std::uint64_t BadLines, TOutputBuffer& Out) {
    LeaveOutReserved(Options, Result4);
    LeaveOutReserved(Options, Result6);
    if (Options.ErrorIfEmpty && Result4.empty() && Result6.empty())
        return {TExitStatus::EmptyResult, false};
    if (Options.Format == TOutputFormat::Addresses) CheckAddressLimit(Options, Result4, Result6);
    const TBlockLengths Blocks{LengthsFor(Options, Options.Shape4, Result4),
                               LengthsFor(Options, Options.Shape6, Result6)};
    if (Options.Template)
        WriteTemplateLines(Result4, Result6, Options.Format, *Options.Template, Blocks, Out);
    else
        WriteRangeLists(Result4, Result6, Options.Format, Sets, Blocks, Out);
    return {BadLines > 0 ? TExitStatus::BadLines : TExitStatus::Success, true};
}

TCommandResult RunPooled(const TCliOptions& Options, const std::vector<std::string>& Files,
                         const TInputReader& ReadInput, TOutputBuffer& Out) {
    TRangeList List4;
    TRangeList6 List6;
    std::uint64_t BadLines = 0;
    for (const std::string& FileName : Files) {
        const TInputSummary Summary = ReadInput(FileName, List4, List6);
        BadLines += Summary.BadLines;
    }
    if (BadLines > 0 && Options.Strict) return {TExitStatus::BadLines, false};
    const TSetNames Sets = SetNamesFor(Options);
    OptimizeRangeList(List4, runtime::RunBoth);
    OptimizeRangeList(List6, runtime::RunBoth);
    // A family without an entry stays empty: its complement is not taken.
    if (Options.Command == TCommand::Invert) {
        InvertRangeList(List4);
        InvertRangeList(List6);
    }
    return Finish(Options, List4, List6, Sets, BadLines, Out);
}

TCommandResult RunSubtract(const TCliOptions& Options, const std::vector<std::string>& Files,
                           const TInputReader& ReadInput, TOutputBuffer& Out) {
    TInput Base = ReadOptimised(ReadInput, Files[0]);
    // The union of the others is what leaves the base, family by family: read them as one.
    TRangeList Removed4;
    TRangeList6 Removed6;
    std::uint64_t BadLines = Base.Summary.BadLines;
    for (std::size_t I = 1; I < Files.size(); ++I)
        BadLines += ReadInput(Files[I], Removed4, Removed6).BadLines;
    if (BadLines > 0 && Options.Strict) return {TExitStatus::BadLines, false};
    const TSetNames Sets = SetNamesFor(Options);
    OptimizeRangeList(Removed4, runtime::RunBoth);
    OptimizeRangeList(Removed6, runtime::RunBoth);
    SubtractRangeList(Base.List4, Removed4);
    SubtractRangeList(Base.List6, Removed6);
    return Finish(Options, Base.List4, Base.List6, Sets, BadLines, Out);
}

TCommandResult RunIntersect(const TCliOptions& Options, const std::vector<std::string>& Files,
                            const TInputReader& ReadInput, TOutputBuffer& Out) {
    TInput First = ReadOptimised(ReadInput, Files[0]);
    TRangeList Result4 = std::move(First.List4);
    TRangeList6 Result6 = std::move(First.List6);
    std::uint64_t BadLines = First.Summary.BadLines;
    for (std::size_t I = 1; I < Files.size(); ++I) {
        const TInput Next = ReadOptimised(ReadInput, Files[I]);
        BadLines += Next.Summary.BadLines;
        IntersectRangeList(Result4, Next.List4);
        IntersectRangeList(Result6, Next.List6);
    }
    if (BadLines > 0 && Options.Strict) return {TExitStatus::BadLines, false};
    return Finish(Options, Result4, Result6, SetNamesFor(Options), BadLines, Out);
}

TCommandResult RunDiff(const TCliOptions& Options, const std::vector<std::string>& Files,
                       const TInputReader& ReadInput, TOutputBuffer& Out) {
    TInput Old = ReadOptimised(ReadInput, Files[0]);
    TInput New = ReadOptimised(ReadInput, Files[1]);
    // A bad line may hide a difference: the comparison is in trouble, as diff(1) says with 2.
    const bool Trouble = Old.Summary.BadLines + New.Summary.BadLines > 0;
    if (Trouble && Options.Strict) return {TExitStatus::Failure, false};
    LeaveOutReserved(Options, Old.List4);
    LeaveOutReserved(Options, New.List4);
    LeaveOutReserved(Options, Old.List6);
    LeaveOutReserved(Options, New.List6);
    const TRangeDifference Difference4 = DiffRangeLists(std::move(Old.List4), New.List4);
    const TRangeDifference6 Difference6 = DiffRangeLists(std::move(Old.List6), New.List6);
    WriteDifference(Difference4, Difference6, Options.Format, Out);
    if (Trouble) return {TExitStatus::Failure, true};
    return {Difference4.Same() && Difference6.Same() ? TExitStatus::Success
                                                     : TExitStatus::Different,
            true};
}

template <class TAddr>
TCountRow CountRow(const std::string& Input, const TInputSummary& Summary, std::uint64_t Entries,
                   const std::vector<TBasicRange<TAddr>>& List) {
    TCountRow Row;
    Row.Input = Input;
    Row.Family = TAddressSpace<TAddr>::Bits == 32 ? 4 : 6;
    Row.Lines = Summary.Lines;
    Row.BadLines = Summary.BadLines;
    Row.SkippedLines = Summary.SkippedLines;
    Row.Entries = Entries;
    Row.Ranges = List.size();
    Row.Blocks = CountPrefixBlocks(List);
    Row.Addresses = CountAddresses(List);
    return Row;
}

TCommandResult RunCount(const TCliOptions& Options, const std::vector<std::string>& Files,
                        const TInputReader& ReadInput, TOutputBuffer& Out) {
    std::vector<TCountRow> Rows4, Rows6;
    TInputSummary Total;
    std::uint64_t TotalEntries4 = 0, TotalEntries6 = 0;
    // The optimised lists of the inputs, one after another.
    TRangeList Union4;
    TRangeList6 Union6;
    for (const std::string& FileName : Files) {
        TInput Input = ReadOptimised(ReadInput, FileName);
        LeaveOutReserved(Options, Input.List4);
        LeaveOutReserved(Options, Input.List6);
        Rows4.push_back(CountRow(FileName, Input.Summary, Input.Entries4, Input.List4));
        Rows6.push_back(CountRow(FileName, Input.Summary, Input.Entries6, Input.List6));
        Total.Lines += Input.Summary.Lines;
        Total.BadLines += Input.Summary.BadLines;
        Total.SkippedLines += Input.Summary.SkippedLines;
        TotalEntries4 += Input.Entries4;
        TotalEntries6 += Input.Entries6;
        // One input is its own total: its lists are not kept or counted twice.
        if (Files.size() > 1) {
            Union4.insert(Union4.end(), Input.List4.begin(), Input.List4.end());
            Union6.insert(Union6.end(), Input.List6.begin(), Input.List6.end());
        }
    }
    if (Total.BadLines > 0 && Options.Strict) return {TExitStatus::BadLines, false};
    if (Files.size() > 1) {
        OptimizeRangeList(Union4, runtime::RunBoth);
        OptimizeRangeList(Union6, runtime::RunBoth);
        Rows4.push_back(CountRow("", Total, TotalEntries4, Union4));
        Rows6.push_back(CountRow("", Total, TotalEntries6, Union6));
    } else {
        Rows4.push_back(Rows4.front());
        Rows4.back().Input.clear();
        Rows6.push_back(Rows6.front());
        Rows6.back().Input.clear();
    }
    const bool Empty = Rows4.back().Ranges == 0 && Rows6.back().Ranges == 0;
    if (Options.ErrorIfEmpty && Empty) return {TExitStatus::EmptyResult, false};
    // The rows of the families the inputs hold, those of each input together, IPv4 first; with
    // no entry at all, those of the one family -6 asks for, else IPv4's.
    const bool Has6 = TotalEntries6 > 0 || Options.Families == TFamilies::Only6;
    const bool Has4 = TotalEntries4 > 0 || !Has6;
    std::vector<TCountRow> Rows;
    for (std::size_t I = 0; I < Rows4.size(); ++I) {
        if (Has4) Rows.push_back(std::move(Rows4[I]));
        if (Has6) Rows.push_back(std::move(Rows6[I]));
    }
    WriteCounts(Rows, Options.Format, Out);
    return {Total.BadLines > 0 ? TExitStatus::BadLines : TExitStatus::Success, true};
}

} // namespace

TCommandResult RunCommand(const TCliOptions& Options, const TInputReader& ReadInput,
                          TOutputBuffer& Out) {
    const std::vector<std::string> Files =
        Options.Files.empty() ? std::vector<std::string>{"-"} : Options.Files;
    switch (Options.Command) {
    case TCommand::Subtract:
        return RunSubtract(Options, Files, ReadInput, Out);
    case TCommand::Intersect:
        return RunIntersect(Options, Files, ReadInput, Out);
    case TCommand::Diff:
        return RunDiff(Options, Files, ReadInput, Out);
    case TCommand::Count:
        return RunCount(Options, Files, ReadInput, Out);
    case TCommand::Filter:
        return RunFilter(Options, ReadInput, Out);
    case TCommand::Compare:
        return RunCompare(Options, ReadInput, Out);
    case TCommand::Explain: // its lines judged one by one: read by its own rules
        return {RunExplain({Options.Files,
                            Options.Format == TOutputFormat::Csv    ? TReportFormat::Csv
                            : Options.Format == TOutputFormat::Json ? TReportFormat::Json
                                                                    : TReportFormat::Text,
                            Options.Clean, Options.Remove, Options.Families != TFamilies::Only6,
                            Options.Families != TFamilies::Only4},
                           Out),
                true};
    default:
        return RunPooled(Options, Files, ReadInput, Out);
    }
}

} // namespace zantel::cli
