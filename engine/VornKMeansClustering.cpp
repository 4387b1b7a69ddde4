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

// The working data of one run. A pass only records its moves: a leaving point's leaf is
// marked (its record cleared) and the point listed as an arrival of its new cluster. After
// the pass each cluster that lost points is compacted once, keeping its stayers in their old
// order, and the arrivals are appended in ascending point order, reusing the leaves that
// left. Centres are fixed during a pass and a point moves at most once, so this is the order
// that moving leaf by leaf would leave.
struct TKMeansClustering::TRun {
    int N;
    int K;
    std::vector<TCluster*> Clusters;
    std::vector<PClusterPoint> Centres;
    // The records of the points, and each point's nearest centre in the pass (−1: none).
    std::vector<PClusterPoint> Points;
    std::vector<int> Nearest;
    // Assignment[p]: the cluster of point p, −1 for none; Leaf[p]: its leaf there.
    std::vector<int> Assignment;
    std::vector<TCluster*> Leaf;
    // The moves of the pass in ascending point order, and the clusters that lost points.
    std::vector<int> Arrivals;
    std::vector<PClusterPoint> ArrivalData;
    std::vector<int> Departed;
    std::vector<std::uint8_t> HasDeparture;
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

    TRun run{n, k, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}};
    Seed(run);
    run.Assignment.assign(static_cast<std::size_t>(n), -1);
    run.Leaf.assign(static_cast<std::size_t>(n), nullptr);
    run.Points.resize(static_cast<std::size_t>(n));
    run.Nearest.resize(static_cast<std::size_t>(n));
    run.HasDeparture.assign(static_cast<std::size_t>(k), 0);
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
    for (int p = 0; p < n; ++p)
        Run.Points[p] = FProvider->PointData(p);
    FindNearest(Run);
    Run.Arrivals.clear();
    Run.ArrivalData.clear();
    for (int p = 0; p < n; ++p) {
        const int nearest = Run.Nearest[p];
        // A point that no centre reaches stays where it is.
        if (nearest < 0)
            continue;
        const int current = FirstPass ? -1 : Run.Assignment[p];
        if (current == nearest)
            continue;
        if (current >= 0) {
            Run.Leaf[p]->SetData(nullptr); // leaves at the end of the pass
            if (!Run.HasDeparture[current]) {
                Run.HasDeparture[current] = 1;
                Run.Departed.push_back(current);
            }
        }
        Run.Assignment[p] = nearest;
        Run.Arrivals.push_back(p);
        Run.ArrivalData.push_back(Run.Points[p]);
    }
    return static_cast<int>(Run.Arrivals.size());
}

void TKMeansClustering::MoveLeaves(TRun& Run)
{
    // Stayers keep their order; the marked leaves wait for the arrivals.
    for (int c : Run.Departed) {
        TCluster* cluster = Run.Clusters[c];
        TCluster** children = cluster->List();
        const int count = cluster->Count();
        int kept = 0;
        for (int i = 0; i < count; ++i) {
            TCluster* leaf = children[i];
            if (leaf->Data() != nullptr)
                children[kept++] = leaf;
            else
                Run.Spare.Add(leaf);
        }
        cluster->SetCount(kept);
        Run.HasDeparture[c] = 0;
    }
    Run.Departed.clear();

    const int arrivals = static_cast<int>(Run.Arrivals.size());
    for (int a = 0; a < arrivals; ++a) {
        const int p = Run.Arrivals[a];
        TCluster* target = Run.Clusters[Run.Assignment[p]];
        const int spare = Run.Spare.Count();
        if (spare == 0) {
            Run.Leaf[p] = target->AddCluster(Run.ArrivalData[a], false);
            continue;
        }
        if (target->Count() == target->Capacity())
            target->Grow(); // before the leaf leaves the spare list, so a failure loses nothing
        TCluster* leaf = Run.Spare.Items(spare - 1);
        Run.Spare.SetCount(spare - 1);
        leaf->SetData(Run.ArrivalData[a]);
        target->Add(leaf);
        Run.Leaf[p] = leaf;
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
