/*
 * Turns a result tree into one cluster number a row and scores that result. FindRowClusters walks
 * the leaves under the root's direct children; Silhouette takes the rows it fills and asks the
 * provider for distances, while Inertia goes back to the tree and measures plain squared
 * coordinates. The functions share no state, so the caller must pass rows, provider and root of
 * the same run.
 */
#include "cli/VornClusterScores.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vorn {

TRowClusters FindRowClusters(const TCluster* Root, int PointCount)
{
    TRowClusters rows;
    const auto n = static_cast<std::size_t>(std::max(PointCount, 0));
    constexpr int none = -2; // not met yet
    rows.Cluster.assign(n, none);
    for (int i = 0; i < Root->Count(); ++i) {
        const TCluster* c = Root->Clusters(i);
        // The number is the child's position under Root, counted with the unclustered children, so
        // the numbers may have gaps.
        const int value = c->Unclustered() ? -1 : i;
        ForEachLeaf(c, [&](const TCluster* Leaf) {
            const int index = Leaf->Data() ? Leaf->Data()->Index : -1;
            if (index >= 0 && index < PointCount)
                rows.Cluster[static_cast<std::size_t>(index)] = value;
        });
    }
    // A row that no leaf named goes to Missing and is then set to -1 like an unclustered one; the
    // two lists keep them apart.
    for (std::size_t row = 0; row < n; ++row) {
        int& c = rows.Cluster[row];
        if (c == none) {
            rows.Missing.push_back(static_cast<int>(row));
            c = -1;
        } else if (c == -1) {
            rows.Unclustered.push_back(static_cast<int>(row));
        }
    }
    return rows;
}

double Silhouette(TClusterProvider& Provider, const TRowClusters& Rows, int Clusters)
{
    const int n = static_cast<int>(Rows.Cluster.size());
    if (Clusters <= 0 || Provider.PointCount() != n)
        return std::numeric_limits<double>::quiet_NaN();
    // Numbers in Rows index size and sum directly, so they must lie below Clusters.
    std::vector<int> size(static_cast<std::size_t>(Clusters), 0);
    for (const int c : Rows.Cluster)
        if (c >= 0)
            ++size[static_cast<std::size_t>(c)];
    if (std::count_if(size.begin(), size.end(), [](int s) { return s > 0; }) < 2)
        return std::numeric_limits<double>::quiet_NaN();
    std::vector<double> sum(static_cast<std::size_t>(Clusters));
    double total = 0;
    int counted = 0;
    for (int i = 0; i < n; ++i) {
        const int ci = Rows.Cluster[static_cast<std::size_t>(i)];
        if (ci < 0)
            continue;
        ++counted;
        if (size[static_cast<std::size_t>(ci)] == 1)
            continue; // alone in its cluster: 0
        std::fill(sum.begin(), sum.end(), 0.0);
        const PClusterPoint p = Provider.PointData(i);
        for (int j = 0; j < n; ++j) {
            const int cj = Rows.Cluster[static_cast<std::size_t>(j)];
            if (cj >= 0 && j != i)
                sum[static_cast<std::size_t>(cj)] +=
                    Provider.PointDistance(p, Provider.PointData(j));
        }
        // Mean distance to the rest of its own cluster; the divisor is at least 1 because single
        // points were left above.
        const double a =
            sum[static_cast<std::size_t>(ci)] / (size[static_cast<std::size_t>(ci)] - 1);
        double b = std::numeric_limits<double>::infinity();
        for (int k = 0; k < Clusters; ++k)
            if (k != ci && size[static_cast<std::size_t>(k)] > 0)
                b = std::min(b,
                             sum[static_cast<std::size_t>(k)] / size[static_cast<std::size_t>(k)]);
        // With a = 1 and b = 4 the point adds (4 - 1) / 4 = 0.75; when both are 0 it adds nothing
        // but still counts.
        const double m = std::max(a, b);
        if (m != 0)
            total += (b - a) / m;
    }
    // counted is at least 2 here, since two clusters hold points.
    return total / counted;
}

double Inertia(const TCluster* Root)
{
    double total = 0;
    for (int i = 0; i < Root->Count(); ++i) {
        const TCluster* c = Root->Clusters(i);
        if (c->Unclustered() || !c->Data())
            continue;
        const TClusterPoint centre = *c->Data();
        ForEachLeaf(c, [&](const TCluster* Leaf) {
            const PClusterPoint p = Leaf->Data();
            if (!p || p->Index < 0)
                return;
            // Squared Euclidean distance whatever distance the provider uses: points at X 0 and 2
            // around a centre at 1 give 1 + 1 = 2.
            const double dx = p->X - centre.X, dy = p->Y - centre.Y, dz = p->Z - centre.Z;
            total += dx * dx + dy * dy + dz * dz;
        });
    }
    return total;
}

} // namespace vorn
