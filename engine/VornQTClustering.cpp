#include "engine/VornQTClustering.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

namespace vorn {

namespace {

// Hoare's quicksort with the middle entry as pivot, the left part by recursion, the right one
// in the loop. Pruned: a right part, whose entries are all at least the pivot, is left out
// once the pivot reaches Limit.
template <bool Pruned> void Quicksort(TDistanceEntry* const a, int First, int Last, double Limit)
{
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
            Quicksort<Pruned>(a, First, j, Limit);
        // The two parts may share one entry, so the right part is sorted after the left.
        if (!(i < Last))
            return;
        if (Pruned && static_cast<double>(pivot) >= Limit)
            return;
        First = i;
    }
}

} // namespace

void SortDistances(std::span<TDistanceEntry> Entries, int First, int Last)
{
    Quicksort<false>(Entries.data(), First, Last, 0);
}

void SortDistancesBelow(std::span<TDistanceEntry> Entries, int First, int Last, double Limit)
{
    Quicksort<true>(Entries.data(), First, Last, Limit);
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
    CalcPointDistances();

    std::vector<std::uint8_t> taken(size, 0); // bytes, not bits: read in the walks
    const double maxDiameter = FMaxDiameter;
    // Neighbours of point a: the points closer than MaxDiameter in the order SortDistances
    // gives them, all that a walk from a reads. Without NaN in the row the sort leaves out the
    // parts at or beyond the diameter and only the entries below it are kept; with NaN the
    // whole row is sorted and kept.
    std::vector<std::vector<TDistanceEntry>> neighbours(size);
    const float* table = FPointDistances.data();
    // Without a finite diameter below VornNoDistance, a point's own entry could lie below it.
    const bool partition = maxDiameter <= static_cast<double>(VornNoDistance);
    // Each list is filled and sorted on its own, so the lists may be spread over threads
    // (together with the distances, when the provider allows it).
    const bool parallel = FProvider->ConcurrentDistances() && n > 512;
    bool failed = false;
#pragma omp parallel if (parallel)
    {
        std::vector<TDistanceEntry> row;
        try {
            row.resize(size);
        } catch (const std::bad_alloc&) {
#pragma omp atomic write
            failed = true;
        }
        const auto fill = [&](int a) {
            TDistanceEntry* list = row.data();
            for (int i = 0; i < a; ++i)
                list[i] = {i, table[static_cast<std::size_t>(i) * size + a]};
            list[a] = {a, VornNoDistance}; // behind every real distance
            const float* distances = table + static_cast<std::size_t>(a) * size;
            for (int j = a + 1; j < n; ++j)
                list[j] = {j, distances[j]};
        };
#pragma omp for schedule(dynamic, 8)
        for (int a = 0; a < n; ++a) {
            if (row.empty())
                continue;
            try {
                fill(a);
                bool whole = !partition;
                std::size_t below = 0;
                for (std::size_t e = 0; e < size && !whole; ++e) {
                    const float d = row[e].Distance;
                    whole = std::isnan(d);
                    below += static_cast<double>(d) < maxDiameter;
                }
                if (whole) {
                    SortDistances(row, 0, n - 1);
                    below = size;
                } else {
                    SortDistancesBelow(row, 0, n - 1, maxDiameter);
                }
                neighbours[static_cast<std::size_t>(a)].assign(
                    row.begin(), row.begin() + static_cast<std::ptrdiff_t>(below));
            } catch (const std::bad_alloc&) {
                row.clear();
#pragma omp atomic write
                failed = true;
            }
        }
    }
    if (failed)
        throw std::bad_alloc();
    std::vector<float>().swap(FPointDistances);

    // Calls Visit for every free neighbour of point i closer than MaxDiameter, in list order;
    // a NaN distance never stops the walk.
    auto walk = [&](int i, auto&& Visit) {
        const std::vector<TDistanceEntry>& entries = neighbours[static_cast<std::size_t>(i)];
        const TDistanceEntry* list = entries.data();
        const int length = static_cast<int>(entries.size());
        for (int e = 0; e < length; ++e) {
            const int point = list[e].Index;
            if (point == i || taken[point])
                continue;
            if (static_cast<double>(list[e].Distance) >= maxDiameter)
                break;
            Visit(point);
        }
    };

    TCluster* root = FRoot.get();
    for (;;) {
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
    }
    std::vector<std::vector<TDistanceEntry>>().swap(neighbours);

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
