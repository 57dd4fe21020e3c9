// SPDX-License-Identifier: MIT
// Writes a seeded web-server log for the filtrar benchmark:
//   zantel-generate-log LINES [SEED] > access.log
// Each line (about 112 bytes) starts with the client's address and holds another after
// "xff=". One line in ten starts with an IPv6 address of 2001:db8::/32. Of the IPv4 clients,
// one in five lies in one of the first 100 items of `zantel-generate mixed N SEED` (so in both
// benchmark lists, the 100-item one and the 385k-item one, made with the same seed), one in
// five in one of its first 385,000 items, the rest anywhere.
#include "list_generator.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace zantel::bench;

namespace {

// An address within Item.
std::uint32_t Within(const TItem& Item, TRandom& Random) {
    switch (Item.Form) {
    case TForm::Single:
        return Item.First;
    case TForm::Block:
        return Item.First +
               (Item.Second == 32 ? 0 : Random.Below(std::uint64_t{1} << (32 - Item.Second)));
    case TForm::Range:
        return Item.First + Random.Below(std::uint64_t{Item.Second} - Item.First + 1);
    }
    return Item.First;
}

} // namespace

int main(int Argc, char** Argv) {
    if (Argc < 2) {
        std::fprintf(stderr, "usage: %s LINES [SEED]\n", Argv[0]);
        return 2;
    }
    const std::uint64_t Lines = std::strtoull(Argv[1], nullptr, 10);
    const std::uint64_t Seed = Argc > 2 ? std::strtoull(Argv[2], nullptr, 10) : 20240601u;
    // The items of the lists, as zantel-generate makes them.
    TRandom ListRandom{Seed};
    std::vector<TItem> Items(385000);
    for (TItem& Item : Items)
        Item = MakeMixed(ListRandom);
    TRandom Random{Seed ^ 0x5EED};
    static char Buffer[1 << 20];
    std::setvbuf(stdout, Buffer, _IOFBF, sizeof Buffer);
    static const char* const Paths[] = {
        "/",      "/index.html",    "/img/logo.png", "/api/v1/items",
        "/login", "/static/app.js", "/favicon.ico"};
    static const char* const Agents[] = {"curl/8.5.0", "Mozilla/5.0", "Wget/1.21", "-"};
    for (std::uint64_t Line = 0; Line < Lines; ++Line) {
        char Client[48], Forwarded[16];
        const std::uint32_t Roll = Random.Below(100);
        if (Roll < 10) {
            *WriteAddress6(0x20010DB800000000u | Random.Below(65536), Random.Next(), Client) = 0;
        } else {
            const std::uint32_t Pick = Random.Below(100);
            const std::uint32_t Address = Pick < 20 ? Within(Items[Random.Below(100)], Random)
                                          : Pick < 40
                                              ? Within(Items[Random.Below(Items.size())], Random)
                                              : static_cast<std::uint32_t>(Random.Next() >> 32);
            *WriteAddress(Address, Client) = 0;
        }
        *WriteAddress(static_cast<std::uint32_t>(Random.Next() >> 32), Forwarded) = 0;
        std::printf("%s - - [18/Dec/2026:06:%02u:%02u +0000] \"GET %s HTTP/1.1\" %u %u \"%s\" "
                    "xff=%s\n",
                    Client, Random.Below(60), Random.Below(60), Paths[Random.Below(7)],
                    Random.Below(10) < 8 ? 200u : 404u, Random.Below(100000),
                    Agents[Random.Below(4)], Forwarded);
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
