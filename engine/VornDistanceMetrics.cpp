/*
 * Holds a compile-time table of distance metrics and hands out the function pointers that compute
 * them. Each entry carries a single, forward batch, reversed batch and pair form for 2D and for
 * 3D. MetricForms copies one such set and lets the entry's Vectorise hook, if it has one, replace
 * pointers in the copy, so the table itself stays constant. Static assertions tie the table order
 * to the enum, which both the lookup and the list of names rely on.
 */
#include "engine/VornDistanceMetrics.h"

#include <iterator>

#include "engine/VornDistanceKernelBodies.h"

namespace vorn {

namespace {

using TInlineDistance = float (*)(const TClusterPoint*, const TClusterPoint*,
                                  const TMetricParameters&);

// A kernel of two records as a metric distance (the parameters unused).
template <TDistanceKernel Kernel>
float Plain(const TClusterPoint* A, const TClusterPoint* B, const TMetricParameters&)
{
    return Kernel(A, B);
}

template <bool ThreeD>
float Minkowski(const TClusterPoint* A, const TClusterPoint* B, const TMetricParameters& P)
{
    return kernels::Minkowski(A, B, P.Lambda, P.InvLambda, ThreeD);
}

// The portable batch and pair loops, the distance inlined.
template <TInlineDistance Distance, bool Reversed>
void Batch(const TClusterPoint* A, const PClusterPoint* B, std::size_t Count, float* Result,
           const TMetricParameters& P)
{
    // Reversed only swaps the arguments, making B[i] the first record; Result[i] belongs to B[i]
    // either way.
    for (std::size_t i = 0; i < Count; ++i)
        Result[i] = Reversed ? Distance(B[i], A, P) : Distance(A, B[i], P);
}

template <TInlineDistance Distance>
void Pairs(const PClusterPoint* A, const PClusterPoint* B, std::size_t Count, float* Result,
           const TMetricParameters& P)
{
    for (std::size_t i = 0; i < Count; ++i)
        Result[i] = Distance(A[i], B[i], P);
}

// The initialisers are positional. Forward and reversed batches share one type, so swapping them
// would still compile and pass the completeness check below.
template <TInlineDistance Distance> constexpr TMetricForms FormsOf()
{
    return {Distance, Batch<Distance, false>, Batch<Distance, true>, Pairs<Distance>};
}

#if defined(__SSE2__)
template <bool ThreeD, bool Reversed>
void EuclideanSSE2(const TClusterPoint* A, const PClusterPoint* B, std::size_t Count,
                   float* Result, const TMetricParameters&)
{
    kernels::detail::EuclideanBatchSSE2<ThreeD, Reversed>(A, B, Count, Result);
}

template <bool ThreeD, bool Reversed>
void EuclideanAVX2(const TClusterPoint* A, const PClusterPoint* B, std::size_t Count,
                   float* Result, const TMetricParameters&)
{
    kernels::detail::EuclideanBatchAVX2<ThreeD, Reversed>(A, B, Count, Result);
}

template <bool ThreeD, bool Reversed>
void EuclideanAVX512(const TClusterPoint* A, const PClusterPoint* B, std::size_t Count,
                     float* Result, const TMetricParameters&)
{
    kernels::detail::EuclideanBatchAVX512<ThreeD, Reversed>(A, B, Count, Result);
}

template <bool ThreeD>
void EuclideanPairsAVX2(const PClusterPoint* A, const PClusterPoint* B, std::size_t Count,
                        float* Result, const TMetricParameters&)
{
    kernels::detail::EuclideanPairsAVX2<ThreeD>(A, B, Count, Result);
}

// Falls back step by step: level 3 without AVX-512 tries AVX2, then SSE2, while level 0 keeps the
// portable loops. The processor is asked before the wider forms are chosen, because running
// unsupported instructions would crash; SSE2 needs no such test, as this block is compiled only
// where the build already assumes it.
template <bool ThreeD> void VectoriseEuclideanFor(TMetricForms& Forms, int VectorLevel)
{
    if (VectorLevel > 2 && ProcessorHasAVX512()) {
        Forms.Forward = EuclideanAVX512<ThreeD, false>;
        Forms.Reversed = EuclideanAVX512<ThreeD, true>;
    } else if (VectorLevel > 1 && ProcessorHasAVX2()) {
        Forms.Forward = EuclideanAVX2<ThreeD, false>;
        Forms.Reversed = EuclideanAVX2<ThreeD, true>;
    } else if (VectorLevel > 0) {
        Forms.Forward = EuclideanSSE2<ThreeD, false>;
        Forms.Reversed = EuclideanSSE2<ThreeD, true>;
    }
    // Tested apart from the chain above because there is no AVX-512 pair form: at level 3 with
    // both instruction sets, the batches use AVX-512 and the pairs AVX2.
    if (VectorLevel > 1 && ProcessorHasAVX2())
        Forms.Pairs = EuclideanPairsAVX2<ThreeD>;
}

// The batches in SSE2, AVX2 or AVX-512 and the pairs in AVX2, each lane computed as the
// single kernel computes it.
void VectoriseEuclidean(TMetricForms& Forms, bool Is3D, int VectorLevel)
{
    if (Is3D)
        VectoriseEuclideanFor<true>(Forms, VectorLevel);
    else
        VectoriseEuclideanFor<false>(Forms, VectorLevel);
}
#else
// A null pointer under the same name lets the table below compile unchanged, and MetricForms skips
// null hooks.
constexpr void (*VectoriseEuclidean)(TMetricForms&, bool, int) = nullptr;
#endif

constexpr TDistanceMetric Metrics[] = {
    {dmEuclidean, "dmEuclidean", FormsOf<Plain<kernels::Euclidean2D>>(), FormsOf<Plain<kernels::Euclidean3D>>(),
     VectoriseEuclidean},
    {dmSquaredEuclidean, "dmSquaredEuclidean", FormsOf<Plain<kernels::SquaredEuclidean2D>>(),
     FormsOf<Plain<kernels::SquaredEuclidean3D>>(), nullptr},
    {dmManhattan, "dmManhattan", FormsOf<Plain<kernels::Manhattan2D>>(), FormsOf<Plain<kernels::Manhattan3D>>(),
     nullptr},
    {dmMinkowski, "dmMinkowski", FormsOf<Minkowski<false>>(), FormsOf<Minkowski<true>>(),
     nullptr},
    {dmSorensen, "dmSorensen", FormsOf<Plain<kernels::Sorensen2D>>(), FormsOf<Plain<kernels::Sorensen3D>>(),
     nullptr},
    {dmChebyshev, "dmChebyshev", FormsOf<Plain<kernels::Chebyshev2D>>(), FormsOf<Plain<kernels::Chebyshev3D>>(),
     nullptr},
};

// TableIsComplete walks only the entries present, so a missing last entry would pass it; this
// count catches that.
static_assert(std::size(Metrics) == DistanceMethodCount, "one metric entry per TDistanceMethod");

constexpr bool Complete(const TMetricForms& F)
{
    return F.Distance && F.Forward && F.Reversed && F.Pairs;
}

// Every entry stands at its member's position, and none lacks a form.
constexpr bool TableIsComplete()
{
    for (std::size_t i = 0; i < std::size(Metrics); ++i)
        if (Metrics[i].Method != i || !Metrics[i].Name || !Complete(Metrics[i].Forms2D) ||
            !Complete(Metrics[i].Forms3D))
            return false;
    return true;
}
static_assert(TableIsComplete(), "every metric entry in member order with all its forms");

// Names are added in table order, so a name's index equals its enum value.
TEnumInfo MakeDistanceMethodInfo()
{
    TEnumInfo info{"TDistanceMethod", {}};
    for (const TDistanceMetric& m : Metrics)
        info.Names.emplace_back(m.Name);
    return info;
}

} // namespace

// Filled during program start-up from the constexpr table, which is ready earlier. Static
// initialisers in other source files cannot count on it being filled yet.
const TEnumInfo DistanceMethodInfo = MakeDistanceMethodInfo();

std::span<const TDistanceMetric> DistanceMetrics()
{
    return Metrics;
}

const TDistanceMetric& DistanceMetric(TDistanceMethod Method)
{
    // A value past the end, such as 6 with these six entries, falls back to entry 0, the Euclidean
    // metric.
    return Metrics[Method < std::size(Metrics) ? Method : 0];
}

// The instruction set is settled here, before any loop runs, so callers can keep the returned
// pointers and use them for many records. The single Distance form is never replaced.
TMetricForms MetricForms(TDistanceMethod Method, bool Is3D, int VectorLevel)
{
    const TDistanceMetric& m = DistanceMetric(Method);
    TMetricForms forms = Is3D ? m.Forms3D : m.Forms2D;
    if (m.Vectorise)
        m.Vectorise(forms, Is3D, VectorLevel);
    return forms;
}

} // namespace vorn
