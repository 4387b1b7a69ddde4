#include "engine/VornKMeansClustering.h"

#include <algorithm>
#include <cstdint>
#include <span>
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
    FPasses = 0;
    return ExecuteRun([this] { Run(); });
}

// The working data of one run. A pass only records its moves: a leaving point is listed as
// an arrival of its new cluster and counted as a departure of its old one. After the pass
// each cluster's list of points is compacted once, keeping its stayers in their old order,
// and the arrivals are appended in ascending point order. Centres are fixed during a pass and
// a point moves at most once, so this is the order that moving leaf by leaf would leave.
// The leaves are interchangeable: after a pass they are dealt out again, in the order they
// were made, cluster by cluster, so each cluster's leaves lie together in memory and the
// centres' sums walk them in order.
struct TKMeansClustering::TRun {
    int N;
    int K;
    std::vector<TCluster*> Clusters;
    std::vector<PClusterPoint> Centres;
    // The records of the points (the provider's, the same for the whole run), and each
    // point's nearest centre in the pass (−1: none).
    std::vector<PClusterPoint> Points;
    std::vector<int> Nearest;
    // Assignment[p]: the cluster of point p, −1 for none.
    std::vector<int> Assignment;
    // Members[c][i]: the point of cluster c's child i.
    std::vector<std::vector<int>> Members;
    // The moves of the pass in ascending point order, and the clusters that lost points
    // with their counts.
    std::vector<int> Arrivals;
    std::vector<int> Departed;
    std::vector<int> Departures;
    // Every leaf of the run in the order it was made; the clusters own them.
    std::vector<TCluster*> Leaves;
    // New leaves until they are dealt out; freed if a run fails.
    TFastObjectList<TCluster> Spare;
};

void TKMeansClustering::Run()
{
    const int n = FCount;
    const int k = FNumClusters;
    // A negative count of clusters is a range error before any seed is drawn.
    if (k < 0)
        throw ERangeError("Range check error: " + std::to_string(k) + " clusters");
    CheckWorkingMemory(8.0 * n + 8.0 * k, sizeof(int));

    TRun run{n, k, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}};
    Seed(run);
    run.Assignment.assign(static_cast<std::size_t>(n), -1);
    // A point's record stays the same pointer while the provider keeps its points.
    run.Points.resize(static_cast<std::size_t>(n));
    for (int p = 0; p < n; ++p)
        run.Points[p] = FProvider->PointData(p);
    run.Nearest.resize(static_cast<std::size_t>(n));
    run.Members.resize(static_cast<std::size_t>(k));
    run.Departures.assign(static_cast<std::size_t>(k), 0);
    int moves;
    do {
        moves = AssignPoints(run, FPasses == 0);
        MoveLeaves(run);
        MoveCentres(run);
        ++FPasses;
    } while (moves > 0 && FPasses < FMaxIterations);
    RemoveEmptyClusters();
}

void TKMeansClustering::Seed(TRun& Run)
{
    TCluster* root = FRoot.get();
    for (int c = 0; c < Run.K; ++c)
        root->AddCluster(FProvider->NewData(FProvider->PointData(Random(Run.N))), true);
    Run.Clusters.assign(root->List(), root->List() + Run.K);
    Run.Centres.resize(static_cast<std::size_t>(Run.K));
    for (int c = 0; c < Run.K; ++c)
        Run.Centres[c] = Run.Clusters[c]->Data();
}

void TKMeansClustering::FindNearest(TRun& Run)
{
    TClusterProvider* provider = FProvider;
    const int n = Run.N;
    const int k = Run.K;
    // A block of points against every centre: with few centres, centre by centre over the
    // block (long batches); with many, point by point over the centres. Each point then takes
    // its centres in order. Blocks are independent, so they may run on several threads.
    const bool byCentre = k < 16;
    const int block = byCentre ? 512 : 1;
    const int blocks = (n + block - 1) / block;
    const PClusterPoint* points = Run.Points.data();
    const std::span<const PClusterPoint> centres(Run.Centres);
    int* const nearestOf = Run.Nearest.data();
    const bool parallel =
        provider->ConcurrentDistances() && blocks > 1 && static_cast<double>(n) * k > 20000.0;
#pragma omp parallel if (parallel)
    {
        std::vector<float> distances(static_cast<std::size_t>(k) * block);
        std::vector<float> bests(byCentre ? block : 0);
#pragma omp for schedule(dynamic, 4)
        for (int b = 0; b < blocks; ++b) {
            const int first = b * block;
            const int count = n - first < block ? n - first : block;
            if (byCentre) {
                for (int c = 0; c < k; ++c)
                    provider->PointDistancesTo({points + first, static_cast<std::size_t>(count)},
                                               centres[c], distances.data() + c * block);
                // Centre by centre over the block, so the comparisons run several points at
                // a time without branches; each point still takes its centres in order.
                float* const best = bests.data();
                int* const nearest = nearestOf + first;
                for (int i = 0; i < count; ++i) {
                    best[i] = VornNoDistance;
                    nearest[i] = -1;
                }
                for (int c = 0; c < k; ++c) {
                    const float* const d = distances.data() + c * block;
                    for (int i = 0; i < count; ++i) {
                        const bool closer = !(d[i] >= best[i]); // the lower position keeps a tie
                        best[i] = closer ? d[i] : best[i];
                        nearest[i] = closer ? c : nearest[i];
                    }
                }
                continue;
            }
            const float* const d = distances.data();
            for (int i = 0; i < count; ++i) {
                provider->PointDistances(points[first + i], centres, distances.data());
                float best = VornNoDistance;
                int nearest = -1;
                for (int c = 0; c < k; ++c) {
                    if (!(d[c] >= best)) { // the lower position keeps a tie
                        best = d[c];
                        nearest = c;
                    }
                }
                nearestOf[first + i] = nearest;
            }
        }
    }
}

int TKMeansClustering::AssignPoints(TRun& Run, bool FirstPass)
{
    const int n = Run.N;
    FindNearest(Run);
    Run.Arrivals.clear();
    const int* const nearestOf = Run.Nearest.data();
    int* const assignment = Run.Assignment.data();
    for (int p = 0; p < n; ++p) {
        const int nearest = nearestOf[p];
        // A point that no centre reaches stays where it is.
        if (nearest < 0)
            continue;
        const int current = FirstPass ? -1 : assignment[p];
        if (current == nearest)
            continue;
        if (current >= 0) {
            if (Run.Departures[current]++ == 0)
                Run.Departed.push_back(current);
        }
        assignment[p] = nearest;
        Run.Arrivals.push_back(p);
    }
    return static_cast<int>(Run.Arrivals.size());
}

void TKMeansClustering::MoveLeaves(TRun& Run)
{
    if (Run.Arrivals.empty())
        return;
    // The lists of points: stayers keep their order, arrivals follow in ascending order.
    const int* const assignment = Run.Assignment.data();
    for (int c : Run.Departed) {
        std::vector<int>& members = Run.Members[c];
        std::size_t kept = 0;
        for (const int p : members)
            if (assignment[p] == c)
                members[kept++] = p;
        members.resize(kept);
        Run.Departures[c] = 0;
    }
    Run.Departed.clear();
    for (const int p : Run.Arrivals)
        Run.Members[assignment[p]].push_back(p);

    // Everything that can fail comes first, while every leaf is still in its old cluster:
    // the leaves of points that joined for the first time, and room in every child list.
    std::size_t total = 0;
    for (const std::vector<int>& members : Run.Members)
        total += members.size();
    const std::size_t made = Run.Leaves.size();
    if (total > made) {
        Run.Spare.SetCapacity(static_cast<int>(total - made)); // so no new leaf is ever lost
        for (std::size_t i = made; i < total; ++i)
            Run.Spare.Add(new TCluster(false));
    }
    Run.Leaves.reserve(total);
    for (int c = 0; c < Run.K; ++c) {
        TCluster* cluster = Run.Clusters[c];
        const int count = static_cast<int>(Run.Members[c].size());
        if (cluster->Capacity() < count)
            cluster->SetCapacity(std::max(count, cluster->Capacity() + cluster->Capacity() / 2));
    }
    for (int i = 0; i < Run.Spare.Count(); ++i)
        Run.Leaves.push_back(Run.Spare.Items(i));
    Run.Spare.SetCount(0);

    // Deal the leaves out; nothing here allocates.
    TCluster* const* leaf = Run.Leaves.data();
    const PClusterPoint* const points = Run.Points.data();
    for (int c = 0; c < Run.K; ++c) {
        TCluster* cluster = Run.Clusters[c];
        const std::vector<int>& members = Run.Members[c];
        TCluster** children = cluster->List();
        const int count = static_cast<int>(members.size());
        for (int i = 0; i < count; ++i) {
            TCluster* node = *leaf++;
            node->SetData(points[members[i]]);
            children[i] = node;
        }
        cluster->SetCount(count);
    }
}

void TKMeansClustering::MoveCentres(TRun& Run)
{
    for (int c = 0; c < Run.K; ++c)
        FProvider->CalcCenter(Run.Clusters[c]);
}

void TKMeansClustering::RemoveEmptyClusters()
{
    // One pass over the root: the clusters that kept points close up in their order.
    FRoot->FreeWhere([](const TCluster* Cluster) { return Cluster->Count() == 0; });
}

} // namespace vorn
