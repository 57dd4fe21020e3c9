// SPDX-License-Identifier: MIT
#include "cli_formats.h"

#include "address_text.h"
#include "cli_failure.h"
#include "range_list_cidr.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <iterator>
#include <span>
#include <string_view>

namespace zantel::cli {

namespace {

// Room for any one record any format writes for a range, with its line break: the longest is
// a json object of the difference with two IPv6 texts and a prefix (177 characters).
constexpr std::size_t RecordRoom = 256;

// Copies the bytes without a terminator or a bounds check, so the caller must have reserved the
// room first. The returned position is where the next piece goes, which lets the writers below
// chain their calls.
char* Append(char* Out, std::string_view Text) noexcept {
    std::memcpy(Out, Text.data(), Text.size());
    return Out + Text.size();
}

// "address/n"; with ShortSingle, a single address is the address alone, as ipset and nft
// write it.
template <class TAddr>
char* WriteBlock(const TBasicPrefixBlock<TAddr>& Block, char* Out, bool ShortSingle) noexcept {
    Out = WriteAddr(Block.First, Out);
    if (ShortSingle && Block.Length == TAddressSpace<TAddr>::Bits) return Out;
    *Out++ = '/';
    return WritePrefixLength(Block.Length, Out);
}

// One element of an nft interval set: the block when the range is one, else "a-b".
template <class TAddr> char* WriteNftElement(const TBasicRange<TAddr>& Range, char* Out) noexcept {
    if (const auto Length = SinglePrefixLength(Range))
        return WriteBlock(TBasicPrefixBlock<TAddr>{Range.First, *Length}, Out, true);
    Out = WriteAddr(Range.First, Out);
    *Out++ = '-';
    return WriteAddr(Range.Last, Out);
}

// The csv fields "first,last,prefix" of one range, without a line break.
template <class TAddr> char* WriteCsvFields(const TBasicRange<TAddr>& Range, char* Out) noexcept {
    Out = WriteAddr(Range.First, Out);
    *Out++ = ',';
    Out = WriteAddr(Range.Last, Out);
    *Out++ = ',';
    // The second comma is already written, so a range that is not one block leaves an empty third
    // field and the record still has three columns.
    if (const auto Length = SinglePrefixLength(Range))
        Out = WriteBlock(TBasicPrefixBlock<TAddr>{Range.First, *Length}, Out, false);
    return Out;
}

// The json members "first", "last" and "prefix" of one range, without the braces.
template <class TAddr> char* WriteJsonMembers(const TBasicRange<TAddr>& Range, char* Out) noexcept {
    Out = Append(Out, "\"first\": \"");
    Out = WriteAddr(Range.First, Out);
    Out = Append(Out, "\", \"last\": \"");
    Out = WriteAddr(Range.Last, Out);
    Out = Append(Out, "\", \"prefix\": ");
    // The quotes belong to this branch and not to the text before it, because null must stand bare
    // to be the JSON value and not a string.
    if (const auto Length = SinglePrefixLength(Range)) {
        *Out++ = '"';
        Out = WriteBlock(TBasicPrefixBlock<TAddr>{Range.First, *Length}, Out, false);
        *Out++ = '"';
    } else {
        Out = Append(Out, "null");
    }
    return Out;
}

// The first address of the upper half of the space, where the whole space's second /1 starts.
template <class TAddr> constexpr TAddr UpperHalf() noexcept {
    if constexpr (TAddressSpace<TAddr>::Bits == 32)
        return TAddress{1} << 31;
    else
        return TAddress6{std::uint64_t{1} << 63, 0};
}

// Calls OnBlock for each block of List: the fewest, or the fewest of the lengths Lengths allows.
template <class TAddr, class TOnBlock>
void ForEachBlockOf(const std::vector<TBasicRange<TAddr>>& List,
                    const std::optional<TPrefixLengths>& Lengths, TOnBlock&& OnBlock) {
    for (const TBasicRange<TAddr>& Range : List) {
        // OnBlock is handed on as an lvalue, not forwarded, because the same callable serves every
        // range of the list.
        if (Lengths)
            ForEachAllowedBlock(Range, *Lengths, OnBlock);
        else
            ForEachPrefixBlock(Range, OnBlock);
    }
}

// Builds the script in the order ipset needs: both sets must exist before the swap, and the new
// content goes into the temporary one, so the live set changes only at the swap line. Memory use
// stays low because each block is written as it is found; the block count is worked out beforehand
// only for hashsize.
template <class TAddr>
void WriteIpset(const std::vector<TBasicRange<TAddr>>& List, const std::string& Name,
                const std::optional<TPrefixLengths>& Lengths, TOutputBuffer& Out) {
    constexpr bool Is4 = TAddressSpace<TAddr>::Bits == 32;
    // The whole space is one block here but two in the set.
    const bool Whole = List.size() == 1 && List[0] == TBasicRange<TAddr>{TAddressSpace<TAddr>::Min,
                                                                         TAddressSpace<TAddr>::Max};
    // The sum feeds only HashSize. 100 blocks give 25, raised to the floor of 1024; 2,020,971
    // blocks give 505,242, rounded up to 524,288. The upper limit is itself a power of two, so
    // rounding up cannot pass it.
    const std::uint64_t Blocks =
        (Lengths ? CountAllowedBlocks<TAddr>(CountPrefixLengths(List), *Lengths)
                 : CountPrefixBlocks(List)) +
        (Whole ? 1 : 0);
    // hashsize: the starting number of buckets, a power of two; a set that outgrows it is
    // rehashed as it loads. A quarter of the blocks: a million-line list (2,020,971 blocks)
    // restores in 4.4 s, against 4.8 s from the default 1024 and 4.05 s from one bucket per
    // block, which takes four times the memory. An existing set of another hashsize is taken
    // by -exist as it is.
    const std::uint64_t HashSize =
        std::bit_ceil(std::clamp<std::uint64_t>(Blocks / 4, 1024, std::uint64_t{1} << 24));
    const std::string Temporary = IpsetTemporaryName(Name);
    // One text serves both create lines, so the two sets get the same type and family, which the
    // swap requires. It starts with a space because it follows the set name directly.
    const std::string Create = std::string(" hash:net family ") + (Is4 ? "inet" : "inet6") +
                               " hashsize " + std::to_string(HashSize) +
                               " maxelem 4294967295 -exist\n";
    // The flush matters when a temporary set is left from an interrupted load: -exist accepts that
    // set with its old elements, which would otherwise end up in the live set.
    Out.Append("create " + Name + Create + "create " + Temporary + Create + "flush " + Temporary +
               "\n");
    const std::string Prefix = "add " + Temporary + " ";
    const auto WriteAdd = [&](const TBasicPrefixBlock<TAddr>& Block) {
        // RecordRoom covers the block and the line break; the prefix is added apart because its
        // length depends on the set name.
        char* P = Append(Out.Reserve(Prefix.size() + RecordRoom), Prefix);
        P = WriteBlock(Block, P, true);
        *P++ = '\n';
        Out.Commit(P);
    };
    ForEachBlockOf(List, Lengths, [&](const TBasicPrefixBlock<TAddr>& Block) {
        if (Block.Length == 0) {
            WriteAdd({TAddressSpace<TAddr>::Min, 1});
            WriteAdd({UpperHalf<TAddr>(), 1});
        } else {
            WriteAdd(Block);
        }
    });
    // After the swap the temporary name holds the previous content, so the destroy drops the old
    // elements, not the new ones.
    Out.Append("swap " + Temporary + " " + Name + "\ndestroy " + Temporary + "\n");
}

// The statements of one set of the table written by WriteNftTable: its ranges, or its blocks
// when Lengths says which.
template <class TAddr>
void WriteNftSet(const std::vector<TBasicRange<TAddr>>& List, const std::string& Name,
                 const std::optional<TPrefixLengths>& Lengths, TOutputBuffer& Out) {
    constexpr bool Is4 = TAddressSpace<TAddr>::Bits == 32;
    const std::string Set = "inet zantel " + Name;
    // Adding a set that already exists is accepted, and it has to come before the flush, since
    // flushing a missing set would make the whole transaction fail.
    Out.Append("add set " + Set + (Is4 ? " { type ipv4_addr;" : " { type ipv6_addr;") +
               " flags interval; }\n"
               "flush set " +
               Set + "\n");
    const std::string Open = "add element " + Set + " {\n";
    // Counts the elements of the whole set, not of the current statement; its remainder by
    // NftChunkElements tells whether a statement is open. With 65536 per statement, element 0
    // opens one, elements 1 to 65535 follow a comma, the last of them closes it, and element 65536
    // opens the next.
    std::size_t Written = 0;
    // Each element ends the statement it is in once it holds NftChunkElements.
    const auto WriteElement = [&](const auto& WriteText) {
        Out.Append(Written % NftChunkElements == 0 ? std::string_view(Open) : ",\n");
        // The separator is appended before this reservation, so nothing else is written to Out
        // between Reserve and Commit. WriteText returns the end of what it wrote, which is what
        // Commit takes.
        char* P = Out.Reserve(RecordRoom);
        *P++ = '\t';
        Out.Commit(WriteText(P));
        if (++Written % NftChunkElements == 0) Out.Append("\n}\n");
    };
    if (Lengths)
        ForEachBlockOf(List, Lengths, [&](const TBasicPrefixBlock<TAddr>& Block) {
            WriteElement([&](char* P) { return WriteBlock(Block, P, true); });
        });
    else
        for (const TBasicRange<TAddr>& Range : List)
            WriteElement([&](char* P) { return WriteNftElement(Range, P); });
    // Closes a statement that is only partly filled. For an empty list, or an exact multiple of
    // the chunk size, no statement is open and nothing is written, so the set is simply left
    // flushed.
    if (Written % NftChunkElements != 0) Out.Append("\n}\n");
}

// Writes the records of one list in a format of one record per range (Csv, Json), after
// Written records.
template <class TAddr, class TOut>
void WriteRecords(std::span<const TBasicRange<TAddr>> List, TOutputFormat Format,
                  std::size_t Written, TOut& Out) {
    for (const TBasicRange<TAddr>& Range : List) {
        char* P = Out.Reserve(RecordRoom);
        if (Format == TOutputFormat::Csv) {
            P = WriteCsvFields(Range, P);
            *P++ = '\n';
        } else {
            // The separator goes before the object, so no comma trails the last one. Written
            // starts at the number of records already in the array: after three IPv4 ranges the
            // first IPv6 object gets a comma, after none it does not.
            P = Append(P, Written ? ",\n{" : "\n{");
            P = WriteJsonMembers(Range, P);
            *P++ = '}';
        }
        Out.Commit(P);
        ++Written;
    }
}

// Writes every address of List, one a line, in order.
template <class TAddr>
void WriteAddressLines(const std::vector<TBasicRange<TAddr>>& List, TOutputBuffer& Out) {
    for (const TBasicRange<TAddr>& Range : List) {
        // The loop has no condition because a test such as Address <= Last could never fail when
        // Last is the highest address. It writes first and compares afterwards, so it relies on
        // First not being above Last.
        for (TAddr Address = Range.First;; Address = NextAddress(Address)) {
            char* const P = WriteAddr(Address, Out.Reserve(MaxAddrTextLengthOf<TAddr> + 1));
            *P = '\n';
            Out.Commit(P + 1);
            if (Address == Range.Last) break; // never past the end of the space
        }
    }
}

// Writes List, whose first entry is the Before-th record of the whole result, in a format of one
// or more lines per range (Ranges, Cidr, Csv, Json).
template <class TAddr>
void WriteList(const std::vector<TBasicRange<TAddr>>& List, TOutputFormat Format,
               std::size_t Before, const std::optional<TPrefixLengths>& Lengths,
               TOutputBuffer& Out) {
    const std::span<const TBasicRange<TAddr>> All(List);
    switch (Format) {
    case TOutputFormat::Cidr:
        // With no restriction on lengths the whole list goes to WriteCidrLines at once; otherwise
        // the blocks are walked and each line is committed on its own.
        if (!Lengths) return WriteCidrLines(All, Out);
        return ForEachBlockOf(List, Lengths, [&](const TBasicPrefixBlock<TAddr>& Block) {
            Out.Commit(WritePrefixLine(Block, Out.Reserve(MaxPrefixLineLengthOf<TAddr>)));
        });
    case TOutputFormat::Csv:
    case TOutputFormat::Json:
        // Before matters only to Json, for the comma ahead of the first object; the csv records
        // ignore it.
        return WriteRecords(All, Format, Before, Out);
    default:
        return WriteRangeLines(All, Out);
    }
}

// Writes one side-marked difference in address order; returns the records written in all.
template <class TAddr>
std::size_t WriteDifferenceOf(const TBasicRangeDifference<TAddr>& Difference, TOutputFormat Format,
                              std::size_t Written, TOutputBuffer& Out) {
    const auto& Old = Difference.OnlyInOld;
    const auto& New = Difference.OnlyInNew;
    std::size_t I = 0, J = 0;
    // The two sides are disjoint: the one whose next range starts lower goes first.
    while (I < Old.size() || J < New.size()) {
        const bool FromOld = J == New.size() || (I < Old.size() && Old[I].First < New[J].First);
        // Only the side that was chosen advances. Range refers to the element in the vector, which
        // stays put while the index moves on.
        const TBasicRange<TAddr>& Range = FromOld ? Old[I++] : New[J++];
        const std::string_view Mark = FromOld ? "- " : "+ ";
        switch (Format) {
        case TOutputFormat::Cidr:
            // Each block of the range carries the mark, so every output line can be read or
            // filtered alone.
            ForEachPrefixBlock(Range, [&](const TBasicPrefixBlock<TAddr>& Block) {
                char* P = Append(Out.Reserve(RecordRoom), Mark);
                Out.Commit(WritePrefixLine(Block, P));
            });
            break;
        case TOutputFormat::Csv: {
            char* P = Append(Out.Reserve(RecordRoom), FromOld ? "old," : "new,");
            P = WriteCsvFields(Range, P);
            *P++ = '\n';
            Out.Commit(P);
            break;
        }
        case TOutputFormat::Json: {
            char* P = Append(Out.Reserve(RecordRoom), Written ? ",\n{" : "\n{");
            P = Append(P, FromOld ? "\"side\": \"old\", " : "\"side\": \"new\", ");
            P = WriteJsonMembers(Range, P);
            *P++ = '}';
            Out.Commit(P);
            break;
        }
        default: {
            char* P = Append(Out.Reserve(RecordRoom), Mark);
            Out.Commit(WriteRangeLine(Range, P));
            break;
        }
        }
        // Counts ranges, not lines: in the Cidr format a range of several blocks still adds one.
        // The json separators and the closing bracket in WriteDifference depend on this number.
        ++Written;
    }
    return Written;
}

// Characters as a terminal shows them: UTF-8 continuation bytes take no column.
std::size_t Columns(std::string_view Text) {
    return static_cast<std::size_t>(std::count_if(Text.begin(), Text.end(), [](char C) {
        // Continuation bytes have the form 10xxxxxx, so masking with 0xC0 gives 0x80 for them.
        // "família" has 8 bytes and counts as 7, because the second byte of "í" is skipped.
        return (static_cast<unsigned char>(C) & 0xC0) != 0x80;
    }));
}

void WriteCountTable(const std::vector<TCountRow>& Rows, TOutputBuffer& Out) {
    std::vector<std::vector<std::string>> Cells;
    // The titles are an ordinary first row, so they take part in the column widths. Their order
    // must match the cells pushed below, and the 2 passed to WriteTable keeps the file and family
    // columns to the left.
    Cells.push_back({"ficheiro", "família", "linhas", "com erro", "ignoradas", "itens",
                     "intervalos", "blocos CIDR", "endereços"});
    for (const TCountRow& Row : Rows)
        Cells.push_back({Row.Input.empty() ? "total" : EscapeName(Row.Input),
                         Row.Family == 4 ? "IPv4" : "IPv6", std::to_string(Row.Lines),
                         std::to_string(Row.BadLines), std::to_string(Row.SkippedLines),
                         std::to_string(Row.Entries), std::to_string(Row.Ranges),
                         std::to_string(Row.Blocks), Row.Addresses.ToString()});
    WriteTable(Cells, 2, Out);
}

std::string FamilyWord(const TCountRow& Row) {
    return Row.Family == 4 ? "ipv4" : "ipv6";
}

void WriteCountCsv(const std::vector<TCountRow>& Rows, TOutputBuffer& Out) {
    Out.Append("input,family,lines,bad_lines,skipped_lines,entries,ranges,prefix_blocks,"
               "addresses\n");
    // The values must follow the order of the header. Only the name goes through CsvField, since
    // the other fields are digits or a family word and cannot hold a comma or a quote.
    for (const TCountRow& Row : Rows)
        Out.Append(CsvField(EscapeName(Row.Input)) + "," + FamilyWord(Row) + "," +
                   std::to_string(Row.Lines) + "," + std::to_string(Row.BadLines) + "," +
                   std::to_string(Row.SkippedLines) + "," + std::to_string(Row.Entries) + "," +
                   std::to_string(Row.Ranges) + "," + std::to_string(Row.Blocks) + "," +
                   Row.Addresses.ToString() + "\n");
}

// Leaves out the braces and the input name, so that the same text serves the objects of "inputs"
// and those of "total".
std::string JsonCountMembers(const TCountRow& Row) {
    return "\"family\": \"" + FamilyWord(Row) + "\", \"lines\": " + std::to_string(Row.Lines) +
           ", \"bad_lines\": " + std::to_string(Row.BadLines) +
           ", \"skipped_lines\": " + std::to_string(Row.SkippedLines) +
           ", \"entries\": " + std::to_string(Row.Entries) +
           ", \"ranges\": " + std::to_string(Row.Ranges) +
           ", \"prefix_blocks\": " + std::to_string(Row.Blocks) + ", \"addresses\": \"" +
           Row.Addresses.ToString() + "\"";
}

void WriteCountJson(const std::vector<TCountRow>& Rows, TOutputBuffer& Out) {
    Out.Append("{\"inputs\": [");
    std::size_t I = 0;
    // Relies on the order of Rows: the loop stops at the first row with an empty Input, and
    // everything from there on is written as a total. An input row placed after a total would lose
    // its name.
    for (; I < Rows.size() && !Rows[I].Input.empty(); ++I)
        Out.Append(std::string(I ? ",\n" : "\n") + "{\"input\": " +
                   JsonString(EscapeName(Rows[I].Input)) + ", " + JsonCountMembers(Rows[I]) + "}");
    Out.Append("\n],\n\"total\": [");
    // First marks where the totals begin, so the comma test is relative to it: if the inputs end
    // at I = 4, row 4 opens the array without a comma and row 5 gets one.
    for (std::size_t First = I; I < Rows.size(); ++I)
        Out.Append(std::string(I > First ? ",\n" : "\n") + "{" + JsonCountMembers(Rows[I]) + "}");
    Out.Append("\n]}\n");
}

} // namespace

// Goes over the cells twice, because no line can be padded until the widest cell of each column is
// known. The whole table is therefore held in memory, which suits short reports rather than lists
// of ranges.
void WriteTable(const std::vector<std::vector<std::string>>& Cells, std::size_t Left,
                TOutputBuffer& Out) {
    std::vector<std::size_t> Widths;
    for (const auto& Line : Cells) {
        // Rows may differ in length: the widths grow to the longest row seen and never shrink, and
        // new columns start at zero.
        Widths.resize(std::max(Widths.size(), Line.size()));
        for (std::size_t F = 0; F < Line.size(); ++F)
            Widths[F] = std::max(Widths[F], Columns(Line[F]));
    }
    for (const auto& Line : Cells) {
        std::string Text;
        for (std::size_t F = 0; F < Line.size(); ++F) {
            // The subtraction cannot go below zero, since the first pass took the maximum over
            // these same cells. In a column of width 5, "ab" becomes "ab   " on the left side and
            // "   ab" on the right.
            const std::string Padding(Widths[F] - Columns(Line[F]), ' ');
            if (F > 0) Text += "  ";
            Text += F < Left ? Line[F] + Padding : Padding + Line[F];
        }
        Out.Append(Text + "\n");
    }
}

std::string IpsetTemporaryName(const std::string& Name) {
    // A name of up to 30 characters fits in 31 with the underscore. A longer one is cut, and 1 +
    // 22 + 8 again makes 31; the hash is of the full name, so names that share their first 22
    // characters still get different endings, barring a collision.
    if (Name.size() < 31) return "_" + Name;
    std::uint32_t Hash = 2166136261u; // FNV-1a
    // The product wraps modulo 2^32, as the hash intends. The cast keeps the result the same
    // whether char is signed or not.
    for (const char C : Name)
        Hash = (Hash ^ static_cast<unsigned char>(C)) * 16777619u;
    static constexpr char Hex[] = "0123456789abcdef";
    std::string Temporary = "_" + Name.substr(0, 22);
    // Goes from the highest four bits to the lowest, which gives exactly 8 digits with leading
    // zeros kept. Shift is signed so that the loop can end at -4.
    for (int Shift = 28; Shift >= 0; Shift -= 4)
        Temporary += Hex[Hash >> Shift & 15];
    return Temporary;
}

std::string JsonString(std::string_view Text) {
    std::string Result = "\"";
    for (const char C : Text) {
        // The backslash goes in front of the character that needs it: a"b becomes "a\"b". Text
        // that has not been through EscapeName could still hold control characters, which JSON
        // does not allow in a string.
        if (C == '"' || C == '\\') Result += '\\';
        Result += C; // EscapeName has left no control character
    }
    return Result + "\"";
}

std::string CsvField(std::string_view Text) {
    // Line breaks are not looked for, because the text is expected to come from EscapeName. When
    // quoting is needed, inner quotes are doubled: a,"b becomes "a,""b".
    if (Text.find_first_of(",\"") == std::string_view::npos) return std::string(Text);
    std::string Result = "\"";
    for (const char C : Text) {
        if (C == '"') Result += '"';
        Result += C;
    }
    return Result + "\"";
}

// Reads the text once from left to right, gathering plain characters in Literal and moving them to
// a piece of their own whenever a field begins, so the pieces stand in output order. An empty text
// gives no pieces, and each line written from it is empty.
TTemplate ParseTemplate(const std::string& Text) {
    struct TFieldName {
        std::string_view Name;
        TTemplate::TField Field;
    };
    static constexpr TFieldName Names[] = {
        {"primeiro", TTemplate::TField::First}, {"first", TTemplate::TField::First},
        {"ultimo", TTemplate::TField::Last},    {"last", TTemplate::TField::Last},
        {"cidr", TTemplate::TField::Cidr},      {"prefixo", TTemplate::TField::Prefix},
        {"prefix", TTemplate::TField::Prefix},
    };
    TTemplate Template;
    std::string Literal;
    for (std::size_t I = 0; I < Text.size(); ++I) {
        const char C = Text[I];
        // Doubled braces must be tested before single ones, or "{{" would be taken for the start
        // of a field. In "{{{cidr}}}" the first two give a literal "{", then {cidr} is read as a
        // field, and the last two give "}".
        if ((C == '{' || C == '}') && I + 1 < Text.size() && Text[I + 1] == C) {
            Literal += C; // "{{" or "}}"
            ++I;
            continue;
        }
        if (C == '}') ThrowUsageError("--modelo: '}' sozinho (escreva }} para uma chaveta)");
        if (C != '{') {
            Literal += C;
            continue;
        }
        const std::size_t Close = Text.find('}', I);
        if (Close == std::string::npos)
            ThrowUsageError("--modelo: '{' sem '}' (escreva {{ para uma chaveta)");
        // For "{cidr}" at position 0, Close is 5 and the name has 4 characters. "{}" gives an
        // empty name, which is not in the table and is refused as an unknown field.
        const std::string_view Name = std::string_view(Text).substr(I + 1, Close - I - 1);
        const auto Found =
            std::find_if(std::begin(Names), std::end(Names),
                         [&](const TFieldName& Entry) { return Entry.Name == Name; });
        if (Found == std::end(Names))
            ThrowUsageError("--modelo: campo desconhecido {" + EscapeName(std::string(Name)) +
                            "} ({primeiro}, {ultimo}, {cidr} ou {prefixo})");
        // The text before the field has to be pushed first to keep the order; an empty one is
        // skipped, so adjacent fields have no blank piece between them.
        if (!Literal.empty()) Template.Pieces.push_back({TTemplate::TField::Text, Literal});
        Literal.clear();
        Template.Pieces.push_back({Found->Field, {}});
        // These two fields have a value only for a single block, so the flag makes
        // WriteTemplateList split ranges into blocks even when the format asks for ranges.
        if (Found->Field == TTemplate::TField::Cidr || Found->Field == TTemplate::TField::Prefix)
            Template.NeedsBlocks = true;
        // Moves to the closing brace; the loop's own increment then steps past it.
        I = Close;
    }
    if (!Literal.empty()) Template.Pieces.push_back({TTemplate::TField::Text, Literal});
    return Template;
}

namespace {

// Writes one line of Template for Range; Length is the prefix length when Range is one block.
template <class TAddr>
void WriteTemplateLine(const TTemplate& Template, const TBasicRange<TAddr>& Range, unsigned Length,
                       TOutputBuffer& Out) {
    for (const TTemplate::TPiece& Piece : Template.Pieces) {
        if (Piece.Field == TTemplate::TField::Text) {
            Out.Append(Piece.Text);
            continue;
        }
        // Room for a whole prefix line is enough for any one field, since the longest of them is
        // an address with its length.
        char* P = Out.Reserve(MaxPrefixLineLengthOf<TAddr>);
        switch (Piece.Field) {
        case TTemplate::TField::First:
            P = WriteAddr(Range.First, P);
            break;
        case TTemplate::TField::Last:
            P = WriteAddr(Range.Last, P);
            break;
        case TTemplate::TField::Cidr:
            P = WriteAddr(Range.First, P);
            *P++ = '/';
            P = WritePrefixLength(Length, P);
            break;
        default: // Prefix
            P = WritePrefixLength(Length, P);
            break;
        }
        Out.Commit(P);
    }
    Out.Append("\n");
}

template <class TAddr>
void WriteTemplateList(const std::vector<TBasicRange<TAddr>>& List, TOutputFormat Format,
                       const TTemplate& Template, const std::optional<TPrefixLengths>& Lengths,
                       TOutputBuffer& Out) {
    constexpr unsigned Bits = TAddressSpace<TAddr>::Bits;
    for (const TBasicRange<TAddr>& Range : List) {
        if (Format == TOutputFormat::Addresses) {
            for (TAddr Address = Range.First;; Address = NextAddress(Address)) {
                WriteTemplateLine(Template, TBasicRange<TAddr>{Address, Address}, Bits, Out);
                if (Address == Range.Last) break; // never past the end of the space
            }
        } else if (Format == TOutputFormat::Cidr || Template.NeedsBlocks) {
            const auto WriteBlockLine = [&](const TBasicPrefixBlock<TAddr>& Block) {
                WriteTemplateLine(Template, BlockRange(Block), Block.Length, Out);
            };
            if (Lengths)
                ForEachAllowedBlock(Range, *Lengths, WriteBlockLine);
            else
                ForEachPrefixBlock(Range, WriteBlockLine);
        } else {
            // The 0 is a filler that is never printed: this branch is reached only when the
            // template has no field that reads Length.
            WriteTemplateLine(Template, Range, 0, Out);
        }
    }
}

} // namespace

void WriteTemplateLines(const TRangeList& List4, const TRangeList6& List6, TOutputFormat Format,
                        const TTemplate& Template, const TBlockLengths& Blocks,
                        TOutputBuffer& Out) {
    WriteTemplateList(List4, Format, Template, Blocks.Lengths4, Out);
    WriteTemplateList(List6, Format, Template, Blocks.Lengths6, Out);
}

void WriteRangeLists(const TRangeList& List4, const TRangeList6& List6, TOutputFormat Format,
                     const TSetNames& Sets, const TBlockLengths& Blocks, TOutputBuffer& Out) {
    switch (Format) {
    case TOutputFormat::Ipset:
        // The test is on the set being wanted, not on the list having ranges: an empty list still
        // writes its set, so that a reload empties the live one instead of leaving old entries in
        // force.
        if (Sets.Has4) WriteIpset(List4, Sets.Name4, Blocks.Lengths4, Out);
        if (Sets.Has6) WriteIpset(List6, Sets.Name6, Blocks.Lengths6, Out);
        return;
    case TOutputFormat::Nft:
        // Written once, ahead of both sets, because each of them is added to this table.
        Out.Append("add table inet zantel\n");
        if (Sets.Has4) WriteNftSet(List4, Sets.Name4, Blocks.Lengths4, Out);
        if (Sets.Has6) WriteNftSet(List6, Sets.Name6, Blocks.Lengths6, Out);
        return;
    case TOutputFormat::Csv:
        Out.Append("first,last,prefix\n");
        break;
    case TOutputFormat::Json:
        Out.Append("[");
        break;
    default: // Text (explicar's report only: the options refuse it elsewhere), Ranges, Cidr
        break;
    }
    if (Format == TOutputFormat::Addresses) {
        WriteAddressLines(List4, Out);
        WriteAddressLines(List6, Out);
        return;
    }
    WriteList(List4, Format, 0, Blocks.Lengths4, Out);
    // The size of the IPv4 list is the number of json objects already written, so the first IPv6
    // object knows whether it needs a comma.
    WriteList(List6, Format, List4.size(), Blocks.Lengths6, Out);
    // Each object begins with a line break and ends without one, so the bracket needs its own
    // break only after a record; two empty lists give "[]".
    if (Format == TOutputFormat::Json) Out.Append(List4.empty() && List6.empty() ? "]\n" : "\n]\n");
}

void WriteDifference(const TRangeDifference& Difference4, const TRangeDifference6& Difference6,
                     TOutputFormat Format, TOutputBuffer& Out) {
    if (Format == TOutputFormat::Csv) Out.Append("side,first,last,prefix\n");
    if (Format == TOutputFormat::Json) Out.Append("[");
    const std::size_t Written =
        WriteDifferenceOf(Difference6, Format, WriteDifferenceOf(Difference4, Format, 0, Out), Out);
    if (Format == TOutputFormat::Json) Out.Append(Written ? "\n]\n" : "]\n");
}

void WriteCounts(const std::vector<TCountRow>& Rows, TOutputFormat Format, TOutputBuffer& Out) {
    switch (Format) {
    case TOutputFormat::Csv:
        WriteCountCsv(Rows, Out);
        break;
    case TOutputFormat::Json:
        WriteCountJson(Rows, Out);
        break;
    default:
        WriteCountTable(Rows, Out);
        break;
    }
}

} // namespace zantel::cli
