// The points of one Python fit as the engine's records, measured with the distance kernels.
// A thin stand-in for the engine's own point array provider: it keeps the records in one
// array and chooses the kernels as the clustering tool's provider does.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/VornCluster.h"
#include "tool/VornDistanceKernels.h"

namespace vorn {

// The six metrics in the order of the tool's enumeration.
enum class TPyMetric : std::uint8_t {
    Euclidean,
    SquaredEuclidean,
    Manhattan,
    Minkowski,
    Sorensen,
    Chebyshev
};

class TPyArrayProvider : public TClusterProvider {
public:
    // Records 0 … Count − 1 hold the points; a 2D set keeps Z at 0.
    TPyArrayProvider(std::vector<TClusterPoint> Points, bool Is3D, TPyMetric Metric, float Lambda);

    float PointDistance(PClusterPoint A, PClusterPoint B) override
    {
        if (FMetric == TPyMetric::Minkowski)
            return MinkowskiDistance(A, B, FLambda, FInvLambda, FIs3D);
        return FKernel(A, B);
    }
    void PointDistances(PClusterPoint A, std::span<const PClusterPoint> B, float* Result) override;
    void PointDistancesTo(std::span<const PClusterPoint> A, PClusterPoint B,
                          float* Result) override;
    void PointDistancePairs(std::span<const PClusterPoint> A, std::span<const PClusterPoint> B,
                            float* Result) override;
    // The batches only read the records.
    bool ConcurrentDistances() const override { return true; }
    PClusterPoint PointData(int Index) override
    {
        return &FPoints[static_cast<std::size_t>(Index)];
    }
    int PointCount() override { return static_cast<int>(FPoints.size()); }

    bool Is3D() const { return FIs3D; }

private:
    std::vector<TClusterPoint> FPoints;
    bool FIs3D;
    TPyMetric FMetric;
    TRealExponent FLambda;
    TRealExponent FInvLambda;
    TDistanceKernel FKernel = Euclidean2D;
    TDistanceBatch FBatch;
    TDistancePairsKernel FPairs = nullptr;
};

} // namespace vorn
