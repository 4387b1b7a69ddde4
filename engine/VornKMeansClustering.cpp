#include "engine/VornKMeansClustering.h"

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
// each cluster that lost points is compacted once, keeping its stayers in their old order,
// and the arrivals are appended in ascending point order, reusing the leaves that left.
// Centres are fixed during a pass and a point moves at most once, so this is the order that
// moving leaf by leaf would leave. Each cluster's point indices are kept beside its child
// list, so the compaction reads no leaf.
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
    // The leaves that left their clusters, until arrivals take them; freed if a run fails.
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

    TRun run{n, k, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}};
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
#pragma omp for schedule(dynamic, 4)
        for (int b = 0; b < blocks; ++b) {
            const int first = b * block;
            const int count = n - first < block ? n - first : block;
            if (byCentre)
                for (int c = 0; c < k; ++c)
                    provider->PointDistancesTo({points + first, static_cast<std::size_t>(count)},
                                               centres[c], distances.data() + c * block);
            for (int i = 0; i < count; ++i) {
                const float* d = distances.data() + i;
                std::size_t stride = block;
                if (!byCentre) {
                    provider->PointDistances(points[first + i], centres, distances.data());
                    d = distances.data();
                    stride = 1;
                }
                float best = VornNoDistance;
                int nearest = -1;
                for (int c = 0; c < k; ++c) {
                    if (!(d[c * stride] >= best)) { // the lower position keeps a tie
                        best = d[c * stride];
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
    // Room for every leaf that leaves, so no leaf is ever both in the spare list and in a
    // cluster when an allocation fails.
    int leaving = 0;
    for (int c : Run.Departed)
        leaving += Run.Departures[c];
    if (Run.Spare.Capacity() < Run.Spare.Count() + leaving)
        Run.Spare.SetCapacity(Run.Spare.Count() + leaving);
    // Stayers keep their order; the leaves of the points that left wait for the arrivals.
    const int* const assignment = Run.Assignment.data();
    for (int c : Run.Departed) {
        TCluster* cluster = Run.Clusters[c];
        TCluster** children = cluster->List();
        int* const members = Run.Members[c].data();
        const int count = cluster->Count();
        int kept = 0;
        for (int i = 0; i < count; ++i) {
            const int p = members[i];
            if (assignment[p] == c) {
                children[kept] = children[i];
                members[kept++] = p;
            } else {
                Run.Spare.Add(children[i]);
            }
        }
        cluster->SetCount(kept);
        Run.Members[c].resize(static_cast<std::size_t>(kept));
        Run.Departures[c] = 0;
    }
    Run.Departed.clear();

    for (const int p : Run.Arrivals) {
        const int c = assignment[p];
        TCluster* target = Run.Clusters[c];
        std::vector<int>& members = Run.Members[c];
        if (members.size() == members.capacity()) // before the leaf moves: a failure loses nothing
            members.reserve(members.size() < 8 ? 16 : 2 * members.size());
        const int spare = Run.Spare.Count();
        if (spare == 0) {
            target->AddCluster(Run.Points[p], false);
            members.push_back(p);
            continue;
        }
        if (target->Count() == target->Capacity())
            target->Grow(); // before the leaf leaves the spare list, so a failure loses nothing
        TCluster* leaf = Run.Spare.Items(spare - 1);
        Run.Spare.SetCount(spare - 1);
        leaf->SetData(Run.Points[p]);
        target->Add(leaf);
        members.push_back(p);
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
