// What the engine benchmarks share: a provider over an array of 2D points with the tool's
// Euclidean distance, the example's random data, and the process's peak memory.
#pragma once

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <vector>

#include "engine/VornClustering.h"
#include "platform/core/System.h"
#include "tool/VornDistanceKernels.h"

namespace vorn::bench {

// 2D Euclidean over an array, measured by the chart tool's own kernel (p·sqrt(1 + (q/p)²) in
// extended precision rounded once to a Single, decided in double where that is safe). Counts
// its distances when asked to: the count is a locked addition, which the series provider
// does not pay, so the timed runs leave it off.
class TArrayProvider final : public TClusterProvider {
public:
    explicit TArrayProvider(std::vector<TClusterPoint> Points) : FPoints(std::move(Points))
    {
        for (std::size_t i = 0; i < FPoints.size(); ++i)
            FPoints[i].Index = static_cast<int>(i);
    }
    float PointDistance(PClusterPoint A, PClusterPoint B) override
    {
        if (CountDistances)
            ++Distances;
        return Euclidean2D(A, B);
    }
    // The batch forms as the series provider has them: the kernel inlined, vectorised.
    void PointDistances(PClusterPoint A, std::span<const PClusterPoint> B, float* Result) override
    {
        if (CountDistances)
            Distances.fetch_add(static_cast<long long>(B.size()), std::memory_order_relaxed);
        FBatch.Forward(A, B.data(), B.size(), Result);
    }
    void PointDistancesTo(std::span<const PClusterPoint> A, PClusterPoint B, float* Result) override
    {
        if (CountDistances)
            Distances.fetch_add(static_cast<long long>(A.size()), std::memory_order_relaxed);
        FBatch.Reversed(B, A.data(), A.size(), Result);
    }
    void PointDistancePairs(std::span<const PClusterPoint> A, std::span<const PClusterPoint> B,
                            float* Result) override
    {
        const std::size_t count = std::min(A.size(), B.size());
        if (CountDistances)
            Distances.fetch_add(static_cast<long long>(count), std::memory_order_relaxed);
        FPairs(A.data(), B.data(), count, Result);
    }
    // CalcCenter is the base's.
    bool CentresAreMeans() const override { return true; }
    void CalcCenters(std::span<TCluster* const> Clusters, const TChildSums* Sums) override
    {
        MeanCentres(Clusters, Sums);
    }
    PClusterPoint PointData(int Index) override
    {
        return &FPoints[static_cast<std::size_t>(Index)];
    }
    int PointCount() override { return static_cast<int>(FPoints.size()); }

    bool CountDistances = false;
    std::atomic<long long> Distances = 0;
    bool ConcurrentDistances() const override { return true; }

private:
    std::vector<TClusterPoint> FPoints;
    TDistanceBatch FBatch = DistanceBatchFor(Euclidean2D);
    TDistancePairsKernel FPairs = DistancePairsFor(Euclidean2D);
};

// The example's random points: each coordinate r × 0.005 with r uniform in 0 … 999.
inline std::vector<TClusterPoint> ExamplePoints(int N, std::uint32_t Seed = 1)
{
    RandSeed(Seed);
    std::vector<TClusterPoint> points(static_cast<std::size_t>(N));
    for (auto& p : points) {
        p.X = Random(1000) * 0.005;
        p.Y = Random(1000) * 0.005;
    }
    return points;
}

// The process's peak resident memory so far, in MB (the benchmarks run smallest first).
inline double PeakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

} // namespace vorn::bench
