/*
 * Exercises SortDistances and TQTClustering, first on small inputs with known answers and then on
 * seeded random data. The clustering tests wrap points in a TVectorProvider, set the limits, call
 * Execute and read the tree it returns. A top-level node is either a cluster, whose first child is
 * its seed, or the unclustered node, which comes last and holds the points left over. The large
 * run replays the greedy choice of seeds by brute force, using the provider's own distances, and
 * compares it cluster by cluster.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "tests/engine/EngineTestSupport.h"

namespace vorn {
namespace {

using test::ChildIndices;
using test::TVectorProvider;

// Tags each distance with its position before sorting, so the result shows where every entry came
// from, even among equal distances. The bounds given to SortDistances are inclusive.
std::vector<int> SortedIndices(std::vector<float> Distances)
{
    std::vector<TDistanceEntry> a;
    for (std::size_t i = 0; i < Distances.size(); ++i)
        a.push_back({static_cast<int>(i), Distances[i]});
    SortDistances(a, 0, static_cast<int>(a.size()) - 1);
    std::vector<int> out;
    for (auto e : a)
        out.push_back(e.Index);
    return out;
}

// The sort is not stable, and its order of ties is pinned here: three equal distances come out as
// 1, 0, 2. A stable sort would give 0, 1, 2 and fail.
TEST(SortDistances, OrdersEqualDistancesAsTheQuicksortLeavesThem)
{
    // Traced by hand through the partition steps.
    EXPECT_EQ(SortedIndices({1, 1, 1}), (std::vector<int>{1, 0, 2}));
    EXPECT_EQ(SortedIndices({1, 1, 1, 1}), (std::vector<int>{2, 3, 0, 1}));
    EXPECT_EQ(SortedIndices({3, 1, 2}), (std::vector<int>{1, 2, 0}));
    EXPECT_EQ(SortedIndices({5}), (std::vector<int>{0}));
}

TEST(SortDistances, SortsRandomListsWithManyTies)
{
    RandSeed(77);
    for (int run = 0; run < 300; ++run) {
        const int n = 1 + Random(200);
        // Two runs in three draw from a handful of values, which forces many ties; every third run
        // allows a much wider spread.
        const int spread = 1 + Random(run % 3 ? 5 : 1000);
        std::vector<TDistanceEntry> a(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i)
            a[i] = {i, static_cast<float>(Random(spread))};
        std::vector<TDistanceEntry> sorted = a;
        SortDistances(sorted, 0, n - 1);
        ASSERT_TRUE(std::is_sorted(sorted.begin(), sorted.end(),
                                   [](auto x, auto y) { return x.Distance < y.Distance; }));
        // No index may appear twice among the n entries, so together they form a permutation, and
        // each index must still carry its own distance.
        std::vector<bool> seen(static_cast<std::size_t>(n));
        for (auto e : sorted) {
            ASSERT_FALSE(seen[e.Index]);
            seen[e.Index] = true;
            ASSERT_EQ(e.Distance, a[e.Index].Distance);
        }
    }
}

TEST(QTClustering, LineExamples)
{
    struct Case {
        std::vector<double> X;
        double MaxDiameter;
        // Counts neighbours without the seed, so a cluster has at least MinCount + 1 points.
        int MinCount;
        // Top-level children as their leaves' point indices; U marks the unclustered node.
        std::vector<std::vector<int>> Clusters;
        bool LastUnclustered;
    };
    // In the first case 0 and 0.5 pair up, while 1.6 is 1.1 from 0.5 and stays out. Asking for two
    // neighbours leaves no valid seed, so all four points end up unclustered. In the case with
    // 0.2, all four points tie at three neighbours, the lowest index becomes the seed, and the
    // rest follow by distance: 0.2, 0.3, 0.6. With a limit of zero or less no distance is below
    // it, so even a MinCount of 0 yields no clusters of one.
    const Case cases[] = {
        {{0, 0.5, 1.6, 5}, 1.0, 1, {{0, 1}, {2, 3}}, true},
        {{0, 0.5, 1.6, 5}, 1.0, 2, {{0, 1, 2, 3}}, true},
        {{0, 1}, 1.0, 1, {{0, 1}}, true},           // exactly MaxDiameter apart
        {{0, 0.99999994}, 1.0, 1, {{0, 1}}, false}, // a hair closer
        // The Single distance is compared with the Double limit exactly: 0.29999998f is below
        // 0.299999985, though the limit rounded to a Single would equal it.
        {{0, 0.29999998211860657}, 0.299999985, 1, {{0, 1}}, false},
        {{0, 0.3, 0.6, 0.2}, 1.0, 1, {{0, 3, 1, 2}}, false},   // all close: one cluster
        {{0, 0.5, 10, 10.5}, 1.0, 1, {{0, 1}, {2, 3}}, false}, // equal counts: lowest seed
        {{3}, 1.0, 1, {{0}}, true},
        {{0, 0.1, 0.2}, 0.0, 1, {{0, 1, 2}}, true},
        {{0, 0.1, 0.2}, -1.0, 0, {{0, 1, 2}}, true},
    };
    for (const Case& c : cases) {
        TVectorProvider provider = TVectorProvider::Line(c.X);
        TQTClustering qt(&provider);
        qt.SetMaxDiameter(c.MaxDiameter);
        qt.SetMinCount(c.MinCount);
        TCluster* root = qt.Execute();
        ASSERT_EQ(root->Count(), static_cast<int>(c.Clusters.size())) << c.X.size();
        for (int i = 0; i < root->Count(); ++i) {
            EXPECT_EQ(ChildIndices(root->Clusters(i)), c.Clusters[i]);
            const bool last = i == root->Count() - 1;
            EXPECT_EQ(root->Clusters(i)->Unclustered(), last && c.LastUnclustered);
        }
        // The working distances must be gone once Execute returns.
        EXPECT_TRUE(qt.PointDistances().empty());
    }
}

// Runs on the default limits. The pair's centre is the mean of 0 and 0.5, and index -1 marks a
// record that is not one of the provider's points.
TEST(QTClustering, CentresAndTheUnclusteredNode)
{
    TVectorProvider provider = TVectorProvider::Line({0, 0.5, 1.6, 5});
    TQTClustering qt(&provider);
    TCluster* root = qt.Execute();
    ASSERT_EQ(root->Count(), 2);
    EXPECT_EQ(root->Clusters(0)->Data()->X, 0.25);
    EXPECT_EQ(root->Clusters(0)->Data()->Index, -1);
    const TCluster* u = root->Clusters(1);
    EXPECT_TRUE(TBaseClustering::IsUnclustered(u));
    // The mean of 1.6 and 5 would be 3.3, so a zero here shows that no centre was set.
    EXPECT_EQ(u->Data()->X, 0); // never computed
    EXPECT_EQ(u->Data()->Index, -1);
    // It counts in the indices like any cluster.
    const TClusterIndices indices = TBaseClustering::CalcIndices(&provider, root);
    EXPECT_GT(indices.DaviesBouldin, 0);
}

// The unclustered node's record stays at zero wherever the points lie, so an index that took it
// for a real centre would change when the points are shifted.
TEST(QTClustering, TheIndicesDoNotMoveWithTheOrigin)
{
    // Two clusters and two unplaced points; the same points moved by 100 in X and Y.
    const std::vector<double> x = {0, 0.5, 0.2, 3, 3.4, 3.1, 7, 9.5};
    const std::vector<double> y = {0, 0.3, 0.6, 3, 3.2, 2.8, 1, 6};
    double db[2] = {0, 0};
    for (int shifted = 0; shifted < 2; ++shifted) {
        std::vector<TClusterPoint> points;
        for (std::size_t i = 0; i < x.size(); ++i)
            points.push_back({x[i] + 100 * shifted, y[i] + 100 * shifted, 0, 0});
        TVectorProvider provider(points);
        TQTClustering qt(&provider);
        qt.SetMaxDiameter(1);
        qt.SetMinCount(2);
        TCluster* root = qt.Execute();
        ASSERT_EQ(root->Count(), 3);
        ASSERT_TRUE(root->Clusters(2)->Unclustered());
        db[shifted] = TBaseClustering::CalcIndices(&provider, root).DaviesBouldin;
    }
    EXPECT_GT(db[0], 0);
    // The tolerance is relative, because rounding differs slightly at coordinates near 100.
    EXPECT_NEAR(db[1], db[0], 1e-5 * db[0]);
}

TEST(QTClustering, RandomRunsKeepTheirInvariants)
{
    RandSeed(31337);
    for (int run = 0; run < 60; ++run) {
        const int n = 1 + Random(150);
        // Odd runs snap the points to a grid of 0.25, which produces equal distances and
        // duplicates.
        TVectorProvider provider(test::RandomPoints(n, run % 2 ? 0.25 : 0));
        TQTClustering qt(&provider);
        qt.SetMaxDiameter(0.2 + Random(100) * 0.02);
        qt.SetMinCount(Random(4));
        TCluster* root = qt.Execute();
        ASSERT_TRUE(test::EachPointOnce(root, n)) << "run " << run;
        // Starts above any possible size, so the first cluster always passes the comparison below.
        int previous = n + 1;
        for (int i = 0; i < root->Count(); ++i) {
            const TCluster* c = root->Clusters(i);
            // The leftover node may only come last, lists its points by ascending index, and is
            // exempt from the size and distance rules.
            if (c->Unclustered()) {
                ASSERT_EQ(i, root->Count() - 1);
                const std::vector<int> left = ChildIndices(c);
                ASSERT_TRUE(std::is_sorted(left.begin(), left.end()));
                continue;
            }
            // Placing a cluster only removes free neighbours from the other points, so a later
            // seed can never have more than an earlier one.
            ASSERT_LE(c->Count(), previous) << "clusters never grow";
            ASSERT_GE(c->Count(), qt.MinCount() + 1);
            previous = c->Count();
            // Members lie below MaxDiameter from the seed, by ascending distance.
            const PClusterPoint seed = c->Clusters(0)->Data();
            float last = 0;
            for (int m = 1; m < c->Count(); ++m) {
                const float d = provider.PointDistance(seed, c->Clusters(m)->Data());
                ASSERT_LT(d, qt.MaxDiameter());
                ASSERT_GE(d, last);
                last = d;
            }
        }
    }
}

// Large enough for the counts and their updates to be shared between threads: every
// cluster's seed is still the free point with the most free neighbours (the earliest on a
// tie), and its members the free points closer than the diameter, as counted one by one.
TEST(QTClustering, SeedsOfALargeRunAreTheLiteralCountsBest)
{
    RandSeed(4242);
    const int n = 3000;
    TVectorProvider provider(test::RandomPoints(n, 0.25)); // a grid: many ties
    TQTClustering qt(&provider);
    qt.SetMaxDiameter(1.0);
    qt.SetMinCount(1);
    const TCluster* root = qt.Execute();
    // Holds all 9,000,000 distances, row by row from the measuring point, so the recounts below
    // only look them up.
    std::vector<float> d(static_cast<std::size_t>(n) * n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            d[static_cast<std::size_t>(i) * n + j] =
                provider.PointDistance(provider.PointData(i), provider.PointData(j));
    // Compares in Double and excludes a distance of exactly 1, which is common on this grid. The
    // literal must match the diameter set above.
    auto near = [&](int I, int J) {
        return !(static_cast<double>(d[static_cast<std::size_t>(I) * n + J]) >= 1.0);
    };
    std::vector<bool> taken(static_cast<std::size_t>(n), false);
    int clusters = 0;
    for (;; ++clusters) {
        // Starting at zero with a strict comparison keeps the earliest point on a tie and never
        // picks a point without free neighbours.
        int best = 0, seed = -1;
        for (int i = 0; i < n; ++i) {
            if (taken[i])
                continue;
            int count = 0;
            for (int j = 0; j < n; ++j)
                count += j != i && !taken[j] && near(i, j);
            if (count > best) {
                best = count;
                seed = i;
            }
        }
        if (seed == -1 || best < qt.MinCount())
            break;
        ASSERT_LT(clusters, root->Count());
        const TCluster* c = root->Clusters(clusters);
        ASSERT_FALSE(c->Unclustered());
        std::vector<int> members = ChildIndices(c);
        // Checked before the sort below, which loses the seed's leading place.
        ASSERT_EQ(members.front(), seed) << "cluster " << clusters;
        std::vector<int> expected;
        for (int j = 0; j < n; ++j)
            if (!taken[j] && (j == seed || near(seed, j)))
                expected.push_back(j);
        // The engine lists members by distance and the expected list is by index, so both are
        // compared in index order.
        std::sort(members.begin(), members.end());
        ASSERT_EQ(members, expected) << "cluster " << clusters;
        // Marked only after the comparison, so the next round counts among the points still free.
        for (const int m : expected)
            taken[m] = true;
    }
    // Makes sure the loop really compared a fair number of clusters.
    EXPECT_GT(clusters, 5);
    const int placed = static_cast<int>(std::count(taken.begin(), taken.end(), true));
    // One extra top-level node exists only if some point was left unplaced.
    EXPECT_EQ(root->Count(), clusters + (placed < n ? 1 : 0));
}

} // namespace
} // namespace vorn
