// SPDX-License-Identifier: MIT
// Runs the real zantel-cli binary in a scratch folder: the helpers of the command-line tests.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace zantel::testing_support {

namespace fs = std::filesystem;

inline std::string ReadTextFile(const fs::path& Path) {
    std::ifstream In(Path, std::ios::binary);
    std::ostringstream Text; // in one copy: megabytes of output read quickly in a debug build
    Text << In.rdbuf();
    return Text.str();
}

inline void WriteTextFile(const fs::path& Path, const std::string& Text) {
    std::ofstream(Path, std::ios::binary) << Text;
}

struct TRun {
    std::string Out;
    std::string Err;
    int Status = -1;
};

// One expected run: the arguments (shell words), standard input, and the three results.
struct TCliCase {
    const char* Name;
    std::string Arguments;
    std::string Input;
    std::string Out;
    std::string Err;
    int Status;
};

// The ipset format's text for one set Name of Family ("inet" or "inet6") holding Blocks, one
// "a.b.c.d/n" or address per line, at the smallest hashsize: the set made if missing, a
// temporary set "_Name" filled and swapped in.
inline std::string IpsetText(const std::string& Name, const std::string& Family,
                             const std::string& Blocks) {
    const std::string Create =
        " hash:net family " + Family + " hashsize 1024 maxelem 4294967295 -exist\n";
    std::string Text =
        "create " + Name + Create + "create _" + Name + Create + "flush _" + Name + "\n";
    std::istringstream Lines(Blocks);
    for (std::string Block; std::getline(Lines, Block);)
        Text += "add _" + Name + " " + Block + "\n";
    return Text + "swap _" + Name + " " + Name + "\ndestroy _" + Name + "\n";
}

// A scratch folder per test, the tool's working directory, so that file names in its messages
// are the short names the tests give.
class CliScratch : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* Info = ::testing::UnitTest::GetInstance()->current_test_info();
        Dir = fs::temp_directory_path() / ("zantel_cli_" + std::to_string(::getpid()) + "_" +
                                           Info->test_suite_name() + "_" + Info->name());
        fs::remove_all(Dir);
        fs::create_directories(Dir);
    }
    void TearDown() override { fs::remove_all(Dir); }

    void File(const std::string& Name, const std::string& Text) { WriteTextFile(Dir / Name, Text); }

    // Runs a shell command line in the scratch folder; its output and errors are captured.
    TRun Shell(const std::string& CommandLine, const std::string& Input = "") {
        WriteTextFile(Dir / ".stdin", Input);
        const std::string Command =
            "cd '" + Dir.string() + "' && (" + CommandLine + ") <.stdin >.stdout 2>.stderr";
        return Finish(std::system(Command.c_str()));
    }

    // The results of a run that wrote .stdout and .stderr and ended with the status Raw.
    TRun Finish(int Raw) {
        TRun Result;
        Result.Status = WIFEXITED(Raw) ? WEXITSTATUS(Raw) : -1;
        Result.Out = ReadTextFile(Dir / ".stdout");
        Result.Err = ReadTextFile(Dir / ".stderr");
        return Result;
    }

    // Runs zantel-cli with Arguments (shell words, redirections allowed: they come after the
    // scratch files' own, so they win) and Input on standard input.
    TRun Run(const std::string& Arguments, const std::string& Input = "") {
        WriteTextFile(Dir / ".stdin", Input);
        const std::string Command = "cd '" + Dir.string() +
                                    "' && '" ZANTEL_CLI_PATH "' <.stdin >.stdout 2>.stderr " +
                                    Arguments;
        return Finish(std::system(Command.c_str()));
    }

    // Runs each case and checks all three of its results.
    void Expect(const std::vector<TCliCase>& Cases) {
        for (const TCliCase& Case : Cases) {
            const TRun Result = Run(Case.Arguments, Case.Input);
            EXPECT_EQ(Result.Out, Case.Out) << Case.Name;
            EXPECT_EQ(Result.Err, Case.Err) << Case.Name;
            EXPECT_EQ(Result.Status, Case.Status) << Case.Name;
        }
    }

    fs::path Dir;
};

} // namespace zantel::testing_support
