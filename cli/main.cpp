// zantel-cli: the range engine for scripts and pipelines.
//   zantel-cli optimizar|inverter [--cidr] [--strict] [FILE ...]
#include "cli_failure.h"
#include "cli_input.h"
#include "cli_options.h"
#include "cli_output.h"
#include "range_list_inverter.h"
#include "range_list_optimiser.h"
#include "range_list_reader.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <fcntl.h>
#include <new>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace zantel::cli {

namespace detail {

constexpr std::size_t ReadBlockSize = std::size_t{1} << 18;
constexpr std::size_t OutputBufferSize = std::size_t{1} << 18;
constexpr std::size_t ErrorBufferSize = std::size_t{1} << 16;

// Asks for huge pages under the list's whole 2 MiB stretches: a million entries then cost a
// handful of page faults instead of two thousand. At most one partly used huge page is extra.
inline void AdviseHugePages(void* Data, std::size_t Size) noexcept {
#ifdef MADV_HUGEPAGE
    constexpr std::uintptr_t HugePage = std::uintptr_t{1} << 21;
    const auto Begin = (reinterpret_cast<std::uintptr_t>(Data) + HugePage - 1) & ~(HugePage - 1);
    const auto End = (reinterpret_cast<std::uintptr_t>(Data) + Size) & ~(HugePage - 1);
    if (Begin < End) ::madvise(reinterpret_cast<void*>(Begin), End - Begin, MADV_HUGEPAGE);
#else
    (void)Data;
    (void)Size;
#endif
}

// Keeps one free slot past the entries, so that the inverter's one extra gap never makes the
// list reallocate (a copy of the whole list at its largest).
inline void AddEntry(TRangeList& List, const TRange& Entry) {
    if (List.size() + 1 >= List.capacity()) {
        List.reserve(List.capacity() * 2 + 16);
        AdviseHugePages(List.data(), List.capacity() * sizeof(TRange));
    }
    List.push_back(Entry);
}

// Reserves room for every entry a regular file can hold. Only pages that entries reach are
// ever touched, so this costs address space, not memory, and spares the copies of growth.
inline void ReserveForFile(int Fd, TRangeList& List) {
    struct stat Status;
    if (::fstat(Fd, &Status) != 0 || !S_ISREG(Status.st_mode)) return;
    const std::uint64_t Wanted =
        List.size() + MaxEntriesInText(static_cast<std::uint64_t>(Status.st_size)) + 1;
    if (Wanted <= List.capacity() || Wanted > List.max_size()) return;
    try {
        List.reserve(static_cast<std::size_t>(Wanted));
    } catch (const std::bad_alloc&) {
        // No such stretch of address space: the list grows as it fills instead.
        return;
    }
    AdviseHugePages(List.data(), List.capacity() * sizeof(TRange));
}

// Closes a file it was given on every way out; -1 is nothing to close.
struct TFileCloser {
    int Fd;
    explicit TFileCloser(int AFd) : Fd(AFd) {}
    TFileCloser(const TFileCloser&) = delete;
    TFileCloser& operator=(const TFileCloser&) = delete;
    ~TFileCloser() {
        if (Fd >= 0) ::close(Fd);
    }
};

// Reads one input (FileName "-" is standard input) into List, reporting each bad line on
// Errors as "Erro na linha N", after "FILE: " for a named file. Returns the bad lines' count.
std::uint64_t ReadInput(const std::string& FileName, TLineReader& Reader, TRangeList& List,
                        TOutputBuffer& Errors) {
    const bool IsStdin = FileName == "-";
    const int Fd = IsStdin ? STDIN_FILENO : ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (Fd < 0) ThrowFileError(FileName, errno);
    const TFileCloser Closer{IsStdin ? -1 : Fd};
    ReserveForFile(Fd, List);
#ifdef POSIX_FADV_SEQUENTIAL
    if (!IsStdin) ::posix_fadvise(Fd, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif

    const std::string Prefix = (IsStdin ? std::string() : FileName + ": ") + "Erro na linha ";
    std::uint64_t BadLines = 0;
    // Reports go out before each read, so that a pipe's reader sees them as its lines are met
    // rather than at the end of the input.
    const auto FlushReports = [&] { Errors.Flush(); };
    const int Error = Reader.ReadLines(
        Fd,
        [&](std::string_view Line, std::uint64_t Number) {
            TRange Entry;
            switch (ReadRangeLine(Line, Entry)) {
            case TLineKind::Entry:
                AddEntry(List, Entry);
                break;
            case TLineKind::Bad: {
                ++BadLines;
                constexpr std::size_t NumberRoom = 21; // 20 digits and the line break
                Errors.Append(Prefix);
                char* P = Errors.Reserve(NumberRoom);
                P = std::to_chars(P, P + NumberRoom, Number).ptr;
                *P++ = '\n';
                Errors.Commit(P);
                break;
            }
            case TLineKind::Blank:
                break;
            }
        },
        FlushReports);
    if (Error != 0) ThrowFileError(IsStdin ? std::string("entrada padrão") : FileName, Error);
    return BadLines;
}

TExitStatus Run(const TCliOptions& Options, TOutputBuffer& Errors) {
    TOutputBuffer Out(STDOUT_FILENO, OutputBufferSize);
    TExitStatus Status = TExitStatus::Success;
    if (Options.Command == TCommand::Help || Options.Command == TCommand::Version) {
        Out.Append(Options.Command == TCommand::Help ? HelpText() : ZANTEL_VERSION "\n");
    } else {
        TLineReader Reader(ReadBlockSize);
        TRangeList List;
        std::uint64_t BadLines = 0;
        if (Options.Files.empty()) BadLines = ReadInput("-", Reader, List, Errors);
        for (const std::string& FileName : Options.Files)
            BadLines += ReadInput(FileName, Reader, List, Errors);
        if (BadLines > 0 && Options.Strict) return TExitStatus::BadLines;

        OptimizeRangeList(List);
        if (Options.Command == TCommand::Invert) InvertRangeList(List);
        if (Options.Cidr)
            WriteCidrLines(List, Out);
        else
            WriteRangeLines(List, Out);
        Status = BadLines > 0 ? TExitStatus::BadLines : TExitStatus::Success;
    }
    if (!Out.Flush()) ThrowFileError("saída padrão", Out.ErrorNumber());
    return Status;
}

} // namespace detail

// Runs the tool: the one place where failures become exit statuses and messages.
int Main(int Argc, char** Argv) {
    TOutputBuffer Errors(STDERR_FILENO, detail::ErrorBufferSize);
    TExitStatus Status;
    try {
        Status =
            detail::Run(ParseCommandLine(std::vector<std::string>(Argv + 1, Argv + Argc)), Errors);
    } catch (const ECliFailure& Failure) {
        Errors.Append(std::string("zantel-cli: ") + Failure.what() + "\n");
        Status = Failure.Status;
    } catch (const std::bad_alloc&) {
        Errors.Append("zantel-cli: memória insuficiente\n");
        Status = TExitStatus::Failure;
    }
    Errors.Flush();
    return static_cast<int>(Status);
}

} // namespace zantel::cli

int main(int Argc, char** Argv) {
    return zantel::cli::Main(Argc, Argv);
}
