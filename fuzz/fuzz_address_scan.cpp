// SPDX-License-Identifier: MIT
// The lines filtrar selects from random text, against a plain reference: every line's
// addresses found by the scan (vector search, padded and not; portable search; a long line
// read in pieces; the whole text's masks, made by the vector pass and by its twin) must be those of
// grepcidr's walk read with inet_pton(3), and the lines selected through the list's index (holding
// an address of the list; with -v, addresses and none in it; with -i, also none at all) those
// selected by a search of the list; the address that starts a line read in place as read plainly.
// The first byte picks the families looked for and the piece size; the list is built from the
// addresses the text itself holds, each widened by the next bytes, so that lines hit it.
#include "address_scan.h"
#include "address_scan_pieces.h"
#include "fuzz_check.h"
#include "range_list_lookup.h"
#include "range_list_optimiser.h"
#include "text_address_reference.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace zantel;
using testing_support::ReferenceAddresses;
using testing_support::TReferenceAddress;

bool Same(const TTextAddress& Got, const TReferenceAddress& Want) {
    return Got.Begin == Want.Begin && Got.End == Want.End && Got.Is6 == Want.Is6 &&
           (Got.Is6 ? Got.Address6 == Want.Address6 : Got.Address4 == Want.Address4);
}

// The addresses the scan finds in Line, whole or in pieces of Piece characters.
std::vector<TTextAddress> Scan(std::string_view Line, std::size_t Readable, TScanFamilies Families,
                               int How, std::size_t Piece) {
    std::vector<TTextAddress> Found;
    TScanState State;
    TTextAddress Address;
    if (How == 0)
        while (FindAddress(Line, Readable, Families, State, Address))
            Found.push_back(Address);
    else if (How == 1)
        while (detail::FindAddressPortable(Line, Line.size(), true, Families, State, Address))
            Found.push_back(Address);
    else
        Found = testing_support::ScanInPieces(Line, Piece, Families);
    return Found;
}

// The addresses found in Line, which lies in the text Masks were made of, by the masks.
std::vector<TTextAddress> ScanMasked(std::string_view Line, const TScanMasks& Masks) {
    std::vector<TTextAddress> Found;
    TScanState State;
    TTextAddress Address;
    while (FindAddress(Line, Masks, State, Address))
        Found.push_back(Address);
    return Found;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    if (Size < 2) return 0;
    const TScanFamilies Families{(Data[0] & 3) != 2, (Data[0] & 3) != 1};
    const std::size_t Piece = std::size_t{1} + (Data[0] >> 2);
    const std::string_view Text(reinterpret_cast<const char*>(Data + 1), Size - 1);
    // The lines, each with every scan's addresses checked against the reference.
    std::vector<std::string_view> Lines;
    std::vector<std::vector<TReferenceAddress>> Addresses;
    std::vector<std::vector<TTextAddress>> Found; // by the scan, as filtrar reads a line
    for (std::string_view Rest = Text; !Rest.empty();) {
        const std::size_t Break = Rest.find('\n');
        Lines.push_back(Rest.substr(0, Break));
        Rest.remove_prefix(Break == std::string_view::npos ? Rest.size() : Break + 1);
    }
    TScanMasks Masks, Twin;
    Masks.Build(Text, Text.size(), Families);
    Twin.BuildPortable(Text, Text.size(), Families);
    TRangeList List4;
    TRangeList6 List6;
    std::size_t Widen = 0;
    for (const std::string_view Line : Lines) {
        const auto Want = ReferenceAddresses(Line, Families.Find4, Families.Find6);
        const std::string Padded = std::string(Line) + std::string(80, ':');
        for (int How = 0; How < 6; ++How) {
            const auto Got = How == 5   ? ScanMasked(Line, Twin)
                             : How == 4 ? ScanMasked(Line, Masks)
                             : How == 3 ? Scan(std::string_view(Padded.data(), Line.size()),
                                               Padded.size(), Families, 0, Piece)
                                        : Scan(Line, Line.size(), Families, How, Piece);
            FUZZ_CHECK(Got.size() == Want.size());
            for (std::size_t I = 0; I < Got.size(); ++I)
                FUZZ_CHECK(Same(Got[I], Want[I]));
        }
        // The address at the start (-x), read in place with digits past the line, and plainly.
        {
            const std::string Digits = std::string(Line) + std::string(24, '7');
            TTextAddress InPlace, Plain;
            const std::string_view Start(Digits.data(), Line.size());
            const bool Read = AddressAtStart(Start, Families, Plain);
            FUZZ_CHECK(AddressAtStart(Start, Digits.size(), Families, InPlace) == Read);
            FUZZ_CHECK(!Read || (InPlace.End == Plain.End && InPlace.Is6 == Plain.Is6 &&
                                 (Plain.Is6 ? InPlace.Address6 == Plain.Address6
                                            : InPlace.Address4 == Plain.Address4)));
        }
        // Every other address of the text goes into the list, widened by a byte of the input.
        for (std::size_t I = 0; I < Want.size(); I += 2) {
            const unsigned Bits = Data[(Widen++ % (Size - 1)) + 1] % 16;
            if (Want[I].Is6) {
                const TAddress6 First{Want[I].Address6.High,
                                      Want[I].Address6.Low & ~((std::uint64_t{1} << Bits) - 1)};
                List6.push_back(
                    {First, {First.High, First.Low | ((std::uint64_t{1} << Bits) - 1)}});
            } else {
                const TAddress Mask = (TAddress{1} << Bits) - 1;
                List4.push_back({Want[I].Address4 & ~Mask, Want[I].Address4 | Mask});
            }
        }
        Addresses.push_back(Want);
        Found.push_back(Scan(Line, Line.size(), Families, 0, Piece));
    }
    OptimizeRangeList(List4);
    OptimizeRangeList(List6);
    const TRangeIndex4 Index4 = MakeRangeIndex(std::span<const TRange>(List4));
    const TRangeIndex6 Index6 = MakeRangeIndex(std::span<const TRange6>(List6));
    const auto Search = [&](const TReferenceAddress& Address) {
        if (Address.Is6) {
            for (const TRange6& Range : List6)
                if (Range.First <= Address.Address6 && Address.Address6 <= Range.Last) return true;
        } else {
            for (const TRange& Range : List4)
                if (Range.First <= Address.Address4 && Address.Address4 <= Range.Last) return true;
        }
        return false;
    };
    // The selection of each line, through the index and by the search, in the three modes.
    for (std::size_t Line = 0; Line < Lines.size(); ++Line) {
        bool Held = false, HeldByIndex = false;
        for (const TReferenceAddress& Address : Addresses[Line])
            Held |= Search(Address);
        for (const TTextAddress& Address : Found[Line])
            HeldByIndex |= Address.Is6 ? IndexHolds(Index6, Address.Address6)
                                       : IndexHolds(Index4, Address.Address4);
        const bool Seen = !Addresses[Line].empty(), SeenByScan = !Found[Line].empty();
        FUZZ_CHECK(Held == HeldByIndex);                             // default
        FUZZ_CHECK((Seen && !Held) == (SeenByScan && !HeldByIndex)); // -v
        FUZZ_CHECK(!Held == !HeldByIndex);                           // -i
    }
    return 0;
}
