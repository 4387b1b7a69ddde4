// Feeds arbitrary text to the batch front-end's CSV reader. An accepted table has two or three
// columns, as many values in each as it has rows, no more rows than the text has lines, and
// only finite values; a refused text raises the front-end's error naming the source.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    const std::string Text(reinterpret_cast<const char*>(Data), Size);
    std::istringstream In(Text);
    TPointTable Table;
    try {
        Table = ReadPointsCsv(In, Source);
    } catch (const Exception& E) {
        if (E.Message().find(Source) == std::string::npos)
            Fail("an error that does not name its source: " + E.Message());
        return 0;
    }
    const std::size_t Rows = Table.X.size();
    if (Table.Columns != 2 && Table.Columns != 3)
        Fail(std::to_string(Table.Columns) + " columns");
    if (Table.Y.size() != Rows || Table.Z.size() != (Table.Columns == 3 ? Rows : 0))
        Fail("columns of different lengths");
    if (static_cast<std::size_t>(Table.Count()) != Rows)
        Fail("Count is not the number of rows");
    // Every row comes from a line of its own, whichever line end the text uses.
    std::size_t Lines = 1;
    for (const char c : Text)
        Lines += c == '\n' || c == '\r';
    if (Rows > Lines)
        Fail(std::to_string(Rows) + " rows from " + std::to_string(Lines) + " lines");
    if (!AllFinite(Table.X) || !AllFinite(Table.Y) || !AllFinite(Table.Z))
        Fail("a value that is not finite");
    return 0;
}
