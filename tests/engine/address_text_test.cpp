#include "address_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace zantel {
namespace {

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

struct IntegerCase {
    const char* Text;
    std::optional<std::int32_t> Expected;
};

TEST(ParseIntegerText, FollowsTheIntegerTextRule) {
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
    for (const IntegerCase& Case : Cases)
        EXPECT_EQ(Integer(Case.Text), Case.Expected) << '"' << Case.Text << '"';
}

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
        EXPECT_EQ(StrToAddr(Text), Value);
    }
}

TEST(AddrToStr, RoundTripsEveryOctetValue) {
    for (TAddress Octet = 0; Octet < 256; ++Octet) {
        const TAddress Value = Octet << 24 | (255 - Octet) << 16 | Octet << 8 | (Octet ^ 0x5A);
        EXPECT_EQ(StrToAddr(AddrToStr(Value)), Value);
    }
}

} // namespace
} // namespace zantel
