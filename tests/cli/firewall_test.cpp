// SPDX-License-Identifier: MIT
// zantel-cli's ipset and nft output loaded into the kernel by the real ipset and nft, inside a
// fresh network namespace (unshare -n, as root), and listed back: the set the firewall holds
// is exactly the result. Where no namespace can be made the tests say why and are skipped.
#include "cli_runner.h"

#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace zantel::testing_support {
namespace {

class RealFirewall : public CliScratch {
protected:
    void SetUp() override {
        CliScratch::SetUp();
        if (::geteuid() != 0) GTEST_SKIP() << "a network namespace needs root (unshare -n)";
        for (const char* Tool : {"unshare", "ipset", "nft"})
            if (Shell(std::string("command -v ") + Tool).Status != 0)
                GTEST_SKIP() << Tool << " is not installed (scripts/install-deps.sh firewall)";
        const TRun Namespace = Shell("unshare -n true");
        if (Namespace.Status != 0)
            GTEST_SKIP() << "no network namespace can be made here: " << Namespace.Err;
    }

    // The set a firewall holds, written as optimised "a - b" lines by zantel-cli from the
    // items the firewall lists (one per line).
    std::string AsRanges(const std::string& Items) {
        const TRun Ranges = Run("optimizar", Items);
        EXPECT_EQ(Ranges.Status, 0) << Ranges.Err;
        return Ranges.Out;
    }

    // Loads an `ipset restore` file into a new namespace and lists set Name: its members.
    std::string IpsetMembers(const std::string& Restore, const std::string& Name) {
        File("set.ipset", Restore);
        const TRun Listed =
            Shell("unshare -n sh -c 'ipset restore < set.ipset && ipset list " + Name + "'");
        EXPECT_EQ(Listed.Status, 0) << Listed.Err;
        const std::size_t Members = Listed.Out.find("Members:\n");
        EXPECT_NE(Members, std::string::npos) << Listed.Out;
        return Members == std::string::npos ? "" : Listed.Out.substr(Members + 9);
    }

    // Loads an `nft -f` file into a new namespace and lists the set Name of table inet zantel:
    // its elements, one per line.
    std::string NftElements(const std::string& Script, const std::string& Name) {
        File("set.nft", Script);
        const TRun Listed =
            Shell("unshare -n sh -c 'nft -f set.nft && nft list set inet zantel " + Name + "'");
        EXPECT_EQ(Listed.Status, 0) << Listed.Err;
        const std::size_t Open = Listed.Out.find("elements = {");
        if (Open == std::string::npos) return "";
        const std::size_t Close = Listed.Out.find('}', Open);
        std::string Elements = Listed.Out.substr(Open + 12, Close - Open - 12);
        for (char& C : Elements)
            if (C == ',') C = '\n';
        return Elements;
    }

    // The result of Command in each firewall, its sets of both families listed one after
    // another, equals its "a - b" lines: lista for IPv4 and lista-v6 for IPv6, or lista alone
    // for the one family -6 asks for. Shape is given to the firewall formats alone.
    void ExpectLoadedSets(const std::string& Name, const std::string& Command,
                          const std::string& Input, const std::string& Shape = "") {
        const TRun Expected = Run(Command, Input);
        ASSERT_EQ(Expected.Status, 0) << Name << ": " << Expected.Err;
        const bool Only6 = Command.find(" -6") != std::string::npos;
        const TRun Ipset = Run(Command + " --formato ipset --nome lista " + Shape, Input);
        ASSERT_EQ(Ipset.Status, 0) << Name;
        std::string Members;
        for (const std::string Set : {"lista", "lista-v6"})
            if (Ipset.Out.find("create " + Set + " ") != std::string::npos)
                Members += IpsetMembers(Ipset.Out, Set);
        EXPECT_EQ(AsRanges(Members), Expected.Out) << Name << ", ipset";
        EXPECT_EQ(Ipset.Out.find("create lista-v6 ") != std::string::npos, !Only6)
            << Name << ", ipset: " << Ipset.Out;
        const TRun Nft = Run(Command + " --formato nft --nome lista " + Shape, Input);
        ASSERT_EQ(Nft.Status, 0) << Name;
        std::string Elements;
        for (const std::string Set : {"lista", "lista-v6"})
            if (Nft.Out.find("add set inet zantel " + Set + " ") != std::string::npos)
                Elements += NftElements(Nft.Out, Set) + "\n";
        EXPECT_EQ(AsRanges(Elements), Expected.Out) << Name << ", nft";
    }

    // The result of Command in each firewall equals its "a - b" lines.
    void ExpectLoaded(const std::string& Name, const std::string& Command,
                      const std::string& Input = "") {
        const TRun Expected = Run(Command, Input);
        ASSERT_EQ(Expected.Status, 0) << Name << ": " << Expected.Err;
        const TRun Ipset = Run(Command + " --formato ipset --nome lista", Input);
        ASSERT_EQ(Ipset.Status, 0) << Name;
        EXPECT_EQ(AsRanges(IpsetMembers(Ipset.Out, "lista")), Expected.Out) << Name << ", ipset";
        const TRun Nft = Run(Command + " --formato nft --nome lista", Input);
        ASSERT_EQ(Nft.Status, 0) << Name;
        EXPECT_EQ(AsRanges(NftElements(Nft.Out, "lista")), Expected.Out) << Name << ", nft";
    }
};

// Blocks of chosen lengths, and fewer lengths, hold the same addresses once loaded.
TEST_F(RealFirewall, ShapedBlocks) {
    const std::string Input = "10.0.0.0/8\n10.200.0.1-10.200.3.7\n192.0.2.0/25\n0.0.0.0\n"
                              "2001:db8::/40\n2001:db8:ff00::1-2001:db8:ff00::80\n"
                              "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ff00/120\n";
    for (const char* const Shape :
         {"--prefixo-min 12 --prefixo-min-v6 44", "--prefixos 16,24,30 --prefixos-v6 48,64,124",
          "--reduzir 50", "--reduzir-entradas 500"})
        ExpectLoadedSets(Shape, "optimizar", Input, Shape);
}

TEST_F(RealFirewall, SmallListsAtTheEndsOfTheSpace) {
    File("ends.txt", "0.0.0.0\n255.255.255.255\n");
    File("all.txt", "0.0.0.0/0\n");
    const struct {
        const char* Name;
        const char* Command;
        const char* Input;
    } Cases[] = {
        {"whole space", "optimizar", "0.0.0.0/0\n"},
        {"lower half", "optimizar", "0.0.0.0/1\n"},
        {"upper half", "optimizar", "128.0.0.0/1\n"},
        {"single addresses at both ends", "optimizar", "0.0.0.0\n255.255.255.255\n"},
        {"adjacent blocks", "optimizar", "10.0.0.0/25\n10.0.0.128/25\n10.0.1.0/24\n"},
        {"ranges at the ends", "optimizar",
         "0.0.0.1 - 0.0.0.6\n255.255.255.250 - 255.255.255.255\n"},
        {"all but the ends", "subtrair all.txt ends.txt", ""},
        {"nothing", "optimizar", ""},
        {"reserved ranges only", "inverter --sem-reservados", "10.0.0.0/8\n"},
    };
    for (const auto& Case : Cases)
        ExpectLoaded(Case.Name, Case.Command, Case.Input);
}

// IPv6 and both families: the sets of each family (lista and lista-v6, or lista alone with -6)
// listed back hold the result's lines of that family.
TEST_F(RealFirewall, IPv6AndBothFamilies) {
    const std::string Top = "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff";
    File("ends6.txt", "::\n" + Top + "\n");
    File("all6.txt", "::/0\n");
    const struct {
        const char* Name;
        std::string Command;
        std::string Input;
    } Cases[] = {
        {"whole IPv6 space", "optimizar", "::/0\n"},
        {"lower IPv6 half", "optimizar", "::/1\n"},
        {"upper IPv6 half", "optimizar", "8000::/1\n"},
        {"single IPv6 addresses at both ends", "optimizar", "::\n" + Top + "\n"},
        {"adjacent IPv6 blocks", "optimizar", "2001:db8::/33\n2001:db8:8000::/33\n2001:db9::/32\n"},
        {"IPv6 ranges at the ends", "optimizar",
         "::1 - ::6\nffff:ffff:ffff:ffff:ffff:ffff:ffff:fffa - " + Top + "\n"},
        {"IPv4-mapped addresses", "optimizar", "::ffff:0.0.0.0/96\n::ffff:10.0.0.1\n"},
        {"all of IPv6 but the ends", "subtrair all6.txt ends6.txt", ""},
        {"both families at the ends", "optimizar",
         "0.0.0.0\n::\n255.255.255.255\n" + Top + "\n10.0.0.0/8\n2001:db8::/32\n"},
        {"both whole spaces", "optimizar", "0.0.0.0/0\n::/0\n"},
        {"both families inverted", "inverter", "0.0.0.0\n" + Top + "\n"},
        {"-6 of both families", "optimizar -6", "10.0.0.0/8\n2001:db8::/32\n"},
    };
    for (const auto& Case : Cases)
        ExpectLoadedSets(Case.Name, Case.Command, Case.Input);
}

TEST_F(RealFirewall, AHundredThousandRanges) {
    // Disjoint, non-adjacent items, so that the result holds exactly 100,000 ranges: single
    // addresses, aligned blocks and unaligned ranges across the whole space.
    std::mt19937 Random(100000);
    std::ostringstream List;
    const auto Dotted = [](std::uint64_t A) {
        return std::to_string(A >> 24) + "." + std::to_string(A >> 16 & 255) + "." +
               std::to_string(A >> 8 & 255) + "." + std::to_string(A & 255);
    };
    for (std::uint64_t I = 0; I < 100000; ++I) {
        const std::uint64_t Base = I * 40000 + Random() % 20000;
        if (I % 3 == 0) {
            List << Dotted(Base) << "\n";
        } else if (I % 3 == 1) {
            const auto Length = static_cast<unsigned>(22 + Random() % 11);
            List << Dotted(Base & ~((std::uint64_t{1} << (32 - Length)) - 1)) << "/" << Length
                 << "\n";
        } else {
            List << Dotted(Base) << " - " << Dotted(Base + 1 + Random() % 300) << "\n";
        }
    }
    File("big.txt", List.str());
    const TRun Count = Run("contar --formato csv big.txt");
    ASSERT_NE(Count.Out.find("\nbig.txt,ipv4,100000,0,0,100000,100000,"), std::string::npos)
        << Count.Out;
    ExpectLoaded("100,000 ranges", "optimizar big.txt");
}

// The words of the installed nft's parser (its token names, kept in libnftables for its
// messages): each is a set name that nft loads as zantel-cli writes it, or that --nome refuses
// with a message naming it.
TEST_F(RealFirewall, NftKeywordsAsSetNames) {
    const TRun Words = Shell("strings \"$(ldd \"$(command -v nft)\" | sed -n 's/.*libnftables[^ ]* "
                             "=> \\([^ ]*\\).*/\\1/p')\" "
                             "| sed -n 's/^\"\\([a-z][a-z0-9_-]*\\)\"$/\\1/p' | sort -u");
    std::istringstream Lines(Words.Out);
    std::vector<std::string> Accepted;
    std::size_t Refused = 0, Total = 0;
    for (std::string Word; std::getline(Lines, Word); ++Total) {
        const TRun Result = Run("optimizar --formato nft --nome " + Word + " -o " + Word + ".nft",
                                "192.0.2.1\n2001:db8::1\n");
        if (Result.Status == 0) {
            Accepted.push_back(Word);
            continue;
        }
        ++Refused;
        EXPECT_EQ(Result.Status, 2) << Word;
        EXPECT_NE(Result.Err.find("'" + Word + "' como palavra reservada"), std::string::npos)
            << Word << ": " << Result.Err;
    }
    ASSERT_GT(Total, 200u) << "the word list of nft's parser was not found: " << Words.Err;
    EXPECT_GT(Refused, 0u);
    std::string Check = "for Word in";
    for (const std::string& Word : Accepted)
        Check += " " + Word;
    Check += "; do nft -c -f $Word.nft >/dev/null 2>&1 || echo $Word; done";
    const TRun Loaded = Shell("unshare -n sh -c '" + Check + "'");
    EXPECT_EQ(Loaded.Out, "") << "names that nft refuses";
    // The refusal is nft's alone: ipset takes such a name.
    EXPECT_EQ(Run("optimizar --formato ipset --nome set -4", "192.0.2.1\n").Status, 0);
}

// Disjoint single addresses, none next to another: Count entries in the result.
std::string SpacedAddresses(std::uint64_t Count) {
    std::string List;
    List.reserve(Count * 14);
    for (std::uint64_t I = 0; I < Count; ++I) {
        const std::uint64_t A = (std::uint64_t{10} << 24) + 2 * I;
        List += std::to_string(A >> 24) + "." + std::to_string(A >> 16 & 255) + "." +
                std::to_string(A >> 8 & 255) + "." + std::to_string(A & 255) + "\n";
    }
    return List;
}

// A scheduled job: day 1's file loaded, then day 2's over it, in one new namespace. Whatever
// day 1 held, the sets then hold exactly day 2's result, and no other set is left behind.
TEST_F(RealFirewall, ReloadLeavesExactlyTheNewList) {
    const std::string Million = SpacedAddresses(1000000);
    const std::vector<std::string> Both = {"ipset", "nft"};
    const struct {
        const char* Name;
        std::string Day1, Day2;
        std::vector<std::string> Formats;
        std::string Options = "";
        std::string Set = "lista";
    } Cases[] = {
        {"growth", "10.0.0.1\n", SpacedAddresses(5000) + "2001:db8::/48\n", Both},
        {"shrinkage", SpacedAddresses(5000) + "2001:db8::/48\n2001:db9::1\n", "10.0.0.1\n", Both},
        {"a family dropping out", "1.2.3.4\n::1\n", "5.6.7.8\n", Both},
        {"a family appearing", "5.6.7.8\n", "1.2.3.4\n::1\n", Both},
        {"both families emptied", "1.2.3.4\n::1\n", "# nothing today\n", Both},
        {"a million entries replaced by one", Million, "192.0.2.1\n", Both},
        // nft lists a set of a million intervals in 90 s here (200,000 in 9 s): its load
        // does not depend on the set's size as ipset's did, and the million stays with ipset.
        {"one entry replaced by a million", "192.0.2.1\n", Million, {"ipset"}},
        {"one entry replaced by 200,000", "192.0.2.1\n", SpacedAddresses(200000), {"nft"}},
        {"the longest names, IPv4 alone", "10.0.0.0/8\n", "10.0.0.0/9\n", Both, "-4",
         std::string(31, 'z')},
        {"the longest names of both families", "10.0.0.0/8\n::/1\n", "10.0.0.0/9\n::/2\n", Both, "",
         std::string(28, 'r')},
    };
    for (const auto& Case : Cases) {
        File("day1.txt", Case.Day1);
        File("day2.txt", Case.Day2);
        const TRun Expected = Run("optimizar " + Case.Options + " day2.txt");
        ASSERT_EQ(Expected.Status, 0) << Case.Name << ": " << Expected.Err;
        const bool Only4 = Case.Options == "-4";
        const std::string Sets = Only4 ? Case.Set : Case.Set + " " + Case.Set + "-v6";
        for (const std::string& Format : Case.Formats) {
            for (const std::string Day : {"day1", "day2"})
                ASSERT_EQ(Run("optimizar " + Case.Options + " --formato " + Format + " --nome " +
                              Case.Set + " " + Day + ".txt -o " + Day + "." + Format)
                              .Status,
                          0)
                    << Case.Name;
            std::string Load, List;
            if (Format == "ipset") {
                Load = "ipset restore < day1.ipset && ipset restore < day2.ipset";
                List = "for Set in " + Sets +
                       "; do ipset list \\$Set | sed '1,/^Members:/d'; done; ipset list -n >&2";
            } else {
                Load = "nft -f day1.nft && nft -f day2.nft";
                // One element per line, as nft lists them within "elements = { ... }".
                List = "for Set in " + Sets +
                       "; do nft list set inet zantel \\$Set | tr -d '\\t ' | tr ',' '\\n' | "
                       "sed -n '/^elements={/,/}/{s/^elements={//; s/}$//; /./p}'; done; "
                       "nft list sets | sed -n 's/^\\t*set \\(.*\\) {$/\\1/p' >&2";
            }
            const TRun Loaded = Shell("unshare -n sh -c \"" + Load + " && { " + List + "; }\"");
            ASSERT_EQ(Loaded.Status, 0) << Case.Name << ", " << Format << ": " << Loaded.Err;
            EXPECT_EQ(AsRanges(Loaded.Out), Expected.Out) << Case.Name << ", " << Format;
            std::string Listed = Loaded.Err;
            for (char& C : Listed)
                if (C == '\n') C = ' ';
            EXPECT_EQ(Listed, Sets + " ") << Case.Name << ", " << Format << ": the sets left";
        }
    }
}

} // namespace
} // namespace zantel::testing_support
