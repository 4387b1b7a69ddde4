// Files as other tools write them, through the front-end: the reading options, the notes on
// standard error (which never change the exit status) and the input's row numbers in every
// report when rows are left out.
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>

#include <string>
#include <vector>

#include "CliTestSupport.h"

namespace {

using namespace vorn::clitest;

class ClusterReading : public CliFixture {};

TEST_F(ClusterReading, LeftOutRowsKeepTheRowNumbersOfTheOthers)
{
    // Rows 1 and 3 have gaps; 0, 2, 4, 5 are read and reported under their own numbers.
    const std::string csv = "x,y\n0,0\n1,NA\n100,100\n,5\n1,0\n101,100\n";
    const TRun refused = RunCli({"-", "--csv"}, csv);
    EXPECT_EQ(refused.Status, 2);
    EXPECT_EQ(refused.Err, "vorncluster: standard input, line 3: field 2 is missing ('NA'); "
                           "--skip-missing leaves such rows out\n");

    const TRun r = RunCli({"-", "--skip-missing", "--method", "hierarchical", "--clusters", "2",
                           "--csv", "--with-input"},
                          csv);
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Err, "vorncluster: standard input: 2 row(s) with a missing value left out (the "
                     "first on line 3); the other rows keep their numbers\n");
    const std::vector<std::string> lines = Lines(r.Out);
    ASSERT_EQ(lines.size(), 5u) << r.Out;
    EXPECT_EQ(lines[0], "row,x,y,cluster");
    EXPECT_TRUE(lines[1].starts_with("0,0,0,")) << lines[1];
    EXPECT_TRUE(lines[2].starts_with("2,100,100,")) << lines[2];
    EXPECT_TRUE(lines[3].starts_with("4,1,0,")) << lines[3];
    EXPECT_TRUE(lines[4].starts_with("5,101,100,")) << lines[4];

    const TRun json = RunCli({"-", "--skip-missing", "--json"}, csv);
    ASSERT_EQ(json.Status, 0) << json.Err;
    std::vector<int> leaves;
    for (const auto& leaf : AllLeaves(ParseJson(json.Out)))
        leaves.push_back(leaf.first);
    std::sort(leaves.begin(), leaves.end());
    EXPECT_EQ(leaves, (std::vector<int>{0, 2, 4, 5}));
}

TEST_F(ClusterReading, ReadingOptionsAndNotes)
{
    // A pandas frame of an array with its index: the column numbers are the header, the index
    // is row names; both said, the exit status stays 0.
    const std::string frame = ",0,1\n0,0.5,1.5\n1,2.5,3.5\n2,4.5,5.5\n";
    const TRun r = RunCli({"-", "--csv", "--with-input", "--clusters", "1"}, frame);
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Err,
              "vorncluster: standard input: line 1 ', 0, 1' is read as a header although it "
              "holds numbers; --header no reads it as data\n"
              "vorncluster: standard input: column 1 is taken as row names (its header name is "
              "empty) and is not read; --columns can still choose it\n");
    EXPECT_EQ(Lines(r.Out)[0], "row,0,1,cluster");
    EXPECT_EQ(Lines(r.Out)[1], "0,0.5,1.5,0");

    // Forced: no header, blanks as separator, a named column that looks like a number.
    EXPECT_EQ(
        Lines(RunCli({"-", "--header", "no", "--csv", "--clusters", "1"}, "0,1\n0.5,1.5\n").Out)
            .size(),
        3u);
    const TRun blanks = RunCli(
        {"-", "--delimiter", "blanks", "--csv", "--with-input", "--clusters", "1"}, "1 2\n3 4\n");
    ASSERT_EQ(blanks.Status, 0) << blanks.Err;
    EXPECT_EQ(Lines(blanks.Out)[2], "1,3,4,0");
    const TRun byName = RunCli(
        {"-", "--columns", "1,a", "--csv", "--with-input", "--clusters", "1"}, "a,1,2\n5,6,7\n");
    ASSERT_EQ(byName.Status, 0) << byName.Err;
    EXPECT_EQ(Lines(byName.Out)[0], "row,1,a,cluster"); // "1" is the second column's name
    EXPECT_EQ(Lines(byName.Out)[1], "0,6,5,0");

    for (const auto& bad :
         std::vector<std::vector<std::string>>{{"-", "--delimiter", "pipe"},
                                               {"-", "--header", "maybe"},
                                               {"--iris", "0", "--skip-missing"},
                                               {"-", "--decimal-comma", "--delimiter", "comma"}}) {
        const TRun e = RunCli(bad, "1,2\n");
        EXPECT_EQ(e.Status, 2) << bad[1];
        EXPECT_EQ(Lines(e.Err).size(), 1u) << e.Err;
    }
}

TEST_F(ClusterReading, FieldCountsNameTheSeparator)
{
    const TRun r = RunCli({"-"}, "x;y\n1;2\n3;4;5\n");
    EXPECT_EQ(r.Status, 2);
    EXPECT_EQ(r.Err, "vorncluster: standard input, line 3: found 3 field(s) separated by ';', "
                     "but line 1 has 2\n");
}

} // namespace

namespace {

using namespace vorn::clitest;

// k-means says when it ended with fewer clusters than asked and when --max-iterations stopped
// it before its points settled; the warnings never change the exit status.
TEST(ClusterKMeansFigures, FewerClustersAndUnsettledRunsAreSaid)
{
    const TRun few = RunCli({"-", "--clusters", "3", "--json", "--seed", "1"}, "1,2\n1,2\n");
    ASSERT_EQ(few.Status, 0) << few.Err;
    const QJsonObject json = ParseJson(few.Out);
    EXPECT_EQ(json["clustersAsked"].toInt(), 3);
    EXPECT_EQ(json["clustersFound"].toInt(), 1);
    EXPECT_TRUE(json["converged"].toBool());
    EXPECT_NE(few.Err.find("warning: k-means ended with 1 of the 3 clusters asked"),
              std::string::npos)
        << few.Err;

    const TRun stopped = RunCli({"--iris", "0", "--seed", "1", "--max-iterations", "1"});
    ASSERT_EQ(stopped.Status, 0) << stopped.Err;
    EXPECT_NE(stopped.Out.find("converged: no"), std::string::npos) << stopped.Out;
    EXPECT_NE(stopped.Err.find("warning: --max-iterations 1 stopped k-means"), std::string::npos);
    const TRun settled = RunCli({"--iris", "0", "--seed", "1", "--json"});
    EXPECT_TRUE(ParseJson(settled.Out)["converged"].toBool());
    EXPECT_EQ(ParseJson(settled.Out)["clustersFound"].toInt(),
              ParseJson(settled.Out)["clusters"].toArray().size());
    EXPECT_EQ(settled.Err, "");
}

} // namespace

namespace {

using namespace vorn::clitest;

// The JSON says where a run came from: the seed it started from (also one taken from the
// clock, so that --seed repeats it), its settings, the columns, each cluster's size, and with
// --standardize the means and deviations and the centres back in the input's units.
TEST(ClusterProvenance, TheJsonCarriesWhatRepeatsTheRun)
{
    const TRun first = RunCli({"--random", "200", "--clusters", "4", "--json"});
    ASSERT_EQ(first.Status, 0) << first.Err;
    const QJsonObject a = ParseJson(first.Out);
    ASSERT_TRUE(a.contains("seed"));
    const std::string seed = std::to_string(static_cast<std::uint32_t>(a["seed"].toDouble()));
    const QJsonObject b =
        ParseJson(RunCli({"--random", "200", "--clusters", "4", "--json", "--seed", seed}).Out);
    EXPECT_EQ(a["inertia"].toDouble(), b["inertia"].toDouble());
    EXPECT_EQ(a["clusters"], b["clusters"]);
    EXPECT_EQ(a["settings"].toObject()["method"].toString(), "kmeans");
    EXPECT_EQ(a["settings"].toObject()["clusters"].toInt(), 4);

    const TRun s =
        RunCli({"-", "--standardize", "--method", "hierarchical", "--clusters", "2", "--json"},
               "w,\"h\"\"t\"\n0,0\n0,2\n10,0\n10,2\n");
    ASSERT_EQ(s.Status, 0) << s.Err;
    const QJsonObject j = ParseJson(s.Out);
    EXPECT_EQ(j["columns"].toArray()[1].toString(), "h\"t");
    EXPECT_EQ(j["sizes"].toArray().size(), 2);
    EXPECT_EQ(j["sizes"].toArray()[0].toInt() + j["sizes"].toArray()[1].toInt(), 4);
    const QJsonObject st = j["standardization"].toObject();
    EXPECT_EQ(st["means"].toArray()[0].toDouble(), 5);
    EXPECT_EQ(st["deviations"].toArray()[0].toDouble(), 5);
    std::vector<double> xs;
    for (const auto& c : j["inputCenters"].toArray())
        xs.push_back(c.toArray()[0].toDouble());
    std::sort(xs.begin(), xs.end());
    EXPECT_EQ(xs, (std::vector<double>{0, 10}));
}

} // namespace

namespace {

using namespace vorn::clitest;

double InertiaOf(const std::vector<std::string>& Args)
{
    const TRun r = RunCli(Args);
    EXPECT_EQ(r.Status, 0) << r.Err;
    return ParseJson(r.Out)["inertia"].toDouble();
}

// Better starts are reproducible from the one seed, distinct starts never lose a cluster to a
// point drawn twice, and restarts keep the lowest inertia of the runs they make.
TEST(ClusterKMeansStarts, StartsAndRestartsFromOneSeed)
{
    const std::vector<std::string> base = {"--random", "300",    "--clusters", "8",
                                           "--json",   "--seed", "5"};
    for (const char* init : {"random", "kmeans++"}) {
        auto args = base;
        args.insert(args.end(), {"--init", init});
        auto untimed = [&] {
            QJsonObject j = ParseJson(RunCli(args).Out);
            j.remove(QStringLiteral("elapsedMs"));
            return j;
        };
        EXPECT_TRUE(untimed() == untimed()) << init;
        EXPECT_EQ(ParseJson(RunCli(args).Out)["clustersFound"].toInt(), 8) << init;
    }
    // Twelve distinct points and twelve clusters: the tool's draws repeat some point, the
    // distinct starts never do.
    std::string twelve;
    for (int i = 0; i < 12; ++i)
        twelve += std::to_string(i) + "," + std::to_string(i * i % 7) + "\n";
    const TRun distinct = RunCli({"-", "--clusters", "12", "--init", "random", "--json"}, twelve);
    EXPECT_EQ(ParseJson(distinct.Out)["clustersFound"].toInt(), 12) << distinct.Err;

    auto restarted = base;
    restarted.insert(restarted.end(), {"--init", "kmeans++", "--restarts", "6"});
    const double best = InertiaOf(restarted);
    // The first of those six runs is the single run from the same seed.
    auto single = base;
    single.insert(single.end(), {"--init", "kmeans++"});
    EXPECT_LE(best, InertiaOf(single));
    const TRun r = RunCli(restarted);
    EXPECT_EQ(ParseJson(r.Out)["settings"].toObject()["restarts"].toInt(), 6);
    EXPECT_NE(RunCli({"--iris", "0", "--method", "qt", "--restarts", "3"})
                  .Err.find("--restarts is not used by --method qt"),
              std::string::npos);
}

} // namespace

namespace {

using namespace vorn::clitest;

class ClusterRange : public CliFixture {};

// A range of counts gives one row per count with the figures of that run, in every format,
// and its picture is the curve of the silhouette and the inertia.
TEST_F(ClusterRange, OneRowPerCountAndTheCurve)
{
    const TRun text = RunCli({"--iris", "4", "--clusters", "2..5", "--seed", "1"});
    ASSERT_EQ(text.Status, 0) << text.Err;
    const std::vector<std::string> lines = Lines(text.Out);
    ASSERT_EQ(lines.size(), 5u) << text.Out;
    EXPECT_TRUE(lines[0].starts_with("k  clusters  inertia")) << lines[0];
    EXPECT_TRUE(lines[1].starts_with("2  2 ")) << lines[1];

    const TRun json = RunCli({"--iris", "4", "--clusters", "2..5", "--seed", "1", "--json"});
    const QJsonArray range = ParseJson(json.Out)["range"].toArray();
    ASSERT_EQ(range.size(), 4);
    // The first count starts where the single run of that count starts.
    const QJsonObject single =
        ParseJson(RunCli({"--iris", "4", "--clusters", "2", "--seed", "1", "--json"}).Out);
    EXPECT_EQ(range[0].toObject()["inertia"].toDouble(), single["inertia"].toDouble());
    EXPECT_EQ(range[0].toObject()["silhouette"].toDouble(), single["silhouette"].toDouble());
    EXPECT_EQ(ParseJson(json.Out)["settings"].toObject()["clusters"].toString(), "2..5");
    for (int i = 1; i < 4; ++i)
        EXPECT_LT(range[i].toObject()["inertia"].toDouble(),
                  range[0].toObject()["inertia"].toDouble());

    const TRun csv =
        RunCli({"--iris", "4", "--clusters", "2..3", "--method", "hierarchical", "--csv"});
    ASSERT_EQ(csv.Status, 0) << csv.Err;
    EXPECT_EQ(Lines(csv.Out)[0], "k,clusters,inertia,silhouette,daviesBouldin,dunn");
    EXPECT_EQ(Lines(csv.Out).size(), 3u);

    const std::string png = Path("curve.png");
    const TRun picture = RunCli(
        {"--iris", "4", "--clusters", "2..6", "--png", png, "--size", "400x300", "--seed", "1"});
    ASSERT_EQ(picture.Status, 0) << picture.Err;
    const QImage image(QString::fromStdString(png));
    EXPECT_EQ(image.size(), QSize(400, 300));

    for (const auto& bad : std::vector<std::vector<std::string>>{
             {"--iris", "0", "--clusters", "5..2"},
             {"--iris", "0", "--clusters", "2..x"},
             {"--iris", "0", "--clusters", "2..9", "--method", "qt"}}) {
        const TRun e = RunCli(bad);
        EXPECT_EQ(e.Status, 2) << bad[3];
        EXPECT_EQ(Lines(e.Err).size(), 1u) << e.Err;
    }
}

} // namespace

namespace {

using namespace vorn::clitest;

// Hierarchical results also carry the indices measured on the points, named apart: two pairs
// of points 2 apart, 10 between their means.
TEST(ClusterPointIndices, HierarchicalResultsAreMeasuredOnTheirPoints)
{
    const std::string points = "0,0\n2,0\n10,0\n12,0\n";
    const TRun r = RunCli({"-", "--method", "hierarchical", "--clusters", "2", "--json"}, points);
    ASSERT_EQ(r.Status, 0) << r.Err;
    const QJsonObject j = ParseJson(r.Out);
    EXPECT_DOUBLE_EQ(j["pointDaviesBouldin"].toDouble(), 0.2);
    EXPECT_DOUBLE_EQ(j["pointDunn"].toDouble(), 4);
    EXPECT_NE(j["daviesBouldin"].toDouble(), j["pointDaviesBouldin"].toDouble());
    const TRun text = RunCli({"-", "--method", "hierarchical", "--clusters", "2"}, points);
    EXPECT_NE(text.Out.find("Davies-Bouldin over points: 0.2\nDunn over points: 4\n"),
              std::string::npos)
        << text.Out;
    EXPECT_FALSE(
        ParseJson(RunCli({"-", "--clusters", "2", "--json"}, points).Out).contains("pointDunn"));
}

} // namespace

namespace {

using namespace vorn::clitest;

class ClusterMergeTree : public CliFixture {
protected:
    std::string Read(const std::string& File)
    {
        std::ifstream in(File);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

// The merges as scipy's linkage matrix and as Newick: 0 and 1 merge at 1, their centre 0.5
// merges with 5 at 4.5 (the median linkage's centre distance).
TEST_F(ClusterMergeTree, LinkageMatrixAndNewick)
{
    const std::string matrix = Path("z.txt"), newick = Path("t.nwk");
    const TRun r = RunCli({"-", "--method", "hierarchical", "--clusters", "1", "--linkage-matrix",
                           matrix, "--newick", newick},
                          "x,y\n0,0\n1,0\n5,0\n");
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(Read(matrix), "0 1 1 2\n2 3 4.5 3\n");
    EXPECT_EQ(Read(newick), "(2:4.5,(0:1,1:1):3.5);\n");

    // Stopped at two clusters: the merges made, a warning, and a forest under one root whose
    // leaves keep the input's row numbers when a row was left out.
    const TRun two = RunCli({"-", "--method", "hierarchical", "--clusters", "2", "--skip-missing",
                             "--linkage-matrix", matrix, "--newick", newick},
                            "x,y\n0,0\nNA,1\n1,0\n5,0\n");
    ASSERT_EQ(two.Status, 0) << two.Err;
    EXPECT_EQ(Read(matrix), "0 1 1 2\n");
    EXPECT_EQ(Read(newick), "(3,(0:1,2:1));\n");
    EXPECT_NE(two.Err.find("warning: --linkage-matrix holds 1 merges"), std::string::npos)
        << two.Err;

    // A run over all points keeps its whole history: every merge, however few clusters the
    // tree stops at.
    const TRun all =
        RunCli({"-", "--method", "hierarchical", "--linkage", "single", "--linkage-points", "all",
                "--clusters", "2", "--linkage-matrix", matrix},
               "x,y\n0,0\n1,0\n5,0\n");
    ASSERT_EQ(all.Status, 0) << all.Err;
    EXPECT_EQ(Read(matrix), "0 1 1 2\n2 3 4 3\n");
    EXPECT_EQ(all.Err.find("--linkage-matrix holds"), std::string::npos) << all.Err;

    const TRun bad = RunCli(
        {"--iris", "0", "--method", "hierarchical", "--newick", Path("no/such/folder/t.nwk")});
    EXPECT_EQ(bad.Status, 2);
    EXPECT_NE(bad.Err.find("--newick: cannot write"), std::string::npos) << bad.Err;
}

} // namespace
