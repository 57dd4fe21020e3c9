// SPDX-License-Identifier: MIT
// The CLI's block reader against a plain split of the text: the input arrives in reads of 1 to
// 64 bytes (sizes taken from the input), through a small buffer and a small long-line limit.
// Every line must come out in order with its number, the same bytes as the split gives (CR
// before LF and a leading byte-order mark removed), or, for a line that reached the limit, a
// reduced line that ReadRangeLine reads the same. Read as entries, the text gives the entries
// and bad lines of its whole lines.
#include "fuzz_check.h"
#include "line_reader.h"
#include "range_list_reader.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    using namespace zantel;
    if (Size < 4) return 0;
    // Four bytes of read sizes (1 to 64 each, used in turn), then the text.
    const std::uint8_t* const Sizes = Data;
    std::string_view Text(reinterpret_cast<const char*>(Data + 4), Size - 4);
    const std::string_view All = Text;

    // The plain split.
    if (Text.substr(0, 3) == "\xEF\xBB\xBF") Text.remove_prefix(3);
    std::vector<std::string_view> Expected;
    std::vector<std::size_t> RawLength; // with the CR: what the long-line limit counts
    while (!Text.empty()) {
        const std::size_t Break = Text.find('\n');
        std::string_view Line = Text.substr(0, Break);
        Text = Break == std::string_view::npos ? std::string_view() : Text.substr(Break + 1);
        RawLength.push_back(Line.size());
        if (!Line.empty() && Line.back() == '\r') Line.remove_suffix(1);
        Expected.push_back(Line);
    }

    constexpr std::size_t LongLine = 100;
    runtime::TLineReader Reader(64, LongLine);
    std::size_t At = 0, Turn = 0, Next = 0;
    const int Error = Reader.ReadFrom(
        [&](char* Out, std::size_t Room) -> std::ptrdiff_t {
            FUZZ_CHECK(Room > 0);
            const std::size_t Count =
                std::min({Room, All.size() - At, std::size_t{Sizes[Turn++ % 4] % 64u + 1}});
            std::memcpy(Out, All.data() + At, Count);
            At += Count;
            return static_cast<std::ptrdiff_t>(Count);
        },
        [&](std::string_view Line, std::uint64_t Number) {
            FUZZ_CHECK(Next < Expected.size() && Number == Next + 1);
            const std::string_view Whole = Expected[Next];
            // A line is reduced only once LongLine of its bytes are at hand without its end.
            if (Line != Whole) {
                FUZZ_CHECK(RawLength[Next] >= LongLine);
                TRange A{}, B{};
                const TLineKind Kind = ReadRangeLine(Whole, A);
                FUZZ_CHECK(ReadRangeLine(Line, B) == Kind);
                if (Kind == TLineKind::Entry) FUZZ_CHECK(A == B);
            }
            ++Next;
        },
        [] {});
    FUZZ_CHECK(Error == 0);
    FUZZ_CHECK(Next == Expected.size());

    // The same text read as entries (the common lines in batches, the rest as lines): the same
    // entries in line order and the same bad lines as the whole lines read one by one.
    std::vector<TRange> WantEntries, GotEntries;
    std::vector<std::uint64_t> WantBad, GotBad;
    for (std::size_t Index = 0; Index < Expected.size(); ++Index) {
        TRange Entry;
        const TLineKind Kind = ReadRangeLine(Expected[Index], Entry);
        if (Kind == TLineKind::Entry) WantEntries.push_back(Entry);
        if (Kind == TLineKind::Bad) WantBad.push_back(Index + 1);
    }
    At = Turn = 0;
    const int EntriesError = Reader.ReadEntriesFrom(
        [&](char* Out, std::size_t Room) -> std::ptrdiff_t {
            const std::size_t Count =
                std::min({Room, All.size() - At, std::size_t{Sizes[Turn++ % 4] % 64u + 1}});
            std::memcpy(Out, All.data() + At, Count);
            At += Count;
            return static_cast<std::ptrdiff_t>(Count);
        },
        [&](const TRange* Entries, std::size_t Count) {
            GotEntries.insert(GotEntries.end(), Entries, Entries + Count);
        },
        nullptr,
        [&](std::string_view Line, std::uint64_t Number) {
            TRange Entry;
            const TLineKind Kind = ReadRangeLine(Line, Entry);
            if (Kind == TLineKind::Entry) GotEntries.push_back(Entry);
            if (Kind == TLineKind::Bad) GotBad.push_back(Number);
        },
        [] {});
    FUZZ_CHECK(EntriesError == 0);
    FUZZ_CHECK(GotEntries == WantEntries);
    FUZZ_CHECK(GotBad == WantBad);
    return 0;
}
