// SPDX-License-Identifier: MIT
// The IPv6 text: never crashes, the throwing and non-throwing forms agree, the reading agrees
// with a literal one (split at every ":", as the RFC 4291 grammar reads), and the written form
// is the literal RFC 5952 text (as the portable writing writes it), which reads back to the same
// address in any letter case.
#include "address_text.h"
#include "fuzz_check.h"

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

using zantel::TAddress6;

std::vector<std::string> Split(const std::string& Text, char Separator) {
    std::vector<std::string> Parts(1);
    for (const char C : Text) {
        if (C == Separator)
            Parts.emplace_back();
        else
            Parts.back() += C;
    }
    return Parts;
}

// One to MaxDigits characters, each one of Digits.
bool IsNumber(const std::string& Part, std::size_t MaxDigits, const char* Digits) {
    if (Part.empty() || Part.size() > MaxDigits) return false;
    for (const char C : Part)
        if (C == 0 || !std::strchr(Digits, C)) return false;
    return true;
}

// The literal reading: split at ":", the last part may be a dotted quad (two groups), an empty
// part inside stands for the missing groups, and an empty first or last part only as half of
// a "::".
bool ReferenceStrToAddr6(std::string_view Text, TAddress6& Address) {
    std::vector<std::string> Parts = Split(std::string(Text), ':');
    if (Parts.size() < 3) return false;
    if (Parts.back().find('.') != std::string::npos) {
        const std::vector<std::string> Octets = Split(Parts.back(), '.');
        if (Octets.size() != 4) return false;
        unsigned Quad[4];
        for (std::size_t I = 0; I < 4; ++I) {
            if (!IsNumber(Octets[I], 3, "0123456789")) return false;
            if (Octets[I].size() > 1 && Octets[I][0] == '0') return false;
            Quad[I] = static_cast<unsigned>(std::stoul(Octets[I]));
            if (Quad[I] > 255) return false;
        }
        char High[8], Low[8];
        std::snprintf(High, sizeof High, "%x", Quad[0] << 8 | Quad[1]);
        std::snprintf(Low, sizeof Low, "%x", Quad[2] << 8 | Quad[3]);
        Parts.back() = High;
        Parts.emplace_back(Low);
    }
    if (Parts.size() > 9) return false;
    std::size_t Skip = 0; // the empty inner part, 0 for none
    for (std::size_t I = 1; I + 1 < Parts.size(); ++I) {
        if (!Parts[I].empty()) continue;
        if (Skip != 0) return false;
        Skip = I;
    }
    std::vector<std::string> Groups;
    if (Skip != 0) {
        std::size_t Before = Skip, After = Parts.size() - Skip - 1;
        if (Parts.front().empty() && --Before != 0) return false;
        if (Parts.back().empty() && --After != 0) return false;
        if (Before + After > 7) return false;
        Groups.assign(Parts.begin() + static_cast<std::ptrdiff_t>(Skip - Before),
                      Parts.begin() + static_cast<std::ptrdiff_t>(Skip));
        Groups.insert(Groups.end(), 8 - Before - After, "0");
        Groups.insert(Groups.end(), Parts.begin() + static_cast<std::ptrdiff_t>(Skip + 1),
                      Parts.begin() + static_cast<std::ptrdiff_t>(Skip + 1 + After));
    } else {
        if (Parts.size() != 8) return false;
        Groups = Parts;
    }
    TAddress6 Result;
    for (std::size_t I = 0; I < 8; ++I) {
        if (!IsNumber(Groups[I], 4, "0123456789abcdefABCDEF")) return false;
        std::uint64_t& Half = I < 4 ? Result.High : Result.Low;
        Half = Half << 16 | std::stoul(Groups[I], nullptr, 16);
    }
    Address = Result;
    return true;
}

// The literal RFC 5952 text: every group by printf, the first longest run of two or more zero
// groups replaced by "::", and the IPv4-mapped prefix with a dotted quad.
std::string ReferenceAddrToStr(TAddress6 Address) {
    unsigned Groups[8];
    for (int I = 0; I < 8; ++I)
        Groups[I] =
            static_cast<unsigned>((I < 4 ? Address.High : Address.Low) >> (48 - 16 * (I % 4))) &
            0xFFFF;
    char Text[64];
    if (Address.High == 0 && Groups[4] == 0 && Groups[5] == 0xFFFF) {
        std::snprintf(Text, sizeof Text, "::ffff:%u.%u.%u.%u", Groups[6] >> 8, Groups[6] & 0xFF,
                      Groups[7] >> 8, Groups[7] & 0xFF);
        return Text;
    }
    int BestStart = -1, BestLength = 0;
    for (int Start = 0; Start < 8; ++Start) {
        int Length = 0;
        while (Start + Length < 8 && Groups[Start + Length] == 0)
            ++Length;
        if (Length >= 2 && Length > BestLength) {
            BestStart = Start;
            BestLength = Length;
        }
    }
    std::string Result;
    for (int I = 0; I < 8; ++I) {
        if (I == BestStart) {
            Result += "::";
            I += BestLength - 1;
            continue;
        }
        if (!Result.empty() && Result.back() != ':') Result += ':';
        std::snprintf(Text, sizeof Text, "%x", Groups[I]);
        Result += Text;
    }
    return Result;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    using namespace zantel;
    const std::string_view Text(reinterpret_cast<const char*>(Data), Size);

    TAddress6 Address;
    const bool Accepted = TryStrToAddr(Text, Address);
    bool Threw = false;
    try {
        FUZZ_CHECK(StrToAddr6(Text) == Address);
    } catch (const EConvertError&) {
        Threw = true;
    }
    FUZZ_CHECK(Accepted != Threw);
    TAddress6 Reference;
    FUZZ_CHECK(ReferenceStrToAddr6(Text, Reference) == Accepted);
    if (Accepted) FUZZ_CHECK(Reference == Address);

    // Every address, read or not: the bytes themselves as an address, written and read back.
    if (!Accepted) {
        Address = {};
        for (std::size_t I = 0; I < Size && I < 16; ++I)
            (I < 8 ? Address.High : Address.Low) |= std::uint64_t{Data[I]} << (56 - 8 * (I % 8));
    }
    const std::string Written = AddrToStr(Address);
    FUZZ_CHECK(Written == ReferenceAddrToStr(Address));
    char Portable[MaxAddr6TextLength];
    FUZZ_CHECK(std::string(Portable, detail::WriteAddr6Portable(Address, Portable)) == Written);
    FUZZ_CHECK(Written.size() <= MaxAddr6TextLength);
    TAddress6 Again;
    FUZZ_CHECK(TryStrToAddr(Written, Again) && Again == Address);
    std::string Upper = Written;
    for (char& C : Upper)
        C = static_cast<char>(std::toupper(static_cast<unsigned char>(C)));
    FUZZ_CHECK(TryStrToAddr(Upper, Again) && Again == Address);
    return 0;
}
