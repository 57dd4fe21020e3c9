// SPDX-License-Identifier: MIT
// Writes a seeded, reproducible range list for the benchmarks:
//   zantel-generate KIND LINES [SEED] > list.txt
// KIND: mixed (60% single addresses, 25% prefix blocks /20 to /32, 15% ranges of 2 to 1024),
// singles, blocks, sorted and reverse (mixed, ordered by first address), bad (lines that fail to
// read); mixed6 (IPv6: 60% single addresses, 25% prefix blocks /32 to /128, 15% ranges of 2 to
// 1024, under 4096 /32 prefixes of 2000::/3), mixed46 (mixed and mixed6 lines, half each) and
// country (prefix blocks /12 to /24 in 48 /8s, weighted as a registry's allocations to one
// country are: most /24 to /20, a few large).
// The generator is its own (splitmix64), so the same seed gives the same list everywhere.
#include "list_generator.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

using namespace zantel::bench;

int main(int Argc, char** Argv) {
    if (Argc < 3) {
        std::fprintf(
            stderr,
            "usage: %s mixed|singles|blocks|sorted|reverse|bad|mixed6|mixed46|country LINES "
            "[SEED]\n",
            Argv[0]);
        return 2;
    }
    const std::string_view Kind = Argv[1];
    const std::uint64_t Lines = std::strtoull(Argv[2], nullptr, 10);
    TRandom Random{Argc > 3 ? std::strtoull(Argv[3], nullptr, 10) : 20240601u};
    static char Buffer[1 << 20];
    std::setvbuf(stdout, Buffer, _IOFBF, sizeof Buffer);

    if (Kind == "mixed" || Kind == "singles" || Kind == "blocks") {
        for (std::uint64_t I = 0; I < Lines; ++I)
            WriteItem(Kind == "mixed"     ? MakeMixed(Random)
                      : Kind == "singles" ? MakeItem(Random, TForm::Single)
                                          : MakeItem(Random, TForm::Block),
                      stdout);
    } else if (Kind == "sorted" || Kind == "reverse") {
        std::vector<TItem> Items(Lines);
        for (TItem& Item : Items)
            Item = MakeMixed(Random);
        std::sort(Items.begin(), Items.end(),
                  [](const TItem& A, const TItem& B) { return A.First < B.First; });
        if (Kind == "reverse") std::reverse(Items.begin(), Items.end());
        for (const TItem& Item : Items)
            WriteItem(Item, stdout);
    } else if (Kind == "mixed6" || Kind == "mixed46") {
        for (std::uint64_t I = 0; I < Lines; ++I) {
            const std::string Text =
                Kind == "mixed6" ? ItemText6(MakeMixed6(Random)) : MixedText46(Random);
            std::fwrite(Text.data(), 1, Text.size(), stdout);
        }
    } else if (Kind == "country") {
        // Weights in thousandths of the lengths /12 to /24.
        constexpr std::uint32_t Weights[] = {5, 5, 10, 10, 50, 30, 40, 60, 90, 100, 180, 120, 300};
        std::uint32_t Eights[48];
        for (std::uint32_t& Eight : Eights)
            Eight = 1 + Random.Below(223);
        for (std::uint64_t I = 0; I < Lines; ++I) {
            std::uint32_t Pick = Random.Below(1000), Length = 12;
            while (Pick >= Weights[Length - 12])
                Pick -= Weights[Length++ - 12];
            const std::uint32_t Address = (Eights[Random.Below(48)] << 24) |
                                          (static_cast<std::uint32_t>(Random.Next() >> 40));
            WriteItem({TForm::Block, Address & ~(0xFFFFFFFFu >> Length), Length}, stdout);
        }
    } else if (Kind == "bad") {
        for (std::uint64_t I = 0; I < Lines; ++I)
            WriteBadLine(Random, stdout);
    } else {
        std::fprintf(stderr, "%s: unknown kind '%s'\n", Argv[0], Argv[1]);
        return 2;
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
