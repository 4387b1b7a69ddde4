// The quality indices of a result's top-level clusters: Davies-Bouldin and Dunn.
#include "engine/VornBaseClustering.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace vorn {

TClusterIndices TBaseClustering::CalcIndices(TClusterProvider* AProvider, const TCluster* ARoot)
{
    TClusterIndices result;
    const int n = ARoot->Count();
    if (n == 0)
        return result;

    // The records through which each cluster takes part in a pair: its children's, or its own
    // when it has none.
    std::vector<std::vector<PClusterPoint>> members(static_cast<std::size_t>(n));
    std::size_t largest = 0;
    for (int i = 0; i < n; ++i) {
        const TCluster* c = ARoot->Clusters(i);
        std::vector<PClusterPoint>& m = members[i];
        if (c->Count() == 0)
            m.push_back(c->Data());
        for (int k = 0; k < c->Count(); ++k)
            m.push_back(c->Clusters(k)->Data());
        largest = std::max(largest, m.size());
    }

    // Each cluster's share, measured on its own: its spread, its widest pair (Dunn), and its
    // worst ratio and closest member of another cluster. Within a cluster the sums run in pair
    // order; the shares are folded in cluster order below, so the result does not depend on
    // how the clusters were spread over threads.
    std::vector<double> spread(static_cast<std::size_t>(n));
    std::vector<double> worst(static_cast<std::size_t>(n));
    std::vector<float> widest(static_cast<std::size_t>(n));
    std::vector<float> closest(static_cast<std::size_t>(n));
    std::vector<std::uint8_t> separated(static_cast<std::size_t>(n));
    const bool parallel = AProvider->ConcurrentDistances() && n > 1;

#pragma omp parallel if (parallel)
    {
        std::vector<float> d(largest);
#pragma omp for schedule(dynamic, 1)
        for (int i = 0; i < n; ++i) {
            const TCluster* c = ARoot->Clusters(i);
            double sum = 0;
            if (c->Count() > 0) {
                AProvider->PointDistancesTo(members[i], c->Data(), d.data());
                for (int k = 0; k < c->Count(); ++k)
                    sum += static_cast<double>(d[k]) * d[k];
            }
            spread[i] = std::sqrt(sum / c->Count()); // 0/0 is NaN
            float wide = 0;
            const int m = c->Count();
            for (int a = 0; a + 1 < m; ++a) {
                AProvider->PointDistances(
                    members[i][a], {members[i].data() + a + 1, static_cast<std::size_t>(m - a - 1)},
                    d.data());
                for (int b = 0; b < m - a - 1; ++b)
                    if (d[b] > wide)
                        wide = d[b];
            }
            widest[i] = wide;
        }
#pragma omp for schedule(dynamic, 1)
        for (int i = 0; i < n; ++i) {
            const TCluster* ci = ARoot->Clusters(i);
            double worstRatio = 0;
            bool anySeparated = false;
            float nearest = 0;
            for (int j = 0; j < n; ++j) {
                if (j == i)
                    continue;
                const TCluster* cj = ARoot->Clusters(j);
                const bool both = ci->Count() > 0 && cj->Count() > 0;
                const std::vector<PClusterPoint>& mj = members[j];
                double sum = 0;
                for (const PClusterPoint a : members[i]) {
                    AProvider->PointDistances(a, mj, d.data());
                    for (std::size_t b = 0; b < mj.size(); ++b) {
                        const float dist = d[b];
                        if (both)
                            sum += static_cast<double>(dist) * dist;
                        if (!std::isnan(dist) && (!anySeparated || dist < nearest)) {
                            nearest = dist;
                            anySeparated = true;
                        }
                    }
                }
                // A member-less side has no pairs: 0/0, NaN, which never becomes the worst.
                const double pairs = static_cast<double>(ci->Count()) * cj->Count();
                const double separation = std::sqrt((both ? sum : 0.0) / pairs);
                const double r = (spread[j] + spread[i]) / separation;
                if (r > worstRatio)
                    worstRatio = r;
            }
            worst[i] = worstRatio;
            separated[i] = anySeparated;
            closest[i] = nearest;
        }
    }

    double total = 0;
    bool anySeparated = false;
    float nearest = 0;
    float wide = 0;
    for (int i = 0; i < n; ++i) {
        total += worst[i];
        if (widest[i] > wide)
            wide = widest[i];
        if (separated[i] && (!anySeparated || closest[i] < nearest)) {
            nearest = closest[i];
            anySeparated = true;
        }
    }
    result.DaviesBouldin = total / n;
    // Dunn: the closest members of two clusters over the widest cluster, NaN ignored.
    if (n >= 2 && anySeparated && wide > 0)
        result.Dunn = static_cast<double>(nearest) / static_cast<double>(wide);
    return result;
}

} // namespace vorn
