// SPDX-License-Identifier: MIT
#include "list_reader.h"

#include "line_reader.h"
#include "memory.h"
#include "range_list_optimiser.h"
#include "range_list_reader.h"
#include "task_pool.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>
#include <type_traits>
#include <vector>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace zantel::runtime {

namespace {

constexpr std::size_t BlockSize = std::size_t{1} << 18;
// The read block of a part read on a thread of the pool: smaller, as each adds to the peak.
constexpr std::size_t PartBlockSize = std::size_t{1} << 16;
// The address space a pipe's entries may take (pages are taken only as entries reach them).
constexpr std::uint64_t PipeRoomBytes = std::uint64_t{1} << 36;
// The place within an entry's size of a large list's data: glibc heads a block of its own with
// 16 bytes. A room made for another place is joined by a copy.
constexpr std::size_t LargeBlockHead = 16;

// An upper bound of the entries of one family a text of Bytes bytes can hold: an IPv4 entry's
// line holds at least "0.0.0.0", an IPv6 one "::", and each but the last a line break.
template <class TEntry> std::uint64_t MaxEntries(std::uint64_t Bytes) noexcept {
    return std::is_same_v<TEntry, TRange> ? MaxEntriesInText(Bytes) : (Bytes + 1) / 3;
}

// True when Line holds a CR with more text after it: lines ended by CR alone, read as one.
bool HasLoneCarriageReturn(std::string_view Line) noexcept {
    const std::size_t Cr = Line.find('\r');
    if (Cr == std::string_view::npos) return false;
    for (const char C : Line.substr(Cr + 1))
        if (static_cast<unsigned char>(C) > 32) return true;
    return false;
}

// The caller's list as the place a reading appends to, with room for Bound entries reserved at
// its first (a regular file's bound; 0 when the room is reserved already or the size unknown).
// It keeps one free slot past the entries, so that the inverter's one extra gap never makes the
// list copy itself at its largest.
template <class TEntry> class TListSink {
public:
    TListSink(std::vector<TEntry>& AList, std::uint64_t ABound) : List(AList), Bound(ABound) {}

    TEntry* data() noexcept { return List.data(); }
    std::size_t size() const noexcept { return List.size(); }
    void Truncate(std::size_t Size) { List.resize(Size); }
    void Append(const TEntry* Entries, std::size_t Count) {
        if (Bound > 0) ReserveRoom(List, List.size() + Bound + 1);
        Bound = 0;
        if (List.size() + Count >= List.capacity()) List.reserve((List.size() + Count) * 2 + 16);
        PopulatePages(List.data() + List.size(), List.data() + List.size() + Count);
        List.insert(List.end(), Entries, Entries + Count);
    }

private:
    std::vector<TEntry>& List;
    std::uint64_t Bound;
};

// Appends a batch of entries to Sink (a TListSink or a TEntryRoom). An ordered batch of IPv4
// entries is merged as it comes, with the entry before it: an ordered list is kept at its
// blocks, so the list, its pages and the optimiser's pass over it shrink (the 2M prefix lines of
// the 1M mixed list's CIDR form: 58.5 to 52.6 ms, peak memory 19 to 15 MB). Any other batch
// is kept as it is.
template <class TSink, class TEntry>
void AddEntries(TSink& Sink, const TEntry* Entries, std::size_t Count) {
    if (Count == 0) return;
    Sink.Append(Entries, Count);
    if constexpr (std::is_same_v<TEntry, TRange>) {
        TRange* const Data = Sink.data();
        const std::size_t Size = Sink.size();
        TRunOrder Order;
        TRange* const End =
            MergeOrderedRun(Data, Data + (Size - Count - (Size > Count)), Data + Size, Order);
        Sink.Truncate(static_cast<std::size_t>(End - Data));
    }
}

// What a part's lines hold goes to Sink4 and Sink6 (the entries of a family left out only
// counted); each bad line is counted and handed to OnBad(Number).
template <class TSink4, class TSink6, class TOnBad> struct TPartReading {
    TFamilyChoice Families;
    TSink4& Sink4;
    TSink6& Sink6;
    TListSummary& Summary;
    TOnBad& OnBad;

    void Entries4(const TRange* Entries, std::size_t Count) {
        if (!Families.Keep4) {
            Summary.SkippedLines += Count;
            return;
        }
        Summary.Entries4 += Count;
        AddEntries(Sink4, Entries, Count);
    }
    void Entries6(const TRange6* Entries, std::size_t Count) {
        if (!Families.Keep6) {
            Summary.SkippedLines += Count;
            return;
        }
        Summary.Entries6 += Count;
        AddEntries(Sink6, Entries, Count);
    }
    // A line the common forms leave, read by the full rules.
    void Line(std::string_view Line, std::uint64_t Number) {
        TRange Entry4;
        TRange6 Entry6;
        TLineKind46 Kind;
        if (Families.Read6) {
            Kind = ReadRangeLine46(Line, Entry4, Entry6);
        } else {
            const TLineKind Kind4 = ReadRangeLine(Line, Entry4);
            Kind = Kind4 == TLineKind::Entry ? TLineKind46::Entry4
                   : Kind4 == TLineKind::Bad ? TLineKind46::Bad
                                             : TLineKind46::Blank;
        }
        switch (Kind) {
        case TLineKind46::Entry4:
            Entries4(&Entry4, 1);
            break;
        case TLineKind46::Entry6:
            Entries6(&Entry6, 1);
            break;
        case TLineKind46::Bad:
            ++Summary.BadLines;
            if (Summary.LoneCrLine == 0 && HasLoneCarriageReturn(Line)) Summary.LoneCrLine = Number;
            OnBad(Number);
            break;
        case TLineKind46::Blank:
            break;
        }
    }
};

template <class TSink4, class TSink6, class TOnBad>
TPartReading<TSink4, TSink6, TOnBad> PartReading(TFamilyChoice Families, TSink4& Sink4,
                                                 TSink6& Sink6, TListSummary& Summary,
                                                 TOnBad& OnBad) {
    return {Families, Sink4, Sink6, Summary, OnBad};
}

// The parts of a file read at once (POSIX systems).
#if !defined(_WIN32)

// A part of an input read on a thread of the pool: its entries in rooms of its own, its bad
// lines as the distance of each from the one before, seven bits a byte, the last byte of each
// without its top bit (a byte or two each, whatever the line). No distance is 0, so a 0 starts
// a run of bad lines that follow one another, its length written after it the same way: a part
// of 5M bad lines in a row keeps a few bytes, where it kept 5 MB (a 10M-line file of bad lines
// read in two parts peaked at 10.5 MB, against 3.3 before the parts).
struct TPart {
    std::uint64_t From = 0, Stop = 0; // its bytes; Stop 0 for the rest of a file
    TEntryRoom<TRange> Room4;
    TEntryRoom<TRange6> Room6;
    std::vector<unsigned char> BadLines;
    std::uint64_t LastBad = 0;
    std::uint64_t Run = 0; // bad lines right after LastBad - Run, not yet written
    TListSummary Summary;
    std::uint64_t End = 0; // where its reading ended
    int Error = 0;

    void KeepBadLine(std::uint64_t Number) {
        const std::uint64_t Distance = Number - LastBad;
        LastBad = Number;
        if (Distance == 1) {
            ++Run;
            return;
        }
        KeepRun();
        KeepNumber(Distance);
    }
    template <class TOnBad> void ForEachBadLine(std::uint64_t FirstLine, TOnBad&& OnBad) const {
        std::uint64_t Number = FirstLine, Value = 0;
        unsigned Shift = 0;
        bool InRun = false; // the value read is a run's length
        const auto Lines = [&](std::uint64_t Count) {
            for (; Count != 0; --Count)
                OnBad(++Number);
        };
        for (const unsigned char Byte : BadLines) {
            Value |= std::uint64_t{Byte & 0x7Fu} << Shift;
            Shift += 7;
            if (Byte & 0x80) continue;
            if (InRun) {
                Lines(Value);
                InRun = false;
            } else if (Value == 0) {
                InRun = true;
            } else {
                Number += Value;
                OnBad(Number);
            }
            Value = 0;
            Shift = 0;
        }
        Lines(Run);
    }

private:
    void KeepNumber(std::uint64_t Value) {
        for (; Value >= 0x80; Value >>= 7)
            BadLines.push_back(static_cast<unsigned char>(Value | 0x80));
        BadLines.push_back(static_cast<unsigned char>(Value));
    }
    void KeepRun() {
        if (Run == 0) return;
        if (Run == 1) { // as short as a run's mark
            KeepNumber(1);
        } else {
            BadLines.push_back(0);
            KeepNumber(Run);
        }
        Run = 0;
    }
};

template <class TEntry> std::size_t PlaceOf(const std::vector<TEntry>& List) noexcept {
    return reinterpret_cast<std::uintptr_t>(List.data()) % sizeof(TEntry);
}

// The parts of an input of Bytes bytes from Starts (the first byte of each): room for each list
// reserved for the whole input (IPv6 only when MayHold6, as such a room is about ten times the
// text in address space), and for each part but the first, rooms placed to join the lists.
std::unique_ptr<TPart[]> MakeParts(const std::vector<std::uint64_t>& Starts, std::uint64_t End,
                                   bool MayHold6, TRangeList& List4, TRangeList6& List6,
                                   TFamilyChoice Families) {
    const std::size_t Count = Starts.size();
    const std::uint64_t Bytes = End - Starts[0];
    if (Families.Keep4) ReserveRoom(List4, List4.size() + MaxEntries<TRange>(Bytes) + 1);
    if (Families.Keep6 && MayHold6)
        ReserveRoom(List6, List6.size() + MaxEntries<TRange6>(Bytes) + 1);
    std::unique_ptr<TPart[]> Parts(new TPart[Count]);
    for (std::size_t I = 0; I < Count; ++I) {
        TPart& Part = Parts[I];
        Part.From = Starts[I];
        Part.Stop = I + 1 < Count ? Starts[I + 1] : 0;
        if (I == 0) continue;
        const std::uint64_t PartBytes = (I + 1 < Count ? Starts[I + 1] : End) - Starts[I];
        if (Families.Keep4) Part.Room4.Reserve(MaxEntries<TRange>(PartBytes), PlaceOf(List4));
        if (Families.Keep6 && MayHold6)
            Part.Room6.Reserve(MaxEntries<TRange6>(PartBytes), PlaceOf(List6));
    }
    return Parts;
}

// Joins parts From to Count - 1, in order and up to the first that failed, to what Summary and
// the lists hold: their entries appended, their bad lines reported with their numbers moved on
// by the lines before. Returns the errno of the first that failed, or First (that of the parts
// before From).
int JoinParts(TPart* Parts, std::size_t From, std::size_t Count, int First, TRangeList& List4,
              TRangeList6& List6, TListReport& Report, TListSummary& Summary) {
    int Error = First;
    for (std::size_t I = From; I < Count && Error == 0; ++I) {
        TPart& Part = Parts[I];
        AppendRoom(List4, Part.Room4);
        AppendRoom(List6, Part.Room6);
        Part.ForEachBadLine(Summary.Lines, [&](std::uint64_t Number) { Report.BadLine(Number); });
        if (Summary.LoneCrLine == 0 && Part.Summary.LoneCrLine != 0)
            Summary.LoneCrLine = Summary.Lines + Part.Summary.LoneCrLine;
        Summary.Lines += Part.Summary.Lines;
        Summary.BadLines += Part.Summary.BadLines;
        Summary.SkippedLines += Part.Summary.SkippedLines;
        Summary.Entries4 += Part.Summary.Entries4;
        Summary.Entries6 += Part.Summary.Entries6;
        Error = Part.Error;
    }
    return Error;
}

// How many parts an input of Bytes is read in: as many as the pool has threads, none under
// 2 MiB; one under SplitFileSize.
std::uint64_t PartCount(std::uint64_t Bytes) noexcept {
    if (Bytes < SplitFileSize || ThreadCount() < 2) return 1;
    return std::min<std::uint64_t>(ThreadCount(), Bytes / (SplitFileSize / 2));
}

// Where the part that takes the share from From on begins in Probe, the Count bytes read there:
// past the first line break; false when there is none. MayHold6 is set when the line after it
// holds a ":".
bool PartStartIn(const char* Probe, std::size_t Count, std::size_t& At, bool& MayHold6) noexcept {
    const void* const Break = std::memchr(Probe, '\n', Count);
    if (!Break) return false;
    const auto After = static_cast<const char*>(Break) + 1;
    if (std::memchr(After, ':', static_cast<std::size_t>(Probe + Count - After))) MayHold6 = true;
    At = static_cast<std::size_t>(After - Probe);
    return true;
}

#endif

} // namespace

namespace {

// The reporting of a bad line as it is met.
struct TReportBadLine {
    TListReport* Report;
    void operator()(std::uint64_t Number) const { Report->BadLine(Number); }
};

} // namespace

struct TListTextReader::TState {
    TState(TRangeList& List4, TRangeList6& List6, TFamilyChoice Families, TListReport& Report)
        : Sink4(List4, 0),
          Sink6(List6, 0), OnBad{&Report}, Reading{Families, Sink4, Sink6, Summary, OnBad} {}

    TListSink<TRange> Sink4;
    TListSink<TRange6> Sink6;
    TListSummary Summary;
    TReportBadLine OnBad;
    TPartReading<TListSink<TRange>, TListSink<TRange6>, TReportBadLine> Reading;
    std::unique_ptr<TRange[]> Batch{new TRange[TLineReader::BatchEntries]};
    std::unique_ptr<TRange6[]> Batch6{new TRange6[TLineReader::BatchEntries]};
};

TListTextReader::TListTextReader(TRangeList& List4, TRangeList6& List6, TFamilyChoice Families,
                                 TListReport& Report)
    : State(std::make_unique<TState>(List4, List6, Families, Report)) {}

TListTextReader::~TListTextReader() = default;

void TListTextReader::Read(std::string_view Piece) {
    TState& S = *State;
    std::uint64_t& LineNumber = S.Summary.Lines;
    const auto On4 = [&](const TRange* Entries, std::size_t Count) {
        S.Reading.Entries4(Entries, Count);
    };
    const auto On6 = [&](const TRange6* Entries, std::size_t Count) {
        S.Reading.Entries6(Entries, Count);
    };
    const auto OnLine = [&](std::string_view Line, std::uint64_t Number) {
        S.Reading.Line(Line, Number);
    };
    const std::size_t Whole = Piece.rfind('\n') + 1; // 0 when there is no line break
    constexpr std::size_t Room = TLineReader::BatchEntries;
    if (S.Reading.Families.Read6)
        ReadEntryLines(Piece.substr(0, Whole), LineNumber, S.Batch.get(), S.Batch6.get(), Room, On4,
                       &On6, OnLine);
    else
        ReadEntryLines(Piece.substr(0, Whole), LineNumber, S.Batch.get(), nullptr, Room, On4,
                       nullptr, OnLine);
    if (Whole < Piece.size()) OnLine(WithoutCr(Piece.substr(Whole)), ++LineNumber);
}

const TListSummary& TListTextReader::Summary() const noexcept {
    return State->Summary;
}

#if !defined(_WIN32)

namespace {

// Reads the lines Source delivers, numbered on from Start, as Reading says, with BeforeRead
// before each read. Reading.Summary.Lines is set to its lines.
template <class TSource, class TReading, class TBeforeRead>
int ReadPart(TLineReader& Reader, TSource&& Source, TReadStart Start, TReading& Reading,
             TBeforeRead&& BeforeRead) {
    const auto On4 = [&](const TRange* Entries, std::size_t Count) {
        Reading.Entries4(Entries, Count);
    };
    const auto On6 = [&](const TRange6* Entries, std::size_t Count) {
        Reading.Entries6(Entries, Count);
    };
    const auto OnLine = [&](std::string_view Line, std::uint64_t Number) {
        Reading.Line(Line, Number);
    };
    const int Error = Reading.Families.Read6
                          ? Reader.ReadEntriesFrom(Source, On4, &On6, OnLine, BeforeRead, Start)
                          : Reader.ReadEntriesFrom(Source, On4, nullptr, OnLine, BeforeRead, Start);
    Reading.Summary.Lines = Reader.LastLineNumber() - Start.LineNumber;
    return Error;
}

// Where the parts of a regular file read from Start begin (PartCount of them), each given by
// its first byte: the line after the first line break from its share on.
std::vector<std::uint64_t> PartStarts(int Fd, std::uint64_t Start, std::uint64_t Size,
                                      bool& MayHold6) {
    std::vector<std::uint64_t> Starts{Start};
    MayHold6 = false;
    const std::uint64_t Parts = PartCount(Size - Start);
    for (std::uint64_t Part = 1; Part < Parts; ++Part) {
        char Probe[4096];
        const std::uint64_t From = Start + (Size - Start) / Parts * Part;
        const ssize_t Count = ::pread(Fd, Probe, sizeof Probe, static_cast<off_t>(From));
        if (Count <= 0) break;
        std::size_t At;
        // No line break near: the part before takes this one's share.
        if (PartStartIn(Probe, static_cast<std::size_t>(Count), At, MayHold6) && From + At < Size)
            Starts.push_back(From + At);
    }
    return Starts;
}

// Reads a regular file in the parts Starts gives, on the pool's threads: the first straight into
// the lists, reporting as it goes, the others into rooms of their own, joined in order once all
// are read. Its offset is left at the end.
int ReadParts(int Fd, const std::vector<std::uint64_t>& Starts, std::uint64_t Size, bool MayHold6,
              TRangeList& List4, TRangeList6& List6, TFamilyChoice Families, TListReport& Report,
              TListSummary& Summary) {
    const std::size_t Count = Starts.size();
    std::unique_ptr<TPart[]> Parts = MakeParts(Starts, Size, MayHold6, List4, List6, Families);
    ParallelFor(Count, [&](std::size_t I) {
        TPart& Part = Parts[I];
        TPreadSource Source{Fd, Part.From, Part.Stop};
        if (I == 0) {
            TListSink<TRange> Sink4(List4, 0);
            TListSink<TRange6> Sink6(List6, MayHold6 ? 0 : MaxEntries<TRange6>(Size - Starts[0]));
            const auto OnBad = [&](std::uint64_t Number) { Report.BadLine(Number); };
            auto Reading = PartReading(Families, Sink4, Sink6, Part.Summary, OnBad);
            TLineReader Reader(BlockSize);
            Part.Error =
                ReadPart(Reader, Source, TReadStart{}, Reading, [&] { Report.BeforeRead(); });
        } else {
            const auto OnBad = [&](std::uint64_t Number) { Part.KeepBadLine(Number); };
            auto Reading = PartReading(Families, Part.Room4, Part.Room6, Part.Summary, OnBad);
            TLineReader Reader(PartBlockSize);
            Part.Error = ReadPart(Reader, Source, TReadStart{0, false}, Reading, [] {});
        }
        Part.End = Source.Offset;
    });
    Summary = Parts[0].Summary;
    const int Error =
        JoinParts(Parts.get(), 1, Count, Parts[0].Error, List4, List6, Report, Summary);
    Report.BeforeRead(); // what the later parts' lines have to say goes out now
    ::lseek(Fd, static_cast<off_t>(Parts[Count - 1].End), SEEK_SET);
    return Error;
}

} // namespace

int ReadList(int Fd, TRangeList& List4, TRangeList6& List6, TFamilyChoice Families,
             TListReport& Report, TListSummary& Summary) {
    Summary = {};
    const auto OnBad = [&](std::uint64_t Number) { Report.BadLine(Number); };
    const auto BeforeRead = [&] { Report.BeforeRead(); };
    struct stat Status;
    const bool Regular = ::fstat(Fd, &Status) == 0 && S_ISREG(Status.st_mode);
    // A file is read from where its offset stands (standard input may be partly read).
    const off_t Start = Regular ? ::lseek(Fd, 0, SEEK_CUR) : -1;
    if (Start < 0) {
        // Its size unknown: the entries go to rooms of their own, which grow without copies,
        // then join the lists (a doubling list would hold up to twice the entries at its peak).
        TEntryRoom<TRange> Room4;
        TEntryRoom<TRange6> Room6;
        Room4.Reserve(PipeRoomBytes / sizeof(TRange), LargeBlockHead % sizeof(TRange));
        Room6.Reserve(PipeRoomBytes / sizeof(TRange6), LargeBlockHead % sizeof(TRange6));
        auto Reading = PartReading(Families, Room4, Room6, Summary, OnBad);
        TLineReader Reader(BlockSize);
        const int Error = ReadPart(Reader, TFdSource{Fd}, TReadStart{}, Reading, BeforeRead);
        AppendRoom(List4, Room4);
        AppendRoom(List6, Room6);
        return Error;
    }
    const auto Size = static_cast<std::uint64_t>(Status.st_size);
    const auto From = std::min(static_cast<std::uint64_t>(Start), Size);
#ifdef POSIX_FADV_SEQUENTIAL
    ::posix_fadvise(Fd, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
    bool MayHold6;
    const std::vector<std::uint64_t> Starts = PartStarts(Fd, From, Size, MayHold6);
    if (Starts.size() > 1)
        return ReadParts(Fd, Starts, Size, MayHold6, List4, List6, Families, Report, Summary);
    // Read whole: each list's room for the file reserved at its first entry (an IPv4 list
    // reserves nothing for IPv6).
    TListSink<TRange> Sink4(List4, MaxEntries<TRange>(Size - From));
    TListSink<TRange6> Sink6(List6, MaxEntries<TRange6>(Size - From));
    auto Reading = PartReading(Families, Sink4, Sink6, Summary, OnBad);
    TLineReader Reader(BlockSize);
    return ReadPart(Reader, TFdSource{Fd}, TReadStart{}, Reading, BeforeRead);
}

#endif

} // namespace zantel::runtime
