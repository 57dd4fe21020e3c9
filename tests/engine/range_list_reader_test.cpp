// SPDX-License-Identifier: MIT
#include "address_text.h"
#include "range_list_reader.h"

#include "ipv6_test_helpers.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace zantel {
namespace {

// Builds an expected range from its two inclusive ends, so that the tables state addresses as
// text. It does not order them: the caller gives the lower end first.
TRange R(const char* First, const char* Last) {
    return {StrToAddr(First), StrToAddr(Last)};
}

// What one line reads as: no entry (blank), an entry, or a report.
struct LineCase {
    // Held as std::string rather than a C string because some rows contain a NUL byte, which would
    // end a C string early.
    std::string Line;
    TLineKind Kind;
    // Left empty for blank and bad lines, where the tests compare the kind alone.
    std::optional<TRange> Entry = std::nullopt;
};

TEST(ReadRangeLine, ReadsEachLineForm) {
    const LineCase Cases[] = {
        {"", TLineKind::Blank},
        {"   \t ", TLineKind::Blank},
        {"   # only a comment", TLineKind::Blank},
        {"#10.0.0.1", TLineKind::Blank},
        {std::string("\0\x1f ", 3), TLineKind::Blank},
        {"127.0.0.1", TLineKind::Entry, R("127.0.0.1", "127.0.0.1")},
        {"10.0.0.1    # comment", TLineKind::Entry, R("10.0.0.1", "10.0.0.1")},
        {"\t10.0.0.1\t", TLineKind::Entry, R("10.0.0.1", "10.0.0.1")},
        {"10.0.0.1\r", TLineKind::Entry, R("10.0.0.1", "10.0.0.1")},
        {"192.168.0.0/16", TLineKind::Entry, R("192.168.0.0", "192.168.255.255")},
        {"192.168.1.77/24", TLineKind::Entry, R("192.168.1.0", "192.168.1.255")},
        {"0.0.0.0/0", TLineKind::Entry, R("0.0.0.0", "255.255.255.255")},
        {"10.1.2.3/0", TLineKind::Entry, R("0.0.0.0", "255.255.255.255")},
        {"10.0.0.5/32", TLineKind::Entry, R("10.0.0.5", "10.0.0.5")},
        {"10.0.0.5/31", TLineKind::Entry, R("10.0.0.4", "10.0.0.5")},
        {"255.255.255.255/1", TLineKind::Entry, R("128.0.0.0", "255.255.255.255")},
        {"10.0.0.0/ 8", TLineKind::Entry, R("10.0.0.0", "10.255.255.255")},
        {"10.0.0.0/0x10", TLineKind::Entry, R("10.0.0.0", "10.0.255.255")},
        {"10.0.0.0-10.0.0.255", TLineKind::Entry, R("10.0.0.0", "10.0.0.255")},
        {"10.0.0.0 - 10.255.255.255", TLineKind::Entry, R("10.0.0.0", "10.255.255.255")},
        {"10.0.0.1 - 10.0.0.1", TLineKind::Entry, R("10.0.0.1", "10.0.0.1")},
        {"10.0.0.1 \t-\t 10.0.0.2", TLineKind::Entry, R("10.0.0.1", "10.0.0.2")},
        {"0.0.0.0 - 255.255.255.255", TLineKind::Entry, R("0.0.0.0", "255.255.255.255")},
        {"10.0.0.1 - 10.0.0.2 - 10.0.0.3", TLineKind::Bad}, // right side holds a "-"
        {"10.0.0.0 /8", TLineKind::Bad},                    // space falls into the 4th octet
        {"10.0.0.0/8x", TLineKind::Bad},
        {"10.0.0.0/", TLineKind::Bad},
        {"10.0.0.0/33", TLineKind::Bad},
        {"10.0.0.0/-1", TLineKind::Bad},
        {"10.0.0.0/8 - 10.0.0.9", TLineKind::Bad}, // "/" is tested before "-"
        {"10.0.0.9 - 10.0.0.1", TLineKind::Bad},   // end below start
        {"10.0.0.1 -", TLineKind::Bad},
        {"- 10.0.0.1", TLineKind::Bad},
        {"bad", TLineKind::Bad},
        {"10.0.0.300x", TLineKind::Bad},
        {"10.0.0.300", TLineKind::Bad},
        {"10.0.0.1\x7f", TLineKind::Bad},     // code 127 is not trimmed
        {"10.0.0.1\xc2\xa0", TLineKind::Bad}, // nor a UTF-8 no-break space
        {std::string("10.0.0.1\0", 9), TLineKind::Entry, R("10.0.0.1", "10.0.0.1")},
        {std::string("10.0\0.0.1", 9), TLineKind::Bad},
    };
    for (const LineCase& Case : Cases) {
        // Starts out inverted, which no accepted line can produce, so a reader that returns Entry
        // without writing the range fails the comparison below.
        TRange Entry{1, 0};
        const TLineKind Kind = ReadRangeLine(Case.Line, Entry);
        EXPECT_EQ(Kind, Case.Kind) << '"' << Case.Line << '"';
        // The range is compared only when the kind came out as an entry. A wrong kind has already
        // been reported above, and comparing the untouched range would add a second, misleading
        // failure.
        if (Case.Entry && Kind == TLineKind::Entry) {
            EXPECT_EQ(Entry, *Case.Entry) << '"' << Case.Line << '"';
        }
    }
}

// ParseRangeLine answers in three ways: false for a blank line, true with the range filled in, or
// an exception. The type of the exception separates ends in the wrong order from text that does
// not parse.
TEST(ParseRangeLine, TellsAnInvertedRangeFromABadText) {
    TRange Entry;
    EXPECT_FALSE(ParseRangeLine("  # comment", Entry));
    EXPECT_TRUE(ParseRangeLine("10.0.0.1 - 10.0.0.2", Entry));
    EXPECT_EQ(Entry, R("10.0.0.1", "10.0.0.2"));
    // Caught by hand rather than with EXPECT_THROW, because the message has to be checked as well
    // as the type. An exception of another type leaves the test body and fails the test.
    try {
        ParseRangeLine("10.0.0.9 - 10.0.0.1 # reversed", Entry);
        ADD_FAILURE() << "an inverted range was accepted";
    } catch (const EInvalidRange& Failure) {
        EXPECT_STREQ(Failure.what(), "Range inválida");
    }
    for (const char* Bad : {"10.0.0.9 - 10.0.0.x", "10.0.0.0/33", "10.0.0.9/8 - 10.0.0.1", "bad"})
        EXPECT_THROW(ParseRangeLine(Bad, Entry), EConvertError) << Bad;
}

struct ReadResult {
    TRangeList List;
    // Line numbers in the order the handler received them, so a test checks both which lines were
    // reported and their sequence.
    std::vector<std::size_t> Reported;
};

// Works with whatever line source ReadRangeList accepts. The tests pass both a vector of strings
// and TTextLines, so the two sources go through the same checks.
template <class TLines> ReadResult Read(const TLines& Lines) {
    ReadResult Result;
    Result.List = {{1, 2}, {3, 4}}; // the reader empties the list first
    ReadRangeList(Lines, Result.List,
                  [&](std::size_t LineNumber) { Result.Reported.push_back(LineNumber); });
    return Result;
}

TEST(ReadRangeList, ReportsBadLinesInOrderAndKeepsTheGoodOnes) {
    const std::vector<std::string> Lines = {"# comment", "10.0.0.1", "bad", "", "10.0.0.300x"};
    const ReadResult Result = Read(Lines);
    EXPECT_EQ(Result.List, TRangeList({R("10.0.0.1", "10.0.0.1")}));
    EXPECT_EQ(Result.Reported, std::vector<std::size_t>({3, 5}));
}

TEST(ReadRangeList, KeepsLineOrderAndDoesNotSortOrMerge) {
    const std::vector<std::string> Lines = {"# Isto é apenas um exemplo:",
                                            "192.168.0.0/16",
                                            "10.0.0.0 - 10.255.255.255",
                                            "127.0.0.2",
                                            "127.0.0.1",
                                            "127.0.0.1"};
    const ReadResult Result = Read(Lines);
    EXPECT_TRUE(Result.Reported.empty());
    EXPECT_EQ(Result.List, TRangeList({R("192.168.0.0", "192.168.255.255"),
                                       R("10.0.0.0", "10.255.255.255"), R("127.0.0.2", "127.0.0.2"),
                                       R("127.0.0.1", "127.0.0.1"), R("127.0.0.1", "127.0.0.1")}));
}

TEST(ReadRangeList, EmptyAndCommentOnlyInputGiveAnEmptyListAndNoReport) {
    // No lines at all and lines without an entry must look the same to the caller. Read starts
    // with two ranges in the list, so an empty result also proves that the list was emptied.
    for (const std::vector<std::string>& Lines :
         {std::vector<std::string>{}, std::vector<std::string>{"", "  # x", "#", "\t"}}) {
        const ReadResult Result = Read(Lines);
        EXPECT_TRUE(Result.List.empty());
        EXPECT_TRUE(Result.Reported.empty());
    }
}

TEST(ReadRangeList, ReportHandlerRunsBeforeTheNextLineIsRead) {
    // A source that records which line is fetched, interleaved with the reports.
    struct TracingLines {
        std::vector<std::string> Lines;
        // A pointer, because size and the index operator are const and still have to record their
        // calls. The trace must outlive the source.
        std::vector<std::string>* Trace;
        std::size_t size() const {
            Trace->push_back("count");
            return Lines.size();
        }
        // Returns a view into the stored string, which stays valid while the source lives. The
        // recorded number is the index plus one, to match the numbers that the handler receives.
        std::string_view operator[](std::size_t I) const {
            Trace->push_back("line " + std::to_string(I + 1));
            return Lines[I];
        }
    };
    std::vector<std::string> Trace;
    const TracingLines Lines{{"x", "10.0.0.1", "y"}, &Trace};
    TRangeList List;
    ReadRangeList(Lines, List,
                  [&](std::size_t N) { Trace.push_back("error " + std::to_string(N)); });
    EXPECT_EQ(Trace, std::vector<std::string>(
                         {"count", "line 1", "error 1", "line 2", "line 3", "error 3"}));
}

struct TextCase {
    // The raw buffer, breaks included. The views under test point into it, so it has to outlive
    // them.
    std::string Text;
    std::vector<std::string> Lines;
};

TEST(ReadRangeText, ReadsAsTheListOfItsLines) {
    // Common lines read a batch at a time, the rest by the full rules, in every order and at
    // the batch's edge: the same entries and reports as reading line by line.
    const std::vector<std::string> Forms = {"10.0.0.1",
                                            "10.0.0.0/8",
                                            "1.2.3.4 - 1.2.3.9",
                                            "1.2.3.4-1.2.3.9",
                                            "",
                                            " 10.0.0.1 # x",
                                            "0x0A.0.0.1",
                                            "1.2.3.4/33",
                                            "9.9.9.9 - 1.1.1.1",
                                            "2001:db8::1",
                                            "255.255.255.255/32",
                                            "1.2.3.4 -  1.2.3.5",
                                            "#",
                                            "1.2.3.256",
                                            "\r",
                                            "001.002.003.004/08"};
    // A fixed seed keeps the texts the same from run to run, so a failure can be repeated.
    std::mt19937 Engine(99);
    for (const bool CrLf : {false, true}) {
        for (const bool LastBreak : {false, true}) {
            std::string Text;
            // Three draws in four pick one of the first four forms, the plain IPv4 ones, and the
            // fourth picks from all sixteen. This gives long runs of plain lines broken at
            // irregular places by lines that need the full rules.
            for (unsigned I = 0; I < 3000; ++I)
                Text += Forms[Engine() % 4 ? Engine() % 4 : Engine() % Forms.size()] +
                        (CrLf ? "\r\n" : "\n");
            // Ends in a lone carriage return. With the line break added it is a CR LF ending;
            // without it the return stays part of the last line and has to be trimmed by the line
            // rules. Both must give the entry 7.7.7.7.
            Text += "7.7.7.7\r";
            if (LastBreak) Text += "\n";
            TRangeList Expected, Got;
            std::vector<std::size_t> ExpectedBad, GotBad;
            // The line-by-line reader sets the expected result, so this test checks that the two
            // agree, not what each form means.
            ReadRangeList(TTextLines(Text), Expected,
                          [&](std::size_t Line) { ExpectedBad.push_back(Line); });
            ReadRangeText(Text, Got, [&](std::size_t Line) { GotBad.push_back(Line); });
            EXPECT_EQ(Got, Expected);
            EXPECT_EQ(GotBad, ExpectedBad);
            // Guards against two empty results agreeing. Plain forms alone should give at least
            // about 2250 of the 3000 lines, and the four bad forms, each drawn about once in 64,
            // some 190 reports.
            EXPECT_GT(Expected.size(), 2000u);
            EXPECT_GT(ExpectedBad.size(), 10u);
        }
    }
}

// A text read a piece of whole lines at a time, the lines numbered on from piece to piece,
// gives the entries and reports of the whole text, wherever the pieces are cut.
TEST(AppendRangeText, PiecesOfWholeLinesReadAsTheWholeText) {
    // Eleven lines that mix plain forms, forms for the full rules, both kinds of line break,
    // blanks and bad lines. The last has no break and is bad, so a final line that is dropped or
    // misnumbered shows up in the reports.
    const std::string Text = "10.0.0.9\nbad\n\n# x\n10.0.0.1 - 10.0.0.3\r\n1.2.3.4/33\n"
                             "0x0A.0.0.7\n\r\n9.9.9.9 - 1.1.1.1\n192.168.0.0/16\nlast";
    TRangeList Expected;
    std::vector<std::size_t> ExpectedBad;
    ReadRangeText(Text, Expected, [&](std::size_t Line) { ExpectedBad.push_back(Line); });
    ASSERT_EQ(ExpectedBad, (std::vector<std::size_t>{2, 6, 9, 11}));
    // Each value is the offset where the next line starts, hence a place where the text may be cut
    // without splitting a line or a CR LF pair.
    std::vector<std::size_t> Ends; // after each line break
    for (std::size_t At = Text.find('\n'); At != std::string::npos; At = Text.find('\n', At + 1))
        Ends.push_back(At + 1);
    // Each bit of Cuts says whether to cut after the line break of the same index. Ten breaks give
    // 1024 patterns, from the whole text in one piece (0) to every line in a piece of its own
    // (1023).
    for (unsigned Cuts = 0; Cuts < 1u << Ends.size(); ++Cuts) {
        TRangeList Got = {{1, 2}}; // appended to, not emptied
        std::vector<std::size_t> GotBad;
        std::size_t Lines = 0;
        std::size_t Start = 0;
        for (std::size_t Index = 0; Index <= Ends.size(); ++Index) {
            // An unselected break is passed over and Start stays put, so the piece grows by
            // another line. The round past the last break is not skipped: it reads what remains up
            // to the end of the text.
            if (Index < Ends.size() && !(Cuts >> Index & 1)) continue;
            const std::size_t End = Index < Ends.size() ? Ends[Index] : Text.size();
            Lines = AppendRangeText(std::string_view(Text).substr(Start, End - Start), Got, Lines,
                                    [&](std::size_t Line) { GotBad.push_back(Line); });
            Start = End;
        }
        // The total counts blank, comment and bad lines, and the last line although no break
        // follows it.
        EXPECT_EQ(Lines, 11u);
        // Stops the test here if nothing was kept, because front() and begin() + 1 below need at
        // least one element.
        ASSERT_FALSE(Got.empty());
        EXPECT_EQ(Got.front(), (TRange{1, 2}));
        // The range that was there beforehand is left out of the comparison; what follows it must
        // equal the list read from the whole text.
        EXPECT_EQ(TRangeList(Got.begin() + 1, Got.end()), Expected) << Cuts;
        EXPECT_EQ(GotBad, ExpectedBad) << Cuts;
    }
}

TEST(TTextLines, SplitsLfAndCrLfWithoutCopying) {
    // A line break ends a line rather than opening a new one, so "a\n" is one line and "\n\n" is
    // two empty ones. A carriage return is dropped only directly before a line feed: "a\rb" and a
    // final "a\r" keep theirs.
    const TextCase Cases[] = {
        {"", {}},
        {"\n", {""}},
        {"a", {"a"}},
        {"a\n", {"a"}},
        {"a\nb", {"a", "b"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"a\rb\n", {"a\rb"}},
        {"a\r", {"a\r"}},
        {"\n\n", {"", ""}},
    };
    for (const TextCase& Case : Cases) {
        const TTextLines Lines(Case.Text);
        // Must hold before the loop, which uses the same index for both lists and would run past
        // the expected lines if there were too many.
        ASSERT_EQ(Lines.size(), Case.Lines.size()) << '"' << Case.Text << '"';
        for (std::size_t I = 0; I < Lines.size(); ++I) {
            EXPECT_EQ(Lines[I], Case.Lines[I]) << '"' << Case.Text << "\" line " << I;
            // Only lines with text are checked for their address, since an empty view has no
            // character that must lie inside the buffer.
            if (!Lines[I].empty()) { // a view into the buffer, not a copy
                EXPECT_TRUE(Lines[I].data() >= Case.Text.data() &&
                            Lines[I].data() < Case.Text.data() + Case.Text.size());
            }
        }
    }
}

TEST(TTextLines, LineNumbersCountBlankAndCommentLines) {
    const std::string Text = "# head\r\n\r\n10.0.0.1\r\nnope\r\n10.0.0.0/8";
    const ReadResult Result = Read(TTextLines(Text));
    EXPECT_EQ(Result.List,
              TRangeList({R("10.0.0.1", "10.0.0.1"), R("10.0.0.0", "10.255.255.255")}));
    EXPECT_EQ(Result.Reported, std::vector<std::size_t>({4}));
}

struct Line6Case {
    std::string Line;
    TLineKind Kind;
    // Left empty where the line gives no range, as in the IPv4 table.
    std::optional<TRange6> Entry = std::nullopt;
};

TEST(ReadRangeLine6, ReadsEachLineFormOfIPv6) {
    // Prefixes that end beside a group boundary check the masking across the two 64-bit halves. A
    // /63 on group 2 takes in groups 2 and 3, while a /65 fixes the top bit of the fifth group, so
    // its block ends in 7fff. Lengths are stricter than for IPv4: leading zeros pass, but a space,
    // a sign or a hexadecimal form makes the line bad.
    const Line6Case Cases[] = {
        {"", TLineKind::Blank},
        {"  # 2001:db8::1", TLineKind::Blank},
        {"2001:db8::1", TLineKind::Entry, R6("2001:db8::1", "2001:db8::1")},
        {"\t2001:DB8::1\r  # comment", TLineKind::Entry, R6("2001:db8::1", "2001:db8::1")},
        {"::ffff:192.0.2.1", TLineKind::Entry, R6("::ffff:c000:201", "::ffff:c000:201")},
        // The prefix form: host bits cleared, lengths 0 to 128 in plain decimal.
        {"2001:db8::/32", TLineKind::Entry,
         R6("2001:db8::", "2001:db8:ffff:ffff:ffff:ffff:ffff:ffff")},
        {"2001:db8:1:2:3:4:5:6/64", TLineKind::Entry,
         R6("2001:db8:1:2::", "2001:db8:1:2:ffff:ffff:ffff:ffff")},
        {"2001:db8:1:2:3:4:5:6/63", TLineKind::Entry,
         R6("2001:db8:1:2::", "2001:db8:1:3:ffff:ffff:ffff:ffff")},
        {"2001:db8:1:2:3:4:5:6/65", TLineKind::Entry,
         R6("2001:db8:1:2::", "2001:db8:1:2:7fff:ffff:ffff:ffff")},
        {"2001:db8::7/128", TLineKind::Entry, R6("2001:db8::7", "2001:db8::7")},
        {"2001:db8::7/127", TLineKind::Entry, R6("2001:db8::6", "2001:db8::7")},
        {"2001:db8::7/0", TLineKind::Entry, R6("::", "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff")},
        {"::/0", TLineKind::Entry, R6("::", "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff")},
        {"ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff/1", TLineKind::Entry,
         R6("8000::", "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff")},
        {"::ffff:10.1.2.3/120", TLineKind::Entry, R6("::ffff:10.1.2.0", "::ffff:10.1.2.255")},
        {"2001:db8::/0032", TLineKind::Entry,
         R6("2001:db8::", "2001:db8:ffff:ffff:ffff:ffff:ffff:ffff")},
        {"2001:db8::/129", TLineKind::Bad},
        {"2001:db8::/1000", TLineKind::Bad},
        {"2001:db8::/-1", TLineKind::Bad},
        {"2001:db8::/+32", TLineKind::Bad},
        {"2001:db8::/0x20", TLineKind::Bad},
        {"2001:db8::/ 32", TLineKind::Bad}, // plain decimal: no leading space
        {"2001:db8:: /32", TLineKind::Bad}, // the address part is not trimmed
        {"2001:db8::/", TLineKind::Bad},
        {"2001:db8::/32 - 2001:db8::9", TLineKind::Bad}, // "/" is tested before "-"
        // The range form: both sides IPv6, the end not below the start.
        {"2001:db8::1 - 2001:db8::ff", TLineKind::Entry, R6("2001:db8::1", "2001:db8::ff")},
        {"2001:db8::1-2001:db8::1", TLineKind::Entry, R6("2001:db8::1", "2001:db8::1")},
        {":: - ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff", TLineKind::Entry,
         R6("::", "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff")},
        {"2001:db8::ff - 2001:db8::1", TLineKind::Bad},
        {"2001:db8::1 - 10.0.0.1", TLineKind::Bad}, // a mixed range
        {"2001:db8::1 -", TLineKind::Bad},
        {"fe80::1%eth0", TLineKind::Bad},
        {"fe80::1%eth0/64", TLineKind::Bad},
        {"2001:db8::1\x7f", TLineKind::Bad},
        {"10.0.0.1", TLineKind::Bad}, // IPv4 lines are not IPv6 lines
        {"10.0.0.0/8", TLineKind::Bad},
    };
    for (const Line6Case& Case : Cases) {
        // The ends start swapped, highest address first, so an entry that was announced but never
        // written cannot match an expected range.
        TRange6 Entry{MaxAddress6, MinAddress6};
        const TLineKind Kind = ReadRangeLine(Case.Line, Entry);
        EXPECT_EQ(Kind, Case.Kind) << '"' << Case.Line << '"';
        if (Case.Entry && Kind == TLineKind::Entry) {
            EXPECT_EQ(Entry, *Case.Entry) << '"' << Case.Line << '"';
        }
    }
}

// The one-pass reading takes a common line only as the full rules read it, whatever the
// family of the line before it (which it tries first) and with room enough after the line for
// its vector reading. Lines it leaves go to the full rules, so leaving one is never wrong;
// the plain forms must be taken.
// Lines the one-pass reading must take, and lines it may leave to the full rules.
const std::vector<std::string> PlainTaken = {"2001:db8::1",
                                             "1:22:333:4444:a:bb:ccc:dddd",
                                             "ABCD:ef01:2345:6789:aBcD:EF01:2345:6789",
                                             "::",
                                             "::1",
                                             "1::",
                                             "1:22::333:4444",
                                             "::1:22:333:4444:5:66:777",
                                             "1:22:333:4444:5:66:777::",
                                             "0:0:0:0:0:0:0:0",
                                             "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff",
                                             "1:0:0:2::3",
                                             "2001:db8::/32",
                                             "2001:db8:1:2:3:4:5:6/65",
                                             "::/0",
                                             "2001:db8::7/128",
                                             "2001:db8::1 - 2001:db8::ff",
                                             "::-ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff",
                                             "10.0.0.1",
                                             "10.0.0.0/8",
                                             "10.0.0.1 - 10.0.0.9",
                                             "0.0.0.0/0",
                                             "255.255.255.255/32",
                                             "123.45.67.89/24",
                                             "1.2.3.4-5.6.7.8",
                                             "1.2.3.4 -5.6.7.8",
                                             "1.2.3.4- 5.6.7.8",
                                             "255.255.255.254 - 255.255.255.255",
                                             "10.0.0.1\r",
                                             "10.0.0.0/8\r",
                                             "10.0.0.1 - 10.0.0.9\r"};
const std::vector<std::string> PlainOthers = {"1:22:333:4444:a:bb:ccc",
                                              "1:22:333:4444:a:bb:ccc:dddd:e",
                                              "1:22:333:4444:a:bb:ccc::",
                                              "::1:22:333:4444:a:bb:ccc:d",
                                              "12345::",
                                              "1:::2",
                                              "1::2::3",
                                              ":1::",
                                              "1::2:",
                                              ":",
                                              "1:2:3:4:5:6:7:8:",
                                              "g::1",
                                              "::ffff:192.0.2.1",
                                              "::ffff:192.0.2.256",
                                              "fe80::1%eth0",
                                              "2001:db8::1 - 2001:db8::",
                                              "2001:db8::/129",
                                              "2001:db8::1 - 10.0.0.1",
                                              "10.0.0.1 - ::1",
                                              "2001:db8::1 x",
                                              "x",
                                              "1.2.3.4.5",
                                              "00.0.055.255.255/32",
                                              "1.2.3.256",
                                              "1.2.3.4/33",
                                              "1.2.3.4/",
                                              "1.2.3.4/24/",
                                              "1.2.3.4 /24",
                                              "1.2.3.4 - 1.2.3.3",
                                              "1.2.3.4 - 5.6.7.8.9",
                                              "1.2.3.4 - 5.6.7.8 ",
                                              "1.2.3.4\r\r",
                                              "# 1.2.3.4"};

TEST(ReadPlainLines, TakesEachLineAsTheFullRulesDo) {
    const std::vector<std::string>& Taken = PlainTaken;
    std::vector<std::string> Lines = Taken;
    Lines.insert(Lines.end(), PlainOthers.begin(), PlainOthers.end());
    // IPv4 lines are read in a loop of their own where 128 bytes or more follow.
    const std::string Padding(256, '\n');
    for (const std::string& Line : Lines) {
        TRange Expected4;
        TRange6 Expected6;
        // The reference for this line: its kind, and the range in whichever of the two outputs
        // that kind names.
        const TLineKind46 Kind = ReadRangeLine46(Line, Expected4, Expected6);
        // The line is tried first in the text, after an IPv6 line and after an IPv4 line. The
        // first character of Before, '2' or '1', later tells which family's count includes the
        // line before.
        for (const char* Before : {"", "2001:db8::9\n", "10.9.9.9\n"}) {
            const std::string Text = Before + Line + "\n" + Padding;
            for (const auto Read : {ReadPlainLines, detail::ReadPlainLinesPortable}) {
                // Four places are more than the two entries a text can hold, so a reading that
                // stops early did so because of the line and not for want of room.
                TRange Out4[4];
                TRange6 Out6[4];
                const TPlainLines Got = Read(Text, Out4, Out6, 4);
                // The vector reading takes what the portable one takes.
                TRange Portable4[4];
                TRange6 Portable6[4];
                // Length is how much of the text was consumed. Equal lengths mean that both
                // versions stopped at the same line, so neither leaves a line that the other
                // takes.
                EXPECT_EQ(detail::ReadPlainLinesPortable(Text, Portable4, Portable6, 4).Length,
                          Got.Length);
                // An empty Before starts with its terminating NUL, so this is 0 without a line
                // before and 1 with one.
                const std::size_t Ahead = *Before ? 1 : 0; // the entry of the line before
                SCOPED_TRACE('"' + Line + "\" after \"" + Before + '"');
                // The line before is a plain address and must have been taken. If it was not, the
                // checks below would blame the wrong line.
                ASSERT_GE(Got.Lines, Ahead);
                if (Got.Lines == Ahead) { // left to the full rules
                    // Leaving a line is allowed unless it is one of the plain forms. Without this
                    // check a reading that took nothing would pass.
                    EXPECT_EQ(std::find(Taken.begin(), Taken.end(), Line), Taken.end());
                    continue;
                }
                // Takes the line before out of its family's count, which leaves only what the line
                // under test added.
                const std::size_t Entries4 = Got.Entries4 - (*Before == '1' ? 1 : 0);
                const std::size_t Entries6 = Got.Entries6 - (*Before == '2' ? 1 : 0);
                if (Kind == TLineKind46::Entry4) {
                    ASSERT_EQ(Entries4, 1u);
                    // Only blank lines follow, so the last range written for this family belongs
                    // to the line under test.
                    EXPECT_EQ(Out4[Got.Entries4 - 1], Expected4);
                } else {
                    // Also catches a line that should not have been taken: if the full rules call
                    // it bad or blank, the kind is neither entry and the test stops here.
                    ASSERT_EQ(Kind, TLineKind46::Entry6);
                    ASSERT_EQ(Entries6, 1u);
                    EXPECT_EQ(Out6[Got.Entries6 - 1], Expected6);
                }
            }
        }
    }
}

// Lines shuffled 40 times over, each shuffle's lines one after another in one text.
std::string ShuffledText(std::vector<std::string> Lines, unsigned Seed) {
    std::mt19937 Random(Seed);
    std::string Text;
    for (int Round = 0; Round < 40; ++Round) {
        // Lines is the function's own copy, so it can be reordered in place. Each round shuffles
        // the order the last one left, and each line appears 40 times in all.
        std::shuffle(Lines.begin(), Lines.end(), Random);
        for (const std::string& Line : Lines)
            Text += Line + '\n';
    }
    return Text;
}

// A long text of every line above in a shuffled order, so that lines start at every place of
// the blocks the reading looks at, read in batches of several sizes as zantel-cli reads a block
// (each line the reading leaves by the full rules), gives the lists of the full rules.
TEST(ReadPlainLines, LongTextsGiveTheListsOfTheFullRules) {
    std::vector<std::string> Lines = PlainTaken;
    Lines.insert(Lines.end(), PlainOthers.begin(), PlainOthers.end());
    Lines.insert(Lines.end(), {"", "", "\r"}); // blank lines
    const std::string Text = ShuffledText(Lines, 7);
    TRangeList Expected4;
    TRangeList6 Expected6;
    // Bad lines are ignored here, as only the two lists are compared. They still have to be passed
    // over correctly, or the entries after them would go missing.
    ReadRangeList46(TTextLines(Text), Expected4, Expected6, [](std::uint64_t) {});
    for (const auto Read : {ReadPlainLines, detail::ReadPlainLinesPortable}) {
        // With room for one, each entry fills a batch; seven makes full batches end at shifting
        // places; 4096 is more than the 2680 lines of the text, so there a batch ends only at a
        // line the reading leaves or at the end.
        for (const std::size_t Room : {std::size_t{1}, std::size_t{7}, std::size_t{4096}}) {
            SCOPED_TRACE(Room);
            TRangeList Got4;
            TRangeList6 Got6;
            std::vector<TRange> Out4(Room);
            std::vector<TRange6> Out6(Room);
            // Each pass takes a batch of plain lines and then at most one line by the full rules.
            // That one line keeps the loop moving when the reading takes nothing.
            for (std::string_view Rest = Text; !Rest.empty();) {
                const TPlainLines Taken = Read(Rest, Out4.data(), Out6.data(), Room);
                Got4.insert(Got4.end(), Out4.data(), Out4.data() + Taken.Entries4);
                Got6.insert(Got6.end(), Out6.data(), Out6.data() + Taken.Entries6);
                Rest.remove_prefix(Taken.Length);
                // A full batch stopped for lack of room, so the next line may well be plain and
                // goes back to the one-pass reading. Only a batch with room to spare stopped at a
                // line that it left.
                if (Rest.empty() || Taken.Entries4 + Taken.Entries6 == Room) continue;
                // Finds a break each time because ShuffledText ends every line with one. Without
                // it, Break + 1 would wrap to 0 and the loop would not advance.
                const std::size_t Break = Rest.find('\n');
                TRange Entry4;
                TRange6 Entry6;
                switch (ReadRangeLine46(Rest.substr(0, Break), Entry4, Entry6)) {
                case TLineKind46::Entry4:
                    // Added after the batch's own entries, which came earlier in the text, so each
                    // family's list stays in line order.
                    Got4.push_back(Entry4);
                    break;
                case TLineKind46::Entry6:
                    Got6.push_back(Entry6);
                    break;
                // Blank and bad lines add no entry, but their text is still removed below.
                default:
                    break;
                }
                Rest.remove_prefix(Break + 1);
            }
            EXPECT_EQ(Got4, Expected4);
            EXPECT_EQ(Got6, Expected6);
        }
    }
}

// ReadPlainLines4 takes the IPv4 lines ReadPlainLines takes, and marks a prefix line whose
// address has host bits: the address the full rules read differs from the block's first.
TEST(ReadPlainLines4, MarksTheLinesWithHostBits) {
    std::vector<std::string> Lines = PlainTaken;
    Lines.insert(Lines.end(), PlainOthers.begin(), PlainOthers.end());
    Lines.insert(Lines.end(), {"10.1.2.3/8", "10.1.2.3/32", "10.1.2.0/24", "10.1.2.0/23",
                               "255.255.255.255/0", "1.2.3.4/31", "1.2.3.5/31", ""});
    const std::string Text = ShuffledText(Lines, 11);
    // The full rules, line by line: each IPv4 entry and its mark.
    TRangeList Expected;
    // Runs parallel to Expected, with one mark for each entry at the same index.
    std::vector<bool> ExpectedMarks;
    const TTextLines TextLines(Text);
    for (std::size_t Index = 0; Index < TextLines.size(); ++Index) {
        const std::string_view Line = TextLines[Index];
        TRange Entry;
        // The IPv4 rules find IPv6 lines bad, so those drop out here together with blank and
        // malformed lines.
        if (ReadRangeLine(Line, Entry) != TLineKind::Entry) continue;
        const std::size_t Slash = Line.find('/');
        TAddress Address;
        Expected.push_back(Entry);
        // The tests run in this order for a reason: without a slash there is no address part to
        // cut out, and Address has a value only after it was parsed. Single addresses and ranges
        // therefore count as unmarked.
        ExpectedMarks.push_back(Slash != std::string_view::npos &&
                                TryStrToAddr(Line.substr(0, Slash), Address) &&
                                Address != Entry.First);
    }
    ASSERT_GT(std::count(ExpectedMarks.begin(), ExpectedMarks.end(), true), 100);
    for (const auto Read : {ReadPlainLines4, detail::ReadPlainLines4Portable}) {
        TRangeList Got;
        std::vector<bool> Marks;
        constexpr std::size_t Room = 64;
        TRange Out4[Room];
        bool HostBits[Room];
        std::size_t Taken4 = 0;
        for (std::string_view Rest = Text; !Rest.empty();) {
            const TPlainLines Taken = Read(Rest, Out4, HostBits, Room);
            // The call has no output for IPv6, so it must leave such lines and report no entries
            // of that family.
            EXPECT_EQ(Taken.Entries6, 0u);
            Got.insert(Got.end(), Out4, Out4 + Taken.Entries4);
            Marks.insert(Marks.end(), HostBits, HostBits + Taken.Entries4);
            // Counts only what the one-pass reading delivered, apart from the lines that the full
            // rules add below.
            Taken4 += Taken.Entries4;
            Rest.remove_prefix(Taken.Length);
            if (Rest.empty() || Taken.Entries4 == Room) continue;
            const std::size_t Break = Rest.find('\n');
            const std::string_view Line = Rest.substr(0, Break);
            TRange Entry;
            if (ReadRangeLine(Line, Entry) == TLineKind::Entry) {
                // Taken by the full rules here: its mark as expected, so that the lists align.
                Got.push_back(Entry);
                // Got has just grown by this entry, so its last index is the entry's place among
                // the expected marks.
                Marks.push_back(ExpectedMarks[Got.size() - 1]);
            }
            Rest.remove_prefix(Break + 1);
        }
        // More than half of the entries must come from the one-pass reading. Otherwise the full
        // rules, which copy their marks from the expected list, could carry the test by
        // themselves.
        EXPECT_GT(Taken4, Expected.size() / 2);
        EXPECT_EQ(Got, Expected);
        EXPECT_EQ(Marks, ExpectedMarks);
    }
}

TEST(ReadRangeLine, IPv6LinesAreBadLinesForIPv4) {
    // One line for each form: address, prefix, range, and an IPv6 address that ends in dotted
    // IPv4. The last must not be taken for the IPv4 address it contains.
    for (const char* Line : {"2001:db8::1", "::/0", "::1 - ::2", "::ffff:10.0.0.1"}) {
        TRange Entry;
        EXPECT_EQ(ReadRangeLine(Line, Entry), TLineKind::Bad) << Line;
    }
}

TEST(ReadRangeLine46, TellsTheFamilyOfEachLine) {
    // Every line of the two single-family tables, and the lines that only mixing can get wrong.
    const std::vector<std::string> Lines = {"",
                                            "# x",
                                            "10.0.0.1",
                                            "10.0.0.0/8",
                                            "10.0.0.1 - 10.0.0.9",
                                            "10.0.0.1.:",
                                            "10.0.0.0/ 8",
                                            " $0A.0.0.1 # hex",
                                            "2001:db8::1",
                                            "2001:db8::/32",
                                            "::1 - ::2",
                                            "::ffff:1.2.3.4",
                                            "::ffff:1.2.3.4/104",
                                            "1.2.3.4 - ::1",
                                            "::1 - 1.2.3.4",
                                            "::1/32 - 1.2.3.4",
                                            "1::1.2.3.4",
                                            "1:2:3:4:5:6:1.2.3.4 - 1:2:3:4:5:6:1.2.3.5",
                                            "bad",
                                            "::/0",
                                            "0.0.0.0/0",
                                            "a:b",
                                            "1.2.3.4:5::",
                                            "abcd.1.2.3",
                                            "1.2.3.4/33",
                                            "::/129"};
    // Each line is read by both single-family readers, and the mixed reader has to agree with
    // them. No table of expected kinds is needed.
    for (const std::string& Line : Lines) {
        // Every reader gets a range of its own, swapped to begin with, so a result cannot be
        // carried over from another reader or pass as written when it was not.
        TRange Entry4{1, 0}, Only4{1, 0};
        TRange6 Entry6{MaxAddress6, MinAddress6}, Only6{MaxAddress6, MinAddress6};
        const TLineKind Kind4 = ReadRangeLine(Line, Only4);
        const TLineKind Kind6 = ReadRangeLine(Line, Only6);
        // No line may be an entry in both families, or the mixed reader would have no single right
        // answer to be held to.
        ASSERT_FALSE(Kind4 == TLineKind::Entry && Kind6 == TLineKind::Entry) << Line;
        switch (ReadRangeLine46(Line, Entry4, Entry6)) {
        case TLineKind46::Blank:
            EXPECT_TRUE(Kind4 == TLineKind::Blank && Kind6 == TLineKind::Blank) << Line;
            break;
        case TLineKind46::Entry4:
            EXPECT_EQ(Kind4, TLineKind::Entry) << Line;
            EXPECT_EQ(Entry4, Only4) << Line;
            break;
        case TLineKind46::Entry6:
            EXPECT_EQ(Kind6, TLineKind::Entry) << Line;
            EXPECT_EQ(Entry6, Only6) << Line;
            break;
        case TLineKind46::Bad:
            // Both readers must refuse the line. A line that is good in one family and reported as
            // bad by the mixed reader fails here.
            EXPECT_TRUE(Kind4 == TLineKind::Bad && Kind6 == TLineKind::Bad) << Line;
            break;
        }
    }
}

TEST(ReadRangeList46, PutsEachFamilyInItsOwnListAndReportsBadLines) {
    const std::vector<std::string> Lines = {"# both families", "10.0.0.1",      "2001:db8::/126",
                                            "10.0.0.1 - ::1",  "fe80::1%eth0",  "",
                                            "192.168.0.0/16",  "::ffff:1.2.3.4"};
    TRangeList List4 = {{1, 2}}; // both lists are emptied first
    TRangeList6 List6 = {R6("::1", "::2")};
    std::vector<std::size_t> Reported;
    ReadRangeList46(Lines, List4, List6, [&](std::size_t N) { Reported.push_back(N); });
    EXPECT_EQ(List4, TRangeList({R("10.0.0.1", "10.0.0.1"), R("192.168.0.0", "192.168.255.255")}));
    EXPECT_EQ(List6, TRangeList6({R6("2001:db8::", "2001:db8::3"),
                                  R6("::ffff:1.2.3.4", "::ffff:1.2.3.4")}));
    EXPECT_EQ(Reported, std::vector<std::size_t>({4, 5}));

    TRangeList6 Only6;
    Reported.clear();
    ReadRangeList(Lines, Only6, [&](std::size_t N) { Reported.push_back(N); });
    EXPECT_EQ(Only6, List6);
    EXPECT_EQ(Reported, std::vector<std::size_t>({2, 4, 5, 7}));
}

} // namespace
} // namespace zantel
