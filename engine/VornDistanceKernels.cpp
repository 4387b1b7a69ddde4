#include "tool/VornDistanceKernels.h"

#include <climits>
#include <cmath>

namespace vorn {

TRealExponent::TRealExponent(long double Value)
    : FValue(Value), FZero(Value == 0),
      FIntegral(Value == std::trunc(Value) &&
                std::fabs(Value) <= static_cast<long double>(INT_MAX)),
      FNegative(Value < 0)
{
    if (FIntegral)
        FN = static_cast<unsigned long>(std::fabs(Value));
}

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

float MinkowskiDistance(const TClusterPoint* A, const TClusterPoint* B, float Lambda,
                        float InvLambda, bool Is3D)
{
    return MinkowskiDistance(A, B, TRealExponent(Lambda), TRealExponent(InvLambda), Is3D);
}

} // namespace vorn
