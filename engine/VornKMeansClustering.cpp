#include "engine/VornKMeansClustering.h"

#include <new>
#include <utility>
#include <vector>

#include "platform/core/SysUtils.h"
#include "platform/core/System.h"

namespace vorn {

const TClassInfo& TKMeansClustering::StaticClassInfo()
{
    static const TClassInfo info(
        "TKMeansClustering", &TBaseClustering::StaticClassInfo(),
        std::move(TPropertyList<TKMeansClustering>()
                      .Integer("NumClusters", &TKMeansClustering::NumClusters,
                               &TKMeansClustering::SetNumClusters, 5)
                      .Integer("MaxIterations", &TKMeansClustering::MaxIterations,
                               &TKMeansClustering::SetMaxIterations, 1000)));
    return info;
}

TKMeansClustering::TKMeansClustering(TClusterProvider* AProvider) : TBaseClustering(AProvider) {}

TCluster* TKMeansClustering::Execute()
{
    TBaseClustering::Execute();
    if (FCount <= 0)
        return FRoot.get();
    try {
        Run();
    } catch (const std::bad_alloc&) {
        RaiseOutOfMemory();
    }
    return FRoot.get();
}

void TKMeansClustering::Run()
{
    const int n = FCount;
    const int k = FNumClusters;
    // The position table cannot be sized for a negative count: fail before any seed is drawn.
    if (k < 0)
        throw ERangeError("Range check error: " + std::to_string(k) + " clusters");
    CheckWorkingMemory(static_cast<double>(k) * n + n + 32.0 * k, sizeof(int));

    TCluster* root = FRoot.get();
    for (int c = 0; c < k; ++c)
        root->AddCluster(FProvider->NewData(FProvider->PointData(Random(n))), true);

    // Assignment[p]: the cluster of point p, −1 for none. Position[c·n + p]: the position of
    // p's leaf among cluster c's children while p belongs to c.
    std::vector<int> assignment(static_cast<std::size_t>(n), -1);
    std::vector<int> position(static_cast<std::size_t>(k) * static_cast<std::size_t>(n), -1);
    std::vector<TCluster*> clusters(static_cast<std::size_t>(k));
    std::vector<PClusterPoint> centres(static_cast<std::size_t>(k));
    // The points of each cluster in leaf order. Only the entries of a cluster's own points
    // are ever read from its Position row, so a move renumbers just the points behind the
    // leaf that leaves, instead of passing over the whole row.
    std::vector<std::vector<int>> members(static_cast<std::size_t>(k));
    for (int c = 0; c < k; ++c) {
        clusters[c] = root->Clusters(c);
        centres[c] = clusters[c]->Data();
    }

    TClusterProvider* provider = FProvider;
    int pass = 0;
    int moves;
    do {
        moves = 0;
        for (int p = 0; p < n; ++p) {
            const PClusterPoint point = provider->PointData(p);
            float best = VornNoDistance;
            int nearest = -1;
            for (int c = 0; c < k; ++c) {
                const float d = provider->PointDistance(point, centres[c]);
                if (!(d >= best)) {
                    best = d;
                    nearest = c;
                }
            }
            // A point that no centre reaches stays where it is.
            if (nearest < 0)
                continue;
            const int current = pass == 0 ? -1 : assignment[p];
            if (current == nearest)
                continue;
            ++moves;
            TCluster* target = clusters[nearest];
            target->AddCluster(point, false);
            members[nearest].push_back(p);
            if (current >= 0) {
                TCluster* source = clusters[current];
                int* sourcePositions = position.data() + static_cast<std::size_t>(current) * n;
                const int leaf = sourcePositions[p];
                delete source->Clusters(leaf);
                source->Delete(leaf);
                std::vector<int>& left = members[current];
                left.erase(left.begin() + leaf);
                for (int i = leaf; i < static_cast<int>(left.size()); ++i)
                    sourcePositions[left[i]] = i;
            }
            assignment[p] = nearest;
            position[static_cast<std::size_t>(nearest) * n + p] = target->Count() - 1;
        }
        for (int c = 0; c < k; ++c)
            provider->CalcCenter(clusters[c]);
        ++pass;
    } while (moves > 0 && pass < FMaxIterations);

    // Clusters that ended without points go; their followers move up and are examined next.
    int i = 0;
    while (i < root->Count()) {
        if (root->Clusters(i)->Count() == 0) {
            delete root->Clusters(i);
            root->Delete(i);
        } else {
            ++i;
        }
    }
}

} // namespace vorn
