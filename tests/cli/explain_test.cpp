// SPDX-License-Identifier: MIT
// End-to-end tests of zantel-cli explicar: the report of which lines a list needs, and the list
// written again without the others.
#include "cli_runner.h"

#include <string>

namespace zantel::testing_support {
namespace {

// Checks the report of explicar in text, CSV and JSON, the cleaned list written by --limpar, and
// the commands it refuses. Fixed cases go through Expect as a title, command line, standard input,
// then the wanted output, error text and status. Other tests call Run and look at parts of the
// result: they optimise a list before and after cleaning, compare a large report written with one
// core and with the usual ones, and pick out the notes for single lines. Files made by a test live
// in the scratch folder of the fixture.
class Explain : public CliScratch {};

TEST_F(Explain, ReportsEachLineInInputOrder) {
    const std::string Nested = "10.1.0.0/24\n10.0.0.0/8\n10.1.0.0/24\n10.2.0.0/16\n";
    Expect({
        {"nested both ways and a duplicate: the block is kept, the earlier copy named", "explicar",
         Nested,
         "linha 1: redundante, coberta por linha 2; intervalo 10.0.0.0 - 10.255.255.255; notas: "
         "reservada\n"
         "linha 2: util; intervalo 10.0.0.0 - 10.255.255.255; notas: reservada\n"
         "linha 3: redundante, coberta por linha 2; intervalo 10.0.0.0 - 10.255.255.255; notas: "
         "reservada\n"
         "linha 4: redundante, coberta por linha 2; intervalo 10.0.0.0 - 10.255.255.255; notas: "
         "reservada\n"
         "linhas: 4; com erro: 0; úteis: 1; redundantes: 3; endereços IPv4: 16777216; endereços "
         "IPv6: 0\n",
         "", 0},
        {"duplicates keep the first; a run covered by two lines together", "explicar",
         "8.8.8.0 - 8.8.8.10\n8.8.8.0 - 8.8.8.10\n8.8.8.5 - 8.8.8.20\n8.8.8.8 - 8.8.8.12\n",
         "linha 1: util; intervalo 8.8.8.0 - 8.8.8.20\n"
         "linha 2: redundante, coberta por linha 1; intervalo 8.8.8.0 - 8.8.8.20\n"
         "linha 3: util; intervalo 8.8.8.0 - 8.8.8.20\n"
         "linha 4: redundante, coberta por linha 3; intervalo 8.8.8.0 - 8.8.8.20\n"
         "linhas: 4; com erro: 0; úteis: 2; redundantes: 2; endereços IPv4: 21; endereços IPv6: "
         "0\n",
         "", 0},
        {"covered only by several; adjacent blocks all needed; host bits; bad lines", "explicar",
         "# c\n1.0.0.0/25\n1.0.0.128/25\n1.0.0.100 - 1.0.0.200\nmau\n1.0.1.7/24\n",
         "linha 2: util; intervalo 1.0.0.0 - 1.0.1.255\n"
         "linha 3: util; intervalo 1.0.0.0 - 1.0.1.255\n"
         "linha 4: redundante, coberta por várias; intervalo 1.0.0.0 - 1.0.1.255\n"
         "linha 5: erro\n"
         "linha 6: util; intervalo 1.0.0.0 - 1.0.1.255; notas: bits_de_host\n"
         "linhas: 6; com erro: 1; úteis: 3; redundantes: 1; endereços IPv4: 512; endereços IPv6: "
         "0\n",
         "", 1},
        {"the ends of both spaces, IPv4 records and IPv6 records in input order", "explicar",
         "::/0\n255.255.255.255\n0.0.0.0/0\nffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff\n::\n",
         "linha 1: util; intervalo :: - ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff; notas: "
         "reservada\n"
         "linha 2: redundante, coberta por linha 3; intervalo 0.0.0.0 - 255.255.255.255; notas: "
         "reservada\n"
         "linha 3: util; intervalo 0.0.0.0 - 255.255.255.255; notas: reservada\n"
         "linha 4: redundante, coberta por linha 1; intervalo :: - "
         "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff; notas: reservada\n"
         "linha 5: redundante, coberta por linha 1; intervalo :: - "
         "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff; notas: reservada\n"
         "linhas: 5; com erro: 0; úteis: 2; redundantes: 3; endereços IPv4: 4294967296; "
         "endereços IPv6: 340282366920938463463374607431768211456\n",
         "", 0},
        {"-6 skips the IPv4 lines without a report", "explicar -6",
         "10.0.0.0/8\n2001:db8::/48\n10.0.0.0/8\n2001:db8::1\n",
         "linha 2: util; intervalo 2001:db8:: - 2001:db8:0:ffff:ffff:ffff:ffff:ffff; notas: "
         "reservada\n"
         "linha 4: redundante, coberta por linha 2; intervalo 2001:db8:: - "
         "2001:db8:0:ffff:ffff:ffff:ffff:ffff; notas: reservada\n"
         "linhas: 4; com erro: 0; úteis: 1; redundantes: 1; endereços IPv4: 0; endereços IPv6: "
         "1208925819614629174706176\n",
         "", 0},
        {"empty input", "explicar", "",
         "linhas: 0; com erro: 0; úteis: 0; redundantes: 0; endereços IPv4: 0; endereços IPv6: "
         "0\n",
         "", 0},
    });
}

TEST_F(Explain, NamesTheFileOfAKeeperInAnotherFile) {
    File("a.txt", "10.0.0.0/24\n");
    // The file name has a line break in it. The report writes it as a backslash and n, so a record
    // stays on one line; JSON then escapes that backslash again, which is why two appear there.
    File("b\nc.txt", "10.0.0.0/8\n");
    // With several inputs, text records start with the file name and a keeper is named by file and
    // line. CSV and JSON carry the file in each record, and give both the line's own range (entry)
    // and the merged one (result). 2001:db8::1/64 has its entry start at 2001:db8::, with the host
    // bits dropped and noted. A bad line leaves the seven columns after its state empty, and a
    // needed line has no covered_by in JSON.
    Expect({
        {"text", "explicar a.txt 'b\nc.txt'", "",
         "a.txt: linha 1: redundante, coberta por b\\nc.txt, linha 1; intervalo 10.0.0.0 - "
         "10.255.255.255; notas: reservada\n"
         "b\\nc.txt: linha 1: util; intervalo 10.0.0.0 - 10.255.255.255; notas: reservada\n"
         "linhas: 2; com erro: 0; úteis: 1; redundantes: 1; endereços IPv4: 16777216; endereços "
         "IPv6: 0\n",
         "", 0},
        {"csv", "explicar --formato csv a.txt - ", "2001:db8::1/64\nmau\n",
         "file,line,state,covered_by_file,covered_by_line,entry_first,entry_last,result_first,"
         "result_last,notes\n"
         "a.txt,1,util,,,10.0.0.0,10.0.0.255,10.0.0.0,10.0.0.255,reservada\n"
         "-,1,util,,,2001:db8::,2001:db8::ffff:ffff:ffff:ffff,2001:db8::,2001:db8::ffff:ffff:"
         "ffff:ffff,bits_de_host reservada\n"
         "-,2,erro,,,,,,,\n",
         "", 1},
        {"json", "explicar --format=json a.txt 'b\nc.txt'", "",
         "{\"records\": [\n"
         "{\"file\": \"a.txt\", \"line\": 1, \"state\": \"redundante\", \"covered_by\": "
         "{\"file\": \"b\\\\nc.txt\", \"line\": 1}, \"entry_first\": \"10.0.0.0\", "
         "\"entry_last\": \"10.0.0.255\", \"result_first\": \"10.0.0.0\", \"result_last\": "
         "\"10.255.255.255\", \"notes\": [\"reservada\"]},\n"
         "{\"file\": \"b\\\\nc.txt\", \"line\": 1, \"state\": \"util\", \"entry_first\": "
         "\"10.0.0.0\", \"entry_last\": \"10.255.255.255\", \"result_first\": \"10.0.0.0\", "
         "\"result_last\": \"10.255.255.255\", \"notes\": [\"reservada\"]}\n"
         "],\n"
         "\"summary\": {\"lines\": 2, \"bad\": 0, \"needed\": 1, \"redundant\": 1, "
         "\"addresses_ipv4\": \"16777216\", \"addresses_ipv6\": \"0\"}}\n",
         "", 0},
    });
}

TEST_F(Explain, CleanedListKeepsEveryOtherByteAndOptimisesTheSame) {
    const std::string Bom = "\xEF\xBB\xBF";
    const std::string List = Bom + "10.1.0.0/24\r\n# os nossos\r\n10.0.0.0/8 # todos\r\n\r\n" +
                             "mau\r\n192.0.2.0/25\n192.0.2.128/25\n192.0.2.64 - 192.0.2.191";
    File("lista.txt", List);
    Expect({
        {"commented out", "explicar --limpar lista.txt", "",
         Bom + "# redundante (coberta por linha 3): 10.1.0.0/24\r\n# os nossos\r\n10.0.0.0/8 # "
               "todos\r\n\r\n# erro: mau\r\n192.0.2.0/25\n192.0.2.128/25\n# redundante "
               "(coberta por várias linhas): 192.0.2.64 - 192.0.2.191",
         "", 1},
        {"dropped", "explicar --limpar --remover lista.txt", "",
         Bom + "# os nossos\r\n10.0.0.0/8 # todos\r\n\r\n192.0.2.0/25\n192.0.2.128/25\n", "", 1},
        {"from standard input", "explicar --limpar", "1.2.3.4\n1.2.3.4\n",
         "1.2.3.4\n# redundante (coberta por linha 1): 1.2.3.4\n", "", 0},
    });
    // Cleaning may change the text but not the addresses, whether lines are commented out or
    // dropped.
    for (const char* Mode : {"", "--remover"}) {
        SCOPED_TRACE(Mode);
        // Stops the test on failure, because the second pass would otherwise read the limpa.txt
        // left by the first. The status is 1 since lista.txt has a bad line.
        ASSERT_EQ(Run(std::string("explicar --limpar ") + Mode + " lista.txt -o limpa.txt").Status,
                  1);
        const TRun Original = Run("optimizar lista.txt");
        const TRun Cleaned = Run("optimizar limpa.txt");
        EXPECT_EQ(Cleaned.Out, Original.Out);
        // The bad line is now a comment or gone, so the cleaned list reads without errors.
        EXPECT_EQ(Cleaned.Status, 0);
    }
}

// A report of many parts (8192 records each) is formatted by two threads when the process has
// two cores, and by one when pinned to a single core (taskset): the same text in each format,
// records in input order across both families and bad lines, and the same counts at its end.
TEST_F(Explain, LargeReportReadsTheSameWrittenByOneThreadOrTwo) {
    std::string Text;
    // The index is split over two octets, from 10.0.0 to 10.234.95, so the 60000 /24 blocks are
    // distinct and each is needed.
    for (unsigned I = 0; I < 60000; ++I) {
        const std::string Net = "10." + std::to_string(I >> 8) + "." + std::to_string(I & 255);
        Text += Net + ".0/24\n";
        // Lies inside the block just written: 60000 / 5 = 12000 redundant lines.
        if (I % 5 == 0) Text += Net + ".7\n"; // redundant
        // Adds 20000 lines but only 3000 different blocks, since multiples of 3 repeat after 9000.
        // The first of each is needed and the other 17000 are redundant. The decimal digits are
        // read as a hexadecimal group, which keeps them distinct.
        if (I % 3 == 0) Text += "2001:db8:" + std::to_string(I % 9000) + "::/48\n";
        // 61 bad lines, from index 0 to 59820, placed among the records of both families.
        if (I % 997 == 0) Text += "mau\n";
    }
    File("big.txt", Text);
    for (const std::string Options : {"", " --formato csv", " --formato json"}) {
        SCOPED_TRACE(Options);
        const TRun Two = Run("explicar big.txt" + Options);
        // Shell is used so that taskset can start the program pinned to core 0; the machine
        // running the test needs that command.
        const TRun One = Shell("taskset -c 0 '" ZANTEL_CLI_PATH "' explicar big.txt" + Options);
        EXPECT_EQ(Two.Status, 1);
        EXPECT_EQ(One.Status, 1);
        // Compared as a plain condition, so a failure does not print megabytes of text twice.
        EXPECT_TRUE(Two.Out == One.Out);
        EXPECT_EQ(Two.Err, One.Err);
        // Requires more than 4 MiB, so the report cannot shrink unnoticed to a size that no longer
        // fills many parts.
        EXPECT_GT(Two.Out.size(), std::size_t{4} << 20);
    }
    const TRun Report = Run("explicar big.txt");
    // The lines are 60000 + 12000 + 20000 + 61 = 92061, the needed ones 60000 + 3000, and the
    // redundant ones 12000 + 17000. Two equal outputs could both be wrong, so the counts are
    // checked too. A failure prints only the closing summary.
    EXPECT_NE(Report.Out.find("linhas: 92061; com erro: 61; úteis: 63000; redundantes: 29000;"),
              std::string::npos)
        << Report.Out.substr(Report.Out.rfind("linhas:"));
}

// Lines the address rule reads more leniently than a user may expect are read as before, with a
// note that says so, in every format; plain lines and IPv6 lines get none.
TEST_F(Explain, NotesTheLenientReadings) {
    const struct {
        const char* Line;
        const char* Notes;
    } Cases[] = {
        {"8.8.4.4.evil", "texto_ignorado"},
        {"8.8.4.4. ", ""},
        {"1.1.1.1 - 1.1.1.5.x", "texto_ignorado"},
        {"8.8.8.8/-0", "bits_de_host reservada prefixo_invulgar"},
        {"9.9.9.9/ 32 # comentário", "prefixo_invulgar"},
        {"9.9.9.10/x20", "prefixo_invulgar"},
        {"9.9.9.12/032", "prefixo_invulgar"},
        {"9.9.9.16/30 ", ""},
        {"2606:4700::1.2.3.4", ""},
    };
    for (const auto& Case : Cases) {
        const TRun Text = Run("explicar", std::string(Case.Line) + "\n");
        // Each run is given one line, so the first "notas: " belongs to its record. The label is 7
        // characters long, and the notes run from there to the line break; without the label the
        // result is empty.
        const std::size_t Notes = Text.Out.find("notas: ");
        const std::string Found =
            Notes == std::string::npos
                ? ""
                : Text.Out.substr(Notes + 7, Text.Out.find('\n', Notes) - Notes - 7);
        EXPECT_EQ(Found, Case.Notes) << Case.Line << ": " << Text.Out;
    }
    // Records whose file name is long (more than 256 bytes) are written whole too.
    const std::string Folder = std::string(150, 'p') + "/" + std::string(150, 'q');
    fs::create_directories(Dir / Folder);
    for (const std::string& Name : {std::string("a.txt"), Folder + "/a.txt"}) {
        File(Name, "8.8.4.4.evil\n8.8.8.8/-0\n");
        // The text sought reaches the end of the record, line break included, so a record cut
        // short would not match. The JSON checks look for the closing brace for the same reason.
        EXPECT_NE(
            Run("explicar --formato csv " + Name)
                .Out.find(",0.0.0.0,255.255.255.255,bits_de_host reservada prefixo_invulgar\n"),
            std::string::npos)
            << Name.size();
        EXPECT_NE(
            Run("explicar --formato json " + Name)
                .Out.find("\"notes\": [\"bits_de_host\", \"reservada\", \"prefixo_invulgar\"]}"),
            std::string::npos)
            << Name.size();
        EXPECT_NE(
            Run("explicar --formato json " + Name).Out.find("\"notes\": [\"texto_ignorado\"]}"),
            std::string::npos)
            << Name.size();
    }
}

// Refused commands give status 2 and write nothing to standard output. The same file given twice
// still counts as two for --limpar, which writes a single list. A missing file also gives 2, but
// without the pointer to --help, since the command itself was well formed.
TEST_F(Explain, UsageErrors) {
    File("a.txt", "10.0.0.0/8\n");
    const std::string Hint = "; veja zantel-cli --help\n";
    Expect({
        {"two files to clean", "explicar --limpar a.txt a.txt", "", "",
         "zantel-cli: explicar --limpar lê um só ficheiro" + Hint, 2},
        {"remove without clean", "explicar --remover a.txt", "", "",
         "zantel-cli: --remover só se aplica com --limpar" + Hint, 2},
        {"a format of ranges", "explicar --formato cidr a.txt", "", "",
         "zantel-cli: explicar escreve texto, csv ou json" + Hint, 2},
        {"the report's format elsewhere", "optimizar --formato texto a.txt", "", "",
         "zantel-cli: o formato texto é o do relatório de explicar" + Hint, 2},
        {"clean elsewhere", "optimizar --limpar a.txt", "", "",
         "zantel-cli: --limpar e --remover só se aplicam a explicar" + Hint, 2},
        {"missing file", "explicar nada.txt", "", "", "zantel-cli: nada.txt: não existe\n", 2},
    });
}

} // namespace
} // namespace zantel::testing_support
