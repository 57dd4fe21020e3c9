// SPDX-License-Identifier: MIT
// The one-pass reading of common lines (ReadPlainLines) against the full rules line by line:
// every line it takes must give the kind and entry ReadRangeLine (IPv4 alone) or ReadRangeLine46
// (both families) gives for it without its line break, it must stop only at the start of a
// line, and a text read in batches (as zantel-cli reads a block) must give the same lists as
// the full rules read line by line; the vector reading and the portable one take the same.
// For IPv4 alone the marking reading (ReadPlainLines4) takes the same, and marks a line's
// entry exactly when the address the full rules read before its "/" has host bits.
// The first byte sets the batch room (1 to 64 entries). The vector reading takes only what has
// 16 (IPv4) or 48 (IPv6) bytes after it, and its own loop of IPv4 lines only what has 128 to
// 192, so each text is also read with a run of blank lines after it, for every line of it to
// meet the vector reading and that loop.
#include "address_text.h"
#include "fuzz_check.h"
#include "range_list_reader.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace zantel;

std::string_view WithoutBreak(std::string_view Line) {
    if (!Line.empty() && Line.back() == '\n') Line.remove_suffix(1);
    if (!Line.empty() && Line.back() == '\r') Line.remove_suffix(1);
    return Line;
}

void Check(std::string_view Text, std::size_t Room, bool With6) {
    std::vector<TRange> Batch(Room), Portable4(Room), Expected4, Got4;
    std::vector<TRange6> Batch6(Room), Portable6(Room), Expected6, Got6;
    std::vector<TRange> Marked4(Room);
    const std::unique_ptr<bool[]> HostBits(new bool[Room]);
    std::vector<bool> VectorMarks(Room), PortableMarks(Room);
    // The full rules, line by line.
    for (std::string_view Rest = Text; !Rest.empty();) {
        const std::size_t Break = Rest.find('\n');
        const std::string_view Line = WithoutBreak(Rest.substr(0, Break));
        Rest.remove_prefix(Break == std::string_view::npos ? Rest.size() : Break + 1);
        TRange Entry;
        TRange6 Entry6;
        if (With6) {
            const TLineKind46 Kind = ReadRangeLine46(Line, Entry, Entry6);
            if (Kind == TLineKind46::Entry4) Expected4.push_back(Entry);
            if (Kind == TLineKind46::Entry6) Expected6.push_back(Entry6);
        } else if (ReadRangeLine(Line, Entry) == TLineKind::Entry) {
            Expected4.push_back(Entry);
        }
    }
    // In batches, each taken line checked against the full rules.
    for (std::string_view Rest = Text; !Rest.empty();) {
        const TPlainLines Taken =
            ReadPlainLines(Rest, Batch.data(), With6 ? Batch6.data() : nullptr, Room);
        // The portable reading takes the same lines, whatever the CPU's vector reading did.
        const TPlainLines Portable = detail::ReadPlainLinesPortable(
            Rest, Portable4.data(), With6 ? Portable6.data() : nullptr, Room);
        FUZZ_CHECK(Portable.Length == Taken.Length && Portable.Lines == Taken.Lines &&
                   Portable.Entries4 == Taken.Entries4 && Portable.Entries6 == Taken.Entries6);
        FUZZ_CHECK(std::equal(Batch.begin(),
                              Batch.begin() + static_cast<std::ptrdiff_t>(Taken.Entries4),
                              Portable4.begin()));
        if (!With6) {
            // The marking reading, both ways, takes the same lines and entries; each mark is
            // checked with its line below.
            for (const auto Read4 : {ReadPlainLines4, detail::ReadPlainLines4Portable}) {
                const TPlainLines Marked = Read4(Rest, Marked4.data(), HostBits.get(), Room);
                FUZZ_CHECK(Marked.Length == Taken.Length && Marked.Lines == Taken.Lines &&
                           Marked.Entries4 == Taken.Entries4 && Marked.Entries6 == 0);
                FUZZ_CHECK(std::equal(Batch.begin(),
                                      Batch.begin() + static_cast<std::ptrdiff_t>(Taken.Entries4),
                                      Marked4.begin()));
                for (std::size_t I = 0; I < Taken.Entries4; ++I)
                    (Read4 == ReadPlainLines4 ? VectorMarks : PortableMarks)[I] = HostBits[I];
            }
        }
        FUZZ_CHECK(std::equal(Batch6.begin(),
                              Batch6.begin() + static_cast<std::ptrdiff_t>(Taken.Entries6),
                              Portable6.begin()));
        FUZZ_CHECK(Taken.Length <= Rest.size());
        FUZZ_CHECK(Taken.Entries4 + Taken.Entries6 <= Room);
        FUZZ_CHECK(With6 || Taken.Entries6 == 0);
        std::string_view Lines = Rest.substr(0, Taken.Length);
        FUZZ_CHECK(Lines.empty() || Lines.back() == '\n');
        std::size_t Index4 = 0, Index6 = 0, Count = 0;
        while (!Lines.empty()) {
            const std::size_t Break = Lines.find('\n');
            const std::string_view Line = WithoutBreak(Lines.substr(0, Break + 1));
            Lines.remove_prefix(Break + 1);
            ++Count;
            TRange Entry;
            TRange6 Entry6;
            if (With6) {
                switch (ReadRangeLine46(Line, Entry, Entry6)) {
                case TLineKind46::Entry4:
                    FUZZ_CHECK(Index4 < Taken.Entries4 && Batch[Index4++] == Entry);
                    break;
                case TLineKind46::Entry6:
                    FUZZ_CHECK(Index6 < Taken.Entries6 && Batch6[Index6++] == Entry6);
                    break;
                case TLineKind46::Blank:
                    break;
                case TLineKind46::Bad:
                    FUZZ_CHECK(false);
                }
            } else {
                switch (ReadRangeLine(Line, Entry)) {
                case TLineKind::Entry: {
                    FUZZ_CHECK(Index4 < Taken.Entries4 && Batch[Index4] == Entry);
                    // Marked when the address the full rules read before the "/" is not the
                    // block's first.
                    const std::size_t Slash = Line.find('/');
                    TAddress Address;
                    const bool HostBitsSet = Slash != std::string_view::npos &&
                                             TryStrToAddr(Line.substr(0, Slash), Address) &&
                                             Address != Entry.First;
                    FUZZ_CHECK(VectorMarks[Index4] == HostBitsSet &&
                               PortableMarks[Index4] == HostBitsSet);
                    ++Index4;
                    break;
                }
                case TLineKind::Blank:
                    break;
                case TLineKind::Bad:
                    FUZZ_CHECK(false);
                }
            }
        }
        FUZZ_CHECK(Count == Taken.Lines && Index4 == Taken.Entries4 && Index6 == Taken.Entries6);
        Got4.insert(Got4.end(), Batch.begin(), Batch.begin() + static_cast<std::ptrdiff_t>(Index4));
        Got6.insert(Got6.end(), Batch6.begin(),
                    Batch6.begin() + static_cast<std::ptrdiff_t>(Index6));
        Rest.remove_prefix(Taken.Length);
        if (Rest.empty() || Taken.Entries4 + Taken.Entries6 == Room) continue;
        // The line it left: by the full rules.
        const std::size_t Break = Rest.find('\n');
        const std::string_view Line = WithoutBreak(Rest.substr(0, Break));
        Rest.remove_prefix(Break == std::string_view::npos ? Rest.size() : Break + 1);
        TRange Entry;
        TRange6 Entry6;
        if (With6) {
            const TLineKind46 Kind = ReadRangeLine46(Line, Entry, Entry6);
            if (Kind == TLineKind46::Entry4) Got4.push_back(Entry);
            if (Kind == TLineKind46::Entry6) Got6.push_back(Entry6);
        } else if (ReadRangeLine(Line, Entry) == TLineKind::Entry) {
            Got4.push_back(Entry);
        }
    }
    FUZZ_CHECK(Got4 == Expected4 && Got6 == Expected6);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    if (Size < 1) return 0;
    const std::size_t Room = Data[0] % 64u + 1;
    const std::string_view Text(reinterpret_cast<const char*>(Data + 1), Size - 1);
    Check(Text, Room, false);
    Check(Text, Room, true);
    const std::string Padded = std::string(Text) + std::string(256, '\n');
    Check(Padded, Room, false);
    Check(Padded, Room, true);
    return 0;
}
