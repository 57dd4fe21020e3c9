// SPDX-License-Identifier: MIT
// The whole road from text to result: read the lines, optimise, invert twice. Checks that every
// entry read has First <= Last, that the optimised list is ascending, disjoint, non-adjacent and
// covers exactly the addresses read, that each line reads as the literal rules say, and that
// inverting twice gives it back (but for the whole space, whose complement is empty). The same
// for IPv4 alone and for both families read together, each in its own list and space.
#include "address_text.h"
#include "fuzz_check.h"
#include "range_list_inverter.h"
#include "range_list_optimiser.h"
#include "range_list_reader.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using namespace zantel;

// A plain 128-bit integer for the IPv6 references, independent of the engine's two halves.
__extension__ typedef unsigned __int128 TWide;

TWide Wide(TAddress6 Address) {
    return static_cast<TWide>(Address.High) << 64 | Address.Low;
}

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

// The IPv6 line read the slow, literal way: the same line rules, the prefix length by plain
// decimal digits, the host bits cleared in one 128-bit mask.
TLineKind ReferenceReadLine6(std::string_view Line, TRange6& Entry) {
    Line = Trim(Line.substr(0, Line.find('#')));
    if (Line.empty()) return TLineKind::Blank;
    try {
        if (const std::size_t Slash = Line.find('/'); Slash != std::string_view::npos) {
            const std::string_view Digits = Line.substr(Slash + 1);
            if (Digits.empty() || Digits.size() > 200 ||
                Digits.find_first_not_of("0123456789") != std::string_view::npos)
                return TLineKind::Bad;
            unsigned Length = 0;
            for (const char C : Digits)
                Length = std::min(Length * 10 + static_cast<unsigned>(C - '0'), 1000u);
            if (Length > 128) return TLineKind::Bad;
            const TWide Address = Wide(StrToAddr6(Line.substr(0, Slash)));
            const TWide Mask = Length == 0 ? ~TWide{0} : (TWide{1} << (128 - Length)) - 1;
            const TWide First = Address & ~Mask, Last = First | Mask;
            Entry = {{static_cast<std::uint64_t>(First >> 64), static_cast<std::uint64_t>(First)},
                     {static_cast<std::uint64_t>(Last >> 64), static_cast<std::uint64_t>(Last)}};
        } else if (const std::size_t Dash = Line.find('-'); Dash != std::string_view::npos) {
            const TAddress6 First = StrToAddr6(Trim(Line.substr(0, Dash)));
            const TAddress6 Last = StrToAddr6(Trim(Line.substr(Dash + 1)));
            if (Wide(Last) < Wide(First)) return TLineKind::Bad;
            Entry = {First, Last};
        } else {
            const TAddress6 Address = StrToAddr6(Line);
            Entry = {Address, Address};
        }
    } catch (const EConvertError&) {
        return TLineKind::Bad;
    }
    return TLineKind::Entry;
}

// The union of IPv6 ranges by a sweep in 128 bits; a range that reaches the top ends it.
std::vector<std::pair<TWide, TWide>> Union6(const TRangeList6& List) {
    std::vector<std::pair<TWide, TWide>> Sorted;
    for (const TRange6& Entry : List)
        Sorted.emplace_back(Wide(Entry.First), Wide(Entry.Last));
    std::sort(Sorted.begin(), Sorted.end());
    std::vector<std::pair<TWide, TWide>> Result;
    for (const auto& [First, Last] : Sorted) {
        if (!Result.empty() &&
            (Result.back().second == ~TWide{0} || First <= Result.back().second + 1))
            Result.back().second = std::max(Result.back().second, Last);
        else
            Result.emplace_back(First, Last);
    }
    return Result;
}

// The checks after reading that hold in either family: optimising gives the sweep's union,
// ascending, disjoint and non-adjacent; inverting twice gives it back, but for the whole space.
template <class TList, class TCovered>
void CheckOptimiseAndInvert(TList List, const TCovered& Covered, auto Wider) {
    using TEntry = typename TList::value_type;
    OptimizeRangeList(List);
    FUZZ_CHECK(IsOptimized(List));
    FUZZ_CHECK(Covered.size() == List.size());
    for (std::size_t I = 0; I < List.size(); ++I)
        FUZZ_CHECK(Covered[I].first == Wider(List[I].First) &&
                   Covered[I].second == Wider(List[I].Last));

    TList Twice = List;
    InvertRangeList(Twice);
    FUZZ_CHECK(IsOptimized(Twice));
    FUZZ_CHECK(Twice.size() <= List.size() + 1);
    InvertRangeList(Twice);
    using TSpace = TAddressSpace<decltype(TEntry::First)>;
    if (List.size() == 1 && List[0] == TEntry{TSpace::Min, TSpace::Max})
        FUZZ_CHECK(Twice.empty());
    else
        FUZZ_CHECK(Twice == List);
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

    CheckOptimiseAndInvert(List, Union(List), [](TAddress A) { return std::uint64_t{A}; });

    // Both families together: IPv4 entries exactly as above, IPv6 ones as their literal
    // reading, and a report only for a line neither family reads.
    TRangeList List4;
    TRangeList6 List6;
    std::vector<std::size_t> Reported46;
    ReadRangeList46(Lines, List4, List6,
                    [&](std::size_t LineNumber) { Reported46.push_back(LineNumber); });
    FUZZ_CHECK(List4 == List);
    std::size_t Next6 = 0, NextReport = 0;
    for (std::size_t I = 0; I < Lines.size(); ++I) {
        TRange Entry4{};
        TRange6 Entry6{};
        const TLineKind Kind4 = ReferenceReadLine(Lines[I], Entry4);
        const TLineKind Kind6 = ReferenceReadLine6(Lines[I], Entry6);
        FUZZ_CHECK(Kind4 != TLineKind::Entry || Kind6 != TLineKind::Entry);
        if (Kind6 == TLineKind::Entry) FUZZ_CHECK(Next6 < List6.size() && List6[Next6++] == Entry6);
        if (Kind4 == TLineKind::Bad && Kind6 == TLineKind::Bad)
            FUZZ_CHECK(NextReport < Reported46.size() && Reported46[NextReport++] == I + 1);
    }
    FUZZ_CHECK(Next6 == List6.size() && NextReport == Reported46.size());
    for (const TRange6& Entry : List6)
        FUZZ_CHECK(!(Entry.Last < Entry.First));
    CheckOptimiseAndInvert(List6, Union6(List6), Wide);
    return 0;
}
