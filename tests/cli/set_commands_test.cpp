// SPDX-License-Identifier: MIT
// End-to-end tests of zantel-cli's set operations, counts and output formats: the real binary,
// at the ends of the address space.
#include "cli_runner.h"

#include <algorithm>
#include <random>
#include <set>
#include <string>

namespace zantel::testing_support {
namespace {

// The fixture writes small IPv4 inputs whose unions, gaps and overlaps can be worked out by hand,
// and the tests run the command on them by bare name. Table rows hold a name, the arguments, the
// text on standard input, the expected standard output, the expected error output and the exit
// status. Tests that need other inputs write them first. Many expected outputs depend on the exact
// bounds of these files.
class SetCommands : public CliScratch {
protected:
    void SetUp() override {
        CliScratch::SetUp();
        File("all.txt", "0.0.0.0/0\n");
        File("ends.txt", "0.0.0.0\n255.255.255.255\n");
        File("empty.txt", "");
        File("lan.txt", "10.0.0.0/24\n");
        File("low.txt", "10.0.0.0/25\n");
        File("mid.txt", "10.0.0.128/26\n");
        File("bad.txt", "10.0.0.5\nnão é endereço\n");
    }
};

TEST_F(SetCommands, Subtract) {
    Expect({
        {"all but the ends", "subtrair all.txt ends.txt", "", "0.0.0.1 - 255.255.255.254\n", "", 0},
        {"the ends but the whole", "subtrair ends.txt all.txt", "", "", "", 0},
        {"the union of the others leaves", "except lan.txt low.txt mid.txt", "",
         "10.0.0.192 - 10.0.0.255\n", "", 0},
        {"nothing to take away", "subtrair lan.txt empty.txt", "", "10.0.0.0 - 10.0.0.255\n", "",
         0},
        {"base from standard input", "subtrair - ends.txt", "0.0.0.0 - 0.0.0.9\n",
         "0.0.0.1 - 0.0.0.9\n", "", 0},
        {"as blocks", "subtrair --cidr all.txt ends.txt", "",
         [] {
             // The expected blocks are computed instead of listed. Everything but the two end
             // addresses takes 31 blocks in the lower half and 31 in the upper, the same 62 that
             // the count test expects for this range.
             std::string Blocks;
             // 0.0.0.1/32, 0.0.0.2/31 ... 64.0.0.0/2, then 128.0.0.0/2 ... 255.255.255.254/32.
             for (unsigned HostBits = 0; HostBits < 31; ++HostBits) {
                 const unsigned long long First = 1ull << HostBits;
                 Blocks += std::to_string(First >> 24) + "." + std::to_string(First >> 16 & 255) +
                           "." + std::to_string(First >> 8 & 255) + "." +
                           std::to_string(First & 255) + "/" + std::to_string(32 - HostBits) + "\n";
             }
             // The test lowers the counter before the body runs, so the body sees 30 down to 0 and
             // the unsigned counter is not used after it wraps. Blocks shrink towards the top end,
             // which keeps the output in address order.
             for (unsigned HostBits = 31; HostBits-- > 0;) {
                 const unsigned long long First = 0xFFFFFFFFull - (2ull << HostBits) + 1;
                 Blocks += std::to_string(First >> 24) + "." + std::to_string(First >> 16 & 255) +
                           "." + std::to_string(First >> 8 & 255) + "." +
                           std::to_string(First & 255) + "/" + std::to_string(32 - HostBits) + "\n";
             }
             return Blocks;
         }(),
         "", 0},
        {"a bad line is reported, the rest used", "subtrair lan.txt bad.txt", "",
         "10.0.0.0 - 10.0.0.4\n10.0.0.6 - 10.0.0.255\n", "bad.txt: Erro na linha 2\n", 1},
        {"strict", "subtrair --strict lan.txt bad.txt", "", "", "bad.txt: Erro na linha 2\n", 1},
    });
}

TEST_F(SetCommands, Intersect) {
    Expect({
        {"whole space and the ends", "intersectar all.txt ends.txt", "",
         "0.0.0.0 - 0.0.0.0\n255.255.255.255 - 255.255.255.255\n", "", 0},
        {"three inputs", "intersect all.txt lan.txt low.txt", "", "10.0.0.0 - 10.0.0.127\n", "", 0},
        {"touching shares nothing", "intersectar low.txt mid.txt", "", "", "", 0},
        {"with nothing", "intersectar all.txt empty.txt", "", "", "", 0},
        {"from standard input", "intersectar ends.txt -", "255.255.255.0/24\n",
         "255.255.255.255 - 255.255.255.255\n", "", 0},
    });
}

TEST_F(SetCommands, DiffFollowsDiffExitStatuses) {
    File("old.txt", "0.0.0.0 - 10.0.0.9\n255.255.255.255\n");
    File("new.txt", "0.0.0.5 - 10.0.0.20\n# mesma lista, outra ordem\n");
    // It holds the entries of old.txt in reverse order. The comparison is of sets, so the order of
    // lines must not count as a difference.
    File("same.txt", "255.255.255.255\n0.0.0.0 - 10.0.0.9\n");
    Expect({
        {"same set", "diferenca old.txt same.txt", "", "", "", 0},
        {"both sides, in address order", "diff old.txt new.txt", "",
         "- 0.0.0.0 - 0.0.0.4\n+ 10.0.0.10 - 10.0.0.20\n- 255.255.255.255 - 255.255.255.255\n", "",
         1},
        {"swapped", "diferenca new.txt old.txt", "",
         "+ 0.0.0.0 - 0.0.0.4\n- 10.0.0.10 - 10.0.0.20\n+ 255.255.255.255 - 255.255.255.255\n", "",
         1},
        {"as blocks", "diferenca --cidr ends.txt all.txt", "",
         "+ 0.0.0.1/32\n+ 0.0.0.2/31\n+ 0.0.0.4/30\n+ 0.0.0.8/29\n+ 0.0.0.16/28\n+ 0.0.0.32/27\n"
         "+ 0.0.0.64/26\n+ 0.0.0.128/25\n+ 0.0.1.0/24\n+ 0.0.2.0/23\n+ 0.0.4.0/22\n+ 0.0.8.0/21\n"
         "+ 0.0.16.0/20\n+ 0.0.32.0/19\n+ 0.0.64.0/18\n+ 0.0.128.0/17\n+ 0.1.0.0/16\n"
         "+ 0.2.0.0/15\n+ 0.4.0.0/14\n+ 0.8.0.0/13\n+ 0.16.0.0/12\n+ 0.32.0.0/11\n"
         "+ 0.64.0.0/10\n+ 0.128.0.0/9\n+ 1.0.0.0/8\n+ 2.0.0.0/7\n+ 4.0.0.0/6\n+ 8.0.0.0/5\n"
         "+ 16.0.0.0/4\n+ 32.0.0.0/3\n+ 64.0.0.0/2\n+ 128.0.0.0/2\n+ 192.0.0.0/3\n"
         "+ 224.0.0.0/4\n+ 240.0.0.0/5\n+ 248.0.0.0/6\n+ 252.0.0.0/7\n+ 254.0.0.0/8\n"
         "+ 255.0.0.0/9\n+ 255.128.0.0/10\n+ 255.192.0.0/11\n+ 255.224.0.0/12\n"
         "+ 255.240.0.0/13\n+ 255.248.0.0/14\n+ 255.252.0.0/15\n+ 255.254.0.0/16\n"
         "+ 255.255.0.0/17\n+ 255.255.128.0/18\n+ 255.255.192.0/19\n+ 255.255.224.0/20\n"
         "+ 255.255.240.0/21\n+ 255.255.248.0/22\n+ 255.255.252.0/23\n+ 255.255.254.0/24\n"
         "+ 255.255.255.0/25\n+ 255.255.255.128/26\n+ 255.255.255.192/27\n"
         "+ 255.255.255.224/28\n+ 255.255.255.240/29\n+ 255.255.255.248/30\n"
         "+ 255.255.255.252/31\n+ 255.255.255.254/32\n",
         "", 1},
        {"csv", "diferenca --formato csv old.txt new.txt", "",
         "side,first,last,prefix\nold,0.0.0.0,0.0.0.4,\nnew,10.0.0.10,10.0.0.20,\n"
         "old,255.255.255.255,255.255.255.255,255.255.255.255/32\n",
         "", 1},
        {"json", "diferenca --format=json lan.txt low.txt", "",
         "[\n{\"side\": \"old\", \"first\": \"10.0.0.128\", \"last\": \"10.0.0.255\", \"prefix\": "
         "\"10.0.0.128/25\"}\n]\n",
         "", 1},
        {"json, the same", "diferenca --formato json lan.txt lan.txt", "", "[]\n", "", 0},
        {"a bad line is trouble", "diferenca lan.txt bad.txt", "",
         "- 10.0.0.0 - 10.0.0.4\n- 10.0.0.6 - 10.0.0.255\n", "bad.txt: Erro na linha 2\n", 2},
        {"strict trouble prints nothing", "diferenca --strict bad.txt lan.txt", "", "",
         "bad.txt: Erro na linha 2\n", 2},
        {"reserved left out of both sides", "diferenca --sem-reservados lan.txt ends.txt", "", "",
         "", 0},
    });
}

TEST_F(SetCommands, CountPerInputAndInTotal) {
    File("a.txt", "# lista\n10.0.0.0 - 10.0.0.6\n10.0.0.7\nbad\n\n");
    // In the total, lines, bad lines and entries are sums (5 + 1 + 2 = 8 lines), but ranges,
    // blocks and addresses belong to the union: all.txt swallows the others, leaving 1 range and
    // 4294967296 addresses. In csv the total is the row whose input column is empty. JSON writes
    // the number of addresses as a string.
    Expect({
        {"table", "contar a.txt all.txt ends.txt", "",
         "ficheiro  família  linhas  com erro  ignoradas  itens  intervalos  blocos CIDR   "
         "endereços\n"
         "a.txt     IPv4          5         1          0      2           1            1   "
         "        8\n"
         "all.txt   IPv4          1         0          0      1           1            1  "
         "4294967296\n"
         "ends.txt  IPv4          2         0          0      2           2            2   "
         "        2\n"
         "total     IPv4          8         1          0      5           1            1  "
         "4294967296\n",
         "a.txt: Erro na linha 4\n", 1},
        {"csv, standard input", "count --formato csv -", "0.0.0.1 - 255.255.255.254\n",
         "input,family,lines,bad_lines,skipped_lines,entries,ranges,prefix_blocks,addresses\n"
         "-,ipv4,1,0,0,1,1,62,4294967294\n"
         ",ipv4,1,0,0,1,1,62,4294967294\n",
         "", 0},
        {"json", "contar --formato json empty.txt ends.txt", "",
         "{\"inputs\": [\n"
         "{\"input\": \"empty.txt\", \"family\": \"ipv4\", \"lines\": 0, \"bad_lines\": 0, "
         "\"skipped_lines\": 0, \"entries\": 0, \"ranges\": 0, \"prefix_blocks\": 0, "
         "\"addresses\": \"0\"},\n"
         "{\"input\": \"ends.txt\", \"family\": \"ipv4\", \"lines\": 2, \"bad_lines\": 0, "
         "\"skipped_lines\": 0, \"entries\": 2, \"ranges\": 2, \"prefix_blocks\": 2, "
         "\"addresses\": \"2\"}\n"
         "],\n"
         "\"total\": [\n{\"family\": \"ipv4\", \"lines\": 2, \"bad_lines\": 0, \"skipped_lines\": "
         "0, "
         "\"entries\": 2, \"ranges\": 2, \"prefix_blocks\": 2, \"addresses\": \"2\"}\n]}\n",
         "", 0},
        {"without the reserved ranges", "contar --formato csv --sem-reservados all.txt", "",
         "input,family,lines,bad_lines,skipped_lines,entries,ranges,prefix_blocks,addresses\n"
         "all.txt,ipv4,1,0,0,1,12,103,3702258688\n"
         ",ipv4,1,0,0,1,12,103,3702258688\n",
         "", 0},
        {"an empty count is a failure when asked", "contar --erro-se-vazio empty.txt", "", "", "",
         3},
    });
}

TEST_F(SetCommands, OutputFormats) {
    File("mixed.txt", "10.0.0.1 - 10.0.0.6\n192.168.1.0/24\n255.255.255.255\n");
    Expect({
        {"ipset", "optimizar --formato ipset -4 mixed.txt", "",
         IpsetText("zantel", "inet",
                   "10.0.0.1\n10.0.0.2/31\n10.0.0.4/31\n10.0.0.6\n192.168.1.0/24\n"
                   "255.255.255.255\n"),
         "", 0},
        {"ipset, whole space as two halves", "optimizar --formato ipset --nome todos all.txt", "",
         IpsetText("todos", "inet", "0.0.0.0/1\n128.0.0.0/1\n") +
             IpsetText("todos-v6", "inet6", ""),
         "", 0},
        {"ipset, nothing: both sets emptied", "inverter --format ipset all.txt", "",
         IpsetText("zantel", "inet", "") + IpsetText("zantel-v6", "inet6", ""), "", 0},
        {"nft", "optimizar --formato nft --nome Lista_1 mixed.txt", "",
         "add table inet zantel\n"
         "add set inet zantel Lista_1 { type ipv4_addr; flags interval; }\n"
         "flush set inet zantel Lista_1\n"
         "add element inet zantel Lista_1 {\n"
         "\t10.0.0.1-10.0.0.6,\n\t192.168.1.0/24,\n\t255.255.255.255\n}\n"
         "add set inet zantel Lista_1-v6 { type ipv6_addr; flags interval; }\n"
         "flush set inet zantel Lista_1-v6\n",
         "", 0},
        {"nft, whole space", "optimizar --formato nft -4 all.txt", "",
         "add table inet zantel\n"
         "add set inet zantel zantel { type ipv4_addr; flags interval; }\n"
         "flush set inet zantel zantel\n"
         "add element inet zantel zantel {\n\t0.0.0.0/0\n}\n",
         "", 0},
        {"nft, nothing: the set emptied", "intersectar --formato nft -4 low.txt mid.txt", "",
         "add table inet zantel\n"
         "add set inet zantel zantel { type ipv4_addr; flags interval; }\n"
         "flush set inet zantel zantel\n",
         "", 0},
        {"csv", "optimizar --formato csv mixed.txt ends.txt", "",
         "first,last,prefix\n0.0.0.0,0.0.0.0,0.0.0.0/32\n10.0.0.1,10.0.0.6,\n"
         "192.168.1.0,192.168.1.255,192.168.1.0/24\n"
         "255.255.255.255,255.255.255.255,255.255.255.255/32\n",
         "", 0},
        {"json", "optimizar --formato json all.txt", "",
         "[\n{\"first\": \"0.0.0.0\", \"last\": \"255.255.255.255\", \"prefix\": "
         "\"0.0.0.0/0\"}\n]\n",
         "", 0},
        {"json, nothing", "inverter --formato json all.txt", "", "[]\n", "", 0},
        {"csv, nothing", "inverter --formato csv all.txt", "", "first,last,prefix\n", "", 0},
        {"cidr by name", "optimizar --formato cidr ends.txt", "",
         "0.0.0.0/32\n255.255.255.255/32\n", "", 0},
        {"intervalos by name", "optimizar --formato intervalos low.txt", "",
         "10.0.0.0 - 10.0.0.127\n", "", 0},
    });
}

TEST_F(SetCommands, OneAddressPerLineUpToALimit) {
    const std::string Refused = "zantel-cli: o resultado tem ";
    // The limit is inclusive: 4 addresses pass with a limit of 4 and are refused with 3, with
    // status 2 and nothing written. Inverting ::/1 leaves half of the IPv6 space, 2^127 addresses,
    // a number no 64-bit counter holds, and the message must still give it exactly. IPv4 addresses
    // come before IPv6 ones, and expansion must stop at the last address of each space without
    // wrapping.
    Expect({
        {"both families, to the ends of both spaces", "optimizar --enderecos",
         "10.0.0.1-10.0.0.3\n255.255.255.254/31\nffff:ffff:ffff:ffff:ffff:ffff:ffff:fffe/127\n"
         "::1\n0.0.0.0\n",
         "0.0.0.0\n10.0.0.1\n10.0.0.2\n10.0.0.3\n255.255.255.254\n255.255.255.255\n::1\n"
         "ffff:ffff:ffff:ffff:ffff:ffff:ffff:fffe\nffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff\n",
         "", 0},
        {"by name, what inversion leaves", "inverter --formato enderecos",
         "0.0.0.1-255.255.255.254\n", "0.0.0.0\n255.255.255.255\n", "", 0},
        {"the limit reached exactly", "optimizar --single-ips --limite 4", "10.0.0.0/30\n",
         "10.0.0.0\n10.0.0.1\n10.0.0.2\n10.0.0.3\n", "", 0},
        {"one over the limit", "optimizar --enderecos --limit=3", "10.0.0.0/30\n", "",
         Refused + "4 endereços, mais do que os 3 que --enderecos escreve: dê um --limite "
                   "maior para os escrever; veja zantel-cli --help\n",
         2},
        {"the whole IPv6 space, counted exactly", "inverter --enderecos -6", "::/1\n", "",
         Refused + "170141183460469231731687303715884105728 endereços, mais do que os 16777216 "
                   "que --enderecos escreve: dê um --limite maior para os escrever; veja "
                   "zantel-cli --help\n",
         2},
    });
    // A refused result leaves the output file as it was.
    File("out.txt", "antigo\n");
    // The whole IPv4 space has 4294967296 addresses, above the 16777216 allowed when no limit is
    // given, so the run is refused before the old file is replaced.
    EXPECT_EQ(Run("optimizar --enderecos -o out.txt all.txt").Status, 2);
    EXPECT_EQ(ReadTextFile(Dir / "out.txt"), "antigo\n");
    // Each of these is a usage error: a comparison or a count cannot write single addresses,
    // --limite on plain ranges has nothing to limit, and its value must be a number above zero.
    for (const char* const Arguments :
         {"diferenca --enderecos lan.txt low.txt", "optimizar --limite 5 lan.txt",
          "optimizar --enderecos --limite 0 lan.txt", "optimizar --enderecos --limite x lan.txt",
          "contar --enderecos lan.txt"})
        EXPECT_EQ(Run(Arguments).Status, 2) << Arguments;
}

TEST_F(SetCommands, TemplateLines) {
    const std::string Usage = "; veja zantel-cli --help\n";
    Expect({
        {"a rule per block, a range that is no block as its blocks",
         "optimizar --modelo 'iptables -A INPUT -s {cidr} -j DROP'",
         "10.0.0.1-10.0.0.3\n2001:db8::/32\n",
         "iptables -A INPUT -s 10.0.0.1/32 -j DROP\niptables -A INPUT -s 10.0.0.2/31 -j DROP\n"
         "iptables -A INPUT -s 2001:db8::/32 -j DROP\n",
         "", 0},
        {"ranges, English names, braces", "optimizar --template '{first}..{last} {{{prefix}}}'",
         "255.255.255.255\n", "255.255.255.255..255.255.255.255 {32}\n", "", 0},
        {"one line per range without block fields", "inverter -4 --modelo '{primeiro} {ultimo}'",
         "0.0.0.1-255.255.255.254\n", "0.0.0.0 0.0.0.0\n255.255.255.255 255.255.255.255\n", "", 0},
        {"blocks asked for", "optimizar --cidr --modelo '<{ultimo}>'", "10.0.0.0-10.0.0.2\n",
         "<10.0.0.1>\n<10.0.0.2>\n", "", 0},
        {"one line per address", "optimizar --enderecos --modelo '{cidr} {prefixo}'",
         "ffff:ffff:ffff:ffff:ffff:ffff:ffff:fffe/127\n",
         "ffff:ffff:ffff:ffff:ffff:ffff:ffff:fffe/128 128\n"
         "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff/128 128\n",
         "", 0},
        {"an unknown field", "optimizar --modelo '{ip}'", "10.0.0.1\n", "",
         "zantel-cli: --modelo: campo desconhecido {ip} ({primeiro}, {ultimo}, {cidr} ou "
         "{prefixo})" +
             Usage,
         2},
        {"a lone brace", "optimizar --modelo 'a}'", "", "",
         "zantel-cli: --modelo: '}' sozinho (escreva }} para uma chaveta)" + Usage, 2},
        {"an open field", "optimizar --modelo '{cidr'", "", "",
         "zantel-cli: --modelo: '{' sem '}' (escreva {{ para uma chaveta)" + Usage, 2},
        {"a format of its own", "optimizar --formato csv --modelo '{cidr}'", "", "",
         "zantel-cli: --modelo escreve os intervalos, blocos (--cidr) ou endereços "
         "(--enderecos) de optimizar, inverter, subtrair e intersectar" +
             Usage,
         2},
    });
}

TEST_F(SetCommands, PrefixLengthsShapeTheBlocks) {
    const std::string Usage = "; veja zantel-cli --help\n";
    // The same refusal is expected for plain ranges and for contar, since neither writes blocks
    // that a prefix length could shape.
    const std::string Shaping =
        "zantel-cli: --prefixo-min, --prefixos e --reduzir dão a forma dos blocos de optimizar, "
        "inverter, subtrair e intersectar: com --cidr, ipset, nft ou um --modelo com {cidr} ou "
        "{prefixo}" +
        Usage;
    // 11.0.0.0/23, 12.0.0.0/23, 13.0.0.0/22, 14.0.0.0/20 and two /32s: six blocks, four lengths.
    const std::string Mixed = "11.0.0.0-11.0.1.255\n12.0.0.0/23\n13.0.0.0/22\n14.0.0.0/20\n"
                              "1.1.1.1\n1.1.1.3\n";
    Expect({
        {"no block shorter than /9", "optimizar --cidr --prefixo-min 9", "10.0.0.0/8\n1.2.3.4\n",
         "1.2.3.4/32\n10.0.0.0/9\n10.128.0.0/9\n", "", 0},
        {"only /24: the rest as /24s and single addresses", "optimizar --cidr --prefixes=24",
         "10.0.0.0/23\n10.0.2.1\n", "10.0.0.0/24\n10.0.1.0/24\n10.0.2.1/32\n", "", 0},
        {"the end of the IPv6 space, its own value", "optimizar --cidr --min-prefix-v6 127",
         "ffff:ffff:ffff:ffff:ffff:ffff:ffff:fffc/126\n0.0.0.0/31\n",
         "0.0.0.0/31\nffff:ffff:ffff:ffff:ffff:ffff:ffff:fffc/127\n"
         "ffff:ffff:ffff:ffff:ffff:ffff:ffff:fffe/127\n",
         "", 0},
        {"the whole space in an ipset, as quarters", "optimizar --formato ipset -4 --prefixo-min 2",
         "0.0.0.0/0\n",
         "create zantel hash:net family inet hashsize 1024 maxelem 4294967295 -exist\n"
         "create _zantel hash:net family inet hashsize 1024 maxelem 4294967295 -exist\n"
         "flush _zantel\nadd _zantel 0.0.0.0/2\nadd _zantel 64.0.0.0/2\nadd _zantel 128.0.0.0/2\n"
         "add _zantel 192.0.0.0/2\nswap _zantel zantel\ndestroy _zantel\n",
         "", 0},
        {"nft writes the blocks", "optimizar --formato nft -4 --prefixos 31", "10.0.0.1-10.0.0.4\n",
         "add table inet zantel\n"
         "add set inet zantel zantel { type ipv4_addr; flags interval; }\n"
         "flush set inet zantel zantel\n"
         "add element inet zantel zantel {\n\t10.0.0.1,\n\t10.0.0.2/31,\n\t10.0.0.4\n}\n",
         "", 0},
        {"a block template", "inverter -6 --modelo 'x {cidr}' --prefixo-min-v6 2", "8000::/1\n",
         "x ::/2\nx 4000::/2\n", "", 0},
        {"reduced: the /22 into /23s for one more entry", "optimizar --cidr --reduzir 20", Mixed,
         "1.1.1.1/32\n1.1.1.3/32\n11.0.0.0/23\n12.0.0.0/23\n13.0.0.0/23\n13.0.2.0/23\n"
         "14.0.0.0/20\n",
         "", 0},
        {"reduced to at most 14 entries: two lengths", "optimizar --cidr --reduce-entries 14",
         Mixed,
         "1.1.1.1/32\n1.1.1.3/32\n11.0.0.0/23\n12.0.0.0/23\n13.0.0.0/23\n13.0.2.0/23\n"
         "14.0.0.0/23\n14.0.2.0/23\n14.0.4.0/23\n14.0.6.0/23\n14.0.8.0/23\n14.0.10.0/23\n"
         "14.0.12.0/23\n14.0.14.0/23\n",
         "", 0},
        {"no room to reduce: the fewest blocks", "optimizar --cidr --reduzir 0", Mixed,
         "1.1.1.1/32\n1.1.1.3/32\n11.0.0.0/23\n12.0.0.0/23\n13.0.0.0/22\n14.0.0.0/20\n", "", 0},
        {"more blocks than the limit", "inverter -6 --cidr --prefixo-min-v6 64", "::/1\n", "",
         "zantel-cli: o resultado tem 9223372036854775808 blocos IPv6 com estes "
         "prefixos, mais do que os 16777216 permitidos: dê um --limite maior para os escrever" +
             Usage,
         2},
        {"the limit raised", "optimizar --cidr --prefixo-min 30 --limite 2", "10.0.0.0/29\n",
         "10.0.0.0/30\n10.0.0.4/30\n", "", 0},
        {"ranges have no lengths", "optimizar --prefixo-min 8", "", "", Shaping, 2},
        {"nor do counts", "contar --reduzir 10", "", "", Shaping, 2},
        {"a length past the family's", "optimizar --cidr --prefixo-min 33", "", "",
         "zantel-cli: --prefixo-min '33' inválido: um comprimento de prefixo, de 0 a 32" + Usage,
         2},
        {"a list with a hole", "optimizar --cidr --prefixos-v6 48,,64", "", "",
         "zantel-cli: --prefixos-v6 '' inválido: comprimentos de prefixo, de 0 a 128" + Usage, 2},
    });
}

// The shaped blocks of random lists, read back by zantel-cli itself: the same set, only the
// lengths allowed, and a reduction that never adds lengths nor grows past its allowance.
TEST_F(SetCommands, ShapedBlocksHoldTheSameSet) {
    // The fixed seed repeats the same lists on each run of a build, so a failure can be
    // reproduced. Changing the number or order of draws changes the lists that follow.
    std::mt19937_64 Random(2612);
    for (int Round = 0; Round < 6; ++Round) {
        std::string List;
        for (int Line = 0; Line < 300; ++Line) {
            // A mere four values keep the entries close together, so that many overlap or touch
            // and the merged ranges need blocks of many lengths.
            const unsigned Octet = static_cast<unsigned>(Random() % 4);
            if (Random() % 2 != 0)
                List += "10." + std::to_string(Octet) + "." + std::to_string(Random() % 256) +
                        ".0/" + std::to_string(17 + Random() % 16) + "\n";
            else
                List += "2001:db8:" + std::to_string(Octet) + ":" +
                        std::to_string(Random() % 10000) + "::/" +
                        std::to_string(40 + Random() % 89) + "\n";
        }
        File("list.txt", List);
        // Merged ranges in address order are the reference form: two lists that hold the same set
        // give the same text here, so sets can be compared as strings.
        const std::string Plain = Run("optimizar list.txt").Out;
        // The unshaped blocks are the baseline that a reduction is measured against, in number of
        // lines and in number of lengths.
        const std::string Fewest = Run("optimizar --cidr list.txt").Out;
        const auto Lines = [](const std::string& Text) {
            return static_cast<std::size_t>(std::count(Text.begin(), Text.end(), '\n'));
        };
        // The lengths written, "/24" for IPv4 and "/24v6" for IPv6.
        const auto Lengths = [](const std::string& Text) {
            // A set keeps each length once, so its size is the number of different lengths in use,
            // with IPv4 and IPv6 counted apart.
            std::set<std::string> Found;
            std::size_t Start = 0;
            for (std::size_t End; (End = Text.find('\n', Start)) != std::string::npos;
                 Start = End + 1) {
                const std::string Line = Text.substr(Start, End - Start);
                const std::size_t Slash = Line.find('/');
                // The text from the slash on is the length. Each line must hold a slash, as --cidr
                // output does: without one the position is npos and substr throws.
                Found.insert(Line.substr(Slash) +
                             (Line.find(':') != std::string::npos ? "v6" : ""));
            }
            return Found;
        };
        // A shape is checked in one of two ways. With a test of lengths, each length used must
        // pass it and MostLines is not read. With nullptr, the numbers of lengths and of lines are
        // bounded instead.
        struct TShape {
            const char* Options;
            bool (*Allowed)(int Length, bool Six); // nullptr: a reduction
            std::size_t MostLines;                 // for a reduction
        };
        const std::size_t Most = Lines(Fewest);
        // The rules for fixed lengths also admit 32 and 128, since single addresses left over must
        // remain possible. For 2000 entries the bound is 4000, as each family has its own
        // allowance, or the unshaped number of blocks where that is already larger.
        const TShape Shapes[] = {
            {"--prefixos 20,24,28 --prefixos-v6 48,64,96 --limite 9999999",
             [](int L, bool Six) {
                 return Six ? L == 48 || L == 64 || L == 96 || L == 128
                            : L == 20 || L == 24 || L == 28 || L == 32;
             },
             0},
            {"--prefixo-min 22 --prefixo-min-v6 56 --limite 9999999",
             [](int L, bool Six) { return L >= (Six ? 56 : 22); }, 0},
            // Each family within 25% of its own fewest blocks, or within 2000 entries.
            {"--reduzir 25", nullptr, Most * 125 / 100 + 2},
            {"--reduzir-entradas 2000", nullptr, std::max<std::size_t>(Most, 4000)},
        };
        for (const TShape& Shape : Shapes) {
            // The blocks go through a file so that the command can read its own output back; the
            // check after it then covers writing and parsing together.
            File("shaped.txt",
                 Run(std::string("optimizar --cidr ") + Shape.Options + " list.txt").Out);
            const std::string Shaped = ReadTextFile(Dir / "shaped.txt");
            // Shaping may split blocks but must neither add nor lose an address, so the shaped
            // list must merge back to the reference ranges.
            EXPECT_EQ(Run("optimizar shaped.txt").Out, Plain) << Shape.Options;
            const std::set<std::string> Used = Lengths(Shaped);
            if (Shape.Allowed) {
                // The stored form is "/24" or "/24v6". Dropping the slash leaves "24v6", where the
                // conversion stops at the letter and gives 24, while the ending tells the family.
                for (const std::string& Length : Used)
                    EXPECT_TRUE(Shape.Allowed(std::stoi(Length.substr(1)), Length.ends_with("v6")))
                        << Shape.Options << ": " << Length;
            } else {
                // A reduction exists to use fewer lengths, so it may at worst keep as many as the
                // fewest blocks had.
                EXPECT_LE(Used.size(), Lengths(Fewest).size()) << Shape.Options;
                EXPECT_LE(Lines(Shaped), Shape.MostLines) << Shape.Options;
            }
        }
    }
}

// Every address on a line, and templates that write ranges or blocks, of random lists of both
// families read back by zantel-cli itself: the same set each time.
TEST_F(SetCommands, WrittenFormsHoldTheSameSet) {
    std::mt19937_64 Random(1218);
    for (int Round = 0; Round < 4; ++Round) {
        std::string List;
        for (int Line = 0; Line < 200; ++Line) {
            // Up to 255 in decimal for IPv4. In an IPv6 address the same digits are read as
            // hexadecimal, so 255 there means 0x255.
            const std::string Low = std::to_string(Random() % 256);
            // The lengths, from 26 and from 122, keep each entry to at most 64 addresses. 200
            // entries then make at most 12800, far below the default limit of 16777216 for single
            // addresses. About one entry in eight lies near the top of its space, where a step
            // past the last address would wrap.
            if (Random() % 2 != 0)
                List += (Random() % 8 == 0 ? "255.255.255."
                                           : "10.0." + std::to_string(Random() % 4) + ".") +
                        Low + "/" + std::to_string(26 + Random() % 7) + "\n";
            else
                List += (Random() % 8 == 0 ? std::string("ffff:ffff:ffff:ffff:ffff:ffff:ffff:")
                                           : "2001:db8::" + std::to_string(Random() % 4) + ":") +
                        Low + "/" + std::to_string(122 + Random() % 7) + "\n";
        }
        File("list.txt", List);
        const std::string Plain = Run("optimizar list.txt").Out;
        // The forms cover single addresses, ranges, and blocks written whole or put together from
        // first address and length. In the last one each line is a single address, so its {ultimo}
        // is the address itself.
        for (const char* const Form :
             {"--enderecos", "--modelo '{primeiro} - {ultimo}'", "--modelo '{cidr}'",
              "--cidr --modelo '{first}/{prefix}'", "--enderecos --modelo '{ultimo}'"}) {
            File("written.txt", Run(std::string("optimizar ") + Form + " list.txt").Out);
            // Merging the written form again must give back the reference ranges; a lost, repeated
            // or misplaced bound in a template would change this text.
            EXPECT_EQ(Run("optimizar written.txt").Out, Plain) << Form;
        }
    }
}

TEST_F(SetCommands, FoldersAndListsOfFiles) {
    fs::create_directories(Dir / "d/sub");
    File("d/b.txt", "10.0.0.1\n");
    File("d/a.txt", "10.0.0.2\n");
    File("d/Z.txt", "2001:db8::1\n"); // "Z" sorts before "a" by bytes
    File("d/sub/c.txt", "10.0.0.9\n");
    // The list mixes a comment, a blank line, a name with blanks and a CR around it, a folder and
    // a name that does not exist. The expected result uses d/a.txt and d/sub and reports just the
    // missing one.
    File("names.txt", "# the inputs\n\n  d/a.txt \r\nd/sub\nnowhere.txt\n");
    // A link without a target must be reported and left out, while the files beside it are still
    // read.
    fs::create_symlink("nothing", Dir / "d/dangling");
    // This link leads from d/sub back to d, so a recursive walk that did not notice would go round
    // without end.
    fs::create_symlink("..", Dir / "d/sub/up");
    const std::string Dangling =
        "zantel-cli: d/dangling: ligação simbólica sem destino; fica de fora\n";
    Expect({
        {"a folder, subfolders left", "contar --formato csv d", "",
         "input,family,lines,bad_lines,skipped_lines,entries,ranges,prefix_blocks,addresses\n"
         "d/Z.txt,ipv4,1,0,0,0,0,0,0\nd/Z.txt,ipv6,1,0,0,1,1,1,1\n"
         "d/a.txt,ipv4,1,0,0,1,1,1,1\nd/a.txt,ipv6,1,0,0,0,0,0,0\n"
         "d/b.txt,ipv4,1,0,0,1,1,1,1\nd/b.txt,ipv6,1,0,0,0,0,0,0\n"
         ",ipv4,3,0,0,2,1,2,2\n,ipv6,3,0,0,1,1,1,1\n",
         Dangling, 2},
        {"recursively, a loop left out", "optimizar -4 --recursivo d", "",
         "10.0.0.1 - 10.0.0.2\n10.0.0.9 - 10.0.0.9\n",
         Dangling + "zantel-cli: d/sub/up: pasta já a ser lida (ligações simbólicas em ciclo); "
                    "fica de fora\n",
         2},
        {"a list of files, a folder in it", "optimizar @names.txt", "",
         "10.0.0.2 - 10.0.0.2\n10.0.0.9 - 10.0.0.9\n",
         "zantel-cli: nowhere.txt: não existe; fica de fora\n", 2},
        {"names from standard input", "intersectar @-", "d/a.txt\nd/b.txt\n", "", "", 0},
        {"a folder counts as its files", "diferenca d/sub d/b.txt", "",
         "+ 10.0.0.1 - 10.0.0.1\n- 10.0.0.9 - 10.0.0.9\n", "", 1},
    });
    fs::create_directories(Dir / "empty");
    // A folder with no files is an error and not an empty list, so a wrong path cannot pass for an
    // empty result.
    const TRun Empty = Run("optimizar empty");
    EXPECT_EQ(Empty.Status, 2);
    EXPECT_EQ(Empty.Err, "zantel-cli: nenhum ficheiro para ler em empty\n");
}

TEST_F(SetCommands, ReservedAndEmptyResults) {
    Expect({
        {"reserved left out", "optimizar --sem-reservados", "10.0.0.0/8\n8.8.8.8\n224.0.0.1\n",
         "8.8.8.8 - 8.8.8.8\n", "", 0},
        {"alias, inverted", "inverter --exclude-reserved ends.txt", "",
         "1.0.0.0 - 9.255.255.255\n11.0.0.0 - 100.63.255.255\n100.128.0.0 - 126.255.255.255\n"
         "128.0.0.0 - 169.253.255.255\n169.255.0.0 - 172.15.255.255\n"
         "172.32.0.0 - 191.255.255.255\n192.0.1.0 - 192.0.1.255\n192.0.3.0 - 192.167.255.255\n"
         "192.169.0.0 - 198.17.255.255\n198.20.0.0 - 198.51.99.255\n"
         "198.51.101.0 - 203.0.112.255\n203.0.114.0 - 223.255.255.255\n",
         "", 0},
        {"only reserved left empty, asked to fail", "optimizar --sem-reservados --erro-se-vazio",
         "192.168.0.1\n", "", "", 3},
        {"empty input, asked to fail", "optimizar --error-if-empty empty.txt", "", "", "", 3},
        {"all bad, asked to fail", "optimizar --erro-se-vazio bad.txt", "", "10.0.0.5 - 10.0.0.5\n",
         "bad.txt: Erro na linha 2\n", 1},
        {"all bad and empty", "optimizar --erro-se-vazio", "x\n", "", "Erro na linha 1\n", 3},
        {"not empty", "subtrair --erro-se-vazio lan.txt low.txt", "", "10.0.0.128 - 10.0.0.255\n",
         "", 0},
        {"subtraction left nothing", "subtrair --erro-se-vazio low.txt lan.txt", "", "", "", 3},
    });
}

TEST_F(SetCommands, OutputFileIsReplacedOnlyByAResult) {
    // Inside this test the local name hides the table function that the other tests call. It
    // rewrites out.txt before each run, so finding the old text afterwards proves that this run
    // left the file alone, and no case depends on the one before it.
    const auto Expect = [&](const std::string& Arguments, int Status, const std::string& Kept) {
        File("out.txt", "antigo\n");
        const TRun Result = Run(Arguments);
        EXPECT_EQ(Result.Status, Status) << Arguments << ": " << Result.Err;
        // With -o the result goes to the file, so standard output must stay empty whether the run
        // succeeds or not.
        EXPECT_EQ(Result.Out, "") << Arguments;
        EXPECT_EQ(ReadTextFile(Dir / "out.txt"), Kept) << Arguments;
    };
    Expect("subtrair -o out.txt lan.txt low.txt", 0, "10.0.0.128 - 10.0.0.255\n");
    Expect("contar --formato csv --saida out.txt ends.txt", 0,
           "input,family,lines,bad_lines,skipped_lines,entries,ranges,prefix_blocks,addresses\n"
           "ends.txt,ipv4,2,0,0,2,2,2,2\n,ipv4,2,0,0,2,2,2,2\n");
    // Status 1 from diferenca means that the inputs differ, which is a result, so the file is
    // replaced.
    Expect("diferenca -o out.txt lan.txt low.txt", 1, "- 10.0.0.128 - 10.0.0.255\n");
    // From here on the runs fail with an empty result or a bad line under --strict, and each must
    // leave the old content in place. For diferenca the bad line gives 2, not 1, since 1 already
    // means a difference.
    Expect("optimizar --erro-se-vazio -o out.txt empty.txt", 3, "antigo\n");
    Expect("intersectar --erro-se-vazio -o out.txt low.txt mid.txt", 3, "antigo\n");
    Expect("contar --erro-se-vazio -o out.txt empty.txt", 3, "antigo\n");
    Expect("subtrair --strict -o out.txt lan.txt bad.txt", 1, "antigo\n");
    Expect("diferenca --strict -o out.txt lan.txt bad.txt", 2, "antigo\n");
}

TEST_F(SetCommands, UsageErrors) {
    // Each pair holds the arguments and a part of the message that identifies the reason. The
    // names with blanks, quotes, semicolons or a line break matter because a set name is written
    // into scripts that ipset and nft execute: a name that could end its command must be refused.
    // Reserved words are refused for nft.
    const std::vector<std::pair<std::string, std::string>> Cases = {
        {"subtrair lan.txt", "subtrair precisa de BASE"},
        {"subtrair", "subtrair precisa de BASE"},
        {"intersectar lan.txt", "intersectar precisa de pelo menos dois"},
        {"diferenca lan.txt", "diferenca precisa de dois"},
        {"diferenca lan.txt low.txt mid.txt", "diferenca precisa de dois"},
        {"diferenca --formato ipset lan.txt low.txt",
         "não escreve os formatos ipset, nft e enderecos"},
        {"diferenca --formato nft lan.txt low.txt",
         "não escreve os formatos ipset, nft e enderecos"},
        {"diferenca --erro-se-vazio lan.txt low.txt", "--erro-se-vazio não se aplica"},
        {"contar --cidr lan.txt", "contar escreve uma tabela, csv ou json"},
        {"contar --formato ipset", "contar escreve uma tabela, csv ou json"},
        {"subtrair - -", "só pode ser lida uma vez"},
        {"intersectar lan.txt - low.txt -", "só pode ser lida uma vez"},
        {"optimizar --formato xml lan.txt", "formato desconhecido 'xml'"},
        {"optimizar --formato csv lan.txt --format json", "--formato repetido com outro formato"},
        {"optimizar --cidr --formato ipset lan.txt", "--formato repetido com outro formato"},
        {"optimizar --formato nft --nome set lan.txt", "o nft lê 'set' como palavra reservada"},
        {"optimizar --formato nft --nome flags -4 lan.txt", "'flags' como palavra reservada"},
        {"optimizar lan.txt --formato", "falta o valor de --formato"},
        {"optimizar --nome", "falta o valor de --nome"},
        {"optimizar --nome= lan.txt", "nome de conjunto inválido"},
        {"optimizar --nome 1lista lan.txt", "nome de conjunto inválido"},
        {"optimizar --nome -lista lan.txt", "nome de conjunto inválido"},
        {"optimizar --nome 'a b' lan.txt", "nome de conjunto inválido"},
        {"optimizar --nome 'a;flush ruleset' lan.txt", "nome de conjunto inválido"},
        {"optimizar --name $'a\\nadd' lan.txt", "nome de conjunto inválido"},
        {"optimizar --nome lista\\'x lan.txt", "nome de conjunto inválido"},
        {"optimizar --nome lista\xC3\xA7 lan.txt", "nome de conjunto inválido"},
        {"optimizar --nome " + std::string(32, 'a') + " lan.txt", "nome de conjunto inválido"},
    };
    for (const auto& [Arguments, Reason] : Cases) {
        // The arguments go through the shell, which removes the quotes and escapes in the cases
        // above, so the program receives the awkward characters themselves.
        const TRun Result = Shell("'" ZANTEL_CLI_PATH "' " + Arguments);
        EXPECT_EQ(Result.Status, 2) << Arguments;
        EXPECT_EQ(Result.Out, "") << Arguments;
        EXPECT_NE(Result.Err.find(Reason), std::string::npos) << Arguments << ": " << Result.Err;
        // The first line break must be the last character, so the message is exactly one line. An
        // empty message would also satisfy this sum, as both sides become npos, but the check of
        // the reason before it rejects that.
        EXPECT_EQ(Result.Err.find('\n'), Result.Err.size() - 1) << "one line: " << Result.Err;
    }
    // The longest name, and every kind of character a name may hold.
    const std::string Longest(31, 'z');
    // 31 characters are accepted with -4, one fewer than the 32 refused above. Without -4 a second
    // set with -v6 after its name is written too, which takes three more characters.
    EXPECT_EQ(Run("optimizar --formato ipset -4 --nome " + Longest + " lan.txt").Status, 0);
    EXPECT_EQ(Run("optimizar --formato nft --name=aZ0_-9 lan.txt").Status, 0);
    // The same format twice is no conflict.
    EXPECT_EQ(Run("optimizar --cidr --formato cidr lan.txt").Status, 0);
}

} // namespace
} // namespace zantel::testing_support
