// SPDX-License-Identifier: MIT
// The addresses found in free text, held against a plain reading (grepcidr's walk with the C
// library's inet_pton), the vector search against the portable one, a block's masks against
// their portable twin, a long line read in pieces against the whole, and the list's index
// against a search of the list.
#include "address_scan.h"
#include "address_text.h"
#include "range_list_lookup.h"
#include "range_list_optimiser.h"
#if !defined(_WIN32)
// The plain reading uses the C library's inet_pton, which the Windows build's C library lacks:
// there the scan is held only to its examples below and the index tests run.
#include "address_scan_pieces.h"
#include "text_address_reference.h"
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace zantel {
namespace {

#if !defined(_WIN32)
using testing_support::PtonAddress4;
using testing_support::PtonAddress6;
using testing_support::ReferenceAddresses;
using testing_support::TReferenceAddress;

// Every address FindAddress finds in Line; Portable for the portable search. The line is
// copied to the start of a block with Room bytes after it, so that the vector search meets it
// both with and without bytes to read past its end.
std::vector<TTextAddress> Scan(std::string_view Line, bool Portable, std::size_t Room,
                               TScanFamilies Families = {}) {
    std::string Block(Line);
    Block.append(Room, '.'); // past the end: never looked at, whatever it holds
    const std::string_view Text(Block.data(), Line.size());
    std::vector<TTextAddress> Found;
    TScanState State;
    TTextAddress Address;
    while (Portable ? detail::FindAddressPortable(Text, Text.size(), true, Families, State, Address)
                    : FindAddress(Text, Block.size(), Families, State, Address))
        Found.push_back(Address);
    return Found;
}

// Every address the masked search finds in Line, lying in a block of text between Before and
// After (what the masks see around it: other lines, or other fields of the same line), the masks
// made by the vector pass or the portable one, with bytes past the block that may be read.
std::vector<TTextAddress> ScanMasked(std::string_view Line, std::string_view Before,
                                     std::string_view After, bool Portable,
                                     TScanFamilies Families) {
    std::string Block = std::string(Before) + std::string(Line) + std::string(After);
    const std::size_t Size = Block.size();
    Block.append(24, '9');
    TScanMasks Masks, Twin;
    const std::string_view Text(Block.data(), Size);
    if (Portable)
        Masks.BuildPortable(Text, Block.size(), Families);
    else
        Masks.Build(Text, Block.size(), Families);
    // The twin pass makes the same masks.
    Twin.BuildPortable(Text, Block.size(), Families);
    EXPECT_EQ(Masks.Words.size(), Twin.Words.size());
    for (std::size_t I = 0; I < std::min(Masks.Words.size(), Twin.Words.size()); ++I) {
        const TScanMasks::TWord &A = Masks.Words[I], &B = Twin.Words[I];
        EXPECT_TRUE(A.Hint == B.Hint && A.Hint4 == B.Hint4 && A.Hint6 == B.Hint6 &&
                    A.Field4 == B.Field4 && A.Field6 == B.Field6 && A.Colon == B.Colon)
            << "word " << I << " of '" << Text << "'";
    }
    std::vector<TTextAddress> Found;
    TScanState State;
    TTextAddress Address;
    while (FindAddress(std::string_view(Block.data() + Before.size(), Line.size()), Masks, State,
                       Address))
        Found.push_back(Address);
    return Found;
}

// The same addresses, by the same fields, as the reference.
void ExpectSame(const std::vector<TTextAddress>& Got, const std::vector<TReferenceAddress>& Want,
                std::string_view Line) {
    ASSERT_EQ(Got.size(), Want.size()) << "'" << Line << "'";
    for (std::size_t I = 0; I < Got.size(); ++I) {
        EXPECT_EQ(Got[I].Begin, Want[I].Begin) << "'" << Line << "'";
        EXPECT_EQ(Got[I].End, Want[I].End) << "'" << Line << "'";
        ASSERT_EQ(Got[I].Is6, Want[I].Is6) << "'" << Line << "'";
        if (Got[I].Is6)
            EXPECT_EQ(Got[I].Address6, Want[I].Address6) << "'" << Line << "'";
        else
            EXPECT_EQ(Got[I].Address4, Want[I].Address4) << "'" << Line << "'";
    }
}

// Every way of scanning Line gives the reference's addresses: portable, vector with and without
// room after the line, and the line fed in pieces of every size from 1 to 3 times the look ahead.
void CheckLine(std::string_view Line) {
    // The address at the start, read in place with bytes to read past the line (digits and
    // dots, the worst for a reading that looks ahead) and by the plain way.
    for (const TScanFamilies Families :
         {TScanFamilies{true, true}, TScanFamilies{true, false}, TScanFamilies{false, true}}) {
        for (const char* Past : {"", "5", ".", "x", " "}) {
            std::string Block(Line);
            for (int I = 0; I < 24; ++I)
                Block += Past;
            Block.append(24, '9');
            TTextAddress Plain, InPlace;
            const std::string_view Text(Block.data(), Line.size());
            const bool Read = AddressAtStart(Text, Families, Plain);
            ASSERT_EQ(AddressAtStart(Text, Block.size(), Families, InPlace), Read) << Line;
            if (Read) {
                EXPECT_EQ(InPlace.End, Plain.End) << Line;
                EXPECT_EQ(InPlace.Is6, Plain.Is6) << Line;
                EXPECT_EQ(InPlace.Is6 ? InPlace.Address6 == Plain.Address6
                                      : InPlace.Address4 == Plain.Address4,
                          true)
                    << Line;
            }
        }
    }
    for (const TScanFamilies Families :
         {TScanFamilies{true, true}, TScanFamilies{true, false}, TScanFamilies{false, true}}) {
        const auto Want = ReferenceAddresses(Line, Families.Find4, Families.Find6);
        ExpectSame(Scan(Line, true, 0, Families), Want, Line);
        ExpectSame(Scan(Line, false, 0, Families), Want, Line);
        ExpectSame(Scan(Line, false, 200, Families), Want, Line);
        // In a block, at three alignments, beside text that a look past the line's end would
        // take for part of an address.
        for (const auto& [Before, After] : {std::pair<const char*, const char*>{"", ""},
                                            {"x 1.2.3.4\n", "\n1.2.3.4 ::1"},
                                            {"0123456789012345678901234567890123456789012345678901"
                                             "2345678901:",
                                             "5.6.7:8::1"},
                                            {"1:", ".9"}})
            for (const bool Portable : {false, true})
                ExpectSame(ScanMasked(Line, Before, After, Portable, Families), Want, Line);
    }
    const auto Want = ReferenceAddresses(Line);
    for (std::size_t Piece : {std::size_t{1}, std::size_t{7}, ScanLookAhead, 3 * ScanLookAhead}) {
        // As a long line is read.
        const std::vector<TTextAddress> Got = testing_support::ScanInPieces(Line, Piece);
        ExpectSame(Got, Want, Line);
    }
}

TEST(AddressScan, AwkwardLinesReadAsGrepcidrReadsThem) {
    const std::string LongField(300, 'a');
    for (const std::string& Line : std::vector<std::string>{
             "1.2.3.4",
             "x 1.2.3.4 y",
             "1.2.3.4 at the start",
             "at the end 1.2.3.4",
             "ip=1.2.3.4,",
             "[1.2.3.4]:80",
             "1.2.3.4:8080",
             "a1.2.3.4",
             "1.2.3.4a",
             "1.2.3.4.",
             "1.2.3.4.5",
             "4.3.2.1.in-addr.arpa",
             "1234.5.6.7",
             "01.2.3.4",
             "1.02.3.4",
             "0.0.0.0 255.255.255.255",
             "256.1.1.1",
             "1.1.1",
             "1..1.1",
             "1.2.3.4-5.6.7.8",
             "10.0.0.1/24",
             "[::1]:443",
             "::1",
             "::",
             "::ffff:1.2.3.4",
             "::ffff:01.2.3.4",
             "2001:db8::1",
             "2001:DB8::A",
             "fe80::1%eth0",
             "2001:db8:::1",
             "1:2:3:4:5:6:7:8",
             "1:2:3:4:5:6:7:8:9",
             "1:2:3:4:5:6::7:8",
             "1::2:3:4:5:6:1.2.3.4",
             "1:2:3:4:5:6:1.2.3.4",
             "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff",
             "12345::1",
             "[18/Dec/2026:06:12:45 +0000]",
             "HTTP/1.1",
             "a:b:c:d:e:f:a:b",
             "g::1",
             "x::1",
             "1.2.3.4 5.6.7.8 ::2 9.9.9.9",
             "1.2.3.4\r",
             "tab\t1.2.3.4\t",
             std::string("nul\0"
                         "1.2.3.4",
                         11),
             "\xff\xfe"
             "1.2.3.4\x80",
             "é1.2.3.4é",
             LongField + "1.2.3.4 " + LongField + " 5.6.7.8",
             "1." + LongField,
             "1:" + LongField + ":2 ::3",
             "9.9.9.9" + LongField,
             "",
             ".",
             ":",
             "1",
             "1.",
             "1:",
             "::g",
             "1.2.3.4:5::6",
             "1.2::3",
             "x 1::", // a "." past the line must not make "1" an IPv4 hint
         })
        CheckLine(Line);
}

TEST(AddressScan, RandomTextReadsAsTheReference) {
    std::mt19937 Random(27);
    const std::string Alphabet = "0123456789abcdefABCDEFxyz.:.:/ []=,\t\r\0\xff";
    for (int Round = 0; Round < 3000; ++Round) {
        std::string Line;
        const std::size_t Length = Random() % 200;
        for (std::size_t I = 0; I < Length; ++I) {
            // Runs of digits and dots, so that whole addresses come up often.
            if (Random() % 4 == 0)
                Line += std::to_string(Random() % 300) + (Random() % 2 ? "." : ":");
            else
                Line += Alphabet[Random() % Alphabet.size()];
        }
        CheckLine(Line);
    }
}

TEST(AddressScan, ReadsAddressTextAsInetPton) {
    std::mt19937 Random(4);
    std::vector<std::string> Texts = {"0.0.0.0",
                                      "255.255.255.255",
                                      "1.2.3.04",
                                      "1.2.3.4 ",
                                      "::",
                                      "::ffff:255.255.255.255",
                                      "::1:2:3:4:5:6:7",
                                      "1:2:3:4:5:6:7::",
                                      "1::1.2.3.4",
                                      ":1::",
                                      "1::2::3",
                                      "00000::",
                                      "0000:0000:0000:0000:0000:0000:0000:0000"};
    const std::string Alphabet = "0123456789abcdef.:";
    for (int Round = 0; Round < 20000; ++Round) {
        std::string Text;
        for (std::size_t I = Random() % 24; I > 0; --I)
            Text += Alphabet[Random() % Alphabet.size()];
        Texts.push_back(Text);
    }
    for (const std::string& Text : Texts) {
        TAddress Got4 = 0, Want4 = 0;
        TAddress6 Got6, Want6;
        const bool Read4 = ReadTextAddress4(Text, Got4);
        ASSERT_EQ(Read4, PtonAddress4(Text, Want4)) << Text;
        if (Read4) {
            EXPECT_EQ(Got4, Want4) << Text;
        }
        const bool Read6 = ReadTextAddress6(Text, Got6);
        ASSERT_EQ(Read6, PtonAddress6(Text, Want6)) << Text;
        if (Read6) {
            EXPECT_EQ(Got6, Want6) << Text;
        }
    }
}

#endif

TEST(AddressScan, AddressAtStartIsTheFirstField) {
    TTextAddress Found;
    EXPECT_TRUE(AddressAtStart("1.2.3.4:80 x", {}, Found));
    EXPECT_EQ(Found.Address4, 0x01020304u);
    EXPECT_EQ(Found.End, 7u);
    EXPECT_TRUE(AddressAtStart("::ffff:1.2.3.4 x", {}, Found));
    EXPECT_TRUE(Found.Is6);
    EXPECT_FALSE(AddressAtStart("::ffff:1.2.3.4 x", {true, false}, Found));
    EXPECT_FALSE(AddressAtStart(" 1.2.3.4", {}, Found));
    EXPECT_FALSE(AddressAtStart("1.2.3.4x", {}, Found));
    EXPECT_FALSE(AddressAtStart("", {}, Found));
}

// The index says what a search of the list says, at the ends of the space, at every range's
// ends and next to them, and at random addresses.
template <class TAddr>
void CheckIndex(std::vector<TBasicRange<TAddr>> List, std::mt19937_64& Random) {
    OptimizeRangeList(List);
    const TRangeIndex<TAddr> Index = MakeRangeIndex(std::span<const TBasicRange<TAddr>>(List));
    // The range that may hold Address: the last that starts at or before it.
    const auto Holds = [&](TAddr Address) {
        const auto After = std::upper_bound(
            List.begin(), List.end(), Address,
            [](const TAddr& A, const TBasicRange<TAddr>& Range) { return A < Range.First; });
        return After != List.begin() && !(std::prev(After)->Last < Address);
    };
    std::vector<TAddr> Probes = {TAddressSpace<TAddr>::Min, TAddressSpace<TAddr>::Max};
    for (const auto& Range : List)
        for (const TAddr End : {Range.First, Range.Last}) {
            Probes.push_back(End);
            if (End != TAddressSpace<TAddr>::Min) Probes.push_back(PreviousAddress(End));
            if (End != TAddressSpace<TAddr>::Max) Probes.push_back(NextAddress(End));
        }
    for (int I = 0; I < 2000; ++I) {
        if constexpr (std::is_same_v<TAddr, TAddress>)
            Probes.push_back(static_cast<TAddress>(Random()));
        else
            Probes.push_back(TAddress6{Random(), Random()});
    }
    // One by one, and all together.
    const std::unique_ptr<bool[]> Each(new bool[Probes.size()]);
    IndexHoldsEach(Index, std::span<const TAddr>(Probes), Each.get());
    for (std::size_t I = 0; I < Probes.size(); ++I) {
        ASSERT_EQ(IndexHolds(Index, Probes[I]), Holds(Probes[I]));
        ASSERT_EQ(Each[I], Holds(Probes[I]));
    }
}

TEST(RangeIndex, AgreesWithASearchOfTheList) {
    std::mt19937_64 Random(385);
    CheckIndex<TAddress>({}, Random);
    CheckIndex<TAddress>({{0, 0}, {MaxAddress, MaxAddress}}, Random);
    CheckIndex<TAddress>({{0, MaxAddress}}, Random);
    CheckIndex<TAddress6>({{MinAddress6, MinAddress6}, {MaxAddress6, MaxAddress6}}, Random);
    CheckIndex<TAddress6>({{MinAddress6, MaxAddress6}}, Random);
    for (int Round = 0; Round < 20; ++Round) {
        TRangeList List4;
        TRangeList6 List6;
        // Dense in one bucket and spread over the space, in turn.
        const int Count = static_cast<int>(Random() % 3000);
        for (int I = 0; I < Count; ++I) {
            const auto First =
                static_cast<TAddress>(Round % 2 ? Random() : 0x0A000000 | (Random() & 0xFFFF));
            const TAddress Last = First + static_cast<TAddress>(Random() % 64);
            List4.push_back({First, Last < First ? MaxAddress : Last});
            const TAddress6 First6{Round % 2 ? Random() : 0x20010DB800000000u, Random()};
            List6.push_back({First6, First6});
        }
        CheckIndex(List4, Random);
        CheckIndex(List6, Random);
    }
}

} // namespace
} // namespace zantel
