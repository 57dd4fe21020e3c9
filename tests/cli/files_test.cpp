// SPDX-License-Identifier: MIT
// What zantel-cli does with the files around a run: the -o target in each of its cases, inputs
// that cannot be read twice, closed descriptors, and signals in the middle of a run.
#include "cli_runner.h"

#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace zantel::testing_support {
namespace {

class Files : public CliScratch {
protected:
    // The names in the scratch folder other than the test's own (.stdin, .stdout, .stderr).
    std::string Listing() {
        std::set<std::string> Names;
        for (const auto& Entry : fs::directory_iterator(Dir))
            Names.insert(Entry.path().filename().string());
        std::string Listed;
        for (const std::string& Name : Names)
            if (Name != ".stdin" && Name != ".stdout" && Name != ".stderr" && Name != ".fifo")
                Listed += Name + " ";
        return Listed;
    }

    static std::string Cli() { return "'" ZANTEL_CLI_PATH "'"; }
};

// A descriptor named as a file is written through, where it points, as a shell redirect writes
// it: what a log held before stays.
TEST_F(Files, DescriptorNamesAreWrittenThroughInPlace) {
    const struct {
        const char* Name;
        std::string Command;
    } Cases[] = {
        {"/dev/stdout",
         "{ echo antes; " + Cli() + " optimizar -o /dev/stdout; echo depois; } >>log"},
        {"/proc/self/fd/1",
         "{ echo antes; " + Cli() + " optimizar -o /proc/self/fd/1; echo depois; } >>log"},
        {"/dev/fd/3",
         "{ echo antes >&3; " + Cli() + " optimizar -o /dev/fd/3; echo depois >&3; } 3>>log"},
        {"/dev/stderr",
         "{ echo antes; " + Cli() + " optimizar -o /dev/stderr; echo depois; } 2>>log >&2"},
    };
    for (const auto& Case : Cases) {
        File("log", "linha antiga\n");
        const TRun Result = Shell(Case.Command, "10.0.0.1\n");
        EXPECT_EQ(Result.Status, 0) << Case.Name << ": " << Result.Err;
        EXPECT_EQ(ReadTextFile(Dir / "log"), "linha antiga\nantes\n10.0.0.1 - 10.0.0.1\ndepois\n")
            << Case.Name;
        EXPECT_EQ(Listing(), "log ") << Case.Name;
    }
    const TRun Closed = Shell(Cli() + " optimizar -o /dev/stdout >&-", "10.0.0.1\n");
    EXPECT_EQ(Closed.Status, 2);
    EXPECT_EQ(Closed.Err, "zantel-cli: /dev/stdout: não está aberta\n");
}

// Every name of a file with several sees the result; a file the user may write in a folder the
// user may not, and names of up to 255 bytes, are written as a shell redirect would.
TEST_F(Files, OutputFilesThatCannotBeReplacedByRenaming) {
    File("a", "antigo\n");
    ASSERT_EQ(::link((Dir / "a").c_str(), (Dir / "b").c_str()), 0);
    EXPECT_EQ(Run("optimizar -o a", "10.0.0.1\n").Status, 0);
    EXPECT_EQ(ReadTextFile(Dir / "b"), "10.0.0.1 - 10.0.0.1\n");
    struct stat A, B;
    ASSERT_EQ(::stat((Dir / "a").c_str(), &A) | ::stat((Dir / "b").c_str(), &B), 0);
    EXPECT_EQ(A.st_ino, B.st_ino);
    // A failure leaves both names as they were.
    EXPECT_EQ(Run("optimizar --strict -o a", "10.0.0.2\nmau\n").Status, 1);
    EXPECT_EQ(ReadTextFile(Dir / "b"), "10.0.0.1 - 10.0.0.1\n");
    EXPECT_EQ(Listing(), "a b ");

    for (const std::size_t Length : {std::size_t{248}, std::size_t{249}, std::size_t{255}}) {
        const std::string Name(Length, 'n');
        const TRun Result = Run("optimizar -o " + Name, "10.0.0.3\n");
        EXPECT_EQ(Result.Status, 0) << Length << ": " << Result.Err;
        EXPECT_EQ(ReadTextFile(Dir / Name), "10.0.0.3 - 10.0.0.3\n") << Length;
        fs::remove(Dir / Name);
    }

    if (::geteuid() != 0 || Shell("command -v setpriv").Status != 0)
        GTEST_SKIP() << "a folder only root may write needs root and setpriv";
    fs::create_directory(Dir / "ro");
    File("ro/x", "antigo\n");
    fs::permissions(Dir, fs::perms::all);
    fs::permissions(Dir / "ro", fs::perms::owner_all | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read |
                                    fs::perms::others_exec);
    fs::permissions(Dir / "ro/x", fs::perms::all & ~fs::perms::owner_exec & ~fs::perms::group_exec &
                                      ~fs::perms::others_exec);
    const std::string AsNobody = "setpriv --reuid=65534 --regid=65534 --clear-groups " + Cli();
    EXPECT_EQ(Shell(AsNobody + " optimizar -o ro/x", "10.0.0.4\n").Status, 0);
    EXPECT_EQ(ReadTextFile(Dir / "ro/x"), "10.0.0.4 - 10.0.0.4\n");
    const TRun Failed = Shell(AsNobody + " optimizar --strict -o ro/x", "mau\n");
    EXPECT_EQ(Failed.Status, 1);
    EXPECT_EQ(ReadTextFile(Dir / "ro/x"), "10.0.0.4 - 10.0.0.4\n");
    // A new file there cannot be made at all.
    EXPECT_EQ(Shell(AsNobody + " optimizar -o ro/y", "10.0.0.4\n").Err,
              "zantel-cli: ro/y: sem permissão\n");
}

// explicar opens its inputs as every command does: closed standard input is a failure that
// keeps the target, and --limpar reads a pipe, a FIFO or /dev/stdin, copied where TMPDIR says.
TEST_F(Files, ExplainOpensItsInputsAsEveryCommand) {
    File("keep.txt", "guardado\n");
    const TRun Closed = Shell(Cli() + " explicar --limpar -o keep.txt <&-");
    EXPECT_EQ(Closed.Status, 2);
    EXPECT_EQ(Closed.Err, "zantel-cli: entrada padrão: não está aberta\n");
    EXPECT_EQ(ReadTextFile(Dir / "keep.txt"), "guardado\n");
    EXPECT_EQ(Shell(Cli() + " explicar <&-").Status, 2);

    const std::string List = "10.0.0.0/24\n10.0.0.1\n";
    const std::string Cleaned = "10.0.0.0/24\n# redundante (coberta por linha 1): 10.0.0.1\n";
    ASSERT_EQ(::mkfifo((Dir / "fifo").c_str(), 0600), 0);
    const std::string Commands[] = {
        "explicar --limpar fifo & printf '10.0.0.0/24\\n10.0.0.1\\n' >fifo; wait $!",
        "explicar --limpar /dev/stdin", "explicar --limpar"};
    for (const std::string& Command : Commands) {
        const bool Fifo = Command.find("fifo") != std::string::npos;
        const TRun Result = Fifo ? Shell(Cli() + " " + Command) : Run(Command, List);
        EXPECT_EQ(Result.Status, 0) << Command << ": " << Result.Err;
        EXPECT_EQ(Result.Out, Cleaned) << Command;
    }
    // The copy of standard input goes where TMPDIR says.
    const TRun Elsewhere = Shell("TMPDIR=./nenhuma " + Cli() + " explicar --limpar", List);
    EXPECT_EQ(Elsewhere.Status, 2);
    EXPECT_EQ(Elsewhere.Err, "zantel-cli: ficheiro temporário em ./nenhuma: não existe\n");
    fs::create_directory(Dir / "tmp");
    EXPECT_EQ(Shell("TMPDIR=tmp " + Cli() + " explicar --limpar", List).Out, Cleaned);
}

// A run ended by a signal while it writes -o leaves the target as it was and nothing beside it,
// whether its file has no name (O_TMPFILE) or, where /proc is missing, a hidden one.
TEST_F(Files, SignalsLeaveNothingBehind) {
    ASSERT_EQ(::mkfifo((Dir / ".fifo").c_str(), 0600), 0);
    // The tool waits on a pipe with its output file open; the signal comes once that file is
    // seen among its descriptors, or its hidden name in the folder.
    const auto Interrupt = [&](const std::string& Signal, const std::string& Prefix,
                               const std::string& Seen) {
        File("out.txt", "antigo\n");
        // A command started in the background has SIGINT ignored, unless it is put back. The
        // writer of the FIFO outlives the tool, which is not waited for.
        return Shell("(echo 10.0.0.1; sleep 2) >.fifo & env --default-signal " + Prefix + Cli() +
                     " optimizar -o out.txt <.fifo & Pid=$!; Tries=0; until " + Seen +
                     " || [ $Tries -gt 200 ]; do sleep 0.02; Tries=$((Tries+1)); done; kill -" +
                     Signal + " $Pid; wait $Pid; echo $?");
    };
    const std::string Unnamed = "ls -l /proc/$Pid/fd 2>/dev/null | grep -q 'out.txt\\|deleted'";
    const struct {
        const char* Signal;
        const char* Status;
    } Signals[] = {{"TERM", "143\n"},
                   {"INT", "130\n"},
                   {"HUP", "129\n"},
                   {"XFSZ", "153\n"},
                   {"KILL", "137\n"}};
    for (const auto& [Signal, Status] : Signals) {
        EXPECT_EQ(Interrupt(Signal, "", Unnamed).Out, Status) << Signal;
        EXPECT_EQ(ReadTextFile(Dir / "out.txt"), "antigo\n") << Signal;
        EXPECT_EQ(Listing(), "out.txt ") << Signal;
    }
    // A file size limit met while writing: SIGXFSZ from the system itself.
    File("out.txt", "antigo\n");
    std::string Big;
    for (int I = 0; I < 100000; ++I)
        Big += std::to_string(I % 200) + "." + std::to_string(I / 200 % 250) + ".1.1\n";
    File("big.txt", Big);
    const TRun Limited =
        Shell("ulimit -f 8; " + Cli() + " optimizar --cidr big.txt -o out.txt; echo $?");
    EXPECT_EQ(Limited.Out, "153\n");
    EXPECT_EQ(ReadTextFile(Dir / "out.txt"), "antigo\n");
    EXPECT_EQ(Listing(), "big.txt out.txt ");
    fs::remove(Dir / "big.txt");

    // Without /proc the file has a hidden name, removed by the handlers (not after SIGKILL).
    if (::geteuid() != 0 || Shell("unshare -m true").Status != 0)
        GTEST_SKIP() << "a run without /proc needs root (unshare -m)";
    const std::string NoProc = "unshare -m sh -c 'umount -l /proc; exec \"$0\" \"$@\"' ";
    if (Shell(NoProc + Cli() + " --version").Status != 0)
        GTEST_SKIP() << "zantel-cli does not start without /proc in this build (a sanitizer's "
                        "runtime reads it)";
    const std::string Hidden = "ls -A | grep -q '^\\.out\\.txt\\.'";
    for (const auto& [Signal, Status] : Signals) {
        if (std::string(Signal) == "KILL") continue;
        const TRun Result = Interrupt(Signal, NoProc, Hidden);
        EXPECT_EQ(Result.Out, Status) << Signal << ": " << Result.Err;
        EXPECT_EQ(ReadTextFile(Dir / "out.txt"), "antigo\n") << Signal;
        EXPECT_EQ(Listing(), "out.txt ") << Signal;
    }
    EXPECT_EQ(Shell(NoProc + Cli() + " optimizar -o out.txt", "10.0.0.9\n").Status, 0);
    EXPECT_EQ(ReadTextFile(Dir / "out.txt"), "10.0.0.9 - 10.0.0.9\n");
    EXPECT_EQ(Listing(), "out.txt ");
}

// Reading a descriptor left without blocking (EAGAIN) is a failure with a Portuguese reason.
TEST_F(Files, SystemErrorsHavePortugueseReasons) {
    if (Shell("command -v /usr/bin/python3").Status != 0)
        GTEST_SKIP() << "Debian's python3 is not installed";
    const TRun Result = Shell("/usr/bin/python3 -c \"import os, subprocess; r, w = os.pipe(); "
                              "os.set_blocking(r, False); "
                              "raise SystemExit(subprocess.run(['" ZANTEL_CLI_PATH
                              "', 'optimizar'], stdin=r).returncode)\"");
    EXPECT_EQ(Result.Status, 2);
    EXPECT_EQ(Result.Err,
              "zantel-cli: entrada padrão: sem dados de momento (descritor sem bloqueio)\n");
}

} // namespace
} // namespace zantel::testing_support
