// The CSV reader through its own interface: what a sink receives, and the errors no option
// check stands in front of.
#include <gtest/gtest.h>

#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "cli/VornPointTable.h"
#include "platform/core/SysUtils.h"

namespace {

using namespace vorn;

// Gives the message of the Exception that reading Csv raises, or an empty string when the read
// succeeds, so a comparison with a non-empty message also fails if nothing is raised.
std::string ErrorOf(const std::string& Csv, const TCsvSettings& Settings)
{
    std::istringstream in(Csv);
    try {
        ReadPointsCsv(in, "in.csv", Settings);
    } catch (const Exception& e) {
        return e.Message();
    }
    return {};
}

TEST(PointTable, ChosenColumnsComeInTheirOrderWithTheirNames)
{
    std::istringstream in("a;b;c\n1;2,5;x\n4;5;y\n");
    TCsvSettings settings;
    // "b" is found by its header and "1" by its position counted from one, so b fills X and a
    // fills Y. The text in column c does no harm, as c is not chosen.
    settings.Columns = {"b", "1"};
    const TPointTable t = ReadPointsCsv(in, "in.csv", settings);
    EXPECT_EQ(t.Columns, 2);
    EXPECT_EQ(t.Names, (std::vector<std::string>{"b", "a"}));
    // With semicolons between the fields, "2,5" is read as 2.5.
    EXPECT_EQ(t.X, (std::vector<double>{2.5, 5}));
    EXPECT_EQ(t.Y, (std::vector<double>{1, 4}));
    EXPECT_TRUE(t.Z.empty());
}

TEST(PointTable, ColumnCountsOutsideTwoOrThreeAreRefused)
{
    for (const std::vector<std::string>& columns :
         {std::vector<std::string>{"1"}, std::vector<std::string>{"1", "2", "3", "4"}}) {
        TCsvSettings settings;
        settings.Columns = columns;
        EXPECT_EQ(ErrorOf("1,2,3,4\n", settings),
                  "in.csv: 2 or 3 columns must be chosen, not " + std::to_string(columns.size()));
    }
}

TEST(PointTable, RunningOutOfMemoryIsNamed)
{
    struct TFullSink : TCsvRowSink {
        void Layout(int, const std::vector<std::string>&) override {}
        void Row(const double*) override { throw std::bad_alloc(); }
    } sink;
    std::istringstream in("1,2\n3,4\n");
    try {
        ReadCsvRows(in, "in.csv", {}, sink);
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Not enough memory to read in.csv (after line 1)");
    }
}

} // namespace
