// Real data through the front-end: choosing columns, European files, standardizing, the CSV
// report with the input, the warnings, and the figures beside the indices.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "CliTestSupport.h"

namespace {

using namespace vorn::clitest;
using ClusterData = CliFixture;

// The leaves' centres by row, from a JSON report.
std::vector<std::vector<double>> RowPoints(const QJsonObject& Json, std::size_t Rows)
{
    // A row that is in no leaf keeps an empty vector. It then differs from any expected point of
    // three coordinates and cannot pass for a point at the origin.
    std::vector<std::vector<double>> points(Rows);
    for (const auto& [index, center] : AllLeaves(Json)) {
        EXPECT_GE(index, 0);
        // EXPECT_GE records a failure but does not stop, so the index is tested again here before
        // it is used to write into the vector.
        if (index >= 0 && static_cast<std::size_t>(index) < Rows)
            points[static_cast<std::size_t>(index)] = {center[0].toDouble(), center[1].toDouble(),
                                                       center[2].toDouble()};
    }
    return points;
}

// Three numeric columns with a text column, species, in the third place. The tests name columns by
// header or by a number that starts at 1, so 2 is sepal and 4 is petal.
const std::string Flowers = "id,sepal,species,petal\n"
                            "1,5.1,setosa,1.4\n"
                            "2,7.0,versicolor,4.7\n"
                            "3,6.3,virginica,6.0\n";

TEST_F(ClusterData, ColumnsAreChosenByNumberOrNameAndTextColumnsAreLeftOut)
{
    const std::string in = WriteFile("flowers.csv", Flowers);
    struct Case {
        const char* Columns;
        std::vector<std::vector<double>> Expected;
    };
    // The order asked for decides the axes, not the order in the file: "petal,sepal" puts petal on
    // the first axis. A third column fills the third coordinate, which is 0 when only two are
    // chosen. The last case mixes names and a number in one list.
    const std::vector<Case> cases = {
        {"2,4", {{5.1, 1.4, 0}, {7.0, 4.7, 0}, {6.3, 6.0, 0}}},
        {"petal,sepal", {{1.4, 5.1, 0}, {4.7, 7.0, 0}, {6.0, 6.3, 0}}},
        {"sepal,4,id", {{5.1, 1.4, 1}, {7.0, 4.7, 2}, {6.3, 6.0, 3}}},
    };
    for (const auto& c : cases) {
        // The leaves of the hierarchical tree keep the single rows, even when all are merged into
        // one cluster, so the JSON report shows the coordinates just as they were read.
        const auto r = RunCli(
            {in, "--columns", c.Columns, "--method", "hierarchical", "--clusters", "1", "--json"});
        ASSERT_EQ(r.Status, 0) << c.Columns << ": " << r.Err;
        EXPECT_EQ(RowPoints(ParseJson(r.Out), 3), c.Expected) << c.Columns;
    }
}

TEST_F(ClusterData, SemicolonFilesReadDecimalCommas)
{
    struct Case {
        const char* Name;
        std::string Csv;
        std::vector<std::string> Extra;
    };
    // All the spellings below stand for the same two points: "1,5;2,25" is (1.5, 2.25) and
    // "3;-0,5" is (3, -0.5). Only the way of writing them differs.
    const std::vector<std::vector<double>> expected = {{1.5, 2.25, 0}, {3, -0.5, 0}};
    const std::vector<Case> cases = {
        // The first line is data: both of its fields are numbers with a decimal comma.
        {"no header", "1,5;2,25\n3;-0,5\n", {}},
        {"header", "a;b\n1,5;2,25\n3;-0,5\n", {}},
        {"points and commas mixed", "1.5;2,25\n3;-0.5\n", {}},
        {"forced", "1,5;2,25\n3;-0,5\n", {"--decimal-comma"}},
        {"quoted", "\"1,5\";\"2,25\"\n\"3\";\"-0,5\"\n", {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {
            WriteFile("eu.csv", c.Csv), "--method", "hierarchical", "--clusters", "2", "--json"};
        // Only one case adds an option. There the decimal comma is asked for outright on the same
        // text as the first case, and must give the same points as detecting it.
        args.insert(args.end(), c.Extra.begin(), c.Extra.end());
        const auto r = RunCli(args);
        ASSERT_EQ(r.Status, 0) << c.Name << ": " << r.Err;
        EXPECT_EQ(RowPoints(ParseJson(r.Out), 2), expected) << c.Name;
    }
}

TEST_F(ClusterData, OddButValidInputIsRead)
{
    struct Case {
        const char* Name;
        std::string Csv;
        std::vector<std::vector<double>> Expected;
    };
    // A lone CR ends a line, the three kinds of line end may be mixed, and blanks around a quoted
    // field are allowed. 1e-400 is smaller than the smallest double above zero and is read as 0
    // and not refused; a negative zero from -1e-5000 compares equal to 0.
    const std::vector<Case> cases = {
        {"CR line ends", "x,y\r1,2\r3,4\r", {{1, 2, 0}, {3, 4, 0}}},
        {"mixed line ends", "1,2\r\n3,4\n5,6\r", {{1, 2, 0}, {3, 4, 0}, {5, 6, 0}}},
        {"quoted numbers and names",
         "\"x\",\"y\"\n\"1\",\"2\"\n \"3\" , 4\n",
         {{1, 2, 0}, {3, 4, 0}}},
        {"below the double range", "1e-400,-1e-5000\n2,1e-99999999\n", {{0, 0, 0}, {2, 0, 0}}},
    };
    for (const auto& c : cases) {
        // Five clusters are asked of only two or three rows. That must not be an error either.
        const auto r = RunCli(
            {WriteFile("odd.csv", c.Csv), "--method", "hierarchical", "--clusters", "5", "--json"});
        ASSERT_EQ(r.Status, 0) << c.Name << ": " << r.Err;
        EXPECT_EQ(RowPoints(ParseJson(r.Out), c.Expected.size()), c.Expected) << c.Name;
    }
}

TEST_F(ClusterData, StandardizeGivesMeanZeroAndDeviationOne)
{
    // x: 1, 2, 3, 6 has mean 3 and population deviation sqrt(3.5); y is constant.
    const auto r = RunCli({WriteFile("s.csv", "1,7\n2,7\n3,7\n6,7\n"), "--standardize", "--method",
                           "hierarchical", "--clusters", "4", "--json"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    const auto points = RowPoints(ParseJson(r.Out), 4);
    const double sd = std::sqrt(3.5);
    // The distances from the mean 3 are -2, -1, 0 and 3. Their squares add up to 14, and 14 / 4 =
    // 3.5 is the variance; dividing by 3 instead, as for a sample, would fail here.
    const double x[4] = {-2 / sd, -1 / sd, 0, 3 / sd};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(points[i][0], x[i], 1e-15) << i;
        // The constant column has a deviation of 0. Dividing by it would give NaN, so its values
        // have to come out as exactly 0.
        EXPECT_EQ(points[i][1], 0) << i;
    }
}

// Scaling a column must not change its standardized values, even where squaring the numbers leaves
// the range of a double.
TEST_F(ClusterData, StandardizeHoldsForTinyAndHugeMagnitudes)
{
    // 1, 2, 3, 6 times a tiny or a huge factor standardize as 1, 2, 3, 6 do.
    const double sd = std::sqrt(3.5);
    const double x[4] = {-2 / sd, -1 / sd, 0, 3 / sd};
    // The square of 1e-170 would be 1e-340, which becomes 0, and that of 1e200 is infinite, so a
    // plain sum of squares fails both ways. 1e-320 is stored as 2024 of the smallest steps a
    // double has, and the other three as 4048, 6072 and 12144, so the ratios 1, 2, 3, 6 survive
    // exactly.
    for (const char* csv : {"1e-170,7\n2e-170,7\n3e-170,7\n6e-170,7\n",
                            "1e200,-1e300\n2e200,-1e300\n3e200,-1e300\n6e200,-1e300\n",
                            "1e-320,0\n2e-320,0\n3e-320,0\n6e-320,0\n"}) {
        const auto r = RunCli({WriteFile("s.csv", csv), "--standardize", "--method", "hierarchical",
                               "--clusters", "4", "--json"});
        ASSERT_EQ(r.Status, 0) << csv << r.Err;
        const auto points = RowPoints(ParseJson(r.Out), 4);
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_NEAR(points[i][0], x[i], 1e-12) << csv << i;
            EXPECT_EQ(points[i][1], 0) << csv << i;
        }
    }
}

TEST_F(ClusterData, CsvWithInputWritesTheChosenColumnsUnderTheirNames)
{
    const std::string in = WriteFile("flowers.csv", Flowers);
    // One column is given by name and one by number, yet the header must show the file's name for
    // both, in the order asked for.
    const auto named = RunCli({in, "--columns", "petal,2", "--method", "hierarchical", "--clusters",
                               "3", "--csv", "--with-input"});
    ASSERT_EQ(named.Status, 0) << named.Err;
    const auto lines = Lines(named.Out);
    ASSERT_EQ(lines.size(), 4u) << named.Out;
    EXPECT_EQ(lines[0], "row,petal,sepal,cluster");
    // Only the start of the line is compared, because the cluster number after it is not what this
    // test is about.
    EXPECT_TRUE(lines[1].starts_with("0,1.4,5.1,")) << lines[1];
    // The input's 6.0 is written as 6: the value is kept, not its spelling.
    EXPECT_TRUE(lines[3].starts_with("2,6,6.3,")) << lines[3];

    // Without a header: X, Y; with --standardize the values are still the input's.
    const auto plain = RunCli({WriteFile("p.csv", "1,10\n3,30\n"), "--standardize", "--method",
                               "hierarchical", "--clusters", "2", "--csv", "--with-input"});
    ASSERT_EQ(plain.Status, 0) << plain.Err;
    const auto rows = Lines(plain.Out);
    ASSERT_EQ(rows.size(), 3u) << plain.Out;
    EXPECT_EQ(rows[0], "row,X,Y,cluster");
    EXPECT_TRUE(rows[1].starts_with("0,1,10,")) << rows[1];
    // Standardized, both columns would read -1 and 1, as 1 and 3 have mean 2 and deviation 1, and
    // 10 and 30 have mean 20 and deviation 10. Finding 1,10 and 3,30 shows that the report keeps
    // the original values.
    EXPECT_TRUE(rows[2].starts_with("1,3,30,")) << rows[2];
}

TEST_F(ClusterData, UnusedSettingsWarnAndTheRunGoesOn)
{
    const std::string in = WriteFile("in.csv", TwoGroups);
    struct Case {
        std::vector<std::string> Args;
        std::vector<std::string> Warned; // in order
    };
    // The warnings come in a fixed order of the program's own: --linkage is reported before
    // --clusters though it was given after it, and --size after --labels though it was given
    // first. The last case uses all its settings and must stay silent.
    const std::vector<Case> cases = {
        {{"--linkage", "ward"}, {"--linkage"}},
        {{"--method", "qt", "--clusters", "2", "--linkage", "single"}, {"--linkage", "--clusters"}},
        {{"--method", "hierarchical", "--qt-min-count", "2", "--qt-max-diameter", "3"},
         {"--qt-min-count", "--qt-max-diameter"}},
        {{"--method", "qt", "--max-iterations", "3"}, {"--max-iterations"}},
        {{"--centers", "--centroids", "--no-bounds", "--size", "100x100", "--fill", "clusters",
          "--opengl", "--legend", "--labels"},
         {"--centers", "--centroids", "--no-bounds", "--legend", "--labels", "--size", "--fill",
          "--opengl"}},
        {{"--method", "hierarchical", "--linkage", "ward", "--clusters", "2"}, {}},
    };
    for (const auto& c : cases) {
        // With a CSV report no picture is made, which is what leaves the drawing options without a
        // use.
        std::vector<std::string> args = {in, "--seed", "1", "--csv"};
        args.insert(args.end(), c.Args.begin(), c.Args.end());
        const auto r = RunCli(args);
        EXPECT_EQ(r.Status, 0) << r.Err;
        // A header and the five rows: the warnings go to the error stream and the report is still
        // complete.
        EXPECT_EQ(Lines(r.Out).size(), 6u);
        const auto lines = Lines(r.Err);
        ASSERT_EQ(lines.size(), c.Warned.size()) << r.Err;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            // The blank after the name closes it, so a longer option that begins the same way does
            // not match.
            EXPECT_TRUE(lines[i].starts_with("vorncluster: warning: " + c.Warned[i] + " "))
                << lines[i];
        }
    }
}

TEST_F(ClusterData, SilhouetteAndInertiaOfSmallCases)
{
    // Rows 0, 1 and 2, 3 one apart, 3 apart across; row 4 alone far away (it scores 0).
    const std::string in = WriteFile("five.csv", "0,0\n1,0\n4,0\n5,0\n100,0\n");
    const auto h =
        ParseJson(RunCli({in, "--method", "hierarchical", "--clusters", "3", "--json"}).Out);
    // a = 1 for the four; b = 4.5 for the outer two and 3.5 for the inner two.
    const double outer = (4.5 - 1) / 4.5, inner = (3.5 - 1) / 3.5;
    // Row 0 is 4 and 5 away from rows 2 and 3, so b = 4.5; row 1 is 3 and 4 away, so b = 3.5. Rows
    // 2 and 3 mirror them. The lone row adds 0 but still counts in the division by 5.
    EXPECT_NEAR(h["silhouette"].toDouble(), (outer + inner + inner + outer + 0) / 5, 1e-15);
    // Inertia is left out altogether for this method, whereas a silhouette that cannot be
    // computed, as below, is present as null.
    EXPECT_FALSE(h.contains("inertia"));

    const std::string four = WriteFile("four.csv", "0,0\n1,0\n4,0\n5,0\n");
    // One k-means cluster: centre (2.5, 0); 2.5² + 1.5² + 1.5² + 2.5² = 17; no silhouette.
    const auto one = ParseJson(RunCli({four, "--clusters", "1", "--seed", "1", "--json"}).Out);
    EXPECT_EQ(one["inertia"].toDouble(), 17);
    EXPECT_TRUE(one["silhouette"].isNull());
    const auto two = ParseJson(RunCli({four, "--clusters", "2", "--seed", "1", "--json"}).Out);
    ASSERT_EQ(two["clusters"].toArray().size(), 2);
    // The centres are (0.5, 0) and (4.5, 0), each 0.5 away from both of its rows, so the sum is 4
    // * 0.25 = 1.
    EXPECT_EQ(two["inertia"].toDouble(), 1); // four times 0.5²
    // At least the pass that found the clusters and the one that moved nothing.
    EXPECT_GE(two["passes"].toInt(), 2);
    const auto capped = ParseJson(
        RunCli({four, "--clusters", "2", "--seed", "1", "--max-iterations", "1", "--json"}).Out);
    // Stopped by the limit, the run reports the single pass it made, though one more would have
    // been needed to see that nothing moves.
    EXPECT_EQ(capped["passes"].toInt(), 1);
    const auto text = RunCli({four, "--clusters", "2", "--seed", "1", "--max-iterations", "1"});
    EXPECT_NE(text.Out.find("\npasses: 1\n"), std::string::npos) << text.Out;
    // The same four scores as above, now divided by 4, as the lone row is not in this file.
    EXPECT_NEAR(two["silhouette"].toDouble(), (outer + inner + inner + outer) / 4, 1e-15);
}

TEST_F(ClusterData, RowsWithoutFiniteDistancesAreNamedEverywhere)
{
    // Squared distances of 1e40 and more are beyond a float: only the seed's own row finds
    // its centre.
    const std::string in = WriteFile("far.csv", "0,0\n1e20,0\n2e20,0\n");
    // (1e20)² is 1e40, while the largest float is about 3.4e38, so the distance between any two of
    // these rows is infinite. The fixed seed makes each run below start from the same row, so the
    // three reports can be compared.
    const std::vector<std::string> args = {
        in, "--distance", "squared-euclidean", "--clusters", "1", "--seed", "1"};
    // Runs the same arguments with one report format added. An empty string adds nothing and so
    // gives the plain text report.
    auto with = [&](const char* Format) {
        auto a = args;
        if (*Format)
            a.push_back(Format);
        return RunCli(a);
    };
    const auto csv = with("--csv");
    ASSERT_EQ(csv.Status, 0) << csv.Err;
    std::vector<int> missing;
    const auto lines = Lines(csv.Out);
    ASSERT_EQ(lines.size(), 4u);
    for (std::size_t i = 1; i < lines.size(); ++i)
        if (lines[i].ends_with(",-1"))
            missing.push_back(static_cast<int>(i - 1));
    // Which row the seed picks is not assumed, only that the other two are left out. The later
    // checks use the rows found here.
    ASSERT_EQ(missing.size(), 2u) << csv.Out;
    EXPECT_NE(csv.Err.find("warning: 2 of 3 rows are in no cluster"), std::string::npos) << csv.Err;

    const auto json = ParseJson(with("--json").Out);
    std::vector<int> unplaced;
    for (const auto& v : json["unplaced"].toArray())
        unplaced.push_back(v.toInt());
    // The JSON list must hold the same rows in the same ascending order as the CSV lines.
    EXPECT_EQ(unplaced, missing);

    const auto text = with("");
    // The text report gives the count and then the row numbers, counted from 0 as in the other two
    // formats.
    const std::string list = "in no cluster: 2 rows (" + std::to_string(missing[0]) + ", " +
                             std::to_string(missing[1]) + ")\n";
    EXPECT_NE(text.Out.find(list), std::string::npos) << text.Out;
}

TEST_F(ClusterData, AHierarchicalRunThatCannotMergeSaysSo)
{
    struct Case {
        const char* Csv;
        const char* Clusters;
        const char* Warning;
    };
    // Every distance beyond the largest float is infinite, so no merge can take it.
    const Case cases[] = {
        {"1e300,0\n-1e300,0\n", "1",
         "warning: no two points were merged, as no distance between them is finite"},
        {"0,0\n1,0\n1e300,0\n", "1",
         "warning: the merging stopped at 2 clusters instead of 1, as no distance left"},
        {"0,0\n1,0\n1e300,0\n", "2", ""},
    };
    // In the first case no merge is possible. In the second, rows 0 and 1 merge and the far row
    // stays out, so two clusters remain where one was asked for. The third asks for two, reaches
    // them before any infinite distance matters, and has nothing to report.
    for (const Case& c : cases) {
        const auto r = RunCli({WriteFile("inf.csv", c.Csv), "--method", "hierarchical",
                               "--clusters", c.Clusters, "--csv"});
        // Falling short of the number of clusters is only a warning; the status stays 0.
        ASSERT_EQ(r.Status, 0) << c.Csv << r.Err;
        // An empty Warning means that the error stream has to be empty, not merely that no
        // particular text is looked for.
        if (*c.Warning)
            EXPECT_NE(r.Err.find(c.Warning), std::string::npos) << c.Csv << r.Err;
        else
            EXPECT_EQ(r.Err, "") << c.Csv;
    }
}

} // namespace
