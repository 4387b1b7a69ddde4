#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "engine/VornPointArrayProvider.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/engine/LiteralEngine.h"

namespace vorn {
namespace {

using test::ChildIndices;
using test::SeedFor;
using test::TVectorProvider;

TEST(KMeans, EqualDistancesGoToTheLowerCentreAndDuplicateSeedsDie)
{
    // Seeds on points 0 and 2; point 1 is as near to both and joins cluster 0.
    TVectorProvider provider = TVectorProvider::Line({0, 1, 2});
    TKMeansClustering kmeans(&provider);
    kmeans.SetNumClusters(2);
    kmeans.SetMaxIterations(1);
    SeedFor({0, 2}, 3);
    kmeans.Execute();
    ASSERT_EQ(kmeans.Root()->Count(), 2);
    EXPECT_EQ(ChildIndices(kmeans.Root()->Clusters(0)), (std::vector<int>{0, 1}));
    EXPECT_EQ(ChildIndices(kmeans.Root()->Clusters(1)), (std::vector<int>{2}));

    // Two seeds on one point: the second gets nothing, moves to the origin (too far to win a
    // point back) and is removed at the end.
    provider = TVectorProvider::Line({10, 11, 12});
    kmeans.SetMaxIterations(1000);
    SeedFor({1, 1}, 3);
    kmeans.Execute();
    ASSERT_EQ(kmeans.Root()->Count(), 1);
    EXPECT_EQ(ChildIndices(kmeans.Root()->Clusters(0)), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(kmeans.Root()->Clusters(0)->Data()->X, 11);

    // Near enough, the emptied cluster wins points back at the origin in the second pass.
    provider = TVectorProvider::Line({0, 1, 2});
    SeedFor({1, 1}, 3);
    kmeans.Execute();
    ASSERT_EQ(kmeans.Root()->Count(), 2);
    EXPECT_EQ(ChildIndices(kmeans.Root()->Clusters(0)), (std::vector<int>{1, 2}));
    EXPECT_EQ(ChildIndices(kmeans.Root()->Clusters(1)), (std::vector<int>{0}));
}

TEST(KMeans, OnePointAndFiveSeeds)
{
    TVectorProvider provider({{2, 3, 4, 0}});
    TKMeansClustering kmeans(&provider);
    RandSeed(7);
    kmeans.Execute();
    ASSERT_EQ(kmeans.Root()->Count(), 1);
    const TCluster* c = kmeans.Root()->Clusters(0);
    ASSERT_EQ(c->Count(), 1);
    EXPECT_EQ(c->Clusters(0)->Data(), provider.PointData(0));
    EXPECT_EQ(c->Data()->X, 2);
    EXPECT_EQ(c->Data()->Y, 3);
    EXPECT_EQ(c->Data()->Z, 4);
    EXPECT_EQ(c->Data()->Index, -1);
}

TEST(KMeans, OnePassWithMaxIterationsOne)
{
    // With seeds on 0 and 1, point 3 joins cluster 1 in the first pass; a second pass would
    // move point 1 to cluster 0 (centre 0 against 2).
    TVectorProvider provider = TVectorProvider::Line({0, 1, 3});
    TKMeansClustering kmeans(&provider);
    kmeans.SetNumClusters(2);
    for (int maxIterations : {1, 0, -5}) {
        kmeans.SetMaxIterations(maxIterations);
        SeedFor({0, 1}, 3);
        provider.Distances = 0;
        kmeans.Execute();
        EXPECT_EQ(provider.Distances, 3 * 2);
        EXPECT_EQ(kmeans.Passes(), 1);
        ASSERT_EQ(kmeans.Root()->Count(), 2);
        EXPECT_EQ(ChildIndices(kmeans.Root()->Clusters(1)), (std::vector<int>{1, 2}));
        EXPECT_EQ(kmeans.Root()->Clusters(1)->Data()->X, 2);
    }
    // Point 1 moves in the second pass; the third moves nothing and ends the run.
    kmeans.SetMaxIterations(1000);
    SeedFor({0, 1}, 3);
    kmeans.Execute();
    EXPECT_EQ(ChildIndices(kmeans.Root()->Clusters(0)), (std::vector<int>{0, 1}));
    EXPECT_EQ(ChildIndices(kmeans.Root()->Clusters(1)), (std::vector<int>{2}));
    EXPECT_EQ(kmeans.Passes(), 3);
    // No points, no passes.
    provider.SetPoints({});
    kmeans.Execute();
    EXPECT_EQ(kmeans.Passes(), 0);
}

TEST(KMeans, ZeroOrNegativeClusterCounts)
{
    TVectorProvider provider = TVectorProvider::Line({0, 1, 2});
    TKMeansClustering kmeans(&provider);
    kmeans.SetNumClusters(0);
    EXPECT_EQ(kmeans.Execute()->Count(), 0);

    // A previous result, then a negative count: the range error comes before any draw, and
    // the root is left empty.
    kmeans.SetNumClusters(2);
    kmeans.Execute();
    ASSERT_GT(kmeans.Root()->Count(), 0);
    kmeans.SetNumClusters(-1);
    RandSeed(99);
    EXPECT_THROW(kmeans.Execute(), ERangeError);
    EXPECT_EQ(GetRandSeed(), 99u);
    EXPECT_EQ(kmeans.Root()->Count(), 0);
    EXPECT_NE(kmeans.Root()->Data(), nullptr);
}

TEST(KMeans, PointsNoCentreReachesStayOutside)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    TVectorProvider provider({{0, 0, 0, 0}, {1, 0, 0, 0}, {inf, 0, 0, 0}, {5, 0, 0, 0}});
    TKMeansClustering kmeans(&provider);
    kmeans.SetNumClusters(2);
    SeedFor({0, 3}, 4);
    kmeans.Execute();
    EXPECT_EQ(test::Leaves(kmeans.Root()), (std::vector<int>{0, 1, 3}));

    // A NaN point is nearer than anything (a NaN distance is not greater than or equal to the
    // best) and poisons a centre; the run must still stay within its arrays.
    provider.Points()[2].X = nan;
    for (std::uint32_t seed = 1; seed < 20; ++seed) {
        RandSeed(seed);
        kmeans.Execute();
        std::vector<int> leaves = test::Leaves(kmeans.Root());
        std::sort(leaves.begin(), leaves.end());
        EXPECT_TRUE(std::adjacent_find(leaves.begin(), leaves.end()) == leaves.end());
    }
}

TEST(KMeans, RandomRunsConvergeToConsistentPartitions)
{
    RandSeed(12345);
    for (int run = 0; run < 40; ++run) {
        const int n = 1 + Random(120);
        TVectorProvider provider(test::RandomPoints(n, run % 2 ? 0.25 : 0));
        TKMeansClustering kmeans(&provider);
        kmeans.SetNumClusters(1 + Random(8));
        TCluster* root = kmeans.Execute();
        ASSERT_TRUE(test::EachPointOnce(root, n)) << "run " << run;
        ASSERT_LE(root->Count(), kmeans.NumClusters());
        for (int c = 0; c < root->Count(); ++c) {
            const TCluster* cluster = root->Clusters(c);
            ASSERT_GT(cluster->Count(), 0);
            double x = 0, y = 0;
            for (int i = 0; i < cluster->Count(); ++i) {
                ASSERT_EQ(cluster->Clusters(i)->Count(), 0);
                x += cluster->Clusters(i)->Data()->X;
                y += cluster->Clusters(i)->Data()->Y;
            }
            EXPECT_EQ(cluster->Data()->X, x / cluster->Count());
            EXPECT_EQ(cluster->Data()->Y, y / cluster->Count());
        }
        // Converged: every point's nearest centre (the lower one on a tie) is its own.
        for (int c = 0; c < root->Count(); ++c) {
            for (int i = 0; i < root->Clusters(c)->Count(); ++i) {
                const PClusterPoint p = root->Clusters(c)->Clusters(i)->Data();
                float best = VornNoDistance;
                int nearest = -1;
                for (int k = 0; k < root->Count(); ++k) {
                    const float d = provider.PointDistance(p, root->Clusters(k)->Data());
                    if (d < best) {
                        best = d;
                        nearest = k;
                    }
                }
                ASSERT_EQ(nearest, c) << "run " << run << " point " << p->Index;
            }
        }
    }
}

} // namespace
} // namespace vorn

namespace vorn {
namespace {

// The passes written out plainly: the nearest centre by scanning, the leaf found and removed
// through a full Position table that every move renumbers, empty clusters dropped at the end.
std::vector<std::vector<int>> PlainKMeans(test::TVectorProvider& Provider, int K, int MaxIterations)
{
    const int n = Provider.PointCount();
    std::vector<TClusterPoint> centres;
    for (int c = 0; c < K; ++c)
        centres.push_back(*Provider.PointData(Random(n)));
    std::vector<std::vector<int>> leaves(static_cast<std::size_t>(K));
    std::vector<int> assignment(static_cast<std::size_t>(n), -1);
    std::vector<std::vector<int>> position(static_cast<std::size_t>(K),
                                           std::vector<int>(static_cast<std::size_t>(n), -1));
    int pass = 0, moves;
    do {
        moves = 0;
        for (int p = 0; p < n; ++p) {
            float best = VornNoDistance;
            int nearest = -1;
            for (int c = 0; c < K; ++c) {
                const float d = Provider.PointDistance(Provider.PointData(p), &centres[c]);
                if (!(d >= best)) {
                    best = d;
                    nearest = c;
                }
            }
            const int current = assignment[p];
            if (nearest < 0 || current == nearest)
                continue;
            ++moves;
            leaves[nearest].push_back(p);
            if (current >= 0) {
                const int leaf = position[current][p];
                leaves[current].erase(leaves[current].begin() + leaf);
                for (int& q : position[current])
                    if (q > leaf)
                        --q;
            }
            assignment[p] = nearest;
            position[nearest][p] = static_cast<int>(leaves[nearest].size()) - 1;
        }
        for (int c = 0; c < K; ++c) {
            double x = 0, y = 0;
            for (int p : leaves[c]) {
                x += Provider.PointData(p)->X;
                y += Provider.PointData(p)->Y;
            }
            const double m = static_cast<double>(leaves[c].size());
            centres[c].X = leaves[c].empty() ? 0 : x / m;
            centres[c].Y = leaves[c].empty() ? 0 : y / m;
        }
        ++pass;
    } while (moves > 0 && pass < MaxIterations);
    std::erase_if(leaves, [](const std::vector<int>& l) { return l.empty(); });
    return leaves;
}

TEST(KMeans, MatchesThePlainPassesOnRandomAndTiedData)
{
    RandSeed(4711);
    for (int run = 0; run < 60; ++run) {
        const int n = 1 + Random(150);
        TVectorProvider provider(test::RandomPoints(n, run % 2 ? 0.5 : 0));
        TKMeansClustering kmeans(&provider);
        kmeans.SetNumClusters(1 + Random(9));
        kmeans.SetMaxIterations(run % 3 ? 1000 : 1 + Random(4));
        const std::uint32_t seed = GetRandSeed();
        TCluster* root = kmeans.Execute();
        RandSeed(seed);
        const auto expected = PlainKMeans(provider, kmeans.NumClusters(), kmeans.MaxIterations());
        ASSERT_EQ(root->Count(), static_cast<int>(expected.size())) << "run " << run;
        for (int c = 0; c < root->Count(); ++c)
            ASSERT_EQ(ChildIndices(root->Clusters(c)), expected[c]) << "run " << run;
    }
}

} // namespace
} // namespace vorn

namespace vorn {
namespace {

// The same points, each record in a block of its own: the run must list the records instead of
// finding them by position.
class TScatteredProvider : public test::TVectorProvider {
public:
    explicit TScatteredProvider(std::vector<TClusterPoint> Points)
        : TVectorProvider(std::move(Points))
    {
        for (const TClusterPoint& p : this->Points())
            FRecords.push_back(std::make_unique<TClusterPoint>(p));
    }
    PClusterPoint PointData(int Index) override
    {
        return FRecords[static_cast<std::size_t>(Index)].get();
    }

private:
    std::vector<std::unique_ptr<TClusterPoint>> FRecords;
};

// The same distances without the counter, so the run may measure on several threads.
class TConcurrentProvider : public test::TVectorProvider {
public:
    using TVectorProvider::TVectorProvider;
    float PointDistance(PClusterPoint A, PClusterPoint B) override
    {
        const long double dx = static_cast<long double>(A->X) - B->X;
        const long double dy = static_cast<long double>(A->Y) - B->Y;
        const long double dz = static_cast<long double>(A->Z) - B->Z;
        return static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz));
    }
    bool ConcurrentDistances() const override { return true; }
};

// The first difference between two flat results (child order, leaf indices, centre bits).
std::string ResultDiff(const TCluster* A, const TCluster* B)
{
    if (A->Count() != B->Count())
        return std::to_string(A->Count()) + " clusters, expected " + std::to_string(B->Count());
    for (int c = 0; c < A->Count(); ++c) {
        const TCluster* a = A->Clusters(c);
        const TCluster* b = B->Clusters(c);
        const std::string where = "cluster " + std::to_string(c);
        if (ChildIndices(a) != ChildIndices(b))
            return where + ": other leaves";
        for (double TClusterPoint::*axis :
             {&TClusterPoint::X, &TClusterPoint::Y, &TClusterPoint::Z})
            if (std::bit_cast<std::uint64_t>(a->Data()->*axis) !=
                std::bit_cast<std::uint64_t>(b->Data()->*axis))
                return where + ": another centre";
        for (int i = 0; i < a->Count(); ++i)
            if (a->Clusters(i)->OwnsData() || a->Clusters(i)->Count() != 0)
                return where + ": a leaf that is not one";
    }
    return {};
}

// Runs long enough for many blocks of points, for points that move several times and for later
// arrivals that leave again, with few and with many centres, records in one array or apart,
// measured on one thread or several.
TEST(KMeans, LargerRunsMatchTheLiteralPasses)
{
    struct TSetup {
        int N;
        double Grid;
        int K;
        int MaxIterations;
        bool Depth;
    };
    static const TSetup setups[] = {{3000, 0, 5, 1000, false},
                                    {3000, 0.25, 7, 1000, false},
                                    {2500, 0.5, 20, 1000, false},
                                    {3000, 0, 5, 3, false},
                                    {1200, 0, 40, 1000, false},
                                    {3000, 0, 6, 1000, true},
                                    {900, 0, 130, 1000, false},
                                    // Enough blocks for helper threads: few, many and more
                                    // centres than a byte holds.
                                    {70000, 0, 15, 6, false},
                                    {17000, 0.25, 60, 1000, true},
                                    {17000, 0, 130, 4, false}};
    for (const TSetup& setup : setups) {
        RandSeed(static_cast<std::uint32_t>(setup.N + setup.K));
        std::vector<TClusterPoint> points = test::RandomPoints(setup.N, setup.Grid);
        if (setup.Depth)
            for (TClusterPoint& p : points)
                p.Z = Random(1000) * 0.005;
        TVectorProvider together(points);
        TScatteredProvider apart(points);
        TConcurrentProvider concurrent(points);
        literal::TLiteralKMeans reference(&together);
        reference.NumClusters = setup.K;
        reference.MaxIterations = setup.MaxIterations;
        RandSeed(99);
        reference.Execute();
        for (TVectorProvider* provider :
             {static_cast<TVectorProvider*>(&together), static_cast<TVectorProvider*>(&apart),
              static_cast<TVectorProvider*>(&concurrent)}) {
            TKMeansClustering kmeans(provider);
            kmeans.SetNumClusters(setup.K);
            kmeans.SetMaxIterations(setup.MaxIterations);
            RandSeed(99);
            kmeans.Execute();
            const std::string where = "n " + std::to_string(setup.N) + ", k " +
                                      std::to_string(setup.K) + (setup.Depth ? ", 3D" : "") +
                                      (provider == &apart        ? ", records apart"
                                       : provider == &concurrent ? ", several threads"
                                                                 : "");
            EXPECT_EQ(ResultDiff(kmeans.Root(), reference.Root()), "") << where;
            EXPECT_EQ(kmeans.Passes(), reference.Passes) << where;
            EXPECT_GT(kmeans.Passes(), 2) << where;
        }
    }
}

// A run stopped between passes while helper threads measure for it: the stop reaches the
// caller, the root is left empty, and the same object runs again to the plain result.
TEST(KMeans, AStopDuringARunOnSeveralThreadsLeavesNothingBehind)
{
    RandSeed(5);
    const std::vector<TClusterPoint> points = test::RandomPoints(90000, 0);
    TConcurrentProvider provider(points);
    TKMeansClustering kmeans(&provider);
    kmeans.SetNumClusters(12);
    kmeans.SetMaxIterations(5);
    int calls = 0;
    const TClusteringProgress stopAtThree{
        [](void* Calls, std::int64_t, std::int64_t) { return ++*static_cast<int*>(Calls) < 3; },
        &calls};
    kmeans.SetProgress(&stopAtThree);
    RandSeed(8);
    EXPECT_THROW(kmeans.Execute(), EClusteringCancelled);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(kmeans.Root()->Count(), 0);

    kmeans.SetProgress(nullptr);
    RandSeed(8);
    kmeans.Execute();
    TVectorProvider plain(points);
    literal::TLiteralKMeans reference(&plain);
    reference.NumClusters = 12;
    reference.MaxIterations = 5;
    RandSeed(8);
    reference.Execute();
    EXPECT_EQ(ResultDiff(kmeans.Root(), reference.Root()), "");
    EXPECT_EQ(kmeans.Passes(), reference.Passes);
}

// Far more clusters than points: at most one per point can ever hold one, so the run keeps
// only those that can, with the literal run's result and the generator where its draws left it.
TEST(KMeans, FarMoreClustersThanPointsMatchTheLiteralPasses)
{
    struct TSetup {
        int N;
        double Grid;
        int K;
    };
    static const TSetup setups[] = {{1, 0, 70},    {3, 0, 71},     {5, 0, 400},
                                    {20, 0, 1000}, {40, 0.5, 333}, {60, 1, 5000}};
    for (const TSetup& setup : setups)
        for (std::uint32_t seed : {1u, 2u, 3u}) {
            RandSeed(seed * 31 + static_cast<std::uint32_t>(setup.N));
            std::vector<TClusterPoint> points = test::RandomPoints(setup.N, setup.Grid);
            // Points near the origin, where emptied clusters wait, win some back.
            if (seed == 2)
                for (TClusterPoint& p : points)
                    p.X -= 2.5;
            // A NaN distance wins every comparison: then every seed takes part.
            if (seed == 3)
                points[points.size() / 2].Y = std::numeric_limits<double>::quiet_NaN();
            TVectorProvider provider(points);
            literal::TLiteralKMeans reference(&provider);
            reference.NumClusters = setup.K;
            RandSeed(seed);
            reference.Execute();
            const std::uint32_t after = GetRandSeed();
            TKMeansClustering kmeans(&provider);
            kmeans.SetNumClusters(setup.K);
            RandSeed(seed);
            kmeans.Execute();
            const std::string where = "n " + std::to_string(setup.N) + ", k " +
                                      std::to_string(setup.K) + ", seed " + std::to_string(seed);
            EXPECT_EQ(ResultDiff(kmeans.Root(), reference.Root()), "") << where;
            EXPECT_EQ(kmeans.Passes(), reference.Passes) << where;
            EXPECT_EQ(GetRandSeed(), after) << where;
        }

    // As many clusters as an int holds: as quick as a few hundred, every point placed.
    TVectorProvider provider(test::RandomPoints(150));
    TKMeansClustering kmeans(&provider);
    kmeans.SetNumClusters(std::numeric_limits<int>::max());
    RandSeed(5);
    const TCluster* root = kmeans.Execute();
    int placed = 0;
    for (int c = 0; c < root->Count(); ++c)
        placed += root->Clusters(c)->Count();
    EXPECT_EQ(placed, 150);
    EXPECT_LE(root->Count(), 150);
}

// The session's provider, measuring the same, that does not offer its order of squares: the
// run then takes every distance from it.
class TDistancesOnly : public TPointArrayProvider {
public:
    TDistancesOnly(const std::vector<TClusterPoint>& Points, bool Is3D, bool Concurrent)
        : FConcurrent(Concurrent)
    {
        BeginPoints(Is3D, Points.size());
        for (const TClusterPoint& p : Points)
            AddPoint(p.X, p.Y, p.Z);
    }
    TSquaredOrder SquaredOrder() const override { return sqNone; }
    bool ConcurrentDistances() const override { return FConcurrent; }

private:
    bool FConcurrent;
};

class TSquares : public TDistancesOnly {
public:
    using TDistancesOnly::TDistancesOnly;
    TSquaredOrder SquaredOrder() const override { return TPointArrayProvider::SquaredOrder(); }
};

// The nearest centre found on squared doubles is the one the Singles choose: on coarse grids
// (ties and near-ties everywhere), with few and many centres, in 2D and 3D, with values whose
// squares overflow or underflow, NaN among them, under both metrics that offer the order, on
// one thread and several; checked against the literal passes and the provider's distances.
TEST(KMeans, SquaresChooseAsTheDistancesDo)
{
    struct TSetup {
        int N;
        double Grid;
        int K;
        bool Depth;
        bool Odd;
    };
    static const TSetup setups[] = {{3000, 0.25, 7, false, false}, {2000, 0, 5, true, false},
                                    {2500, 0.5, 20, false, false}, {1500, 0.25, 50, true, false},
                                    {800, 0, 6, false, true},      {800, 0.5, 9, true, true}};
    for (const TDistanceMethod method : {dmEuclidean, dmSquaredEuclidean})
        for (const TSetup& setup : setups) {
            RandSeed(static_cast<std::uint32_t>(setup.N + setup.K));
            std::vector<TClusterPoint> points = test::RandomPoints(setup.N, setup.Grid);
            for (TClusterPoint& p : points) {
                if (setup.Depth)
                    p.Z = Random(40) * 0.25;
                if (setup.Odd && Random(50) == 0) {
                    static const double odd[] = {1e200,  -3e180,
                                                 1e-200, 5e-160,
                                                 1e30,   std::numeric_limits<double>::quiet_NaN()};
                    p.X = odd[Random(6)];
                    if (Random(2) == 0)
                        p.Y = odd[Random(5)];
                }
            }
            const std::string where = std::string(method == dmEuclidean ? "Euclidean" : "squared") +
                                      ", n " + std::to_string(setup.N) + ", k " +
                                      std::to_string(setup.K) + (setup.Depth ? ", 3D" : "") +
                                      (setup.Odd ? ", odd values" : "");
            TDistancesOnly distances(points, setup.Depth, false);
            distances.SetDistanceMethod(method);
            literal::TLiteralKMeans reference(&distances);
            reference.NumClusters = setup.K;
            RandSeed(5);
            reference.Execute();
            for (const bool concurrent : {false, true}) {
                TSquares squares(points, setup.Depth, concurrent);
                squares.SetDistanceMethod(method);
                ASSERT_NE(squares.SquaredOrder(), sqNone);
                for (TClusterProvider* provider : {static_cast<TClusterProvider*>(&squares),
                                                   static_cast<TClusterProvider*>(&distances)}) {
                    TKMeansClustering kmeans(provider);
                    kmeans.SetNumClusters(setup.K);
                    RandSeed(5);
                    kmeans.Execute();
                    const std::string how = where + (provider == &squares ? ", squares" : "") +
                                            (concurrent ? ", several threads" : "");
                    EXPECT_EQ(ResultDiff(kmeans.Root(), reference.Root()), "") << how;
                    EXPECT_EQ(kmeans.Passes(), reference.Passes) << how;
                }
            }
        }
}

TEST(KMeans, SquaresThatDifferBelowASingleStepTieAsTheirDistances)
{
    // Point 0 lies 1 + 2^-30 from seed point 1 and 1 from seed point 2: both distances are the
    // Single 1, so the lower centre takes it, though its square is the larger.
    for (const TDistanceMethod method : {dmEuclidean, dmSquaredEuclidean}) {
        TSquares provider({{0, 0, 0, 0}, {1 + 0x1p-30, 0, 0, 1}, {-1, 0, 0, 2}}, false, false);
        provider.SetDistanceMethod(method);
        TKMeansClustering kmeans(&provider);
        kmeans.SetNumClusters(2);
        kmeans.SetMaxIterations(1);
        SeedFor({1, 2}, 3);
        kmeans.Execute();
        ASSERT_EQ(kmeans.Root()->Count(), 2);
        EXPECT_EQ(ChildIndices(kmeans.Root()->Clusters(0)), (std::vector<int>{0, 1}));
    }
}

TEST(KMeans, OnlyEuclideanMetricsOfferTheOrderOfSquares)
{
    TPointArrayProvider provider;
    for (const TDistanceMetric& m : DistanceMetrics())
        for (const bool depth : {false, true}) {
            provider.BeginPoints(depth);
            provider.SetDistanceMethod(m.Method);
            const TSquaredOrder expected = m.Method == dmEuclidean || m.Method == dmSquaredEuclidean
                                               ? (depth ? sqSpatial : sqPlanar)
                                               : sqNone;
            EXPECT_EQ(provider.SquaredOrder(), expected) << m.Name;
        }
}

} // namespace
} // namespace vorn
