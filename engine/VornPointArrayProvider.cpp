/*
 * Keeps a point set in memory and answers distance queries on it through a set of metric
 * functions, held in FForms. That set depends on both the distance method and the dimension, so
 * each setter of either one selects it again. Loading checks its input first, then empties the
 * store, sets the dimension and appends the points one by one.
 */
#include "engine/VornPointArrayProvider.h"

#include <algorithm>
#include <climits>

#include "platform/core/SysUtils.h"

namespace vorn {

namespace {

// Positions are passed as int, so a larger count could not be indexed.
void CheckCount(std::size_t Count)
{
    if (Count > static_cast<std::size_t>(INT_MAX))
        throw Exception("Too many points: " + std::to_string(Count) + " (at most " +
                        std::to_string(INT_MAX) + ")");
}

} // namespace

void TPointArrayProvider::PointDistances(PClusterPoint A, std::span<const PClusterPoint> B,
                                         float* Result)
{
    FForms.Forward(A, B.data(), B.size(), Result, FParameters);
}

void TPointArrayProvider::PointDistancesTo(std::span<const PClusterPoint> A, PClusterPoint B,
                                           float* Result)
{
    FForms.Reversed(B, A.data(), A.size(), Result, FParameters);
}

void TPointArrayProvider::PointDistancePairs(std::span<const PClusterPoint> A,
                                             std::span<const PClusterPoint> B, float* Result)
{
    // The shorter span sets the number of pairs: 5 and 3 records give 3.
    FForms.Pairs(A.data(), B.data(), std::min(A.size(), B.size()), Result, FParameters);
}

// Squaring keeps the order of non-negative distances (2 < 3, 4 < 9), so both Euclidean methods can
// be compared by squares; for other methods the answer is sqNone.
TSquaredOrder TPointArrayProvider::SquaredOrder() const
{
    if (FDistanceMethod != dmEuclidean && FDistanceMethod != dmSquaredEuclidean)
        return sqNone;
    return FIs3D ? sqSpatial : sqPlanar;
}

void TPointArrayProvider::SetDistanceMethod(TDistanceMethod Value)
{
    FDistanceMethod = Value;
    SelectForms();
}

void TPointArrayProvider::SetLambda(float Value)
{
    FLambda = Value;
    // Distance calls are handed FParameters, not FLambda, so both must change together.
    FParameters.Lambda = TRealExponent(Value);
}

void TPointArrayProvider::SetInvLambda(float Value)
{
    FInvLambda = Value;
    FParameters.InvLambda = TRealExponent(Value);
}

void TPointArrayProvider::SetPoints(const double* X, const double* Y, const double* Z,
                                    std::size_t Count)
{
    CheckCount(Count);
    BeginPoints(Z != nullptr, Count);
    for (std::size_t i = 0; i < Count; ++i)
        AddPoint(X[i], Y[i], Z ? Z[i] : 0.0);
}

void TPointArrayProvider::SetPoints(const double* Rows, std::size_t Count, int Dimensions)
{
    if (Dimensions != 2 && Dimensions != 3)
        throw Exception("Points need 2 or 3 coordinates, not " + std::to_string(Dimensions));
    // Checked before BeginPoints clears the store, so a refused call keeps the old points.
    CheckCount(Count);
    BeginPoints(Dimensions == 3, Count);
    const auto d = static_cast<std::size_t>(Dimensions);
    for (std::size_t i = 0; i < Count; ++i) {
        // Rows are packed: with 3 coordinates, point 2 starts at Rows[6].
        const double* r = Rows + i * d;
        AddPoint(r[0], r[1], Dimensions == 3 ? r[2] : 0.0);
    }
}

void TPointArrayProvider::BeginPoints(bool AIs3D, std::size_t Capacity)
{
    ClearPoints();
    SetIs3D(AIs3D);
    FPoints.reserve(Capacity);
}

// Index is not checked; the caller must keep it within the stored points.
void TPointArrayProvider::SetPoint(int Index, double X, double Y, double Z)
{
    TClusterPoint& p = FPoints[static_cast<std::size_t>(Index)];
    p.X = X;
    p.Y = Y;
    p.Z = FIs3D ? Z : 0.0;
}

void TPointArrayProvider::ClearPoints()
{
    // Frees the memory too: a run on millions of points must not keep the last one's.
    std::vector<TClusterPoint>().swap(FPoints);
}

void TPointArrayProvider::SetIs3D(bool Value)
{
    FIs3D = Value;
    SelectForms();
}

void TPointArrayProvider::SelectForms()
{
    FForms = MetricForms(FDistanceMethod, FIs3D);
}

} // namespace vorn
