// SPDX-License-Identifier: MIT
// Writes a seeded, reproducible range list for the benchmarks:
//   zantel-generate KIND LINES [SEED] > list.txt
// KIND: mixed (60% single addresses, 25% prefix blocks /20 to /32, 15% ranges of 2 to 1024),
// singles, blocks, sorted and reverse (mixed, ordered by first address), bad (lines that fail to
// read); mixed6 (IPv6: 60% single addresses, 25% prefix blocks /32 to /128, 15% ranges of 2 to
// 1024, under 4096 /32 prefixes of 2000::/3) and mixed46 (mixed and mixed6 lines, half each).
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
            "usage: %s mixed|singles|blocks|sorted|reverse|bad|mixed6|mixed46 LINES [SEED]\n",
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
    } else if (Kind == "bad") {
        for (std::uint64_t I = 0; I < Lines; ++I)
            WriteBadLine(Random, stdout);
    } else {
        std::fprintf(stderr, "%s: unknown kind '%s'\n", Argv[0], Argv[1]);
        return 2;
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
