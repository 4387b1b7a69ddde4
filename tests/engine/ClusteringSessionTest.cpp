// The clustering session: its settings and their checks, the runs against the algorithms run
// directly, the flat views, and scores computed once and only when asked.
#include "engine/VornClusteringSession.h"

#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "engine/VornClusterScores.h"
#include "platform/core/System.h"

namespace vorn {
namespace {

// Counts every distance asked for, by whatever form.
class TCountingProvider final : public TPointArrayProvider {
public:
    float PointDistance(PClusterPoint A, PClusterPoint B) override
    {
        ++Distances;
        return TPointArrayProvider::PointDistance(A, B);
    }
    void PointDistances(PClusterPoint A, std::span<const PClusterPoint> B, float* Result) override
    {
        Distances += static_cast<long>(B.size());
        TPointArrayProvider::PointDistances(A, B, Result);
    }
    void PointDistancesTo(std::span<const PClusterPoint> A, PClusterPoint B, float* Result) override
    {
        Distances += static_cast<long>(A.size());
        TPointArrayProvider::PointDistancesTo(A, B, Result);
    }
    void PointDistancePairs(std::span<const PClusterPoint> A, std::span<const PClusterPoint> B,
                            float* Result) override
    {
        Distances += static_cast<long>(std::min(A.size(), B.size()));
        TPointArrayProvider::PointDistancePairs(A, B, Result);
    }
    std::atomic<long> Distances = 0;
};

// n points as rows of X, Y (and Z), the example's random data.
std::vector<double> Rows(int N, int Dimensions, std::uint32_t Seed)
{
    RandSeed(Seed);
    std::vector<double> rows(static_cast<std::size_t>(N * Dimensions));
    for (double& v : rows)
        v = Random(1000) * 0.005;
    return rows;
}

// The same bits (NaN centres included).
::testing::AssertionResult SameBits(double A, double B)
{
    if (std::bit_cast<std::uint64_t>(A) == std::bit_cast<std::uint64_t>(B))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << A << " and " << B << " differ";
}

// The same tree, node by node: shape, records (bit for bit) and flags.
void ExpectSameTree(const TCluster* A, const TCluster* B)
{
    ASSERT_EQ(A->Count(), B->Count());
    ASSERT_EQ(A->Unclustered(), B->Unclustered());
    ASSERT_EQ(A->Data() == nullptr, B->Data() == nullptr);
    if (A->Data()) {
        EXPECT_TRUE(SameBits(A->Data()->X, B->Data()->X));
        EXPECT_TRUE(SameBits(A->Data()->Y, B->Data()->Y));
        EXPECT_TRUE(SameBits(A->Data()->Z, B->Data()->Z));
        EXPECT_EQ(A->Data()->Index, B->Data()->Index);
    }
    for (int i = 0; i < A->Count(); ++i)
        ExpectSameTree(A->Clusters(i), B->Clusters(i));
}

TEST(ClusteringSession, StartsWithTheToolsDefaults)
{
    const TClusteringSession s;
    EXPECT_EQ(s.Method(), cmKMeans);
    EXPECT_EQ(s.Distance(), dmEuclidean);
    EXPECT_EQ(s.MinkowskiLambda(), 3.0f);
    EXPECT_EQ(s.Provider().InvLambda(), 1.0f / 3.0f);
    EXPECT_EQ(s.Linkage(), lmNone);
    EXPECT_EQ(s.NumClusters(), 5);
    EXPECT_EQ(s.MaxIterations(), 1000);
    EXPECT_EQ(s.QTMinCount(), 1);
    EXPECT_EQ(s.QTMaxDiameter(), 1.0);
    EXPECT_EQ(s.PointCount(), 0);
    EXPECT_EQ(s.Root()->Count(), 0);
}

// Every method, 2D and 3D, several metrics: the session's tree is the one the algorithm gives
// on a provider of the same points, bit for bit.
TEST(ClusteringSession, RunsGiveTheAlgorithmsOwnTrees)
{
    struct Case {
        TClusteringMethod Method;
        TDistanceMethod Distance;
        int Dimensions;
    };
    const Case cases[] = {{cmKMeans, dmEuclidean, 2},       {cmKMeans, dmMinkowski, 3},
                          {cmHierarchical, dmManhattan, 2}, {cmHierarchical, dmEuclidean, 3},
                          {cmQT, dmChebyshev, 2},           {cmQT, dmSorensen, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(ClusteringMethodInfo.Names[c.Method]) + " " +
                     DistanceMethodInfo.Names[c.Distance]);
        const std::vector<double> rows = Rows(300, c.Dimensions, 3);
        TClusteringSession s;
        s.SetPoints(rows.data(), 300, c.Dimensions);
        s.SetMethod(c.Method);
        s.SetDistance(c.Distance);
        s.SetMinkowskiLambda(1.5f);
        s.SetLinkage(lmAverage);
        s.SetNumClusters(4);
        s.SetQTMaxDiameter(0.8);
        RandSeed(9);
        const TCluster* root = s.Execute();
        EXPECT_EQ(root, s.Root());

        TPointArrayProvider p;
        p.SetPoints(rows.data(), 300, c.Dimensions);
        p.SetDistanceMethod(c.Distance);
        p.SetLambda(1.5f);
        p.SetInvLambda(1.0f / 1.5f);
        RandSeed(9);
        if (c.Method == cmKMeans) {
            TKMeansClustering k(&p);
            k.SetNumClusters(4);
            ExpectSameTree(root, k.Execute());
        } else if (c.Method == cmHierarchical) {
            THierarchicalClustering h(&p);
            h.SetLinkage(lmAverage);
            h.SetNumClusters(4);
            ExpectSameTree(root, h.Execute());
        } else {
            TQTClustering q(&p);
            q.SetMaxDiameter(0.8);
            ExpectSameTree(root, q.Execute());
        }
    }
}

TEST(ClusteringSession, TheClusterCountGoesToTheAlgorithmTheMethodUses)
{
    TClusteringSession s;
    s.SetNumClusters(7);
    EXPECT_EQ(s.KMeans().NumClusters(), 7);
    EXPECT_EQ(s.Hierarchical().NumClusters(), 5);
    s.SetMethod(cmHierarchical);
    EXPECT_EQ(s.NumClusters(), 5);
    s.SetNumClusters(3);
    EXPECT_EQ(s.Hierarchical().NumClusters(), 3);
    EXPECT_EQ(s.KMeans().NumClusters(), 7);
    // Quality threshold uses none and keeps k-means' count.
    s.SetMethod(cmQT);
    EXPECT_EQ(s.NumClusters(), 7);
    s.SetNumClusters(2);
    EXPECT_EQ(s.KMeans().NumClusters(), 2);
    EXPECT_EQ(s.Hierarchical().NumClusters(), 3);
}

TEST(ClusteringSession, SettingsAreCheckedWithTheToolsMessages)
{
    TClusteringSession s;
    s.SetMinkowskiLambda(-2);
    for (const float zero : {0.0f, -0.0f}) {
        try {
            s.SetMinkowskiLambda(zero);
            FAIL() << "no error";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), "Minkowski Lambda cannot be zero");
        }
        EXPECT_EQ(s.MinkowskiLambda(), -2.0f);
    }
    // Extreme exponents are taken as they are.
    s.SetMinkowskiLambda(1e-30f);
    s.SetMinkowskiLambda(3e38f);
    EXPECT_EQ(s.MinkowskiLambda(), 3e38f);

    s.SetNumClusters(-3);
    try {
        s.Validate();
        FAIL() << "no error";
    } catch (const ERangeError& e) {
        EXPECT_EQ(e.Message(), "Range check error: -3 clusters");
    }
    // Without points the run has nothing to refuse; with them it raises the same error and
    // leaves the root empty.
    EXPECT_EQ(s.Execute()->Count(), 0);
    const std::vector<double> rows = Rows(20, 2, 1);
    s.SetPoints(rows.data(), 20, 2);
    EXPECT_THROW(s.Execute(), ERangeError);
    EXPECT_EQ(s.Root()->Count(), 0);
    // Hierarchical clustering takes any count.
    s.SetMethod(cmHierarchical);
    s.SetNumClusters(-3);
    EXPECT_NO_THROW(s.Validate());
    EXPECT_EQ(s.Execute()->Count(), 1);
}

TEST(ClusteringSession, PointsOfAnotherShapeAreRefused)
{
    TClusteringSession s;
    const double rows[8] = {};
    EXPECT_THROW(s.SetPoints(rows, 2, 4), Exception);
    EXPECT_THROW(s.SetPoints(rows, 8, 1), Exception);
    s.SetPoints(rows, 4, 2);
    EXPECT_EQ(s.PointCount(), 4);
    EXPECT_FALSE(s.Is3D());
    const double xs[2] = {1, 2}, ys[2] = {3, 4}, zs[2] = {5, 6};
    s.SetPoints(xs, ys, zs, 2);
    EXPECT_TRUE(s.Is3D());
    EXPECT_EQ(s.Provider().Points()[1].Z, 6);
    EXPECT_EQ(s.Provider().Points()[1].Index, 1);
    s.SetPoints(xs, ys, nullptr, 2);
    EXPECT_FALSE(s.Is3D());
    EXPECT_EQ(s.Provider().Points()[1].Z, 0);
}

// Labels, sizes and centres agree with the tree; quality threshold's unplaced group is no
// cluster, and its rows are labelled −1.
TEST(ClusteringSession, FlatViewsDescribeTheTree)
{
    const std::vector<double> rows = Rows(400, 2, 5);
    for (const TClusteringMethod method : {cmKMeans, cmHierarchical, cmQT}) {
        TClusteringSession s;
        s.SetPoints(rows.data(), 400, 2);
        s.SetMethod(method);
        s.SetQTMaxDiameter(0.6);
        s.SetQTMinCount(14);
        RandSeed(2);
        const TCluster* root = s.Execute();
        const int clusters = s.ClusterCount();
        ASSERT_GT(clusters, 0);
        const bool unplaced = method == cmQT && root->Clusters(root->Count() - 1)->Unclustered();
        EXPECT_EQ(clusters, root->Count() - (unplaced ? 1 : 0));
        ASSERT_EQ(s.Labels().size(), 400u);
        ASSERT_EQ(s.Sizes().size(), static_cast<std::size_t>(clusters));
        ASSERT_EQ(s.Centres().size(), static_cast<std::size_t>(clusters));
        std::vector<int> sizes(static_cast<std::size_t>(clusters), 0);
        for (int i = 0; i < clusters; ++i) {
            ForEachLeaf(root->Clusters(i), [&](const TCluster* Leaf) {
                EXPECT_EQ(s.Labels()[static_cast<std::size_t>(Leaf->Data()->Index)], i);
                ++sizes[static_cast<std::size_t>(i)];
            });
            EXPECT_EQ(s.Centres()[static_cast<std::size_t>(i)].X, root->Clusters(i)->Data()->X);
            EXPECT_EQ(s.Centres()[static_cast<std::size_t>(i)].Y, root->Clusters(i)->Data()->Y);
        }
        EXPECT_EQ(s.Sizes(), sizes);
        if (unplaced) {
            EXPECT_FALSE(s.Rows().Unclustered.empty());
            for (const int row : s.Rows().Unclustered)
                EXPECT_EQ(s.Labels()[static_cast<std::size_t>(row)], -1);
        }
    }
}

// Each score costs its distances once: asking again measures nothing, a new metric or a new
// run measures again, and the figures are those of the functions behind them.
TEST(ClusteringSession, ScoresAreComputedOnceAndOnlyWhenAsked)
{
    auto owned = std::make_unique<TCountingProvider>();
    TCountingProvider& p = *owned;
    TClusteringSession s(std::move(owned));
    const std::vector<double> rows = Rows(200, 2, 4);
    s.SetPoints(rows.data(), 200, 2);
    RandSeed(1);
    s.Execute();
    const long afterRun = p.Distances;
    EXPECT_EQ(s.Inertia(), Inertia(s.Root()));
    EXPECT_EQ(s.Sizes().size(), s.Centres().size());
    EXPECT_EQ(p.Distances, afterRun); // flat views and inertia measure nothing

    const TClusterIndices want = TBaseClustering::CalcIndices(&p, s.Root());
    const long indices = p.Distances - afterRun;
    const double silhouette = Silhouette(p, FindRowClusters(s.Root(), 200), s.Root()->Count());
    const long before = p.Distances;
    EXPECT_EQ(s.DaviesBouldin(), want.DaviesBouldin);
    EXPECT_EQ(p.Distances - before, indices);
    EXPECT_EQ(s.Dunn(), want.Dunn);
    EXPECT_EQ(s.Silhouette(), silhouette);
    const long once = p.Distances;
    s.Indices();
    s.Silhouette();
    const TClusteringSession::TQuality quality = s.Quality();
    EXPECT_EQ(quality.DaviesBouldin, want.DaviesBouldin);
    EXPECT_EQ(quality.Dunn, want.Dunn);
    EXPECT_EQ(quality.Silhouette, silhouette);
    EXPECT_EQ(p.Distances, once);

    s.SetDistance(dmManhattan);
    s.DaviesBouldin();
    EXPECT_GT(p.Distances, once);
    const long again = p.Distances;
    s.SetMinkowskiLambda(2); // not the metric in force: the scores stay
    s.Dunn();
    EXPECT_EQ(p.Distances, again);
    s.Execute();
    const long rerun = p.Distances;
    s.Dunn();
    EXPECT_GT(p.Distances, rerun);
}

// Several blocks of points under the squares, many centres (point by point), far more seeds
// than points, seeds drawn twice on repeated points (clusters left empty), a NaN coordinate
// (which wins every comparison, also in a capped run) and a row no finite distance reaches:
// a k-means result that makes its leaves on demand gives the flat views, the
// scores and then the tree of the run that made them as it went, bit for bit.
TEST(ClusteringSession, KMeansLeavesOnDemandGiveTheSameResult)
{
    struct Case {
        const char* Name;
        TDistanceMethod Distance;
        int Points, Dimensions, Clusters, Iterations;
        bool Repeated, Scores;
        double Odd; // one coordinate of row 7, unless 0
    };
    const Case cases[] = {
        {"blocks", dmEuclidean, 3000, 2, 7, 1000, false, true, 0},
        {"spatial", dmSquaredEuclidean, 2000, 3, 5, 4, false, true, 0},
        {"many centres", dmManhattan, 1500, 3, 40, 1000, false, true, 0},
        {"NaN", dmMinkowski, 800, 2, 6, 1000, false, true, std::nan("")},
        {"unreached", dmEuclidean, 800, 2, 6, 1000, false, true, 1e300},
        {"capped", dmEuclidean, 40, 2, 300, 1000, false, true, 0},
        {"capped NaN", dmChebyshev, 40, 2, 300, 1000, false, true, std::nan("")},
        {"repeated", dmEuclidean, 600, 2, 12, 1000, true, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<double> rows = Rows(c.Points, c.Dimensions, 21);
        if (c.Repeated) // three places only: seeds fall on the same point
            for (std::size_t i = 0; i < rows.size(); ++i)
                rows[i] = static_cast<double>((i / static_cast<std::size_t>(c.Dimensions)) % 3);
        if (c.Odd != 0)
            rows[static_cast<std::size_t>(c.Dimensions) * 7] = c.Odd;
        auto setUp = [&](TClusteringSession& S) {
            S.SetPoints(rows.data(), static_cast<std::size_t>(c.Points), c.Dimensions);
            S.SetDistance(c.Distance);
            S.SetNumClusters(c.Clusters);
            S.SetMaxIterations(c.Iterations);
        };
        TClusteringSession eager;
        setUp(eager);
        RandSeed(5);
        const TCluster* want = eager.Execute();
        TClusteringSession lazy;
        setUp(lazy);
        lazy.SetLeavesOnDemand(true);
        RandSeed(5);
        lazy.Run();
        ASSERT_TRUE(lazy.KMeans().LeavesPending());
        ASSERT_EQ(lazy.TopLevel()->Count(), want->Count());
        for (int i = 0; i < want->Count(); ++i)
            EXPECT_EQ(lazy.TopLevel()->Clusters(i)->Count(), 0);
        EXPECT_EQ(lazy.KMeans().Passes(), eager.KMeans().Passes());
        EXPECT_EQ(lazy.Labels(), eager.Labels());
        EXPECT_EQ(lazy.Rows().Missing, eager.Rows().Missing);
        EXPECT_EQ(c.Odd == 1e300, !eager.Rows().Missing.empty());
        EXPECT_EQ(lazy.Sizes(), eager.Sizes());
        EXPECT_EQ(lazy.NodeSizes(), eager.NodeSizes());
        ASSERT_EQ(lazy.Centres().size(), eager.Centres().size());
        for (std::size_t i = 0; i < eager.Centres().size(); ++i) {
            EXPECT_TRUE(SameBits(lazy.Centres()[i].X, eager.Centres()[i].X));
            EXPECT_TRUE(SameBits(lazy.Centres()[i].Y, eager.Centres()[i].Y));
            EXPECT_TRUE(SameBits(lazy.Centres()[i].Z, eager.Centres()[i].Z));
        }
        EXPECT_TRUE(SameBits(lazy.Inertia(), eager.Inertia()));
        if (c.Scores) {
            EXPECT_TRUE(SameBits(lazy.Silhouette(), eager.Silhouette()));
        }
        EXPECT_TRUE(lazy.KMeans().LeavesPending()); // none of these needed the tree
        ExpectSameTree(lazy.Root(), want);
        EXPECT_FALSE(lazy.KMeans().LeavesPending());
        EXPECT_EQ(lazy.NodeSizes(), eager.NodeSizes());
        if (c.Scores) {
            EXPECT_TRUE(SameBits(lazy.DaviesBouldin(), eager.DaviesBouldin()));
            EXPECT_TRUE(SameBits(lazy.Dunn(), eager.Dunn()));
        }
    }
}

// Leaves on demand wait only on a provider whose centres are its base's means; a run on any
// other makes its leaves as it goes. New points or a cleared result drop a waiting one.
TEST(ClusteringSession, KMeansLeavesWaitOnlyWhereTheCentresAreMeans)
{
    class TOwnCentres final : public TPointArrayProvider {
    public:
        bool CentresAreMeans() const override { return false; }
    };
    const std::vector<double> rows = Rows(300, 2, 6);
    TClusteringSession own(std::make_unique<TOwnCentres>());
    own.SetPoints(rows.data(), 300, 2);
    own.SetLeavesOnDemand(true);
    RandSeed(3);
    own.Run();
    EXPECT_FALSE(own.KMeans().LeavesPending());
    TClusteringSession plain;
    plain.SetPoints(rows.data(), 300, 2);
    RandSeed(3);
    ExpectSameTree(own.TopLevel(), plain.Execute());

    TClusteringSession s;
    s.SetPoints(rows.data(), 300, 2);
    s.SetLeavesOnDemand(true);
    s.Run();
    ASSERT_TRUE(s.KMeans().LeavesPending());
    s.ClearResults();
    EXPECT_FALSE(s.KMeans().LeavesPending());
    EXPECT_EQ(s.Root()->Count(), 0);
    s.Run();
    ASSERT_TRUE(s.KMeans().LeavesPending());
    s.SetPoints(rows.data(), 200, 2);
    EXPECT_FALSE(s.KMeans().LeavesPending());
    EXPECT_EQ(s.Labels().size(), 200u);
    EXPECT_EQ(s.Root()->Count(), 0);
}

// Running out of memory while the leaves are made leaves the result waiting as it was: its
// flat views still read, and the next ask makes the whole tree.
TEST(ClusteringSession, KMeansLeavesThatCannotBeMadeLeaveTheResultWaiting)
{
    class TFailingRecords final : public TPointArrayProvider {
    public:
        PClusterPoint PointData(int Index) override
        {
            if (FailFrom >= 0 && Index >= FailFrom)
                throw std::bad_alloc();
            return TPointArrayProvider::PointData(Index);
        }
        int FailFrom = -1;
    };
    const std::vector<double> rows = Rows(500, 2, 7);
    auto owned = std::make_unique<TFailingRecords>();
    TFailingRecords& failing = *owned;
    TClusteringSession s(std::move(owned));
    s.SetPoints(rows.data(), 500, 2);
    s.SetLeavesOnDemand(true);
    RandSeed(4);
    s.Run();
    TClusteringSession plain;
    plain.SetPoints(rows.data(), 500, 2);
    RandSeed(4);
    const TCluster* want = plain.Execute();
    failing.FailFrom = 250;
    EXPECT_THROW(s.Root(), std::bad_alloc);
    EXPECT_TRUE(s.KMeans().LeavesPending());
    for (int i = 0; i < s.TopLevel()->Count(); ++i)
        EXPECT_EQ(s.TopLevel()->Clusters(i)->Count(), 0);
    EXPECT_EQ(s.NodeSizes(), plain.NodeSizes());
    failing.FailFrom = -1;
    EXPECT_EQ(s.Labels(), plain.Labels());
    ExpectSameTree(s.Root(), want);
}

TEST(ClusteringSession, ClearingTheResultsKeepsThePoints)
{
    TClusteringSession s;
    const std::vector<double> rows = Rows(50, 3, 8);
    s.SetPoints(rows.data(), 50, 3);
    s.SetMethod(cmHierarchical);
    s.Execute();
    EXPECT_EQ(s.ClusterCount(), 5);
    s.ClearResults();
    EXPECT_EQ(s.Root()->Count(), 0);
    EXPECT_EQ(s.ClusterCount(), 0);
    EXPECT_EQ(s.PointCount(), 50);
    EXPECT_TRUE(std::isnan(s.Silhouette()));
}

} // namespace
} // namespace vorn
