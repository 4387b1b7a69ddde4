// The distance metrics as one table: per metric its streaming name and, for 2D and 3D points,
// the single distance, the batch forms (one record to many, either argument order) and the
// pair form. Every caller (the point array provider, the tests, the benchmarks) chooses its
// forms here, so a new metric is one entry of the table and one member of the enumeration.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/VornCluster.h"
#include "engine/VornDistanceKernels.h"
#include "platform/core/Classes.h"

namespace vorn {

// The six metrics, streamed by name through the clustering tool's Distance property.
enum TDistanceMethod : std::uint8_t {
    dmEuclidean,
    dmSquaredEuclidean,
    dmManhattan,
    dmMinkowski,
    dmSorensen,
    dmChebyshev
};
// The number of members of TDistanceMethod; the table has one entry for each.
inline constexpr std::size_t DistanceMethodCount = 6;
static_assert(dmChebyshev + 1 == DistanceMethodCount, "the count follows the last member");
// Member names for streaming ("dmEuclidean", …), read from the metric table.
extern const TEnumInfo DistanceMethodInfo;

// What a metric with a parameter reads besides the two records: the Minkowski exponent and
// its reciprocal, each prepared once for the power function. The other metrics ignore it.
struct TMetricParameters {
    TRealExponent Lambda;
    TRealExponent InvLambda;
};

// One distance: the metric's value for records A and B, rounded once to a Single.
using TMetricDistance = float (*)(const TClusterPoint* A, const TClusterPoint* B,
                                  const TMetricParameters& Parameters);
// A batch: Result[i] := distance(A, B[i]) for the forward form, distance(B[i], A) for the
// reversed one, i < Count.
using TMetricBatch = void (*)(const TClusterPoint* A, const PClusterPoint* B, std::size_t Count,
                              float* Result, const TMetricParameters& Parameters);
// Pairs: Result[i] := distance(A[i], B[i]), i < Count.
using TMetricPairs = void (*)(const PClusterPoint* A, const PClusterPoint* B, std::size_t Count,
                              float* Result, const TMetricParameters& Parameters);

// The forms of one metric for one dimensionality. Each batch and pair form gives exactly the
// floats of Distance, pair by pair.
struct TMetricForms {
    TMetricDistance Distance = nullptr;
    TMetricBatch Forward = nullptr;
    TMetricBatch Reversed = nullptr;
    TMetricPairs Pairs = nullptr;
};

// One entry of the metric table.
struct TDistanceMetric {
    // The member of TDistanceMethod the entry stands for (its position in the table).
    TDistanceMethod Method;
    // The member's streaming name ("dmEuclidean").
    const char* Name;
    // The portable forms for points with X and Y, and with X, Y and Z.
    TMetricForms Forms2D;
    TMetricForms Forms3D;
    // Replaces portable forms by vector ones where the processor has them (VectorLevel as
    // for MetricForms); null for a metric without vector forms.
    void (*Vectorise)(TMetricForms& Forms, bool Is3D, int VectorLevel);
};

// The table, one entry per member of TDistanceMethod in member order.
std::span<const TDistanceMetric> DistanceMetrics();
// The entry of Method.
const TDistanceMetric& DistanceMetric(TDistanceMethod Method);

// The fastest forms of Method for 2D or 3D records. VectorLevel 0 keeps the portable loops,
// 1 allows SSE2, 2 AVX2 and 3 AVX-512 (each where the processor has it).
TMetricForms MetricForms(TDistanceMethod Method, bool Is3D, int VectorLevel = 3);

} // namespace vorn
