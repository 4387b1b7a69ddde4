#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "engine/VornClusterScores.h"
#include "engine/VornClusteringSession.h"
#include "engine/VornPointArrayProvider.h"
#include "platform/core/System.h"

namespace vorn {
namespace {

// The silhouette row by row, as its definition reads: each clustered row's distances to all
// the others in row order, summed per cluster from left to right.
double LiteralSilhouette(TClusterProvider& Provider, const TRowClusters& Rows, int Clusters)
{
    const int n = static_cast<int>(Rows.Cluster.size());
    std::vector<PClusterPoint> points;
    std::vector<int> cluster;
    std::vector<int> size(static_cast<std::size_t>(Clusters), 0);
    for (int row = 0; row < n; ++row) {
        const int c = Rows.Cluster[static_cast<std::size_t>(row)];
        if (c < 0)
            continue;
        points.push_back(Provider.PointData(row));
        cluster.push_back(c);
        ++size[static_cast<std::size_t>(c)];
    }
    if (std::count_if(size.begin(), size.end(), [](int s) { return s > 0; }) < 2)
        return std::numeric_limits<double>::quiet_NaN();
    double total = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const auto ci = static_cast<std::size_t>(cluster[i]);
        if (size[ci] == 1)
            continue;
        std::vector<double> sum(static_cast<std::size_t>(Clusters), 0.0);
        for (std::size_t j = 0; j < points.size(); ++j)
            if (j != i)
                sum[static_cast<std::size_t>(cluster[j])] +=
                    Provider.PointDistance(points[i], points[j]);
        const double a = sum[ci] / (size[ci] - 1);
        double b = std::numeric_limits<double>::infinity();
        for (std::size_t k = 0; k < sum.size(); ++k)
            if (k != ci && size[k] > 0)
                b = std::min(b, sum[k] / size[k]);
        const double m = std::max(a, b);
        if (m != 0)
            total += (b - a) / m;
    }
    return total / static_cast<double>(points.size());
}

class TProvider : public TPointArrayProvider {
public:
    explicit TProvider(bool Concurrent) : FConcurrent(Concurrent) {}
    bool ConcurrentDistances() const override { return FConcurrent; }

private:
    bool FConcurrent;
};

// The silhouette measured pair by pair on one thread, or row by row on several, against the
// rows read one by one: labels in any order, clusters of one row, empty clusters, unplaced
// rows, NaN and repeated points, several metrics, runs longer than one stretch of rows.
TEST(Silhouette, EveryWayGivesTheBitsOfTheRowByRowDefinition)
{
    struct TSetup {
        int N;
        int K;
        bool Odd;
    };
    static const TSetup setups[] = {
        {10, 2, false}, {700, 5, true}, {3000, 9, false}, {9000, 4, true}};
    for (const TSetup& setup : setups)
        for (const TDistanceMethod method : {dmEuclidean, dmManhattan, dmSorensen}) {
            std::mt19937 g(static_cast<std::uint32_t>(setup.N * 7 + setup.K));
            std::vector<double> x, y;
            TRowClusters rows;
            for (int i = 0; i < setup.N; ++i) {
                x.push_back(static_cast<double>(g() % 200) * 0.05);
                y.push_back(static_cast<double>(g() % 200) * 0.05 - 3);
                if (setup.Odd && g() % 97 == 0)
                    x.back() = std::numeric_limits<double>::quiet_NaN();
                // Cluster K − 1 stays empty; row 3 is alone in cluster K − 2.
                int c = static_cast<int>(g() % static_cast<unsigned>(setup.K - 1));
                if (c == setup.K - 2 && i != 3)
                    c = 0;
                if (setup.Odd && g() % 13 == 0)
                    c = -1;
                rows.Cluster.push_back(c);
            }
            if (setup.K == 2)
                rows.Cluster[3] = 0;
            const std::string where = "n " + std::to_string(setup.N) + ", k " +
                                      std::to_string(setup.K) + ", " + DistanceMetric(method).Name;
            TProvider alone(false), shared(true);
            for (TProvider* p : {&alone, &shared}) {
                p->SetPoints(x.data(), y.data(), nullptr, x.size());
                p->SetDistanceMethod(method);
            }
            const double want = LiteralSilhouette(alone, rows, setup.K);
            for (TProvider* p : {&alone, &shared}) {
                const double got = Silhouette(*p, rows, setup.K);
                EXPECT_EQ(std::bit_cast<std::uint64_t>(got), std::bit_cast<std::uint64_t>(want))
                    << where << (p == &shared ? ", several threads" : "") << ": " << got
                    << " against " << want;
            }
        }
}

std::uint64_t Bits(double V)
{
    return std::bit_cast<std::uint64_t>(V);
}

// The indices and the silhouette from one pass against each measured alone, on trees made by
// hand: leaves in shuffled order (the indices' sums follow the children, the silhouette's the
// rows), coordinates from 1e-7 to 1e5 (sums of distances that round, so the order matters),
// NaN, an unplaced group, and trees the pass cannot share (a lone point as a cluster, a cluster
// of clusters), on one thread and several, with few clusters and many.
TEST(Silhouette, TheOnePassWithTheIndicesKeepsEveryBit)
{
    struct TSetup {
        int N;
        int K;
        bool Wide; // coordinates over twelve orders of magnitude
        int Odd;   // 0 flat; 1 an unplaced group and NaN; 2 a lone point; 3 nested
    };
    static const TSetup setups[] = {{40, 2, false, 0},   {300, 3, true, 1},   {4000, 5, true, 0},
                                    {2000, 5, false, 1}, {6000, 20, true, 0}, {900, 4, false, 2},
                                    {900, 4, true, 3}};
    for (const TSetup& setup : setups)
        for (const TDistanceMethod method : {dmEuclidean, dmManhattan, dmSorensen}) {
            std::mt19937 g(static_cast<std::uint32_t>(setup.N + setup.K + setup.Odd));
            std::vector<double> x, y;
            for (int i = 0; i < setup.N; ++i) {
                double u = static_cast<double>(g() % 200) * 0.05;
                double v = static_cast<double>(g() % 200) * 0.05 - 3;
                if (setup.Wide) {
                    u = std::ldexp(u, static_cast<int>(g() % 40) - 24);
                    v += static_cast<double>(g() % 1000) * 1e-7;
                }
                if (setup.Odd == 1 && g() % 89 == 0)
                    u = std::numeric_limits<double>::quiet_NaN();
                x.push_back(u);
                y.push_back(v);
            }
            TProvider alone(false), shared(true);
            for (TProvider* p : {&alone, &shared}) {
                p->SetPoints(x.data(), y.data(), nullptr, x.size());
                p->SetDistanceMethod(method);
            }
            std::vector<int> order(static_cast<std::size_t>(setup.N));
            for (int i = 0; i < setup.N; ++i)
                order[static_cast<std::size_t>(i)] = i;
            std::shuffle(order.begin(), order.end(), g);
            for (TProvider* p : {&alone, &shared}) {
                TCluster root(true);
                root.SetData(p->NewData(nullptr));
                std::vector<TCluster*> nodes;
                for (int c = 0; c < setup.K; ++c) {
                    PClusterPoint centre = p->NewData(nullptr);
                    centre->X = c;
                    nodes.push_back(root.AddCluster(centre, true));
                }
                if (setup.Odd == 1)
                    nodes.back()->SetUnclustered(true);
                TCluster* inner = nullptr;
                if (setup.Odd == 3)
                    inner = nodes[1]->AddCluster(p->NewData(nullptr), true);
                for (std::size_t i = 0; i < order.size(); ++i) {
                    const PClusterPoint point = p->PointData(order[i]);
                    if (setup.Odd == 2 && i == 0)
                        root.AddCluster(point, false); // a lone point of its own
                    else if (inner && i % 3 == 0)
                        inner->AddCluster(point, false);
                    else
                        nodes[g() % static_cast<unsigned>(setup.K)]->AddCluster(point, false);
                }
                const TRowClusters rows = FindRowClusters(&root, setup.N);
                const TClusterQuality got = IndicesAndSilhouette(*p, &root, rows);
                const TClusterIndices indices = TBaseClustering::CalcIndices(&alone, &root);
                const double silhouette = LiteralSilhouette(alone, rows, root.Count());
                const std::string where =
                    "n " + std::to_string(setup.N) + ", k " + std::to_string(setup.K) + ", odd " +
                    std::to_string(setup.Odd) + ", " + DistanceMetric(method).Name +
                    (p == &shared ? ", several threads" : "");
                EXPECT_EQ(Bits(got.Indices.DaviesBouldin), Bits(indices.DaviesBouldin)) << where;
                EXPECT_EQ(Bits(got.Indices.Dunn), Bits(indices.Dunn)) << where;
                EXPECT_EQ(Bits(got.Silhouette), Bits(silhouette))
                    << where << ": " << got.Silhouette << " against " << silhouette;
            }
        }
}

// A session asked for the three figures at once gives what it gives one by one, after each
// method's own run (k-means' leaves out of row order after its moves, quality threshold's
// unplaced group, hierarchical clusters of clusters).
TEST(Silhouette, TheSessionsQualityIsItsFiguresOneByOne)
{
    std::mt19937 g(5);
    std::vector<double> rows;
    for (int i = 0; i < 2 * 1500; ++i)
        rows.push_back(static_cast<double>(g() % 1000) * 0.013 + (i % 2 ? 0 : (i / 600) * 2.0));
    for (const TClusteringMethod m : {cmKMeans, cmQT, cmHierarchical}) {
        TClusteringSession both, apart;
        for (TClusteringSession* s : {&both, &apart}) {
            s->SetPoints(rows.data(), 1500, 2);
            s->SetMethod(m);
            s->SetQTMaxDiameter(1.5);
            RandSeed(3);
            s->Execute();
        }
        const TClusteringSession::TQuality q = both.Quality();
        EXPECT_EQ(Bits(q.DaviesBouldin), Bits(apart.DaviesBouldin())) << m;
        EXPECT_EQ(Bits(q.Dunn), Bits(apart.Dunn())) << m;
        EXPECT_EQ(Bits(q.Silhouette), Bits(apart.Silhouette())) << m;
    }
}

// Distances whose sum rounds differently in the two orders: from a row at the origin, 1 then
// 1500 times 2^-53 in row order (each tiny one lost), the tiny ones first in the tree's order.
// Enough rows for the pass to spread over threads.
TEST(Silhouette, SumsThatRoundAreAddedInRowOrder)
{
    std::vector<double> x, y;
    for (int i = 0; i < 1500; ++i) { // cluster 0: the origin and (0, 0.75) in turn
        x.push_back(0);
        y.push_back(i % 2 ? 0.75 : 0);
    }
    x.push_back(1); // cluster 1: (1, 0) first, then the tiny ones
    y.push_back(0);
    for (int i = 0; i < 1500; ++i) {
        x.push_back(std::ldexp(1.0, -53));
        y.push_back(0);
    }
    for (const bool concurrent : {false, true}) {
        TProvider p(concurrent);
        p.SetPoints(x.data(), y.data(), nullptr, x.size());
        TCluster root(true);
        root.SetData(p.NewData(nullptr));
        TCluster* first = root.AddCluster(p.NewData(nullptr), true);
        TCluster* second = root.AddCluster(p.NewData(nullptr), true);
        for (int i = 0; i < 1500; ++i)
            first->AddCluster(p.PointData(i), false);
        for (int i = 1501; i <= 3000; ++i)
            second->AddCluster(p.PointData(i), false);
        second->AddCluster(p.PointData(1500), false);
        const TRowClusters rows = FindRowClusters(&root, 3001);
        const TClusterQuality got = IndicesAndSilhouette(p, &root, rows);
        EXPECT_EQ(Bits(got.Silhouette), Bits(LiteralSilhouette(p, rows, 2)))
            << (concurrent ? "several threads" : "one thread");
    }
}

} // namespace
} // namespace vorn
