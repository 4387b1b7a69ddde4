// The distance kernels of the metric table: each takes two point records and returns a
// Single. Coordinates are doubles; differences, sums, products and roots run in long double
// and each result is rounded once, at the end, to float.
// The bodies, vectorised batch forms among them, live in the .cpp files of the metric table.
#pragma once

#include "engine/VornCluster.h"

namespace vorn {

// One distance of two records.
using TDistanceKernel = float (*)(const TClusterPoint* A, const TClusterPoint* B);

// The ten kernels: Euclidean (p·sqrt(1 + (q/p)²) folded over the coordinates), squared
// Euclidean, Manhattan, Chebyshev (largest |d|; the second operand when unordered) and
// Sorensen (sum of |d| over the signed sum of both points' coordinates, 0 when that is 0).
float Euclidean2D(const TClusterPoint* A, const TClusterPoint* B);
float Euclidean3D(const TClusterPoint* A, const TClusterPoint* B);
float SquaredEuclidean2D(const TClusterPoint* A, const TClusterPoint* B);
float SquaredEuclidean3D(const TClusterPoint* A, const TClusterPoint* B);
float Manhattan2D(const TClusterPoint* A, const TClusterPoint* B);
float Manhattan3D(const TClusterPoint* A, const TClusterPoint* B);
float Chebyshev2D(const TClusterPoint* A, const TClusterPoint* B);
float Chebyshev3D(const TClusterPoint* A, const TClusterPoint* B);
float Sorensen2D(const TClusterPoint* A, const TClusterPoint* B);
float Sorensen3D(const TClusterPoint* A, const TClusterPoint* B);

// Base^Exponent: exponent 0 gives 1, base 0 with a positive exponent gives 0, an integral
// exponent is evaluated by repeated multiplication (its reciprocal when negative), anything
// else as exp(Exponent · ln Base).
long double RealPower(long double Base, long double Exponent);

// An exponent of RealPower prepared once, so that the inner loop does not test it again.
class TRealExponent {
public:
    TRealExponent() = default;
    explicit TRealExponent(long double Value);
    long double Value() const { return FValue; }
    // Base^Value exactly as RealPower gives it.
    long double Power(long double Base) const
    {
        if (FZero)
            return 1;
        if (Base == 0 && FValue > 0)
            return 0;
        if (FIntegral)
            return FNegative ? 1 / IntPower(Base, FN) : IntPower(Base, FN);
        return ExpLog(Base);
    }

private:
    static long double IntPower(long double Base, unsigned long N)
    {
        long double result = 1;
        while (N != 0) {
            if (N & 1u)
                result *= Base;
            N >>= 1;
            if (N != 0)
                Base *= Base;
        }
        return result;
    }
    long double ExpLog(long double Base) const;

    long double FValue = 0;
    bool FZero = true;
    bool FIntegral = false;
    bool FNegative = false;
    unsigned long FN = 0;
};

// (|dX|^Lambda + |dY|^Lambda [+ |dZ|^Lambda])^InvLambda, rounded to float.
float MinkowskiDistance(const TClusterPoint* A, const TClusterPoint* B,
                        const TRealExponent& Lambda, const TRealExponent& InvLambda, bool Is3D);
// The same with the exponents given as floats (prepared on every call).
float MinkowskiDistance(const TClusterPoint* A, const TClusterPoint* B, float Lambda,
                        float InvLambda, bool Is3D);

} // namespace vorn
