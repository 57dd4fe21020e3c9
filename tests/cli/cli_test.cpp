// End-to-end tests of zantel-cli: the real binary, run on files and on standard input.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct TRun {
    std::string Out;
    std::string Err;
    int Status = -1;
};

std::string ReadFile(const fs::path& Path) {
    std::ifstream In(Path, std::ios::binary);
    return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& Path, const std::string& Text) {
    std::ofstream(Path, std::ios::binary) << Text;
}

struct TCase {
    const char* Name;
    std::string Arguments;
    std::string Input; // standard input
    std::string Out;
    std::string Err;
    int Status;
};

// A scratch folder per test; the tool runs with it as its working directory, so that file
// names in its messages are the short names the tests give.
class CliTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* Info = ::testing::UnitTest::GetInstance()->current_test_info();
        Dir = fs::temp_directory_path() /
              ("zantel_cli_" + std::to_string(::getpid()) + "_" + Info->name());
        fs::remove_all(Dir);
        fs::create_directories(Dir);
    }
    void TearDown() override { fs::remove_all(Dir); }

    void File(const std::string& Name, const std::string& Text) { WriteFile(Dir / Name, Text); }

    // Runs zantel-cli with Arguments (shell words) and Input on standard input.
    TRun Run(const std::string& Arguments, const std::string& Input = "") {
        WriteFile(Dir / ".stdin", Input);
        const std::string Command = "cd '" + Dir.string() + "' && '" ZANTEL_CLI_PATH "' " +
                                    Arguments + " <.stdin >.stdout 2>.stderr";
        const int Raw = std::system(Command.c_str());
        TRun Result;
        Result.Status = WIFEXITED(Raw) ? WEXITSTATUS(Raw) : -1;
        Result.Out = ReadFile(Dir / ".stdout");
        Result.Err = ReadFile(Dir / ".stderr");
        return Result;
    }

    // Runs each case and checks all three of its results.
    void Expect(const std::vector<TCase>& Cases) {
        for (const TCase& Case : Cases) {
            const TRun Result = Run(Case.Arguments, Case.Input);
            EXPECT_EQ(Result.Out, Case.Out) << Case.Name;
            EXPECT_EQ(Result.Err, Case.Err) << Case.Name;
            EXPECT_EQ(Result.Status, Case.Status) << Case.Name;
        }
    }

    fs::path Dir;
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

TEST_F(CliTest, FailuresExitWithTwoAndPrintNothing) {
    File("good.txt", "10.0.0.1\n");
    fs::create_directory(Dir / "folder");
    const std::vector<std::pair<std::string, std::string>> Cases = {
        {"", "falta o comando"},
        {"listar good.txt", "comando desconhecido 'listar'"},
        {"optimizar --cidrs good.txt", "opção desconhecida '--cidrs'"},
        {"optimizar good.txt missing.txt", "missing.txt: não existe"},
        {"inverter folder", "folder: é uma pasta"},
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

TEST_F(CliTest, HelpAndVersion) {
    const TRun Help = Run("--help");
    EXPECT_EQ(Help.Status, 0);
    EXPECT_EQ(Help.Out.rfind("Utilização: zantel-cli optimizar|inverter", 0), 0u) << Help.Out;
    EXPECT_EQ(Run("inverter -h missing.txt").Out, Help.Out);

    const TRun Version = Run("--version");
    EXPECT_EQ(Version.Out, "1.0.0.0\n");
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
