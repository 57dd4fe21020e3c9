// SPDX-License-Identifier: MIT
// End-to-end tests of zantel-cli filtrar: the lines of a text that touch a list, with each of
// its options and exit statuses, the lines no reader of whole lines keeps (long, NUL, CR LF,
// no last line break), both families at the ends of their spaces, and the same lines as the
// real grepcidr on a table of awkward lines.
#include "cli_runner.h"

#include <cstdlib>
#include <string>

namespace zantel::testing_support {
namespace {

// The fixture gives each test the same small files, and the tests run the command on them by bare
// name. A row handed to Expect holds a name, the arguments, the text on standard input, the
// expected standard output, the expected error output and the exit status. Changing one of these
// files changes the expected output of rows in several tests.
class Filter : public CliScratch {
protected:
    void SetUp() override {
        CliScratch::SetUp();
        // The last line is a comment, and rows that read this list expect an empty error output,
        // so a comment is not reported the way a bad line is.
        File("list.txt", "10.0.0.0/8\n2001:db8::/32\n# comentário\n");
        File("ends.txt",
             "0.0.0.0\n255.255.255.255\n::0\nffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff\n");
        File("bad.txt", "10.0.0.0/8\nnão é endereço\n");
        // Each line is a different case: an IPv4 address inside the list, one outside it, no
        // address at all, an IPv6 address in brackets with a port, and two addresses of which the
        // second alone is inside. The last line fails if the search stops at the first address it
        // finds.
        File("log.txt", "a 10.1.2.3 b\n"
                        "c 11.1.1.1 d\n"
                        "sem endereço\n"
                        "[2001:db8::1]:443\n"
                        "ip=11.0.0.1,ip=10.0.0.1,\n");
        File("csv.txt", "10.0.0.1,11.0.0.1\n11.0.0.1,10.0.0.1\n11.0.0.1\n");
    }
};

TEST_F(Filter, SelectsLinesByTheirAddresses) {
    // These are the bytes of log.txt, so reading from standard input must give the output that
    // reading the file gives.
    const std::string Log = "a 10.1.2.3 b\nc 11.1.1.1 d\nsem endereço\n[2001:db8::1]:443\n"
                            "ip=11.0.0.1,ip=10.0.0.1,\n";
    Expect({
        {"an address anywhere on the line", "filtrar list.txt log.txt", "",
         "a 10.1.2.3 b\n[2001:db8::1]:443\nip=11.0.0.1,ip=10.0.0.1,\n", "", 0},
        {"alias, text on standard input", "filter list.txt", Log,
         "a 10.1.2.3 b\n[2001:db8::1]:443\nip=11.0.0.1,ip=10.0.0.1,\n", "", 0},
        {"-v: an address, none in the list", "filtrar -v list.txt log.txt", "", "c 11.1.1.1 d\n",
         "", 0},
        {"-i: also the lines without one", "filtrar --sem-endereco list.txt log.txt", "",
         "c 11.1.1.1 d\nsem endereço\n", "", 0},
        {"-x: the start of the line alone", "filtrar -x list.txt", "10.0.0.1 x\nx 10.0.0.1\n",
         "10.0.0.1 x\n", "", 0},
        {"-c", "filtrar -c list.txt log.txt", "", "3\n", "", 0},
        {"-vc together", "filtrar -vc list.txt log.txt", "", "1\n", "", 0},
        {"-c of nothing", "filtrar -c list.txt", "11.0.0.1\n", "0\n", "", 1},
        {"-O: each address in the list", "filtrar -O list.txt log.txt", "",
         "10.1.2.3\n2001:db8::1\n10.0.0.1\n", "", 0},
        {"-O -v: each address outside it", "filtrar -O -v list.txt log.txt", "",
         "11.1.1.1\n11.0.0.1\n", "", 0},
        {"-e items, commas and blanks", "filtrar -e '11.0.0.0/8, 2001:db8::1' -e 10.1.2.3 log.txt",
         "", "a 10.1.2.3 b\nc 11.1.1.1 d\n[2001:db8::1]:443\nip=11.0.0.1,ip=10.0.0.1,\n", "", 0},
        {"-e a range", "filtrar -e 11.1.1.0-11.1.1.9 log.txt", "", "c 11.1.1.1 d\n", "", 0},
        {"--campo and -d", "filtrar --campo 2 -d , list.txt csv.txt", "", "11.0.0.1,10.0.0.1\n", "",
         0},
        {"--campo with -x", "filtrar -x --field=1 -d, list.txt csv.txt", "", "10.0.0.1,11.0.0.1\n",
         "", 0},
        {"a field past the last", "filtrar --campo 3 -d , list.txt csv.txt", "", "", "", 1},
        {"-4 looks for IPv4 alone", "filtrar -4 -v list.txt", "::1\n1.1.1.1\n", "1.1.1.1\n", "", 0},
        {"-6 looks for IPv6 alone", "filtrar -6 -i list.txt", "::1\n10.0.0.1\n", "::1\n10.0.0.1\n",
         "", 0},
        {"a mapped address is IPv6", "filtrar list.txt", "::ffff:10.0.0.1\n", "", "", 1},
        {"two texts in order", "filtrar list.txt log.txt - log.txt", "10.0.0.1 stdin\n",
         "a 10.1.2.3 b\n[2001:db8::1]:443\nip=11.0.0.1,ip=10.0.0.1,\n10.0.0.1 stdin\n"
         "a 10.1.2.3 b\n[2001:db8::1]:443\nip=11.0.0.1,ip=10.0.0.1,\n",
         "", 0},
    });
}

TEST_F(Filter, ExitStatusesFollowGrep) {
    // Status 0 means a line was selected, 1 that none was, and 2 that there was trouble. A bad
    // list entry counts as trouble under --strict; otherwise it is reported and the status still
    // follows the selection. A missing text gives 2 even though lines from the other texts are
    // written.
    Expect({
        {"selected", "filtrar list.txt", "10.0.0.1\n", "10.0.0.1\n", "", 0},
        {"nothing selected", "filtrar list.txt", "1.1.1.1\n", "", "", 1},
        {"empty text", "filtrar list.txt", "", "", "", 1},
        {"a bad list line is reported, the rest used", "filtrar bad.txt", "10.0.0.1\n",
         "10.0.0.1\n", "bad.txt: Erro na linha 2\n", 0},
        {"--strict: a bad list line is trouble", "filtrar --strict bad.txt", "10.0.0.1\n", "",
         "bad.txt: Erro na linha 2\n", 2},
        {"a bad -e item", "filtrar -e 10.0.0.0/8,x", "10.0.0.1\n", "10.0.0.1\n",
         "zantel-cli: -e: item inválido 'x'\n", 0},
        {"a missing text: the others still read", "filtrar list.txt nada.txt log.txt", "",
         "a 10.1.2.3 b\n[2001:db8::1]:443\nip=11.0.0.1,ip=10.0.0.1,\n",
         "zantel-cli: nada.txt: não existe\n", 2},
        {"a missing list", "filtrar nada.txt", "", "", "zantel-cli: nada.txt: não existe\n", 2},
        {"no list", "filtrar", "", "",
         "zantel-cli: filtrar precisa da LISTA (um ficheiro, ou -e ITEM); veja zantel-cli --help\n",
         2},
        {"-d without --campo", "filtrar -d , list.txt", "", "",
         "zantel-cli: -d só se aplica com --campo; veja zantel-cli --help\n", 2},
        {"another command's option", "filtrar --cidr list.txt", "", "",
         "zantel-cli: filtrar escreve as linhas tal como estão: --formato, --cidr, "
         "--sem-reservados, --erro-se-vazio, --limpar, --remover e --nome não se aplicam; veja "
         "zantel-cli --help\n",
         2},
        {"filtrar's option elsewhere", "optimizar -v list.txt", "", "",
         "zantel-cli: -v, -i, -x, -c, -O, -e, -d e --campo só se aplicam a filtrar; veja "
         "zantel-cli --help\n",
         2},
    });
}

TEST_F(Filter, LinesPassThroughUntouched) {
    const std::string Long(300000, 'x'); // longer than the read block
    // The length is given because a string built from the bare literal would end at the NUL. It
    // counts 8 bytes of address, the NUL, "tail" and the line break: 14. Change it together with
    // the text.
    const std::string Nul("10.0.0.1\0tail\n", 14);
    // Selected lines come out byte for byte, except that a missing final line break is added. The
    // long rows put the address before, after and between runs of x, so it may lie far from where
    // the line began. An address followed directly by letters is none, so -i selects that line,
    // whereas one that ends a run of letters is found.
    Expect({
        {"CR LF kept", "filtrar list.txt", "10.0.0.1\r\n1.1.1.1\r\n", "10.0.0.1\r\n", "", 0},
        {"NUL bytes kept, and looked past", "filtrar list.txt",
         Nul + std::string("x\0 10.0.0.2\n", 12), Nul + std::string("x\0 10.0.0.2\n", 12), "", 0},
        {"invalid UTF-8 kept", "filtrar list.txt", "\xff\xfe 10.0.0.1 \xc3\n",
         "\xff\xfe 10.0.0.1 \xc3\n", "", 0},
        {"the last line without a break gets one", "filtrar list.txt", "1.1.1.1\n10.0.0.1",
         "10.0.0.1\n", "", 0},
        {"a long line, its address at the end", "filtrar list.txt",
         "1.1.1.1\n" + Long + " 10.0.0.1\n2.2.2.2\n", Long + " 10.0.0.1\n", "", 0},
        {"a long line, its address at the start", "filtrar -x list.txt",
         "10.0.0.1 " + Long + "\n10.0.0.2", "10.0.0.1 " + Long + "\n10.0.0.2\n", "", 0},
        {"a long line outside the list", "filtrar -v list.txt", Long + " 1.1.1.1 " + Long,
         Long + " 1.1.1.1 " + Long + "\n", "", 0},
        {"a long field is no address", "filtrar -i list.txt", "10.0.0.1" + Long + "\n",
         "10.0.0.1" + Long + "\n", "", 0},
        {"an address may end a long field", "filtrar list.txt", Long + "10.0.0.1\n",
         Long + "10.0.0.1\n", "", 0},
        {"a long line's second field", "filtrar --campo 2 -d ' ' -O list.txt",
         Long + " 10.0.0.9 10.0.0.8\n", "10.0.0.9\n", "", 0},
    });
}

TEST_F(Filter, BothFamiliesAtTheEndsOfTheirSpaces) {
    Expect({
        {"the first and last addresses", "filtrar -O ends.txt",
         "0.0.0.0 255.255.255.255 0.0.0.1 255.255.255.254 :: ::0 ::1 "
         "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff ffff:ffff:ffff:ffff:ffff:ffff:ffff:fffe\n",
         "0.0.0.0\n255.255.255.255\n::0\nffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff\n", "", 0},
        {"the whole spaces", "filtrar -O -e 0.0.0.0/0,::/0", "1.2.3.4 ::5 x\n", "1.2.3.4\n::5\n",
         "", 0},
    });
}

TEST_F(Filter, OutputFileIsLeftAsItWasAfterTrouble) {
    File("out.txt", "antes\n");
    // Lines of log.txt match here, yet the missing text makes the status 2 and nothing reaches the
    // output file or standard output.
    Expect({{"trouble", "filtrar list.txt nada.txt log.txt -o out.txt", "", "",
             "zantel-cli: nada.txt: não existe\n", 2}});
    EXPECT_EQ(ReadTextFile(Dir / "out.txt"), "antes\n");
    // Status 1 still counts as a result, so the old content is replaced by an empty file.
    Expect(
        {{"nothing selected is a result", "filtrar list.txt -o out.txt", "1.1.1.1\n", "", "", 1}});
    EXPECT_EQ(ReadTextFile(Dir / "out.txt"), "");
}

// A list too large to stay in a core's cache is looked up a block of lines at a time: the same
// lines, in order, with every option. The text is large enough for a run with two threads to
// split it between them, with this list and with a short one.
TEST_F(Filter, LargeListSelectsTheSameLines) {
    const auto Quad = [](unsigned Value) {
        return "10." + std::to_string(Value >> 16 & 255) + "." + std::to_string(Value >> 8 & 255) +
               "." + std::to_string(Value & 255);
    };
    std::string List, Text, Held, Outside, WithAddress, Addresses;
    for (unsigned I = 0; I < 80000; ++I)
        List += Quad(4 * I) + "\n"; // every fourth address: no two entries merge
    std::size_t HeldLines = 0;
    for (unsigned I = 0; I < 6000; ++I) {
        // The address held, when it is, first, second or not at all; one line in five has none.
        const std::string Line = I % 5 == 4   ? "sem endereço " + std::to_string(I)
                                 : I % 3 == 0 ? Quad(2 * I) + " x"
                                              : "11.0.0.1 " + Quad(2 * I) + " ::1";
        Text += Line + "\n";
        if (I % 5 != 4) {
            WithAddress += Line + "\n";
            Addresses += Quad(2 * I) + "\n";
        }
        // In each ten values of I, 0, 2, 6 and 8 are held and 1, 3, 5 and 7 are outside; 4 and 9
        // have no address. That makes 2400 held lines out of 6000.
        if (I % 5 != 4 && I % 2 == 0) {
            Held += Line + "\n";
            ++HeldLines;
        } else if (I % 5 != 4) {
            Outside += Line + "\n";
        }
    }
    File("large.txt", List);
    File("text.txt", Text);
    std::string AtStart;
    for (unsigned I = 0; I < 6000; ++I)
        if (I % 5 != 4 && I % 3 == 0 && I % 2 == 0) AtStart += Quad(2 * I) + " x\n";
    Expect({
        {"held", "filtrar large.txt text.txt", "", Held, "", 0},
        {"-v", "filtrar -v large.txt text.txt", "", Outside, "", 0},
        {"-c", "filtrar -c large.txt text.txt", "", std::to_string(HeldLines) + "\n", "", 0},
        {"-x", "filtrar -x large.txt text.txt", "", AtStart, "", 0},
        {"a short list", "filtrar -e 10.0.0.0/8 text.txt", "", WithAddress, "", 0},
        {"a short list, -O", "filtrar -O -e 10.0.0.0/8 text.txt", "", Addresses, "", 0},
    });
}

// The same lines as grepcidr -f, on lines built to catch the edges of its field rules.
TEST_F(Filter, SameLinesAsGrepcidr) {
    // The comparison needs the real grepcidr, so the test is skipped where the shell cannot find
    // it.
    if (std::system("command -v grepcidr >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "grepcidr is not installed (scripts/install-deps.sh base)";
    File("awkward.txt", "10.1.1.1\n"
                        "x 10.1.1.1\n"
                        "end 10.1.1.1\n"
                        "a10.1.1.1\n"
                        "10.1.1.1a\n"
                        "10.1.1.1.\n"
                        "10.1.1.1.5\n"
                        "1.1.1.10.in-addr.arpa\n"
                        "1234.10.1.1\n"
                        "010.1.1.1\n"
                        "10.01.1.1\n"
                        "ip=10.1.1.1,\n"
                        "[10.1.1.1]:80\n"
                        "10.1.1.1:8080\n"
                        "10.1.1.1/24\n"
                        "10.1.1.1-10.1.1.5\n"
                        "11.1.1.1 10.1.1.1\n"
                        "11.1.1.1 12.1.1.1\n"
                        "[2001:db8::1]:443\n"
                        "2001:db8::1\n"
                        "2001:DB8::A x\n"
                        "x2001:db8::1\n"
                        "2001:db8:::1\n"
                        "fe80::1%eth0 2001:db8::5\n"
                        "::ffff:10.1.1.1\n"
                        "::1\n"
                        "2001:db9::1 ::2\n"
                        "18/Dec/2026:06:12:45 10.1.1.1\n"
                        "HTTP/1.1 200\n"
                        "no address here\n"
                        "10.1.1.1\r\n"
                        "\t10.1.1.1\t\n"
                        "256.1.1.1 10.1.1.1\n");
    File("both.txt", "10.0.0.0/8\n2001:db8::/32\n");
    // The combined forms check that joined letters act as both options together, in either order.
    for (const std::string Options : {"", "-v", "-i", "-x", "-c", "-vx", "-cv"}) {
        const TRun Ours = Run("filtrar " + Options + " both.txt awkward.txt");
        // grepcidr takes the list through -f, whereas filtrar takes it as its first file name.
        // Output and status are both compared, so the agreement covers runs that select nothing as
        // well.
        const TRun Theirs = Shell("grepcidr " + Options + " -f both.txt awkward.txt");
        EXPECT_EQ(Ours.Out, Theirs.Out) << Options;
        EXPECT_EQ(Ours.Status, Theirs.Status) << Options;
        // The switch that forces the portable search changes nothing.
        const TRun Portable = Shell("ZANTEL_PORTABLE=1 '" ZANTEL_CLI_PATH "' filtrar " +
                                    Options + " both.txt awkward.txt");
        EXPECT_EQ(Portable.Out, Ours.Out) << Options;
    }
}

} // namespace
} // namespace zantel::testing_support
