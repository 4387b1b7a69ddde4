// Feeds arbitrary text to the CSV reader. An accepted text gives as many values per row as
// columns were chosen (two or three), at least one row, no more rows than the text has lines,
// input row numbers that rise, and only finite values; a refused text raises the reader's
// error naming the source.
//
// Lines at the very start that begin with '%' choose the reader's settings instead of being
// read: "%comma" for the decimal comma, "%column X" for one more chosen column (two or three
// of them, or they are left out), "%delimiter ," / ";" / "t" / "b" for a forced separator,
// "%header yes" / "%header no", "%skip" for leaving out rows with gaps.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/SysUtils.h"
#include "reader/VornCsvReader.h"

using namespace vorn;

namespace {

const std::string Source = "fuzz-input.csv";

[[noreturn]] void Fail(const std::string& What)
{
    std::fprintf(stderr, "csv fuzz: %s\n", What.c_str());
    std::abort();
}

// Takes the settings lines off the front of Text.
TCsvOptions TakeSettings(std::string_view& Text)
{
    TCsvOptions Options;
    Options.MinColumns = 2;
    Options.MaxColumns = 3;
    while (!Text.empty() && Text.front() == '%') {
        const std::size_t End = Text.find('\n');
        const std::string_view Line = Text.substr(1, End == std::string_view::npos ? End : End - 1);
        Text.remove_prefix(End == std::string_view::npos ? Text.size() : End + 1);
        if (Line == "comma")
            Options.DecimalComma = true;
        else if (Line == "skip")
            Options.SkipMissing = true;
        else if (Line == "header yes")
            Options.Header = TCsvHeaderRule::Yes;
        else if (Line == "header no")
            Options.Header = TCsvHeaderRule::No;
        else if (Line.starts_with("column "))
            Options.Columns.emplace_back(Line.substr(7));
        else if (Line.starts_with("delimiter ") && Line.size() == 11) {
            Options.SeparatorGiven = true;
            const char c = Line[10];
            Options.Separator = c == ';'   ? TCsvSeparator::Semicolon
                                : c == 't' ? TCsvSeparator::Tab
                                : c == 'b' ? TCsvSeparator::Blanks
                                           : TCsvSeparator::Comma;
        }
    }
    // The front-end takes 2 or 3 chosen columns; its command line refuses any other count.
    if (Options.Columns.size() < 2 || Options.Columns.size() > 3)
        Options.Columns.clear();
    return Options;
}

// Collects what the reader delivers and checks the order of the calls.
class TCheckingSink : public TCsvRowSink {
public:
    void Layout(int AColumns, const std::vector<std::string>& Names) override
    {
        if (Layouts++ != 0)
            Fail("Layout called twice");
        if (Rows != 0)
            Fail("Layout after a row");
        Columns = AColumns;
        if (Columns != 2 && Columns != 3)
            Fail("Layout with " + std::to_string(Columns) + " columns");
        if (!Names.empty() && static_cast<int>(Names.size()) != Columns)
            Fail("header names for another number of columns");
    }
    void Row(const double* Row, std::int64_t InputRow) override
    {
        if (Layouts == 0)
            Fail("a row before the layout");
        if (InputRow <= LastRow)
            Fail("row numbers that do not rise");
        LastRow = InputRow;
        for (int i = 0; i < Columns; ++i)
            if (!std::isfinite(Row[i]))
                Fail("a value that is not finite");
        ++Rows;
    }
    int Layouts = 0;
    int Columns = 0;
    std::int64_t Rows = 0;
    std::int64_t LastRow = -1;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    std::string_view Rest(reinterpret_cast<const char*>(Data), Size);
    const TCsvOptions Options = TakeSettings(Rest);
    const std::string Text(Rest);

    TCheckingSink Sink;
    TCsvReadResult Result;
    try {
        std::istringstream In(Text);
        TCsvStreamSource Stream(In);
        TCsvReader Reader(Stream, Source, Options);
        Result = Reader.Read(Sink);
    } catch (const Exception& E) {
        if (E.Message().find(Source) == std::string::npos)
            Fail("an error that does not name its source: " + E.Message());
        return 0;
    }
    if (Result.Rows != Sink.Rows || Sink.Rows == 0)
        Fail(std::to_string(Sink.Rows) + " rows accepted");
    if (!Options.Columns.empty() && Options.Columns.size() != std::size_t(Sink.Columns))
        Fail("another number of columns than chosen");
    if (Result.Skipped != 0 && !Options.SkipMissing)
        Fail("rows left out without being asked to");
    // Every row comes from a line of its own, whichever line end the text uses.
    std::int64_t Lines = 1;
    for (const char c : Text)
        Lines += c == '\n' || c == '\r';
    if (Sink.Rows + Result.Skipped > Lines || Sink.LastRow >= Lines)
        Fail(std::to_string(Sink.Rows) + " rows from " + std::to_string(Lines) + " lines");
    return 0;
}
