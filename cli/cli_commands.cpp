#include "cli_commands.h"

#include "cli_formats.h"
#include "range_list_count.h"
#include "range_list_difference.h"
#include "range_list_intersect.h"
#include "range_list_inverter.h"
#include "range_list_optimiser.h"
#include "range_list_subtract.h"
#include "special_purpose_ranges.h"

#include <utility>
#include <vector>

namespace zantel::cli {

namespace {

// One input read and optimised on its own.
struct TInput {
    TRangeList List;
    TInputSummary Summary;
    std::uint64_t Entries = 0;
};

TInput ReadOptimised(const TInputReader& ReadInput, const std::string& FileName) {
    TInput Input;
    Input.Summary = ReadInput(FileName, Input.List);
    Input.Entries = Input.List.size();
    OptimizeRangeList(Input.List);
    return Input;
}

void LeaveOutReserved(const TCliOptions& Options, TRangeList& List) {
    if (Options.ExcludeReserved) SubtractRangeList(List, SpecialPurposeRanges<TAddress>());
}

// Writes the result of a command that gives one list.
TCommandResult Finish(const TCliOptions& Options, TRangeList& Result, std::uint64_t BadLines,
                      TOutputBuffer& Out) {
    LeaveOutReserved(Options, Result);
    if (Options.ErrorIfEmpty && Result.empty()) return {TExitStatus::EmptyResult, false};
    WriteRangeList(Result, Options.Format, Options.SetName, Out);
    return {BadLines > 0 ? TExitStatus::BadLines : TExitStatus::Success, true};
}

TCommandResult RunPooled(const TCliOptions& Options, const std::vector<std::string>& Files,
                         const TInputReader& ReadInput, TOutputBuffer& Out) {
    TRangeList List;
    std::uint64_t BadLines = 0;
    for (const std::string& FileName : Files)
        BadLines += ReadInput(FileName, List).BadLines;
    if (BadLines > 0 && Options.Strict) return {TExitStatus::BadLines, false};
    OptimizeRangeList(List);
    if (Options.Command == TCommand::Invert) InvertRangeList(List);
    return Finish(Options, List, BadLines, Out);
}

TCommandResult RunSubtract(const TCliOptions& Options, const std::vector<std::string>& Files,
                           const TInputReader& ReadInput, TOutputBuffer& Out) {
    TInput Base = ReadOptimised(ReadInput, Files[0]);
    // The union of the others is what leaves the base: read them as one list.
    TRangeList Removed;
    std::uint64_t BadLines = Base.Summary.BadLines;
    for (std::size_t I = 1; I < Files.size(); ++I)
        BadLines += ReadInput(Files[I], Removed).BadLines;
    if (BadLines > 0 && Options.Strict) return {TExitStatus::BadLines, false};
    OptimizeRangeList(Removed);
    SubtractRangeList(Base.List, Removed);
    return Finish(Options, Base.List, BadLines, Out);
}

TCommandResult RunIntersect(const TCliOptions& Options, const std::vector<std::string>& Files,
                            const TInputReader& ReadInput, TOutputBuffer& Out) {
    TInput First = ReadOptimised(ReadInput, Files[0]);
    TRangeList Result = std::move(First.List);
    std::uint64_t BadLines = First.Summary.BadLines;
    for (std::size_t I = 1; I < Files.size(); ++I) {
        const TInput Next = ReadOptimised(ReadInput, Files[I]);
        BadLines += Next.Summary.BadLines;
        IntersectRangeList(Result, Next.List);
    }
    if (BadLines > 0 && Options.Strict) return {TExitStatus::BadLines, false};
    return Finish(Options, Result, BadLines, Out);
}

TCommandResult RunDiff(const TCliOptions& Options, const std::vector<std::string>& Files,
                       const TInputReader& ReadInput, TOutputBuffer& Out) {
    TInput Old = ReadOptimised(ReadInput, Files[0]);
    TInput New = ReadOptimised(ReadInput, Files[1]);
    // A bad line may hide a difference: the comparison is in trouble, as diff(1) says with 2.
    const bool Trouble = Old.Summary.BadLines + New.Summary.BadLines > 0;
    if (Trouble && Options.Strict) return {TExitStatus::Failure, false};
    LeaveOutReserved(Options, Old.List);
    LeaveOutReserved(Options, New.List);
    const TRangeDifference Difference = DiffRangeLists(std::move(Old.List), New.List);
    WriteDifference(Difference, Options.Format, Out);
    if (Trouble) return {TExitStatus::Failure, true};
    return {Difference.Same() ? TExitStatus::Success : TExitStatus::Different, true};
}

TCountRow CountRow(const std::string& Input, const TInputSummary& Summary, std::uint64_t Entries,
                   const TRangeList& List) {
    TCountRow Row;
    Row.Input = Input;
    Row.Lines = Summary.Lines;
    Row.BadLines = Summary.BadLines;
    Row.Entries = Entries;
    Row.Ranges = List.size();
    Row.Blocks = CountPrefixBlocks(List);
    Row.Addresses = CountAddresses(List);
    return Row;
}

TCommandResult RunCount(const TCliOptions& Options, const std::vector<std::string>& Files,
                        const TInputReader& ReadInput, TOutputBuffer& Out) {
    std::vector<TCountRow> Rows;
    TInputSummary Total;
    std::uint64_t TotalEntries = 0;
    TRangeList Union; // the optimised lists of the inputs, one after another
    for (const std::string& FileName : Files) {
        TInput Input = ReadOptimised(ReadInput, FileName);
        LeaveOutReserved(Options, Input.List);
        Rows.push_back(CountRow(FileName, Input.Summary, Input.Entries, Input.List));
        Total.Lines += Input.Summary.Lines;
        Total.BadLines += Input.Summary.BadLines;
        TotalEntries += Input.Entries;
        // One input is its own total: its list is not kept or counted twice.
        if (Files.size() > 1) Union.insert(Union.end(), Input.List.begin(), Input.List.end());
    }
    if (Total.BadLines > 0 && Options.Strict) return {TExitStatus::BadLines, false};
    if (Files.size() > 1) {
        OptimizeRangeList(Union);
        Rows.push_back(CountRow("", Total, TotalEntries, Union));
    } else {
        Rows.push_back(Rows.front());
        Rows.back().Input.clear();
    }
    if (Options.ErrorIfEmpty && Rows.back().Ranges == 0) return {TExitStatus::EmptyResult, false};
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
    default:
        return RunPooled(Options, Files, ReadInput, Out);
    }
}

} // namespace zantel::cli
