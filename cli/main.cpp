// SPDX-License-Identifier: MIT
// zantel-cli: the range engine for scripts and pipelines.
//   zantel-cli optimizar|inverter|subtrair|intersectar|diferenca|contar|comparar [OPTIONS]
//              [FILE ...]
#include "cli_commands.h"
#include "cli_compare.h"
#include "cli_failure.h"
#include "cli_files.h"
#include "cli_input_names.h"
#include "cli_options.h"
#include "cli_output.h"
#include "list_reader.h"
#include "task_pool.h"
#include "vector_code.h"
#include "zantel_version.h"

#include <algorithm>
#include <charconv>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>
#include <utility>
#include <vector>

namespace zantel::cli {

namespace {

constexpr std::size_t OutputBufferSize = std::size_t{1} << 18;
constexpr std::size_t ErrorBufferSize = std::size_t{1} << 16;

// Where the reader's bad lines go: "Erro na linha N" on standard error, after "FILE: " for a
// named file, let out before each read, so that a pipe's reader sees them as its lines are met
// rather than at the end of the input.
class TErrorReport final : public runtime::TListReport {
public:
    TErrorReport(TOutputBuffer& AErrors, std::string APrefix)
        : Errors(AErrors), Prefix(std::move(APrefix)) {}

    void BadLine(std::uint64_t Number) override {
        constexpr std::size_t NumberRoom = 21; // 20 digits and the line break
        // One reservation for the whole line, as a list of bad lines reports a million of them;
        // a name too long for that (far past any path's length) goes in on its own.
        char* P;
        if (Prefix.size() <= PrefixRoom) {
            P = Errors.Reserve(Prefix.size() + NumberRoom);
            P = std::copy(Prefix.begin(), Prefix.end(), P);
        } else {
            Errors.Append(Prefix);
            P = Errors.Reserve(NumberRoom);
        }
        P = std::to_chars(P, P + NumberRoom, Number).ptr;
        *P++ = '\n';
        Errors.Commit(P);
    }
    void BeforeRead() override { Errors.Flush(); }

private:
    static constexpr std::size_t PrefixRoom = ErrorBufferSize / 2;
    TOutputBuffer& Errors;
    std::string Prefix;
};

// Reads one input (FileName "-" is standard input), appending its entries to List4 and List6
// and reporting each bad line on Errors. A line of a family that Families leaves out is
// skipped and counted, never reported.
TInputSummary ReadInput(const std::string& FileName, TFamilies Families, TRangeList& List4,
                        TRangeList6& List6, TOutputBuffer& Errors) {
    const TInputFile Input(FileName, false);
    TErrorReport Report(Errors, (FileName == "-" ? std::string() : EscapeName(FileName) + ": ") +
                                    "Erro na linha ");
    TInputSummary Summary;
    const int Error = runtime::ReadList(
        Input.Descriptor(), List4, List6,
        {Families != TFamilies::Only6, Families != TFamilies::Only4}, Report, Summary);
    if (Error != 0) ThrowFileError(Input.ShownName(), Error);
    if (Summary.LoneCrLine != 0)
        Errors.Append("zantel-cli: " + EscapeName(Input.ShownName()) + ": a linha " +
                      std::to_string(Summary.LoneCrLine) +
                      " tem linhas terminadas só por CR (como nos ficheiros do Mac antigo), "
                      "e só LF e CR LF terminam linhas: converta com tr '\\r' '\\n'\n");
    return Summary;
}

// Standard output could not take the result. A reader that went away (`| head`) ends the tool
// the way it ends every other filter, by the signal it would have had; anything else is a
// failure with its message.
[[noreturn]] void FailStandardOutput(int ErrorNumber) {
    if (ErrorNumber == EPIPE) {
        std::signal(SIGPIPE, SIG_DFL);
        std::raise(SIGPIPE);
    }
    ThrowFileError("saída padrão", ErrorNumber);
}

TExitStatus Run(const TCliOptions& Options, TOutputBuffer& Errors) {
    if (Options.Command == TCommand::Help || Options.Command == TCommand::Version) {
        TOutputBuffer Out(StandardDescriptor(STDOUT_FILENO), OutputBufferSize);
        Out.Append(Options.Command == TCommand::Help ? HelpText()
                                                     : ZANTEL_VERSION_TEXT("zantel-cli"));
        if (!Out.Flush()) FailStandardOutput(Out.ErrorNumber());
        return TExitStatus::Success;
    }
    // The run's threads: --threads, else ZANTEL_THREADS, else the CPUs other work leaves free.
    unsigned Threads = Options.Threads;
    if (const char* const Asked = std::getenv("ZANTEL_THREADS"); Threads == 0 && Asked && *Asked)
        Threads = ParseThreadCount(Asked, "ZANTEL_THREADS");
    // A run looks at the machine's load once: its parts and sorts then agree on the count.
    runtime::SetThreadCount(Threads != 0 ? Threads : runtime::FreeCpus());
    // ZANTEL_PORTABLE=1: every vector kernel runs its portable twin (the same results).
    if (const char* const Portable = std::getenv("ZANTEL_PORTABLE");
        Portable && Portable == std::string_view("1"))
        AllowVectorCode(false);
    // The output file first, so that an unwritable place fails before a long read.
    std::optional<TOutputFile> Target;
    if (!Options.OutputFile.empty() && Options.OutputFile != "-")
        Target.emplace(Options.OutputFile);

    TOutputBuffer Out(Target ? Target->Descriptor() : StandardDescriptor(STDOUT_FILENO),
                      OutputBufferSize);
    // Folders and lists of files ("@LIST") become the files they hold; filtrar's first name is
    // its list, read as it is given.
    TCliOptions Expanded = Options;
    bool Trouble = false;
    if (Options.Command != TCommand::Filter && !Options.Files.empty()) {
        if (Options.Command == TCommand::Compare)
            ExpandCompareInputs(Expanded, Errors, Trouble); // --contra and --como kept in place
        else
            Expanded.Files = ExpandInputNames(Options.Files, Options.Recursive, Errors, Trouble);
        if (Expanded.Files.empty()) {
            std::string Names;
            for (const std::string& Name : Options.Files)
                Names += (Names.empty() ? "" : ", ") + EscapeName(Name);
            throw ECliFailure(TExitStatus::Failure, "nenhum ficheiro para ler em " + Names);
        }
        CheckCommandLine(Expanded);
    }
    TCommandResult Result = RunCommand(
        Expanded,
        [&](const std::string& FileName, TRangeList& List4, TRangeList6& List6) {
            return ReadInput(FileName, Options.Families, List4, List6, Errors);
        },
        Out);
    // An input left out says so in the status, after the result of the rest.
    if (Trouble) Result.Status = TExitStatus::Failure;
    // Nothing written (--strict and a bad line, --erro-se-vazio and an empty result): the
    // output file is left as it was.
    if (!Result.Written) return Result.Status;
    if (Target) {
        if (!Out.Flush()) ThrowFileError(Target->FileName(), Out.ErrorNumber());
        Target->Commit();
    } else {
        if (!Out.Flush()) FailStandardOutput(Out.ErrorNumber());
        // A file system that reports its write errors only at close (NFS) reports them here.
        if (StandardDescriptor(STDOUT_FILENO) >= 0 && ::close(STDOUT_FILENO) != 0 && errno != EINTR)
            FailStandardOutput(errno);
    }
    return Result.Status;
}

} // namespace

// Runs the tool: the one place where failures become exit statuses and messages.
int Main(int Argc, char** Argv) {
    // Standard error's reader may go away (`2> >(head -1)`): its writes then fail with EPIPE
    // instead of ending the tool, and the result is still written whole.
    std::signal(SIGPIPE, SIG_IGN);
    HoldClosedStandardFiles();
    InstallSignalCleanup();
    TOutputBuffer Errors(StandardDescriptor(STDERR_FILENO), ErrorBufferSize);
    TExitStatus Status;
    try {
        Status = Run(ParseCommandLine(std::vector<std::string>(Argv + 1, Argv + Argc)), Errors);
    } catch (const ECliFailure& Failure) {
        Errors.Append(std::string("zantel-cli: ") + Failure.what() + "\n");
        Status = Failure.Status;
    } catch (const std::bad_alloc&) {
        Errors.Append("zantel-cli: memória insuficiente\n");
        Status = TExitStatus::Failure;
    }
    // Reports that could not be written leave the caller without them: the status says so.
    const bool Reported = Errors.Flush();
    if (!Reported ||
        (StandardDescriptor(STDERR_FILENO) >= 0 && ::close(STDERR_FILENO) != 0 && errno != EINTR))
        Status = TExitStatus::Failure;
    return static_cast<int>(Status);
}

} // namespace zantel::cli

int main(int Argc, char** Argv) {
    return zantel::cli::Main(Argc, Argv);
}
