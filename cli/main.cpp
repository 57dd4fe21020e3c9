// SPDX-License-Identifier: MIT
// zantel-cli: the range engine for scripts and pipelines.
//   zantel-cli optimizar|inverter|subtrair|intersectar|diferenca|contar [OPTIONS] [FILE ...]
#include "cli_commands.h"
#include "cli_explain.h"
#include "cli_failure.h"
#include "cli_files.h"
#include "cli_input.h"
#include "cli_options.h"
#include "cli_output.h"
#include "range_list_optimiser.h"
#include "range_list_reader.h"
#include "task_pool.h"
#include "zantel_version.h"

#include <charconv>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fcntl.h>
#include <new>
#include <optional>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <type_traits>
#include <unistd.h>
#include <vector>

namespace zantel::cli {

namespace {

constexpr std::size_t ReadBlockSize = std::size_t{1} << 18;
constexpr std::size_t OutputBufferSize = std::size_t{1} << 18;
constexpr std::size_t ErrorBufferSize = std::size_t{1} << 16;

// Keeps one free slot past the entries, so that the inverter's one extra gap never makes the
// list reallocate (a copy of the whole list at its largest).
template <class TEntry> void AddEntry(std::vector<TEntry>& List, const TEntry& Entry) {
    if (List.size() + 1 >= List.capacity()) List.reserve(List.capacity() * 2 + 16);
    List.push_back(Entry);
}

// Appends a batch of entries to List and returns the order in which the IPv4 ones were merged
// onto it (None when they were not). Merged says that they are merged in that order already (a
// chunk the second half of a file merged as it read it, MergeOrderedRun): only those at its
// start that reach the list's last entry are merged into it, with no pass over the rest. 1M
// sorted lines: the join of the halves took 3 ms of this thread where each chunk was merged here.
template <class TEntry>
TRunOrder AddEntries(std::vector<TEntry>& List, const TEntry* Entries, std::size_t Count,
                     TRunOrder Merged = TRunOrder::None) {
    if (Count == 0) return Merged;
    bool GoesOn = true; // the merged run goes on from the list in its order
    if constexpr (std::is_same_v<TEntry, TRange>) {
        if (Merged != TRunOrder::None && !List.empty()) {
            GoesOn = Merged == TRunOrder::Ascending ? Entries->First >= List.back().First
                                                    : Entries->First <= List.back().First;
            const TRange* const Rest = MergeIntoLast(List.back(), Entries, Entries + Count, Merged);
            Count -= static_cast<std::size_t>(Rest - Entries);
            Entries = Rest;
            // Descending, the last entry may have grown up to the blocks before it.
            if (Merged == TRunOrder::Descending)
                List.resize(static_cast<std::size_t>(
                    MergeDescendingTail(List.data(), &List.back()) + 1 - List.data()));
        }
    }
    if (List.size() + Count >= List.capacity()) List.reserve((List.size() + Count) * 2 + 16);
    // The pages the batch reaches, taken in one call rather than a fault each; with the second
    // half's chunks filled the same way, `optimizar` on 1M mixed IPv6 lines took 116 ms of CPU
    // time against 119 (perf stat, mean of four runs of nine; IPv4 lists the same).
    PopulatePages(List.data() + List.size(), List.data() + List.size() + Count);
    List.insert(List.end(), Entries, Entries + Count);
    if constexpr (std::is_same_v<TEntry, TRange>) {
        if (Merged != TRunOrder::None) return GoesOn ? Merged : TRunOrder::None;
        // An ordered batch of IPv4 entries is merged as it comes, the list's last entry with
        // it: an ordered list is kept at its blocks, so the list, its pages and the optimiser's
        // pass over it shrink (the 2M prefix lines of the 1M mixed list's CIDR form: 58.5 to
        // 52.6 ms, peak memory 19 to 15 MB; a descending list is then only turned round). Any
        // other batch is kept as it is.
        TRange* const From = List.data() + (List.size() - Count - (List.size() > Count));
        TRunOrder Order;
        List.resize(static_cast<std::size_t>(
            MergeOrderedRun(List.data(), From, List.data() + List.size(), Order) - List.data()));
        return Order;
    }
    return TRunOrder::None;
}

// An upper bound of the entries of one family a regular file of Size bytes can yield: an IPv4
// entry's line holds at least "0.0.0.0", an IPv6 one "::", and each but the last a line break.
template <class TEntry> std::uint64_t MaxEntriesOfFamily(std::uint64_t Size) noexcept {
    if constexpr (std::is_same_v<TEntry, TRange>)
        return MaxEntriesInText(Size);
    else
        return (Size + 1) / 3;
}

// Reserves room for every entry of one family a regular file can hold, when the file's first
// entry of that family is met (an IPv4 list reserves nothing for IPv6). Only pages that
// entries reach are ever touched, so this costs address space, not memory, and spares the
// copies of growth; they are taken as huge pages where the system has them.
template <class TEntry> void ReserveForFile(const struct stat& Status, std::vector<TEntry>& List) {
    const std::uint64_t Wanted =
        List.size() + MaxEntriesOfFamily<TEntry>(static_cast<std::uint64_t>(Status.st_size)) + 1;
    if (Wanted <= List.capacity() || Wanted > List.max_size()) return;
    try {
        List.reserve(static_cast<std::size_t>(Wanted));
        AdviseHugePages(List.data(), List.data() + List.capacity());
    } catch (const std::bad_alloc&) {
        // No such stretch of address space: the list grows as it fills instead.
    }
}

// The entries of inputs whose size is not known beforehand (pipes, terminals), kept in
// fixed chunks mapped one by one, so that growing never copies. MoveInto hands each chunk
// over and unmaps it, so the peak is the list plus one chunk (4 MiB), where a doubling list
// would hold 1.5 to 2 times the entries (10M lines: 134 MB against 82 MB from a file).
template <class TEntry> class TChunkedEntries {
public:
    TChunkedEntries() = default;
    TChunkedEntries(const TChunkedEntries&) = delete;
    TChunkedEntries& operator=(const TChunkedEntries&) = delete;
    ~TChunkedEntries() {
        for (TEntry* Chunk : Chunks)
            ::munmap(Chunk, ChunkBytes);
    }

    void Add(const TEntry& Entry) {
        if (Used == ChunkEntries || Chunks.empty()) {
            Chunks.reserve(Chunks.size() + 1);
            void* Chunk = ::mmap(nullptr, ChunkBytes, PROT_READ | PROT_WRITE,
                                 MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (Chunk == MAP_FAILED) throw std::bad_alloc();
            Chunks.push_back(static_cast<TEntry*>(Chunk));
            Used = 0;
        }
        Chunks.back()[Used++] = Entry;
    }

    // Appends every entry to List (with the one free slot AddEntry keeps) and frees the chunks.
    void MoveInto(std::vector<TEntry>& List) {
        if (Chunks.empty()) return;
        const std::size_t Count = (Chunks.size() - 1) * ChunkEntries + Used;
        if (List.size() + Count + 1 > List.capacity()) List.reserve(List.size() + Count + 1);
        for (std::size_t Index = 0; Index < Chunks.size(); ++Index) {
            const TEntry* const Chunk = Chunks[Index];
            List.insert(List.end(), Chunk,
                        Chunk + (Index + 1 == Chunks.size() ? Used : ChunkEntries));
            ::munmap(Chunks[Index], ChunkBytes);
            Chunks[Index] = nullptr;
        }
        Chunks.clear();
    }

private:
    static constexpr std::size_t ChunkBytes = std::size_t{1} << 22;
    static constexpr std::size_t ChunkEntries = ChunkBytes / sizeof(TEntry);

    std::vector<TEntry*> Chunks;
    std::size_t Used = 0;
};

// True when Line holds a CR with more text after it: lines ended by CR alone, read as one.
bool HasLoneCarriageReturn(std::string_view Line) noexcept {
    const std::size_t Cr = Line.find('\r');
    if (Cr == std::string_view::npos) return false;
    for (const char C : Line.substr(Cr + 1))
        if (static_cast<unsigned char>(C) > 32) return true;
    return false;
}

// Where the entries of one input go: the lists, or the chunks when its size is not known.
struct TEntrySinks {
    TRangeList& List4;
    TRangeList6& List6;
    TChunkedEntries<TRange> Piped4;
    TChunkedEntries<TRange6> Piped6;
};

// Reads one input (FileName "-" is standard input) into the lists of Sinks, or into its chunks
// when its size is not known, reporting each bad line on Errors as "Erro na linha N", after
// "FILE: " for a named file. A line of a family that Families leaves out is skipped and
// counted, never reported. Returns the count of its lines, its bad ones and its skipped ones.
TInputSummary ReadInput(const std::string& FileName, TFamilies Families, TLineReader& Reader,
                        TEntrySinks& Sinks, TOutputBuffer& Errors) {
    const bool IsStdin = FileName == "-";
    const TInputFile Input(FileName, false);
    const int Fd = Input.Descriptor();
    struct stat Status;
    const bool Regular = ::fstat(Fd, &Status) == 0 && S_ISREG(Status.st_mode);
    bool Reserved4 = false, Reserved6 = false;
#ifdef POSIX_FADV_SEQUENTIAL
    if (!IsStdin) ::posix_fadvise(Fd, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif

    const std::string Prefix =
        (IsStdin ? std::string() : EscapeName(FileName) + ": ") + "Erro na linha ";
    TInputSummary Summary;
    // Reports go out before each read, so that a pipe's reader sees them as its lines are met
    // rather than at the end of the input.
    const auto FlushReports = [&] { Errors.Flush(); };
    // The entries of one family, a batch at a time: skipped when the options leave the family
    // out, else kept, room being reserved at a file's first entry of the family.
    const auto Keep = [&](auto& List, auto& Piped, bool& Reserved, std::uint64_t& Kept,
                          TFamilies Other, const auto* Entries, std::size_t Count,
                          TChunkFacts Facts) {
        if (Families == Other) {
            Summary.SkippedLines += Facts.Read;
            return;
        }
        Kept += Facts.Read;
        constexpr bool IsIPv4 = std::is_same_v<std::remove_cvref_t<decltype(*Entries)>, TRange>;
        if (Regular) {
            if (!Reserved) ReserveForFile(Status, List);
            Reserved = true;
            const TRunOrder Order = AddEntries(List, Entries, Count, Facts.Order);
            if (IsIPv4) AddMergeOrder(Summary.Merged4, Order);
        } else {
            if (IsIPv4) Summary.Merged4 = TRunOrder::None;
            for (std::size_t Index = 0; Index < Count; ++Index)
                Piped.Add(Entries[Index]);
        }
    };
    // A batch read here, or a chunk of the second half (with what it stands for).
    const auto OnEntries = [&](const TRange* Entries, std::size_t Count,
                               std::optional<TChunkFacts> Facts = {}) {
        Keep(Sinks.List4, Sinks.Piped4, Reserved4, Summary.Entries4, TFamilies::Only6, Entries,
             Count, Facts.value_or(TChunkFacts{Count, TRunOrder::None}));
    };
    const auto OnEntries6 = [&](const TRange6* Entries, std::size_t Count) {
        Keep(Sinks.List6, Sinks.Piped6, Reserved6, Summary.Entries6, TFamilies::Only4, Entries,
             Count, TChunkFacts{Count, TRunOrder::None});
    };
    const auto OnBadLine = [&](std::uint64_t Number) {
        ++Summary.BadLines;
        constexpr std::size_t NumberRoom = 21; // 20 digits and the line break
        Errors.Append(Prefix);
        char* P = Errors.Reserve(NumberRoom);
        P = std::to_chars(P, P + NumberRoom, Number).ptr;
        *P++ = '\n';
        Errors.Commit(P);
    };
    // The first bad line that holds lines ended by CR alone, to name the cause once.
    std::uint64_t CarriageReturnLine = 0;
    const auto OnLine = [&](std::string_view Line, std::uint64_t Number) {
        TRange Entry4;
        TRange6 Entry6;
        switch (ReadRangeLine46(Line, Entry4, Entry6)) {
        case TLineKind46::Entry4:
            OnEntries(&Entry4, 1);
            break;
        case TLineKind46::Entry6:
            OnEntries6(&Entry6, 1);
            break;
        case TLineKind46::Bad:
            OnBadLine(Number);
            if (CarriageReturnLine == 0 && HasLoneCarriageReturn(Line)) CarriageReturnLine = Number;
            break;
        case TLineKind46::Blank:
            break;
        }
    };
    // The second half of a large file keeps its IPv6 entries in a mapping whose pages the list
    // takes: the list's room for the whole file is reserved before that half is read, so that
    // it does not move and the entries are laid out where it lies within 32 bytes (a list that
    // moved all the same has them copied).
    const auto Place6 = [&]() -> std::optional<std::size_t> {
        if (!Reserved6) ReserveForFile(Status, Sinks.List6);
        Reserved6 = true;
        if (Sinks.List6.capacity() == 0) return std::nullopt;
        return reinterpret_cast<std::uintptr_t>(Sinks.List6.data()) % sizeof(TRange6);
    };
    const auto OnMapped6 = [&](TMappedEntries6& Mapped) {
        Summary.Entries6 += Mapped.Count;
        AppendMappedEntries(Sinks.List6, Mapped);
    };
    const int Error =
        Regular ? ReadFileEntries(
                      Reader, Fd, static_cast<std::uint64_t>(Status.st_size), OnEntries, OnEntries6,
                      Place6, OnMapped6, OnLine, OnBadLine, FlushReports, Summary.Lines,
                      TKeptFamilies{Families != TFamilies::Only6, Families != TFamilies::Only4},
                      Summary.SkippedLines)
                : Reader.ReadEntries46(Fd, OnEntries, OnEntries6, OnLine, FlushReports);
    if (!Regular) Summary.Lines = Reader.LastLineNumber();
    if (Error != 0) ThrowFileError(Input.ShownName(), Error);
    if (CarriageReturnLine != 0)
        Errors.Append("zantel-cli: " + EscapeName(Input.ShownName()) + ": a linha " +
                      std::to_string(CarriageReturnLine) +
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
    // The run's threads: --threads, else ZANTEL_THREADS, else the CPUs it may use.
    unsigned Threads = Options.Threads;
    if (const char* const Asked = std::getenv("ZANTEL_THREADS"); Threads == 0 && Asked && *Asked)
        Threads = ParseThreadCount(Asked, "ZANTEL_THREADS");
    runtime::SetThreadCount(Threads);
    // The output file first, so that an unwritable place fails before a long read.
    std::optional<TOutputFile> Target;
    if (!Options.OutputFile.empty() && Options.OutputFile != "-")
        Target.emplace(Options.OutputFile);

    TLineReader Reader(ReadBlockSize);
    TOutputBuffer Out(Target ? Target->Descriptor() : StandardDescriptor(STDOUT_FILENO),
                      OutputBufferSize);
    const TCommandResult Result =
        Options.Command == TCommand::Explain
            ? TCommandResult{RunExplain({Options.Files,
                                         Options.Format == TOutputFormat::Csv ? TReportFormat::Csv
                                         : Options.Format == TOutputFormat::Json
                                             ? TReportFormat::Json
                                             : TReportFormat::Text,
                                         Options.Clean, Options.Remove,
                                         Options.Families != TFamilies::Only6,
                                         Options.Families != TFamilies::Only4},
                                        Out),
                             true}
            : RunCommand(
                  Options,
                  [&](const std::string& FileName, TRangeList& List4, TRangeList6& List6) {
                      TEntrySinks Sinks{List4, List6, {}, {}};
                      const TInputSummary Summary =
                          ReadInput(FileName, Options.Families, Reader, Sinks, Errors);
                      Sinks.Piped4.MoveInto(List4);
                      Sinks.Piped6.MoveInto(List6);
                      return Summary;
                  },
                  Out);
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
