/*
 * Turns two point records into one float distance, with a function per metric and dimension count.
 * Coordinate differences go through Diff, and the Euclidean pair builds on Hypotenuse. Real powers
 * go through TRealExponent, which classifies an exponent once so that its powers can reuse the
 * result.
 */
#include "tool/VornDistanceKernels.h"

#include <climits>
#include <cmath>

namespace vorn {

namespace {

using ext = long double;

inline ext Diff(double A, double B)
{
    // Widening comes before the subtraction; otherwise the difference would already be rounded to
    // double.
    return static_cast<ext>(A) - static_cast<ext>(B);
}

// The larger of two values; the second when they are unordered.
inline ext Max(ext A, ext B)
{
    return A > B ? A : B;
}

} // namespace

long double Hypotenuse(long double U, long double V)
{
    ext p = std::fabs(U);
    ext q = std::fabs(V);
    if (q > p) {
        const ext t = p;
        p = q;
        q = t;
    }
    // Also covers two zero inputs, where the division below would be 0/0.
    if (q == 0)
        return p;
    // After the swap r lies between 0 and 1, so squaring it cannot overflow even when squaring p
    // would. For 3 and 4: r = 0.75, sqrt(1.5625) = 1.25, result 5.
    const ext r = q / p;
    return p * std::sqrt(1 + r * r);
}

TRealExponent::TRealExponent(long double Value)
    : FValue(Value), FZero(Value == 0),
      FIntegral(Value == std::trunc(Value) && std::fabs(Value) <= static_cast<ext>(INT_MAX)),
      FNegative(Value < 0)
{
    // The INT_MAX bound in FIntegral keeps this cast in range and rules out infinity. The sign
    // lives in FNegative: -3 gives FN = 3.
    if (FIntegral)
        FN = static_cast<unsigned long>(std::fabs(Value));
}

// Needs a positive base for a finite logarithm; a negative one yields NaN.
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

float Euclidean2D(const TClusterPoint* A, const TClusterPoint* B)
{
    return static_cast<float>(Hypotenuse(Diff(A->X, B->X), Diff(A->Y, B->Y)));
}

float Euclidean3D(const TClusterPoint* A, const TClusterPoint* B)
{
    // Nesting works because the inner root is squared again: differences 2, 3, 6 give sqrt(13),
    // then sqrt(13 + 36) = 7.
    return static_cast<float>(
        Hypotenuse(Hypotenuse(Diff(A->X, B->X), Diff(A->Y, B->Y)), Diff(A->Z, B->Z)));
}

float SquaredEuclidean2D(const TClusterPoint* A, const TClusterPoint* B)
{
    const ext dx = Diff(A->X, B->X);
    const ext dy = Diff(A->Y, B->Y);
    return static_cast<float>(dx * dx + dy * dy);
}

float SquaredEuclidean3D(const TClusterPoint* A, const TClusterPoint* B)
{
    const ext dx = Diff(A->X, B->X);
    const ext dy = Diff(A->Y, B->Y);
    const ext dz = Diff(A->Z, B->Z);
    return static_cast<float>(dx * dx + dy * dy + dz * dz);
}

float Manhattan2D(const TClusterPoint* A, const TClusterPoint* B)
{
    return static_cast<float>(std::fabs(Diff(A->X, B->X)) + std::fabs(Diff(A->Y, B->Y)));
}

float Manhattan3D(const TClusterPoint* A, const TClusterPoint* B)
{
    return static_cast<float>(std::fabs(Diff(A->X, B->X)) + std::fabs(Diff(A->Y, B->Y)) +
                              std::fabs(Diff(A->Z, B->Z)));
}

float Sorensen2D(const TClusterPoint* A, const TClusterPoint* B)
{
    // Rounded before the zero test, so the value tested is the very one divided by. (1, 2) and (3,
    // 4) give 4 / 10 = 0.4.
    const float s =
        static_cast<float>((static_cast<ext>(B->X) + A->X) + (static_cast<ext>(B->Y) + A->Y));
    if (s == 0)
        return 0;
    return static_cast<float>((std::fabs(Diff(A->X, B->X)) + std::fabs(Diff(A->Y, B->Y))) / s);
}

float Sorensen3D(const TClusterPoint* A, const TClusterPoint* B)
{
    const float s =
        static_cast<float>((static_cast<ext>(B->X) + A->X) + (static_cast<ext>(B->Y) + A->Y) +
                           (static_cast<ext>(B->Z) + A->Z));
    if (s == 0)
        return 0;
    return static_cast<float>(
        (std::fabs(Diff(A->X, B->X)) + std::fabs(Diff(A->Y, B->Y)) + std::fabs(Diff(A->Z, B->Z))) /
        s);
}

float Chebyshev2D(const TClusterPoint* A, const TClusterPoint* B)
{
    return static_cast<float>(Max(std::fabs(Diff(A->X, B->X)), std::fabs(Diff(A->Y, B->Y))));
}

float Chebyshev3D(const TClusterPoint* A, const TClusterPoint* B)
{
    // Operand order matters for NaN, since Max then returns its second argument.
    return static_cast<float>(Max(Max(std::fabs(Diff(A->X, B->X)), std::fabs(Diff(A->Y, B->Y))),
                                  std::fabs(Diff(A->Z, B->Z))));
}

float MinkowskiDistance(const TClusterPoint* A, const TClusterPoint* B, float Lambda,
                        float InvLambda, bool Is3D)
{
    // InvLambda is taken as passed, not derived from Lambda, so the caller must keep the two
    // reciprocal.
    return MinkowskiDistance(A, B, TRealExponent(Lambda), TRealExponent(InvLambda), Is3D);
}

} // namespace vorn
