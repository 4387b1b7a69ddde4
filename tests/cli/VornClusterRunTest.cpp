// The front-end run in-process: options, input, settings, reports and pictures.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "CliTestSupport.h"
#include "platform/core/System.h"

namespace {

using namespace vorn::clitest;
using ClusterRun = CliFixture;

// Drives the command line through RunCli and checks the exit status, standard output and standard
// error of each run. Input comes from files written into the fixture's folder, from standard
// input, from the iris data or from seeded random points; results are read back from the CSV, JSON
// or text report. For JSON, CollectLeaves flattens the cluster tree into pairs of row index and
// coordinates, because the order of the leaves follows the tree and not the input. Where two runs
// are compared, the values that depend on the clock are fixed by a seed or removed first.
TEST_F(ClusterRun, HelpListsEveryOption)
{
    const auto r = RunCli({"--help"});
    EXPECT_EQ(r.Status, 0);
    EXPECT_TRUE(r.Err.empty());
    // The list mixes option names with value names and phrases from the explanations, so help that
    // keeps the options but loses their descriptions fails too.
    for (const char* opt : {"--iris",
                            "--delimiter",
                            "--header",
                            "--skip-missing",
                            "--init",
                            "--restarts",
                            "--random",
                            "--method",
                            "--distance",
                            "--linkage",
                            "--linkage-points",
                            "weighted",
                            "centroid",
                            "--clusters",
                            "--max-iterations",
                            "--lambda",
                            "--qt-min-count",
                            "--qt-max-diameter",
                            "--3d",
                            "--seed",
                            "--json",
                            "--csv",
                            "--png",
                            "--size",
                            "--centers",
                            "--centroids",
                            "--no-bounds",
                            "--columns",
                            "--standardize",
                            "--decimal-comma",
                            "--with-input",
                            "--no-indices",
                            "--fill",
                            "--linkage-matrix",
                            "--newick",
                            "median linkage",
                            "at least one merge",
                            "negative distances",
                            "silhouette",
                            "inertia",
                            "Examples:",
                            "squared-euclidean",
                            "chebyshev",
                            "ward",
                            "hierarchical"})
        EXPECT_NE(r.Out.find(opt), std::string::npos) << opt;
}

// Each bad command line or file must end with status 2, an empty standard output and exactly one
// line on standard error that contains the expected text.
TEST_F(ClusterRun, BadInputFailsWithOneMessageAndNoOutput)
{
    const std::string good = WriteFile("good.csv", TwoGroups);
    struct Case {
        const char* Name;
        std::vector<std::string> Args;
        std::string Csv;      // written to bad.csv when not empty
        const char* Expected; // part of the message
    };
    const std::vector<Case> cases = {
        {"missing file", {Path("none.csv")}, "", "none.csv': No such file"},
        {"directory", {Dir.path().toStdString()}, "", "is a directory"},
        {"no input", {"--json"}, "", "no input"},
        {"two inputs", {good, "--iris", "1"}, "", "more than one input"},
        {"unknown option", {good, "--colour"}, "", "--colour"},
        {"unknown method", {good, "--method", "dbscan"}, "", "dbscan"},
        {"unknown distance", {good, "--distance", "cosine"}, "", "cosine"},
        {"unknown linkage", {good, "--linkage", "mean"}, "", "mean"},
        {"a linkage over all points between members",
         {good, "--method", "hierarchical", "--linkage", "median"},
         "",
         "--linkage median needs --linkage-points all"},
        {"unknown linkage points", {good, "--linkage-points", "some"}, "", "some"},
        {"ward over all points in another geometry",
         {good, "--linkage", "ward", "--linkage-points", "all", "--distance", "manhattan"},
         "",
         "--linkage ward with --linkage-points all needs --distance euclidean"},
        {"iris mapping out of range", {"--iris", "5"}, "", "--iris"},
        {"clusters not a number", {good, "--clusters", "many"}, "", "many"},
        {"missing value", {good, "--clusters"}, "", "--clusters needs a value"},
        {"bad size", {good, "--png", "x.png", "--size", "800"}, "", "--size"},
        {"zero lambda", {good, "--lambda", "0"}, "", "Minkowski Lambda cannot be zero"},
        {"negative zero lambda", {good, "--lambda", "-0"}, "", "Minkowski Lambda cannot be zero"},
        {"lambda zero as a Single",
         {good, "--lambda", "1e-50"},
         "",
         "--lambda 1e-50: Minkowski Lambda cannot be zero"},
        {"text field", {}, "1,2\n3,4\n5,abc\n", "line 3"},
        {"nan field", {}, "1,2\nnan,4\n", "line 2"},
        {"infinite field", {}, "1,2\n3,1e999\n", "line 2"},
        {"empty field", {}, "1,2\n3,\n", "line 2"},
        {"decimal point in a decimal-comma file",
         {"--decimal-comma"},
         "1;2\n3.5;4\n",
         "line 2: field 1 '3.5'"},
        {"comma field in a comma file", {}, "1,2\n\"3,5\",4\n", "line 2: field 1 '3,5'"},
        {"doubled sign", {}, "1,2\n+-3,4\n", "line 2: field 1 '+-3'"},
        {"quote not closed", {}, "1,2\n\"3,4\n", "line 2: field 1: the quote is not closed"},
        {"empty input", {}, "\n\n", "no data rows to cluster (the input is empty)"},
        {"header only", {}, "x,y\n", "no data rows to cluster (only a header line)"},
        {"column beyond the row", {"--columns", "1,4"}, "1,2,3\n", "there is no column 4"},
        {"column name without header", {"--columns", "x,y"}, "1,2\n", "not a header"},
        {"unknown column name", {"--columns", "x,w"}, "x,y\n1,2\n", "no column 'w'"},
        {"one column chosen", {"--columns", "1"}, "1,2\n", "--columns needs 2 or 3 columns"},
        {"text in a chosen column", {"--columns", "1,3"}, "1,a,b\n", "field 3 'b'"},
        {"doubled sign in an option",
         {good, "--clusters", "+-3"},
         "",
         "--clusters needs an integer"},
        {"doubled sign in lambda", {good, "--lambda", "+-3"}, "", "--lambda needs a finite number"},
        {"tiny lambda is zero",
         {good, "--lambda", "1e-5000"},
         "",
         "Minkowski Lambda cannot be zero"},
        {"help with a value", {"--help=1"}, "", "--help takes no value"},
        {"qt beyond memory",
         {"--random", "300000", "--method", "qt"},
         "",
         "Not enough memory to cluster 300000 points"},
        {"with-input without csv", {good, "--with-input"}, "", "--with-input needs --csv"},
        {"columns of the iris", {"--iris", "1", "--columns", "1,2"}, "", "--columns"},
        {"unknown fill", {good, "--png", "x.png", "--fill", "all"}, "", "--fill"},
        {"control bytes shown escaped", {}, "1,2\n3,a\x1b[2J\n", "'a\\x1B[2J'"},
        {"control bytes of an option value shown escaped",
         {good, "--method", "k\x1b[2J\nx"},
         "",
         "'k\\x1B[2J\\x0Ax'"},
        {"control bytes of a file name shown escaped",
         {"/no/such\n\x1b[31m.csv"},
         "",
         "'/no/such\\x0A\\x1B[31m.csv'"},
        {"no random points", {"--random", "0"}, "", "--random must be between 1 and"},
        {"more columns", {}, "x,y\n1,2\n\n3,4,5\n", "line 4"},
        {"fewer columns", {}, "1,2,3\n4,5\n", "line 2"},
        {"one column", {}, "1\n2\n", "line 1"},
        {"four columns", {}, "1,2,3,4\n", "line 1"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.Args;
        // The file goes in front of the case's own options. Cases without text bring their own
        // input or, like "no input", test its absence.
        if (!c.Csv.empty())
            args.insert(args.begin(), WriteFile("bad.csv", c.Csv));
        const auto r = RunCli(args);
        EXPECT_EQ(r.Status, 2) << c.Name;
        // A failing run must not leave half a report for a program that reads its output.
        EXPECT_TRUE(r.Out.empty()) << c.Name << ": " << r.Out;
        EXPECT_NE(r.Err.find(c.Expected), std::string::npos) << c.Name << ": " << r.Err;
        // This also proves the escaping: the method value with a raw line feed in it would split
        // the message into two lines if it were printed as given.
        EXPECT_EQ(Lines(r.Err).size(), 1u) << c.Name << ": " << r.Err;
    }
}

TEST_F(ClusterRun, CsvKeepsInputOrderAndHeaderIsNotCounted)
{
    const auto r = RunCli(
        {WriteFile("in.csv", TwoGroups), "--method", "hierarchical", "--clusters", "2", "--csv"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_TRUE(r.Err.empty()) << r.Err;
    const auto lines = Lines(r.Out);
    // One header line and one line for each of the five rows.
    ASSERT_EQ(lines.size(), 6u) << r.Out;
    EXPECT_EQ(lines[0], "row,cluster");
    std::vector<std::string> cluster;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const auto comma = lines[i].find(',');
        ASSERT_NE(comma, std::string::npos);
        EXPECT_EQ(lines[i].substr(0, comma), std::to_string(i - 1));
        cluster.push_back(lines[i].substr(comma + 1));
    }
    // The groups alternate in the input: rows 0, 2 and 4 lie near the origin, rows 1 and 3 near
    // (100, 100). Which group gets number 0 is left open, so rows are compared with each other and
    // not with fixed numbers.
    EXPECT_EQ(cluster[0], cluster[2]);
    EXPECT_EQ(cluster[0], cluster[4]);
    EXPECT_EQ(cluster[1], cluster[3]);
    EXPECT_NE(cluster[0], cluster[1]);
    // Together the two numbers must be exactly 0 and 1, so numbering starts at zero and leaves no
    // gap.
    EXPECT_EQ((std::set<std::string>{cluster[0], cluster[1]}), (std::set<std::string>{"0", "1"}));
}

TEST_F(ClusterRun, SemicolonsAndStandardInputReadTheSamePoints)
{
    const auto fromFile = RunCli(
        {WriteFile("in.csv", TwoGroups), "--method", "hierarchical", "--clusters", "2", "--json"});
    // The same five points in the same order, but with semicolons, CRLF line ends and an
    // upper-case header, to show that neither the separator nor the line end reaches the values.
    const auto fromStdin = RunCli({"-", "--method", "hierarchical", "--clusters", "2", "--json"},
                                  "X;Y\r\n0;0\r\n100;100\r\n1;0\r\n101;100\r\n0;1\r\n");
    ASSERT_EQ(fromFile.Status, 0) << fromFile.Err;
    ASSERT_EQ(fromStdin.Status, 0) << fromStdin.Err;
    auto a = ParseJson(fromFile.Out);
    auto b = ParseJson(fromStdin.Out);
    // Everything but the time, the seed drawn from the clock and the header's spelling.
    for (const char* key : {"elapsedMs", "seed", "columns"}) {
        a.remove(QString::fromLatin1(key));
        b.remove(QString::fromLatin1(key));
    }
    // Compares the whole objects, so a key added to the report that varies between runs has to be
    // removed above as well.
    EXPECT_EQ(a, b);
}

TEST_F(ClusterRun, JsonLeavesCarryTheirRowAndExactCoordinates)
{
    // Values whose shortest text differs from a fixed-precision print.
    const std::string csv = "0.1,0.2,0.3\n2.2250738585072014e-308,123456.789,-7\n"
                            "1e+300,-0.000123,5e-324\n"
                            "1e-400,-1e-400,4\n"; // below the double range: zero
    // No --3d is given: three columns in the file are enough to make the points three-dimensional.
    const auto r = RunCli({WriteFile("in.csv", csv), "--method", "hierarchical", "--json"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    const auto json = ParseJson(r.Out);
    for (const char* key : {"elapsedMs", "daviesBouldin", "dunn", "rootCenter", "clusters"})
        EXPECT_TRUE(json.contains(key)) << key;
    EXPECT_EQ(json["rootCenter"].toArray().size(), 3);
    std::vector<std::pair<int, QJsonArray>> leaves;
    for (const auto& c : json["clusters"].toArray()) {
        // Hierarchical clustering places each point, so no top-level entry may be the one for
        // unplaced points.
        EXPECT_FALSE(c.toObject()["unclustered"].toBool());
        CollectLeaves(c.toObject(), leaves);
    }
    ASSERT_EQ(leaves.size(), 4u);
    // In input order, so a leaf's index picks its row. The values include the smallest normal
    // double and the smallest subnormal one, which a print with too few digits would change.
    const double expected[4][3] = {{0.1, 0.2, 0.3},
                                   {2.2250738585072014e-308, 123456.789, -7},
                                   {1e300, -0.000123, 5e-324},
                                   {0, 0, 4}};
    for (const auto& [index, center] : leaves) {
        // ASSERT and not EXPECT, because index is used to address the array below.
        ASSERT_GE(index, 0);
        ASSERT_LT(index, 4);
        // Exact equality is intended: the number must survive reading, clustering, printing and
        // parsing without losing a bit.
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(center[k].toDouble(), expected[index][k]) << index << "," << k;
    }
    // Clusters have index −1.
    EXPECT_EQ(json["clusters"].toArray()[0].toObject()["index"].toInt(), -1);
}

TEST_F(ClusterRun, LinkageOverAllPointsReportsTheWholeMergeHistory)
{
    // Points 0, 1, 3 and 10 on a line: single linkage joins at 1, 2 and 7; the leaves are
    // the tree the engine builds from the first merges.
    const std::string csv = "0,0\n1,0\n3,0\n10,0\n";
    const auto r = RunCli({WriteFile("in.csv", csv), "--method", "hierarchical", "--linkage",
                           "single", "--linkage-points", "all", "--clusters", "2", "--json"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    const auto json = ParseJson(r.Out);
    const QJsonArray merges = json["merges"].toArray();
    ASSERT_EQ(merges.size(), 3);
    // Each row holds the two merged ids, the height and the number of points. Ids 0 to 3 are the
    // points and merge i creates id 4 + i. Points 0 and 1 join at 1 into id 4; point 2 at x = 3 is
    // 2 away from x = 1, giving id 5 with 3 points; point 3 at x = 10 is 7 away from x = 3, which
    // makes 4 points.
    const double expected[3][4] = {{0, 1, 1, 2}, {2, 4, 2, 3}, {3, 5, 7, 4}};
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(merges[i].toArray()[k].toDouble(), expected[i][k]) << i << "," << k;
    // The tree stops at the two clusters asked although the history above goes on to the third
    // merge.
    EXPECT_EQ(json["clusters"].toArray().size(), 2);
    // Ward measures the session's Euclidean geometry itself: the height of two points is
    // their distance.
    const auto w = RunCli({WriteFile("in.csv", csv), "--method", "hierarchical", "--linkage",
                           "ward", "--linkage-points", "all", "--json"});
    ASSERT_EQ(w.Status, 0) << w.Err;
    // Row 0, column 2 is the height of the first merge, that of the points at 0 and 1; a squared
    // or halved variance would need another scale.
    EXPECT_EQ(ParseJson(w.Out)["merges"].toArray()[0].toArray()[2].toDouble(), 1.0);
    // Between members there is no history to report.
    const auto m = RunCli({WriteFile("in.csv", csv), "--method", "hierarchical", "--json"});
    // The key is left out altogether, not written as an empty array.
    EXPECT_FALSE(ParseJson(m.Out).contains("merges"));
}

TEST_F(ClusterRun, IrisMappingsPutTheColumnsOnTheAxes)
{
    struct Case {
        std::vector<std::string> Args;
        double X, Y, Z; // the first iris line, 5.1,3.5,1.4,0.2
    };
    // Mapping 2 takes the third and fourth columns, 1.4 and 0.2, and with --3d adds the first,
    // 5.1, as the depth. Without --3d the third coordinate is reported as 0.
    const std::vector<Case> cases = {
        {{"--iris", "2"}, 1.4, 0.2, 0},
        {{"--iris", "2", "--3d"}, 1.4, 0.2, 5.1},
        {{"--iris", "4", "--3d"}, 5.1, 1.4, 0.2},
        {{"--iris", "0", "--3d"}, 5.1, 3.5, 1.4},
    };
    for (const auto& c : cases) {
        auto args = c.Args;
        args.insert(args.end(), {"--json", "--seed", "3"});
        const auto r = RunCli(args);
        ASSERT_EQ(r.Status, 0) << r.Err;
        std::vector<std::pair<int, QJsonArray>> leaves;
        for (const auto& n : ParseJson(r.Out)["clusters"].toArray())
            CollectLeaves(n.toObject(), leaves);
        // All 150 flowers must be in the tree once flattened, whichever cluster they fell into.
        ASSERT_EQ(leaves.size(), 150u);
        bool found = false;
        for (const auto& [index, center] : leaves) {
            // Only row 0 has known coordinates here; the leaves come in tree order, so it has to
            // be searched for.
            if (index != 0)
                continue;
            found = true;
            EXPECT_EQ(center[0].toDouble(), c.X);
            EXPECT_EQ(center[1].toDouble(), c.Y);
            EXPECT_EQ(center[2].toDouble(), c.Z);
        }
        // Without this check a report lacking row 0 would pass, as the comparisons in the loop
        // would not run.
        EXPECT_TRUE(found);
    }
}

TEST_F(ClusterRun, SeedMakesRandomRunsReproducible)
{
    // One seed has to cover both the drawing of the points and the random start of k-means; if
    // either took the clock, the two outputs could differ.
    const std::vector<std::string> args = {"--random",   "60", "--seed", "42",
                                           "--clusters", "4",  "--csv"};
    const auto a = RunCli(args);
    const auto b = RunCli(args);
    ASSERT_EQ(a.Status, 0) << a.Err;
    EXPECT_EQ(Lines(a.Out).size(), 61u); // a header, then the rows
    EXPECT_EQ(a.Out, b.Out);
    const auto json = ParseJson(RunCli({"--random", "60", "--seed", "42", "--json"}).Out);
    std::vector<std::pair<int, QJsonArray>> leaves;
    for (const auto& n : json["clusters"].toArray())
        CollectLeaves(n.toObject(), leaves);
    ASSERT_EQ(leaves.size(), 60u);
    for (const auto& [index, center] : leaves)
        for (int k = 0; k < 2; ++k) {
            const double v = center[k].toDouble();
            EXPECT_GE(v, 0);
            // Random(1000) gives at most 999, and 999 × 0.005 is 4.995.
            EXPECT_LE(v, 4.995);
        }
}

TEST_F(ClusterRun, RandomPointsAreDrawnAsTheExampleDrawsThem)
{
    // The example draws the 2D cloud (two draws a point), then the 3D cloud (three draws a
    // point), each coordinate Random(1000) × 0.005.
    const int n = 4;
    // The front-end is given the same seed below, so the expected clouds must be drawn here with
    // the same calls in the same order.
    vorn::RandSeed(99);
    // The flat cloud takes the first 8 draws and the deep cloud the next 12. Swapping the two
    // loops would shift the sequence and change both sets of expected values.
    double flat[n][2], deep[n][3];
    for (auto& p : flat)
        for (double& v : p)
            v = static_cast<double>(vorn::Random(1000) * 0.005L);
    for (auto& p : deep)
        for (double& v : p)
            v = static_cast<double>(vorn::Random(1000) * 0.005L);
    // The 3D run has to match the deep cloud, which shows that the front-end makes the 2D draws
    // first even when it reports only the 3D points.
    for (bool threeD : {false, true}) {
        // As many clusters as points, so nothing needs merging and each leaf keeps its own drawn
        // coordinates.
        std::vector<std::string> args = {"--random", std::to_string(n), "--seed",     "99",
                                         "--method", "hierarchical",    "--clusters", "4",
                                         "--json"};
        if (threeD)
            args.push_back("--3d");
        const auto r = RunCli(args);
        ASSERT_EQ(r.Status, 0) << r.Err;
        std::vector<std::pair<int, QJsonArray>> leaves;
        for (const auto& c : ParseJson(r.Out)["clusters"].toArray())
            CollectLeaves(c.toObject(), leaves);
        ASSERT_EQ(leaves.size(), static_cast<std::size_t>(n));
        for (const auto& [index, center] : leaves) {
            ASSERT_GE(index, 0);
            ASSERT_LT(index, n);
            const double* expected = threeD ? deep[index] : flat[index];
            // A flat point has only two expected values; reading a third would run past its row in
            // flat.
            for (int k = 0; k < (threeD ? 3 : 2); ++k)
                EXPECT_EQ(center[k].toDouble(), expected[k]) << threeD << " " << index << "," << k;
        }
    }
}

TEST_F(ClusterRun, QualityThresholdMarksUnplacedRowsMinusOne)
{
    // Rows 0 and 1 are neighbours; rows 2 and 3 are far from everything.
    const std::string in = WriteFile("qt.csv", "0,0\n0.5,0\n1.6,0\n5,0\n");
    const auto r = RunCli({in, "--method", "qt", "--csv"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    // Rows 2 and 3 both get -1, although they are far from each other too: the mark means unplaced
    // and not a shared cluster.
    EXPECT_EQ(r.Out, "row,cluster\n0,0\n1,0\n2,-1\n3,-1\n");
    const auto json = ParseJson(RunCli({in, "--method", "qt", "--json"}).Out);
    const auto clusters = json["clusters"].toArray();
    // One real cluster and, after it, one entry that collects the unplaced rows.
    ASSERT_EQ(clusters.size(), 2);
    EXPECT_TRUE(clusters[1].toObject()["unclustered"].toBool());
    const auto center = clusters[0].toObject()["center"].toArray();
    // The mean of the two placed points: (0 + 0.5) / 2.
    EXPECT_EQ(center[0].toDouble(), 0.25);
    // "unplaced" names the rows the CSV marks -1.
    const auto unplaced = json["unplaced"].toArray();
    ASSERT_EQ(unplaced.size(), 2);
    EXPECT_EQ(unplaced[0].toInt(), 2);
    EXPECT_EQ(unplaced[1].toInt(), 3);
    // These figures belong to k-means, so a QT report leaves the keys out and does not write them
    // as zero.
    EXPECT_FALSE(json.contains("inertia"));
    EXPECT_FALSE(json.contains("passes"));
}

TEST_F(ClusterRun, TextSummaryShowsTheDataDimensionsInSixDigits)
{
    const auto flat = RunCli({WriteFile("in.csv", "0,0\n1,0\n1,1\n100,100\n"), "--method",
                              "hierarchical", "--clusters", "2"});
    ASSERT_EQ(flat.Status, 0) << flat.Err;
    EXPECT_NE(flat.Out.find("4 points, 2 top-level clusters\n"), std::string::npos) << flat.Out;
    // Not the mean of the three points, which would be (0.666667, 0.333333). Each merge takes the
    // midpoint of its two members: (0,0) and (1,0) give (0.5, 0), and that with (1,1) gives (0.75,
    // 0.5). The first two distances are equal, so this also fixes that the earlier pair merges
    // first.
    EXPECT_NE(flat.Out.find(": 3 points, center (0.75, 0.5)\n"), std::string::npos) << flat.Out;
    // A single point is written without the plural s, and coordinates drop trailing zeros.
    EXPECT_NE(flat.Out.find(": 1 point, center (100, 100)\n"), std::string::npos) << flat.Out;
    for (const char* figure : {"\nDavies-Bouldin: ", "\nDunn: ", "\nsilhouette: "})
        EXPECT_NE(flat.Out.find(figure), std::string::npos) << figure;
    // Inertia is a k-means figure and must not appear in a hierarchical summary.
    EXPECT_EQ(flat.Out.find("inertia"), std::string::npos);

    // With one cluster, k-means ends at the plain mean of the points: (1/3, 0, 1/3).
    const auto deep =
        RunCli({WriteFile("in3.csv", "0,0,0\n1,0,0\n0,0,1\n"), "--clusters", "1", "--seed", "1"});
    ASSERT_EQ(deep.Status, 0) << deep.Err;
    // A third in six digits, and three coordinates for three columns.
    EXPECT_NE(deep.Out.find("center (0.333333, 0, 0.333333)\n"), std::string::npos) << deep.Out;
}

TEST_F(ClusterRun, NoIndicesLeavesTheQualityIndicesOut)
{
    const std::string in = WriteFile("in.csv", TwoGroups);
    const auto text = RunCli({in, "--seed", "1", "--no-indices"});
    ASSERT_EQ(text.Status, 0) << text.Err;
    EXPECT_EQ(text.Out.find("Davies-Bouldin"), std::string::npos) << text.Out;
    EXPECT_EQ(text.Out.find("silhouette"), std::string::npos);
    // Inertia stays: --no-indices drops the three quality indices, not the figure that k-means
    // itself minimises.
    EXPECT_NE(text.Out.find("inertia: "), std::string::npos);
    // JSON omits the keys entirely, so a reader has to test for their presence.
    const auto json = ParseJson(RunCli({in, "--seed", "1", "--no-indices", "--json"}).Out);
    for (const char* key : {"daviesBouldin", "dunn", "silhouette"})
        EXPECT_FALSE(json.contains(key)) << key;
    EXPECT_TRUE(json.contains("inertia"));
}

} // namespace

namespace vorn::clitest {
namespace {

// Compares the same seeded run with and without --progress: the progress line goes to standard
// error and must leave the report on standard output as it was.
TEST(ClusterProgress, AForcedLineShowsTheRunAndIsWipedAtTheEnd)
{
    const TRun quiet = RunCli({"--random", "400", "--method", "hierarchical", "--seed", "3"});
    const TRun shown =
        RunCli({"--random", "400", "--method", "hierarchical", "--seed", "3", "--progress"});
    ASSERT_EQ(shown.Status, 0) << shown.Err;
    // The elapsed line differs from run to run, so it is dropped before the two reports are
    // compared.
    auto withoutTime = [](const std::string& Report) {
        std::string kept;
        for (const std::string& line : Lines(Report))
            if (line.rfind("elapsed:", 0) != 0)
                kept += line + "\n";
        return kept;
    };
    EXPECT_EQ(withoutTime(shown.Out), withoutTime(quiet.Out)); // the report is the same
    EXPECT_EQ(quiet.Err, ""); // not a terminal: no line unless forced
    // The leading return lets each update overwrite the one before. Joining 400 points into one
    // cluster takes 399 merges, hence the total.
    EXPECT_NE(shown.Err.find("\rvorncluster: hierarchical: 0 of 399 merges"), std::string::npos)
        << shown.Err;
    // Wiped: the last thing written is a return over blanks.
    ASSERT_FALSE(shown.Err.empty());
    EXPECT_EQ(shown.Err.back(), '\r');
    // A line feed would leave an old progress line standing on the terminal, where the final
    // return could no longer reach it.
    EXPECT_EQ(shown.Err.find('\n'), std::string::npos);

    // When both options are given, --quiet wins over --progress.
    const TRun silenced = RunCli(
        {"--random", "400", "--method", "hierarchical", "--seed", "3", "--progress", "--quiet"});
    EXPECT_EQ(silenced.Err, "");
    // Without --method the run is k-means, which counts passes, as the number of merges has no
    // meaning there.
    const TRun kmeans = RunCli({"--random", "400", "--seed", "3", "--progress"});
    EXPECT_NE(kmeans.Err.find("vorncluster: k-means pass 1, "), std::string::npos) << kmeans.Err;
}

} // namespace
} // namespace vorn::clitest
