// SPDX-License-Identifier: MIT
#include "cli_filter.h"

#include "address_scan.h"
#include "cli_failure.h"
#include "cli_files.h"
#include "cli_filter_options.h"
#include "line_reader.h"
#include "range_list_lookup.h"
#include "range_list_optimiser.h"
#include "range_list_reader.h"
#include "task_pool.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace zantel::cli {

namespace {

// The text's read block: lines up to its size are kept whole, longer ones go by in pieces.
constexpr std::size_t TextBlockSize = std::size_t{1} << 18;
// Bytes past the block that the vector search may read (never looked at).
constexpr std::size_t BlockPadding = 128;

// Writes one report line on standard error at once, so that it goes out in its place among
// those of the list's reading.
void Report(const std::string& Text) {
    TOutputBuffer Errors(StandardDescriptor(STDERR_FILENO), Text.size() + 16);
    Errors.Append("zantel-cli: " + Text + "\n");
    Errors.Flush();
}

// The list, looked up.
struct TLookup {
    TRangeIndex4 Index4;
    TRangeIndex6 Index6;

    // Whether the list is larger than a core's cache keeps at hand, so that its lookups wait for
    // memory: a block's lines are then looked up together (TBatch). On the benchmark's log
    // (bench/filter.sh, medians of interleaved runs) with the 385k-item list: 707 ms against
    // 1018 one line at a time, 351 against 843 with -x, 1770 against 3995 beside a busy loop;
    // with the 100-item list nothing less (520 against 500 ms of CPU time), so one line at a
    // time is kept for lists that small.
    bool Large() const noexcept {
        return Index4.Ranges.size() * sizeof(TRange) + Index6.Ranges.size() * sizeof(TRange6) >
               (std::size_t{512} << 10);
    }

    bool Holds(const TTextAddress& Address) const noexcept {
        return Address.Is6 ? IndexHolds(Index6, Address.Address6)
                           : IndexHolds(Index4, Address.Address4);
    }
};

// Where selected text goes: the output, or the text of a part of a block kept until the part
// before it is written.
class TSink {
public:
    explicit TSink(TOutputBuffer& AOut) noexcept : Out(&AOut) {}
    explicit TSink(std::string& AText) noexcept : Text(&AText) {}

    void Append(std::string_view Chars) {
        if (Out)
            Out->Append(Chars);
        else
            Text->append(Chars);
    }

private:
    TOutputBuffer* Out = nullptr;
    std::string* Text = nullptr;
};

// The selection of one text's lines, shared by the whole lines and the long ones.
class TSelector {
public:
    TSelector(const TFilterOptions& AOptions, TScanFamilies AFamilies, const TLookup& ALookup,
              TSink AOut)
        : Options(AOptions), Families(AFamilies), Lookup(ALookup), Out(AOut) {}

    // Starts a line.
    void Begin() noexcept { Seen = Matched = Done = false; }

    // Takes one address found at Text: true when the line is decided and no more of it needs
    // to be looked at.
    bool Take(const TTextAddress& Address, const char* Text) {
        Seen = true;
        const bool Held = Lookup.Holds(Address);
        Matched |= Held;
        if (Options.OnlyAddresses) {
            if (Held != Options.Invert) {
                ++Selected;
                if (!Options.CountOnly) {
                    Out.Append(std::string_view(Text + Address.Begin, Address.End - Address.Begin));
                    Out.Append("\n");
                }
            }
            return false;
        }
        Done = Held;
        return Done;
    }

    // Looks at the addresses of Segment, a whole line or field of the text that Masks were
    // made of; Readable bytes from its start may be read.
    void Scan(std::string_view Segment, std::size_t Readable, const TScanMasks& Masks) {
        TTextAddress Found;
        if (Options.AtStart) {
            if (AddressAtStart(Segment, Readable, Families, Found)) Take(Found, Segment.data());
            return;
        }
        TScanState State;
        while (FindAddress(Segment, Masks, State, Found))
            if (Take(Found, Segment.data())) return;
    }

    // Whether the line is selected, once all of it was looked at (counted when it is).
    bool Finish() noexcept {
        if (Options.OnlyAddresses) return false;
        const bool Chosen = Options.Invert ? !Matched && (Seen || Options.WithoutAddress) : Matched;
        Selected += Chosen;
        return Chosen;
    }

    bool IsDone() const noexcept { return Done; }

    const TFilterOptions& Options;
    const TScanFamilies Families;
    const TLookup& Lookup;
    TSink Out;
    std::uint64_t Selected = 0; // lines (or addresses, with -O) selected in all texts

private:
    bool Seen = false, Matched = false, Done = false;
};

// The part of Line that is looked at: the whole line, or its field Field (from 1) between
// Delimiter characters, empty when it has fewer fields.
std::string_view SegmentOf(std::string_view Line, unsigned Field, char Delimiter) noexcept {
    if (Field == 0) return Line;
    for (unsigned Skipped = 1; Skipped < Field; ++Skipped) {
        const void* const Found = std::memchr(Line.data(), Delimiter, Line.size());
        if (!Found) return {};
        Line.remove_prefix(static_cast<std::size_t>(static_cast<const char*>(Found) - Line.data()) +
                           1);
    }
    const void* const End = std::memchr(Line.data(), Delimiter, Line.size());
    return End ? Line.substr(0,
                             static_cast<std::size_t>(static_cast<const char*>(End) - Line.data()))
               : Line;
}

// The whole lines of a block, selected together: each round finds the next address of every line
// not yet decided, and looks them all up at once (IndexHoldsEach), so that the lookups of a list
// larger than the cache wait for memory together. Used where lines are written whole or
// counted; -O writes addresses in their order, line by line.
class TBatch {
public:
    explicit TBatch(TSelector& ASelector) : Selector(ASelector) {}

    // Selects among the lines of [Begin, Stop), each ended by a line break, and writes them;
    // Readable is the end of the bytes that may be read, and Masks were made of the text.
    void Select(const char* Begin, const char* Stop, const char* Readable, const TScanMasks& Masks);

private:
    struct TLine {
        const char* Begin = nullptr;
        std::size_t Length = 0; // without the line break
        std::string_view Segment;
        TScanState State;
        bool Seen = false, Matched = false;
    };

    TSelector& Selector;
    std::vector<TLine> Lines;
    std::vector<std::uint32_t> Open, Who4, Who6;
    std::vector<TAddress> Addresses4;
    std::vector<TAddress6> Addresses6;
    std::unique_ptr<bool[]> Held4, Held6;
    std::size_t HeldRoom = 0;
};

void TBatch::Select(const char* Begin, const char* Stop, const char* Readable,
                    const TScanMasks& Masks) {
    const TFilterOptions& Options = Selector.Options;
    Lines.clear();
    Open.clear();
    while (Begin < Stop) {
        const auto* const Break = static_cast<const char*>(
            std::memchr(Begin, '\n', static_cast<std::size_t>(Stop - Begin)));
        const std::string_view Text(Begin, static_cast<std::size_t>(Break - Begin));
        Open.push_back(static_cast<std::uint32_t>(Lines.size()));
        TLine& Line = Lines.emplace_back();
        Line.Begin = Begin;
        Line.Length = Text.size();
        Line.Segment = SegmentOf(Text, Options.Field, Options.Delimiter);
        Begin = Break + 1;
    }
    if (HeldRoom < Lines.size()) {
        HeldRoom = Lines.size();
        Held4.reset(new bool[HeldRoom]);
        Held6.reset(new bool[HeldRoom]);
    }
    for (bool First = true; !Open.empty(); First = false) {
        Addresses4.clear();
        Addresses6.clear();
        Who4.clear();
        Who6.clear();
        for (const std::uint32_t Index : Open) {
            TLine& Line = Lines[Index];
            TTextAddress Found;
            const bool Has =
                Options.AtStart
                    ? First &&
                          AddressAtStart(Line.Segment,
                                         static_cast<std::size_t>(Readable - Line.Segment.data()),
                                         Selector.Families, Found)
                    : FindAddress(Line.Segment, Masks, Line.State, Found);
            if (!Has) continue;
            Line.Seen = true;
            if (Found.Is6) {
                Addresses6.push_back(Found.Address6);
                Who6.push_back(Index);
            } else {
                Addresses4.push_back(Found.Address4);
                Who4.push_back(Index);
            }
        }
        IndexHoldsEach(Selector.Lookup.Index4, std::span<const TAddress>(Addresses4), Held4.get());
        IndexHoldsEach(Selector.Lookup.Index6, std::span<const TAddress6>(Addresses6), Held6.get());
        // The lines that go on: an address found and not held (a held one decides the line).
        Open.clear();
        for (std::size_t I = 0, J = 0; I < Who4.size() || J < Who6.size();) {
            const bool Take4 = J == Who6.size() || (I < Who4.size() && Who4[I] < Who6[J]);
            const std::uint32_t Index = Take4 ? Who4[I] : Who6[J];
            const bool Held = Take4 ? Held4[I++] : Held6[J++];
            Lines[Index].Matched |= Held;
            if (!Held && !Options.AtStart) Open.push_back(Index);
        }
    }
    const bool KeepsLine = !Options.CountOnly;
    for (const TLine& Line : Lines) {
        const bool Chosen =
            Options.Invert ? !Line.Matched && (Line.Seen || Options.WithoutAddress) : Line.Matched;
        Selector.Selected += Chosen;
        if (Chosen && KeepsLine) Selector.Out.Append(std::string_view(Line.Begin, Line.Length + 1));
    }
}

// A line longer than the read block, fed in pieces: its field looked at a piece at a time, each
// with the look ahead that decides every address starting in it, and, when the line itself is
// written, its text kept in a temporary file until the end of the line decides.
class TLongLine {
public:
    explicit TLongLine(TSelector& ASelector) : Selector(ASelector) {}
    TLongLine(const TLongLine&) = delete;
    TLongLine& operator=(const TLongLine&) = delete;
    ~TLongLine() {
        if (Spool >= 0) ::close(Spool);
    }

    void Start() {
        Selector.Begin();
        Piece.clear();
        State = {};
        Fields = 1;
        SegmentEnded = StartLooked = false;
        Spooled = 0;
    }

    // Takes the next characters of the line (no line break among them).
    void Feed(const char* Begin, const char* End) {
        if (KeepsLine()) SpoolText(Begin, End);
        const unsigned Field = Selector.Options.Field;
        while (Begin < End && !SegmentEnded) {
            if (Field == 0) {
                Add(Begin, End);
                return;
            }
            const void* const Found = std::memchr(Begin, Selector.Options.Delimiter,
                                                  static_cast<std::size_t>(End - Begin));
            const char* const Stop = Found ? static_cast<const char*>(Found) : End;
            if (Fields == Field) Add(Begin, Stop);
            if (!Found) return;
            if (Fields == Field) {
                SegmentEnded = true;
                Look(true);
            }
            ++Fields;
            Begin = Stop + 1;
        }
    }

    // Ends the line and writes it, with a line break, when it is selected.
    void Finish() {
        if (!SegmentEnded) Look(true);
        if (!Selector.Finish() || !KeepsLine()) return;
        char Block[1 << 16];
        for (off_t Offset = 0; Offset < Spooled;) {
            const ssize_t Count = ::pread(Spool, Block, sizeof Block, Offset);
            if (Count < 0 && errno == EINTR) continue;
            if (Count <= 0) ThrowFileError("ficheiro temporário", Count < 0 ? errno : EIO);
            Selector.Out.Append(std::string_view(Block, static_cast<std::size_t>(Count)));
            Offset += Count;
        }
        Selector.Out.Append("\n");
    }

private:
    bool KeepsLine() const noexcept {
        return !Selector.Options.CountOnly && !Selector.Options.OnlyAddresses;
    }

    void SpoolText(const char* Begin, const char* End) {
        if (Spool < 0) Spool = OpenTemporaryFile();
        // The last line's text is let go before this one's is kept.
        if (Spooled == 0 && ::ftruncate(Spool, 0) != 0)
            ThrowFileError("ficheiro temporário", errno);
        while (Begin < End) {
            const ssize_t Count =
                ::pwrite(Spool, Begin, static_cast<std::size_t>(End - Begin), Spooled);
            if (Count < 0 && errno == EINTR) continue;
            if (Count <= 0) ThrowFileError("ficheiro temporário", Count < 0 ? errno : EIO);
            Begin += Count;
            Spooled += Count;
        }
    }

    // Adds characters of the field looked at, looking at what they complete.
    void Add(const char* Begin, const char* End) {
        if (Selector.IsDone() || StartLooked) return;
        Piece.append(Begin, End);
        if (Piece.size() >= TextBlockSize) Look(false);
    }

    // Looks at the piece held: all of it at the end of the field (Last), else the part that
    // has the look ahead after it; keeps what is left for the next piece.
    void Look(bool Last) {
        if (Selector.IsDone() || StartLooked) return;
        TTextAddress Found;
        if (Selector.Options.AtStart) {
            if (!Last && Piece.size() < ScanLookAhead) return;
            StartLooked = true;
            if (AddressAtStart(Piece, Selector.Families, Found)) Selector.Take(Found, Piece.data());
            return;
        }
        if (!Last && Piece.size() <= ScanLookAhead) return;
        const std::size_t Limit = Last ? Piece.size() : Piece.size() - ScanLookAhead;
        while (FindAddress(Piece, Piece.size(), Limit, Last, Selector.Families, State, Found))
            if (Selector.Take(Found, Piece.data())) return;
        Piece.erase(0, std::min(State.From, Piece.size()));
        State.From = 0;
    }

    TSelector& Selector;
    std::string Piece;   // the field's characters not yet looked at
    TScanState State;    // where the scan of Piece goes on
    unsigned Fields = 1; // the field the next character belongs to
    bool SegmentEnded = false, StartLooked = false;
    int Spool = -1;
    off_t Spooled = 0;
};

// The whole lines of a part of a block, selected on one thread: the selection, the block's masks
// and the batch of that part.
struct TLane {
    TLane(const TFilterOptions& Options, TScanFamilies Families, const TLookup& Lookup, TSink Out)
        : Selector(Options, Families, Lookup, Out), Batch(Selector) {}
    TLane(const TLane&) = delete;
    TLane& operator=(const TLane&) = delete;

    // Selects among the lines of [Begin, Stop), the last of them ended by a line break unless
    // Ends (the text's last line), and writes them; Readable ends the bytes that may be read.
    void Select(const char* Begin, const char* Stop, const char* Readable, bool Batched,
                bool Ends = false) {
        const TFilterOptions& Options = Selector.Options;
        if (!Options.AtStart)
            Masks.Build(std::string_view(Begin, static_cast<std::size_t>(Stop - Begin)),
                        static_cast<std::size_t>(Readable - Begin), Selector.Families);
        if (Batched && !Ends) {
            Batch.Select(Begin, Stop, Readable, Masks);
            return;
        }
        const bool KeepsLine = !Options.CountOnly && !Options.OnlyAddresses;
        while (Begin < Stop) {
            const void* const Found =
                std::memchr(Begin, '\n', static_cast<std::size_t>(Stop - Begin));
            const char* const End = Found ? static_cast<const char*>(Found) : Stop;
            const std::string_view Text(Begin, static_cast<std::size_t>(End - Begin));
            const std::string_view Segment = SegmentOf(Text, Options.Field, Options.Delimiter);
            Selector.Begin();
            Selector.Scan(Segment, static_cast<std::size_t>(Readable - Segment.data()), Masks);
            if (Selector.Finish() && KeepsLine) {
                if (Found) {
                    Selector.Out.Append(std::string_view(Begin, Text.size() + 1));
                } else {
                    Selector.Out.Append(Text);
                    Selector.Out.Append("\n");
                }
            }
            Begin = End + 1;
        }
    }

    TSelector Selector;
    TScanMasks Masks;
    TBatch Batch;
};

// Reads one text from Fd and writes its selected lines through Lanes[0], the whole lines of a
// large read split between the two lanes when there are two; returns 0 or the errno of a
// failed read.
int FilterText(int Fd, std::span<const std::unique_ptr<TLane>> Lanes, std::string& LaterText,
               TOutputBuffer& Out, char* Data, std::size_t BlockSize) {
    TLane& First = *Lanes[0];
    TSelector& Selector = First.Selector;
    char* const Readable = Data + BlockSize + BlockPadding;
    TLongLine Long(Selector);
    const bool Batched = !Selector.Options.OnlyAddresses && Selector.Lookup.Large();
    bool InLong = false;
    std::size_t Held = 0; // bytes of a partial line at Data
    const runtime::TFdSource Source{Fd};
    for (;;) {
        const std::ptrdiff_t Count = Source(Data + Held, BlockSize - Held);
        if (Count < 0) return static_cast<int>(-Count);
        const char* P = Data;
        const char* const Stop = Data + Held + Count;
        if (InLong) {
            const void* const Break = std::memchr(P, '\n', static_cast<std::size_t>(Stop - P));
            const char* const End = Break ? static_cast<const char*>(Break) : Stop;
            Long.Feed(P, End);
            P = End;
            if (Break || Count == 0) {
                Long.Finish();
                InLong = false;
                P = Break ? End + 1 : Stop;
            }
        }
        const auto* const Last =
            InLong
                ? nullptr
                : static_cast<const char*>(::memrchr(P, '\n', static_cast<std::size_t>(Stop - P)));
        if (Last) {
            const char* const Whole = Last + 1;
            // Two lanes take a large read's halves, split at a line break, on two threads; the
            // second one's text goes out after the first's. The benchmark's log (bench/filter.sh,
            // medians of 9 interleaved runs on an idle machine): 154 ms against 244 with one lane
            // for the 100-item list, 220 against 374 for the 385k-item one, with -x 75 against
            // 104 and 131 against 198. Beside a busy loop the run has one thread, so one lane:
            // 248 against 250 ms.
            const char* Middle = nullptr;
            if (Lanes.size() > 1 && Whole - P >= std::ptrdiff_t{1} << 16) {
                Middle = static_cast<const char*>(std::memchr(
                    P + (Whole - P) / 2, '\n', static_cast<std::size_t>(Whole - P) / 2));
                if (Middle) ++Middle;
            }
            if (Middle && Middle < Whole) {
                const char* const Begin = P;
                runtime::RunBoth([&] { First.Select(Begin, Middle, Readable, Batched); },
                                 [&] { Lanes[1]->Select(Middle, Whole, Readable, Batched); });
                Out.Append(LaterText);
                LaterText.clear();
            } else {
                First.Select(P, Whole, Readable, Batched);
            }
            P = Whole;
        }
        if (Count == 0) {
            if (!InLong && P < Stop) First.Select(P, Stop, Readable, Batched, true);
            return 0;
        }
        std::size_t Rest = static_cast<std::size_t>(Stop - P);
        if (Rest == BlockSize) { // a line longer than the block: in pieces from here
            InLong = true;
            Long.Start();
            Long.Feed(P, Stop);
            Rest = 0;
        }
        std::memmove(Data, P, Rest);
        Held = Rest;
        // A reader that went away, or a full disk: the rest of the text would go nowhere.
        if (Out.ErrorNumber() != 0) return 0;
    }
}

// The items of -e: each argument split at commas and blanks.
std::vector<std::string> SplitItems(const std::vector<std::string>& Arguments) {
    std::vector<std::string> Items;
    for (const std::string& Argument : Arguments) {
        std::size_t From = 0;
        while (From <= Argument.size()) {
            const std::size_t End = Argument.find_first_of(", \t\r\n", From);
            const std::size_t Stop = End == std::string::npos ? Argument.size() : End;
            if (Stop > From) Items.push_back(Argument.substr(From, Stop - From));
            From = Stop + 1;
        }
    }
    return Items;
}

} // namespace

bool ParseFilterOption(const std::vector<std::string>& Arguments, std::size_t& Index,
                       TFilterOptions& Options) {
    const std::string& Argument = Arguments[Index];
    // A value: "--option VALUE" or "--option=VALUE" (and "-eVALUE" for the short ones).
    const auto ValueOf = [&](std::initializer_list<const char*> Names, std::string& Value) {
        for (const std::string Name : Names) {
            if (Argument == Name) {
                if (Index + 1 == Arguments.size()) ThrowUsageError("falta o valor de " + Name);
                Value = Arguments[++Index];
                return true;
            }
            if (Name.size() > 2 && Argument.compare(0, Name.size() + 1, Name + "=") == 0) {
                Value = Argument.substr(Name.size() + 1);
                return true;
            }
            if (Name.size() == 2 && Argument.size() > 2 && Argument.compare(0, 2, Name) == 0) {
                Value = Argument.substr(2);
                return true;
            }
        }
        return false;
    };
    std::string Value;
    if (Argument == "--inverter" || Argument == "--invert") {
        Options.Invert = true;
    } else if (Argument == "--sem-endereco" || Argument == "--without-address") {
        Options.WithoutAddress = Options.Invert = true;
    } else if (Argument == "--so-inicio" || Argument == "--line-start") {
        Options.AtStart = true;
    } else if (Argument == "--contagem" || Argument == "--count") {
        Options.CountOnly = true;
    } else if (Argument == "--so-enderecos" || Argument == "--only-addresses") {
        Options.OnlyAddresses = true;
    } else if (ValueOf({"-e", "--item"}, Value)) {
        Options.Items.push_back(Value);
    } else if (ValueOf({"-d", "--delimitador", "--delimiter"}, Value)) {
        if (Value.size() != 1) ThrowUsageError("o delimitador de -d é um só carácter");
        Options.Delimiter = Value[0];
        Options.HaveDelimiter = true;
    } else if (ValueOf({"--campo", "--field"}, Value)) {
        unsigned Field = 0;
        const auto [End, Error] = std::from_chars(Value.data(), Value.data() + Value.size(), Field);
        if (Error != std::errc() || End != Value.data() + Value.size() || Field < 1 ||
            Field > 1000000)
            ThrowUsageError("--campo precisa de um número de 1 a 1000000");
        Options.Field = Field;
    } else if (Argument.size() > 1 && Argument[0] == '-' && Argument[1] != '-' &&
               Argument.find_first_not_of("vixcO", 1) == std::string::npos) {
        // One or more of the letters together, as in grep: "-vc".
        for (const char Letter : Argument.substr(1)) {
            Options.Invert |= Letter == 'v' || Letter == 'i';
            Options.WithoutAddress |= Letter == 'i';
            Options.AtStart |= Letter == 'x';
            Options.CountOnly |= Letter == 'c';
            Options.OnlyAddresses |= Letter == 'O';
        }
    } else {
        return false;
    }
    return true;
}

bool HasFilterOptions(const TFilterOptions& Options) noexcept {
    return Options.Invert || Options.WithoutAddress || Options.AtStart || Options.CountOnly ||
           Options.OnlyAddresses || !Options.Items.empty() || Options.Field != 0 ||
           Options.HaveDelimiter;
}

void CheckFilterCommand(const TCliOptions& Options) {
    const TFilterOptions& Filter = Options.Filter;
    if (Options.Command != TCommand::Filter) {
        if (HasFilterOptions(Filter))
            ThrowUsageError("-v, -i, -x, -c, -O, -e, -d e --campo só se aplicam a filtrar");
        return;
    }
    if (Filter.Items.empty() && Options.Files.empty())
        ThrowUsageError("filtrar precisa da LISTA (um ficheiro, ou -e ITEM)");
    if (Options.Format != TOutputFormat::Ranges || Options.ExcludeReserved ||
        Options.ErrorIfEmpty || Options.Clean || Options.Remove || Options.SetName != "zantel")
        ThrowUsageError("filtrar escreve as linhas tal como estão: --formato, --cidr, "
                        "--sem-reservados, --erro-se-vazio, --limpar, --remover e --nome não "
                        "se aplicam");
    if (Filter.HaveDelimiter && Filter.Field == 0) ThrowUsageError("-d só se aplica com --campo");
    if (Filter.Delimiter == '\n') ThrowUsageError("o delimitador não pode ser a quebra de linha");
    if (Filter.OnlyAddresses && Filter.WithoutAddress)
        ThrowUsageError("-i não se aplica com -O: uma linha sem endereço não tem o que escrever");
}

TCommandResult RunFilter(const TCliOptions& Options, const TInputReader& ReadList,
                         TOutputBuffer& Out) {
    const TFilterOptions& Filter = Options.Filter;
    // The list: the first file, or the -e items.
    TRangeList List4;
    TRangeList6 List6;
    std::uint64_t BadLines = 0;
    std::vector<std::string> Texts = Options.Files;
    if (Filter.Items.empty()) {
        BadLines += ReadList(Texts.front(), List4, List6).BadLines;
        Texts.erase(Texts.begin());
    } else {
        for (const std::string& Item : SplitItems(Filter.Items)) {
            TRange Entry4;
            TRange6 Entry6;
            switch (ReadRangeLine46(Item, Entry4, Entry6)) {
            case TLineKind46::Entry4:
                if (Options.Families != TFamilies::Only6) List4.push_back(Entry4);
                break;
            case TLineKind46::Entry6:
                if (Options.Families != TFamilies::Only4) List6.push_back(Entry6);
                break;
            default:
                ++BadLines;
                Report("-e: item inválido '" + EscapeName(Item) + "'");
                break;
            }
        }
    }
    if (BadLines > 0 && Options.Strict) return {TExitStatus::Failure, false};
    OptimizeRangeList(List4, runtime::RunBoth);
    OptimizeRangeList(List6, runtime::RunBoth);
    const TLookup Lookup{MakeRangeIndex(std::span<const TRange>(List4)),
                         MakeRangeIndex(std::span<const TRange6>(List6))};
    const TScanFamilies Families{Options.Families != TFamilies::Only6,
                                 Options.Families != TFamilies::Only4};

    if (Texts.empty()) Texts.push_back("-");
    // A second lane where the run has a second thread: a block twice the size, split in two.
    const std::size_t LaneCount = runtime::ThreadCount() > 1 ? 2 : 1;
    std::string LaterText;
    std::vector<std::unique_ptr<TLane>> Lanes;
    Lanes.push_back(std::make_unique<TLane>(Filter, Families, Lookup, TSink(Out)));
    if (LaneCount > 1)
        Lanes.push_back(std::make_unique<TLane>(Filter, Families, Lookup, TSink(LaterText)));
    const std::size_t BlockSize = TextBlockSize * LaneCount;
    const std::unique_ptr<char[]> Block(new char[BlockSize + BlockPadding]());
    bool Trouble = false;
    for (const std::string& Name : Texts) {
        try {
            const TInputFile Input(Name, false);
#ifdef POSIX_FADV_SEQUENTIAL
            if (Name != "-") ::posix_fadvise(Input.Descriptor(), 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
            if (const int Error =
                    FilterText(Input.Descriptor(), Lanes, LaterText, Out, Block.get(), BlockSize))
                ThrowFileError(Input.ShownName(), Error);
        } catch (const ECliFailure& Failure) {
            // As grep(1): the other texts are still read, and the status says trouble.
            Report(Failure.what());
            Trouble = true;
        }
        if (Out.ErrorNumber() != 0) break;
    }
    std::uint64_t Selected = 0;
    for (const auto& Lane : Lanes)
        Selected += Lane->Selector.Selected;
    if (Filter.CountOnly) {
        char Text[24];
        char* const End = std::to_chars(Text, Text + 20, Selected).ptr;
        *End = '\n';
        Out.Append(std::string_view(Text, static_cast<std::size_t>(End + 1 - Text)));
    }
    if (Trouble)
        return {TExitStatus::Failure, Options.OutputFile.empty() || Options.OutputFile == "-"};
    return {Selected > 0 ? TExitStatus::Success : TExitStatus::NothingSelected, true};
}

} // namespace zantel::cli
