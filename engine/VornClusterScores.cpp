#include "engine/VornClusterScores.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/VornLeafWalk.h"

namespace vorn {

TRowClusters FindRowClusters(const TCluster* Root, int PointCount)
{
    TRowClusters rows;
    const auto n = static_cast<std::size_t>(std::max(PointCount, 0));
    constexpr int none = -2; // not met yet
    rows.Cluster.assign(n, none);
    for (int i = 0; i < Root->Count(); ++i) {
        const TCluster* c = Root->Clusters(i);
        const int value = c->Unclustered() ? -1 : i;
        WalkLeaves(c, [&](const TCluster* Leaf) {
            const int index = Leaf->Data() ? Leaf->Data()->Index : -1;
            if (index >= 0 && index < PointCount)
                rows.Cluster[static_cast<std::size_t>(index)] = value;
        });
    }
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
    // The clustered rows, with their clusters beside them.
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
    std::vector<float> distance(points.size());
    std::vector<double> sum(static_cast<std::size_t>(Clusters));
    double total = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const auto ci = static_cast<std::size_t>(cluster[i]);
        if (size[ci] == 1)
            continue; // alone in its cluster: 0
        // One row of distances at a time, through the provider's batch form.
        Provider.PointDistances(points[i], points, distance.data());
        std::fill(sum.begin(), sum.end(), 0.0);
        for (std::size_t j = 0; j < points.size(); ++j)
            if (j != i)
                sum[static_cast<std::size_t>(cluster[j])] += distance[j];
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

double Inertia(const TCluster* Root)
{
    double total = 0;
    for (int i = 0; i < Root->Count(); ++i) {
        const TCluster* c = Root->Clusters(i);
        if (c->Unclustered() || !c->Data())
            continue;
        const TClusterPoint centre = *c->Data();
        WalkLeaves(c, [&](const TCluster* Leaf) {
            const PClusterPoint p = Leaf->Data();
            if (!p || p->Index < 0)
                return;
            const double dx = p->X - centre.X, dy = p->Y - centre.Y, dz = p->Z - centre.Z;
            total += dx * dx + dy * dy + dz * dz;
        });
    }
    return total;
}

} // namespace vorn
