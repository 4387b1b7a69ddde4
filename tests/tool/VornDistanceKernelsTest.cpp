// The distance kernels and the power function behind Minkowski.
#include "tool/VornDistanceKernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "tool/VornSeriesProvider.h"

namespace vorn {
namespace {

TClusterPoint P(double X, double Y, double Z = 0)
{
    return TClusterPoint{X, Y, Z, 0};
}

TEST(DistanceKernels, ValuesOfEveryKernel)
{
    struct Case {
        const char* Name;
        TDistanceKernel Kernel;
        TClusterPoint A, B;
        float Expected;
    };
    const Case cases[] = {
        {"Euclidean2D", Euclidean2D, P(0, 0), P(3, 4), 5},
        {"Euclidean2D negative", Euclidean2D, P(-3, 0), P(0, -4), 5},
        {"Euclidean3D", Euclidean3D, P(0, 0, 0), P(1, 2, 2), 3},
        {"SquaredEuclidean2D", SquaredEuclidean2D, P(0, 0), P(3, 4), 25},
        {"SquaredEuclidean3D", SquaredEuclidean3D, P(0, 0, 0), P(1, 2, 2), 9},
        {"Manhattan2D", Manhattan2D, P(0, 0), P(3, -4), 7},
        {"Manhattan3D", Manhattan3D, P(0, 0, 0), P(1, 2, 2), 5},
        {"Chebyshev2D", Chebyshev2D, P(0, 0), P(3, -4), 4},
        {"Chebyshev3D", Chebyshev3D, P(0, 0, 0), P(1, 2, 2), 2},
        {"Chebyshev3D by Z", Chebyshev3D, P(0, 0, 0), P(1, 2, -7), 7},
        // 2D kernels ignore Z.
        {"Euclidean2D ignores Z", Euclidean2D, P(0, 0, 5), P(3, 4, -5), 5},
        {"Sorensen2D", Sorensen2D, P(1, 2), P(3, 4), 0.4f},
        {"Sorensen2D zero denominator", Sorensen2D, P(1, -1), P(0, 0), 0},
        {"Sorensen2D negative sum", Sorensen2D, P(-1, -2), P(-3, -4), -0.4f},
        {"Sorensen3D", Sorensen3D, P(1, 2, 3), P(3, 4, 5), 6.0f / 18.0f},
        {"Sorensen3D zero denominator", Sorensen3D, P(1, 2, -3), P(0, 0, 0), 0},
        {"Sorensen2D same point", Sorensen2D, P(2, 3), P(2, 3), 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.Kernel(&c.A, &c.B), c.Expected) << c.Name;
        EXPECT_EQ(c.Kernel(&c.B, &c.A), c.Expected) << c.Name << " (swapped)";
    }
}

TEST(DistanceKernels, SorensenGuardsTheDenominatorRoundedToSingle)
{
    // The sum 1e-60 is not zero as a double but is zero as a float: no division happens.
    const TClusterPoint a = P(1e-60, 0), b = P(0, 0);
    EXPECT_EQ(Sorensen2D(&a, &b), 0.0f);
    // A denominator that survives rounding divides.
    const TClusterPoint c = P(1e-30, 0);
    EXPECT_EQ(Sorensen2D(&c, &b), 1.0f);
}

TEST(DistanceKernels, LargeDistancesRoundToSingleWithoutErrors)
{
    // A squared distance beyond the float range becomes infinity; the hypotenuse does not
    // overflow on the way.
    const TClusterPoint far = P(1e30, 1e30), origin = P(0, 0);
    EXPECT_TRUE(std::isinf(SquaredEuclidean2D(&far, &origin)));
    EXPECT_EQ(Euclidean2D(&far, &origin), static_cast<float>(1e30L * std::sqrt(2.0L)));
    const TClusterPoint huge = P(1e300, 0);
    EXPECT_TRUE(std::isinf(Euclidean2D(&huge, &origin)));
}

TEST(DistanceKernels, HypotenuseAndRealPower)
{
    EXPECT_EQ(Hypotenuse(0, 0), 0);
    EXPECT_EQ(Hypotenuse(-3, 4), 5);
    EXPECT_EQ(Hypotenuse(7, 0), 7);
    struct Case {
        long double Base, Exponent, Expected;
    };
    const Case cases[] = {
        {2, 0, 1},     {0, 0, 1},   {0, 3, 0},   {0, 0.5L, 0},  {2, 10, 1024},
        {2, -2, 0.25}, {-2, 3, -8}, {9, 0.5, 3}, {1, 1e30L, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RealPower(c.Base, c.Exponent), c.Expected) << c.Base << "^" << c.Exponent;
    EXPECT_EQ(RealPower(0, -1), std::numeric_limits<long double>::infinity());
}

TEST(DistanceKernels, MinkowskiWithLambdaOneTwoThree)
{
    const TClusterPoint o = P(0, 0), a = P(3, 4);
    // Lambda 3 with the Single reciprocal 0.3333333433…, not 1/3.
    const float mu = 1.0f / 3.0f;
    EXPECT_EQ(MinkowskiDistance(&o, &a, 3, mu, false),
              static_cast<float>(std::pow(91.0L, static_cast<long double>(mu))));
    EXPECT_NEAR(MinkowskiDistance(&o, &a, 3, mu, false), 4.4979f, 1e-4f);
    // Lambda 1 is Manhattan, lambda 2 Euclidean to Single rounding.
    const TClusterPoint b = P(-1.25, 7.5, 2), c = P(3.5, -0.125, -4);
    EXPECT_EQ(MinkowskiDistance(&b, &c, 1, 1, false), Manhattan2D(&b, &c));
    EXPECT_EQ(MinkowskiDistance(&b, &c, 1, 1, true), Manhattan3D(&b, &c));
    const float e2 = Euclidean2D(&b, &c);
    EXPECT_NEAR(MinkowskiDistance(&b, &c, 2, 0.5f, false), e2, std::nextafter(e2, 1e9f) - e2);
    EXPECT_NEAR(MinkowskiDistance(&b, &c, 2, 0.5f, true), Euclidean3D(&b, &c), 1e-5f);
    // The Z term counts only for 3D.
    const TClusterPoint z = P(0, 0, 2);
    EXPECT_EQ(MinkowskiDistance(&o, &z, 3, mu, false), 0.0f);
    EXPECT_GT(MinkowskiDistance(&o, &z, 3, mu, true), 1.9f);
}

// The power as defined, written out plainly: 1 for exponent 0, 0 for base 0 and a positive
// exponent, integral exponents by one multiplication after another, the rest by powl.
long double DefinedPower(long double Base, long double Exponent)
{
    if (Exponent == 0)
        return 1;
    if (Base == 0 && Exponent > 0)
        return 0;
    if (Exponent != std::trunc(Exponent))
        return std::pow(Base, Exponent);
    long double r = 1;
    for (long double k = 0; k < std::fabs(Exponent); ++k)
        r *= Base;
    return Exponent < 0 ? 1 / r : r;
}

TEST(DistanceKernels, MinkowskiOfTheProviderIsTheDefinedPowerRoundedOnce)
{
    std::mt19937_64 gen(11);
    std::uniform_real_distribution<double> coord(-50, 50);
    for (float lambda : {1.0f, 2.0f, 3.0f, 4.0f, 0.5f, 2.5f}) {
        TSeriesProvider p;
        p.SetDistanceMethod(dmMinkowski);
        p.SetLambda(lambda);
        p.SetInvLambda(1.0f / lambda); // the Single reciprocal, as the tool stores it
        const long double mu = 1.0f / lambda;
        for (int i = 0; i < 2000; ++i) {
            TClusterPoint a = P(coord(gen), coord(gen)), b = P(coord(gen), coord(gen));
            const long double sum =
                DefinedPower(std::fabs(static_cast<long double>(b.X) - a.X), lambda) +
                DefinedPower(std::fabs(static_cast<long double>(b.Y) - a.Y), lambda);
            ASSERT_EQ(p.PointDistance(&a, &b), static_cast<float>(DefinedPower(sum, mu)))
                << "lambda " << lambda << " at " << a.X << "," << a.Y << " " << b.X << "," << b.Y;
        }
    }
}

} // namespace
} // namespace vorn
