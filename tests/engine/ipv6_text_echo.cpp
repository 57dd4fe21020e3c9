// SPDX-License-Identifier: MIT
// Reads one IPv6 address text per line from standard input and writes, per line, the value as
// 32 hexadecimal digits and the written form, or "bad": the engine's side of the comparison
// with Python's ipaddress (ipv6_text_check.py).
#include "address_text.h"

#include <cinttypes>
#include <cstdio>
#include <iostream>
#include <string>

int main() {
    std::string Line;
    while (std::getline(std::cin, Line)) {
        zantel::TAddress6 Address;
        if (!zantel::TryStrToAddr(Line, Address)) {
            std::printf("bad\n");
            continue;
        }
        std::printf("%016" PRIx64 "%016" PRIx64 " %s\n", Address.High, Address.Low,
                    zantel::AddrToStr(Address).c_str());
    }
    return 0;
}
