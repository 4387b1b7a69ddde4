/*
 * Turns a chart series into cached cluster points and measures distances between points under the
 * chosen metric. SetSeries or a changed point count leads to LoadCache, which settles 2D or 3D,
 * picks the kernel and then refills the points. Kernel, batch and pair functions are chosen
 * together in SelectKernel, so single and bulk distances follow the same metric; Minkowski
 * bypasses them and uses the stored exponents. AddScreenPoints goes the other way, from tree
 * leaves back to series positions through each record's Index.
 */
#include "tool/VornSeriesProvider.h"

#include "chart/series/VornSeries.h"

#include <algorithm>

namespace vorn {

// Names stand in the order of the enumerators, so position 3, dmMinkowski, matches its enum value.
const TEnumInfo DistanceMethodInfo{"TDistanceMethod",
                                   {"dmEuclidean", "dmSquaredEuclidean", "dmManhattan",
                                    "dmMinkowski", "dmSorensen", "dmChebyshev"}};

TSeriesProvider::~TSeriesProvider()
{
    ClearCache();
}

int TSeriesProvider::PointCount()
{
    if (!FSeries)
        return 0;
    const int n = FSeries->PointCount();
    // Only the count is compared, so edits that leave it unchanged cause no reload here. A reload
    // refills FPoints, so pointers obtained earlier from PointData must not be kept across this
    // call.
    if (static_cast<std::size_t>(n) != FPoints.size())
        LoadCache();
    return n;
}

void TSeriesProvider::PointDistances(PClusterPoint A, std::span<const PClusterPoint> B,
                                     float* Result)
{
    if (FDistanceMethod == dmMinkowski) {
        for (std::size_t i = 0; i < B.size(); ++i)
            Result[i] = MinkowskiDistance(A, B[i], FLambdaExponent, FInvLambdaExponent, FIs3D);
        return;
    }
    FBatch.Forward(A, B.data(), B.size(), Result);
}

void TSeriesProvider::PointDistancesTo(std::span<const PClusterPoint> A, PClusterPoint B,
                                       float* Result)
{
    if (FDistanceMethod == dmMinkowski) {
        for (std::size_t i = 0; i < A.size(); ++i)
            Result[i] = MinkowskiDistance(A[i], B, FLambdaExponent, FInvLambdaExponent, FIs3D);
        return;
    }
    // The single point goes first in this call although it is the second operand of the distance.
    FBatch.Reversed(B, A.data(), A.size(), Result);
}

void TSeriesProvider::PointDistancePairs(std::span<const PClusterPoint> A,
                                         std::span<const PClusterPoint> B, float* Result)
{
    // The shorter span sets the number of results: spans of 5 and 3 points give 3, and Result
    // needs room for just those.
    const std::size_t count = std::min(A.size(), B.size());
    if (FDistanceMethod == dmMinkowski) {
        for (std::size_t i = 0; i < count; ++i)
            Result[i] = MinkowskiDistance(A[i], B[i], FLambdaExponent, FInvLambdaExponent, FIs3D);
        return;
    }
    FPairs(A.data(), B.data(), count, Result);
}

void TSeriesProvider::SetDistanceMethod(TDistanceMethod Value)
{
    FDistanceMethod = Value;
    SelectKernel();
}

void TSeriesProvider::SetSeries(TChartSeries* Value)
{
    if (Value == FSeries)
        return;
    FSeries = Value;
    if (FSeries)
        LoadCache();
}

// Needs a series: FSeries is dereferenced without a check, so callers test it first.
void TSeriesProvider::LoadCache()
{
    const TChartValueList& xs = FSeries->XValues();
    const TChartValueList& ys = FSeries->YValues();
    FIs3D = FSeries->ValueLists().Count() > 2;
    const TChartValueList* zs = FIs3D ? &FSeries->ValueLists()[2] : nullptr;
    // Must come after FIs3D is set, since the choice between 2D and 3D kernels depends on it.
    SelectKernel();
    ClearCache();
    const int n = FSeries->PointCount();
    FPoints.resize(static_cast<std::size_t>(n > 0 ? n : 0));
    // A list that holds fewer values than the series has points (one filled or emptied on
    // its own) gives 0 where it has none, never a read past its values.
    auto value = [](const TChartValueList& List, int I) {
        return I < List.Count() ? List.ValueAt(I) : 0.0;
    };
    for (int i = 0; i < n; ++i)
        FPoints[static_cast<std::size_t>(i)] =
            TClusterPoint{value(xs, i), value(ys, i), zs ? value(*zs, i) : 0.0, i};
}

void TSeriesProvider::SelectKernel()
{
    switch (FDistanceMethod) {
    case dmEuclidean:
        FKernel = FIs3D ? Euclidean3D : Euclidean2D;
        break;
    case dmSquaredEuclidean:
        FKernel = FIs3D ? SquaredEuclidean3D : SquaredEuclidean2D;
        break;
    case dmManhattan:
        FKernel = FIs3D ? Manhattan3D : Manhattan2D;
        break;
    case dmMinkowski:
        break; // PointDistance computes it
    case dmSorensen:
        FKernel = FIs3D ? Sorensen3D : Sorensen2D;
        break;
    case dmChebyshev:
        FKernel = FIs3D ? Chebyshev3D : Chebyshev2D;
        break;
    }
    // Both are derived from FKernel, so they have to be refreshed whenever it changes. Under
    // Minkowski they follow the kernel left from before, which no distance method then calls.
    FBatch = DistanceBatchFor(FKernel);
    FPairs = DistancePairsFor(FKernel);
}

void TSeriesProvider::AddScreenPoints(const TCluster* Node, TPointArray& Target) const
{
    if (!Node || !FSeries)
        return;
    // A tree left over from before the series shrank must not read past its values.
    const int count = FSeries->PointCount();
    ForEachLeaf(Node, [&](const TCluster* Leaf) {
        const PClusterPoint d = Leaf->Data();
        // Index −1 marks a record that is no series point. With a count of 4, index 3 is added and
        // index 4 skipped.
        if (d && d->Index >= 0 && d->Index < count)
            Target.push_back(TPoint{FSeries->XScreenPos(d->Index), FSeries->YScreenPos(d->Index)});
    });
}

} // namespace vorn
