// SPDX-License-Identifier: MIT
#include "cli_compare.h"

#include "cli_failure.h"
#include "cli_formats.h"
#include "cli_input_names.h"
#include "range_list_count.h"
#include "range_list_optimiser.h"
#include "range_list_overlap.h"
#include "range_list_subtract.h"
#include "special_purpose_ranges.h"
#include "task_pool.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace zantel::cli {

namespace {

// One input, read and optimised, each family on its own.
struct TCompareInput {
    std::string Name; // as reports show it: its --como name, else its file name
    TRangeList List4;
    TRangeList6 List6;
    TAddressCount Addresses4, Addresses6;
};

// One row of the report: two inputs, by their places, and a family.
struct TCompareRow {
    std::size_t First = 0, Second = 0;
    unsigned Family = 4;
    TAddressCount Common; // the addresses both inputs cover
};

// The figures of one row as the reports write them.
struct TRowFigures {
    std::string Name1, Name2, Family;
    std::uint64_t Entries1 = 0, Entries2 = 0;
    std::string Ips1, Ips2, Combined, Common;
};

TRowFigures FiguresOf(const TCompareRow& Row, const std::vector<TCompareInput>& Inputs) {
    const TCompareInput& A = Inputs[Row.First];
    const TCompareInput& B = Inputs[Row.Second];
    const bool Is4 = Row.Family == 4;
    const TAddressCount& Ips1 = Is4 ? A.Addresses4 : A.Addresses6;
    const TAddressCount& Ips2 = Is4 ? B.Addresses4 : B.Addresses6;
    // The union: what either covers, the shared addresses once.
    TAddressCount Combined = Ips1;
    Combined += Ips2;
    Combined -= Row.Common;
    return {EscapeName(A.Name),
            EscapeName(B.Name),
            Is4 ? "ipv4" : "ipv6",
            Is4 ? A.List4.size() : A.List6.size(),
            Is4 ? B.List4.size() : B.List6.size(),
            Ips1.ToString(),
            Ips2.ToString(),
            Combined.ToString(),
            Row.Common.ToString()};
}

void WriteCompareTable(const std::vector<TRowFigures>& Rows, TOutputBuffer& Out) {
    std::vector<std::vector<std::string>> Cells;
    Cells.push_back({"nome1", "nome2", "família", "intervalos1", "intervalos2", "endereços1",
                     "endereços2", "na união", "em comum"});
    for (const TRowFigures& Row : Rows)
        Cells.push_back({Row.Name1, Row.Name2, Row.Family == "ipv4" ? "IPv4" : "IPv6",
                         std::to_string(Row.Entries1), std::to_string(Row.Entries2), Row.Ips1,
                         Row.Ips2, Row.Combined, Row.Common});
    WriteTable(Cells, 3, Out);
}

// iprange's columns, in its order, so that the scripts that read its report read this one;
// the family last.
void WriteCompareCsv(const std::vector<TRowFigures>& Rows, TOutputBuffer& Out) {
    Out.Append("name1,name2,entries1,entries2,ips1,ips2,combined_ips,common_ips,family\n");
    for (const TRowFigures& Row : Rows)
        Out.Append(CsvField(Row.Name1) + "," + CsvField(Row.Name2) + "," +
                   std::to_string(Row.Entries1) + "," + std::to_string(Row.Entries2) + "," +
                   Row.Ips1 + "," + Row.Ips2 + "," + Row.Combined + "," + Row.Common + "," +
                   Row.Family + "\n");
}

// The address counts as strings of decimal digits, exact beyond the 2^53 of common JSON readers.
void WriteCompareJson(const std::vector<TRowFigures>& Rows, TOutputBuffer& Out) {
    Out.Append("[");
    for (std::size_t I = 0; I < Rows.size(); ++I) {
        const TRowFigures& Row = Rows[I];
        Out.Append(std::string(I ? ",\n" : "\n") + "{\"name1\": " + JsonString(Row.Name1) +
                   ", \"name2\": " + JsonString(Row.Name2) + ", \"family\": \"" + Row.Family +
                   "\", \"entries1\": " + std::to_string(Row.Entries1) +
                   ", \"entries2\": " + std::to_string(Row.Entries2) + ", \"ips1\": \"" + Row.Ips1 +
                   "\", \"ips2\": \"" + Row.Ips2 + "\", \"combined_ips\": \"" + Row.Combined +
                   "\", \"common_ips\": \"" + Row.Common + "\"}");
    }
    Out.Append(Rows.empty() ? "]\n" : "\n]\n");
}

// The pairs Compare asks for among Inputs inputs, by their places, in the order reported.
std::vector<std::pair<std::size_t, std::size_t>> PairsOf(const TCompareOptions& Compare,
                                                         std::size_t Inputs) {
    std::vector<std::pair<std::size_t, std::size_t>> Pairs;
    switch (Compare.Mode) {
    case TCompareMode::First:
        for (std::size_t J = 1; J < Inputs; ++J)
            Pairs.emplace_back(0, J);
        break;
    case TCompareMode::Against:
        for (std::size_t I = 0; I < Compare.Split; ++I)
            for (std::size_t J = Compare.Split; J < Inputs; ++J)
                Pairs.emplace_back(I, J);
        break;
    default:
        for (std::size_t I = 0; I < Inputs; ++I)
            for (std::size_t J = I + 1; J < Inputs; ++J)
                Pairs.emplace_back(I, J);
        break;
    }
    return Pairs;
}

template <class TAddr> void LeaveOutReserved(bool Exclude, std::vector<TBasicRange<TAddr>>& List) {
    if (Exclude) SubtractRangeList(List, SpecialPurposeRanges<TAddr>());
}

} // namespace

bool ParseCompareOption(const std::vector<std::string>& Arguments, std::size_t& Index,
                        std::size_t Inputs, TCompareOptions& Options) {
    const std::string& Argument = Arguments[Index];
    const bool First = Argument == "--primeiro" || Argument == "--first";
    const bool Against = Argument == "--contra" || Argument == "--against";
    if (First || Against) {
        if ((First && Options.Mode == TCompareMode::Against) ||
            (Against && Options.Mode == TCompareMode::First))
            ThrowUsageError("--primeiro e --contra não podem ser usados juntos");
        if (Against && Options.Mode == TCompareMode::Against)
            ThrowUsageError("--contra só pode ser dado uma vez");
        Options.Mode = First ? TCompareMode::First : TCompareMode::Against;
        if (Against) Options.Split = Inputs;
        return true;
    }
    std::string Name;
    bool Named = false;
    for (const std::string Option : {"--como", "--as"}) {
        if (Argument == Option) {
            if (Index + 1 == Arguments.size()) ThrowUsageError("falta o valor de " + Option);
            Name = Arguments[++Index];
            Named = true;
            break;
        }
        if (Argument.starts_with(Option + "=")) {
            Name = Argument.substr(Option.size() + 1);
            Named = true;
            break;
        }
    }
    if (!Named) return false;
    if (Name.empty()) ThrowUsageError("--como precisa de um nome que não seja vazio");
    if (Inputs == 0) ThrowUsageError("--como dá nome ao FICHEIRO que vem antes dele, e não há");
    if (Options.Names.size() >= Inputs && !Options.Names[Inputs - 1].empty())
        ThrowUsageError("--como repetido para o mesmo FICHEIRO");
    Options.Names.resize(Inputs);
    Options.Names[Inputs - 1] = Name;
    return true;
}

void CheckCompareCommand(const TCliOptions& Options) {
    const TCompareOptions& Compare = Options.Compare;
    if (Options.Command != TCommand::Compare) {
        if (Compare.Mode != TCompareMode::All || !Compare.Names.empty())
            ThrowUsageError("--primeiro, --contra e --como só se aplicam a comparar");
        return;
    }
    if (Options.Format != TOutputFormat::Ranges && Options.Format != TOutputFormat::Csv &&
        Options.Format != TOutputFormat::Json)
        ThrowUsageError("comparar escreve uma tabela, csv ou json");
    if (Options.ErrorIfEmpty)
        ThrowUsageError("--erro-se-vazio não se aplica a comparar, que escreve os números "
                        "mesmo quando são zero");
    // A folder or a list stands for files that are each reported by their own names.
    for (std::size_t I = 0; I < Compare.Names.size(); ++I)
        if (!Compare.Names[I].empty() && MayHoldSeveral(Options.Files[I]))
            ThrowUsageError("--como dá nome a um FICHEIRO, e '" + EscapeName(Options.Files[I]) +
                            "' é uma pasta ou uma lista, cujos ficheiros aparecem cada um com "
                            "o seu nome");
    // The inputs are counted once folders and lists are expanded (CheckCommandLine again).
    if (std::any_of(Options.Files.begin(), Options.Files.end(), MayHoldSeveral)) return;
    const std::size_t Inputs = Options.Files.size();
    if (Compare.Mode == TCompareMode::Against) {
        if (Compare.Split == 0 || Compare.Split >= Inputs)
            ThrowUsageError("comparar --contra precisa de pelo menos um FICHEIRO antes e um "
                            "depois");
    } else if (Inputs < 2) {
        ThrowUsageError("comparar precisa de pelo menos dois ficheiros");
    }
}

void ExpandCompareInputs(TCliOptions& Options, TOutputBuffer& Errors, bool& Trouble) {
    const TCompareOptions& Compare = Options.Compare;
    std::vector<std::string> Files, Names;
    std::size_t Split = 0;
    for (std::size_t I = 0; I < Options.Files.size(); ++I) {
        if (I == Compare.Split) Split = Files.size();
        // A name given a --como stands for itself: the options refuse one on a folder or list.
        const std::string Name = I < Compare.Names.size() ? Compare.Names[I] : std::string();
        for (std::string& File :
             ExpandInputNames({Options.Files[I]}, Options.Recursive, Errors, Trouble)) {
            Files.push_back(std::move(File));
            Names.push_back(Name);
        }
    }
    if (Compare.Split >= Options.Files.size()) Split = Files.size();
    Options.Files = std::move(Files);
    Options.Compare.Names = std::move(Names);
    Options.Compare.Split = Split;
}

TCommandResult RunCompare(const TCliOptions& Options, const TInputReader& ReadInput,
                          TOutputBuffer& Out) {
    const std::vector<std::string>& Files = Options.Files; // two or more: the options say so
    const std::vector<std::string>& Names = Options.Compare.Names;
    // Each input read once and optimised once, whatever the number of pairs it is in.
    std::vector<TCompareInput> Inputs(Files.size());
    std::uint64_t BadLines = 0, Entries4 = 0, Entries6 = 0;
    for (std::size_t I = 0; I < Files.size(); ++I) {
        TCompareInput& Input = Inputs[I];
        const TInputSummary Summary = ReadInput(Files[I], Input.List4, Input.List6);
        BadLines += Summary.BadLines;
        Entries4 += Summary.Entries4;
        Entries6 += Summary.Entries6;
        OptimizeRangeList(Input.List4, runtime::RunBoth);
        OptimizeRangeList(Input.List6, runtime::RunBoth);
        LeaveOutReserved(Options.ExcludeReserved, Input.List4);
        LeaveOutReserved(Options.ExcludeReserved, Input.List6);
        Input.Addresses4 = CountAddresses(Input.List4);
        Input.Addresses6 = CountAddresses(Input.List6);
        Input.Name = I < Names.size() && !Names[I].empty() ? Names[I] : Files[I];
    }
    if (BadLines > 0 && Options.Strict) return {TExitStatus::BadLines, false};
    // The rows of the families the inputs hold, as contar writes them, those of a pair
    // together, IPv4 first; with no entry at all, those of the one family -6 asks for, else
    // IPv4's.
    const bool Has6 = Entries6 > 0 || Options.Families == TFamilies::Only6;
    const bool Has4 = Entries4 > 0 || !Has6;
    std::vector<TCompareRow> Rows;
    for (const auto& [First, Second] : PairsOf(Options.Compare, Inputs.size())) {
        if (Has4) Rows.push_back({First, Second, 4, {}});
        if (Has6) Rows.push_back({First, Second, 6, {}});
    }
    // The pairs on the run's threads: comparar of 20 lists of 100,000 lines takes 147 ms where
    // the pairs one after another took 175 (bench/compare_lists.sh, two CPUs); beside a
    // competing load, where the run has one thread, 205 against 202.
    runtime::ParallelFor(Rows.size(), [&](std::size_t I) {
        TCompareRow& Row = Rows[I];
        Row.Common = Row.Family == 4
                         ? CountCommonAddresses(Inputs[Row.First].List4, Inputs[Row.Second].List4)
                         : CountCommonAddresses(Inputs[Row.First].List6, Inputs[Row.Second].List6);
    });
    std::vector<TRowFigures> Figures;
    Figures.reserve(Rows.size());
    for (const TCompareRow& Row : Rows)
        Figures.push_back(FiguresOf(Row, Inputs));
    switch (Options.Format) {
    case TOutputFormat::Csv:
        WriteCompareCsv(Figures, Out);
        break;
    case TOutputFormat::Json:
        WriteCompareJson(Figures, Out);
        break;
    default:
        WriteCompareTable(Figures, Out);
        break;
    }
    return {BadLines > 0 ? TExitStatus::BadLines : TExitStatus::Success, true};
}

} // namespace zantel::cli
