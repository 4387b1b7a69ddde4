// A point provider over one contiguous array of records (2D or 3D), measuring through the
// metric table: what every caller that clusters points without a chart hands to the engine.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "engine/VornCluster.h"
#include "engine/VornDistanceMetrics.h"

namespace vorn {

class TPointArrayProvider : public TClusterProvider {
public:
    TPointArrayProvider() = default;
    ~TPointArrayProvider() override = default;
    TPointArrayProvider(const TPointArrayProvider&) = delete;
    TPointArrayProvider& operator=(const TPointArrayProvider&) = delete;

    // NewData and CalcCenter are the provider base's: a copy of the source with Index −1, and
    // the unweighted mean of the direct children's records; so a batch of centres divides the
    // sums it is given.
    bool CentresAreMeans() const override { return true; }
    void CalcCenters(std::span<TCluster* const> Clusters, const TChildSums* Sums) override
    {
        MeanCentres(Clusters, Sums);
    }

    // The distance of two records under DistanceMethod.
    float PointDistance(PClusterPoint A, PClusterPoint B) override
    {
        return FForms.Distance(A, B, FParameters);
    }
    // The same distances as PointDistance, in one call each (vectorised where the metric has
    // vector forms).
    void PointDistances(PClusterPoint A, std::span<const PClusterPoint> B, float* Result) override;
    void PointDistancesTo(std::span<const PClusterPoint> A, PClusterPoint B,
                          float* Result) override;
    void PointDistancePairs(std::span<const PClusterPoint> A, std::span<const PClusterPoint> B,
                            float* Result) override;
    // The batches only read the records, so a run may spread them over threads.
    bool ConcurrentDistances() const override { return true; }
    // Euclidean and squared Euclidean follow the squared distance; the others do not.
    TSquaredOrder SquaredOrder() const override;
    int EuclideanDimensions() const override
    {
        return FDistanceMethod == dmEuclidean ? (FIs3D ? 3 : 2) : 0;
    }
    // Record Index; no range check: callers keep 0 ≤ Index < PointCount.
    PClusterPoint PointData(int Index) override
    {
        return &FPoints[static_cast<std::size_t>(Index)];
    }
    // The number of records.
    int PointCount() override { return static_cast<int>(FPoints.size()); }

    // The metric in force; a change applies from the next distance.
    static constexpr TDistanceMethod DefaultDistanceMethod = dmEuclidean;
    TDistanceMethod DistanceMethod() const { return FDistanceMethod; }
    void SetDistanceMethod(TDistanceMethod Value);
    // The Minkowski exponent and the reciprocal Minkowski uses as its outer exponent (the
    // callers write 1 / Lambda rounded to a Single). Any value is taken; the session refuses 0.
    float Lambda() const { return FLambda; }
    void SetLambda(float Value);
    float InvLambda() const { return FInvLambda; }
    void SetInvLambda(float Value);

    // The records, Index their position. Is3D says whether Z counts in the distances; a 2D
    // record keeps Z at 0.
    const std::vector<TClusterPoint>& Points() const { return FPoints; }
    bool Is3D() const { return FIs3D; }
    // Replaces the records by Count points read from X, Y and (3D when given) Z. Raises
    // Exception when Count does not fit in an int.
    void SetPoints(const double* X, const double* Y, const double* Z, std::size_t Count);
    // Replaces the records by Count rows of Dimensions (2 or 3) doubles each, row after row
    // (a C-ordered n × d array). Raises Exception for another dimension or too many rows.
    void SetPoints(const double* Rows, std::size_t Count, int Dimensions);
    // Starts an empty set of records of the given dimension, room made for Capacity of them;
    // AddPoint then appends one record at a time (a reader fills the provider row by row,
    // with no copy of its own).
    void BeginPoints(bool AIs3D, std::size_t Capacity = 0);
    void AddPoint(double X, double Y, double Z = 0)
    {
        FPoints.push_back(
            TClusterPoint{X, Y, FIs3D ? Z : 0.0, static_cast<std::int32_t>(FPoints.size())});
    }
    // Sets the coordinates of record Index in place (0 ≤ Index < PointCount; Z only counts
    // in 3D). Records handed out earlier stay valid.
    void SetPoint(int Index, double X, double Y, double Z = 0);
    // Frees the records.
    void ClearPoints();

    // The forms in force, for callers that measure through them directly.
    const TMetricForms& Forms() const { return FForms; }
    const TMetricParameters& Parameters() const { return FParameters; }

protected:
    // For a provider that loads its records from a source of its own (the chart tool's
    // series): the records and the dimension, after which it calls SelectForms.
    std::vector<TClusterPoint>& MutablePoints() { return FPoints; }
    void SetIs3D(bool Value);
    // Chooses the forms from DistanceMethod and Is3D.
    void SelectForms();

private:
    TDistanceMethod FDistanceMethod = DefaultDistanceMethod;
    bool FIs3D = false;
    float FLambda = 0;
    float FInvLambda = 0;
    TMetricForms FForms = MetricForms(DefaultDistanceMethod, false);
    TMetricParameters FParameters;
    std::vector<TClusterPoint> FPoints;
};

} // namespace vorn
