// The statistics of one node of a cluster tree: covariance and correlation of its points' X
// and Y, and the sum of squared distances of its points from its centre.
#include <algorithm>
#include <cmath>
#include <vector>

#include "tool/VornClusteringTool.h"

namespace vorn {

void TClusteringTool::CalcStats(const TCluster* Cluster, TClusterStats& Stats) const
{
    Stats = TClusterStats{0, 0, 0};
    if (Cluster->Count() < 1)
        return; // a leaf: a single point
    using ext = long double;
    double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0, sumSquares = 0;
    int n = 0;
    // The node's own record: its centre in the points' coordinate space.
    TClusterPoint ref;
    ClusterData(Cluster, ref);
    // Whether X and Y vary at all: for constant coordinates that are not integral, rounding
    // in the sums leaves a tiny positive variance that would make the correlation noise.
    bool xVaries = false, yVaries = false;
    double firstX = 0, firstY = 0;
    ForEachLeaf(Cluster, [&](const TCluster* Leaf) {
        const PClusterPoint p = Leaf->Data();
        const double x = p->X, y = p->Y;
        if (n == 0) {
            firstX = x;
            firstY = y;
        } else {
            xVaries = xVaries || x != firstX;
            yVaries = yVaries || y != firstY;
        }
        sxy = static_cast<double>(sxy + static_cast<ext>(x) * y);
        sxx = static_cast<double>(sxx + static_cast<ext>(x) * x);
        syy = static_cast<double>(syy + static_cast<ext>(y) * y);
        sx += x;
        sy += y;
        const float d = FProvider->PointDistance(&ref, p);
        sumSquares = static_cast<double>(sumSquares + static_cast<ext>(d) * d);
        ++n;
    });
    Stats.SumSquares = sumSquares;
    if (n == 0)
        return;
    if (!xVaries || !yVaries) {
        Stats.Covariance = 0;
        Stats.Correlation = 1;
        return;
    }
    Stats.Covariance = static_cast<double>(sxy - static_cast<ext>(sx) * sy / n);
    const double v = static_cast<double>((sxx - static_cast<ext>(sx) * sx / n) *
                                         (syy - static_cast<ext>(sy) * sy / n));
    if (v > 0)
        Stats.Correlation = std::clamp(
            static_cast<double>(Stats.Covariance / std::sqrt(static_cast<ext>(v))), -1.0, 1.0);
    else
        Stats.Correlation = 1;
}

TSinglePoint TClusteringTool::ClusterCentroid(const TCluster* Cluster) const
{
    TPointArray pts;
    ClusterHull(Cluster, pts);
    return PolygonCentroid(pts);
}

} // namespace vorn
