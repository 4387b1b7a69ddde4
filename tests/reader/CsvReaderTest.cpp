// The reader's rules on small texts: what each layout reads as, what is set aside and said,
// and the errors, each naming the source, the line and the field.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "tests/reader/CsvReaderSupport.h"

namespace {

using namespace vorn;
using vorn::test::ReadText;
using vorn::test::TReadText;

using TRows = std::vector<std::vector<double>>;

// Names lists only the columns that are read, in order, and is empty where the first line is data.
struct TCase {
    const char* Name;
    std::string Text;
    TRows Rows;
    std::vector<std::string> Names;
};

// Near pairs mark where a rule stops. "0,1" above "0.5,1.5" is a header, but "0,0" above "0.5,0.3"
// and "-1.5,2.5" is a row. A column counting 0, 1, 2 is dropped as row names beside two others,
// yet "1,5", "2,7", "3,9" keeps its first column, since only one other would remain.
TEST(CsvReader, LayoutsReadAsTheirWritersMeantThem)
{
    const TCase cases[] = {
        {"comma with header", "x,y\n1,2\n3,4\n", {{1, 2}, {3, 4}}, {"x", "y"}},
        {"no header", "1,2\n3,4\n", {{1, 2}, {3, 4}}, {}},
        {"semicolon, decimal comma and point",
         "a;b\n1,5;2\n3.25;4\n",
         {{1.5, 2}, {3.25, 4}},
         {"a", "b"}},
        {"tab", "a\tb\n1\t2\n", {{1, 2}}, {"a", "b"}},
        {"runs of blanks", "  1   2\n3 \t 4  \n", {{1, 2}, {3, 4}}, {}},
        {"blanks around commas", "1 , 2\n 3,4 \n", {{1, 2}, {3, 4}}, {}},
        {"CR and CR LF ends, blank lines", "x,y\r\n\r\n1,2\r3,4\r\n", {{1, 2}, {3, 4}}, {"x", "y"}},
        {"byte order mark", "\xEF\xBB\xBFx,y\n1,2\n", {{1, 2}}, {"x", "y"}},
        {"padded numbers in quotes", "\"n\",\"m\"\n\"  41\",\" 2.5\"\n", {{41, 2.5}}, {"n", "m"}},
        {"quoted line break and separator",
         "t,x,y\n\"a,\nb\",1,2\n\"c\"\"d\",3,4\n",
         {{1, 2}, {3, 4}},
         {"x", "y"}},
        {"tab-separated empty text field", "a\tt\tb\n1\t\t2\n", {{1, 2}}, {"a", "b"}},
        {"column numbers of a frame", "0,1\n0.5,1.5\n", {{0.5, 1.5}}, {"0", "1"}},
        {"frame with its index", ",0,1\n0,5,6\n1,7,8\n", {{5, 6}, {7, 8}}, {"0", "1"}},
        {"years above decimals",
         "2019,2020\n1.5,2.5\n3,4.25\n",
         {{1.5, 2.5}, {3, 4.25}},
         {"2019", "2020"}},
        {"a name above numbers", "id,5\n1,2\n", {{1, 2}}, {"id", "5"}},
        {"whole numbers stay data", "1,2\n3,4\n", {{1, 2}, {3, 4}}, {}},
        {"whole numbers among decimals stay data",
         "0,0\n0.5,0.3\n-1.5,2.5\n",
         {{0, 0}, {0.5, 0.3}, {-1.5, 2.5}},
         {}},
        {"a whole first point amid the others stays data",
         "5,3\n4.5,2.5\n6.5,3.5\n",
         {{5, 3}, {4.5, 2.5}, {6.5, 3.5}},
         {}},
        {"a counting column beside one other stays data",
         "1,5\n2,7\n3,9\n",
         {{1, 5}, {2, 7}, {3, 9}},
         {}},
        {"counting index without a header",
         "0,1.5,2\n1,3,4\n2,5,6\n",
         {{1.5, 2}, {3, 4}, {5, 6}},
         {}},
        {"R table: header one short",
         "\"a\" \"b\"\n\"1\" 1 2\n\"2\" 3 4\n",
         {{1, 2}, {3, 4}},
         {"a", "b"}},
        {"text column left out", "x,kind,y\n1,cat,2\n3,dog,4\n", {{1, 2}, {3, 4}}, {"x", "y"}},
    };
    for (const TCase& c : cases) {
        // Default options, so separator, decimal mark, header and row names are all detected from
        // the text alone.
        const TReadText r = ReadText(c.Text);
        // Checked first, because a refused text would otherwise show up only as missing rows.
        EXPECT_EQ(r.Error, "") << c.Name;
        EXPECT_EQ(r.Sink.Rows, c.Rows) << c.Name;
        EXPECT_EQ(r.Sink.Names, c.Names) << c.Name;
    }
}

// Whatever detection decides against reading as data must be told to the user, along with the
// option that overrules it where there is one. Each text here triggers exactly one such note.
TEST(CsvReader, WhatIsSetAsideIsSaidInOneLine)
{
    struct TNote {
        std::string Text;
        const char* Note;
    };
    const TNote cases[] = {
        {"0,1\n0.5,1.5\n", "in.csv: line 1 '0, 1' is read as a header although it holds "
                           "numbers; --header no reads it as data"},
        {",a,b\n0,1,2\n", "in.csv: column 1 is taken as row names (its header name is empty) "
                          "and is not read; --columns can still choose it"},
        {"0,1.5,2\n1,3,4\n", "in.csv: column 1 is taken as row names (it counts the rows 0, 1, "
                             "2 ...) and is not read; --columns can still choose it"},
        {"x,kind,y\n1,cat,2\n", "in.csv: column 2 'kind' holds no numbers and is not read"},
    };
    for (const TNote& c : cases) {
        const TReadText r = ReadText(c.Text);
        EXPECT_EQ(r.Error, "") << c.Text;
        // Stops the test before Notes[0] is read from an empty list.
        ASSERT_EQ(r.Notes.size(), 1u) << c.Text;
        EXPECT_EQ(r.Notes[0], c.Note);
    }
    // An ordinary header above two numeric columns sets nothing aside, so nothing is said.
    EXPECT_TRUE(ReadText("x,y\n1,2\n").Notes.empty());
}

// Settings given by the caller replace detection, while those not given are still detected.
TEST(CsvReader, ForcedSettingsWin)
{
    TCsvOptions no;
    no.Header = TCsvHeaderRule::No;
    // The same text is read as header and one row when detected, as the notes test shows. With the
    // header refused, "0,1" becomes the first row.
    EXPECT_EQ(ReadText("0,1\n0.5,1.5\n", no).Sink.Rows, (TRows{{0, 1}, {0.5, 1.5}}));
    TCsvOptions yes;
    yes.Header = TCsvHeaderRule::Yes;
    // Detection keeps these whole numbers as data; the forced header turns "1" and "2" into names.
    EXPECT_EQ(ReadText("1,2\n3,4\n", yes).Sink.Names, (std::vector<std::string>{"1", "2"}));
    TCsvOptions semicolon;
    semicolon.SeparatorGiven = true;
    semicolon.Separator = TCsvSeparator::Semicolon;
    // Only the separator is forced. The comma in "2,5" is then still recognised as a decimal mark,
    // which gives 2.5.
    EXPECT_EQ(ReadText("1;2,5\n", semicolon).Sink.Rows, (TRows{{1, 2.5}}));
    TCsvOptions comma;
    comma.DecimalComma = true;
    const TReadText c = ReadText("1,5;2\n", comma);
    // The other way round: the decimal comma is forced and the semicolon is found from the text,
    // so "1,5;2" is two fields and not three.
    EXPECT_EQ(c.Sink.Rows, (TRows{{1.5, 2}}));
    EXPECT_TRUE(c.Layout.DecimalComma);
    EXPECT_EQ(c.Layout.Separator, TCsvSeparator::Semicolon);
}

TEST(CsvReader, ColumnsByNameBeforeNumberAndRowNamesStillChosen)
{
    TCsvOptions o;
    // The order of this list is the order of the output: 6 from the third column comes before 9
    // from the first.
    o.Columns = {"2", "1"};
    // "2" names the third column; "1" is no name, so the first column.
    const TReadText r = ReadText("id,a,2\n9,5,6\n", o);
    EXPECT_EQ(r.Sink.Rows, (TRows{{6, 9}}));
    EXPECT_EQ(r.Sink.Names, (std::vector<std::string>{"2", "id"}));
    // An empty header name normally makes column 1 row names that are not read. Choosing it by
    // number brings it back, so its 0 and 1 appear as values.
    o.Columns = {"1", "3"};
    EXPECT_EQ(ReadText(",a,b\n0,5,6\n1,7,8\n", o).Sink.Rows, (TRows{{0, 6}, {1, 8}}));
}

TEST(CsvReader, MissingValuesAreNamedOrLeftOutKeepingRowNumbers)
{
    const std::string text = "a,b\n1,2\nNA,3\n4,\n5,NaN\n6,7\n";
    EXPECT_EQ(ReadText(text).Error,
              "in.csv, line 3: field 1 is missing ('NA'); --skip-missing leaves such rows out");
    TCsvOptions skip;
    skip.SkipMissing = true;
    const TReadText r = ReadText(text, skip);
    EXPECT_EQ(r.Sink.Rows, (TRows{{1, 2}, {6, 7}}));
    // Rows 1, 2 and 3 are left out and the last one keeps its number 4. Numbering the kept rows
    // afresh would give 1 and lose the link to the input.
    EXPECT_EQ(r.Sink.Numbers, (std::vector<std::int64_t>{0, 4}));
    ASSERT_EQ(r.Notes.size(), 1u);
    EXPECT_EQ(r.Notes[0], "in.csv: 3 row(s) with a missing value left out (the first on line 3); "
                          "the other rows keep their numbers");
    // A gap in a column that is not read is nobody's business.
    TCsvOptions chosen;
    chosen.Columns = {"1", "3"};
    EXPECT_EQ(ReadText("1,,2\n3,,4\n", chosen).Sink.Rows, (TRows{{1, 2}, {3, 4}}));
    skip.Columns = {"1", "2"};
    // Skipping every row ends in an error and not in an empty result.
    EXPECT_EQ(ReadText("a,b\nNA,1\n", skip).Error,
              "in.csv: no data rows to cluster (every row has a missing value)");
}

TEST(CsvReader, BadTextIsRefusedNamingLineAndField)
{
    struct TError {
        std::string Text;
        const char* Error;
    };
    // Lines count from 1 and include the header. The text with the byte 0x1B shows that a control
    // character from the input is written out as \x1B in the message, so it cannot act on a
    // terminal.
    const TError cases[] = {
        {"x,y\n1,2\n3,4,5\n",
         "in.csv, line 3: found 3 field(s) separated by ',', but line 1 has 2"},
        {"1;2\n3\n", "in.csv, line 2: found 1 field(s) separated by ';', but line 1 has 2"},
        {"x,y\n1,abc\n", "in.csv, line 2: field 2 'abc' is not a finite number"},
        {"x,y\n1,inf\n", "in.csv, line 2: field 2 'inf' is not a finite number"},
        {"x,y\n1,\"2\n", "in.csv, line 2: field 2: the quote is not closed before the end of "
                         "the text"},
        {"x,y\n1,\"2\"3\n", "in.csv, line 2: field 2: text after the closing quote"},
        {"x,y\n1,\"a\x1b[2J\"\n", "in.csv, line 2: field 2 'a\\x1B[2J' is not a finite number"},
        {"", "in.csv: no data rows to cluster (the input is empty)"},
        {"\n  \n", "in.csv: no data rows to cluster (the input is empty)"},
        {"x,y\n", "in.csv: no data rows to cluster (only a header line)"},
    };
    // Both columns are chosen by hand because detection would leave out a column of text such as
    // "abc" with a note, and the error about the field would never come up.
    TCsvOptions both;
    both.Columns = {"1", "2"};
    for (const TError& c : cases)
        EXPECT_EQ(ReadText(c.Text, both).Error, c.Error) << c.Text;

    TCsvOptions two;
    // These limits stay in force for the checks below, while Columns is replaced before each of
    // the later ones.
    two.MinColumns = 2;
    two.MaxColumns = 3;
    EXPECT_EQ(ReadText("a,b,c,d\n1,2,3,4\n", two).Error,
              "in.csv, line 1: found 4 field(s) separated by ',', 4 of them numbers; 2 or 3 "
              "numeric columns are needed (--columns chooses them)");
    two.Columns = {"a", "q"};
    EXPECT_EQ(ReadText("a,b\n1,2\n", two).Error, "in.csv, line 1: the header has no column 'q'");
    // No column is named "5", so it is taken as a number, and the rows have only two fields.
    two.Columns = {"1", "5"};
    EXPECT_EQ(ReadText("a,b\n1,2\n", two).Error,
              "in.csv, line 1: there is no column 5: the rows have 2 field(s) separated by ','");
    two.Columns = {"a", "b"};
    // Names can be looked up only in a header, and "1,2" is detected as data.
    EXPECT_EQ(ReadText("1,2\n", two).Error,
              "in.csv, line 1: column 'a' is chosen by name, but the first line is not a header");
    two.Columns = {"1"};
    // The number of chosen columns is held to the same limits of 2 to 3. The message names no
    // line, as the fault lies in the choice and not in the text.
    EXPECT_EQ(ReadText("1,2\n", two).Error, "in.csv: 2 or 3 columns must be chosen, not 1");
}

// A source that makes rows as it is read, so a large text never exists at once, and that
// can fail after a number of bytes.
class TMadeRows : public TCsvSource {
public:
    // Without a second argument the limit is the largest 64-bit number, which no test text
    // reaches, so the source never fails.
    TMadeRows(std::int64_t Rows, std::uint64_t FailAfter = UINT64_MAX)
        : FRows(Rows), FFailAfter(FailAfter)
    {
    }
    // Fills Buffer as far as the rows last and returns the bytes written. A return of 0 means
    // either the end or a failure, and only Failure() tells the two apart.
    std::size_t Read(char* Buffer, std::size_t Size) override
    {
        std::size_t n = 0;
        while (n < Size) {
            if (FPending.empty()) {
                if (FMade == FRows)
                    break;
                // The row made from 8 is "8.5,1", as 8 % 7 is 1. The next one is made only when
                // the last has been handed out completely.
                FPending = std::to_string(FMade) + ".5," + std::to_string(FMade % 7) + "\n";
                ++FMade;
            }
            // A row may be cut at the end of the buffer. With 4 bytes free, "0.5,0" and its line
            // end give "0.5,", and the rest waits in FPending for the next call.
            const std::size_t k = std::min(Size - n, FPending.size());
            std::memcpy(Buffer + n, FPending.data(), k);
            FPending.erase(0, k);
            n += k;
        }
        // The whole block is withheld when it would pass the limit, so the failure shows at a
        // block boundary, at or before FFailAfter bytes.
        if (FGiven + n > FFailAfter) {
            FFailed = true;
            return 0;
        }
        FGiven += n;
        return n;
    }
    // An empty string means that the source has not failed.
    std::string Failure() const override { return FFailed ? "Input/output error" : ""; }

private:
    std::int64_t FRows, FMade = 0;
    std::uint64_t FFailAfter, FGiven = 0;
    std::string FPending;
    bool FFailed = false;
};

// Keeps a count and a sum instead of the rows, so a long text can pass through without piling up
// in memory. Row reads V[1], so it needs at least two columns.
struct TCountRows : TCsvRowSink {
    std::int64_t Rows = 0;
    double Sum = 0;
    void Layout(int, const std::vector<std::string>&) override {}
    void Row(const double* V, std::int64_t) override
    {
        ++Rows;
        Sum += V[1];
    }
};

TEST(CsvReader, StreamsALongTextAndHearsProgressAndCancel)
{
    TMadeRows source(300000);
    std::uint64_t lastBytes = 0;
    // Gets the number of bytes read so far; returning true lets the reading go on.
    TCsvReader reader(source, "made.csv", {}, [&](std::uint64_t Bytes) {
        lastBytes = Bytes;
        return true;
    });
    TCountRows sink;
    EXPECT_EQ(reader.Read(sink).Rows, 300000);
    EXPECT_EQ(sink.Rows, 300000);
    // The 300000 rows come to 3188890 bytes: 2200000 of them from the 200000 rows numbered 100000
    // and up, at 11 bytes each. The last report may fall somewhat short of that total.
    EXPECT_GT(lastBytes, 3000000u);

    TMadeRows more(300000);
    int calls = 0;
    // The first four calls return true and the fifth false, which ends Read with ECsvCancelled.
    TCsvReader cancelled(more, "made.csv", {}, [&](std::uint64_t) { return ++calls < 5; });
    TCountRows none;
    EXPECT_THROW(cancelled.Read(none), ECsvCancelled);
}

// A regular file tells its size: the sink hears once, after the layout and before the first
// row, about how many rows to expect (never fewer for rows of one length), and so does a text
// read whole into the sample; a longer stream cannot tell, and the sink hears nothing.
TEST(CsvReader, AFileSaysHowManyRowsToExpect)
{
    struct TExpectingSink : TCountRows {
        // -1 stays in place if ExpectRows is never called, so it cannot be mistaken for a real
        // estimate of 0.
        std::int64_t Expected = -1;
        int Calls = 0;
        std::int64_t RowsBefore = -1;
        void ExpectRows(std::int64_t R) override
        {
            Expected = R;
            // Takes the row count at the moment of the call; 0 proves that no row came before it.
            RowsBefore = Rows;
            ++Calls;
        }
    };
    // The large file is longer than the sample, while the one with 50 rows fits into it; both must
    // give an estimate.
    for (const int rows : {300000, 50}) {
        SCOPED_TRACE(rows);
        // The temporary file disappears when it is closed. The pointer does that at the end of
        // each pass, after the reader and source declared below it are gone.
        const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::tmpfile(), &std::fclose);
        ASSERT_TRUE(file);
        std::fputs("x,y\n", file.get());
        for (int i = 0; i < rows; ++i)
            std::fprintf(file.get(), "%07d,%07d\n", i, 2 * i);
        // Writing leaves the position at the end of the file, so the reader would find nothing
        // without this.
        std::rewind(file.get());
        TCsvFileSource source(file.get());
        TCsvReader reader(source, "rows.csv", {});
        TExpectingSink sink;
        EXPECT_EQ(reader.Read(sink).Rows, rows);
        EXPECT_EQ(sink.Calls, 1);
        EXPECT_EQ(sink.RowsBefore, 0);
        EXPECT_GE(sink.Expected, rows);
        // The estimate may be too high by a twentieth plus 1100 rows: up to 316100 for 300000
        // rows, and up to 1152 for 50.
        EXPECT_LE(sink.Expected, rows + rows / 20 + 1100);
    }
    TMadeRows stream(300000);
    TCsvReader reader(stream, "made.csv", {});
    TExpectingSink sink;
    EXPECT_EQ(reader.Read(sink).Rows, 300000);
    EXPECT_EQ(sink.Calls, 0);
}

TEST(CsvReader, AReadErrorIsNotTheEnd)
{
    // The text is over 3 million bytes long, so a limit of 200000 fails well inside it. Taking the
    // 0 from Read for the end would pass off a part of the rows as the whole.
    TMadeRows source(300000, 200000);
    TCountRows sink;
    try {
        TCsvReader reader(source, "standard input", {});
        reader.Read(sink);
        FAIL() << "no error";
    } catch (const Exception& e) {
        const std::string m = e.Message();
        // rfind with position 0 tests whether the message starts with this text. The line number
        // after it is left open, since it depends on the size of the blocks the reader asks for.
        EXPECT_EQ(m.rfind("standard input: read error after line ", 0), 0u) << m;
        EXPECT_NE(m.find("(Input/output error)"), std::string::npos) << m;
    }
}

} // namespace

namespace {

TEST(CsvReader, RunningOutOfMemoryIsNamed)
{
    struct TFullSink : vorn::TCsvRowSink {
        void Layout(int, const std::vector<std::string>&) override {}
        void Row(const double*, std::int64_t) override { throw std::bad_alloc(); }
    } sink;
    std::istringstream in("1,2\n3,4\n");
    vorn::TCsvStreamSource source(in);
    try {
        vorn::TCsvReader reader(source, "in.csv", {});
        reader.Read(sink);
        FAIL() << "no error";
    } catch (const vorn::Exception& e) {
        EXPECT_EQ(e.Message(), "Not enough memory to read in.csv (after line 1)");
    }
}

} // namespace
