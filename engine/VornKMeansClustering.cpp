#include "engine/VornKMeansClustering.h"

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
                               &TKMeansClustering::SetNumClusters, DefaultNumClusters)
                      .Integer("MaxIterations", &TKMeansClustering::MaxIterations,
                               &TKMeansClustering::SetMaxIterations, DefaultMaxIterations)));
    return info;
}

TKMeansClustering::TKMeansClustering(TClusterProvider* AProvider) : TBaseClustering(AProvider) {}

TCluster* TKMeansClustering::Execute()
{
    return ExecuteRun([this] { Run(); });
}

// The working data of one run: the clusters in seed order with their centres, each point's
// cluster and the position of its leaf there.
struct TKMeansClustering::TRun {
    int N;
    int K;
    std::vector<TCluster*> Clusters;
    std::vector<PClusterPoint> Centres;
    // Assignment[p]: the cluster of point p, −1 for none.
    std::vector<int> Assignment;
    // Position[c·n + p]: the position of p's leaf among cluster c's children while p belongs
    // to c.
    std::vector<int> Position;
    // The points of each cluster in leaf order. Only the entries of a cluster's own points
    // are ever read from its Position row, so a move renumbers just the points behind the
    // leaf that leaves, instead of passing over the whole row.
    std::vector<std::vector<int>> Members;
};

void TKMeansClustering::Run()
{
    const int n = FCount;
    const int k = FNumClusters;
    // The position table cannot be sized for a negative count: fail before any seed is drawn.
    if (k < 0)
        throw ERangeError("Range check error: " + std::to_string(k) + " clusters");
    CheckWorkingMemory(static_cast<double>(k) * n + n + 32.0 * k, sizeof(int));

    TRun run{n, k, {}, {}, {}, {}, {}};
    Seed(run);
    run.Assignment.assign(static_cast<std::size_t>(n), -1);
    run.Position.assign(static_cast<std::size_t>(k) * static_cast<std::size_t>(n), -1);
    run.Members.resize(static_cast<std::size_t>(k));
    int pass = 0;
    int moves;
    do {
        moves = AssignPoints(run, pass == 0);
        MoveCentres(run);
        ++pass;
    } while (moves > 0 && pass < FMaxIterations);
    RemoveEmptyClusters();
}

void TKMeansClustering::Seed(TRun& Run)
{
    TCluster* root = FRoot.get();
    for (int c = 0; c < Run.K; ++c)
        root->AddCluster(FProvider->NewData(FProvider->PointData(Random(Run.N))), true);
    Run.Clusters.resize(static_cast<std::size_t>(Run.K));
    Run.Centres.resize(static_cast<std::size_t>(Run.K));
    for (int c = 0; c < Run.K; ++c) {
        Run.Clusters[c] = root->Clusters(c);
        Run.Centres[c] = Run.Clusters[c]->Data();
    }
}

int TKMeansClustering::AssignPoints(TRun& Run, bool FirstPass)
{
    TClusterProvider* provider = FProvider;
    const int n = Run.N;
    const int k = Run.K;
    int moves = 0;
    for (int p = 0; p < n; ++p) {
        const PClusterPoint point = provider->PointData(p);
        float best = VornNoDistance;
        int nearest = -1;
        for (int c = 0; c < k; ++c) {
            const float d = provider->PointDistance(point, Run.Centres[c]);
            if (!(d >= best)) { // the lower position keeps a tie
                best = d;
                nearest = c;
            }
        }
        // A point that no centre reaches stays where it is.
        if (nearest < 0)
            continue;
        const int current = FirstPass ? -1 : Run.Assignment[p];
        if (current == nearest)
            continue;
        ++moves;
        TCluster* target = Run.Clusters[nearest];
        target->AddCluster(point, false);
        Run.Members[nearest].push_back(p);
        if (current >= 0) {
            int* sourcePositions = Run.Position.data() + static_cast<std::size_t>(current) * n;
            const int leaf = sourcePositions[p];
            Run.Clusters[current]->Free(leaf);
            std::vector<int>& left = Run.Members[current];
            left.erase(left.begin() + leaf);
            for (int i = leaf; i < static_cast<int>(left.size()); ++i)
                sourcePositions[left[i]] = i;
        }
        Run.Assignment[p] = nearest;
        Run.Position[static_cast<std::size_t>(nearest) * n + p] = target->Count() - 1;
    }
    return moves;
}

void TKMeansClustering::MoveCentres(TRun& Run)
{
    for (int c = 0; c < Run.K; ++c)
        FProvider->CalcCenter(Run.Clusters[c]);
}

void TKMeansClustering::RemoveEmptyClusters()
{
    // The follower of a removed cluster moves into its place and is examined next.
    TCluster* root = FRoot.get();
    int i = 0;
    while (i < root->Count()) {
        if (root->Clusters(i)->Count() == 0)
            root->Free(i);
        else
            ++i;
    }
}

} // namespace vorn
