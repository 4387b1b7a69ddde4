/*
 * Measures distances from one point to many, from many to one, and between pairs, for points held
 * in one array. The constructor picks a kernel from the metric and dimension and derives the batch
 * and pair kernels from it, so later calls need no further choice. Minkowski is the exception: it
 * needs an exponent, so each method tests for it first and measures point by point.
 */
#include "python/src/VornPyProvider.h"

#include <algorithm>

namespace vorn {

namespace {

// Minkowski gets the Euclidean kernel only so that the members derived from it are valid; the
// distance methods branch off before using it.
TDistanceKernel KernelFor(TPyMetric Metric, bool Is3D)
{
    switch (Metric) {
    case TPyMetric::SquaredEuclidean:
        return Is3D ? SquaredEuclidean3D : SquaredEuclidean2D;
    case TPyMetric::Manhattan:
        return Is3D ? Manhattan3D : Manhattan2D;
    case TPyMetric::Sorensen:
        return Is3D ? Sorensen3D : Sorensen2D;
    case TPyMetric::Chebyshev:
        return Is3D ? Chebyshev3D : Chebyshev2D;
    case TPyMetric::Euclidean:
    case TPyMetric::Minkowski: // measured by PointDistance itself
        break;
    }
    return Is3D ? Euclidean3D : Euclidean2D;
}

} // namespace

// Members are initialised in the order of their declaration, so FKernel must stay declared before
// FBatch and FPairs, which are looked up from it.
TPyArrayProvider::TPyArrayProvider(std::vector<TClusterPoint> Points, bool Is3D, TPyMetric Metric,
                                   float Lambda)
    : FPoints(std::move(Points)), FIs3D(Is3D), FMetric(Metric), FLambda(Lambda),
      // The reciprocal as a Single, as the tool keeps it.
      FInvLambda(1.0f / Lambda), FKernel(KernelFor(Metric, Is3D)),
      FBatch(DistanceBatchFor(FKernel)), FPairs(DistancePairsFor(FKernel))
{
}

void TPyArrayProvider::PointDistances(PClusterPoint A, std::span<const PClusterPoint> B,
                                      float* Result)
{
    if (FMetric == TPyMetric::Minkowski) {
        for (std::size_t i = 0; i < B.size(); ++i)
            Result[i] = MinkowskiDistance(A, B[i], FLambda, FInvLambda, FIs3D);
        return;
    }
    FBatch.Forward(A, B.data(), B.size(), Result);
}

// Keeps the direction from A[i] to B, while the reversed batch takes the single point as its first
// argument.
void TPyArrayProvider::PointDistancesTo(std::span<const PClusterPoint> A, PClusterPoint B,
                                        float* Result)
{
    if (FMetric == TPyMetric::Minkowski) {
        for (std::size_t i = 0; i < A.size(); ++i)
            Result[i] = MinkowskiDistance(A[i], B, FLambda, FInvLambda, FIs3D);
        return;
    }
    FBatch.Reversed(B, A.data(), A.size(), Result);
}

void TPyArrayProvider::PointDistancePairs(std::span<const PClusterPoint> A,
                                          std::span<const PClusterPoint> B, float* Result)
{
    // The shorter span decides: with 3 and 5 points, three results are written and the rest of
    // Result is left alone.
    const std::size_t count = std::min(A.size(), B.size());
    if (FMetric == TPyMetric::Minkowski) {
        for (std::size_t i = 0; i < count; ++i)
            Result[i] = MinkowskiDistance(A[i], B[i], FLambda, FInvLambda, FIs3D);
        return;
    }
    FPairs(A.data(), B.data(), count, Result);
}

} // namespace vorn
