// SPDX-License-Identifier: MIT
// The output formats of zantel-cli: a result's ranges, a difference's two sides and the
// figures of contar, as text for people, for scripts and for the firewalls.
#pragma once

#include "cli_options.h"
#include "cli_output.h"
#include "range_list_count.h"
#include "range_list_difference.h"
#include "range_list_prefix_lengths.h"
#include "range_types.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zantel::cli {

// Elements per "add element" statement of the nft format. nft's time grows with the number of
// statements: a million-line list (945,488 ranges) loads in 198 s in statements of 256
// elements, 52 s of 1024, 30 s of 4096, 12 s of 16384, 9.9 s of 65536 and 8.8 s in one; the
// same lines unmerged, into a set with auto-merge, take 18 to 20 s.
inline constexpr std::size_t NftChunkElements = 65536;

// The sets the ipset and nft formats write, one per family the options keep (both unless -4 or
// -6), with their names.
struct TSetNames {
    bool Has4 = true;
    bool Has6 = false;
    std::string Name4 = "zantel"; // each passes IsValidSetName
    std::string Name6 = "zantel-v6";
};

// The name of the set an ipset file fills before it swaps it with NAME (a name IsValidSetName
// takes): "_NAME", or for a name of 31 characters "_", its first 22 and 8 hex digits of a hash
// of it, so that it fits ipset's 31. No name a user gives zantel starts with "_".
std::string IpsetTemporaryName(const std::string& Name);

// The prefix lengths each family's blocks are written with; nothing, every length (the fewest
// blocks). The cidr, ipset and nft formats and a template of blocks take them.
struct TBlockLengths {
    std::optional<TPrefixLengths> Lengths4;
    std::optional<TPrefixLengths> Lengths6;
};

// Reads a --modelo text: {primeiro} ({first}), {ultimo} ({last}), {cidr} and {prefixo}
// ({prefix}) are fields, "{{" and "}}" write a brace; throws ECliFailure (usage) for any other
// "{...}" or a lone brace.
TTemplate ParseTemplate(const std::string& Text);

// Writes one line of Template per range of both lists (Ranges), per prefix block of the lengths
// Blocks allows (Cidr, or a template with a block's fields) or per address (Addresses), IPv4
// first.
void WriteTemplateLines(const TRangeList& List4, const TRangeList6& List6, TOutputFormat Format,
                        const TTemplate& Template, const TBlockLengths& Blocks, TOutputBuffer& Out);

// Writes the optimised lists of a result in Format, the IPv4 list first, then the IPv6 list:
// - Ranges: "first - last" lines; Cidr: "address/n" lines, the fewest blocks of the lengths
//   Blocks allows, ascending; the IPv6 addresses in the RFC 5952 text.
// - Ipset: for `ipset restore`, per set, the content replaced whole at one stroke, so that a
//   scheduled reload over an older set of any size works and the live set is never empty or
//   half-filled: "create NAME hash:net family inet hashsize H maxelem 4294967295 -exist"
//   (family inet6 for IPv6) makes the set where it is missing; the same for the temporary set
//   IpsetTemporaryName(NAME), then "flush" it, "add TEMP BLOCK" per block ("/32" and "/128"
//   left out, as `ipset save` writes them; the lengths Blocks allows), "swap TEMP NAME" and
//   "destroy TEMP". maxelem is
//   ipset's largest, the same every time, because `-exist` takes an existing set only when its
//   maxelem is the one asked for. A set cannot hold 0.0.0.0/0 or ::/0: each is written as its
//   two /1 halves.
// - Nft: for `nft -f`, one transaction: the table "inet zantel", then per set NAME
//   (type ipv4_addr or ipv6_addr; flags interval) made if missing, emptied, and filled with
//   its elements ("address", "address/n" or "first-last"; with lengths in Blocks, its blocks)
//   in statements of NftChunkElements.
// - Csv: the header "first,last,prefix", then one record per range; prefix ("address/n") is
//   empty unless the range is one block.
// - Json: an array of {"first": ..., "last": ..., "prefix": "address/n" or null}, one object
//   per line.
void WriteRangeLists(const TRangeList& List4, const TRangeList6& List6, TOutputFormat Format,
                     const TSetNames& Sets, const TBlockLengths& Blocks, TOutputBuffer& Out);

// Writes both sides of a difference, the IPv4 one and then the IPv6 one, each in address
// order, each range marked with its side: the line of the Ranges or Cidr format after "- "
// (only in the old list) or "+ " (only in the new), or, in Csv and Json, a first field
// "side": "old" or "new". Ipset and Nft are not written.
void WriteDifference(const TRangeDifference& Difference4, const TRangeDifference6& Difference6,
                     TOutputFormat Format, TOutputBuffer& Out);

// The figures of one family of one input, or of all inputs together.
struct TCountRow {
    std::string Input;              // the file name, "-" for standard input; empty for the total
    unsigned Family = 4;            // 4 or 6
    std::uint64_t Lines = 0;        // the input's lines, blank and comment lines included
    std::uint64_t BadLines = 0;     // the input's lines reported as errors
    std::uint64_t SkippedLines = 0; // the input's lines of the family -4 or -6 leaves out
    std::uint64_t Entries = 0;      // addresses, blocks and ranges of the family read
    std::uint64_t Ranges = 0;       // ranges after optimising
    std::uint64_t Blocks = 0;       // prefix blocks after optimising
    TAddressCount Addresses;        // addresses covered, exactly
};

// Writes the figures of each input and then the total (the rows whose Input is empty), one row
// per family, IPv4 first; lines, bad lines and skipped lines are the input's, on each of its
// rows:
// - Ranges: a table with a header, columns aligned, the total's rows named "total";
// - Csv: the header
//   "input,family,lines,bad_lines,skipped_lines,entries,ranges,prefix_blocks,addresses",
//   family "ipv4" or "ipv6", the total with an empty input;
// - Json: {"inputs": [{"input": ..., "family": ..., "lines": ..., ...}, ...], "total":
//   [{"family": ..., "lines": ..., ...}, ...]}, addresses as a string of decimal digits, exact
//   beyond the 2^53 of common JSON readers.
// File names are written as messages show them (EscapeName): valid UTF-8 on one line.
void WriteCounts(const std::vector<TCountRow>& Rows, TOutputFormat Format, TOutputBuffer& Out);

// Writes Cells as a table, a line per row, its columns two spaces apart and aligned as a
// terminal shows them (a UTF-8 character one column): the first Left columns (names) to the
// left, the others (figures) to the right.
void WriteTable(const std::vector<std::vector<std::string>>& Cells, std::size_t Left,
                TOutputBuffer& Out);

// A name as escaped for messages (EscapeName: no control character left) as a JSON string,
// quotes included, and as a CSV field, quoted when it holds a comma or a quote.
std::string JsonString(std::string_view Text);
std::string CsvField(std::string_view Text);

} // namespace zantel::cli
