// Address text: the integer text rule and the dotted-quad reading and writing.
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

} // namespace zantel
