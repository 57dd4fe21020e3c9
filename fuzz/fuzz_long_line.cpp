// SPDX-License-Identifier: MIT
// A long line reduced as it streams in reads exactly as the whole line: for every line of the
// input, fed to the compactor in pieces whose sizes come from the input too, ReadRangeLine
// gives the same kind and entry for the reduced line as for the whole, and the reduced line
// stays within its bound. Runs of spaces and zeros, ignored text after a fourth "." and long
// fields all occur within a few hundred bytes, so short inputs reach every path.
#include "fuzz_check.h"
#include "line_reader.h"
#include "range_list_reader.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    using namespace zantel;
    if (Size < 1) return 0;
    // The first byte picks the piece size (1 to 64), the rest is the text.
    const std::size_t Piece = Data[0] % 64 + 1;
    std::string_view Text(reinterpret_cast<const char*>(Data + 1), Size - 1);
    runtime::TLineCompactor Compactor;
    while (!Text.empty()) {
        const std::size_t Break = Text.find('\n');
        const std::string_view Line = Text.substr(0, Break);
        Text = Break == std::string_view::npos ? std::string_view() : Text.substr(Break + 1);

        Compactor.Reset();
        for (std::size_t At = 0; At < Line.size(); At += Piece)
            Compactor.Feed(Line.substr(At, Piece));
        const std::string_view Reduced = Compactor.Line();
        FUZZ_CHECK(Reduced.size() <= runtime::TLineCompactor::MaxLength);

        TRange Whole{}, Short{};
        const TLineKind WholeKind = ReadRangeLine(Line, Whole);
        const TLineKind ShortKind = ReadRangeLine(Reduced, Short);
        FUZZ_CHECK(WholeKind == ShortKind);
        if (WholeKind == TLineKind::Entry) FUZZ_CHECK(Whole == Short);
        // zantel-cli reads both families through the same reduction.
        TRange Whole4{}, Short4{};
        TRange6 Whole6{}, Short6{};
        const TLineKind46 WholeKind46 = ReadRangeLine46(Line, Whole4, Whole6);
        FUZZ_CHECK(ReadRangeLine46(Reduced, Short4, Short6) == WholeKind46);
        if (WholeKind46 == TLineKind46::Entry4) FUZZ_CHECK(Whole4 == Short4);
        if (WholeKind46 == TLineKind46::Entry6) FUZZ_CHECK(Whole6 == Short6);
    }
    return 0;
}
