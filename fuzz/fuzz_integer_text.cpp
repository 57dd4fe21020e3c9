// SPDX-License-Identifier: MIT
// The integer text rule: never crashes, the throwing and non-throwing forms agree, and every
// accepted value reads back the same from its plain decimal text.
#include "address_text.h"
#include "fuzz_check.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    using namespace zantel;
    const std::string_view Text(reinterpret_cast<const char*>(Data), Size);

    std::int32_t Value = 0;
    const bool Accepted = TryParseIntegerText(Text, Value);
    bool Threw = false;
    try {
        FUZZ_CHECK(ParseIntegerText(Text) == Value);
    } catch (const EConvertError&) {
        Threw = true;
    }
    FUZZ_CHECK(Accepted != Threw);
    if (!Accepted) return 0;

    // Only spaces may come before the number, and nothing after its last digit.
    FUZZ_CHECK(!Text.empty() && Text.back() != ' ');
    std::int32_t Again = 0;
    FUZZ_CHECK(TryParseIntegerText(std::to_string(Value), Again) && Again == Value);
    FUZZ_CHECK(TryParseIntegerText("   " + std::string(Text), Again) && Again == Value);
    return 0;
}
