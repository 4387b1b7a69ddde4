// Files as R, pandas and numpy write them (tests/reader/data, made by make_fixtures.py), read
// with every setting detected, against what an independent reader found in each: the same
// columns by name, the same rows with their input numbers, the same values to the last bit.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/reader/CsvReaderSupport.h"

namespace {

using namespace vorn;
using vorn::test::TReadRows;

// What one ".expected" file holds. Numbers and Rows run in parallel: Numbers[i] is the input
// number of the row whose values are in Rows[i]. Names is empty for a file without column names.
struct TExpected {
    std::vector<std::string> Names;
    std::vector<std::int64_t> Numbers;
    std::vector<std::vector<double>> Rows;
};

// Empty fields between tabs are kept, so "a", tab, tab, "b" gives three fields. A tab at the very
// end adds no empty field after it, and an empty line gives none at all.
std::vector<std::string> SplitTabs(const std::string& Line)
{
    std::vector<std::string> out;
    std::string field;
    std::istringstream in(Line);
    while (std::getline(in, field, '\t'))
        out.push_back(field);
    return out;
}

TExpected ReadExpected(const std::string& Path)
{
    TExpected e;
    std::ifstream in(Path);
    std::string line;
    std::getline(in, line);
    std::vector<std::string> names = SplitTabs(line);
    // The first heading stands above the row numbers and is no column name. If it is the only one,
    // Names stays empty.
    e.Names.assign(names.begin() + 1, names.end());
    while (std::getline(in, line)) {
        const std::vector<std::string> f = SplitTabs(line);
        // The first field is the row's number in the input, and the values start at index 1.
        e.Numbers.push_back(std::stoll(f[0]));
        std::vector<double> row;
        for (std::size_t i = 1; i < f.size(); ++i)
            row.push_back(std::strtod(f[i].c_str(), nullptr));
        e.Rows.push_back(row);
    }
    return e;
}

// SkipMissing is set just for the fixtures with gaps; the others must read without leaving a row
// out.
struct TFixture {
    const char* File;
    bool SkipMissing = false;
};

class CsvFixture : public ::testing::TestWithParam<TFixture> {};

TEST_P(CsvFixture, EveryRowAndValueAsTheIndependentReaderFoundThem)
{
    const std::string dir = READER_DATA_DIR;
    const std::string file = GetParam().File;
    // "pandas_tab.tsv" becomes "pandas_tab", so its answers are looked up in "pandas_tab.expected"
    // in the same directory.
    const std::string stem = file.substr(0, file.rfind('.'));
    const TExpected expected = ReadExpected(dir + "/" + stem + ".expected");
    // With no expected rows, the comparison at the end would have nothing to check.
    ASSERT_FALSE(expected.Rows.empty());

    // Binary mode hands the reader the line ends as they are in the file, with no translation on
    // the way.
    std::ifstream in(dir + "/" + file, std::ios::binary);
    ASSERT_TRUE(in) << file;
    TCsvStreamSource source(in);
    TCsvOptions options;
    options.SkipMissing = GetParam().SkipMissing;
    TReadRows rows;
    // The constructor is inside the block as well, so an error from either step is reported with
    // its message.
    try {
        TCsvReader reader(source, file, options);
        reader.Read(rows);
    } catch (const Exception& e) {
        FAIL() << e.Message();
    }
    if (expected.Names.empty())
        EXPECT_TRUE(rows.Names.empty());
    else
        EXPECT_EQ(rows.Names, expected.Names);
    EXPECT_EQ(rows.Numbers, expected.Numbers);
    // The loop indexes both lists with one counter, so the sizes must agree before it starts. The
    // values are then compared with ==, without a tolerance.
    ASSERT_EQ(rows.Rows.size(), expected.Rows.size());
    for (std::size_t r = 0; r < rows.Rows.size(); ++r)
        EXPECT_EQ(rows.Rows[r], expected.Rows[r]) << file << ", row " << r;
}

INSTANTIATE_TEST_SUITE_P(
    AsOtherToolsWriteThem, CsvFixture,
    ::testing::Values(TFixture{"pandas_index.csv"}, TFixture{"pandas_noindex.csv"},
                      TFixture{"pandas_array.csv"}, TFixture{"pandas_array_noindex.csv"},
                      TFixture{"pandas_noheader.csv"}, TFixture{"pandas_missing.csv", true},
                      TFixture{"pandas_semicolon.csv"}, TFixture{"pandas_tab.tsv"},
                      TFixture{"pandas_quoted.csv"}, TFixture{"numpy_blanks.txt"},
                      TFixture{"numpy_comment.txt"}, TFixture{"numpy_header.csv"},
                      TFixture{"r_rownames.csv"}, TFixture{"r_norownames.csv"},
                      TFixture{"r_missing.csv", true}, TFixture{"r_csv2.csv"},
                      TFixture{"r_table.txt"}, TFixture{"r_padded.csv"}, TFixture{"r_years.csv"},
                      TFixture{"r_mtcars.csv"}),
    [](const auto& Info) {
        // A test name may hold only letters, digits and underscores, so "r_years.csv" becomes
        // "r_years_csv". The names must also differ from each other.
        std::string name = Info.param.File;
        for (char& c : name)
            if (c == '.')
                c = '_';
        return name;
    });

} // namespace
