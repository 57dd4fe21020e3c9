// SPDX-License-Identifier: MIT
#include "address_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

namespace zantel {
namespace {

// Turns a thrown EConvertError into an empty optional, so that one table can hold good and failing
// texts side by side. Any other exception passes through and fails the test that called it, so the
// wrapper also pins the error type.
std::optional<std::int32_t> Integer(std::string_view Text) {
    try {
        return ParseIntegerText(Text);
    } catch (const EConvertError&) {
        return std::nullopt;
    }
}

std::optional<TAddress> Address(std::string_view Text) {
    try {
        return StrToAddr(Text);
    } catch (const EConvertError&) {
        return std::nullopt;
    }
}

// A text and the number it must read as; nullopt means the parser must throw.
struct IntegerCase {
    const char* Text;
    std::optional<std::int32_t> Expected;
};

TEST(ParseIntegerText, FollowsTheIntegerTextRule) {
    // Decimal text must fit the signed range, so "2147483648" fails while "-2147483648" passes.
    // Hexadecimal text may fill all 32 bits and is taken as a bit pattern: "$FFFFFFFF" is -1, and
    // a minus sign then negates that, so "-$FFFFFFFF" is 1. Size is judged by value and not by
    // digit count, since leading zeros are accepted in both bases. Spaces are accepted only at the
    // front, and a tab is not.
    const IntegerCase Cases[] = {
        {"0", 0},
        {"007", 7},
        {"  42", 42},
        {"+10", 10},
        {"-10", -10},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"0000000000002147483647", 2147483647},
        {"$FF", 255},
        {"xff", 255},
        {"X1F", 31},
        {"0x10", 16},
        {"0X10", 16},
        {"-$10", -16},
        {"$FFFFFFFF", -1},
        {"$80000000", INT32_MIN},
        {"-$FFFFFFFF", 1},
        {"$000000000FFFFFFFF", -1},
        {"", std::nullopt},
        {" ", std::nullopt},
        {"\t1", std::nullopt},
        {"1 ", std::nullopt},
        {"- 1", std::nullopt},
        {"+-1", std::nullopt},
        {"--1", std::nullopt},
        {"+", std::nullopt},
        {"$", std::nullopt},
        {"0x", std::nullopt},
        {"x", std::nullopt},
        {"12a", std::nullopt},
        {"$1G", std::nullopt},
        {"0x0x1", std::nullopt},
        {"$ 1", std::nullopt},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"21474836470", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"$100000000", std::nullopt},
        {"1.0", std::nullopt},
    };
    // Two empty optionals compare equal, so this one comparison covers both the value and the
    // expected failure. The quotes in the message make leading and trailing spaces visible.
    for (const IntegerCase& Case : Cases)
        EXPECT_EQ(Integer(Case.Text), Case.Expected) << '"' << Case.Text << '"';
}

// Checks the exception at the parsers themselves, without the wrappers: once for a bad digit in a
// number, once for an address that has too few octets.
TEST(ParseIntegerText, FailureIsAConversionError) {
    EXPECT_THROW(ParseIntegerText("12a"), EConvertError);
    EXPECT_THROW(StrToAddr("10.0.0"), EConvertError);
}

struct AddressCase {
    const char* Text;
    std::optional<TAddress> Expected;
};

TEST(StrToAddr, ReadsTheDottedQuad) {
    const AddressCase Cases[] = {
        {"0.0.0.0", 0},
        {"255.255.255.255", 0xFFFFFFFF},
        {"192.168.0.1", 0xC0A80001},
        {"010.001.000.001", 0x0A010001}, // leading zeros are decimal
        {"0x0A.0.0.1", 0x0A000001},
        {"$0A.0.0.1", 0x0A000001},
        {"x0a.0.0.1", 0x0A000001},
        {"+10.0.0.1", 0x0A000001},
        {"0xFF.0.0.1", 0xFF000001},
        {"10. 0.0.1", 0x0A000001}, // an octet may begin with spaces
        {" 10.0.0.1", 0x0A000001},
        {"10.0.0.1.7", 0x0A000001}, // a fifth octet is ignored
        {"10.0.0.1.", 0x0A000001},
        {"10.0.0.1.junk.more", 0x0A000001},
        {"10 .0.0.1", std::nullopt}, // no trailing space in an octet
        {"10.0.0.1 ", std::nullopt},
        {"10.0.0", std::nullopt},
        {"10.0.0.", std::nullopt},
        {"10..0.1", std::nullopt},
        {"", std::nullopt},
        {"10", std::nullopt},
        {"a.b.c.d", std::nullopt},
        {"10.0.0.300", std::nullopt}, // octets must lie in 0..255
        {"10.0.0.256", std::nullopt},
        {"256.0.0.1", std::nullopt},
        {"10.0.0.-1", std::nullopt},
        {"10.0.0.$100", std::nullopt},
        {"10.0.0.300x", std::nullopt},
    };
    for (const AddressCase& Case : Cases)
        EXPECT_EQ(Address(Case.Text), Case.Expected) << '"' << Case.Text << '"';
}

TEST(AddrToStr, WritesDecimalOctetsWithoutLeadingZeros) {
    const std::pair<TAddress, const char*> Cases[] = {
        {0, "0.0.0.0"},
        {0xFFFFFFFF, "255.255.255.255"},
        {0xC0A80001, "192.168.0.1"},
        {0x0A09630A, "10.9.99.10"},
        {0x64000001, "100.0.0.1"},
    };
    for (const auto& [Value, Text] : Cases) {
        EXPECT_EQ(AddrToStr(Value), Text);
        // Called without the wrapper, so text that cannot be read back throws and fails the test.
        EXPECT_EQ(StrToAddr(Text), Value);
    }
}

TEST(AddrToStr, RoundTripsEveryOctetValue) {
    for (TAddress Octet = 0; Octet < 256; ++Octet) {
        // As Octet runs from 0 to 255, each of the four positions takes every value once, because
        // 255 - Octet and Octet ^ 0x5A only reorder the range. Octet 1 gives 1.254.1.91.
        const TAddress Value = Octet << 24 | (255 - Octet) << 16 | Octet << 8 | (Octet ^ 0x5A);
        EXPECT_EQ(StrToAddr(AddrToStr(Value)), Value);
    }
}

// The wrapper for StrToAddr6, with an empty optional for EConvertError as in the two above.
std::optional<TAddress6> Address6(std::string_view Text) {
    try {
        return StrToAddr6(Text);
    } catch (const EConvertError&) {
        return std::nullopt;
    }
}

struct Address6Case {
    const char* Text;
    std::optional<TAddress6> Expected;
};

// One 64-bit half of an address with every bit set; two of them make the last address of the
// space.
constexpr std::uint64_t Ones = ~std::uint64_t{0};

TEST(StrToAddr6, ReadsTheTextFormsOfRfc4291) {
    const Address6Case Cases[] = {
        // The preferred form, with and without leading zeros, in any letter case.
        {"ABCD:EF01:2345:6789:ABCD:EF01:2345:6789",
         TAddress6{0xABCDEF0123456789, 0xABCDEF0123456789}},
        {"2001:DB8:0:0:8:800:200C:417A", TAddress6{0x20010DB800000000, 0x00080800200C417A}},
        {"2001:0db8:0000:0000:0008:0800:200c:417a",
         TAddress6{0x20010DB800000000, 0x00080800200C417A}},
        {"2001:Db8:0:0:8:800:200c:417A", TAddress6{0x20010DB800000000, 0x00080800200C417A}},
        // "::" for one or more zero groups, at the start, inside or at the end.
        {"2001:DB8::8:800:200C:417A", TAddress6{0x20010DB800000000, 0x00080800200C417A}},
        {"FF01::101", TAddress6{0xFF01000000000000, 0x101}},
        {"::1", TAddress6{0, 1}},
        {"::", TAddress6{0, 0}},
        {"1::", TAddress6{0x0001000000000000, 0}},
        {"1:2:3:4:5:6:7::", TAddress6{0x0001000200030004, 0x0005000600070000}},
        {"::2:3:4:5:6:7:8", TAddress6{0x0000000200030004, 0x0005000600070008}},
        {"1::8", TAddress6{0x0001000000000000, 8}},
        // The last 32 bits as a dotted quad of plain decimal octets.
        {"0:0:0:0:0:0:13.1.68.3", TAddress6{0, 0x0D014403}},
        {"0:0:0:0:0:FFFF:129.144.52.38", TAddress6{0, 0x0000FFFF81903426}},
        {"::13.1.68.3", TAddress6{0, 0x0D014403}},
        {"::FFFF:129.144.52.38", TAddress6{0, 0x0000FFFF81903426}},
        {"::ffff:192.0.2.1", TAddress6{0, 0x0000FFFFC0000201}},
        {"64:ff9b::198.51.100.7", TAddress6{0x0064FF9B00000000, 0xC6336407}},
        {"1:2:3:4:5:6:255.255.255.255", TAddress6{0x0001000200030004, 0x00050006FFFFFFFF}},
        {"::0.0.0.0", TAddress6{0, 0}},
        // The ends of the space.
        {"ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff", TAddress6{Ones, Ones}},
        {"FFFF:FFFF:FFFF:FFFF:FFFF:FFFF:255.255.255.255", TAddress6{Ones, Ones}},
        {"0:0:0:0:0:0:0:0", TAddress6{0, 0}},
        {"0000:0000:0000:0000:0000:0000:0000:0000", TAddress6{0, 0}},
        // What fails: wrong group counts, a second "::", a lone ":" at either end, long groups.
        {"", std::nullopt},
        {":", std::nullopt},
        {":::", std::nullopt},
        {"1:2:3:4:5:6:7", std::nullopt},
        {"1:2:3:4:5:6:7:8:9", std::nullopt},
        {"1:2:3:4:5:6:7:8::", std::nullopt}, // "::" must stand for at least one group
        {"::1:2:3:4:5:6:7:8", std::nullopt},
        {"1:2:3:4::5:6:7:8", std::nullopt},
        {"1::2::3", std::nullopt},
        {":1:2:3:4:5:6:7", std::nullopt},
        {"1:2:3:4:5:6:7:", std::nullopt},
        {":1::", std::nullopt},
        {"1:::2", std::nullopt},
        {"12345::", std::nullopt},
        {"::00000", std::nullopt},
        {"g::", std::nullopt},
        {"2001:db8::1 ", std::nullopt}, // nothing is trimmed
        {" ::1", std::nullopt},
        {"fe80::1%eth0", std::nullopt}, // a zone
        {"fe80::1%1", std::nullopt},
        {"[::1]", std::nullopt},
        {"0x1::", std::nullopt},
        {"-1::", std::nullopt},
        // A dotted quad only as the last 32 bits, plain decimal 0 to 255 without leading zeros.
        {"1:2:3:4:5:6:7:1.2.3.4", std::nullopt},
        {"1:2:3:4:5:6:1.2.3.4:8", std::nullopt},
        {"1::2:3:4:5:6:1.2.3.4", std::nullopt},
        {"::1.2.3", std::nullopt},
        {"::1.2.3.4.5", std::nullopt},
        {"::1.2.3.256", std::nullopt},
        {"::1.2.3.04", std::nullopt},
        {"::1.2.3.0x4", std::nullopt},
        {"::1.2.3.+4", std::nullopt},
        {"::1.2. 3.4", std::nullopt},
        {"::1.2.3.4.", std::nullopt},
        {"::a.2.3.4", std::nullopt},
        {"1.2.3.4", std::nullopt},
        {"::ffff:1.2.3.4/96", std::nullopt},
    };
    for (const Address6Case& Case : Cases) {
        const std::optional<TAddress6> Read = Address6(Case.Text);
        EXPECT_EQ(Read.has_value(), Case.Expected.has_value()) << '"' << Case.Text << '"';
        // The check above does not stop the loop when it fails, so both optionals must be tested
        // before they are dereferenced.
        if (Read && Case.Expected) {
            EXPECT_TRUE(*Read == *Case.Expected) << '"' << Case.Text << '"';
        }
        // The type of this variable selects the IPv6 overload. TryStrToAddr reports failure by its
        // result and must accept and refuse the same texts as the throwing reader.
        TAddress6 Quiet;
        EXPECT_EQ(TryStrToAddr(Case.Text, Quiet), Case.Expected.has_value()) << Case.Text;
    }
}

TEST(AddrToStr6, WritesTheCanonicalTextOfRfc5952) {
    // The mapped form needs a zero high half and exactly 0x0000FFFF at the top of the low half.
    // The near misses 0x0001FFFF there, or a high half of 1, must come out as plain groups. On
    // zero runs, 2001:0:0:1:0:0:0:1 shortens its second run because three groups beat two.
    const std::pair<TAddress6, const char*> Cases[] = {
        {TAddress6{0x20010DB800000000, 0x0000000000000001}, "2001:db8::1"},
        {TAddress6{0x20010DB800000002, 0x0001000100010001},
         "2001:db8:0:2:1:1:1:1"}, // one zero group stays
        {TAddress6{0x20010DB800000000, 0x0001000000000001},
         "2001:db8::1:0:0:1"},                               // first of two equal runs
        {TAddress6{0x2001000000000001, 1}, "2001:0:0:1::1"}, // the longer run wins
        {TAddress6{0x20010DB800000001, 0x0000000000000001}, "2001:db8:0:1::1"},
        {TAddress6{0x20010DB8AAAA0000, 0x0000000000000001}, "2001:db8:aaaa::1"},
        {TAddress6{0xABCDEF0123456789, 0xABCDEF0123456789},
         "abcd:ef01:2345:6789:abcd:ef01:2345:6789"},
        {TAddress6{0, 0}, "::"},
        {TAddress6{0, 1}, "::1"},
        {TAddress6{0x0001000000000000, 0}, "1::"},
        {TAddress6{0x0001000200030004, 0x0005000600070000}, "1:2:3:4:5:6:7:0"},
        {TAddress6{0x0000000200030004, 0x0005000600070008}, "0:2:3:4:5:6:7:8"},
        {TAddress6{0x0001000000000000, 0x0000000000000008}, "1::8"},
        {TAddress6{0x0001000000000003, 0x0000000000000008}, "1:0:0:3::8"},
        {TAddress6{0xFF01000000000000, 0x101}, "ff01::101"},
        {TAddress6{0x0F00000000000000, 0x000000000000F00F}, "f00::f00f"},
        // IPv4-mapped addresses keep the dotted quad; other embedded forms do not.
        {TAddress6{0, 0x0000FFFFC0000201}, "::ffff:192.0.2.1"},
        {TAddress6{0, 0x0000FFFF00000000}, "::ffff:0.0.0.0"},
        {TAddress6{0, 0x0000FFFFFFFFFFFF}, "::ffff:255.255.255.255"},
        {TAddress6{0, 0x0D014403}, "::d01:4403"},
        {TAddress6{0x0064FF9B00000000, 0xC6336407}, "64:ff9b::c633:6407"},
        {TAddress6{0, 0x0001FFFF00000000}, "::1:ffff:0:0"},
        {TAddress6{1, 0x0000FFFFC0000201}, "::1:0:ffff:c000:201"},
        // The ends of the space.
        {TAddress6{Ones, Ones}, "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff"},
        {TAddress6{Ones, Ones - 1}, "ffff:ffff:ffff:ffff:ffff:ffff:ffff:fffe"},
        {TAddress6{0, 2}, "::2"},
    };
    for (const auto& [Value, Text] : Cases) {
        EXPECT_EQ(AddrToStr(Value), Text);
        // Callers size their buffers by this constant, so no text may be longer.
        EXPECT_LE(AddrToStr(Value).size(), MaxAddr6TextLength);
        EXPECT_TRUE(StrToAddr6(Text) == Value) << Text;
        char Portable[MaxAddr6TextLength];
        // The writer returns a length and adds no terminator, so the string is built from pointer
        // and count. The buffer is read only once both arguments are evaluated, after the write.
        EXPECT_EQ(std::string(Portable, detail::WriteAddr6Portable(Value, Portable)), Text);
    }
}

// The written text and what is stored around it, for every pattern of zero groups with the
// other groups all of one length (one to four digits) or of lengths that turn with the group:
// the same text from the vector writing and the portable one, and nothing stored past the
// text's room.
TEST(WriteAddr6, StaysWithinItsRoomForEveryShape) {
    for (unsigned Pattern = 0; Pattern < 256; ++Pattern) {
        for (unsigned Shape = 0; Shape < 8; ++Shape) {
            // The groups are ORed in below, so both halves must be zero at this point.
            TAddress6 Value;
            for (unsigned I = 0; I < 8; ++I) {
                // Shapes 0 to 3 give every group Shape + 1 digits. Shapes 4 to 7 vary the length
                // by group: shape 4 gives 1, 2, 3, 4, 1, 2, 3, 4 and shape 5 starts at 2.
                const unsigned Length = Shape < 4 ? Shape + 1 : (Shape + I) % 4 + 1;
                // A non-zero group is all f digits, as many as Length: 3 gives 0xFFFF >> 4, which
                // is 0xFFF. It must be 64 bits wide, because the next line shifts it by up to 48.
                // Group 5, for instance, lands at bit 32 of the low half.
                const std::uint64_t Group = Pattern >> I & 1 ? 0 : 0xFFFFu >> (16 - 4 * Length);
                (I < 4 ? Value.High : Value.Low) |= Group << (48 - 16 * (I % 4));
            }
            // This comes up when groups 0 to 4 are zero and group 5 has four digits (shapes 3 and
            // 6). The tail would then be written as a dotted quad and not as groups.
            if (Value.High == 0 && Value.Low >> 32 == 0xFFFF) continue; // the mapped form
            // A character that address text cannot contain, so written text never passes for an
            // untouched byte.
            constexpr char Guard = '#';
            // The 16 bytes beyond the text's room catch a store that runs over: it changes a guard
            // byte inside the array instead of other memory.
            char Buffer[MaxAddr6TextLength + 16];
            std::fill(std::begin(Buffer), std::end(Buffer), Guard);
            const std::string Text(Buffer, WriteAddr(Value, Buffer));
            char Portable[MaxAddr6TextLength];
            EXPECT_EQ(Text, std::string(Portable, detail::WriteAddr6Portable(Value, Portable)));
            EXPECT_TRUE(StrToAddr6(Text) == Value) << Text;
            // The check starts at the end of the room and not at the end of the text, because the
            // writer may use the whole room as scratch even when the text is shorter.
            EXPECT_TRUE(std::all_of(Buffer + MaxAddr6TextLength, std::end(Buffer), [](char C) {
                return C == Guard;
            })) << Text;
        }
    }
}

TEST(AddrToStr6, RoundTripsEveryShapeOfZeroRuns) {
    // Every pattern of zero and non-zero groups, with the non-zero groups of every length.
    for (unsigned Pattern = 0; Pattern < 256; ++Pattern) {
        std::uint16_t Groups[8];
        // Here a set bit means a non-zero group, the reverse of the test above. The values are
        // 0xF, 0xF1, 0xF01 and 0xF001 in turn; none is 0xFFFF, so the mapped form never comes up.
        for (unsigned I = 0; I < 8; ++I)
            Groups[I] = static_cast<std::uint16_t>(Pattern >> I & 1 ? 0xF << (4 * (I % 4)) | 1 : 0);
        TAddress6 Value;
        // Four shifts of 16 fill each half, leaving groups 0 and 4 in the top 16 bits.
        for (unsigned I = 0; I < 4; ++I) {
            Value.High = Value.High << 16 | Groups[I];
            Value.Low = Value.Low << 16 | Groups[I + 4];
        }
        const std::string Text = AddrToStr(Value);
        EXPECT_TRUE(StrToAddr6(Text) == Value) << Text;
        // At most one "::", and never one that stands for a single group.
        const std::size_t Gap = Text.find("::");
        // The second search starts one character after the first match, not two, so that ":::"
        // would be caught as well.
        EXPECT_EQ(Text.find("::", Gap == std::string::npos ? 0 : Gap + 1), std::string::npos)
            << Text;
        if (Gap != std::string::npos) {
            // Groups written: the non-empty parts between ":".
            int Written = 0;
            // Counts the characters that begin a group: not a colon, and either first in the text
            // or right after a colon. "f::f001" gives 2 and "::" gives 0.
            for (std::size_t I = 0; I < Text.size(); ++I)
                Written += Text[I] != ':' && (I == 0 || Text[I - 1] == ':');
            // Of eight groups, a "::" that stands for at least two leaves at most six to write.
            EXPECT_LE(Written, 6) << Text;
        }
    }
}

TEST(WriteRangeLine6, WritesBothEndsAndTheLineBreak) {
    char Buffer[MaxRangeLine6Length];
    const TRange6 Whole{MinAddress6, MaxAddress6};
    // The returned length includes the line break and there is no terminator: 2 characters for
    // "::", 3 for the separator, 39 for the last address and 1 for the break make 45.
    const std::string Line(Buffer, WriteRangeLine(Whole, Buffer));
    EXPECT_EQ(Line, ":: - ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff\n");
    EXPECT_LE(Line.size(), MaxRangeLine6Length);
    // Code written over the address type takes its buffer size from the template, so it must agree
    // with the named constants; a mismatch stops the build.
    static_assert(MaxRangeLineLengthOf<TAddress> == MaxRangeLineLength);
    static_assert(MaxRangeLineLengthOf<TAddress6> == MaxRangeLine6Length);
}

} // namespace
} // namespace zantel
