/*
 * Wraps the kernel bodies as ordinary functions that can be called or stored as pointers, and
 * prepares exponents for real powers. The TRealExponent constructor sorts an exponent once, and
 * Power then chooses its path from the stored flags alone.
 */
#include "engine/VornDistanceKernels.h"

#include <climits>
#include <cmath>

#include "engine/VornDistanceKernelBodies.h"

namespace vorn {

// Without the kernels:: qualifier the wrapper would call itself without end.
#define VORN_DISTANCE_KERNEL(Name)                                                                 \
    float Name(const TClusterPoint* A, const TClusterPoint* B)                                     \
    {                                                                                              \
        return kernels::Name(A, B);                                                                \
    }

VORN_DISTANCE_KERNEL(Euclidean2D)
VORN_DISTANCE_KERNEL(Euclidean3D)
VORN_DISTANCE_KERNEL(SquaredEuclidean2D)
VORN_DISTANCE_KERNEL(SquaredEuclidean3D)
VORN_DISTANCE_KERNEL(Manhattan2D)
VORN_DISTANCE_KERNEL(Manhattan3D)
VORN_DISTANCE_KERNEL(Chebyshev2D)
VORN_DISTANCE_KERNEL(Chebyshev3D)
VORN_DISTANCE_KERNEL(Sorensen2D)
VORN_DISTANCE_KERNEL(Sorensen3D)

#undef VORN_DISTANCE_KERNEL

TRealExponent::TRealExponent(long double Value)
    : FValue(Value), FZero(Value == 0),
      FIntegral(Value == std::trunc(Value) &&
                std::fabs(Value) <= static_cast<long double>(INT_MAX)),
      FNegative(Value < 0)
{
    // The test also keeps the cast defined: NaN fails the trunc comparison and an infinity the
    // INT_MAX bound. An exponent of -3 stores FN = 3, and FNegative later turns the product into
    // its reciprocal.
    if (FIntegral)
        FN = static_cast<unsigned long>(std::fabs(Value));
}

// Power answers a zero base with a positive exponent before coming here; with -0.5, ln 0 is -inf
// and the result +inf. A negative base gives NaN.
long double TRealExponent::ExpLog(long double Base) const
{
    // exp(e·ln b) in extended precision: the classic real power, and many times faster than
    // powl on long double with the same float results.
    return std::exp(FValue * std::log(Base));
}

long double RealPower(long double Base, long double Exponent)
{
    return TRealExponent(Exponent).Power(Base);
}

float MinkowskiDistance(const TClusterPoint* A, const TClusterPoint* B,
                        const TRealExponent& Lambda, const TRealExponent& InvLambda, bool Is3D)
{
    return kernels::Minkowski(A, B, Lambda, InvLambda, Is3D);
}

float MinkowskiDistance(const TClusterPoint* A, const TClusterPoint* B, float Lambda,
                        float InvLambda, bool Is3D)
{
    return kernels::Minkowski(A, B, TRealExponent(Lambda), TRealExponent(InvLambda), Is3D);
}

} // namespace vorn
