// The output formats of zantel-cli: a result's ranges, a difference's two sides and the
// figures of contar, as text for people, for scripts and for the firewalls.
#pragma once

#include "cli_options.h"
#include "cli_output.h"
#include "range_list_count.h"
#include "range_list_difference.h"
#include "range_types.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zantel::cli {

// Elements per "add element" statement of the nft format. nft's time grows with the number of
// statements: a million-line list (945,488 ranges) loads in 198 s in statements of 256
// elements, 52 s of 1024, 30 s of 4096, 12 s of 16384, 9.9 s of 65536 and 8.8 s in one; the
// same lines unmerged, into a set with auto-merge, take 18 to 20 s.
inline constexpr std::size_t NftChunkElements = 65536;

// Writes an optimised List in Format:
// - Ranges: "a.b.c.d - e.f.g.h" lines; Cidr: "a.b.c.d/n" lines, the fewest blocks, ascending.
// - Ipset: for `ipset restore`: "create NAME hash:net family inet hashsize H maxelem M", with
//   maxelem at least the number of blocks, then "add NAME BLOCK" per block ("/32" left out, as
//   `ipset save` writes it). A set cannot hold 0.0.0.0/0: it is written as its two /1 halves.
// - Nft: for `nft -f`, one transaction: the table "inet zantel" and its set NAME
//   (type ipv4_addr; flags interval) made if missing, the set emptied, then its elements
//   ("a.b.c.d", "a.b.c.d/n" or "a.b.c.d-e.f.g.h") in statements of NftChunkElements.
// - Csv: the header "first,last,prefix", then one record per range; prefix ("a.b.c.d/n") is
//   empty unless the range is one block.
// - Json: an array of {"first": "a.b.c.d", "last": "e.f.g.h", "prefix": "a.b.c.d/n" or null},
//   one object per line.
// SetName passes IsValidSetName.
void WriteRangeList(const TRangeList& List, TOutputFormat Format, const std::string& SetName,
                    TOutputBuffer& Out);

// Writes both sides of a difference in address order, each range marked with its side: the
// line of the Ranges or Cidr format after "- " (only in the old list) or "+ " (only in the new),
// or, in Csv and Json, a first field "side": "old" or "new". Ipset and Nft are not written.
void WriteDifference(const TRangeDifference& Difference, TOutputFormat Format, TOutputBuffer& Out);

// The figures of one input, or of all of them together.
struct TCountRow {
    std::string Input;          // the file name, "-" for standard input; empty for the total
    std::uint64_t Lines = 0;    // every line, blank and comment lines included
    std::uint64_t BadLines = 0; // lines reported as errors
    std::uint64_t Entries = 0;  // addresses, blocks and ranges read
    std::uint64_t Ranges = 0;   // ranges after optimising
    std::uint64_t Blocks = 0;   // prefix blocks after optimising
    TAddressCount Addresses;    // addresses covered, exactly
};

// Writes the figures of each input and then the total (the last row, whose Input is empty):
// - Ranges: a table with a header, columns aligned, the total's row named "total";
// - Csv: the header "input,lines,bad_lines,entries,ranges,prefix_blocks,addresses", the total
//   with an empty input;
// - Json: {"inputs": [{"input": ..., "lines": ..., ...}, ...], "total": {...}}, addresses as a
//   string of decimal digits, exact beyond the 2^53 of common JSON readers.
// File names are written as messages show them (EscapeName): valid UTF-8 on one line.
void WriteCounts(const std::vector<TCountRow>& Rows, TOutputFormat Format, TOutputBuffer& Out);

} // namespace zantel::cli
