// The clustering engine's view of one chart series: a cache of the series' points, the
// distance metric in force and the screen positions of the points under a cluster.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/VornCluster.h"
#include "platform/core/Classes.h"
#include "platform/graphics/Types.h"
#include "tool/VornDistanceKernels.h"

namespace vorn {

class TChartSeries;

// The six metrics, streamed by name through the tool's Distance property.
enum TDistanceMethod : std::uint8_t {
    dmEuclidean,
    dmSquaredEuclidean,
    dmManhattan,
    dmMinkowski,
    dmSorensen,
    dmChebyshev
};
extern const TEnumInfo DistanceMethodInfo;

class TSeriesProvider : public TClusterProvider {
public:
    TSeriesProvider() = default;
    ~TSeriesProvider() override;
    TSeriesProvider(const TSeriesProvider&) = delete;
    TSeriesProvider& operator=(const TSeriesProvider&) = delete;

    // NewData and CalcCenter are the provider base's: a copy of the source with Index −1, and
    // the unweighted mean of the direct children's records; so a batch of centres divides the
    // sums it is given.
    bool CentresAreMeans() const override { return true; }
    void CalcCenters(std::span<TCluster* const> Clusters, const TChildSums* Sums) override
    {
        MeanCentres(Clusters, Sums);
    }

    // Under DistanceMethod: Minkowski computed here, every other metric by Kernel.
    float PointDistance(PClusterPoint A, PClusterPoint B) override
    {
        if (FDistanceMethod == dmMinkowski)
            return MinkowskiDistance(A, B, FLambdaExponent, FInvLambdaExponent, FIs3D);
        return FKernel(A, B);
    }
    // The same distances as PointDistance, the kernel inlined into one loop (vectorised for
    // Euclidean).
    void PointDistances(PClusterPoint A, std::span<const PClusterPoint> B, float* Result) override;
    void PointDistancesTo(std::span<const PClusterPoint> A, PClusterPoint B,
                          float* Result) override;
    void PointDistancePairs(std::span<const PClusterPoint> A, std::span<const PClusterPoint> B,
                            float* Result) override;
    // The batches only read the cache, so a run may spread them over threads.
    bool ConcurrentDistances() const override { return true; }
    // No range check: callers keep 0 ≤ Index < PointCount.
    PClusterPoint PointData(int Index) override
    {
        return &FPoints[static_cast<std::size_t>(Index)];
    }
    // 0 without a series (the cache stays); otherwise the series' count, reloading the cache
    // first when the count differs from the cache's.
    int PointCount() override;

    // The metric in force; a change applies from the next PointDistance, without a reload.
    static constexpr TDistanceMethod DefaultDistanceMethod = dmEuclidean;
    TDistanceMethod DistanceMethod() const { return FDistanceMethod; }
    void SetDistanceMethod(TDistanceMethod Value);
    // The Minkowski exponent and its float reciprocal, written by the tool (which refuses 0).
    float Lambda() const { return FLambda; }
    void SetLambda(float Value)
    {
        FLambda = Value;
        FLambdaExponent = TRealExponent(Value);
    }
    float InvLambda() const { return FInvLambda; }
    void SetInvLambda(float Value)
    {
        FInvLambda = Value;
        FInvLambdaExponent = TRealExponent(Value);
    }
    // Not owned. A new series loads the cache at once; none keeps the old cache.
    TChartSeries* Series() const { return FSeries; }
    void SetSeries(TChartSeries* Value);

    // One record per series point, Index its position, as of the last load.
    const std::vector<TClusterPoint>& Points() const { return FPoints; }
    // The series had more than two value lists at the last load.
    bool Is3D() const { return FIs3D; }
    TDistanceKernel Kernel() const { return FKernel; }

    // Rebuilds Is3D, Kernel and Points from Series.
    void LoadCache();
    void ClearCache() { FPoints.clear(); }
    // Chooses Kernel from DistanceMethod and Is3D (Minkowski keeps the current one: unused).
    void SelectKernel();
    // Appends the current screen position of every series point under Node, depth first,
    // leaves in child order; cluster records add nothing.
    void AddScreenPoints(const TCluster* Node, TPointArray& Target) const;

private:
    TDistanceMethod FDistanceMethod = DefaultDistanceMethod;
    float FLambda = 0;
    TChartSeries* FSeries = nullptr;
    float FInvLambda = 0;
    std::vector<TClusterPoint> FPoints;
    bool FIs3D = false;
    TDistanceKernel FKernel = Euclidean2D;
    TDistanceBatch FBatch = DistanceBatchFor(Euclidean2D);
    TDistancePairsKernel FPairs = DistancePairsFor(Euclidean2D);
    // Lambda and InvLambda prepared for the power function.
    TRealExponent FLambdaExponent;
    TRealExponent FInvLambdaExponent;
};

} // namespace vorn
