// SPDX-License-Identifier: MIT
// End-to-end tests of zantel-cli: the real binary, run on files and on standard input.
#include "cli_runner.h"
#include "zantel_version.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace zantel::testing_support {
namespace {

using TCase = TCliCase;
const auto& ReadFile = ReadTextFile;
const auto& WriteFile = WriteTextFile;

class CliTest : public CliScratch {
protected:
    // What Job writes reading FileName through a pipe, with the input named as a named file
    // names it in contar's rows ("-" there).
    std::string PipedAsNamed(const std::string& Job, const std::string& FileName) {
        std::string Out = Shell("cat '" + FileName + "' | '" ZANTEL_CLI_PATH "' " + Job).Out;
        for (std::size_t At = 0; (At = Out.find("\n-,", At)) != std::string::npos;)
            Out.replace(++At, 1, FileName);
        return Out;
    }
};

const std::string DefaultInput = "# Isto \xC3\xA9 apenas um exemplo:\n"
                                 "192.168.0.0/16\n"
                                 "10.0.0.0 - 10.255.255.255\n"
                                 "127.0.0.1\n127.0.0.2\n127.0.0.3\n127.0.0.4\n127.0.0.5\n";

TEST_F(CliTest, CommandsOnStandardInput) {
    const std::string Optimised = "10.0.0.0 - 10.255.255.255\n"
                                  "127.0.0.1 - 127.0.0.5\n"
                                  "192.168.0.0 - 192.168.255.255\n";
    const std::string Inverted = "0.0.0.0 - 9.255.255.255\n"
                                 "11.0.0.0 - 127.0.0.0\n"
                                 "127.0.0.6 - 192.167.255.255\n"
                                 "192.169.0.0 - 255.255.255.255\n";
    Expect({
        {"optimizar", "optimizar", DefaultInput, Optimised, "", 0},
        {"optimize alias", "optimize", DefaultInput, Optimised, "", 0},
        {"inverter", "inverter", DefaultInput, Inverted, "", 0},
        {"invert alias", "invert -", DefaultInput, Inverted, "", 0},
        {"options before the command", "--strict optimizar", DefaultInput, Optimised, "", 0},
        {"empty input", "optimizar", "", "", "", 0},
        {"comments only, inverted", "inverter", "# nada\n\n   \n", "", "", 0},
        {"whole space", "optimizar", "0.0.0.0/0\n", "0.0.0.0 - 255.255.255.255\n", "", 0},
        {"whole space inverted", "inverter", "0.0.0.0/0\n", "", "", 0},
        {"single address keeps both ends", "optimizar", "127.0.0.1", "127.0.0.1 - 127.0.0.1\n", "",
         0},
    });
}

TEST_F(CliTest, BadLinesAreReportedInOrderAndTheRestIsUsed) {
    // Lines 3 and 5 fail; blank and comment lines count.
    const std::string Input = "# c\n10.0.0.1\nbad\n\n10.0.0.300x\n10.0.0.2\n";
    Expect({
        {"stdin", "optimizar", Input, "10.0.0.1 - 10.0.0.2\n", "Erro na linha 3\nErro na linha 5\n",
         1},
        {"strict prints nothing", "optimizar --strict", Input, "",
         "Erro na linha 3\nErro na linha 5\n", 1},
        {"strict without bad lines", "inverter --strict", "0.0.0.1-255.255.255.255",
         "0.0.0.0 - 0.0.0.0\n", "", 0},
        {"octet above 255", "optimizar", "256.0.0.1\n", "", "Erro na linha 1\n", 1},
        {"prefix above 32", "optimizar", "10.0.0.0/33\n", "", "Erro na linha 1\n", 1},
        {"inverted range", "inverter", "10.0.0.9 - 10.0.0.1\n", "", "Erro na linha 1\n", 1},
        {"NUL inside a line is a character of it", "optimizar",
         std::string("10.0\0.0.1\n10.0.0.1\n", 19), "10.0.0.1 - 10.0.0.1\n", "Erro na linha 1\n",
         1},
    });
}

TEST_F(CliTest, NamedFilesArePooledAndNumberTheirOwnLines) {
    File("a.txt", "10.0.0.0 - 10.0.0.5\nbad\n");
    File("b.txt", "x\n10.0.0.6\n# c\n10.0.0.8 - 10.0.0.300\n");
    File("c.txt", "10.0.0.7\n");
    Expect({
        {"two files", "optimizar a.txt b.txt", "", "10.0.0.0 - 10.0.0.6\n",
         "a.txt: Erro na linha 2\nb.txt: Erro na linha 1\nb.txt: Erro na linha 4\n", 1},
        {"stdin between files", "optimizar --cidr a.txt - c.txt", "10.0.0.6\nbad\n",
         "10.0.0.0/29\n", "a.txt: Erro na linha 2\nErro na linha 2\n", 1},
        {"strict over files", "inverter --strict c.txt a.txt", "", "", "a.txt: Erro na linha 2\n",
         1},
        {"-- ends the options", "optimizar -- c.txt", "", "10.0.0.7 - 10.0.0.7\n", "", 0},
    });
}

TEST_F(CliTest, CidrWritesTheFewestBlocks) {
    Expect({
        {"split range", "optimizar --cidr", "10.0.0.1 - 10.0.0.6\n",
         "10.0.0.1/32\n10.0.0.2/31\n10.0.0.4/31\n10.0.0.6/32\n", "", 0},
        {"aligned block", "optimizar --cidr", "192.168.1.77/24\n", "192.168.1.0/24\n", "", 0},
        {"whole space", "optimizar --cidr", "0.0.0.0/0\n", "0.0.0.0/0\n", "", 0},
        {"top address", "optimizar --cidr", "255.255.255.255\n", "255.255.255.255/32\n", "", 0},
        {"up to the top", "optimizar --cidr", "255.255.255.250 - 255.255.255.255\n",
         "255.255.255.250/31\n255.255.255.252/30\n", "", 0},
        {"from zero", "inverter --cidr", "0.0.0.5 - 255.255.255.255\n", "0.0.0.0/30\n0.0.0.4/32\n",
         "", 0},
        {"all but the ends", "inverter --cidr", "0.0.0.0\n255.255.255.255\n",
         [] {
             // 0.0.0.1/32, 0.0.0.2/31, ... up to 128.0.0.0/1's mirror: 62 blocks.
             std::string Expected;
             for (unsigned HostBits = 0; HostBits < 31; ++HostBits) {
                 const unsigned long long First = 1ull << HostBits;
                 std::ostringstream Line;
                 Line << (First >> 24) << '.' << ((First >> 16) & 255) << '.'
                      << ((First >> 8) & 255) << '.' << (First & 255) << '/' << 32 - HostBits
                      << '\n';
                 Expected += Line.str();
             }
             for (unsigned HostBits = 31; HostBits-- > 0;) {
                 const unsigned long long First = 0xFFFFFFFFull - (2ull << HostBits) + 1;
                 std::ostringstream Line;
                 Line << (First >> 24) << '.' << ((First >> 16) & 255) << '.'
                      << ((First >> 8) & 255) << '.' << (First & 255) << '/' << 32 - HostBits
                      << '\n';
                 Expected += Line.str();
             }
             return Expected;
         }(),
         "", 0},
    });
}

TEST_F(CliTest, LineEndingsAndByteOrderMark) {
    const std::string Bom = "\xEF\xBB\xBF";
    File("bom.txt", Bom + "10.0.0.1\r\n10.0.0.2\r\nbad\r\n10.0.0.3");
    File("bom_only.txt", Bom);
    Expect({
        {"BOM, CRLF, no final break", "optimizar bom.txt", "", "10.0.0.1 - 10.0.0.3\n",
         "bom.txt: Erro na linha 3\n", 1},
        {"BOM on stdin", "optimizar", Bom + "10.0.0.1\n", "10.0.0.1 - 10.0.0.1\n", "", 0},
        {"a BOM later is a character", "optimizar", "10.0.0.1\n" + Bom + "10.0.0.2\n",
         "10.0.0.1 - 10.0.0.1\n", "Erro na linha 2\n", 1},
        {"BOM alone", "inverter bom_only.txt", "", "", "", 0},
        {"short input", "optimizar", "1", "", "Erro na linha 1\n", 1},
    });
    // Lines ended by CR alone are one line to every reader; the report names the cause once.
    const std::string Hint = " tem linhas terminadas só por CR (como nos ficheiros do Mac "
                             "antigo), e só LF e CR LF terminam linhas: converta com tr '\\r' "
                             "'\\n'\n";
    File("mac.txt", "10.0.0.1\r10.0.0.2\r");
    Expect({
        {"CR alone, a file", "optimizar mac.txt", "", "",
         "mac.txt: Erro na linha 1\nzantel-cli: mac.txt: a linha 1" + Hint, 1},
        {"CR alone after good lines, standard input", "optimizar",
         "10.0.0.1\n10.0.0.2\r10.0.0.3\r\nmau\r\n10.0.0.4\r5\n", "10.0.0.1 - 10.0.0.1\n",
         "Erro na linha 2\nErro na linha 3\nErro na linha 4\n"
         "zantel-cli: entrada padrão: a linha 2" +
             Hint,
         1},
        {"CR before blanks only is a line end's", "optimizar", "10.0.0.1 \r \n",
         "10.0.0.1 - 10.0.0.1\n", "", 0},
    });
}

TEST_F(CliTest, LinesAcrossReadBlocks) {
    // Far more than one read block, with lines of uneven length, so that lines cross the block
    // boundaries; consecutive addresses fold into one range only if every line is read whole.
    std::string Text;
    for (unsigned I = 0; I < 100000; ++I)
        Text += "10." + std::to_string(I >> 16) + "." + std::to_string((I >> 8) & 255) + "." +
                std::to_string(I & 255) + (I % 3 ? "\n" : "   # com comentário\r\n");
    // A line longer than a block: a valid entry behind a long run of spaces, then a long bad one.
    Text += std::string(700000, ' ') + "10.9.9.9\n" + std::string(600000, '9') + "\n";
    File("big.txt", Text);
    const TRun Result = Run("optimizar big.txt");
    EXPECT_EQ(Result.Out, "10.0.0.0 - 10.1.134.159\n10.9.9.9 - 10.9.9.9\n");
    EXPECT_EQ(Result.Err, "big.txt: Erro na linha 100002\n");
    EXPECT_EQ(Result.Status, 1);
}

TEST_F(CliTest, LargeFilesReadByTwoThreadsReadAsThroughAPipe) {
    // A file of several MiB is read in parts at once; a pipe is always read by one thread, from
    // start to end. Both must give the same result and the same reports, numbered the
    // same, wherever the rare forms, blank lines, bad lines and a long line fall, for IPv4, IPv6
    // and both families mixed line by line.
    enum class TFamily { Only4, Only6, Both };
    const auto Make = [](TFamily Family, unsigned BadEvery) {
        static const char* const Forms[] = {"%s/%u\n", "%s - %s\r\n", "  %s # comentário\n", "\n",
                                            "%s\n"};
        std::string Text;
        Text.reserve(std::size_t{7} << 20);
        char Address[64], Line[160];
        for (unsigned I = 0; Text.size() < (std::size_t{6} << 20); ++I) {
            const bool Six = Family == TFamily::Only6 || (Family == TFamily::Both && I % 3 != 0);
            if (!Six)
                std::snprintf(Address, sizeof Address, "%u.%u.%u.%u", I % 223 + 1, I % 256,
                              I / 256 % 256, I * 7 % 256);
            else if (I % 7 == 3) // an IPv4-mapped address, dotted quad and all
                std::snprintf(Address, sizeof Address, "::ffff:%u.%u.%u.%u", I % 256, I / 256 % 256,
                              I / 65536 % 256, I * 7 % 256);
            else if (I % 5 == 1) // upper case, leading zeros
                std::snprintf(Address, sizeof Address, "20%02X:0DB8:%X::%04X:%X", I % 16,
                              I / 4096 % 65536, I % 65536, I * 7 % 65536);
            else
                std::snprintf(Address, sizeof Address, "2%03x:%x:%x:%x:%x:%x:%x:%x", I % 16,
                              I / 64 % 65536, I % 65536, I * 3 % 65536, I * 5 % 65536,
                              I * 7 % 65536, I * 11 % 65536, I * 13 % 65536);
            const unsigned Form = std::min(I % 11, 4u);
            if (Form == 0)
                Text.append(Line, static_cast<std::size_t>(
                                      std::snprintf(Line, sizeof Line, Forms[0], Address,
                                                    Six ? 40 + I % 89 : 16 + I % 17)));
            else
                Text.append(Line, static_cast<std::size_t>(std::snprintf(
                                      Line, sizeof Line, Forms[Form], Address, Address)));
            // With BadEvery 5, bad lines come in runs of one to seven, and once of 5000.
            const unsigned Bad = BadEvery != 5 ? 1 : I == 200000 ? 5000 : 1 + I % 7;
            if (I % BadEvery == 0)
                for (unsigned R = 0; R < Bad; ++R)
                    Text.append(Address).append(Six ? ":x - 1\n" : ".x - 1\n");
            if (I % BadEvery == 1 && Family == TFamily::Both)
                Text.append("10.0.0.1 - ").append(Address).append("\n"); // a mixed range
            if (I == 300000) Text.append(100000, ' ').append(Six ? "::0:1\n" : "0x0A.0.0.1\n");
        }
        return Text + (Family == TFamily::Only4 ? "10.0.0.300" : "1::2::3");
    };
    for (const auto& [Name, Family, BadEvery] :
         {std::tuple{"IPv4, few bad", TFamily::Only4, 9973u},
          std::tuple{"IPv4, many bad", TFamily::Only4, 7u},
          std::tuple{"IPv4, bad in runs", TFamily::Only4, 5u},
          std::tuple{"IPv6, few bad", TFamily::Only6, 9973u},
          std::tuple{"IPv6, many bad", TFamily::Only6, 7u},
          std::tuple{"both, few bad", TFamily::Both, 9973u},
          std::tuple{"both, many bad", TFamily::Both, 7u},
          std::tuple{"both, bad in runs", TFamily::Both, 5u}}) {
        SCOPED_TRACE(Name);
        File("big.txt", Make(Family, BadEvery));
        std::vector<std::string> Jobs = {"optimizar", "inverter --cidr"};
        if (Family == TFamily::Both) Jobs.insert(Jobs.end(), {"optimizar -4", "inverter -6"});
        for (const std::string& Job : Jobs) {
            SCOPED_TRACE(Job);
            const TRun FromFile = Run(Job + " big.txt");
            const TRun FromPipe = Shell("cat big.txt | '" ZANTEL_CLI_PATH "' " + Job);
            EXPECT_EQ(FromFile.Status, 1);
            EXPECT_EQ(FromFile.Out, FromPipe.Out);
            std::string Reports; // the pipe's, each after the file's name
            for (std::size_t At = 0, Break;
                 (Break = FromPipe.Err.find('\n', At)) != std::string::npos; At = Break + 1)
                Reports.append("big.txt: ").append(FromPipe.Err, At, Break + 1 - At);
            EXPECT_EQ(FromFile.Err, Reports);
            EXPECT_GT(std::count(Reports.begin(), Reports.end(), '\n'), 10);
        }
        // Standard input as a file, partly read before: read from where it stands.
        const TRun Rest = Shell("(read -r Skip; '" ZANTEL_CLI_PATH "' optimizar) <big.txt");
        const TRun RestPiped = Shell("tail -n +2 big.txt | '" ZANTEL_CLI_PATH "' optimizar");
        EXPECT_EQ(Rest.Out, RestPiped.Out);
        EXPECT_EQ(Rest.Err, RestPiped.Err);
        // contar's line count adds both halves, and so do the counts of lines -4 and -6 skip.
        for (const std::string Options : {"", " -4", " -6"}) {
            SCOPED_TRACE("contar" + Options);
            const TRun Counted = Run("contar --formato csv" + Options + " big.txt");
            // The same rows but for the input's name.
            EXPECT_EQ(Counted.Out, PipedAsNamed("contar --formato csv" + Options, "big.txt"));
            EXPECT_EQ(Counted.Status, 1);
        }
    }
}

TEST_F(CliTest, LargeFilesOfOneFamilyInEachHalfReadAsThroughAPipe) {
    // The second half's IPv6 entries join the list the first half read: here an empty one (IPv4
    // first), and none to join (IPv6 first). Results and counts must be the pipe's.
    std::string Four, Six;
    char Line[96];
    for (unsigned I = 0; Four.size() < (std::size_t{3} << 20); ++I)
        Four.append(Line, static_cast<std::size_t>(std::snprintf(Line, sizeof Line, "10.%u.%u.%u\n",
                                                                 I / 65536 % 256, I / 256 % 256,
                                                                 I * 7 % 256)));
    for (unsigned I = 0; Six.size() < (std::size_t{3} << 20); ++I)
        Six.append(Line, static_cast<std::size_t>(
                             std::snprintf(Line, sizeof Line, "2001:db8:%x:%x::%x/%u\n", I % 65536,
                                           I * 7 % 65536, I * 13 % 65536, 48 + I % 81)));
    for (const auto& [Name, Text] :
         {std::pair{"IPv4, then IPv6", Four + Six}, std::pair{"IPv6, then IPv4", Six + Four}}) {
        SCOPED_TRACE(Name);
        File("halves.txt", Text);
        for (const std::string Job : {"optimizar", "contar --formato csv"}) {
            SCOPED_TRACE(Job);
            const TRun FromFile = Run(Job + " halves.txt");
            EXPECT_EQ(FromFile.Out, PipedAsNamed(Job, "halves.txt"));
            EXPECT_EQ(FromFile.Status, 0);
        }
    }
}

TEST_F(CliTest, AnOrderedFileCountsEveryEntryItHolds) {
    // The entries of an ordered file are merged as they are read; contar still counts each.
    std::string Text;
    for (unsigned I = 0; I < 20000; ++I)
        Text += "10." + std::to_string(I / 256 % 256) + "." + std::to_string(I % 256) + ".0/24\n";
    File("ordered.txt", Text);
    const TRun Counted = Run("contar --formato csv ordered.txt");
    const TRun CountedPiped = Shell("cat ordered.txt | '" ZANTEL_CLI_PATH "' contar --formato csv");
    const auto TotalRow = [](const std::string& Csv) {
        return Csv.substr(Csv.rfind('\n', Csv.size() - 2) + 1);
    };
    EXPECT_EQ(TotalRow(Counted.Out), ",ipv4,20000,0,0,20000,1,5,5120000\n");
    EXPECT_EQ(TotalRow(Counted.Out), TotalRow(CountedPiped.Out));
}

TEST_F(CliTest, AFileOfMillionsOfBadLinesReportsThemAllInOrder) {
    // The later parts of a file keep their bad lines' numbers until the first part is done:
    // two million of them are still reported once each, in order, as from a pipe.
    std::string Text;
    for (int I = 0; I < 2200000; ++I)
        Text += I == 1500000 ? "10.0.0.1\n" : "x\n";
    File("bad.txt", Text);
    const TRun FromFile = Shell("'" ZANTEL_CLI_PATH "' optimizar bad.txt 2>&1 >/dev/null | md5sum; "
                                "'" ZANTEL_CLI_PATH "' optimizar bad.txt 2>/dev/null");
    const TRun FromPipe =
        Shell("cat bad.txt | '" ZANTEL_CLI_PATH "' optimizar 2>&1 >/dev/null | "
              "sed 's/^/bad.txt: /' | md5sum; cat bad.txt | '" ZANTEL_CLI_PATH "' optimizar "
              "2>/dev/null");
    EXPECT_EQ(FromFile.Out, FromPipe.Out);
    EXPECT_NE(FromFile.Out.find("10.0.0.1 - 10.0.0.1\n"), std::string::npos);
}

TEST_F(CliTest, OrderedLargeFilesMergeAsTheyAreReadAndGiveThePipesResult) {
    // Each part of a large file merges its ordered entries as it reads them, and the parts are
    // joined end to end; a pipe is read by one thread. The
    // results and the counts must be the same: ascending, descending, with one line out of
    // order in the second half, and with a range in the first half that runs far into the
    // second.
    enum class TShape { Ascending, Descending, OneOutOfOrder, LongRange, LongRangeDescending };
    const auto Make = [](TShape Shape) {
        std::vector<std::string> Lines;
        char Line[64];
        const auto Text = [](std::uint32_t A) {
            return std::to_string(A >> 24) + "." + std::to_string(A >> 16 & 255) + "." +
                   std::to_string(A >> 8 & 255) + "." + std::to_string(A & 255);
        };
        for (std::uint32_t I = 0; I < 400000; ++I) {
            // Each line starts at or past its block of 64: /26 blocks touch the next line's,
            // ranges overlap it, /27 blocks and single addresses leave a gap.
            const std::uint32_t A = 0x0A000000u + I * 64;
            if (I % 5 == 0)
                std::snprintf(Line, sizeof Line, "%s - %s\n", Text(A + 3).c_str(),
                              Text(A + 3 + (I % 3) * 45).c_str());
            else if (I % 7 == 0)
                std::snprintf(Line, sizeof Line, "%s\n", Text(A + 5).c_str());
            else
                std::snprintf(Line, sizeof Line, "%s/%u\n", Text(A).c_str(), I % 2 ? 27u : 26u);
            Lines.emplace_back(Line);
        }
        if (Shape == TShape::LongRange || Shape == TShape::LongRangeDescending)
            Lines[190000] =
                Text(0x0A000000u + 190000 * 64) + " - " + Text(0x0A000000u + 260000 * 64) + "\n";
        if (Shape == TShape::Descending || Shape == TShape::LongRangeDescending)
            std::reverse(Lines.begin(), Lines.end());
        if (Shape == TShape::OneOutOfOrder) std::swap(Lines[300000], Lines[300500]);
        std::string Result;
        for (const std::string& L : Lines)
            Result += L;
        return Result;
    };
    for (const auto& [Name, Shape] :
         {std::pair{"ascending", TShape::Ascending}, std::pair{"descending", TShape::Descending},
          std::pair{"one out of order", TShape::OneOutOfOrder},
          std::pair{"a long range", TShape::LongRange},
          std::pair{"a long range, descending", TShape::LongRangeDescending}}) {
        SCOPED_TRACE(Name);
        File("ordered.txt", Make(Shape));
        ASSERT_GT(fs::file_size(Dir / "ordered.txt"), std::uintmax_t{5} << 20);
        for (const std::string Job : {"optimizar", "inverter", "contar --formato csv"}) {
            SCOPED_TRACE(Job);
            const TRun FromFile = Run(Job + " ordered.txt");
            EXPECT_EQ(FromFile.Out, PipedAsNamed(Job, "ordered.txt"));
            EXPECT_EQ(FromFile.Status, 0);
        }
    }
}

TEST_F(CliTest, FailuresExitWithTwoAndPrintNothing) {
    File("good.txt", "10.0.0.1\n");
    fs::create_directory(Dir / "folder");
    const std::vector<std::pair<std::string, std::string>> Cases = {
        {"", "falta o comando"},
        {"listar good.txt", "comando desconhecido 'listar'"},
        {"optimizar --cidrs good.txt", "opção desconhecida '--cidrs'"},
        {"optimizar good.txt missing.txt", "missing.txt: não existe"},
        {"inverter folder", "nenhum ficheiro para ler em folder"},
        {"optimizar good.txt ''", "nome de ficheiro vazio"},
        {"optimizar -o '' good.txt", "nome de ficheiro vazio"},
        {"optimizar good.txt -o", "falta o ficheiro depois de '-o'"},
        {"optimizar -o a --saida b good.txt", "opção '--saida' repetida"},
        {"optimizar -o no/such/folder/out.txt good.txt", "no/such/folder/out.txt: não existe"},
        {"optimizar good.txt >&-", "saída padrão: não está aberta"},
        {"optimizar <&-", "entrada padrão: não está aberta"},
        {"optimizar good.txt >/dev/full", "saída padrão: sem espaço no disco"},
    };
    for (const auto& [Arguments, Reason] : Cases) {
        const TRun Result = Run(Arguments);
        EXPECT_EQ(Result.Status, 2) << Arguments;
        EXPECT_EQ(Result.Out, "") << Arguments;
        EXPECT_EQ(Result.Err.rfind("zantel-cli: ", 0), 0u) << Result.Err;
        EXPECT_NE(Result.Err.find(Reason), std::string::npos) << Result.Err;
        EXPECT_EQ(Result.Err.find('\n'), Result.Err.size() - 1) << "one line: " << Result.Err;
    }
}

// Names reach messages escaped: a line break or a byte that is not UTF-8 can neither split one
// report into two nor forge a line; valid UTF-8 is shown as it is.
TEST_F(CliTest, FileNamesInMessagesAreEscaped) {
    File("a\nzantel-cli: b.txt", "bad\n");
    File("caf\xC3\xA9\xFF\t\\.txt", "10.0.0.1\nbad\n");
    Expect({
        {"line break", "optimizar 'a\nzantel-cli: b.txt'", "", "",
         "a\\nzantel-cli: b.txt: Erro na linha 1\n", 1},
        {"not UTF-8, tab, backslash", "optimizar \"$(printf 'caf\\303\\251\\377\\t\\\\.txt')\"", "",
         "10.0.0.1 - 10.0.0.1\n", "caf\xC3\xA9\\xFF\\t\\\\.txt: Erro na linha 2\n", 1},
        {"missing, with a line break", "optimizar \"$(printf 'x\\ny')\"", "", "",
         "zantel-cli: x\\ny: não existe\n", 2},
    });
}

// -o replaces its file only with a complete result: never on a failure or a --strict refusal,
// and no temporary file is left behind either way.
TEST_F(CliTest, OutputFileIsReplacedOnlyWhenComplete) {
    File("list.txt", "10.0.0.1\n10.0.0.2\n");
    File("bad.txt", "10.0.0.3\nbad\n");
    const auto Listing = [&] {
        std::vector<std::string> Names;
        for (const auto& Entry : fs::directory_iterator(Dir))
            if (Entry.path().filename().string()[0] != '.' ||
                Entry.path().filename().string().rfind(".out", 0) == 0)
                Names.push_back(Entry.path().filename().string());
        std::sort(Names.begin(), Names.end());
        return Names;
    };
    const std::vector<std::string> Files = {"bad.txt", "list.txt", "out.txt"};

    File("out.txt", "old\n");
    ::chmod((Dir / "out.txt").c_str(), 0640);
    for (const char* Arguments :
         {"optimizar --strict -o out.txt list.txt bad.txt", "optimizar -o out.txt list.txt missing",
          "inverter --saida out.txt --cidr - <&-"}) {
        const TRun Result = Run(Arguments);
        EXPECT_NE(Result.Status, 0) << Arguments;
        EXPECT_EQ(ReadFile(Dir / "out.txt"), "old\n") << Arguments;
        EXPECT_EQ(Listing(), Files) << Arguments;
    }

    TRun Result = Run("optimizar -o out.txt list.txt bad.txt");
    EXPECT_EQ(Result.Status, 1);
    EXPECT_EQ(Result.Out, "");
    EXPECT_EQ(Result.Err, "bad.txt: Erro na linha 2\n");
    EXPECT_EQ(ReadFile(Dir / "out.txt"), "10.0.0.1 - 10.0.0.3\n");
    EXPECT_EQ(fs::status(Dir / "out.txt").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(Listing(), Files);

    // Through a symbolic link the file it points to is replaced, and the link stays.
    fs::create_symlink("out.txt", Dir / "link.txt");
    Result = Run("optimizar --saida=link.txt list.txt");
    EXPECT_EQ(Result.Status, 0);
    EXPECT_TRUE(fs::is_symlink(Dir / "link.txt"));
    EXPECT_EQ(ReadFile(Dir / "out.txt"), "10.0.0.1 - 10.0.0.2\n");

    // A device is written, not replaced.
    Result = Run("optimizar -o /dev/full list.txt");
    EXPECT_EQ(Result.Status, 2);
    EXPECT_EQ(Result.Err, "zantel-cli: /dev/full: sem espaço no disco\n");
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
    EXPECT_EQ(Run("optimizar -o - list.txt").Out, "10.0.0.1 - 10.0.0.2\n");
}

// A result large enough to be written in parts by two threads fails as one written by one: on a
// full device with the device's message and nothing else; when standard output's reader goes
// away, ended by SIGPIPE once the reader has taken the start of the text, unchanged.
TEST_F(CliTest, WriteFailuresOfALargeResult) {
    std::string Text;
    for (unsigned I = 0; I < 600000; ++I) // 600,000 single addresses, none adjacent
        Text += "10." + std::to_string(I >> 14) + "." + std::to_string(I >> 6 & 255) + "." +
                std::to_string((I & 63) * 4) + "\n";
    File("big.txt", Text);
    for (const std::string Job : {"optimizar", "optimizar --cidr"}) {
        SCOPED_TRACE(Job);
        TRun Result = Run(Job + " big.txt >/dev/full");
        EXPECT_EQ(Result.Status, 2);
        EXPECT_EQ(Result.Err, "zantel-cli: saída padrão: sem espaço no disco\n");
        Result = Run(Job + " -o /dev/full big.txt");
        EXPECT_EQ(Result.Status, 2);
        EXPECT_EQ(Result.Err, "zantel-cli: /dev/full: sem espaço no disco\n");

        const std::string Whole = Run(Job + " big.txt").Out;
        ASSERT_GT(Whole.size(), std::size_t{2} << 20);
        Result =
            Shell("('" ZANTEL_CLI_PATH "' " + Job + " big.txt; echo $? >.status) | head -c 300000");
        EXPECT_TRUE(Result.Out == Whole.substr(0, 300000));
        EXPECT_EQ(Result.Err, "");
        EXPECT_EQ(ReadFile(Dir / ".status"), std::to_string(128 + SIGPIPE) + "\n");
    }
}

// Reports that cannot be written (standard error full, or its reader gone) lose nothing of the
// result, which is written whole; the status says that reports were lost.
TEST_F(CliTest, LostReportsKeepTheResultAndSayItInTheStatus) {
    std::string Input, Expected;
    for (unsigned I = 0; I < 20000; ++I) {
        Input += "10." + std::to_string(I >> 8) + "." + std::to_string(I & 255) + ".0/24\nbad\n";
    }
    Expected = "10.0.0.0 - 10.78.31.255\n";
    File("in.txt", Input);

    const TRun Full = Run("optimizar in.txt 2>/dev/full; echo $? >.status");
    EXPECT_EQ(Full.Out, Expected);
    EXPECT_EQ(ReadFile(Dir / ".status"), "2\n");

    // Standard error is a pipe whose reader has already gone.
    int Err[2];
    ASSERT_EQ(::pipe(Err), 0);
    ::close(Err[0]);
    const pid_t Child = ::fork();
    ASSERT_GE(Child, 0);
    if (Child == 0) {
        ::dup2(Err[1], STDERR_FILENO);
        const std::string Out = (Dir / ".stdout").string(), In = (Dir / "in.txt").string();
        ::freopen(Out.c_str(), "w", stdout);
        ::execl(ZANTEL_CLI_PATH, ZANTEL_CLI_PATH, "optimizar", In.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(Err[1]);
    int Status = 0;
    ASSERT_EQ(::waitpid(Child, &Status, 0), Child);
    EXPECT_TRUE(WIFEXITED(Status)) << "ended by signal " << WTERMSIG(Status);
    EXPECT_EQ(WEXITSTATUS(Status), 2);
    EXPECT_EQ(ReadFile(Dir / ".stdout"), Expected);
}

// Long lines read the same whatever their length: behind a long run of spaces or zeros, after
// a long ignored text, inside a long comment; and a long line that cannot be read is reported.
// Through a pipe fed in small, slow pieces, the result is the file's.
TEST_F(CliTest, LongLinesThroughASlowPipeReadAsFromAFile) {
    const std::size_t Long = 300000; // several read blocks
    std::string Text = std::string(Long, ' ') + "10.0.0.1" + std::string(Long, '\t') + "\n" + "# " +
                       std::string(Long, 'x') + "\n" + std::string(Long, '0') + "10.0.0.2 - 0x" +
                       std::string(Long, '0') + "A.0.0.3\n" + "10.0.0.4." + std::string(Long, 'y') +
                       "/31  # " + std::string(Long, '#') + "\n" + "10.0.0" +
                       std::string(Long, 'z') + "\n" + "1" + std::string(Long, '0') + ".0.0.1\n" +
                       "10.0.0.9\n";
    const std::string Out = "10.0.0.1 - 10.0.0.5\n10.0.0.9 - 10.0.0.9\n";
    const std::string Err = "Erro na linha 5\nErro na linha 6\n";
    File("long.txt", Text);
    const TRun FromFile = Run("optimizar long.txt");
    EXPECT_EQ(FromFile.Out, Out);
    EXPECT_EQ(FromFile.Err, "long.txt: Erro na linha 5\nlong.txt: Erro na linha 6\n");

    int In[2];
    ASSERT_EQ(::pipe(In), 0);
    const pid_t Child = ::fork();
    ASSERT_GE(Child, 0);
    if (Child == 0) {
        ::dup2(In[0], STDIN_FILENO);
        ::close(In[1]);
        const std::string OutName = (Dir / ".stdout").string(),
                          ErrName = (Dir / ".stderr").string();
        ::freopen(OutName.c_str(), "w", stdout);
        ::freopen(ErrName.c_str(), "w", stderr);
        ::execl(ZANTEL_CLI_PATH, ZANTEL_CLI_PATH, "optimizar", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(In[0]);
    // Pieces of uneven size, with pauses, so that reads end anywhere in a line.
    for (std::size_t At = 0, Piece = 1; At < Text.size(); At += Piece, Piece = Piece * 7 % 9973) {
        const std::size_t Size = std::min(Piece, Text.size() - At);
        ASSERT_EQ(::write(In[1], Text.data() + At, Size), static_cast<ssize_t>(Size));
        if (Piece % 5 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ::close(In[1]);
    int Status = 0;
    ASSERT_EQ(::waitpid(Child, &Status, 0), Child);
    EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 1);
    EXPECT_EQ(ReadFile(Dir / ".stdout"), Out);
    EXPECT_EQ(ReadFile(Dir / ".stderr"), Err);
}

TEST_F(CliTest, HelpAndVersion) {
    const TRun Help = Run("--help");
    EXPECT_EQ(Help.Status, 0);
    EXPECT_EQ(Help.Out.rfind("Utilização: zantel-cli optimizar|inverter", 0), 0u) << Help.Out;
    EXPECT_EQ(Run("inverter -h missing.txt").Out, Help.Out);

    const TRun Version = Run("--version");
    // As GNU tools print it: the program, the project and the version, then the licence.
    EXPECT_EQ(Version.Out.substr(0, Version.Out.find('\n') + 1),
              "zantel-cli (zantel) " ZANTEL_VERSION "\n");
    EXPECT_NE(Version.Out.find("\nCopyright (C) 2026 The zantel authors.\nLicença MIT "),
              std::string::npos)
        << Version.Out;
    EXPECT_EQ(Version.Status, 0);
}

// A pipe whose writer is still writing: each bad line's report comes out before the input
// ends, so a person typing into the tool, or a slow producer's log, sees it as it happens.
TEST(CliPipe, ReportsABadLineBeforeTheInputEnds) {
    int In[2], Err[2];
    ASSERT_EQ(::pipe(In), 0);
    ASSERT_EQ(::pipe(Err), 0);
    const pid_t Child = ::fork();
    ASSERT_GE(Child, 0);
    if (Child == 0) {
        ::dup2(In[0], STDIN_FILENO);
        ::dup2(Err[1], STDERR_FILENO);
        ::close(In[1]);
        ::close(Err[0]);
        ::execl(ZANTEL_CLI_PATH, ZANTEL_CLI_PATH, "optimizar", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(In[0]);
    ::close(Err[1]);

    ASSERT_EQ(::write(In[1], "10.0.0.1\nbad\n", 13), 13);
    // Generous, so that a loaded machine does not fail it; the report is normally at once.
    pollfd Ready{Err[0], POLLIN, 0};
    std::string Reported;
    while (Reported.find('\n') == std::string::npos && ::poll(&Ready, 1, 30000) == 1) {
        char Chunk[256];
        const ssize_t Count = ::read(Err[0], Chunk, sizeof Chunk);
        if (Count <= 0) break;
        Reported.append(Chunk, static_cast<std::size_t>(Count));
    }
    EXPECT_EQ(Reported, "Erro na linha 2\n");

    ::close(In[1]);
    int Status = 0;
    ASSERT_EQ(::waitpid(Child, &Status, 0), Child);
    EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 1);
    ::close(Err[0]);
}

} // namespace
} // namespace zantel::testing_support
