// SPDX-License-Identifier: MIT
// The dotted-quad reading: never crashes, the throwing and non-throwing forms agree, an accepted
// text has all four octets, the fast path agrees with the literal reading, and the written form of
// the address reads back to it.
#include "address_text.h"
#include "fuzz_check.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

// The dotted-quad reading done the slow, literal way: work on the text with a "." appended;
// four times take the part before the first ".", read it as an integer, drop it and its ".".
bool ReferenceStrToAddr(std::string_view Text, zantel::TAddress& Address) {
    std::string Work = std::string(Text) + ".";
    zantel::TAddress Result = 0;
    for (int Shift = 24; Shift >= 0; Shift -= 8) {
        const std::size_t Dot = Work.find('.');
        const std::string Part = Dot == std::string::npos ? std::string() : Work.substr(0, Dot);
        std::int32_t Octet = 0;
        if (!zantel::TryParseIntegerText(Part, Octet) || Octet < 0 || Octet > 255) return false;
        Work = Dot == std::string::npos ? Work : Work.substr(Dot + 1);
        Result |= static_cast<zantel::TAddress>(Octet) << Shift;
    }
    Address = Result;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    using namespace zantel;
    const std::string_view Text(reinterpret_cast<const char*>(Data), Size);

    TAddress Address = 0;
    const bool Accepted = TryStrToAddr(Text, Address);
    bool Threw = false;
    try {
        FUZZ_CHECK(StrToAddr(Text) == Address);
    } catch (const EConvertError&) {
        Threw = true;
    }
    FUZZ_CHECK(Accepted != Threw);
    TAddress Reference = 0;
    FUZZ_CHECK(ReferenceStrToAddr(Text, Reference) == Accepted);
    if (!Accepted) return 0;
    FUZZ_CHECK(Reference == Address);

    FUZZ_CHECK(std::count(Text.begin(), Text.end(), '.') >= 3);
    const std::string Written = AddrToStr(Address);
    FUZZ_CHECK(Written.size() <= MaxAddrTextLength);
    TAddress Again = 0;
    FUZZ_CHECK(TryStrToAddr(Written, Again) && Again == Address);
    // Whatever follows a fourth "." is ignored.
    FUZZ_CHECK(TryStrToAddr(Written + "." + std::string(Text), Again) && Again == Address);
    return 0;
}
