// The distance kernels of the series provider: each takes two point records and returns a
// Single. Coordinates are doubles; differences, sums, products and roots run in long double
// and each result is rounded once, at the end, to float.
#pragma once

#include "engine/VornCluster.h"

namespace vorn {

using TDistanceKernel = float (*)(const TClusterPoint* A, const TClusterPoint* B);

// p·sqrt(1 + (q/p)²) with p the larger and q the smaller of |U| and |V|; p when q is 0.
long double Hypotenuse(long double U, long double V);

// Base^Exponent: exponent 0 gives 1, base 0 with a positive exponent gives 0, an integral
// exponent is evaluated by repeated multiplication (its reciprocal when negative), anything
// else through powl.
long double RealPower(long double Base, long double Exponent);

float Euclidean2D(const TClusterPoint* A, const TClusterPoint* B);
float Euclidean3D(const TClusterPoint* A, const TClusterPoint* B);
float SquaredEuclidean2D(const TClusterPoint* A, const TClusterPoint* B);
float SquaredEuclidean3D(const TClusterPoint* A, const TClusterPoint* B);
float Manhattan2D(const TClusterPoint* A, const TClusterPoint* B);
float Manhattan3D(const TClusterPoint* A, const TClusterPoint* B);
// The denominator is the plain signed sum of both points' coordinates, rounded to float;
// a zero denominator gives 0.
float Sorensen2D(const TClusterPoint* A, const TClusterPoint* B);
float Sorensen3D(const TClusterPoint* A, const TClusterPoint* B);
float Chebyshev2D(const TClusterPoint* A, const TClusterPoint* B);
float Chebyshev3D(const TClusterPoint* A, const TClusterPoint* B);

// (|dX|^Lambda + |dY|^Lambda [+ |dZ|^Lambda])^InvLambda, rounded to float.
float MinkowskiDistance(const TClusterPoint* A, const TClusterPoint* B, float Lambda,
                        float InvLambda, bool Is3D);

} // namespace vorn
