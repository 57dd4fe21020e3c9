// SPDX-License-Identifier: MIT
// The command line: one command, the options and the input files.
#pragma once

#include "cli_compare_options.h"
#include "cli_filter_options.h"
#include "range_list_prefix_lengths.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zantel::cli {

enum class TCommand {
    Optimize,  // "optimizar" (alias "optimize")
    Invert,    // "inverter" (alias "invert")
    Subtract,  // "subtrair" (alias "except"): BASE FILE...
    Intersect, // "intersectar" (alias "intersect"): FILE FILE...
    Diff,      // "diferenca" (alias "diff"): OLD NEW
    Count,     // "contar" (alias "count"): [FILE...]
    Explain,   // "explicar" (alias "explain"): which lines are needed, [FILE...]
    Filter,    // "filtrar" (alias "filter"): the lines of texts that touch a list, LIST [FILE...]
    Compare,   // "comparar" (alias "compare"): the figures of pairs of inputs, FILE FILE...
    Help,      // --help or -h anywhere
    Version,   // --version anywhere
};

// How a result is written (--formato, alias --format).
enum class TOutputFormat {
    Ranges,    // "intervalos": "a.b.c.d - e.f.g.h" lines (the default)
    Cidr,      // "cidr" (or --cidr): the fewest prefix blocks
    Ipset,     // "ipset": a file for `ipset restore`
    Nft,       // "nft": a file for `nft -f`
    Csv,       // "csv": a header line, then one record per range
    Json,      // "json": an array of objects, one per range
    Addresses, // "enderecos" (or --enderecos, --single-ips): one address per line
    Text,      // "texto": explicar's report, one line per record (its default)
};

// The address families a command reads (-4, -6; both by default).
enum class TFamilies {
    Both,  // IPv4 and IPv6, each in its own space
    Only4, // -4: IPv6 lines skipped, without a report
    Only6, // -6: IPv4 lines skipped, without a report
};

// An output line of --modelo: literal text and the fields of a range, a block or an address.
struct TTemplate {
    enum class TField { Text, First, Last, Cidr, Prefix };
    struct TPiece {
        TField Field;
        std::string Text; // for TField::Text
    };
    std::vector<TPiece> Pieces;
    bool NeedsBlocks = false; // it names {cidr} or {prefixo}: each line is one prefix block
};

// The prefix lengths one family's blocks are written with (--prefixo-min, --prefixos and their
// -v6 twins); nothing asked, every length.
struct TPrefixShape {
    unsigned MinLength = 0;                // --prefixo-min N: no block shorter than /N
    std::optional<TPrefixLengths> Lengths; // --prefixos L,...: these lengths and the longest

    // True when some length is left out: the blocks may grow in number.
    bool LeavesLengthsOut() const noexcept { return MinLength != 0 || Lengths.has_value(); }
};

struct TCliOptions {
    TCommand Command = TCommand::Help;
    TOutputFormat Format = TOutputFormat::Ranges;
    std::string SetName = "zantel"; // --nome: the ipset or nft set; checked by IsValidSetName
    bool Strict = false;            // any bad line: nothing on standard output
    bool ExcludeReserved = false;   // --sem-reservados: the special-purpose ranges left out
    bool ErrorIfEmpty = false;      // --erro-se-vazio: an empty result is a failure
    TFamilies Families = TFamilies::Both;
    std::vector<std::string> Files; // "-" is standard input; empty means standard input alone
    std::string OutputFile;         // -o/--saida: replaced whole when done; empty or "-": stdout
    bool Clean = false;             // --limpar: explicar writes the list again, cleaned
    bool Remove = false;            // --remover: --limpar drops the lines instead of commenting
    unsigned Threads = 0;           // --threads N: the run's threads; 0 for ZANTEL_THREADS or all
    // --limite N: the most addresses --enderecos writes, or blocks a shortest or allowed length
    // makes; 0 for DefaultAddressLimit.
    std::uint64_t AddressLimit = 0;
    std::optional<TTemplate> Template; // --modelo: each output line, its fields filled in
    TPrefixShape Shape4, Shape6;       // the lengths of the blocks written, per family
    // --reduzir PERCENT and --reduzir-entradas N: fewer distinct lengths for at most PERCENT
    // percent more blocks, or at most N blocks (the larger allowance when both are given).
    std::optional<std::uint64_t> ReducePercent;
    std::optional<std::uint64_t> ReduceEntries;
    bool Recursive = false;  // --recursivo: a folder's subfolders are read too
    TFilterOptions Filter;   // filtrar's own options
    TCompareOptions Compare; // comparar's own options
};

// Reads the arguments after the program name. Options may come before or after the command;
// "--" ends the options; an option with a value takes it as the next argument or after "="
// ("-o FILE", "--saida FILE", "--saida=FILE", "--formato F", "--formato=F", ...).
// Throws ECliFailure (usage) for a missing or unknown command or option, a bad value, or a
// number of inputs the command cannot take.
TCliOptions ParseCommandLine(const std::vector<std::string>& Arguments);

// Checks Options as ParseCommandLine does once it has read them: the number of inputs the
// command takes, and the options that go together; throws ECliFailure (usage) otherwise. For the
// inputs again once folders and lists of files have been expanded.
void CheckCommandLine(const TCliOptions& Options);

// True for a set name that ipset and nft both take as it stands, so that no name can carry
// other text into a firewall command: a letter, then letters, digits, "_" and "-", at most 31
// characters in all (ipset's limit; ASCII only).
bool IsValidSetName(const std::string& Name) noexcept;

// True for a word that nft takes as a keyword where a set's name goes, so that a file naming a
// set so would be refused whole (nft 1.0.6 reads no quoted name there). The words are those of
// nft 1.0.6's parser that it refuses as a set's name; a name with more after them ("set-v6",
// "sets") is a plain name to nft.
bool IsNftKeyword(const std::string& Name) noexcept;

// The number of threads Text asks for, a decimal number from 1 to MaxThreads; throws
// ECliFailure (usage) naming Source (the option or the environment variable) otherwise.
inline constexpr unsigned MaxThreads = 1024;
unsigned ParseThreadCount(const std::string& Text, const std::string& Source);

// True when the options shape the blocks written: a shortest or allowed length, or a reduction.
bool ShapesBlocks(const TCliOptions& Options) noexcept;

// The most addresses --enderecos writes without a --limite, and the most blocks --prefixo-min
// and --prefixos make: a /8 of IPv4 as addresses, 16,777,216 lines, so that a list holding
// "::/0" or "0.0.0.0/0" cannot fill a disk by accident.
inline constexpr std::uint64_t DefaultAddressLimit = std::uint64_t{1} << 24;

// The suffix of the IPv6 set's name when a result may hold both families: NAME for IPv4 and
// NAME-v6 for IPv6, so that a reader of the firewall tells them apart. With -6 the one set is
// NAME itself.
inline constexpr const char* Ipv6SetSuffix = "-v6";

// The usage text printed by --help, ending in a line break.
const char* HelpText() noexcept;

} // namespace zantel::cli
