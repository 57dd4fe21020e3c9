// SPDX-License-Identifier: MIT
// End-to-end tests of zantel-cli on IPv6 and on lists of both families: each command and
// format at the ends of both spaces, -4 and -6, and Python's ipaddress as an independent
// reading of a large random list.
#include "cli_runner.h"

#include <algorithm>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>

namespace zantel::testing_support {
namespace {

// The highest IPv6 address, 2^128 - 1, and the one below it, spelled as the tool prints them, so
// they serve both as input and inside expected output.
const std::string Top6 = "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff";
const std::string Below6 = "ffff:ffff:ffff:ffff:ffff:ffff:ffff:fffe";
// Held as text because the value is one more than an unsigned 128-bit integer can hold.
const std::string Count6 = "340282366920938463463374607431768211456"; // 2^128

// Fixture with the small lists the tests name in their commands. GoogleTest makes a new fixture
// for each test, so SetUp writes these files again each time, and a test can add its own files
// without affecting the next one.
class Families : public CliScratch {
protected:
    void SetUp() override {
        // The base class goes first, before any File call that relies on its preparation.
        CliScratch::SetUp();
        File("all4.txt", "0.0.0.0/0\n");
        File("all6.txt", "::/0\n");
        File("ends4.txt", "0.0.0.0\n255.255.255.255\n");
        File("ends6.txt", "::\n" + Top6 + "\n");
        // Both families, interleaved, at the ends of both spaces.
        File("both.txt", Top6 + "\n255.255.255.255\n::\n0.0.0.0\n");
        // Holds no IPv4 on purpose: inverting it must give IPv6 ranges only, not the whole IPv4
        // space as the inverse of nothing.
        File("doc6.txt", "2001:db8::/32\n");
        File("empty.txt", "");
    }
};

TEST_F(Families, OptimizeAndInvert) {
    Expect({
        {"adjacent IPv6 blocks join", "optimizar", "2001:db8:8000::/33\n2001:db8::/33\n",
         "2001:db8:: - 2001:db8:ffff:ffff:ffff:ffff:ffff:ffff\n", "", 0},
        {"IPv4 first, each family in its own space", "optimizar",
         "2001:db8::1\n10.0.0.1\n::ffff:10.0.0.1\n10.0.0.2\n",
         "10.0.0.1 - 10.0.0.2\n::ffff:10.0.0.1 - ::ffff:10.0.0.1\n2001:db8::1 - 2001:db8::1\n", "",
         0},
        {"both ends of both spaces", "optimizar both.txt", "",
         "0.0.0.0 - 0.0.0.0\n255.255.255.255 - 255.255.255.255\n:: - ::\n" + Top6 + " - " + Top6 +
             "\n",
         "", 0},
        {"the whole IPv6 space as blocks", "optimizar --cidr all6.txt both.txt", "",
         "0.0.0.0/32\n255.255.255.255/32\n::/0\n", "", 0},
        {"inverting the ends of both spaces", "inverter both.txt", "",
         "0.0.0.1 - 255.255.255.254\n::1 - " + Below6 + "\n", "", 0},
        {"inverting the whole IPv6 space", "inverter all6.txt", "", "", "", 0},
        {"a family without entries is not inverted", "inverter doc6.txt", "",
         ":: - 2001:db7:ffff:ffff:ffff:ffff:ffff:ffff\n2001:db9:: - " + Top6 + "\n", "", 0},
        {"inverting the lowest and highest IPv6 halves", "inverter", "::/1\n",
         "8000:: - " + Top6 + "\n", "", 0},
        {"IPv6 through a pipe", "optimizar -", Top6 + "\n" + Below6 + "\n::1\n::\n",
         ":: - ::1\n" + Below6 + " - " + Top6 + "\n", "", 0},
        {"a range across the families is a bad line", "optimizar", "10.0.0.1 - ::1\n::1\n",
         "::1 - ::1\n", "Erro na linha 1\n", 1},
        {"a zone is a bad line", "optimizar", "fe80::1%eth0\n", "", "Erro na linha 1\n", 1},
        {"-4 keeps IPv4, skipping IPv6 without a report", "inverter -4 both.txt", "",
         "0.0.0.1 - 255.255.255.254\n", "", 0},
        {"-6 keeps IPv6", "inverter both.txt -6", "", "::1 - " + Below6 + "\n", "", 0},
        {"-6 of an IPv4 list is empty", "inverter -6 all4.txt", "", "", "", 0},
        {"-6 of an IPv4 list is empty, asked to fail", "optimizar -6 --erro-se-vazio all4.txt", "",
         "", "", 3},
        {"-4 still reports bad lines", "optimizar -4", "::1\nx\n10.0.0.1\n",
         "10.0.0.1 - 10.0.0.1\n", "Erro na linha 2\n", 1},
        {"IPv6 reserved ranges left out", "optimizar --sem-reservados",
         "::1\n::\nfe80::1\n2001:db8::5\nff02::1\n2606:4700::1111\n::ffff:8.8.8.8\n8.8.8.8\n",
         "8.8.8.8 - 8.8.8.8\n2606:4700::1111 - 2606:4700::1111\n", "", 0},
    });
}

TEST_F(Families, SetOperationsWorkInEachFamily) {
    File("mapped.txt", "::ffff:0.0.0.0\n");
    // IPv6 comes first here so that IPv4 leading the output shows the tool's own order and not
    // that of the file.
    File("all46.txt", "::/0\n0.0.0.0/0\n");
    // For diferenca the status is part of the answer: 1 when the sets differ, 0 when they are
    // equal. Equality is judged after the family filter, so both.txt against ends4.txt with -4
    // gives 0 although their IPv6 parts differ. "new" or + marks what only the second list has,
    // "old" what only the first has. The csv prefix stays empty when the range is not a single
    // block, as with ::1 up to the address below the top.
    Expect({
        {"subtracting at both ends of IPv6", "subtrair all6.txt ends6.txt", "",
         "::1 - " + Below6 + "\n", "", 0},
        {"subtracting in each family", "subtrair all46.txt ends4.txt ends6.txt", "",
         "0.0.0.1 - 255.255.255.254\n::1 - " + Below6 + "\n", "", 0},
        {"IPv6 takes nothing from IPv4", "subtrair both.txt all6.txt", "",
         "0.0.0.0 - 0.0.0.0\n255.255.255.255 - 255.255.255.255\n", "", 0},
        {"an IPv4-mapped address is IPv6", "subtrair ends4.txt mapped.txt", "",
         "0.0.0.0 - 0.0.0.0\n255.255.255.255 - 255.255.255.255\n", "", 0},
        {"intersecting in each family", "intersectar all46.txt both.txt", "",
         "0.0.0.0 - 0.0.0.0\n255.255.255.255 - 255.255.255.255\n:: - ::\n" + Top6 + " - " + Top6 +
             "\n",
         "", 0},
        {"the two spaces never meet", "intersectar all4.txt all6.txt", "", "", "", 0},
        {"intersecting with -6", "intersectar -6 all46.txt both.txt", "",
         ":: - ::\n" + Top6 + " - " + Top6 + "\n", "", 0},
        {"a difference in each family, IPv4 first", "diferenca both.txt all46.txt", "",
         "+ 0.0.0.1 - 255.255.255.254\n+ ::1 - " + Below6 + "\n", "", 1},
        {"the same sets in another order", "diferenca both.txt -",
         "::\n0.0.0.0\n" + Top6 + "\n255.255.255.255\n", "", "", 0},
        {"a difference in IPv6 alone", "diferenca ends6.txt all6.txt --formato csv", "",
         "side,first,last,prefix\nnew,::1," + Below6 + ",\n", "", 1},
        {"a difference as json", "diferenca doc6.txt empty.txt --formato json", "",
         "[\n{\"side\": \"old\", \"first\": \"2001:db8::\", \"last\": "
         "\"2001:db8:ffff:ffff:ffff:ffff:ffff:ffff\", \"prefix\": \"2001:db8::/32\"}\n]\n",
         "", 1},
        {"a difference left out by -4", "diferenca -4 both.txt ends4.txt", "", "", "", 0},
    });
}

TEST_F(Families, CountsPerFamily) {
    // The rows with an empty input name, or "total", merge the inputs before counting: both.txt
    // and all6.txt add up to 3 IPv6 entries but 1 range, since ::/0 covers the two ends. The lines
    // column counts lines of both families. Without its two ends the IPv6 space needs 254 blocks:
    // sizes 2^0 to 2^126 going up from ::1, which is 127 blocks, and the same 127 mirrored down
    // from the top. In the last row fe80::/10 still counts as an entry, but only the 2^96
    // addresses of the other /32 remain.
    Expect({
        {"the whole IPv6 space, exactly", "contar --formato csv all6.txt", "",
         "input,family,lines,bad_lines,skipped_lines,entries,ranges,prefix_blocks,addresses\n"
         "all6.txt,ipv6,1,0,0,1,1,1," +
             Count6 + "\n,ipv6,1,0,0,1,1,1," + Count6 + "\n",
         "", 0},
        {"all but the ends of IPv6", "contar --formato csv", "::1 - " + Below6 + "\n",
         "input,family,lines,bad_lines,skipped_lines,entries,ranges,prefix_blocks,addresses\n"
         "-,ipv6,1,0,0,1,1,254,340282366920938463463374607431768211454\n"
         ",ipv6,1,0,0,1,1,254,340282366920938463463374607431768211454\n",
         "", 0},
        {"a row per family of each input", "contar both.txt all6.txt", "",
         "ficheiro  família  linhas  com erro  ignoradas  itens  intervalos  blocos CIDR  "
         "                              endereços\n"
         "both.txt  IPv4          4         0          0      2           2            2  "
         "                                      2\n"
         "both.txt  IPv6          4         0          0      2           2            2  "
         "                                      2\n"
         "all6.txt  IPv4          1         0          0      0           0            0  "
         "                                      0\n"
         "all6.txt  IPv6          1         0          0      1           1            1  " +
             Count6 +
             "\n"
             "total     IPv4          5         0          0      2           2            2  "
             "                                      2\n"
             "total     IPv6          5         0          0      3           1            1  " +
             Count6 + "\n",
         "", 0},
        {"-4 says how many lines it skipped", "contar -4 --formato json both.txt", "",
         "{\"inputs\": [\n"
         "{\"input\": \"both.txt\", \"family\": \"ipv4\", \"lines\": 4, \"bad_lines\": 0, "
         "\"skipped_lines\": 2, \"entries\": 2, \"ranges\": 2, \"prefix_blocks\": 2, "
         "\"addresses\": \"2\"}\n"
         "],\n"
         "\"total\": [\n{\"family\": \"ipv4\", \"lines\": 4, \"bad_lines\": 0, \"skipped_lines\": "
         "2, \"entries\": 2, \"ranges\": 2, \"prefix_blocks\": 2, \"addresses\": \"2\"}\n]}\n",
         "", 0},
        {"-6 on an IPv4 list counts an empty IPv6 family", "contar -6 --formato csv ends4.txt", "",
         "input,family,lines,bad_lines,skipped_lines,entries,ranges,prefix_blocks,addresses\n"
         "ends4.txt,ipv6,2,0,2,0,0,0,0\n,ipv6,2,0,2,0,0,0,0\n",
         "", 0},
        {"reserved IPv6 ranges left out of the count", "contar --formato csv --sem-reservados",
         "fe80::/10\n2606:4700::/32\n",
         "input,family,lines,bad_lines,skipped_lines,entries,ranges,prefix_blocks,addresses\n"
         "-,ipv6,2,0,0,2,1,1,79228162514264337593543950336\n"
         ",ipv6,2,0,0,2,1,1,79228162514264337593543950336\n",
         "", 0},
    });
}

TEST_F(Families, OutputFormats) {
    // The mapped address is written last but sorts before 2001:db8::1, so the expected texts also
    // check the order. Neither six-address range is a single block: ::1 to ::6 under 2001:db8
    // splits into ::1, ::2/127, ::4/127 and ::6.
    File("mixed.txt", "10.0.0.1 - 10.0.0.6\n2001:db8::1 - 2001:db8::6\n::ffff:192.0.2.1\n");
    // The same result takes a different shape in each format. ipset gets blocks, and ::/0 as ::/1
    // and 8000::/1, while nft takes ::/0 whole and ranges as first-last. A range that is no single
    // block has an empty prefix in csv and null in json. With both families in play there are two
    // sets and the IPv6 one takes the -v6 suffix; with -6 there is one set, under the plain name.
    Expect({
        {"ipset: two sets, the IPv6 one named -v6, ::/0 as two halves",
         "optimizar --formato ipset --nome lista all6.txt ends4.txt", "",
         IpsetText("lista", "inet", "0.0.0.0\n255.255.255.255\n") +
             IpsetText("lista-v6", "inet6", "::/1\n8000::/1\n"),
         "", 0},
        {"ipset: IPv6 alone is the -v6 set", "optimizar --formato ipset mixed.txt -6", "",
         IpsetText("zantel", "inet6",
                   "::ffff:192.0.2.1\n2001:db8::1\n2001:db8::2/127\n2001:db8::4/127\n"
                   "2001:db8::6\n"),
         "", 0},
        {"ipset: an IPv6 list empties the IPv4 set", "optimizar --formato ipset ends6.txt", "",
         IpsetText("zantel", "inet", "") + IpsetText("zantel-v6", "inet6", "::\n" + Top6 + "\n"),
         "", 0},
        {"ipset: the IPv6 set emptied by -6", "inverter --formato ipset -6 all6.txt", "",
         IpsetText("zantel", "inet6", ""), "", 0},
        {"nft: both sets in the table", "optimizar --formato nft mixed.txt", "",
         "add table inet zantel\n"
         "add set inet zantel zantel { type ipv4_addr; flags interval; }\n"
         "flush set inet zantel zantel\n"
         "add element inet zantel zantel {\n\t10.0.0.1-10.0.0.6\n}\n"
         "add set inet zantel zantel-v6 { type ipv6_addr; flags interval; }\n"
         "flush set inet zantel zantel-v6\n"
         "add element inet zantel zantel-v6 {\n\t::ffff:192.0.2.1,\n\t2001:db8::1-2001:db8::6\n}\n",
         "", 0},
        {"nft: the whole IPv6 space", "optimizar --formato nft -6 --nome v6 all6.txt both.txt", "",
         "add table inet zantel\n"
         "add set inet zantel v6 { type ipv6_addr; flags interval; }\n"
         "flush set inet zantel v6\n"
         "add element inet zantel v6 {\n\t::/0\n}\n",
         "", 0},
        {"csv", "optimizar --formato csv mixed.txt both.txt", "",
         "first,last,prefix\n0.0.0.0,0.0.0.0,0.0.0.0/32\n10.0.0.1,10.0.0.6,\n"
         "255.255.255.255,255.255.255.255,255.255.255.255/32\n::,::,::/128\n"
         "::ffff:192.0.2.1,::ffff:192.0.2.1,::ffff:192.0.2.1/128\n2001:db8::1,2001:db8::6,\n" +
             Top6 + "," + Top6 + "," + Top6 + "/128\n",
         "", 0},
        {"json", "optimizar --formato json all6.txt ends4.txt -4", "",
         "[\n{\"first\": \"0.0.0.0\", \"last\": \"0.0.0.0\", \"prefix\": \"0.0.0.0/32\"},\n"
         "{\"first\": \"255.255.255.255\", \"last\": \"255.255.255.255\", \"prefix\": "
         "\"255.255.255.255/32\"}\n]\n",
         "", 0},
        {"json, IPv6", "inverter --formato json ends6.txt", "",
         "[\n{\"first\": \"::1\", \"last\": \"" + Below6 + "\", \"prefix\": null}\n]\n", "", 0},
        {"cidr, IPv6 halves", "optimizar --cidr", "8000::/1\n::/1\n::1.2.3.4\n", "::/0\n", "", 0},
    });
}

// A result of about half a million ranges is written in parts by two threads when the process has
// two cores, and by one when pinned to a single core (taskset): byte for byte the same text, to
// standard output and to a file, in every format written in parts, both families. Each of its
// first 12,000 ranges is 30 CIDR blocks, more text than the second thread's buffer holds for a
// part, which is then written by the first thread.
TEST_F(Families, LargeResultsReadTheSameWrittenByOneThreadOrTwo) {
    std::string Text;
    char Line[128];
    // Appends by the length snprintf returns, which is the number of characters written only while
    // the line fits in the buffer. The longest line made here is about 40 characters, well within
    // 128; a longer format would need a larger Line.
    const auto Add = [&](int Length) { Text.append(Line, static_cast<std::size_t>(Length)); };
    const auto Dotted = [](std::uint32_t A) {
        return std::to_string(A >> 24) + "." + std::to_string(A >> 16 & 255) + "." +
               std::to_string(A >> 8 & 255) + "." + std::to_string(A & 255);
    };
    // Each range sits in its own third group, so no two can join and all 60,000 survive optimizar.
    // For I = 1 the start is 1 % 9 + 1 = 2 and the end 2 + 3 = 5, giving 2001:db8:1::2 -
    // 2001:db8:1::5, which is looked for below.
    for (std::uint32_t I = 0; I < 60000; ++I) // IPv6 first: the output puts IPv4 first
        Add(std::snprintf(Line, sizeof Line, "2001:db8:%x::%x - 2001:db8:%x::%x\n", I, I % 9 + 1, I,
                          I % 9 + 1 + I * 3 % 1000));
    for (std::uint32_t I = 0; I < 400000; ++I) {
        const std::uint32_t First = 0x40000000u + I * 16 + I % 5;
        Text += Dotted(First) + " - " + Dotted(First + I % 7) + "\n";
    }
    for (std::uint32_t I = 0; I < 12000; ++I)
        Text += Dotted(I * 65536 + 1) + " - " + Dotted(I * 65536 + 65534) + "\n";
    File("big.txt", Text);
    const std::string Cli = "'" ZANTEL_CLI_PATH "' ";
    for (const std::string Job : {"optimizar", "optimizar --cidr", "optimizar --formato csv",
                                  "optimizar --formato json", "inverter --cidr", "inverter"}) {
        SCOPED_TRACE(Job);
        const TRun Two = Run(Job + " big.txt");
        // Pinning to core 0 forces the single-thread path. On a machine with one core both runs
        // take that path, and the comparison then says nothing about two threads.
        const TRun One = Shell("taskset -c 0 " + Cli + Job + " big.txt");
        EXPECT_EQ(Two.Status, 0);
        EXPECT_EQ(One.Status, 0);
        EXPECT_EQ(Two.Err, "");
        // Compared inside EXPECT_TRUE because EXPECT_EQ would print both texts, which are many
        // megabytes, on failure. The four-iterator form of mismatch stops at the shorter text, so
        // an output cut short is reported at the byte where it ends.
        EXPECT_TRUE(Two.Out == One.Out)
            << "first difference at byte "
            << std::mismatch(Two.Out.begin(), Two.Out.end(), One.Out.begin(), One.Out.end()).first -
                   Two.Out.begin();
        // The file is checked against the single-core standard output, so one reference text
        // serves both destinations. The next job writes over out.txt.
        EXPECT_EQ(Run(Job + " -o out.txt big.txt").Status, 0);
        EXPECT_TRUE(ReadTextFile(Dir / "out.txt") == One.Out);
    }
    // The texts compared are the whole result: every range, IPv4 first.
    const TRun Ranges = Run("optimizar big.txt");
    // 12,000 + 400,000 + 60,000 ranges, one line each. Comparing two runs would not notice ranges
    // missing from both; this count does.
    EXPECT_EQ(std::count(Ranges.Out.begin(), Ranges.Out.end(), '\n'), 472000);
    // rfind with position 0 can match only at the start, so this is a test of how the text begins.
    EXPECT_EQ(Ranges.Out.rfind("0.0.0.1 - 0.0.255.254\n0.1.0.1 - 0.1.255.254\n", 0), 0u);
    EXPECT_NE(Ranges.Out.find("\n64.0.0.0 - 64.0.0.0\n64.0.0.17 - 64.0.0.18\n"), std::string::npos);
    // The border between the families: I = 399,999 gives the last IPv4 range, and the next lines
    // must be the first two IPv6 ranges. The leading newline ties the match to the start of a
    // line.
    EXPECT_NE(Ranges.Out.find("\n64.97.167.244 - 64.97.167.249\n2001:db8::1 - 2001:db8::1\n"
                              "2001:db8:1::2 - 2001:db8:1::5\n"),
              std::string::npos);
    const TRun Blocks = Run("optimizar --cidr big.txt");
    EXPECT_EQ(Blocks.Out.rfind("0.0.0.1/32\n0.0.0.2/31\n0.0.0.4/30\n", 0), 0u);
    // The first 12,000 ranges alone give 360,000 blocks, and the other ranges add at least one
    // each, so the count must be strictly greater.
    EXPECT_GT(std::count(Blocks.Out.begin(), Blocks.Out.end(), '\n'), 12000 * 30);
}

TEST_F(Families, UsageErrors) {
    // The suffix -v6 takes three characters, so a base name of 28 gives an IPv6 set name of 31,
    // and 29 is one too many. The nft case uses a list with IPv4 only and is still refused: the
    // limit depends on which families the command allows, not on what the list holds.
    const std::pair<std::string, std::string> Cases[] = {
        {"optimizar -4 -6 both.txt", "-4 e -6"},
        {"optimizar -6 both.txt -4", "-4 e -6"},
        {"optimizar --formato ipset --nome " + std::string(29, 'a') + " both.txt",
         "NOME até 28 caracteres"},
        {"optimizar --formato nft --nome " + std::string(29, 'a') + " ends4.txt",
         "NOME até 28 caracteres"},
    };
    for (const auto& [Arguments, Reason] : Cases) {
        const TRun Result = Run(Arguments);
        EXPECT_EQ(Result.Status, 2) << Arguments;
        EXPECT_EQ(Result.Out, "") << Arguments;
        // Only part of the message is looked for, so the rest of its wording may change; the whole
        // of standard error is shown if the part is absent.
        EXPECT_NE(Result.Err.find(Reason), std::string::npos) << Arguments << ": " << Result.Err;
    }
    // A long name fits where no -v6 set is written: one family asked for, or no firewall.
    const std::string Longest(31, 'z');
    for (const std::string Arguments :
         {"--formato ipset -4 ends4.txt", "--formato ipset -6 ends6.txt",
          "--formato nft -4 both.txt", "--formato csv both.txt"}) {
        const TRun Result = Run("optimizar --nome " + Longest + " " + Arguments);
        EXPECT_EQ(Result.Status, 0) << Arguments << ": " << Result.Err;
    }
}

// A random list of both families, with blocks and ranges at the ends of both spaces, read by
// Python's ipaddress: collapse_addresses per family gives the blocks zantel-cli writes, and the
// sums of their sizes the counts.
TEST_F(Families, AgreesWithPythonIpaddress) {
    if (Shell("command -v /usr/bin/python3").Status != 0)
        GTEST_SKIP() << "Debian's python3 is not installed";
    // A fixed seed repeats the same list from run to run, so a disagreement can be reproduced.
    std::mt19937_64 Random(20260101);
    std::ostringstream List;
    // Writes an address as eight hexadecimal groups, the first four from High and the others from
    // Low, without shortening zeros: High 0x20010db800000000 and Low 1 give 2001:db8:0:0:0:0:0:1.
    // The tool therefore also has to read the long form and print the short one that Python
    // prints.
    const auto Hex6 = [&](std::uint64_t High, std::uint64_t Low) {
        std::ostringstream Text;
        Text << std::hex;
        for (int Group = 0; Group < 8; ++Group) {
            const std::uint64_t Half = Group < 4 ? High : Low;
            Text << (Group ? ":" : "") << ((Half >> (48 - 16 * (Group % 4))) & 0xffff);
        }
        return Text.str();
    };
    const auto Dotted = [](std::uint32_t A) {
        return std::to_string(A >> 24) + "." + std::to_string(A >> 16 & 255) + "." +
               std::to_string(A >> 8 & 255) + "." + std::to_string(A & 255);
    };
    // The lowest and highest parts of each space, as blocks, a range and a single address. Top6
    // already lies inside ffff::/16, so it must vanish in the merge.
    List << "::/8\nffff::/16\n" << Top6 << "\n0.0.0.0/2\n255.255.255.0 - 255.255.255.255\n";
    for (int I = 0; I < 20000; ++I) {
        // Few distinct high words, so that entries overlap and touch.
        const std::uint64_t High = (Random() % 4096) << 52 | (Random() % 16);
        // Shifting by 0 to 63 bits varies the magnitude, so small values turn up often and not
        // just numbers near 2^63.
        const std::uint64_t Low = Random() >> (Random() % 64);
        const auto Address4 = static_cast<std::uint32_t>(Random() >> 32);
        // Five kinds of entry in turn, 4,000 of each: IPv6 addresses, long IPv6 prefixes, IPv6
        // ranges, IPv4 blocks and short IPv6 prefixes.
        switch (I % 5) {
        case 0:
            List << Hex6(High, Low) << "\n";
            break;
        case 1:
            // Prefix lengths 64 to 128. The address usually has bits set beyond the prefix, which
            // the tool has to accept and mask, since a status of 0 is expected below. The length
            // prints in decimal because std::hex was set on the stream inside Hex6, not on List.
            List << Hex6(High, Low) << "/" << 64 + Random() % 65 << "\n";
            break;
        case 2:
            // ~Low is the distance from Low to 2^64 - 1, so taking the smaller value keeps the sum
            // from wrapping and the end from falling before the start. With Low at its maximum the
            // range is one address.
            List << Hex6(High, Low) << " - "
                 << Hex6(High, Low + std::min<std::uint64_t>(Random() % 100000, ~Low)) << "\n";
            break;
        case 3:
            List << Dotted(Address4) << "/" << 16 + Random() % 17 << "\n";
            break;
        default:
            // Prefix lengths 48 to 63. These are wide enough to swallow or touch entries of the
            // other IPv6 kinds, which share the few possible high words.
            List << Hex6(High, 0) << "/" << 48 + Random() % 16 << "\n";
            break;
        }
    }
    File("list.txt", List.str());
    // strict=False masks host bits, and a bare address becomes a /32 or /128 network, so all
    // entries end up as networks sorted by version. The raw string lets \n reach Python as an
    // escape; a closing parenthesis directly followed by a double quote inside the script would
    // end the literal early.
    File("check.py", R"(import ipaddress, sys
Nets = {4: [], 6: []}
for Line in open("list.txt"):
    Line = Line.strip()
    if " - " in Line:
        A, B = (ipaddress.ip_address(S) for S in Line.split(" - "))
        Nets[A.version].extend(ipaddress.summarize_address_range(A, B))
    else:
        Net = ipaddress.ip_network(Line, strict=False)
        Nets[Net.version].append(Net)
Merged = {V: list(ipaddress.collapse_addresses(N)) for V, N in Nets.items()}
with open(sys.argv[1], "w") as Out:
    for V in (4, 6):
        Out.writelines(str(N) + "\n" for N in Merged[V])
with open(sys.argv[2], "w") as Out:
    for V in (4, 6):
        Out.write("ipv%d,%d,%d\n" % (V, len(Merged[V]), sum(N.num_addresses for N in Merged[V])))
)");
    const TRun Python = Shell("/usr/bin/python3 check.py blocks.txt counts.txt");
    // An assertion that stops the test, because the comparisons below read the two files this
    // script writes.
    ASSERT_EQ(Python.Status, 0) << Python.Err;
    const TRun Blocks = Run("optimizar --cidr list.txt");
    EXPECT_EQ(Blocks.Status, 0) << Blocks.Err;
    // Guards the test itself: if the random entries collapsed into a handful of blocks, agreement
    // with Python would prove little.
    EXPECT_GT(Blocks.Out.size(), 200000u) << "a list that merged into too few blocks";
    EXPECT_EQ(Blocks.Out, ReadTextFile(Dir / "blocks.txt"));
    // The blocks read back as a list give the same count (family, blocks, addresses).
    const TRun Count = Shell("'" ZANTEL_CLI_PATH "' contar --formato csv list.txt | tail -n 2 | "
                             "cut -d, -f2,8,9");
    // tail keeps the last two rows, the totals for IPv4 and IPv6, and cut takes columns 2, 8 and 9
    // of the csv: family, prefix_blocks and addresses. The script writes the same three fields in
    // the same family order, with sums that Python's unbounded integers keep exact.
    EXPECT_EQ(Count.Out, ReadTextFile(Dir / "counts.txt"));
}

} // namespace
} // namespace zantel::testing_support
