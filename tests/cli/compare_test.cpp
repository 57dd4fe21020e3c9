// SPDX-License-Identifier: MIT
// End-to-end tests of zantel-cli comparar: the real binary, at the ends of both address spaces,
// its pairs, names, folders and lists, its usage errors, and random lists checked against the
// engine's own intersection and union.
#include "cli_runner.h"

#include "address_text.h"
#include "range_list_count.h"
#include "range_list_intersect.h"
#include "range_list_optimiser.h"

#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace zantel::testing_support {
namespace {

// Runs comparar on small files in a scratch folder and checks what it prints and its exit status.
// The fixed cases are rows given to Expect: a title, the command line, the standard input, then
// the output, error text and status wanted. The fixture writes the shared lists before each test,
// and some tests add files of their own. The last test draws lists from a fixed seed, writes them
// as text for the program, and keeps the same ranges in TModel, whose records must match the
// program's output byte for byte.
const std::string Header =
    "name1,name2,entries1,entries2,ips1,ips2,combined_ips,common_ips,family\n";
// 2^32 and 2^128, the sizes of the whole spaces. The second is one more than a 128-bit integer can
// hold, so figures are handled here as decimal text.
const std::string Space4 = "4294967296";
const std::string Space6 = "340282366920938463463374607431768211456";

class Compare : public CliScratch {
protected:
    // The base set-up runs before the first File call. GoogleTest calls SetUp anew for each test,
    // so a file one test adds is not an input another may count on.
    void SetUp() override {
        CliScratch::SetUp();
        File("all.txt", "0.0.0.0/0\n::/0\n");
        // ends.txt holds the first and last address of each space and inner.txt all those between.
        // They share nothing, yet they touch at both ends, so their union must come out whole.
        File("ends.txt", "0.0.0.0\n255.255.255.255\n::\nffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff\n");
        File("inner.txt",
             "0.0.0.1 - 255.255.255.254\n::1 - ffff:ffff:ffff:ffff:ffff:ffff:ffff:fffe\n");
        File("a.txt", "10.0.0.0/24\n10.0.2.0/24\n");
        File("b.txt", "10.0.0.128/25\n10.0.3.0/24\n");
        File("c.txt", "192.0.2.1\n");
    }
};

TEST_F(Compare, TheEndsOfBothSpaces) {
    Expect({
        {"table: the ends inside the whole spaces", "comparar ends.txt all.txt", "",
         "nome1     nome2    família  intervalos1  intervalos2  endereços1  "
         "                             endereços2                                 na união  "
         "em comum\n"
         "ends.txt  all.txt  IPv4               2            1           2  "
         "                             4294967296                               4294967296  "
         "       2\n"
         "ends.txt  all.txt  IPv6               2            1           2  "
         "340282366920938463463374607431768211456  340282366920938463463374607431768211456  "
         "       2\n",
         "", 0},
        {"csv: the ends and all between them make each space whole",
         "compare --formato csv ends.txt inner.txt all.txt", "",
         Header + "ends.txt,inner.txt,2,1,2,4294967294," + Space4 + ",0,ipv4\n" +
             "ends.txt,inner.txt,2,1,2,340282366920938463463374607431768211454," + Space6 +
             ",0,ipv6\n" + "ends.txt,all.txt,2,1,2," + Space4 + "," + Space4 + ",2,ipv4\n" +
             "ends.txt,all.txt,2,1,2," + Space6 + "," + Space6 + ",2,ipv6\n" +
             "inner.txt,all.txt,1,1,4294967294," + Space4 + "," + Space4 + ",4294967294,ipv4\n" +
             "inner.txt,all.txt,1,1,340282366920938463463374607431768211454," + Space6 + "," +
             Space6 + ",340282366920938463463374607431768211454,ipv6\n",
         "", 0},
        {"json, standard input named, IPv6 alone",
         "comparar --formato json -6 - --como entrada all.txt", "::\n::1\n",
         "[\n{\"name1\": \"entrada\", \"name2\": \"all.txt\", \"family\": \"ipv6\", \"entries1\": "
         "1, "
         "\"entries2\": 1, \"ips1\": \"2\", \"ips2\": \"" +
             Space6 + "\", \"combined_ips\": \"" + Space6 + "\", \"common_ips\": \"2\"}\n]\n",
         "", 0},
        {"standard input by its own name, IPv4 alone", "comparar --formato csv -4 - all.txt",
         "255.255.255.255\n", Header + "-,all.txt,1,1,1," + Space4 + "," + Space4 + ",1,ipv4\n", "",
         0},
    });
}

// Three inputs give three pairs, each taken once in input order; --primeiro keeps only those with
// the first input, and --contra pairs each input before it with each one after it. Folders and @
// lists are expanded into their files first, without losing the side of --contra they stand on. No
// input here has IPv6 addresses, and no ipv6 record is expected.
TEST_F(Compare, PairsAndNames) {
    fs::create_directories(Dir / "d/sub");
    File("d/b.txt", "10.0.0.0/26\n");
    File("d/a.txt", "10.0.3.1\n");
    File("d/sub/c.txt", "10.0.2.0/23\n");
    File("names.txt", "b.txt\nc.txt\n");
    Expect({
        {"every pair, in the inputs' order", "comparar --formato csv a.txt --como A b.txt c.txt",
         "",
         Header + "A,b.txt,2,2,512,384,768,128,ipv4\n" + "A,c.txt,2,1,512,1,513,0,ipv4\n" +
             "b.txt,c.txt,2,1,384,1,385,0,ipv4\n",
         "", 0},
        {"the first against the others", "comparar --primeiro --formato csv c.txt a.txt b.txt", "",
         Header + "c.txt,a.txt,1,2,1,512,513,0,ipv4\n" + "c.txt,b.txt,1,2,1,384,385,0,ipv4\n", "",
         0},
        {"those before against those after, English names",
         "compare --format csv a.txt --as=\"x, \\\"y\\\"\" c.txt --against b.txt", "",
         Header + "\"x, \"\"y\"\"\",b.txt,2,2,512,384,768,128,ipv4\n" +
             "c.txt,b.txt,1,2,1,384,385,0,ipv4\n",
         "", 0},
        {"a folder's files each by its name, the split kept",
         "comparar --formato csv --recursivo d --contra a.txt --como A", "",
         Header + "d/a.txt,A,1,2,1,512,513,0,ipv4\n" + "d/b.txt,A,1,2,64,512,512,64,ipv4\n" +
             "d/sub/c.txt,A,1,2,512,512,768,256,ipv4\n",
         "", 0},
        {"a list of files after the split",
         "comparar --formato csv a.txt --como A --contra @names.txt", "",
         Header + "A,b.txt,2,2,512,384,768,128,ipv4\n" + "A,c.txt,2,1,512,1,513,0,ipv4\n", "", 0},
        {"a folder of one file is two inputs with another", "comparar --formato csv d/sub c.txt",
         "", Header + "d/sub/c.txt,c.txt,1,1,512,1,513,0,ipv4\n", "", 0},
    });
}

TEST_F(Compare, BadLinesAndReservedRanges) {
    File("bad.txt", "10.0.0.5\nnão é endereço\n");
    Expect({
        {"a bad line is reported, the figures written", "comparar --formato csv bad.txt a.txt", "",
         Header + "bad.txt,a.txt,1,2,1,512,512,1,ipv4\n", "bad.txt: Erro na linha 2\n", 1},
        {"with --strict nothing is written", "comparar --strict bad.txt a.txt", "", "",
         "bad.txt: Erro na linha 2\n", 1},
        {"the reserved ranges left out", "comparar --formato csv --sem-reservados -4 a.txt all.txt",
         "", Header + "a.txt,all.txt,0,12,0,3702258688,3702258688,0,ipv4\n", "", 0},
    });
}

TEST_F(Compare, UsageErrors) {
    // The folder and the list hold one file each, so the cases below show that the number of
    // inputs is taken after expansion, and that --como is refused for a folder or list even when
    // it yields a single file.
    fs::create_directories(Dir / "d");
    File("d/x.txt", "10.0.0.1\n");
    File("names.txt", "a.txt\n");
    // Status 2 marks a command that was refused, unlike status 1 for bad lines. The messages use
    // the Portuguese option names even when the English ones were typed, as with --first.
    const auto Usage = [](const std::string& Message) {
        return "zantel-cli: " + Message + "; veja zantel-cli --help\n";
    };
    const std::string Formats = Usage("comparar escreve uma tabela, csv ou json");
    // Starts with a space because it follows the quoted argument in the message.
    const std::string NotAFile =
        " é uma pasta ou uma lista, cujos ficheiros aparecem cada um com o seu nome";
    Expect({
        {"one input", "comparar a.txt", "", "",
         Usage("comparar precisa de pelo menos dois ficheiros"), 2},
        {"standard input alone", "comparar", "", "",
         Usage("comparar precisa de pelo menos dois ficheiros"), 2},
        {"a folder of one file", "comparar d", "", "",
         Usage("comparar precisa de pelo menos dois ficheiros"), 2},
        {"nothing after --contra", "comparar a.txt b.txt --contra", "", "",
         Usage("comparar --contra precisa de pelo menos um FICHEIRO antes e um depois"), 2},
        {"nothing before --contra", "comparar --contra a.txt b.txt", "", "",
         Usage("comparar --contra precisa de pelo menos um FICHEIRO antes e um depois"), 2},
        {"--contra twice", "comparar a.txt --contra b.txt --contra c.txt", "", "",
         Usage("--contra só pode ser dado uma vez"), 2},
        {"--primeiro and --contra", "comparar a.txt --contra b.txt --first", "", "",
         Usage("--primeiro e --contra não podem ser usados juntos"), 2},
        {"--como with no input before it", "comparar --como A a.txt b.txt", "", "",
         Usage("--como dá nome ao FICHEIRO que vem antes dele, e não há"), 2},
        {"--como twice on one input", "comparar a.txt --como A --as B b.txt", "", "",
         Usage("--como repetido para o mesmo FICHEIRO"), 2},
        {"an empty name", "comparar a.txt --como '' b.txt", "", "",
         Usage("--como precisa de um nome que não seja vazio"), 2},
        {"a name on a folder", "comparar d --como D a.txt", "", "",
         Usage("--como dá nome a um FICHEIRO, e 'd'" + NotAFile), 2},
        {"a name on a list", "comparar @names.txt --como N b.txt", "", "",
         Usage("--como dá nome a um FICHEIRO, e '@names.txt'" + NotAFile), 2},
        {"comparar's options elsewhere", "contar --primeiro a.txt b.txt", "", "",
         Usage("--primeiro, --contra e --como só se aplicam a comparar"), 2},
        {"standard input twice", "comparar - b.txt -", "", "",
         Usage("a entrada padrão (-) só pode ser lida uma vez"), 2},
        {"--erro-se-vazio", "comparar --erro-se-vazio a.txt b.txt", "", "",
         Usage("--erro-se-vazio não se aplica a comparar, que escreve os números mesmo quando "
               "são zero"),
         2},
        {"cidr", "comparar --cidr a.txt b.txt", "", "", Formats, 2},
        {"addresses", "comparar --enderecos a.txt b.txt", "", "", Formats, 2},
        {"ipset", "comparar --formato ipset a.txt b.txt", "", "", Formats, 2},
        {"nft", "comparar --formato nft a.txt b.txt", "", "", Formats, 2},
        {"texto", "comparar --formato texto a.txt b.txt", "", "", Formats, 2},
    });
    // Run apart from the table because only the status and the empty output are checked, not the
    // wording of the error.
    const TRun Template = Run("comparar --modelo '{primeiro}' a.txt b.txt");
    EXPECT_EQ(Template.Status, 2);
    EXPECT_EQ(Template.Out, "");
}

// Random lists of both families, crowded where they meet and at the ends of each space: every
// figure comparar reports is that of the engine's optimiser, intersection and count.
template <class TAddr> struct TModel {
    // One list for each input, in command-line order. Row takes their sizes as the entry counts,
    // so each list must already be optimised when Row is called.
    std::vector<std::vector<TBasicRange<TAddr>>> Lists;

    static std::string Count(const std::vector<TBasicRange<TAddr>>& List) {
        return CountAddresses(List).ToString();
    }
    // The CSV record of the pair (I, J) in this family.
    std::string Row(const std::string& Name1, const std::string& Name2, std::size_t I,
                    std::size_t J, const char* Family) const {
        // A copy, because IntersectRangeList leaves its result in its first argument and the lists
        // are used again for other pairs.
        auto Common = Lists[I];
        IntersectRangeList(Common, Lists[J]);
        auto Union = Lists[I];
        Union.insert(Union.end(), Lists[J].begin(), Lists[J].end());
        // Joining the lists alone would count shared addresses twice: a.txt and b.txt would give
        // 896 rather than 768.
        OptimizeRangeList(Union);
        return Name1 + "," + Name2 + "," + std::to_string(Lists[I].size()) + "," +
               std::to_string(Lists[J].size()) + "," + Count(Lists[I]) + "," + Count(Lists[J]) +
               "," + Count(Union) + "," + Count(Common) + "," + Family + "\n";
    }
};

TEST_F(Compare, RandomListsAgreeWithTheEngine) {
    // The standard fixes the sequence of this generator for a given seed, and plain remainders are
    // used instead of the library's distributions, whose results may differ between
    // implementations. Adding or moving a draw changes all the lists after it.
    std::mt19937_64 Random(4242);
    constexpr std::size_t Inputs = 5;
    TModel<TAddress> Model4;
    TModel<TAddress6> Model6;
    // 2048 addresses from Base on, so that dozens of ranges in one window often overlap or touch.
    const auto Near = [&](std::uint64_t Base) { return Base + Random() % 2048; };
    const auto Address4 = [&] {
        switch (Random() % 3) {
        case 0:
            return static_cast<TAddress>(Near(0));
        case 1:
            return static_cast<TAddress>(MaxAddress - Random() % 2048);
        default:
            return static_cast<TAddress>(Near(0x0A000000));
        }
    };
    // The same three windows with the address as its high and low halves. Only the low half
    // varies, and the middle window starts at 2001:db8::.
    const auto Address6 = [&] {
        switch (Random() % 3) {
        case 0:
            return TAddress6{0, Near(0)};
        case 1:
            return TAddress6{~std::uint64_t{0}, ~std::uint64_t{0} - Random() % 2048};
        default:
            return TAddress6{0x20010db800000000, Near(0)};
        }
    };
    std::string Names;
    for (std::size_t I = 0; I < Inputs; ++I) {
        std::ostringstream Text;
        auto& List4 = Model4.Lists.emplace_back();
        auto& List6 = Model6.Lists.emplace_back();
        // Draws 0 to 59 lines, so a file may be empty. The test and decrement in one step keep the
        // unsigned counter from wrapping inside the loop.
        for (std::size_t Line = Random() % 60; Line-- > 0;) {
            if (Random() % 2) {
                TRange R{Address4(), Address4()};
                // The ends come in either order, and a range must have First no greater than Last
                // before it goes into the model or the file.
                if (R.Last < R.First) std::swap(R.First, R.Last);
                List4.push_back(R);
                Text << AddrToStr(R.First) << " - " << AddrToStr(R.Last) << "\n";
            } else {
                TRange6 R{Address6(), Address6()};
                if (R.Last < R.First) std::swap(R.First, R.Last);
                List6.push_back(R);
                Text << AddrToStr(R.First) << "-" << AddrToStr(R.Last) << "\n";
            }
        }
        // Only the model is optimised; the text already holds the lines as drawn, unsorted and
        // overlapping, so the program has to do that work itself.
        OptimizeRangeList(List4);
        OptimizeRangeList(List6);
        const std::string Name = "r" + std::to_string(I) + ".txt";
        File(Name, Text.str());
        Names += " " + Name;
    }
    std::string Expected = Header;
    // Five inputs make 10 pairs, each with an ipv4 record followed by an ipv6 one, 20 in all. Row
    // writes a record whatever the counts, so a new seed must still give pairs that comparar
    // reports in both families.
    for (std::size_t I = 0; I < Inputs; ++I)
        for (std::size_t J = I + 1; J < Inputs; ++J) {
            const std::string A = "r" + std::to_string(I) + ".txt";
            const std::string B = "r" + std::to_string(J) + ".txt";
            Expected += Model4.Row(A, B, I, J, "ipv4") + Model6.Row(A, B, I, J, "ipv6");
        }
    const TRun Result = Run("comparar --formato csv" + Names);
    EXPECT_EQ(Result.Err, "");
    EXPECT_EQ(Result.Status, 0);
    EXPECT_EQ(Result.Out, Expected);
}

} // namespace
} // namespace zantel::testing_support
