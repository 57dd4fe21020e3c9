// The dotted-quad reading: never crashes, the throwing and non-throwing forms agree, an accepted
// text has all four octets, and the written form of the address reads back to it.
#include "address_text.h"
#include "fuzz_check.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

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
    if (!Accepted) return 0;

    FUZZ_CHECK(std::count(Text.begin(), Text.end(), '.') >= 3);
    const std::string Written = AddrToStr(Address);
    FUZZ_CHECK(Written.size() <= MaxAddrTextLength);
    TAddress Again = 0;
    FUZZ_CHECK(TryStrToAddr(Written, Again) && Again == Address);
    // Whatever follows a fourth "." is ignored.
    FUZZ_CHECK(TryStrToAddr(Written + "." + std::string(Text), Again) && Again == Address);
    return 0;
}
