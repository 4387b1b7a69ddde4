// Feeds arbitrary text to the batch front-end's CSV reader. An accepted table has two or three
// columns (as many as were chosen), at least one row, as many values in each column as it has
// rows, no more rows than the text has lines, and only finite values; a refused text raises the
// front-end's error naming the source. The row-by-row reader and the table reader agree.
//
// Lines at the very start that begin with '%' choose the reader's settings instead of being
// read: "%comma" for the decimal comma, "%column X" for one more chosen column (two or three
// of them, or they are left out).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/VornPointTable.h"
#include "platform/core/SysUtils.h"

using namespace vorn;

namespace {

const std::string Source = "fuzz-input.csv";

[[noreturn]] void Fail(const std::string& What)
{
    std::fprintf(stderr, "csv fuzz: %s\n", What.c_str());
    std::abort();
}

bool AllFinite(const std::vector<double>& Values)
{
    for (const double v : Values)
        if (!std::isfinite(v))
            return false;
    return true;
}

// Takes the settings lines off the front of Text.
TCsvSettings TakeSettings(std::string_view& Text)
{
    TCsvSettings Settings;
    while (!Text.empty() && Text.front() == '%') {
        const std::size_t End = Text.find('\n');
        const std::string_view Line = Text.substr(1, End == std::string_view::npos ? End : End - 1);
        Text.remove_prefix(End == std::string_view::npos ? Text.size() : End + 1);
        if (Line == "comma")
            Settings.DecimalComma = true;
        else if (Line.starts_with("column "))
            Settings.Columns.emplace_back(Line.substr(7));
    }
    // The reader takes 2 or 3 chosen columns; the command line refuses any other count.
    if (Settings.Columns.size() < 2 || Settings.Columns.size() > 3)
        Settings.Columns.clear();
    return Settings;
}

// Collects what the row-by-row reader delivers and checks the order of the calls.
class TCheckingSink : public TCsvRowSink {
public:
    void Layout(int AColumns, const std::vector<std::string>& Names) override
    {
        if (Layouts++ != 0)
            Fail("Layout called twice");
        if (!Values.empty())
            Fail("Layout after a row");
        Columns = AColumns;
        if (Columns != 2 && Columns != 3)
            Fail("Layout with " + std::to_string(Columns) + " columns");
        if (!Names.empty() && static_cast<int>(Names.size()) != Columns)
            Fail("header names for another number of columns");
    }
    void Row(const double* Row) override
    {
        if (Layouts == 0)
            Fail("a row before the layout");
        Values.insert(Values.end(), Row, Row + Columns);
        ++Rows;
    }
    int Layouts = 0;
    int Columns = 0;
    int Rows = 0;
    std::vector<double> Values;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    std::string_view Rest(reinterpret_cast<const char*>(Data), Size);
    const TCsvSettings Settings = TakeSettings(Rest);
    const std::string Text(Rest);

    std::string TableError;
    TPointTable Table;
    try {
        std::istringstream In(Text);
        Table = ReadPointsCsv(In, Source, Settings);
    } catch (const Exception& E) {
        TableError = E.Message();
        if (TableError.find(Source) == std::string::npos)
            Fail("an error that does not name its source: " + TableError);
    }

    TCheckingSink Sink;
    std::string SinkError;
    int Returned = 0;
    try {
        std::istringstream In(Text);
        Returned = ReadCsvRows(In, Source, Settings, Sink);
    } catch (const Exception& E) {
        SinkError = E.Message();
    }
    if (SinkError != TableError)
        Fail("the two readers disagree: '" + TableError + "' and '" + SinkError + "'");
    if (!TableError.empty())
        return 0;

    const std::size_t Rows = Table.X.size();
    if (Table.Columns != 2 && Table.Columns != 3)
        Fail(std::to_string(Table.Columns) + " columns");
    if (!Settings.Columns.empty() && Settings.Columns.size() != std::size_t(Table.Columns))
        Fail("another number of columns than chosen");
    if (Table.Y.size() != Rows || Table.Z.size() != (Table.Columns == 3 ? Rows : 0))
        Fail("columns of different lengths");
    if (static_cast<std::size_t>(Table.Count()) != Rows || Rows == 0)
        Fail(std::to_string(Rows) + " rows accepted");
    // Every row comes from a line of its own, whichever line end the text uses.
    std::size_t Lines = 1;
    for (const char c : Text)
        Lines += c == '\n' || c == '\r';
    if (Rows > Lines)
        Fail(std::to_string(Rows) + " rows from " + std::to_string(Lines) + " lines");
    if (!AllFinite(Table.X) || !AllFinite(Table.Y) || !AllFinite(Table.Z))
        Fail("a value that is not finite");

    if (Returned != Sink.Rows || std::size_t(Sink.Rows) != Rows || Sink.Columns != Table.Columns)
        Fail("the row reader delivered another shape");
    for (std::size_t r = 0; r < Rows; ++r) {
        const double* Row = Sink.Values.data() + r * std::size_t(Sink.Columns);
        const bool Same = Row[0] == Table.X[r] && Row[1] == Table.Y[r] &&
                          (Table.Columns == 2 || Row[2] == Table.Z[r]);
        if (!Same)
            Fail("the row reader delivered other values in row " + std::to_string(r + 1));
    }
    return 0;
}
