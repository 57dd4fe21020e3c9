// The engine's fast reading of the common address text: four plain decimal octets. Internal to
// the engine; the full rules (address_text.h) decide every text this does not take.
#pragma once

#include "range_types.h"

namespace zantel::detail {

// Reads "a.b.c.d" at P: four octets of one to three decimal digits, each at most 255, joined by
// single "." and nothing else. On success P is moved past the fourth octet's last digit (what
// follows is the caller's to judge) and Address holds the value. Returns false, with P and
// Address unspecified, for any other text, which may still be a valid address by the full rules.
inline bool ReadPlainAddress(const unsigned char*& P, const unsigned char* End,
                             TAddress& Address) noexcept {
    TAddress Result = 0;
    for (int Shift = 24; Shift >= 0; Shift -= 8) {
        unsigned Octet = 0;
        if (End - P >= 4) {
            // Four characters at hand: the octet's length and value without a branch on each
            // digit, which random octet lengths would mispredict.
            const unsigned D0 = P[0] - 48u, D1 = P[1] - 48u, D2 = P[2] - 48u, D3 = P[3] - 48u;
            const unsigned Two = D1 <= 9, Three = Two & (D2 <= 9);
            if ((D0 > 9) | (Three & (D3 <= 9))) return false;
            // D0, D0 D1 or D0 D1 D2 by arithmetic on the 0/1 flags, not by choosing.
            Octet = D0 * (1 + 9 * Two + 90 * Three) + D1 * Two * (1 + 9 * Three) + D2 * Three;
            P += 1 + Two + Three;
        } else {
            const unsigned char* const Digits = P;
            while (P != End && P - Digits < 3 && static_cast<unsigned>(*P - 48u) < 10)
                Octet = Octet * 10 + (*P++ - 48u);
            if (P == Digits || (P != End && static_cast<unsigned>(*P - 48u) < 10)) return false;
        }
        if (Octet > 255) return false;
        Result |= static_cast<TAddress>(Octet) << Shift;
        if (Shift > 0) {
            if (P == End || *P != '.') return false;
            ++P;
        }
    }
    Address = Result;
    return true;
}

} // namespace zantel::detail
