// SPDX-License-Identifier: MIT
// Address text: the integer text rule, the dotted-quad reading and writing, and the IPv6 text
// (RFC 4291 reading, RFC 5952 writing).
#pragma once

#include "range_types.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zantel {

// The conversion failure. Callers learn only that a text failed, never which part or why.
class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads a signed 32-bit integer: leading spaces, one optional sign, then decimal digits or a
// hexadecimal form ("$", "x", "X" or "0x" prefix). Nothing else is skipped or trimmed.
// Throws EConvertError when the text is not such an integer.
std::int32_t ParseIntegerText(std::string_view Text);

// Reads a.b.c.d; every octet follows the integer text rule and must lie in 0..255. Text after a
// fourth "." is ignored. Throws EConvertError for the first octet that fails.
TAddress StrToAddr(std::string_view Text);

// Writes a.b.c.d in decimal without leading zeros. Never fails.
std::string AddrToStr(TAddress Address);

// The non-throwing forms the throwing ones are built on; the reader's hot path uses these so
// that a list full of bad lines costs no more to read than a good one.
// Each returns false, leaving Value unspecified, exactly where its throwing twin would throw.
bool TryParseIntegerText(std::string_view Text, std::int32_t& Value) noexcept;
bool TryStrToAddr(std::string_view Text, TAddress& Address) noexcept;

// Longest text AddrToStr writes: "255.255.255.255".
inline constexpr std::size_t MaxAddrTextLength = 15;

// Writes the dotted quad at Out (room for MaxAddrTextLength characters, no terminator);
// returns the end of what was written.
char* WriteAddr(TAddress Address, char* Out) noexcept;

// Longest output line: "255.255.255.255 - 255.255.255.255" and its line break.
inline constexpr std::size_t MaxRangeLineLength = 2 * MaxAddrTextLength + 4;

// Writes the output line of one range, "a.b.c.d - e.f.g.h\n", at Out (room for
// MaxRangeLineLength characters); returns the end of what was written.
char* WriteRangeLine(const TRange& Range, char* Out) noexcept;

// Reads an IPv6 address: eight groups of one to four hexadecimal digits in any letter case,
// joined by ":", at most one "::" standing for one or more zero groups, and the last 32 bits
// optionally as a dotted quad of plain decimal octets (0 to 255, no sign, no leading zero).
// Nothing is trimmed; a zone ("%eth0") or any other character fails the text.
// Throws EConvertError when the text is not such an address.
TAddress6 StrToAddr6(std::string_view Text);

// The non-throwing twin of StrToAddr6: false, leaving Address unspecified, where it throws.
// An overload, so that code written over the address type reads either family.
bool TryStrToAddr(std::string_view Text, TAddress6& Address) noexcept;

// Writes the RFC 5952 text: lower case, no leading zeros, the longest run of two or more zero
// groups as "::" (the first of equal runs), and ::ffff:a.b.c.d for IPv4-mapped addresses.
// Never fails.
std::string AddrToStr(TAddress6 Address);

// Longest text AddrToStr writes for IPv6: eight groups of four digits.
inline constexpr std::size_t MaxAddr6TextLength = 39;

// Writes the RFC 5952 text at Out (room for MaxAddr6TextLength characters, which it may store
// into past the text; no terminator); returns the end of what was written.
char* WriteAddr(TAddress6 Address, char* Out) noexcept;

namespace detail {
// WriteAddr without its vector instructions, whatever the CPU: the same text, for the fuzz
// target and the tests to hold the two against each other.
char* WriteAddr6Portable(TAddress6 Address, char* Out) noexcept;
} // namespace detail

// Longest IPv6 output line: two addresses of MaxAddr6TextLength, " - " and the line break.
inline constexpr std::size_t MaxRangeLine6Length = 2 * MaxAddr6TextLength + 4;

// Writes the output line of one IPv6 range, "first - last\n", at Out (room for
// MaxRangeLine6Length characters); returns the end of what was written.
char* WriteRangeLine(const TRange6& Range, char* Out) noexcept;

// The lengths above by address type, for code written over it.
template <class TAddr>
inline constexpr std::size_t MaxAddrTextLengthOf =
    TAddressSpace<TAddr>::Bits == 32 ? MaxAddrTextLength : MaxAddr6TextLength;
template <class TAddr>
inline constexpr std::size_t MaxRangeLineLengthOf = 2 * MaxAddrTextLengthOf<TAddr> + 4;

} // namespace zantel
