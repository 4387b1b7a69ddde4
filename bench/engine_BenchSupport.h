// What the engine benchmarks share: the session's provider over an array of 2D points with
// the Euclidean distance, the example's random data, and the process's peak memory.
#pragma once

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <vector>

#include "engine/VornClustering.h"
#include "platform/core/System.h"
#include "engine/VornPointArrayProvider.h"

namespace vorn::bench {

// 2D Euclidean over an array: the session's point array provider, measuring with the metric
// table's kernel (p·sqrt(1 + (q/p)²) in extended precision rounded once to a Single, decided
// in double where that is safe) and its vector batch forms.
class TArrayProvider : public TPointArrayProvider {
public:
    explicit TArrayProvider(const std::vector<TClusterPoint>& Points)
    {
        BeginPoints(false, Points.size());
        for (const TClusterPoint& p : Points)
            AddPoint(p.X, p.Y);
    }
};

// The same, counting the distances it is asked for (a locked addition, which the timed runs
// do not pay).
class TCountingProvider final : public TArrayProvider {
public:
    using TArrayProvider::TArrayProvider;
    float PointDistance(PClusterPoint A, PClusterPoint B) override
    {
        ++Distances;
        return TArrayProvider::PointDistance(A, B);
    }
    void PointDistances(PClusterPoint A, std::span<const PClusterPoint> B, float* Result) override
    {
        Distances.fetch_add(static_cast<long long>(B.size()), std::memory_order_relaxed);
        TArrayProvider::PointDistances(A, B, Result);
    }
    void PointDistancesTo(std::span<const PClusterPoint> A, PClusterPoint B, float* Result) override
    {
        Distances.fetch_add(static_cast<long long>(A.size()), std::memory_order_relaxed);
        TArrayProvider::PointDistancesTo(A, B, Result);
    }
    void PointDistancePairs(std::span<const PClusterPoint> A, std::span<const PClusterPoint> B,
                            float* Result) override
    {
        Distances.fetch_add(static_cast<long long>(std::min(A.size(), B.size())),
                            std::memory_order_relaxed);
        TArrayProvider::PointDistancePairs(A, B, Result);
    }

    std::atomic<long long> Distances = 0;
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
