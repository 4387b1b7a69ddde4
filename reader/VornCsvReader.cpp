/*
 * Finds the layout of a text table from a sample of its start, then streams the whole text and
 * hands the chosen numbers row by row to a sink. The constructor does the first part: TakeSample
 * fills FSample, and FindLayout splits it under candidate separators and sets the layout, the
 * columns, the preview and the notes. Read does the second: it resolves the columns, replays the
 * sample as the beginning of the text and goes on from the source. Because it uses up both sample
 * and source, it runs once per reader.
 */
#include "reader/VornCsvReader.h"

#include <algorithm>
#include <climits>
#include <new>

#include "platform/core/SysUtils.h"

namespace vorn {

namespace {

constexpr std::size_t SampleBytes = 1 << 16;
constexpr std::size_t MaxSampleBytes = std::size_t(4) << 20;
constexpr std::size_t SampleRecordCount = 100;
constexpr std::size_t PreviewRowCount = 20;

// Lets TCsvRecords run over a string alone: the text is its prefix, and a read of nothing with an
// empty Failure is a plain end, not an error.
class TNoSource : public TCsvSource {
public:
    std::size_t Read(char*, std::size_t) override { return 0; }
    std::string Failure() const override { return {}; }
};

struct TSampleRecord {
    std::int64_t Line = 0;
    std::vector<std::string> Fields;
};

// The sample's records under one separator. When the sample is not the whole text its last
// record may be cut, so it is dropped; a fault in the sample ends it (the reading names it).
std::vector<TSampleRecord> SampleRecords(const std::string& Sample, bool All, TCsvSeparator Sep,
                                         const std::string& Name)
{
    TNoSource none;
    TCsvRecords records(none, Sample, Sep, Name);
    std::vector<TSampleRecord> out;
    bool end = true;
    try {
        while (out.size() <= SampleRecordCount) {
            if (!records.Next())
                break;
            TSampleRecord r;
            r.Line = records.Line();
            for (std::size_t i = 0; i < records.Count(); ++i)
                r.Fields.emplace_back(records.Field(i));
            out.push_back(std::move(r));
        }
        // Stopping at the full count sets end to false and keeps the last record; running out of
        // text, or a fault that skips this line, leaves it true.
        end = out.size() <= SampleRecordCount;
    } catch (const Exception&) {
    }
    if (!All && end && !out.empty())
        out.pop_back();
    return out;
}

// The lines split into the same number of fields, two or more (the first line may be one
// short: R writes no header name above its row names).
bool Agrees(const std::vector<TSampleRecord>& R)
{
    if (R.empty())
        return false;
    // The second record sets the width, since the first may be a header one field short: 3 names
    // above rows of 4 fields agree, 1 name above rows of 2 does not.
    const std::size_t n = R.size() == 1 ? R[0].Fields.size() : R[1].Fields.size();
    if (n < 2)
        return false;
    for (std::size_t i = 1; i < R.size(); ++i)
        if (R[i].Fields.size() != n)
            return false;
    return R[0].Fields.size() == n || (R[0].Fields.size() >= 2 && R[0].Fields.size() + 1 == n);
}

enum class TCellKind { Missing, Number, Text };

TCellKind KindOf(std::string_view Field, TCsvDecimal Decimal)
{
    double v = 0;
    if (IsMissingCsvValue(Field))
        return TCellKind::Missing;
    return ReadCsvNumber(Field, Decimal, v) ? TCellKind::Number : TCellKind::Text;
}

// Fields From… of Fields are the whole numbers 0, 1, 2 … or 1, 2, 3 …
bool CountsUp(const std::vector<std::string>& Fields, std::size_t From)
{
    if (From >= Fields.size() || !IsWholeNumberText(Fields[From]))
        return false;
    double base = 0;
    ReadCsvNumber(Fields[From], TCsvDecimal::Point, base);
    if (base != 0 && base != 1)
        return false;
    // With From = 1, the fields of an empty name, 0, 1, 2 give base 0, and the field at j = 3 must
    // be 0 + 2.
    for (std::size_t j = From; j < Fields.size(); ++j) {
        double v = 0;
        if (!IsWholeNumberText(Fields[j]) || !ReadCsvNumber(Fields[j], TCsvDecimal::Point, v) ||
            v != base + static_cast<double>(j - From))
            return false;
    }
    return true;
}

std::string Joined(const std::vector<std::string>& Fields)
{
    std::string s;
    for (std::size_t i = 0; i < Fields.size() && i < 4; ++i)
        s += (i ? ", " : "") + std::string(Fields[i]);
    if (Fields.size() > 4)
        s += ", ...";
    return QuotedCsvField(s);
}

// 2 and 2 give "2", 1 and INT_MAX give "1 or more", 2 and 3 give "2 or 3", 2 and 5 give "2 to 5".
std::string CountText(int Min, int Max)
{
    if (Min == Max)
        return std::to_string(Min);
    if (Max == INT_MAX)
        return std::to_string(Min) + " or more";
    return std::to_string(Min) + (Max == Min + 1 ? " or " : " to ") + std::to_string(Max);
}

// Stricter than IsWholeNumberText: no blanks and no sign, so +2 is looked up only as a header
// name.
bool IsColumnNumber(std::string_view Text)
{
    if (Text.empty())
        return false;
    for (const char c : Text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

} // namespace

TCsvReader::TCsvReader(TCsvSource& Source, std::string SourceName, TCsvOptions Options,
                       std::function<bool(std::uint64_t)> Progress)
    : FSource(Source), FSourceName(std::move(SourceName)), FOptions(std::move(Options)),
      FProgress(std::move(Progress))
{
    // The order matters: the source is asked for its remaining bytes after the sample has been
    // taken from it, and FindLayout works on that sample. FSource is a reference, so the source
    // must last until Read is done.
    TakeSample();
    FRemainingBytes = FSampleIsAll ? 0 : FSource.RemainingBytes();
    FindLayout();
}

TCsvReader::~TCsvReader() = default;

void TCsvReader::Fail(std::int64_t Line, const std::string& What) const
{
    throw Exception(FSourceName + ", line " + std::to_string(Line) + ": " + What);
}

std::int64_t TCsvReader::ExpectedRecords() const
{
    // Negative remaining bytes mean an unknown size. An empty sample gives no share to scale,
    // which is also the state after Read has moved it away.
    if (FRemainingBytes < 0 || FSample.empty())
        return -1;
    // Taking the larger count, not the sum, counts a CRLF once; a sample without a line end still
    // counts as one line.
    const auto lines =
        std::max<std::int64_t>(1, std::max(std::count(FSample.begin(), FSample.end(), '\n'),
                                           std::count(FSample.begin(), FSample.end(), '\r')));
    // The sample's lines in proportion to the whole text's bytes, 2 % and a block to spare.
    const double whole = static_cast<double>(FSample.size()) + static_cast<double>(FRemainingBytes);
    // A sample of 65536 bytes with 1000 line ends and 589824 bytes to come gives 1000 * 655360 /
    // 65536 = 10000 records, and about 11224 with the margin. The cap matches the row limit in
    // Read.
    const double records = static_cast<double>(lines) * whole / static_cast<double>(FSample.size());
    return static_cast<std::int64_t>(std::min(records * 1.02 + 1024.0, double(INT_MAX)));
}

void TCsvReader::TakeSample()
{
    std::size_t lineEnds = 0;
    // Goes on until there are both 64 KiB and more than 100 line ends, so long lines still give
    // enough rows to judge; the 4 MiB bound stops it on text with hardly any line ends.
    while (FSample.size() < MaxSampleBytes &&
           (FSample.size() < SampleBytes || lineEnds <= SampleRecordCount)) {
        const std::size_t old = FSample.size();
        FSample.resize(old + SampleBytes);
        const std::size_t n = FSource.Read(FSample.data() + old, SampleBytes);
        FSample.resize(old + n);
        for (std::size_t i = old; i < FSample.size(); ++i)
            lineEnds += FSample[i] == '\n' || FSample[i] == '\r';
        // A read of nothing ends the sample whether the text is over or the source failed; Failure
        // is asked only in TCsvRecords::Fill, after its own read of nothing.
        if (n == 0) {
            FSampleIsAll = true;
            break;
        }
        if (FProgress && !FProgress(FSample.size()))
            throw ECsvCancelled("reading " + FSourceName + " was cancelled");
    }
}

void TCsvReader::FindLayout()
{
    // numpy writes its header after "# ": the mark is no field, the names are the header.
    const std::size_t bom = FSample.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    // The mark is blanked in FSample itself because Read hands the same text to TCsvRecords, which
    // must see the same first line as the layout did.
    if (FSample.size() > bom && FSample[bom] == '#')
        FSample[bom] = ' ';

    TCsvLayout& L = FLayout;
    std::vector<TSampleRecord> R;
    if (FOptions.SeparatorGiven || FOptions.DecimalComma) {
        // A decimal comma without a given separator implies semicolons, as commas would cut 1,5 in
        // two.
        L.Separator = FOptions.SeparatorGiven ? FOptions.Separator : TCsvSeparator::Semicolon;
        R = SampleRecords(FSample, FSampleIsAll, L.Separator, FSourceName);
    } else {
        // A semicolon in the first line settles it, as it always has, when the lines agree.
        R = SampleRecords(FSample, FSampleIsAll, TCsvSeparator::Semicolon, FSourceName);
        L.Separator = TCsvSeparator::Semicolon;
        const bool semicolons = !R.empty() && R[0].Fields.size() >= 2;
        // Semicolons whose lines disagree are kept if no other separator fits; R then still holds
        // their records, and Read refuses the line whose width differs.
        if (!semicolons || !Agrees(R)) {
            bool found = false;
            // The first separator that agrees wins. Blanks come last because they also split at
            // tabs, and would split "1, 2" into two fields just as the comma does.
            for (const TCsvSeparator s :
                 {TCsvSeparator::Tab, TCsvSeparator::Comma, TCsvSeparator::Blanks}) {
                std::vector<TSampleRecord> r = SampleRecords(FSample, FSampleIsAll, s, FSourceName);
                if (Agrees(r)) {
                    L.Separator = s;
                    R = std::move(r);
                    found = true;
                    break;
                }
            }
            // A single column agrees under no separator, since Agrees wants two fields; it is read
            // as comma-separated with one field per line.
            if (!found && !semicolons) {
                L.Separator = TCsvSeparator::Comma;
                R = SampleRecords(FSample, FSampleIsAll, L.Separator, FSourceName);
            }
        }
    }
    L.Decimal = FOptions.DecimalComma                     ? TCsvDecimal::Comma
                : L.Separator == TCsvSeparator::Semicolon ? TCsvDecimal::PointOrComma
                                                          : TCsvDecimal::Point;
    L.DecimalComma = FOptions.DecimalComma;
    // Fields stays 0, which ChosenColumns takes for no columns, so the error is left to the
    // reading.
    if (R.empty())
        return;

    const std::vector<std::string>& first = R[0].Fields;
    const std::size_t n0 = first.size();
    std::vector<TCellKind> k0;
    bool anyNumber = false;
    for (const std::string& f : first) {
        k0.push_back(KindOf(f, L.Decimal));
        anyNumber = anyNumber || k0.back() == TCellKind::Number;
    }

    // The header.
    bool numbersAbove = false;
    switch (FOptions.Header) {
    case TCsvHeaderRule::Yes:
        L.Header = true;
        break;
    case TCsvHeaderRule::No:
        L.Header = false;
        break;
    case TCsvHeaderRule::Auto:
        if (!anyNumber) {
            L.Header = true;
            break;
        }
        {
            const std::size_t from = n0 > 1 && k0[0] == TCellKind::Missing ? 1 : 0;
            // This holds until one numeric field of the first line breaks it: 2019 above 1.5 and
            // 2.5 keeps it, while 2 above the same values lies in their range and clears it.
            bool wholeAboveDecimals = R.size() > 1;
            bool nameAboveNumbers = false;
            bool decimalsBelow = false;
            std::vector<double> wholes;
            for (std::size_t j = 0; j < n0; ++j) {
                bool number = false, decimal = false;
                double low = 0, high = 0;
                for (std::size_t i = 1; i < R.size(); ++i) {
                    if (j >= R[i].Fields.size())
                        continue;
                    double v = 0;
                    if (ReadCsvNumber(R[i].Fields[j], L.Decimal, v)) {
                        // The first number sets both ends of the range. Whether it is a decimal is
                        // judged by its text, so 3.0 counts as one.
                        low = number ? std::min(low, v) : v;
                        high = number ? std::max(high, v) : v;
                        number = true;
                        decimal = decimal || !IsWholeNumberText(R[i].Fields[j]);
                    }
                }
                decimalsBelow = decimalsBelow || decimal;
                // A name such as a year: a whole number, unlike the others above, outside the
                // range of the decimals below it (a data row lies among them).
                double h = 0;
                if (k0[j] == TCellKind::Number &&
                    (!IsWholeNumberText(first[j]) || !decimal ||
                     !ReadCsvNumber(first[j], L.Decimal, h) || (h >= low && h <= high) ||
                     std::find(wholes.begin(), wholes.end(), h) != wholes.end()))
                    wholeAboveDecimals = false;
                wholes.push_back(h);
                if (k0[j] == TCellKind::Text && number)
                    nameAboveNumbers = true;
            }
            // Column numbers after an empty name are a data frame's header beyond doubt; on
            // their own, a line 0, 1 or 1, 2 could be data unless measurements follow.
            const bool columnNumbers = n0 - from >= (from ? 1u : 2u) && CountsUp(first, from) &&
                                       R.size() > 1 && (from == 1 || decimalsBelow);
            // A first line of an empty name, 0, 1 passes even with whole numbers below; a bare 0,
            // 1 needs a decimal somewhere below, else it stays data.
            L.Header = columnNumbers || wholeAboveDecimals || nameAboveNumbers;
            numbersAbove = L.Header;
        }
        break;
    }
    if (numbersAbove)
        FNotes.push_back(FSourceName + ": line " + std::to_string(R[0].Line) + " " + Joined(first) +
                         " is read as a header although it holds numbers; --header no reads "
                         "it as data");

    // The width of a data row, and the names.
    const std::size_t firstData = L.Header ? 1 : 0;
    std::size_t n = n0;
    // Names a, b above a row r1, 1, 2 give n0 = 2 and n = 3. FFieldsLine then points at the first
    // data row, because the header does not have the width that Read demands and quotes.
    const bool shortHeader = L.Header && R.size() > 1 && R[1].Fields.size() == n0 + 1 && n0 >= 1;
    if (shortHeader) {
        n = n0 + 1;
        FFieldsLine = R[1].Line;
    } else {
        FFieldsLine = R[0].Line;
    }
    L.Fields = static_cast<int>(n);
    FColumns.assign(n, TCsvColumn{});
    if (L.Header)
        for (std::size_t j = 0; j < n0; ++j)
            FColumns[j + (shortHeader ? 1 : 0)].Name = std::string(Trim(first[j]));

    // What the first data rows hold in each column.
    for (std::size_t j = 0; j < n; ++j) {
        // One number among the sampled rows makes a column numeric; text further down in a chosen
        // column is refused only when Read meets it. With no sampled rows every column counts as
        // numeric, so a lone header is not refused for want of numbers.
        bool number = false;
        for (std::size_t i = firstData; i < R.size(); ++i) {
            if (j >= R[i].Fields.size())
                continue;
            const TCellKind k = KindOf(R[i].Fields[j], L.Decimal);
            number = number || k == TCellKind::Number;
            if (k == TCellKind::Number && L.Separator == TCsvSeparator::Semicolon &&
                R[i].Fields[j].find(',') != std::string::npos)
                L.DecimalComma = true;
        }
        // A column of gaps only is left out as text is: nothing in it could be clustered.
        FColumns[j].Kind =
            number || firstData >= R.size() ? TCsvColumnKind::Number : TCsvColumnKind::Text;
    }
    for (std::size_t i = firstData; i < R.size() && FPreview.size() < PreviewRowCount; ++i)
        FPreview.push_back(R[i].Fields);

    // Row names.
    std::string why;
    // The short header is tested first because it too leaves column 0 nameless, and the note would
    // otherwise give the wrong reason.
    if (shortHeader) {
        why = "the header is one field short";
    } else if (L.Header && n >= 2 && FColumns[0].Name.empty()) {
        why = "its header name is empty";
    } else if (!L.Header && n >= 3 && R.size() >= 2) {
        // Each sampled row i must hold base + i in its first field, with base taken from the first
        // row: 1, 2, 3 passes with base 1, while 5, 6, 7 fails at once. Two other numeric columns
        // are asked for, so a table of two columns loses none.
        bool counts = true;
        double base = -1;
        for (std::size_t i = 0; i < R.size() && counts; ++i) {
            double v = 0;
            counts = R[i].Fields.size() == n && IsWholeNumberText(R[i].Fields[0]) &&
                     ReadCsvNumber(R[i].Fields[0], TCsvDecimal::Point, v);
            if (i == 0)
                base = v;
            counts = counts && (base == 0 || base == 1) && v == base + static_cast<double>(i);
        }
        int others = 0;
        for (std::size_t j = 1; j < n; ++j)
            others += FColumns[j].Kind == TCsvColumnKind::Number;
        if (counts && others >= 2)
            why = base == 0 ? "it counts the rows 0, 1, 2 ..." : "it counts the rows 1, 2, 3 ...";
    }
    if (!why.empty()) {
        L.RowNameColumn = 0;
        // The kind takes the column out of the automatic choice, which wants Number; a choice by
        // name or number does not look at the kind.
        FColumns[0].Kind = TCsvColumnKind::RowNames;
        // Chosen columns say what is read; the note is for the automatic choice.
        if (FOptions.Columns.empty())
            FNotes.push_back(FSourceName + ": column 1 is taken as row names (" + why +
                             ") and is not read; --columns can still choose it");
    }
}

std::vector<int> TCsvReader::ChosenColumns() const
{
    const int n = FLayout.Fields;
    const std::string needed = CountText(FOptions.MinColumns, FOptions.MaxColumns);
    std::vector<int> chosen;
    if (n == 0)
        return chosen; // no record in the first lines: the reading finds the input empty
    if (FOptions.Columns.empty()) {
        int numbers = 0;
        for (int j = 0; j < n; ++j)
            if (FColumns[static_cast<std::size_t>(j)].Kind == TCsvColumnKind::Number) {
                chosen.push_back(j);
                ++numbers;
            }
        if (numbers < FOptions.MinColumns || numbers > FOptions.MaxColumns)
            Fail(FFieldsLine, "found " + std::to_string(n) + " field(s) separated by " +
                                  SeparatorName(FLayout.Separator) + ", " +
                                  std::to_string(numbers) + " of them numbers; " + needed +
                                  " numeric columns are needed (--columns chooses them)");
        return chosen;
    }
    const auto count = static_cast<int>(FOptions.Columns.size());
    if (count < FOptions.MinColumns || count > FOptions.MaxColumns)
        throw Exception(FSourceName + ": " + needed + " columns must be chosen, not " +
                        std::to_string(count));
    // The result follows the order of the options, and a column given twice is delivered twice.
    // Among equal header names the first one matches.
    for (const std::string& c : FOptions.Columns) {
        int k = -1;
        if (FLayout.Header)
            for (int j = 0; j < n && k < 0; ++j)
                if (FColumns[static_cast<std::size_t>(j)].Name == c)
                    k = j;
        if (k < 0 && IsColumnNumber(c)) {
            // More than nine digits become 0, which the next test refuses, so std::stol stays
            // within a 32-bit long.
            const long v = c.size() > 9 ? 0 : std::stol(c);
            if (v < 1 || v > n)
                Fail(FFieldsLine, "there is no column " + c + ": the rows have " +
                                      std::to_string(n) + " field(s) separated by " +
                                      SeparatorName(FLayout.Separator));
            k = static_cast<int>(v - 1);
        }
        if (k < 0) {
            if (!FLayout.Header)
                Fail(FFieldsLine, "column " + QuotedCsvField(c) +
                                      " is chosen by name, but the first line is not a header");
            Fail(FFieldsLine, "the header has no column " + QuotedCsvField(c));
        }
        chosen.push_back(k);
    }
    return chosen;
}

TCsvReadResult TCsvReader::Read(TCsvRowSink& Sink)
{
    if (FRead)
        throw Exception(FSourceName + ": the text was read already");
    // Set before the columns are resolved, so a second call is refused even after a reading that
    // raised an error.
    FRead = true;
    const std::vector<int> chosen = ChosenColumns();
    if (FOptions.Columns.empty())
        for (int j = 0; j < FLayout.Fields; ++j)
            if (FColumns[static_cast<std::size_t>(j)].Kind == TCsvColumnKind::Text)
                FNotes.push_back(
                    FSourceName + ": column " + std::to_string(j + 1) +
                    (FColumns[static_cast<std::size_t>(j)].Name.empty()
                         ? std::string()
                         : " " + QuotedCsvField(FColumns[static_cast<std::size_t>(j)].Name)) +
                    " holds no numbers and is not read");
    std::vector<std::string> names;
    if (FLayout.Header)
        for (const int k : chosen)
            names.push_back(FColumns[static_cast<std::size_t>(k)].Name);

    // Must come before the sample is moved into records, as it counts the lines in it.
    const std::int64_t expected = ExpectedRecords();
    TCsvReadResult result;
    std::int64_t firstSkipped = 0;
    std::int64_t lastLine = 0;
    bool any = false;
    try {
        // The sample becomes the prefix and the source continues where TakeSample stopped, so no
        // byte is read twice or lost.
        TCsvRecords records(FSource, std::move(FSample), FLayout.Separator, FSourceName);
        FSample.clear();
        records.SetProgress(FProgress);
        // One buffer serves all rows; a sink must copy what it wants to keep after Row returns.
        std::vector<double> values(chosen.size());
        const auto fields = static_cast<std::size_t>(FLayout.Fields);
        std::int64_t inputRow = 0;
        bool header = FLayout.Header;
        while (records.Next()) {
            any = true;
            lastLine = records.Line();
            if (header) {
                header = false;
                continue;
            }
            // The width is checked before any field, so a row too short or too long is an error
            // even with SkipMissing.
            if (records.Count() != fields)
                Fail(records.Line(),
                     "found " + std::to_string(records.Count()) + " field(s) separated by " +
                         SeparatorName(FLayout.Separator) + ", but line " +
                         std::to_string(FFieldsLine) + " has " + std::to_string(fields));
            bool missing = false;
            for (std::size_t i = 0; i < chosen.size(); ++i) {
                const std::string_view f = records.Field(static_cast<std::size_t>(chosen[i]));
                if (ReadCsvNumber(f, FLayout.Decimal, values[i]))
                    continue;
                if (IsMissingCsvValue(f)) {
                    if (FOptions.SkipMissing) {
                        missing = true;
                        break;
                    }
                    Fail(records.Line(), "field " + std::to_string(chosen[i] + 1) +
                                             " is missing (" + QuotedCsvField(f) +
                                             "); --skip-missing leaves such rows out");
                }
                Fail(records.Line(), "field " + std::to_string(chosen[i] + 1) + " " +
                                         QuotedCsvField(f) + " is not a finite number");
            }
            if (missing) {
                if (result.Skipped++ == 0)
                    firstSkipped = records.Line();
            } else {
                if (result.Rows == INT_MAX)
                    Fail(records.Line(), "too many rows");
                // The layout goes with the first row: a text without rows is refused first.
                if (result.Rows == 0) {
                    Sink.Layout(static_cast<int>(chosen.size()), names);
                    if (expected >= 0)
                        Sink.ExpectRows(expected);
                }
                Sink.Row(values.data(), inputRow);
                ++result.Rows;
            }
            // Skipped rows count too: with the second of three left out, the sink gets the numbers
            // 0 and 2.
            ++inputRow;
        }
    } catch (const std::bad_alloc&) {
        // The record and the fields are gone by now, which leaves room for the message.
        throw Exception("Not enough memory to read " + FSourceName + " (after line " +
                        std::to_string(lastLine) + ")");
    }
    if (result.Skipped > 0)
        FNotes.push_back(FSourceName + ": " + std::to_string(result.Skipped) +
                         " row(s) with a missing value left out (the first on line " +
                         std::to_string(firstSkipped) + "); the other rows keep their numbers");
    // Without rows, any tells an empty input from one that held records, and Skipped tells
    // left-out rows from a lone header.
    if (result.Rows == 0)
        throw Exception(FSourceName + ": no data rows to cluster" +
                        (!any             ? " (the input is empty)"
                         : result.Skipped ? " (every row has a missing value)"
                                          : " (only a header line)"));
    return result;
}

} // namespace vorn
