// The inline bodies of the distance kernels and of their batch and pair forms, for the files
// that build the metric table (VornDistanceKernels.cpp, VornDistanceMetrics.cpp). Everything
// else measures through VornDistanceKernels.h and the table in VornDistanceMetrics.h.
//
// Long double is slow (its roots and maximum searches above all), so the Euclidean, squared
// Euclidean, Manhattan and Chebyshev kernels first compute their value in double. That value lies
// within 2^-49 (relative) of the long double one: at most a dozen roundings of 2^-53 each, against
// 2^-64 for long double. The float nearest to it is then the float nearest to the long double value
// unless a rounding boundary of float (the midpoint of two neighbouring floats, or the
// overflow threshold) lies within 2^-41 of it; only then, and for anything outside the normal
// float range (zero, denormal, overflow, infinity, NaN), the kernel computes in long double.
// Results match the long double definition bit for bit.
#pragma once

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "engine/VornCluster.h"
#include "engine/VornDistanceKernels.h"
#include "engine/VornProcessor.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace vorn::kernels {

// p·sqrt(1 + (q/p)²) with p the larger and q the smaller of |U| and |V|; p when q is 0.
inline long double Hypotenuse(long double U, long double V)
{
    long double p = __builtin_fabsl(U);
    long double q = __builtin_fabsl(V);
    if (q > p) {
        const long double t = p;
        p = q;
        q = t;
    }
    if (q == 0)
        return p;
    const long double r = q / p;
    return p * __builtin_sqrtl(1 + r * r);
}


namespace detail {

// Whether every value within 2^-41 of D (relative) rounds to the same float as D. D must lie
// in the normal float range [2^-126, 2^128); there the rounding boundaries near D are the
// doubles whose 29 bits below the float mantissa read 2^28 (the overflow threshold
// 2^128 - 2^103 among them), and 2^-41·|D| is at most 2^12 units of D's last place.
inline bool RoundsAlike(double D)
{
    constexpr std::uint64_t margin = 1u << 12;
    constexpr std::uint64_t half = std::uint64_t{1} << 28;
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(D);
    const std::uint64_t exponent = (bits >> 52) & 0x7FF;
    if (exponent - (1023 - 126) > 253) // below 2^-126, 2^128 and above, infinity, NaN
        return false;
    const std::uint64_t below = bits & ((half << 1) - 1);
    return below - (half - margin) > 2 * margin;
}

inline long double Diff(double A, double B)
{
    return static_cast<long double>(A) - static_cast<long double>(B);
}

// The larger of two values; the second when they are unordered.
template <typename T> inline T Max(T A, T B)
{
    return A > B ? A : B;
}

// The definitions in long double, taken when the double value is too close to call.
[[gnu::cold, gnu::noinline]] inline float Euclidean2DExtended(const TClusterPoint* A,
                                                              const TClusterPoint* B)
{
    return static_cast<float>(Hypotenuse(Diff(A->X, B->X), Diff(A->Y, B->Y)));
}

[[gnu::cold, gnu::noinline]] inline float Euclidean3DExtended(const TClusterPoint* A,
                                                              const TClusterPoint* B)
{
    return static_cast<float>(
        Hypotenuse(Hypotenuse(Diff(A->X, B->X), Diff(A->Y, B->Y)), Diff(A->Z, B->Z)));
}

[[gnu::cold, gnu::noinline]] inline float SquaredEuclidean2DExtended(const TClusterPoint* A,
                                                                     const TClusterPoint* B)
{
    const long double dx = Diff(A->X, B->X);
    const long double dy = Diff(A->Y, B->Y);
    return static_cast<float>(dx * dx + dy * dy);
}

[[gnu::cold, gnu::noinline]] inline float SquaredEuclidean3DExtended(const TClusterPoint* A,
                                                                     const TClusterPoint* B)
{
    const long double dx = Diff(A->X, B->X);
    const long double dy = Diff(A->Y, B->Y);
    const long double dz = Diff(A->Z, B->Z);
    return static_cast<float>(dx * dx + dy * dy + dz * dz);
}

[[gnu::cold, gnu::noinline]] inline float Manhattan2DExtended(const TClusterPoint* A,
                                                              const TClusterPoint* B)
{
    return static_cast<float>(__builtin_fabsl(Diff(A->X, B->X)) +
                              __builtin_fabsl(Diff(A->Y, B->Y)));
}

[[gnu::cold, gnu::noinline]] inline float Manhattan3DExtended(const TClusterPoint* A,
                                                              const TClusterPoint* B)
{
    return static_cast<float>(__builtin_fabsl(Diff(A->X, B->X)) +
                              __builtin_fabsl(Diff(A->Y, B->Y)) +
                              __builtin_fabsl(Diff(A->Z, B->Z)));
}

[[gnu::cold, gnu::noinline]] inline float Chebyshev2DExtended(const TClusterPoint* A,
                                                              const TClusterPoint* B)
{
    return static_cast<float>(
        Max(__builtin_fabsl(Diff(A->X, B->X)), __builtin_fabsl(Diff(A->Y, B->Y))));
}

[[gnu::cold, gnu::noinline]] inline float Chebyshev3DExtended(const TClusterPoint* A,
                                                              const TClusterPoint* B)
{
    return static_cast<float>(
        Max(Max(__builtin_fabsl(Diff(A->X, B->X)), __builtin_fabsl(Diff(A->Y, B->Y))),
            __builtin_fabsl(Diff(A->Z, B->Z))));
}

// The square root without the errno check of std::sqrt, which never matters here (the
// argument is a sum of squares).
inline double Root(double V)
{
#if defined(__SSE2__)
    const __m128d v = _mm_set_sd(V);
    return _mm_cvtsd_f64(_mm_sqrt_sd(v, v));
#else
    return std::sqrt(V);
#endif
}

// The values in double. The hypotenuse p·sqrt(1 + (q/p)²) is sqrt(p² + q²) exactly, so the
// double value may take the cheaper form: squares that overflow give infinity and fall back,
// squares that underflow are negligible next to a result in the normal float range.
inline double Euclidean2DDouble(const TClusterPoint* A, const TClusterPoint* B)
{
    const double dx = A->X - B->X;
    const double dy = A->Y - B->Y;
    return Root(dx * dx + dy * dy);
}

inline double Euclidean3DDouble(const TClusterPoint* A, const TClusterPoint* B)
{
    const double dx = A->X - B->X;
    const double dy = A->Y - B->Y;
    const double dz = A->Z - B->Z;
    return Root(dx * dx + dy * dy + dz * dz);
}

inline double SquaredEuclidean2DDouble(const TClusterPoint* A, const TClusterPoint* B)
{
    const double dx = A->X - B->X;
    const double dy = A->Y - B->Y;
    return dx * dx + dy * dy;
}

inline double SquaredEuclidean3DDouble(const TClusterPoint* A, const TClusterPoint* B)
{
    const double dx = A->X - B->X;
    const double dy = A->Y - B->Y;
    const double dz = A->Z - B->Z;
    return dx * dx + dy * dy + dz * dz;
}

inline double Manhattan2DDouble(const TClusterPoint* A, const TClusterPoint* B)
{
    return std::fabs(A->X - B->X) + std::fabs(A->Y - B->Y);
}

inline double Manhattan3DDouble(const TClusterPoint* A, const TClusterPoint* B)
{
    return std::fabs(A->X - B->X) + std::fabs(A->Y - B->Y) + std::fabs(A->Z - B->Z);
}

// A difference is NaN in double exactly when it is NaN in long double, and one that overflows
// double gives infinity there and so a result that falls back: the maximum picks the same
// operand as in long double whenever its double value is finite.
inline double Chebyshev2DDouble(const TClusterPoint* A, const TClusterPoint* B)
{
    return Max(std::fabs(A->X - B->X), std::fabs(A->Y - B->Y));
}

inline double Chebyshev3DDouble(const TClusterPoint* A, const TClusterPoint* B)
{
    return Max(Max(std::fabs(A->X - B->X), std::fabs(A->Y - B->Y)), std::fabs(A->Z - B->Z));
}

} // namespace detail

#define VORN_DISTANCE_KERNEL(Name)                                                                 \
    inline float Name(const TClusterPoint* A, const TClusterPoint* B)                              \
    {                                                                                              \
        const double d = detail::Name##Double(A, B);                                               \
        if (detail::RoundsAlike(d)) [[likely]]                                                     \
            return static_cast<float>(d);                                                          \
        return detail::Name##Extended(A, B);                                                       \
    }

VORN_DISTANCE_KERNEL(Euclidean2D)
VORN_DISTANCE_KERNEL(Euclidean3D)
VORN_DISTANCE_KERNEL(SquaredEuclidean2D)
VORN_DISTANCE_KERNEL(SquaredEuclidean3D)
VORN_DISTANCE_KERNEL(Manhattan2D)
VORN_DISTANCE_KERNEL(Manhattan3D)
VORN_DISTANCE_KERNEL(Chebyshev2D)
VORN_DISTANCE_KERNEL(Chebyshev3D)

#undef VORN_DISTANCE_KERNEL

// The denominator is the plain signed sum of both points' coordinates, rounded to float;
// a zero denominator gives 0. All in long double: its division costs what a double one does.
inline float Sorensen2D(const TClusterPoint* A, const TClusterPoint* B)
{
    using ext = long double;
    const float s =
        static_cast<float>((static_cast<ext>(B->X) + A->X) + (static_cast<ext>(B->Y) + A->Y));
    if (s == 0)
        return 0;
    return static_cast<float>(
        (__builtin_fabsl(detail::Diff(A->X, B->X)) + __builtin_fabsl(detail::Diff(A->Y, B->Y))) /
        s);
}

inline float Sorensen3D(const TClusterPoint* A, const TClusterPoint* B)
{
    using ext = long double;
    const float s =
        static_cast<float>((static_cast<ext>(B->X) + A->X) + (static_cast<ext>(B->Y) + A->Y) +
                           (static_cast<ext>(B->Z) + A->Z));
    if (s == 0)
        return 0;
    return static_cast<float>((__builtin_fabsl(detail::Diff(A->X, B->X)) +
                               __builtin_fabsl(detail::Diff(A->Y, B->Y)) +
                               __builtin_fabsl(detail::Diff(A->Z, B->Z))) /
                              s);
}

// Batch forms: Result[i] := Kernel(A, B[i]), or Kernel(B[i], A) for the reversed form, the
// kernel inlined into the loop. The Euclidean kernels compute their double values several
// at a time (SSE2 everywhere, AVX2 where the processor has it), with the same operations in
// the same order as one at a time and without fused multiply-adds, so every lane holds the
// double the single kernel computes; each lane then takes the same fall-back test.
using TDistanceBatchKernel = void (*)(const TClusterPoint* A, const PClusterPoint* B,
                                      std::size_t Count, float* Result);

namespace detail {

template <TDistanceKernel Kernel, bool Reversed>
void KernelBatch(const TClusterPoint* A, const PClusterPoint* B, std::size_t Count, float* Result)
{
    for (std::size_t i = 0; i < Count; ++i)
        Result[i] = Reversed ? Kernel(B[i], A) : Kernel(A, B[i]);
}

// Rounds the lanes' double values to float, or takes the long double definition where the
// lane's value is too close to call.
template <float (*Extended)(const TClusterPoint*, const TClusterPoint*), bool Reversed>
inline void FinishLanes(const double* Values, int Lanes, const TClusterPoint* A,
                        const PClusterPoint* B, float* Result)
{
    for (int l = 0; l < Lanes; ++l) {
        if (RoundsAlike(Values[l])) [[likely]]
            Result[l] = static_cast<float>(Values[l]);
        else
            Result[l] = Reversed ? Extended(B[l], A) : Extended(A, B[l]);
    }
}

#if defined(__SSE2__)
template <bool ThreeD, bool Reversed>
void EuclideanBatchSSE2(const TClusterPoint* A, const PClusterPoint* B, std::size_t Count,
                        float* Result)
{
    constexpr auto extended = ThreeD ? Euclidean3DExtended : Euclidean2DExtended;
    const __m128d ax = _mm_set1_pd(A->X);
    const __m128d ay = _mm_set1_pd(A->Y);
    const __m128d az = _mm_set1_pd(A->Z);
    alignas(16) double values[2];
    std::size_t i = 0;
    for (; i + 2 <= Count; i += 2) {
        const __m128d bx = _mm_set_pd(B[i + 1]->X, B[i]->X);
        const __m128d by = _mm_set_pd(B[i + 1]->Y, B[i]->Y);
        const __m128d dx = Reversed ? _mm_sub_pd(bx, ax) : _mm_sub_pd(ax, bx);
        const __m128d dy = Reversed ? _mm_sub_pd(by, ay) : _mm_sub_pd(ay, by);
        __m128d sum = _mm_add_pd(_mm_mul_pd(dx, dx), _mm_mul_pd(dy, dy));
        if constexpr (ThreeD) {
            const __m128d bz = _mm_set_pd(B[i + 1]->Z, B[i]->Z);
            const __m128d dz = Reversed ? _mm_sub_pd(bz, az) : _mm_sub_pd(az, bz);
            sum = _mm_add_pd(sum, _mm_mul_pd(dz, dz));
        }
        _mm_store_pd(values, _mm_sqrt_pd(sum));
        FinishLanes<extended, Reversed>(values, 2, A, B + i, Result + i);
    }
    constexpr auto kernel = ThreeD ? Euclidean3D : Euclidean2D;
    for (; i < Count; ++i)
        Result[i] = Reversed ? kernel(B[i], A) : kernel(A, B[i]);
}

// RoundsAlike for four lanes at once: true when it holds for every lane.
[[gnu::target("avx2")]] inline bool RoundAlike4(__m256d V)
{
    const __m256i bits = _mm256_castpd_si256(V);
    // The exponent, less that of 2^-126, must lie in 0 … 253.
    const __m256i exponent =
        _mm256_sub_epi64(_mm256_and_si256(_mm256_srli_epi64(bits, 52), _mm256_set1_epi64x(0x7FF)),
                         _mm256_set1_epi64x(1023 - 126));
    const __m256i inRange = _mm256_and_si256(_mm256_cmpgt_epi64(exponent, _mm256_set1_epi64x(-1)),
                                             _mm256_cmpgt_epi64(_mm256_set1_epi64x(254), exponent));
    // The 29 bits below the float mantissa must stay more than 2^12 away from 2^28.
    constexpr long long margin = 1 << 12;
    constexpr long long half = 1 << 28;
    const __m256i below = _mm256_sub_epi64(_mm256_and_si256(bits, _mm256_set1_epi64x(2 * half - 1)),
                                           _mm256_set1_epi64x(half - margin));
    const __m256i clear =
        _mm256_or_si256(_mm256_cmpgt_epi64(_mm256_setzero_si256(), below),
                        _mm256_cmpgt_epi64(below, _mm256_set1_epi64x(2 * margin)));
    return _mm256_movemask_pd(_mm256_castsi256_pd(_mm256_and_si256(inRange, clear))) == 0xF;
}

// (X, Y) of four records as an X and a Y vector, two records per 16-byte load.
[[gnu::target("avx2")]] inline void LoadXY4(const PClusterPoint* B, __m256d& X, __m256d& Y)
{
    const __m256d t0 = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(&B[0]->X)),
                                            _mm_loadu_pd(&B[2]->X), 1);
    const __m256d t1 = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(&B[1]->X)),
                                            _mm_loadu_pd(&B[3]->X), 1);
    X = _mm256_unpacklo_pd(t0, t1);
    Y = _mm256_unpackhi_pd(t0, t1);
}

// Z of four records (each 16-byte load takes Z and the index beside it).
[[gnu::target("avx2")]] inline __m256d LoadZ4(const PClusterPoint* B)
{
    const __m256d t0 = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(&B[0]->Z)),
                                            _mm_loadu_pd(&B[2]->Z), 1);
    const __m256d t1 = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(&B[1]->Z)),
                                            _mm_loadu_pd(&B[3]->Z), 1);
    return _mm256_unpacklo_pd(t0, t1);
}

// The sums of squares of four pairs, in the order the single kernel adds them.
template <bool ThreeD, bool Reversed>
[[gnu::target("avx2")]] inline __m256d SquareSums4(__m256d AX, __m256d AY, __m256d AZ,
                                                   const PClusterPoint* B)
{
    __m256d bx, by;
    LoadXY4(B, bx, by);
    const __m256d dx = Reversed ? _mm256_sub_pd(bx, AX) : _mm256_sub_pd(AX, bx);
    const __m256d dy = Reversed ? _mm256_sub_pd(by, AY) : _mm256_sub_pd(AY, by);
    __m256d sum = _mm256_add_pd(_mm256_mul_pd(dx, dx), _mm256_mul_pd(dy, dy));
    if constexpr (ThreeD) {
        const __m256d bz = LoadZ4(B);
        const __m256d dz = Reversed ? _mm256_sub_pd(bz, AZ) : _mm256_sub_pd(AZ, bz);
        sum = _mm256_add_pd(sum, _mm256_mul_pd(dz, dz));
    }
    return sum;
}

// A lane the fast path could not decide: the single kernel's own steps from its sum of
// squares S. A zero sum means every difference squared to zero in double, so each is below
// 2^-537 and the distance rounds to +0.
template <bool ThreeD, bool Reversed>
[[gnu::noinline]] inline float EuclideanLane(double S, const TClusterPoint* A,
                                             const TClusterPoint* B)
{
    if (S == 0)
        return 0.0f;
    const double d = Root(S);
    if (RoundsAlike(d))
        return static_cast<float>(d);
    constexpr auto extended = ThreeD ? Euclidean3DExtended : Euclidean2DExtended;
    return Reversed ? extended(B, A) : extended(A, B);
}

// Whether no float rounding boundary lies within 2^-41 of any of the four double values D,
// given that each is at least 2^-126 (then the 29 bits below the float mantissa show how far
// the value lies from the half-way mark 2^28; see RoundsAlike). Those bits lie in the low
// half of each lane; the high half of each lane always passes.
[[gnu::target("avx2")]] inline __m256i ClearOfBoundaries4(__m256d D)
{
    const __m256i low29 = _mm256_set1_epi64x((1 << 29) - 1);
    const __m256i halfway = _mm256_set1_epi64x(static_cast<long long>(
        (std::uint64_t{static_cast<std::uint32_t>(-(1 << 30))} << 32) | (1u << 28)));
    return _mm256_cmpgt_epi32(_mm256_abs_epi32(_mm256_sub_epi32(
                                  _mm256_and_si256(_mm256_castpd_si256(D), low29), halfway)),
                              _mm256_set1_epi32(1 << 12));
}

// Eight pairs' roots D0 and D1 rounded to float and stored, with the single kernel's test on
// each (no rounding boundary within 2^-41), and the single kernel itself for a lane that
// fails. The range part of the test reads the rounded floats: one in [2^-125, 2^127] comes
// from a double in the normal float range, clear of the overflow threshold.
template <bool ThreeD, bool Reversed>
[[gnu::target("avx2")]] inline void FinishEight(const TClusterPoint* A, const PClusterPoint* B,
                                                __m256d D0, __m256d D1, float* Result)
{
    const __m256 f = _mm256_set_m128(_mm256_cvtpd_ps(D1), _mm256_cvtpd_ps(D0));
    _mm256_storeu_ps(Result, f);
    const __m256 inRange = _mm256_and_ps(_mm256_cmp_ps(f, _mm256_set1_ps(0x1p-125f), _CMP_GE_OQ),
                                         _mm256_cmp_ps(f, _mm256_set1_ps(0x1p127f), _CMP_LE_OQ));
    const __m256i clear = _mm256_and_si256(ClearOfBoundaries4(D0), ClearOfBoundaries4(D1));
    if (_mm256_movemask_ps(_mm256_and_ps(inRange, _mm256_castsi256_ps(clear))) != 0xFF)
        [[unlikely]] {
        constexpr auto kernel = ThreeD ? Euclidean3D : Euclidean2D;
        for (int l = 0; l < 8; ++l)
            Result[l] = Reversed ? kernel(B[l], A) : kernel(A, B[l]);
    }
}

// Eight pairs a step, in three stages a step apart: the sums of squares two steps ahead, their
// roots one step ahead, the rounding and the test of the step's own pairs. A root takes
// longer than a step's other work, and the stages keep it from holding up what follows.
template <bool ThreeD, bool Reversed>
[[gnu::target("avx2")]] void EuclideanBatchAVX2(const TClusterPoint* A, const PClusterPoint* B,
                                                std::size_t Count, float* Result)
{
    const __m256d ax = _mm256_set1_pd(A->X);
    const __m256d ay = _mm256_set1_pd(A->Y);
    const __m256d az = _mm256_set1_pd(A->Z);
    std::size_t i = 0;
    if (Count >= 24) {
        // At the top of each step: the roots of the pairs from i, the sums of those from i + 8.
        __m256d d0 = _mm256_sqrt_pd(SquareSums4<ThreeD, Reversed>(ax, ay, az, B));
        __m256d d1 = _mm256_sqrt_pd(SquareSums4<ThreeD, Reversed>(ax, ay, az, B + 4));
        __m256d s0 = SquareSums4<ThreeD, Reversed>(ax, ay, az, B + 8);
        __m256d s1 = SquareSums4<ThreeD, Reversed>(ax, ay, az, B + 12);
        for (; i + 24 <= Count; i += 8) {
            const __m256d n0 = SquareSums4<ThreeD, Reversed>(ax, ay, az, B + i + 16);
            const __m256d n1 = SquareSums4<ThreeD, Reversed>(ax, ay, az, B + i + 20);
            const __m256d e0 = _mm256_sqrt_pd(s0);
            const __m256d e1 = _mm256_sqrt_pd(s1);
            FinishEight<ThreeD, Reversed>(A, B + i, d0, d1, Result + i);
            d0 = e0;
            d1 = e1;
            s0 = n0;
            s1 = n1;
        }
        FinishEight<ThreeD, Reversed>(A, B + i, d0, d1, Result + i);
        FinishEight<ThreeD, Reversed>(A, B + i + 8, _mm256_sqrt_pd(s0), _mm256_sqrt_pd(s1),
                                      Result + i + 8);
        i += 16;
    }
    for (; i + 8 <= Count; i += 8)
        FinishEight<ThreeD, Reversed>(
            A, B + i, _mm256_sqrt_pd(SquareSums4<ThreeD, Reversed>(ax, ay, az, B + i)),
            _mm256_sqrt_pd(SquareSums4<ThreeD, Reversed>(ax, ay, az, B + i + 4)), Result + i);
    for (; i + 4 <= Count; i += 4) {
        const __m256d s = SquareSums4<ThreeD, Reversed>(ax, ay, az, B + i);
        alignas(32) double sums[4];
        _mm256_store_pd(sums, s);
        const __m256d root = _mm256_sqrt_pd(s);
        if (RoundAlike4(root)) [[likely]] {
            _mm_storeu_ps(Result + i, _mm256_cvtpd_ps(root));
            continue;
        }
        for (int l = 0; l < 4; ++l)
            Result[i + l] = EuclideanLane<ThreeD, Reversed>(sums[l], A, B[i + l]);
    }
    EuclideanBatchSSE2<ThreeD, Reversed>(A, B + i, Count - i, Result + i);
}

// The same in AVX-512 (F and VL): eight pairs a step, their sums of squares in two halves of
// four as above, one root and one rounding for all eight, the test read into masks. The
// zero-masked forms with every lane set are the plain instructions; unlike those, they leave
// nothing undefined for the compiler to warn about.
constexpr __mmask8 AllLanes8 = 0xFF;
constexpr __mmask16 AllLanes16 = 0xFFFF;

[[gnu::target("avx2,avx512f,avx512vl")]] inline __m512d Root8(__m512d S)
{
    return _mm512_maskz_sqrt_pd(AllLanes8, S);
}

template <bool ThreeD, bool Reversed>
[[gnu::target("avx2,avx512f,avx512vl")]] inline __m512d
SquareSums8(__m256d AX, __m256d AY, __m256d AZ, const PClusterPoint* B)
{
    // The halves are named first: without optimisation the intrinsic is a macro, which would
    // split its arguments at the template's comma.
    const __m256d low = SquareSums4<ThreeD, Reversed>(AX, AY, AZ, B);
    const __m256d high = SquareSums4<ThreeD, Reversed>(AX, AY, AZ, B + 4);
    return _mm512_maskz_insertf64x4(AllLanes8, _mm512_castpd256_pd512(low), high, 1);
}

// FinishEight for the eight roots in D.
template <bool ThreeD, bool Reversed>
[[gnu::target("avx2,avx512f,avx512vl")]] inline void
FinishEight512(const TClusterPoint* A, const PClusterPoint* B, __m512d D, float* Result)
{
    const __m256 f = _mm512_maskz_cvtpd_ps(AllLanes8, D);
    _mm256_storeu_ps(Result, f);
    const __mmask8 inRange = _mm256_cmp_ps_mask(f, _mm256_set1_ps(0x1p-125f), _CMP_GE_OQ) &
                             _mm256_cmp_ps_mask(f, _mm256_set1_ps(0x1p127f), _CMP_LE_OQ);
    // ClearOfBoundaries4 on eight lanes.
    const __m512i low29 = _mm512_set1_epi64((1 << 29) - 1);
    const __m512i halfway = _mm512_set1_epi64(static_cast<long long>(
        (std::uint64_t{static_cast<std::uint32_t>(-(1 << 30))} << 32) | (1u << 28)));
    const __mmask16 clear = _mm512_cmpgt_epi32_mask(
        _mm512_maskz_abs_epi32(
            AllLanes16, _mm512_sub_epi32(_mm512_and_si512(_mm512_castpd_si512(D), low29), halfway)),
        _mm512_set1_epi32(1 << 12));
    if (inRange != 0xFF || clear != 0xFFFF) [[unlikely]] {
        constexpr auto kernel = ThreeD ? Euclidean3D : Euclidean2D;
        for (int l = 0; l < 8; ++l)
            Result[l] = Reversed ? kernel(B[l], A) : kernel(A, B[l]);
    }
}

// EuclideanBatchAVX2's stages with one 512-bit root for eight pairs, which takes the divider
// for less time than two 256-bit ones.
template <bool ThreeD, bool Reversed>
[[gnu::target("avx2,avx512f,avx512vl")]] void EuclideanBatchAVX512(const TClusterPoint* A,
                                                                   const PClusterPoint* B,
                                                                   std::size_t Count, float* Result)
{
    const __m256d ax = _mm256_set1_pd(A->X);
    const __m256d ay = _mm256_set1_pd(A->Y);
    const __m256d az = _mm256_set1_pd(A->Z);
    std::size_t i = 0;
    if (Count >= 24) {
        // At the top of each step: the roots of the pairs from i, the sums of those from i + 8.
        __m512d d = Root8(SquareSums8<ThreeD, Reversed>(ax, ay, az, B));
        __m512d s = SquareSums8<ThreeD, Reversed>(ax, ay, az, B + 8);
        for (; i + 24 <= Count; i += 8) {
            const __m512d next = SquareSums8<ThreeD, Reversed>(ax, ay, az, B + i + 16);
            const __m512d root = Root8(s);
            FinishEight512<ThreeD, Reversed>(A, B + i, d, Result + i);
            d = root;
            s = next;
        }
        FinishEight512<ThreeD, Reversed>(A, B + i, d, Result + i);
        FinishEight512<ThreeD, Reversed>(A, B + i + 8, Root8(s), Result + i + 8);
        i += 16;
    }
    EuclideanBatchAVX2<ThreeD, Reversed>(A, B + i, Count - i, Result + i);
}
#endif

} // namespace detail

// The pair form of a kernel: Result[i] := Kernel(A[i], B[i]), the kernel inlined into the
// loop.
using TDistancePairsKernel = void (*)(const PClusterPoint* A, const PClusterPoint* B,
                                      std::size_t Count, float* Result);

namespace detail {

template <TDistanceKernel Kernel>
void KernelPairs(const PClusterPoint* A, const PClusterPoint* B, std::size_t Count, float* Result)
{
    for (std::size_t i = 0; i < Count; ++i)
        Result[i] = Kernel(A[i], B[i]);
}

#if defined(__SSE2__)
// Four pairs at a time, each lane as the single kernel computes it (A − B, squares added
// in coordinate order), with its fall-back path for a lane too close to call.
template <bool ThreeD>
[[gnu::target("avx2")]] void EuclideanPairsAVX2(const PClusterPoint* A, const PClusterPoint* B,
                                                std::size_t Count, float* Result)
{
    std::size_t i = 0;
    for (; i + 4 <= Count; i += 4) {
        __m256d ax, ay, bx, by;
        LoadXY4(A + i, ax, ay);
        LoadXY4(B + i, bx, by);
        const __m256d dx = _mm256_sub_pd(ax, bx);
        const __m256d dy = _mm256_sub_pd(ay, by);
        __m256d sum = _mm256_add_pd(_mm256_mul_pd(dx, dx), _mm256_mul_pd(dy, dy));
        if constexpr (ThreeD) {
            const __m256d dz = _mm256_sub_pd(LoadZ4(A + i), LoadZ4(B + i));
            sum = _mm256_add_pd(sum, _mm256_mul_pd(dz, dz));
        }
        const __m256d root = _mm256_sqrt_pd(sum);
        if (RoundAlike4(root)) [[likely]] {
            _mm_storeu_ps(Result + i, _mm256_cvtpd_ps(root));
            continue;
        }
        alignas(32) double sums[4];
        _mm256_store_pd(sums, sum);
        for (int l = 0; l < 4; ++l)
            Result[i + l] = EuclideanLane<ThreeD, false>(sums[l], A[i + l], B[i + l]);
    }
    KernelPairs<ThreeD ? Euclidean3D : Euclidean2D>(A + i, B + i, Count - i, Result + i);
}
#endif

} // namespace detail

// (|dX|^Lambda + |dY|^Lambda [+ |dZ|^Lambda])^InvLambda, rounded to float.
inline float Minkowski(const TClusterPoint* A, const TClusterPoint* B,
                               const TRealExponent& Lambda, const TRealExponent& InvLambda,
                               bool Is3D)
{
    using ext = long double;
    ext sum = Lambda.Power(__builtin_fabsl(static_cast<ext>(B->X) - static_cast<ext>(A->X))) +
              Lambda.Power(__builtin_fabsl(static_cast<ext>(B->Y) - static_cast<ext>(A->Y)));
    if (Is3D)
        sum += Lambda.Power(__builtin_fabsl(static_cast<ext>(B->Z) - static_cast<ext>(A->Z)));
    return static_cast<float>(InvLambda.Power(sum));
}

} // namespace vorn::kernels
