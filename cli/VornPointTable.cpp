/*
 * Turns CSV text into rows of two or three doubles and hands them one by one to a sink.
 * ReadCsvRows drives the work: TLineReader cuts the stream into lines, SplitFields breaks each
 * line into a field list that is reused from line to line, and ReadNumber converts the chosen
 * fields. The first line that is not blank fixes the separator, the decimal convention, the field
 * count and the chosen positions, and later lines are held to them. A failure leaves as an
 * Exception, after which the sink may already hold some rows.
 */
#include "cli/VornPointTable.h"

#include <climits>
#include <new>

#include "platform/core/NumberText.h"
#include "platform/core/SysUtils.h"

namespace vorn {

namespace {

// Lines of a stream ending in LF, CR LF or a lone CR, read through a buffer of its own.
class TLineReader {
public:
    explicit TLineReader(std::istream& In) : FIn(In) {}

    // The next line without its end; false when the stream is exhausted.
    bool Next(std::string& Line)
    {
        Line.clear();
        // Set once a byte is at hand, so that a last line without a line end is still returned.
        bool any = false;
        for (;;) {
            if (FPos == FEnd && !Fill())
                return any;
            any = true;
            const char* b = FBuffer + FPos;
            const char* e = FBuffer + FEnd;
            // The LF of a CR LF pair is dropped here and not when the CR is found, because the
            // pair may be split between two blocks; the flag survives the refill.
            if (FSkipLF) {
                FSkipLF = false;
                if (*b == '\n') {
                    ++FPos;
                    continue;
                }
            }
            const char* p = b;
            while (p != e && *p != '\n' && *p != '\r')
                ++p;
            // Appending lets a line that crosses a block border, or is longer than the buffer,
            // grow over several turns of the loop.
            Line.append(b, p);
            FPos += static_cast<std::size_t>(p - b);
            if (p != e) {
                FSkipLF = *p == '\r';
                ++FPos;
                return true;
            }
        }
    }

private:
    bool Fill()
    {
        if (!FIn)
            return false;
        // The last block is usually short, which puts the stream in a failed state although its
        // bytes are good. So gcount decides here, and the test above ends the reading on the next
        // call.
        FIn.read(FBuffer, sizeof FBuffer);
        FPos = 0;
        FEnd = static_cast<std::size_t>(FIn.gcount());
        return FEnd > 0;
    }

    std::istream& FIn;
    char FBuffer[1 << 16];
    std::size_t FPos = 0, FEnd = 0;
    bool FSkipLF = false; // a CR ended the last line: a LF right after it belongs to it
};

// Splits a line into fields: blanks around a field are dropped, a field in double quotes
// may hold the separator and "" for a quote. Returns an empty text or what is wrong.
std::string SplitFields(std::string_view Line, char Separator, std::vector<std::string>& Fields,
                        std::size_t& Count)
{
    Count = 0;
    std::size_t i = 0;
    for (;;) {
        // The list only grows, and its strings are reused. After a shorter line the entries from
        // Count on still hold old text, so callers must go by Count and not by Fields.size().
        if (Count == Fields.size())
            Fields.emplace_back();
        std::string& f = Fields[Count++];
        f.clear();
        while (i < Line.size() && (Line[i] == ' ' || Line[i] == '\t'))
            ++i;
        if (i < Line.size() && Line[i] == '"') {
            ++i;
            bool closed = false;
            // Inside the quotes blanks and separators are kept as they stand: "a, ""b""" becomes
            // a, "b".
            while (i < Line.size()) {
                const char c = Line[i++];
                if (c != '"') {
                    f += c;
                } else if (i < Line.size() && Line[i] == '"') {
                    f += '"';
                    ++i;
                } else {
                    closed = true;
                    break;
                }
            }
            if (!closed)
                return "field " + std::to_string(Count) + ": the quote is not closed on its line";
            while (i < Line.size() && (Line[i] == ' ' || Line[i] == '\t'))
                ++i;
            if (i < Line.size() && Line[i] != Separator)
                return "field " + std::to_string(Count) + ": text after the closing quote";
        } else {
            const auto end = Line.find(Separator, i);
            f.assign(Trim(Line.substr(i, end == std::string_view::npos ? end : end - i)));
            i = end == std::string_view::npos ? Line.size() : end;
        }
        if (i >= Line.size())
            return {};
        // A separator at the very end starts one more, empty field: "1,2," gives three fields.
        ++i; // the separator
    }
}

// A field quoted for a message, cut short so that one bad line cannot flood the terminal, its
// control bytes written as \xHH so that none of them reaches the terminal as a command.
std::string Quoted(std::string_view Field)
{
    constexpr std::size_t limit = 40;
    static const char digits[] = "0123456789ABCDEF";
    std::string s = "'";
    for (const char c : Field.substr(0, limit)) {
        // Plain char may be signed; without the cast, bytes from 0x80 up would be negative and
        // pass for control bytes below 0x20. As it is, UTF-8 text goes through unchanged and the
        // byte 0x1B becomes \x1B.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) {
            s += "\\x";
            s += digits[u >> 4];
            s += digits[u & 0xF];
        } else {
            s += c;
        }
    }
    if (Field.size() > limit)
        s += "...";
    return s + "'";
}

// Which decimal separators a field may use. PointOrComma is decided field by field, so "1.5" and
// "1,5" may stand in the same row.
enum class TDecimal { Point, PointOrComma, Comma };

bool ReadNumber(std::string_view Text, TDecimal Decimal, double& Value)
{
    switch (Decimal) {
    case TDecimal::Point:
        return ParseFloatText(Text, '.', Value);
    case TDecimal::Comma:
        return ParseFloatText(Text, ',', Value);
    case TDecimal::PointOrComma:
        break;
    }
    return ParseFloatText(Text, '.', Value) || ParseFloatText(Text, ',', Value);
}

// Text of digits alone is a column number, so a header name such as "2020" can be reached only by
// its position; "+2" or an empty text is taken as a name.
bool IsColumnNumber(std::string_view Text)
{
    if (Text.empty())
        return false;
    for (const char c : Text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// Collects the rows in a table that belongs to the caller. Layout has to come first, since Row
// looks at Columns to decide whether there is a Z value.
class TTableSink : public TCsvRowSink {
public:
    explicit TTableSink(TPointTable& Table) : FTable(Table) {}
    void Layout(int Columns, const std::vector<std::string>& Names) override
    {
        FTable.Columns = Columns;
        FTable.Names = Names;
    }
    void Row(const double* Values) override
    {
        FTable.X.push_back(Values[0]);
        FTable.Y.push_back(Values[1]);
        if (FTable.Columns == 3)
            FTable.Z.push_back(Values[2]);
    }

private:
    TPointTable& FTable;
};

} // namespace

bool ParseFiniteDouble(std::string_view Text, double& Value)
{
    return ParseFloatText(Text, '.', Value);
}

int ReadCsvRows(std::istream& In, const std::string& SourceName, const TCsvSettings& Settings,
                TCsvRowSink& Sink)
{
    int lineNo = 0;
    int rows = 0;
    bool header = false;
    bool first = true;
    // Always throws, so the code after a call may rely on the condition that was checked.
    auto fail = [&](const std::string& What) {
        throw Exception(SourceName + ", line " + std::to_string(lineNo) + ": " + What);
    };
    if (!Settings.Columns.empty() && Settings.Columns.size() != 2 && Settings.Columns.size() != 3)
        throw Exception(SourceName + ": 2 or 3 columns must be chosen, not " +
                        std::to_string(Settings.Columns.size()));
    try {
        TLineReader reader(In);
        std::string line;
        std::vector<std::string> fields;
        std::size_t count = 0, columns = 0;
        std::vector<std::size_t> chosen; // field positions of the values, in order
        char separator = ',';
        TDecimal decimal = TDecimal::Point;
        while (reader.Next(line)) {
            ++lineNo;
            std::string_view text(line);
            if (lineNo == 1 && text.starts_with("\xEF\xBB\xBF"))
                text.remove_prefix(3);
            text = Trim(text);
            if (text.empty())
                continue;
            if (first) {
                // One semicolon in the first line is enough: "1,5;2" is split there and gives 1.5
                // and 2.
                separator =
                    Settings.DecimalComma || text.find(';') != std::string_view::npos ? ';' : ',';
                decimal = Settings.DecimalComma ? TDecimal::Comma
                          : separator == ';'    ? TDecimal::PointOrComma
                                                : TDecimal::Point;
            }
            if (const std::string error = SplitFields(text, separator, fields, count);
                !error.empty())
                fail(error);
            if (first) {
                first = false;
                columns = count;
                header = true;
                double dummy = 0;
                // One readable field makes the line data. Both conventions are tried whatever the
                // settings say: with DecimalComma a first line "1.5;2.5" is not passed over as a
                // header but goes on as data, where the stricter reading rejects it.
                for (std::size_t i = 0; i < count && header; ++i)
                    header = !ReadNumber(fields[i], TDecimal::PointOrComma, dummy);
                if (Settings.Columns.empty()) {
                    if (count < 2 || count > 3)
                        fail("found " + std::to_string(count) +
                             " field(s); 2 or 3 numeric columns are needed");
                    for (std::size_t i = 0; i < count; ++i)
                        chosen.push_back(i);
                } else {
                    for (const std::string& c : Settings.Columns) {
                        if (IsColumnNumber(c)) {
                            // More than nine digits count as 0 and fail the range test below, so
                            // stoul never meets a number too large for it.
                            const std::size_t n = c.size() > 9 ? 0 : std::stoul(c);
                            if (n < 1 || n > count)
                                fail("there is no column " + c + ": the first line has " +
                                     std::to_string(count) + " field(s)");
                            chosen.push_back(n - 1);
                            continue;
                        }
                        if (!header)
                            fail("column " + Quoted(c) +
                                 " is chosen by name, but the first line is not a header");
                        std::size_t k = 0;
                        while (k < count && fields[k] != c)
                            ++k;
                        if (k == count)
                            fail("the header has no column " + Quoted(c));
                        chosen.push_back(k);
                    }
                }
                std::vector<std::string> names;
                if (header)
                    for (const std::size_t k : chosen)
                        names.push_back(fields[k]);
                // A first line that holds data does not stop here: it falls through and becomes
                // the first row.
                Sink.Layout(static_cast<int>(chosen.size()), names);
                if (header)
                    continue;
            } else if (count != columns) {
                fail("found " + std::to_string(count) + " field(s), but the first row has " +
                     std::to_string(columns));
            }
            // The array lives for this turn only, so a sink must copy the values it wants to keep.
            double v[3] = {0, 0, 0};
            for (std::size_t i = 0; i < chosen.size(); ++i) {
                const std::string& f = fields[chosen[i]];
                if (!ReadNumber(f, decimal, v[i]))
                    fail("field " + std::to_string(chosen[i] + 1) + " " + Quoted(f) +
                         " is not a finite number");
            }
            // Tested before the row is delivered, so the int that is returned cannot overflow.
            if (rows == INT_MAX)
                fail("too many rows");
            Sink.Row(v);
            ++rows;
        }
    } catch (const std::bad_alloc&) {
        // The line and the fields are gone by now, which leaves room for the message.
        throw Exception("Not enough memory to read " + SourceName + " (after line " +
                        std::to_string(lineNo) + ")");
    }
    // Must come before the test for no rows, or a read that breaks at the start would be reported
    // as an empty input. Only bad() is asked, because reaching the end also sets the fail state.
    if (In.bad())
        throw Exception(SourceName + ": read error after line " + std::to_string(lineNo));
    if (rows == 0)
        throw Exception(SourceName + ": no data rows to cluster" +
                        (first ? " (the input is empty)" : " (only a header line)"));
    return rows;
}

TPointTable ReadPointsCsv(std::istream& In, const std::string& SourceName,
                          const TCsvSettings& Settings)
{
    TPointTable table;
    TTableSink sink(table);
    ReadCsvRows(In, SourceName, Settings, sink);
    return table;
}

} // namespace vorn
