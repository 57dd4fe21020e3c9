// SPDX-License-Identifier: MIT
#include "cli_explain.h"

#include "address_text.h"
#include "cli_files.h"
#include "cli_formats.h"
#include "line_reader.h"
#include "memory.h"
#include "range_list_count.h"
#include "range_list_cover.h"
#include "range_list_reader.h"
#include "special_purpose_ranges.h"
#include "task_pool.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <type_traits>
#include <unistd.h>
#include <utility>

namespace zantel::cli {

using runtime::MaxEntriesInText;
using runtime::TFdSource;
using runtime::TLineReader;
using runtime::TReadStart;

namespace {

constexpr std::size_t ReadBlockSize = std::size_t{1} << 18;

// The notes of a line, each a bit: host bits set in a block's address, a special-purpose range
// touched, and the IPv4 readings a user may not expect: text after a fourth "." ignored
// ("10.0.0.1.evil"), a prefix length in another form than one or two decimal digits ("/ 0",
// "/-0", "/x20").
enum TNote : unsigned {
    NoteHostBits = 1,
    NoteReserved = 2,
    NoteIgnoredText = 4,
    NoteUnusualPrefix = 8,
};

// The notes' words, in the order the report writes them.
constexpr std::pair<TNote, std::string_view> NoteWords[] = {
    {NoteHostBits, "bits_de_host"},
    {NoteReserved, "reservada"},
    {NoteIgnoredText, "texto_ignorado"},
    {NoteUnusualPrefix, "prefixo_invulgar"},
};

// Calls Write(Word, First) for each note in Notes, in report order.
template <class TWrite> void ForEachNote(unsigned Notes, TWrite&& Write) {
    bool First = true;
    for (const auto& [Note, Word] : NoteWords)
        if (Notes & Note) {
            Write(Word, First);
            First = false;
        }
}

// Where a line is, in 8 bytes: its input's index, its number and the notes read with it.
class TPlace {
public:
    TPlace(std::uint64_t File, std::uint64_t Line, unsigned Notes) noexcept
        : Packed(File << FileShift | Line << NoteBits | Notes) {}

    std::size_t File() const noexcept { return static_cast<std::size_t>(Packed >> FileShift); }
    std::uint64_t Line() const noexcept { return (Packed & LineMask) >> NoteBits; }
    unsigned Notes() const noexcept { return static_cast<unsigned>(Packed & NoteMask); }
    // Input order: by input, then by line.
    std::uint64_t Order() const noexcept { return Packed >> NoteBits; }

private:
    static constexpr unsigned NoteBits = 4;
    static constexpr std::uint64_t NoteMask = (std::uint64_t{1} << NoteBits) - 1;
    static constexpr unsigned FileShift = 46; // 2^42 lines an input, 2^18 inputs
    static constexpr std::uint64_t LineMask = (std::uint64_t{1} << FileShift) - 1;
    std::uint64_t Packed;
};

constexpr std::uint64_t MaxLines = std::uint64_t{1} << 42;
constexpr std::size_t MaxInputs = std::size_t{1} << 18;
// The cover numbers a family's entries in 32 bits.
constexpr std::size_t MaxEntries = TRangeCover<TAddress>::Several - 1;

// The lines of one family that hold an entry, and the cover found for them.
template <class TAddr> struct TFamilyLines {
    std::vector<TBasicRange<TAddr>> Entries;
    std::vector<TPlace> Places; // Places[I] is where Entries[I] was read
    TRangeCover<TAddr> Cover;
};

struct TExplained {
    std::vector<std::string> Names; // as shown, escaped: "" for standard input
    TFamilyLines<TAddress> V4;
    TFamilyLines<TAddress6> V6;
    std::vector<TPlace> Bad;
    std::uint64_t Lines = 0;
};

// True when Line, read as a prefix block whose block starts at First, names an address inside
// the block other than its first: "10.1.2.3/24".
template <class TAddr> bool HasHostBits(std::string_view Line, const TAddr& First) {
    Line = Line.substr(0, Line.find('#'));
    const std::size_t Slash = Line.find('/');
    if (Slash == std::string_view::npos) return false;
    std::size_t Start = 0;
    while (Start < Slash && static_cast<unsigned char>(Line[Start]) <= 32)
        ++Start;
    TAddr Address;
    return TryStrToAddr(Line.substr(Start, Slash - Start), Address) && Address != First;
}

// Whether an entry touches a special-purpose range. Most entries lie within one value of
// their address's top 8 bits, and for most of those values either none or all of the addresses
// are special: a table of the 256 values answers those, the ranges are searched for the rest.
// On 1M mixed lines, the report took 10 ms less processor time than with a search for each.
template <class TAddr> class TReservedTest {
public:
    TReservedTest() : Reserved(SpecialPurposeRanges<TAddr>()) {
        for (unsigned Top = 0; Top < 256; ++Top) {
            const TBasicRange<TAddr> Block = TopBlock(Top);
            const auto It = FirstNotBefore(Block.First);
            if (It == Reserved.end() || It->First > Block.Last)
                Kinds[Top] = TKind::None;
            else if (It->First <= Block.First && It->Last >= Block.Last)
                Kinds[Top] = TKind::All; // the ranges are optimised: one holds it all or none
            else
                Kinds[Top] = TKind::Some;
        }
    }

    bool operator()(const TBasicRange<TAddr>& Entry) const noexcept {
        const unsigned Top = TopByte(Entry.First);
        if (Top == TopByte(Entry.Last) && Kinds[Top] != TKind::Some)
            return Kinds[Top] == TKind::All;
        const auto It = FirstNotBefore(Entry.First);
        return It != Reserved.end() && It->First <= Entry.Last;
    }

private:
    using TIterator = typename std::vector<TBasicRange<TAddr>>::const_iterator;
    enum class TKind : unsigned char { None, All, Some };

    static unsigned TopByte(TAddress A) noexcept { return A >> 24; }
    static unsigned TopByte(const TAddress6& A) noexcept {
        return static_cast<unsigned>(A.High >> 56);
    }
    // Every address whose top 8 bits are Top.
    static TBasicRange<TAddr> TopBlock(unsigned Top) noexcept {
        if constexpr (std::is_same_v<TAddr, TAddress>)
            return {TAddress{Top} << 24, TAddress{Top} << 24 | 0xFFFFFF};
        else
            return {{std::uint64_t{Top} << 56, 0},
                    {std::uint64_t{Top} << 56 | 0xFFFFFFFFFFFFFF, ~std::uint64_t{0}}};
    }
    // The first reserved range that does not end before A.
    TIterator FirstNotBefore(const TAddr& A) const noexcept {
        return std::lower_bound(
            Reserved.begin(), Reserved.end(), A,
            [](const TBasicRange<TAddr>& R, const TAddr& Address) { return R.Last < Address; });
    }

    const std::vector<TBasicRange<TAddr>>& Reserved;
    TKind Kinds[256];
};

// The notes of an IPv4 line read by the full rules that a user may not expect: a fourth "."
// with text after it in an address (ignored), and a prefix length other than one or two plain
// decimal digits. Line is one that gave an IPv4 entry.
unsigned LenientNotes4(std::string_view Line) {
    Line = Line.substr(0, Line.find('#'));
    unsigned Notes = 0;
    const std::size_t Slash = Line.find('/');
    if (Slash != std::string_view::npos) {
        std::string_view Length = Line.substr(Slash + 1);
        while (!Length.empty() && static_cast<unsigned char>(Length.back()) <= 32)
            Length.remove_suffix(1);
        const bool Plain =
            !Length.empty() && Length.size() <= 2 &&
            std::all_of(Length.begin(), Length.end(), [](char C) { return C >= '0' && C <= '9'; });
        if (!Plain) Notes |= NoteUnusualPrefix;
        Line = Line.substr(0, Slash);
    }
    // Each address of the line: the block's, or the two sides of a range.
    const std::size_t Dash = Slash == std::string_view::npos ? Line.find('-') : Line.npos;
    for (std::string_view Address :
         {Line.substr(0, Dash), Dash == Line.npos ? std::string_view() : Line.substr(Dash + 1)}) {
        std::size_t Dots = 0, I = 0;
        for (; I < Address.size() && Dots < 4; ++I)
            Dots += Address[I] == '.';
        while (I < Address.size() && static_cast<unsigned char>(Address[I]) <= 32)
            ++I;
        if (Dots == 4 && I < Address.size()) Notes |= NoteIgnoredText;
    }
    return Notes;
}

// Reads one line by the full rules and files what it holds under Number.
void ReadOneLine(std::string_view Line, std::uint64_t Number, std::size_t FileIndex,
                 const TExplainRequest& Request, TExplained& Lines) {
    if (Number >= MaxLines) return;
    if (Lines.V4.Entries.size() >= MaxEntries || Lines.V6.Entries.size() >= MaxEntries)
        throw ECliFailure(TExitStatus::Failure, "demasiados itens para explicar");
    const auto Keep = [&](auto& Family, const auto& Entry, unsigned Notes) {
        Family.Entries.push_back(Entry);
        Family.Places.emplace_back(FileIndex, Number,
                                   Notes | (HasHostBits(Line, Entry.First) ? NoteHostBits : 0u));
    };
    TRange Entry4;
    TRange6 Entry6;
    switch (ReadRangeLine46(Line, Entry4, Entry6)) {
    case TLineKind46::Entry4:
        if (Request.Read4) Keep(Lines.V4, Entry4, LenientNotes4(Line));
        break;
    case TLineKind46::Entry6:
        if (Request.Read6) Keep(Lines.V6, Entry6, 0u);
        break;
    case TLineKind46::Bad:
        Lines.Bad.emplace_back(FileIndex, Number, 0u);
        break;
    case TLineKind46::Blank:
        break;
    }
}

// Files Count entries read by ReadPlainLines4 from one text, one a line (no blank line among
// them), the first on line FirstNumber, with the host bits the reading found. On 1M mixed
// lines the report took 67.7 ms against 81.4 (medians of 15) where each line with a "/" was
// found again in the text and its address read a second time.
void KeepPlainEntries(const TRange* Entries, const bool* HostBits, std::size_t Count,
                      std::uint64_t FirstNumber, std::size_t FileIndex, TExplained& Lines) {
    Lines.V4.Entries.insert(Lines.V4.Entries.end(), Entries, Entries + Count);
    std::vector<TPlace>& Places = Lines.V4.Places;
    for (std::size_t I = 0; I < Count; ++I)
        Places.emplace_back(FileIndex, FirstNumber + I, HostBits[I] ? NoteHostBits : 0u);
}

// Reads lines from Source into Lines, numbered on from Start.LineNumber; the number of the
// last is left in Reader.LastLineNumber(). Returns 0, or the errno of the read that failed.
template <class TSource>
int ReadPart(TSource&& Source, TReadStart Start, std::size_t FileIndex, TLineReader& Reader,
             const TExplainRequest& Request, TExplained& Lines) {
    // The common IPv4 lines are read a batch at a time (ReadPlainLines), the others one by one
    // by the full rules: on 1M mixed lines the report took 0.145 s of processor time
    // where a call per line took 0.16.
    constexpr std::size_t BatchRoom = 1024;
    TRange Batch[BatchRoom];
    bool HostBits[BatchRoom];
    const auto OnLine = [&](std::string_view Line, std::uint64_t Number) {
        ReadOneLine(Line, Number, FileIndex, Request, Lines);
    };
    const auto ByLines = [&](std::string_view Text, std::uint64_t& LineNumber) {
        while (!Text.empty()) {
            const std::size_t Break = Text.find('\n');
            std::string_view Line = Text.substr(0, Break);
            if (!Line.empty() && Line.back() == '\r') Line.remove_suffix(1);
            OnLine(Line, ++LineNumber);
            Text.remove_prefix(Break + 1);
        }
    };
    return Reader.ReadBlocksFrom(
        Source,
        [&](std::string_view Text, std::uint64_t& LineNumber) {
            while (!Text.empty()) {
                if (Lines.V4.Entries.size() >= MaxEntries || Lines.V6.Entries.size() >= MaxEntries)
                    throw ECliFailure(TExitStatus::Failure, "demasiados itens para explicar");
                const std::size_t Room = std::min(BatchRoom, MaxEntries - Lines.V4.Entries.size());
                const TPlainLines Taken = ReadPlainLines4(Text, Batch, HostBits, Room);
                const std::string_view Plain = Text.substr(0, Taken.Length);
                if (Taken.Lines != Taken.Entries4 || LineNumber + Taken.Lines >= MaxLines) {
                    ByLines(Plain, LineNumber); // blank lines among them: one by one
                } else {
                    if (Request.Read4)
                        KeepPlainEntries(Batch, HostBits, Taken.Entries4, LineNumber + 1, FileIndex,
                                         Lines);
                    LineNumber += Taken.Lines;
                }
                Text.remove_prefix(Taken.Length);
                if (Text.empty() || Taken.Entries4 == Room) continue;
                // A line the common forms do not cover: read by the full rules.
                const std::size_t Break = Text.find('\n');
                ByLines(Text.substr(0, Break + 1), LineNumber);
                Text.remove_prefix(Break + 1);
            }
        },
        OnLine, [] {}, Start);
}

// Room for the IPv4 entries a regular file of Size bytes can hold, and their places: address
// space only, as pages are taken when written, and no copy of the entries as they grow
// (explicar on 1M mixed lines: 200 to 154 ms, --limpar 229 to 181, medians of 15 interleaved
// runs; peak memory 34.3 to 35.8 MiB).
void ReserveFor(TExplained& Lines, std::uint64_t Size) {
    const std::uint64_t Wanted = Lines.V4.Entries.size() + MaxEntriesInText(Size);
    if (Wanted > MaxEntries) return;
    runtime::ReserveRoom(Lines.V4.Entries, Wanted);
    runtime::ReserveRoom(Lines.V4.Places, Wanted);
}

// Reads one input to its end into Lines. A file is read by this thread alone: read in two
// halves it took 174 ms against 182 on one (1M mixed lines), and IPv6 757 against 800.
void ReadInput(int Fd, const std::string& FileName, std::size_t FileIndex, TLineReader& Reader,
               const TExplainRequest& Request, TExplained& Lines) {
    const std::string_view Shown = FileName == "-" ? "entrada padrão" : std::string_view(FileName);
    struct stat Status;
    const off_t Start = ::lseek(Fd, 0, SEEK_CUR);
    if (Request.Read4 && ::fstat(Fd, &Status) == 0 && S_ISREG(Status.st_mode) && Start >= 0 &&
        Start < Status.st_size)
        ReserveFor(Lines, static_cast<std::uint64_t>(Status.st_size - Start));
    const int Error = ReadPart(TFdSource{Fd}, TReadStart{}, FileIndex, Reader, Request, Lines);
    const std::uint64_t Count = Reader.LastLineNumber();
    if (Error != 0) ThrowFileError(Shown, Error);
    if (Count >= MaxLines) ThrowFileError(Shown, EFBIG);
    Lines.Lines += Count;
}

// Writes Value in decimal at Out (room for 20 characters); returns the end.
char* WriteDecimal(char* Out, std::uint64_t Value) noexcept {
    return std::to_chars(Out, Out + 20, Value).ptr;
}

// Appends Value in decimal.
template <class TOut> void AppendNumber(TOut& Out, std::uint64_t Value) {
    Out.Commit(WriteDecimal(Out.Reserve(20), Value));
}

// The room a text record takes but for its names: the longest words and every note, two line
// numbers of up to 20 digits and an IPv6 range line.
constexpr std::size_t TextRoom = 224 + MaxRangeLineLengthOf<TAddress6>;

// Copies the literal Text (without its terminator) to Out; returns the end of the copy.
template <std::size_t N> char* Copy(char* Out, const char (&Text)[N]) noexcept {
    std::memcpy(Out, Text, N - 1);
    return Out + N - 1;
}

// What one record says.
struct TRecord {
    TPlace Place;
    enum { Needed, Redundant, Bad } State;
    const TPlace* Keeper = nullptr; // for a redundant line held wholly by one kept line
    bool Six = false;               // the entry's family: IPv6, else IPv4
    std::size_t Index = 0;          // the entry's index in its family's lines
    unsigned Notes = 0;
};

const char* StateName(const TRecord& Record) {
    switch (Record.State) {
    case TRecord::Needed:
        return "util";
    case TRecord::Redundant:
        return "redundante";
    case TRecord::Bad:
        break;
    }
    return "erro";
}

// Writes records to a TOutputBuffer. AtStart: no record has been written
// before this writer's first (json separates the records).
template <class TOut> class TReportWriter {
public:
    TReportWriter(const TExplained& ALines, TReportFormat AFormat, TOut& AOut, bool AtStart = true)
        : Lines(ALines), Format(AFormat), Out(AOut), First(AtStart) {}

    void Begin() {
        if (Format == TReportFormat::Csv)
            Out.Append("file,line,state,covered_by_file,covered_by_line,entry_first,entry_last,"
                       "result_first,result_last,notes\n");
        else if (Format == TReportFormat::Json)
            Out.Append("{\"records\": [");
    }

    void Write(const TRecord& Record) {
        switch (Format) {
        case TReportFormat::Text:
            return WriteText(Record);
        case TReportFormat::Csv:
            return WriteCsv(Record);
        case TReportFormat::Json:
            return WriteJson(Record);
        }
    }

    void End(std::uint64_t Needed, std::uint64_t Redundant) {
        const std::string Addresses4 = CountAddresses(Lines.V4.Cover.Ranges()).ToString();
        const std::string Addresses6 = CountAddresses(Lines.V6.Cover.Ranges()).ToString();
        switch (Format) {
        case TReportFormat::Text:
            Out.Append("linhas: ");
            AppendNumber(Out, Lines.Lines);
            Out.Append("; com erro: ");
            AppendNumber(Out, Lines.Bad.size());
            Out.Append("; úteis: ");
            AppendNumber(Out, Needed);
            Out.Append("; redundantes: ");
            AppendNumber(Out, Redundant);
            Out.Append("; endereços IPv4: ");
            Out.Append(Addresses4);
            Out.Append("; endereços IPv6: ");
            Out.Append(Addresses6);
            Out.Append("\n");
            break;
        case TReportFormat::Csv:
            break;
        case TReportFormat::Json:
            Out.Append(First ? "],\n" : "\n],\n");
            Out.Append("\"summary\": {\"lines\": ");
            AppendNumber(Out, Lines.Lines);
            Out.Append(", \"bad\": ");
            AppendNumber(Out, Lines.Bad.size());
            Out.Append(", \"needed\": ");
            AppendNumber(Out, Needed);
            Out.Append(", \"redundant\": ");
            AppendNumber(Out, Redundant);
            Out.Append(", \"addresses_ipv4\": \"");
            Out.Append(Addresses4);
            Out.Append("\", \"addresses_ipv6\": \"");
            Out.Append(Addresses6);
            Out.Append("\"}}\n");
            break;
        }
    }

private:
    const std::string& Name(const TPlace& Place) const { return Lines.Names[Place.File()]; }
    // The name in a csv or json field: standard input is "-".
    std::string_view FieldName(const TPlace& Place) const {
        return Name(Place).empty() ? "-" : std::string_view(Name(Place));
    }

    // Calls F(Entry, Run) with the record's entry and the range of the result that holds it.
    template <class TF> void WithRanges(const TRecord& Record, TF&& F) const {
        if (Record.Six)
            F(Lines.V6.Entries[Record.Index], Lines.V6.Cover.Run(Record.Index));
        else
            F(Lines.V4.Entries[Record.Index], Lines.V4.Cover.Run(Record.Index));
    }

    // Each record is written into reserved spans with plain copies, its file names appended
    // between them: on 1M mixed lines, 0.145 s of processor time down to 0.12 against an append
    // per piece (csv 0.20 to 0.12, json 0.23 to 0.12).
    void WriteText(const TRecord& Record) {
        const std::string& Shown = Name(Record.Place);
        if (!Shown.empty()) {
            Out.Append(Shown);
            Out.Append(": ");
        }
        char* P = Out.Reserve(TextRoom);
        P = Copy(P, "linha ");
        P = WriteDecimal(P, Record.Place.Line());
        P = Copy(P, ": ");
        switch (Record.State) {
        case TRecord::Needed:
            P = Copy(P, "util");
            break;
        case TRecord::Bad:
            P = Copy(P, "erro\n");
            return Out.Commit(P);
        case TRecord::Redundant:
            P = Copy(P, "redundante, coberta por ");
            if (Record.Keeper == nullptr) {
                P = Copy(P, "várias");
                break;
            }
            if (Record.Keeper->File() != Record.Place.File()) {
                Out.Commit(P);
                Out.Append(Name(*Record.Keeper).empty() ? "entrada padrão" : Name(*Record.Keeper));
                P = Copy(Out.Reserve(TextRoom), ", ");
            }
            P = Copy(P, "linha ");
            P = WriteDecimal(P, Record.Keeper->Line());
            break;
        }
        P = Copy(P, "; intervalo ");
        WithRanges(Record, [&](const auto&, const auto& Run) { P = WriteRangeLine(Run, P) - 1; });
        if (Record.Notes != 0) {
            P = Copy(P, "; notas:");
            ForEachNote(Record.Notes, [&](std::string_view Word, bool) {
                *P++ = ' ';
                P = CopyText(P, Word);
            });
        }
        *P++ = '\n';
        Out.Commit(P);
    }

    // The file's name as a csv or json field, made once for the records that follow from the
    // same file: one cache for the records' own files, one for their keepers'.
    struct TNameField {
        std::size_t File = ~std::size_t{0};
        std::string Text;
    };
    const std::string& NameField(TNameField& Cache, const TPlace& Place) {
        if (Cache.File != Place.File()) {
            Cache.File = Place.File();
            Cache.Text = Format == TReportFormat::Csv ? CsvField(FieldName(Place))
                                                      : JsonString(FieldName(Place));
        }
        return Cache.Text;
    }
    // The room a csv or json record takes but for its names.
    static constexpr std::size_t FieldRoom = 320 + 4 * (MaxAddrTextLengthOf<TAddress6> + 24);

    static char* CopyText(char* Out, std::string_view Text) noexcept {
        std::memcpy(Out, Text.data(), Text.size());
        return Out + Text.size();
    }

    // Appends the keeper's name field at P's place and returns where the record goes on.
    char* AppendKeeperName(char* P, const TRecord& Record) {
        Out.Commit(P);
        Out.Append(NameField(KeeperName, *Record.Keeper));
        return Out.Reserve(FieldRoom);
    }

    void WriteCsv(const TRecord& Record) {
        Out.Append(NameField(OwnName, Record.Place));
        char* P = Out.Reserve(FieldRoom);
        *P++ = ',';
        P = WriteDecimal(P, Record.Place.Line());
        *P++ = ',';
        P = CopyText(P, StateName(Record));
        *P++ = ',';
        if (Record.State == TRecord::Redundant) {
            if (Record.Keeper == nullptr) {
                P = Copy(P, ",várias");
            } else {
                P = AppendKeeperName(P, Record);
                *P++ = ',';
                P = WriteDecimal(P, Record.Keeper->Line());
            }
        } else {
            *P++ = ',';
        }
        if (Record.State == TRecord::Bad) return Out.Commit(Copy(P, ",,,,,\n"));
        WithRanges(Record, [&](const auto& Entry, const auto& Run) {
            for (const auto& Address : {Entry.First, Entry.Last, Run.First, Run.Last}) {
                *P++ = ',';
                P = WriteAddr(Address, P);
            }
        });
        *P++ = ',';
        ForEachNote(Record.Notes, [&](std::string_view Word, bool IsFirst) {
            if (!IsFirst) *P++ = ' ';
            P = CopyText(P, Word);
        });
        *P++ = '\n';
        Out.Commit(P);
    }

    void WriteJson(const TRecord& Record) {
        Out.Append(First ? "\n{\"file\": " : ",\n{\"file\": ");
        First = false;
        Out.Append(NameField(OwnName, Record.Place));
        char* P = Out.Reserve(FieldRoom);
        P = Copy(P, ", \"line\": ");
        P = WriteDecimal(P, Record.Place.Line());
        P = Copy(P, ", \"state\": \"");
        P = CopyText(P, StateName(Record));
        *P++ = '"';
        if (Record.State == TRecord::Bad) {
            *P++ = '}';
            return Out.Commit(P);
        }
        if (Record.State == TRecord::Redundant) {
            P = Copy(P, ", \"covered_by\": ");
            if (Record.Keeper == nullptr) {
                P = Copy(P, "\"várias\"");
            } else {
                P = Copy(P, "{\"file\": ");
                P = AppendKeeperName(P, Record);
                P = Copy(P, ", \"line\": ");
                P = WriteDecimal(P, Record.Keeper->Line());
                *P++ = '}';
            }
        }
        WithRanges(Record, [&](const auto& Entry, const auto& Run) {
            P = Copy(P, ", \"entry_first\": \"");
            P = WriteAddr(Entry.First, P);
            P = Copy(P, "\", \"entry_last\": \"");
            P = WriteAddr(Entry.Last, P);
            P = Copy(P, "\", \"result_first\": \"");
            P = WriteAddr(Run.First, P);
            P = Copy(P, "\", \"result_last\": \"");
            P = WriteAddr(Run.Last, P);
            *P++ = '"';
        });
        P = Copy(P, ", \"notes\": [");
        ForEachNote(Record.Notes, [&](std::string_view Word, bool IsFirst) {
            P = CopyText(P, IsFirst ? "\"" : ", \"");
            P = CopyText(P, Word);
            *P++ = '"';
        });
        P = Copy(P, "]}");
        Out.Commit(P);
    }

    const TExplained& Lines;
    TReportFormat Format;
    TOut& Out;
    bool First;
    TNameField OwnName, KeeperName;
};

template <class TAddr>
TRecord MakeRecord(const TFamilyLines<TAddr>& Family, const TReservedTest<TAddr>& Reserved,
                   std::size_t I, bool Six) {
    const TRangeCover<TAddr>& Cover = Family.Cover;
    // The result's ranges are met in input order, at random: asking for the one a few records
    // on while this one is written hides most of the wait for memory (on 1M lines,
    // 0.23 s of processor time down to 0.17 s). The keeper's place, read for a redundant
    // line, is met at random too: asked for the same way, about 10 ms less again.
    constexpr std::size_t Ahead = 16;
    if (I + Ahead < Cover.size()) {
        __builtin_prefetch(&Cover.Ranges()[Cover.RunIndex(I + Ahead)]);
        if (const std::size_t Keeper = Cover.Keeper(I + Ahead); Keeper != Cover.Several)
            __builtin_prefetch(&Family.Places[Keeper]);
    }
    TRecord Record{Family.Places[I], Cover.Kept(I) ? TRecord::Needed : TRecord::Redundant};
    if (!Cover.Kept(I) && Cover.Keeper(I) != Cover.Several)
        Record.Keeper = &Family.Places[Cover.Keeper(I)];
    Record.Six = Six;
    Record.Index = I;
    Record.Notes = Family.Places[I].Notes();
    if (Reserved(Family.Entries[I])) Record.Notes |= NoteReserved;
    return Record;
}

constexpr std::uint64_t EndOrder = ~std::uint64_t{0};

// The special-purpose tests of both families, made once.
struct TReservedTests {
    TReservedTest<TAddress> V4;
    TReservedTest<TAddress6> V6;
};

// Calls OnRecord for each entry and bad line whose place's Order() is in [From, To), in input
// order.
template <class TOnRecord>
void ForEachRecord(const TExplained& Lines, const TReservedTests& Reserved, std::uint64_t From,
                   std::uint64_t To, TOnRecord&& OnRecord) {
    const auto Start = [From](const std::vector<TPlace>& Places) {
        return static_cast<std::size_t>(std::lower_bound(Places.begin(), Places.end(), From,
                                                         [](const TPlace& P, std::uint64_t Order) {
                                                             return P.Order() < Order;
                                                         }) -
                                        Places.begin());
    };
    const auto OrderAt = [](const std::vector<TPlace>& Places, std::size_t I) {
        return I < Places.size() ? Places[I].Order() : EndOrder;
    };
    std::size_t I4 = Start(Lines.V4.Places), I6 = Start(Lines.V6.Places), IBad = Start(Lines.Bad);
    for (;;) {
        const std::uint64_t Order4 = OrderAt(Lines.V4.Places, I4);
        const std::uint64_t Order6 = OrderAt(Lines.V6.Places, I6);
        const std::uint64_t OrderBad = OrderAt(Lines.Bad, IBad);
        if (OrderBad < Order4 && OrderBad < Order6) {
            if (OrderBad >= To) break;
            OnRecord(TRecord{Lines.Bad[IBad++], TRecord::Bad});
        } else if (Order4 < Order6) {
            if (Order4 >= To) break;
            OnRecord(MakeRecord(Lines.V4, Reserved.V4, I4++, false));
        } else {
            if (Order6 >= To) break; // EndOrder too
            OnRecord(MakeRecord(Lines.V6, Reserved.V6, I6++, true));
        }
    }
}

template <class TOnRecord> void ForEachRecord(const TExplained& Lines, TOnRecord&& OnRecord) {
    ForEachRecord(Lines, TReservedTests{}, 0, EndOrder, OnRecord);
}

struct TRecordCounts {
    std::uint64_t Needed = 0;
    std::uint64_t Redundant = 0;
};

// Writes the records whose place's Order() is in [From, To) and counts them.
template <class TOut>
void WriteRecords(const TExplained& Lines, const TReservedTests& Reserved, std::uint64_t From,
                  std::uint64_t To, TReportWriter<TOut>& Writer, TRecordCounts& Counts) {
    ForEachRecord(Lines, Reserved, From, To, [&](const TRecord& Record) {
        Counts.Needed += Record.State == TRecord::Needed;
        Counts.Redundant += Record.State == TRecord::Redundant;
        Writer.Write(Record);
    });
}

// Copies the input at Fd to Out line by line, each line as it was, line break included, but
// for the lines of Records that can go: commented out with their reason, or dropped.
void WriteCleaned(int Fd, const std::vector<TRecord>& Changes, bool Remove, TOutputBuffer& Out,
                  const std::string& FileName) {
    std::vector<char> Block(ReadBlockSize);
    std::uint64_t Line = 1;
    std::size_t Next = 0; // the next change
    bool AtLineStart = true, Dropping = false, AtStart = true;
    for (;;) {
        ssize_t Count = ::read(Fd, Block.data(), Block.size());
        if (Count < 0 && errno == EINTR) continue;
        if (Count < 0) ThrowFileError(FileName, errno);
        if (Count == 0) break;
        std::string_view Text(Block.data(), static_cast<std::size_t>(Count));
        if (AtStart) { // the byte-order mark stays where it is, ahead of any comment
            AtStart = false;
            if (Text.starts_with("\xEF\xBB\xBF")) {
                Out.Append(Text.substr(0, 3));
                Text.remove_prefix(3);
            }
        }
        while (!Text.empty()) {
            if (AtLineStart) {
                AtLineStart = false;
                Dropping = false;
                if (Next < Changes.size() && Changes[Next].Place.Line() == Line) {
                    const TRecord& Change = Changes[Next++];
                    if (Remove) {
                        Dropping = true;
                    } else if (Change.State == TRecord::Bad) {
                        Out.Append("# erro: ");
                    } else if (Change.Keeper == nullptr) {
                        Out.Append("# redundante (coberta por várias linhas): ");
                    } else {
                        Out.Append("# redundante (coberta por linha ");
                        AppendNumber(Out, Change.Keeper->Line());
                        Out.Append("): ");
                    }
                }
            }
            const std::size_t Break = Text.find('\n');
            const std::size_t Length = Break == std::string_view::npos ? Text.size() : Break + 1;
            if (!Dropping) Out.Append(Text.substr(0, Length));
            Text.remove_prefix(Length);
            if (Break != std::string_view::npos) {
                AtLineStart = true;
                ++Line;
            }
        }
    }
}

// Finds both families' covers: with lines of both and a second core free, the IPv6 one on a
// thread of its own meanwhile, which takes no more memory at the peak, as the IPv4 cover
// takes none beyond its result. On 1M lines of both families the IPv4 cover's 13 ms come off
// the 91 that the two took one after the other.
void FindCovers(TExplained& Lines) {
    const auto Four = [&] { Lines.V4.Cover = FindRangeCover(Lines.V4.Entries); };
    const auto Six = [&] { Lines.V6.Cover = FindRangeCover(Lines.V6.Entries); };
    // One family alone is found here: a second thread would have nothing to do.
    if (Lines.V4.Entries.empty() || Lines.V6.Entries.empty()) {
        Four();
        Six();
        return;
    }
    runtime::RunBoth(Four, Six);
}

} // namespace

TExitStatus RunExplain(const TExplainRequest& Request, TOutputBuffer& Out) {
    std::vector<std::string> Files = Request.Files;
    if (Files.empty()) Files.push_back("-");
    if (Request.Clean && Files.size() != 1) ThrowUsageError("explicar --limpar lê um só ficheiro");
    if (Files.size() > MaxInputs) ThrowUsageError("demasiados ficheiros");

    // The report's large buffers (the entries' places, the cover's sorted keys and findings)
    // come from a heap stretch under huge pages, where they took a page fault for every 4 KiB:
    // on 1M mixed lines 86.9 ms against 130.4 idle, 89.8 against 162.9 beside a competing
    // load (medians of 15 interleaved runs), for a peak of 40.4 MB against 35.7; on 1M IPv6
    // lines 448 ms against 835, 123 MB against 98; --limpar 99 ms against 182. For the other
    // commands, whose lists already take such pages, it changed nothing but their peak.
    runtime::KeepLargeBuffers();
    TExplained Lines;
    TLineReader Reader(ReadBlockSize);
    // The input of --limpar stays open to be read again as it writes the list.
    std::unique_ptr<TInputFile> CleanInput;
    for (std::size_t F = 0; F < Files.size(); ++F) {
        Lines.Names.push_back(Files[F] == "-" ? std::string() : EscapeName(Files[F]));
        auto Input = std::make_unique<TInputFile>(Files[F], Request.Clean);
        ReadInput(Input->Descriptor(), Files[F], F, Reader, Request, Lines);
        if (Request.Clean) CleanInput = std::move(Input);
    }
    FindCovers(Lines);

    if (Request.Clean) {
        std::vector<TRecord> Changes;
        ForEachRecord(Lines, [&](const TRecord& Record) {
            if (Record.State != TRecord::Needed) Changes.push_back(Record);
        });
        const int CleanFd = CleanInput->Descriptor();
        if (::lseek(CleanFd, 0, SEEK_SET) != 0) ThrowFileError(CleanInput->ShownName(), errno);
        WriteCleaned(CleanFd, Changes, Request.Remove, Out, CleanInput->ShownName());
    } else {
        TReportWriter<TOutputBuffer> Writer(Lines, Request.Format, Out);
        Writer.Begin();
        TRecordCounts Counts;
        WriteRecords(Lines, TReservedTests{}, 0, EndOrder, Writer, Counts);
        Writer.End(Counts.Needed, Counts.Redundant);
    }
    return Lines.Bad.empty() ? TExitStatus::Success : TExitStatus::BadLines;
}

} // namespace zantel::cli
