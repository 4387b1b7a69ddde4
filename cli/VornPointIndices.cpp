/*
 * Scores a result from its points by two indices. The rows are first grouped by cluster number and
 * empty clusters dropped; the Davies-Bouldin part then works on means and plain Euclidean
 * distances, the Dunn part on the provider's distance over pairs of points. Row numbers double as
 * point positions in the provider, so Rows must belong to its present points.
 */
#include "cli/VornPointIndices.h"

#include <cmath>
#include <limits>
#include <vector>

namespace vorn {

TPointIndices PointIndices(TClusterProvider& Provider, const TRowClusters& Rows, int Clusters)
{
    const auto k = static_cast<std::size_t>(std::max(Clusters, 0));
    std::vector<std::vector<int>> members(k);
    // Rows at -1 and numbers from k up are dropped here, so later loops need no range check.
    for (std::size_t row = 0; row < Rows.Cluster.size(); ++row)
        if (const int c = Rows.Cluster[row]; c >= 0 && static_cast<std::size_t>(c) < k)
            members[static_cast<std::size_t>(c)].push_back(static_cast<int>(row));
    // Numbers of the clusters that hold points; mean and spread below are indexed by position in
    // used, not by cluster number.
    std::vector<std::size_t> used;
    for (std::size_t c = 0; c < k; ++c)
        if (!members[c].empty())
            used.push_back(c);
    TPointIndices r;
    if (used.size() < 2) {
        r.DaviesBouldin = r.Dunn = std::numeric_limits<double>::quiet_NaN();
        return r;
    }

    struct TMean {
        double X = 0, Y = 0, Z = 0;
    };
    std::vector<TMean> mean(used.size());
    std::vector<double> spread(used.size());
    for (std::size_t u = 0; u < used.size(); ++u) {
        const std::vector<int>& m = members[used[u]];
        for (const int row : m) {
            const PClusterPoint p = Provider.PointData(row);
            mean[u].X += p->X;
            mean[u].Y += p->Y;
            mean[u].Z += p->Z;
        }
        const auto n = static_cast<double>(m.size());
        mean[u] = {mean[u].X / n, mean[u].Y / n, mean[u].Z / n};
        double sum = 0;
        for (const int row : m) {
            const PClusterPoint p = Provider.PointData(row);
            sum += std::hypot(p->X - mean[u].X, p->Y - mean[u].Y, p->Z - mean[u].Z);
        }
        spread[u] = sum / n;
    }
    double total = 0;
    for (std::size_t i = 0; i < used.size(); ++i) {
        double worst = 0;
        for (std::size_t j = 0; j < used.size(); ++j) {
            if (j == i)
                continue;
            const double d =
                std::hypot(mean[i].X - mean[j].X, mean[i].Y - mean[j].Y, mean[i].Z - mean[j].Z);
            // Spreads 1 and 2 with means 6 apart give (1 + 2) / 6 = 0.5; the test on d avoids a
            // division by zero.
            if (d > 0)
                worst = std::max(worst, (spread[i] + spread[j]) / d);
        }
        total += worst;
    }
    r.DaviesBouldin = total / static_cast<double>(used.size());

    // Every pair of points once: the widest within a cluster, the closest across two.
    std::vector<int> clusterOf(Rows.Cluster.size(), -1);
    std::vector<int> rows;
    for (std::size_t u = 0; u < used.size(); ++u)
        for (const int row : members[used[u]]) {
            rows.push_back(row);
            clusterOf[static_cast<std::size_t>(row)] = static_cast<int>(u);
        }
    double widest = 0, closest = std::numeric_limits<double>::infinity();
    // Takes n (n - 1) / 2 distances for n clustered points, so time grows with the square.
    for (std::size_t a = 0; a < rows.size(); ++a) {
        const PClusterPoint pa = Provider.PointData(rows[a]);
        const int ca = clusterOf[static_cast<std::size_t>(rows[a])];
        for (std::size_t b = a + 1; b < rows.size(); ++b) {
            const double d = Provider.PointDistance(pa, Provider.PointData(rows[b]));
            if (clusterOf[static_cast<std::size_t>(rows[b])] == ca)
                widest = std::max(widest, d);
            else
                closest = std::min(closest, d);
        }
    }
    // Closest 4 over widest 2 gives 2; when every cluster is a single point, or its points
    // coincide, widest stays 0 and so does the index.
    r.Dunn = widest > 0 && std::isfinite(closest) ? closest / widest : 0.0;
    return r;
}

} // namespace vorn
