// The whole road from text to result: read the lines, optimise, invert twice. Checks that every
// entry read has First <= Last, that the optimised list is ascending, disjoint, non-adjacent and
// covers exactly the addresses read, that each line reads as the literal rules say, and that
// inverting twice gives it back (but for the whole space, whose complement is empty).
#include "address_text.h"
#include "fuzz_check.h"
#include "range_list_inverter.h"
#include "range_list_optimiser.h"
#include "range_list_reader.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace {

using namespace zantel;

// The union of any ranges, by a plain sweep in 64 bits so that nothing can wrap.
std::vector<std::pair<std::uint64_t, std::uint64_t>> Union(TRangeList List) {
    std::sort(List.begin(), List.end(),
              [](const TRange& A, const TRange& B) { return A.First < B.First; });
    std::vector<std::pair<std::uint64_t, std::uint64_t>> Result;
    for (const TRange& Entry : List) {
        if (!Result.empty() && Entry.First <= Result.back().second + 1)
            Result.back().second = std::max<std::uint64_t>(Result.back().second, Entry.Last);
        else
            Result.emplace_back(Entry.First, Entry.Last);
    }
    return Result;
}

std::string_view Trim(std::string_view Text) {
    while (!Text.empty() && static_cast<unsigned char>(Text.front()) <= 32)
        Text.remove_prefix(1);
    while (!Text.empty() && static_cast<unsigned char>(Text.back()) <= 32)
        Text.remove_suffix(1);
    return Text;
}

// One line read the slow, literal way, through the throwing conversions: cut at "#", trim,
// then "/" before "-" before a single address.
TLineKind ReferenceReadLine(std::string_view Line, TRange& Entry) {
    Line = Trim(Line.substr(0, Line.find('#')));
    if (Line.empty()) return TLineKind::Blank;
    try {
        if (const std::size_t Slash = Line.find('/'); Slash != std::string_view::npos) {
            const std::int32_t Length = ParseIntegerText(Line.substr(Slash + 1));
            const TAddress Address = StrToAddr(Line.substr(0, Slash));
            if (Length < 0 || Length > 32) return TLineKind::Bad;
            const TAddress Mask = Length == 32 ? 0 : static_cast<TAddress>(0xFFFFFFFFu >> Length);
            Entry = {Address & ~Mask, (Address & ~Mask) | Mask};
        } else if (const std::size_t Dash = Line.find('-'); Dash != std::string_view::npos) {
            const TAddress First = StrToAddr(Trim(Line.substr(0, Dash)));
            const TAddress Last = StrToAddr(Trim(Line.substr(Dash + 1)));
            if (Last < First) return TLineKind::Bad;
            Entry = {First, Last};
        } else {
            const TAddress Address = StrToAddr(Line);
            Entry = {Address, Address};
        }
    } catch (const EConvertError&) {
        return TLineKind::Bad;
    }
    return TLineKind::Entry;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    const std::string_view Text(reinterpret_cast<const char*>(Data), Size);
    const TTextLines Lines(Text);

    TRangeList List;
    std::size_t Reports = 0, LastReported = 0;
    ReadRangeList(Lines, List, [&](std::size_t LineNumber) {
        FUZZ_CHECK(LineNumber > LastReported && LineNumber <= Lines.size());
        LastReported = LineNumber;
        ++Reports;
    });
    FUZZ_CHECK(List.size() + Reports <= Lines.size());
    for (const TRange& Entry : List)
        FUZZ_CHECK(Entry.First <= Entry.Last);

    // The reader agrees with the literal reading, line by line.
    std::size_t Next = 0;
    for (std::size_t I = 0; I < Lines.size(); ++I) {
        TRange Expected{};
        const TLineKind Kind = ReferenceReadLine(Lines[I], Expected);
        if (Kind == TLineKind::Entry) FUZZ_CHECK(Next < List.size() && List[Next++] == Expected);
    }
    FUZZ_CHECK(Next == List.size());

    const TRangeList Read = List;
    OptimizeRangeList(List);
    FUZZ_CHECK(IsOptimized(List));
    const auto Covered = Union(Read);
    FUZZ_CHECK(Covered.size() == List.size());
    for (std::size_t I = 0; I < List.size(); ++I)
        FUZZ_CHECK(Covered[I].first == List[I].First && Covered[I].second == List[I].Last);

    TRangeList Twice = List;
    InvertRangeList(Twice);
    FUZZ_CHECK(IsOptimized(Twice));
    FUZZ_CHECK(Twice.size() <= List.size() + 1);
    InvertRangeList(Twice);
    if (List.size() == 1 && List[0] == TRange{MinAddress, MaxAddress})
        FUZZ_CHECK(Twice.empty());
    else
        FUZZ_CHECK(Twice == List);
    return 0;
}
