// zantel-cli's ipset and nft output loaded into the kernel by the real ipset and nft, inside a
// fresh network namespace (unshare -n, as root), and listed back: the set the firewall holds
// is exactly the result. Where no namespace can be made the tests say why and are skipped.
#include "cli_runner.h"

#include <random>
#include <sstream>
#include <string>
#include <unistd.h>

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
    // for the one family -6 asks for.
    void ExpectLoadedSets(const std::string& Name, const std::string& Command,
                          const std::string& Input) {
        const TRun Expected = Run(Command, Input);
        ASSERT_EQ(Expected.Status, 0) << Name << ": " << Expected.Err;
        const bool Only6 = Command.find(" -6") != std::string::npos;
        const TRun Ipset = Run(Command + " --formato ipset --nome lista", Input);
        ASSERT_EQ(Ipset.Status, 0) << Name;
        std::string Members;
        for (const std::string Set : {"lista", "lista-v6"})
            if (Ipset.Out.find("create " + Set + " ") != std::string::npos)
                Members += IpsetMembers(Ipset.Out, Set);
        EXPECT_EQ(AsRanges(Members), Expected.Out) << Name << ", ipset";
        EXPECT_EQ(Ipset.Out.find("create lista-v6 ") != std::string::npos,
                  !Only6 && Expected.Out.find(':') != std::string::npos)
            << Name << ", ipset: " << Ipset.Out;
        const TRun Nft = Run(Command + " --formato nft --nome lista", Input);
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

} // namespace
} // namespace zantel::testing_support
