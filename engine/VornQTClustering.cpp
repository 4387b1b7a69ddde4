#include "engine/VornQTClustering.h"

#include <utility>

namespace vorn {

void SortDistances(std::span<TDistanceEntry> Entries, int First, int Last)
{
    TDistanceEntry* const a = Entries.data();
    for (;;) {
        int i = First;
        int j = Last;
        // The pivot entry may move in a swap, but its distance stays: compare with the value.
        const float pivot = a[First + (Last - First) / 2].Distance;
        if (i < j) {
            do {
                while (a[i].Distance < pivot)
                    ++i;
                while (pivot < a[j].Distance)
                    --j;
                if (i < j)
                    std::swap(a[i], a[j]);
                if (i <= j) {
                    ++i;
                    --j;
                }
            } while (!(j <= i));
        }
        if (First < j)
            SortDistances(Entries, First, j);
        // The two parts may share one entry, so the right part is sorted after the left.
        if (!(i < Last))
            return;
        First = i;
    }
}

const TClassInfo& TQTClustering::StaticClassInfo()
{
    static const TClassInfo info(
        "TQTClustering", &TBaseClustering::StaticClassInfo(),
        std::move(TPropertyList<TQTClustering>()
                      .Integer("MinCount", &TQTClustering::MinCount, &TQTClustering::SetMinCount,
                               DefaultMinCount)
                      .Double("MaxDiameter", &TQTClustering::MaxDiameter,
                              &TQTClustering::SetMaxDiameter, std::nullopt)));
    return info;
}

TQTClustering::TQTClustering(TClusterProvider* AProvider) : TBaseClustering(AProvider) {}

TCluster* TQTClustering::Execute()
{
    return ExecuteRun([this] { Run(); });
}

void TQTClustering::Run()
{
    const int n = FCount;
    const std::size_t size = static_cast<std::size_t>(n);
    // The distance table never outlives the preparation, also when the run fails.
    struct TRelease {
        std::vector<float>& Table;
        ~TRelease() { std::vector<float>().swap(Table); }
    } release{FPointDistances};
    CheckWorkingMemory(static_cast<double>(n) * n, sizeof(float) + sizeof(TDistanceEntry) + 1);
    Progress(0, n);
    CalcPointDistances();

    std::vector<std::uint8_t> taken(size, 0); // bytes, not bits: read in the walks
    // Neighbours of point a: entries a·n … a·n + n − 1, every point by ascending distance.
    std::vector<TDistanceEntry> neighbours(size * size);
    const float* table = FPointDistances.data();
    // Each list is filled and sorted on its own, so the lists may be spread over threads
    // (together with the distances, when the provider allows it).
    const bool parallel = FProvider->ConcurrentDistances() && n > 512;
#pragma omp parallel for schedule(dynamic, 8) if (parallel)
    for (int a = 0; a < n; ++a) {
        TDistanceEntry* list = neighbours.data() + static_cast<std::size_t>(a) * size;
        for (int i = 0; i < a; ++i)
            list[i] = {i, table[static_cast<std::size_t>(i) * size + a]};
        list[a] = {a, VornNoDistance}; // behind every real distance
        const float* row = table + static_cast<std::size_t>(a) * size;
        for (int j = a + 1; j < n; ++j)
            list[j] = {j, row[j]};
        SortDistances({list, size}, 0, n - 1);
    }
    std::vector<float>().swap(FPointDistances);

    const double maxDiameter = FMaxDiameter;
    // Calls Visit for every free neighbour of point i closer than MaxDiameter, in list order;
    // a NaN distance never stops the walk.
    auto walk = [&](int i, auto&& Visit) {
        const TDistanceEntry* list = neighbours.data() + static_cast<std::size_t>(i) * size;
        for (int e = 0; e < n; ++e) {
            const int point = list[e].Index;
            if (point == i || taken[point])
                continue;
            if (static_cast<double>(list[e].Distance) >= maxDiameter)
                break;
            Visit(point);
        }
    };

    TCluster* root = FRoot.get();
    int placed = 0;
    for (;;) {
        Progress(placed, n);
        int best = 0;
        int seed = -1;
        for (int i = 0; i < n; ++i) {
            if (taken[i])
                continue;
            int count = 0;
            walk(i, [&](int) { ++count; });
            if (count > best) {
                best = count;
                seed = i;
            }
        }
        if (seed == -1 || best < FMinCount)
            break;
        taken[seed] = 1;
        TCluster* cluster = root->AddCluster(FProvider->NewData(nullptr), true);
        cluster->AddCluster(FProvider->PointData(seed), false);
        walk(seed, [&](int point) {
            taken[point] = 1;
            cluster->AddCluster(FProvider->PointData(point), false);
        });
        FProvider->CalcCenter(cluster);
        placed += cluster->Count();
    }
    std::vector<TDistanceEntry>().swap(neighbours);

    TCluster* left = nullptr;
    for (int p = 0; p < n; ++p) {
        if (taken[p])
            continue;
        if (left == nullptr) {
            left = root->AddCluster(FProvider->NewData(nullptr), true);
            left->SetUnclustered(true);
        }
        left->AddCluster(FProvider->PointData(p), false);
    }
}

} // namespace vorn
