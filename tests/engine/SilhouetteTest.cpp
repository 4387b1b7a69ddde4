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
#include "engine/VornPointArrayProvider.h"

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

} // namespace
} // namespace vorn
