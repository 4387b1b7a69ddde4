// The distance kernels and the power function behind Minkowski.
#include "engine/VornDistanceKernels.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/VornDistanceKernelBodies.h"
#include "engine/VornDistanceMetrics.h"
#include "engine/VornPointArrayProvider.h"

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
    EXPECT_EQ(kernels::Hypotenuse(0, 0), 0);
    EXPECT_EQ(kernels::Hypotenuse(-3, 4), 5);
    EXPECT_EQ(kernels::Hypotenuse(7, 0), 7);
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
        TPointArrayProvider p;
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

// The kernels written out plainly from their definitions, all in long double, rounded once.
using ext = long double;

ext RefDiff(double A, double B)
{
    return static_cast<ext>(A) - static_cast<ext>(B);
}

ext RefHypot(ext U, ext V)
{
    ext p = std::fabs(U), q = std::fabs(V);
    if (q > p)
        std::swap(p, q);
    return q == 0 ? p : p * std::sqrt(1 + (q / p) * (q / p));
}

ext RefMax(ext A, ext B)
{
    return A > B ? A : B;
}

float RefEuclidean2D(const TClusterPoint* A, const TClusterPoint* B)
{
    return static_cast<float>(RefHypot(RefDiff(A->X, B->X), RefDiff(A->Y, B->Y)));
}
float RefEuclidean3D(const TClusterPoint* A, const TClusterPoint* B)
{
    return static_cast<float>(
        RefHypot(RefHypot(RefDiff(A->X, B->X), RefDiff(A->Y, B->Y)), RefDiff(A->Z, B->Z)));
}
float RefSquared2D(const TClusterPoint* A, const TClusterPoint* B)
{
    const ext x = RefDiff(A->X, B->X), y = RefDiff(A->Y, B->Y);
    return static_cast<float>(x * x + y * y);
}
float RefSquared3D(const TClusterPoint* A, const TClusterPoint* B)
{
    const ext x = RefDiff(A->X, B->X), y = RefDiff(A->Y, B->Y), z = RefDiff(A->Z, B->Z);
    return static_cast<float>(x * x + y * y + z * z);
}
float RefManhattan2D(const TClusterPoint* A, const TClusterPoint* B)
{
    return static_cast<float>(std::fabs(RefDiff(A->X, B->X)) + std::fabs(RefDiff(A->Y, B->Y)));
}
float RefManhattan3D(const TClusterPoint* A, const TClusterPoint* B)
{
    return static_cast<float>(std::fabs(RefDiff(A->X, B->X)) + std::fabs(RefDiff(A->Y, B->Y)) +
                              std::fabs(RefDiff(A->Z, B->Z)));
}
float RefSorensen2D(const TClusterPoint* A, const TClusterPoint* B)
{
    const float s = static_cast<float>((static_cast<ext>(B->X) + static_cast<ext>(A->X)) +
                                       (static_cast<ext>(B->Y) + static_cast<ext>(A->Y)));
    if (s == 0)
        return 0;
    return static_cast<float>((std::fabs(RefDiff(A->X, B->X)) + std::fabs(RefDiff(A->Y, B->Y))) /
                              static_cast<ext>(s));
}
float RefSorensen3D(const TClusterPoint* A, const TClusterPoint* B)
{
    const float s = static_cast<float>((static_cast<ext>(B->X) + static_cast<ext>(A->X)) +
                                       (static_cast<ext>(B->Y) + static_cast<ext>(A->Y)) +
                                       (static_cast<ext>(B->Z) + static_cast<ext>(A->Z)));
    if (s == 0)
        return 0;
    return static_cast<float>((std::fabs(RefDiff(A->X, B->X)) + std::fabs(RefDiff(A->Y, B->Y)) +
                               std::fabs(RefDiff(A->Z, B->Z))) /
                              static_cast<ext>(s));
}
float RefChebyshev2D(const TClusterPoint* A, const TClusterPoint* B)
{
    return static_cast<float>(
        RefMax(std::fabs(RefDiff(A->X, B->X)), std::fabs(RefDiff(A->Y, B->Y))));
}
float RefChebyshev3D(const TClusterPoint* A, const TClusterPoint* B)
{
    return static_cast<float>(
        RefMax(RefMax(std::fabs(RefDiff(A->X, B->X)), std::fabs(RefDiff(A->Y, B->Y))),
               std::fabs(RefDiff(A->Z, B->Z))));
}

struct TKernelPair {
    const char* Name;
    TDistanceKernel Kernel, Reference;
};

const TKernelPair KernelPairs[] = {
    {"Euclidean2D", Euclidean2D, RefEuclidean2D},
    {"Euclidean3D", Euclidean3D, RefEuclidean3D},
    {"SquaredEuclidean2D", SquaredEuclidean2D, RefSquared2D},
    {"SquaredEuclidean3D", SquaredEuclidean3D, RefSquared3D},
    {"Manhattan2D", Manhattan2D, RefManhattan2D},
    {"Manhattan3D", Manhattan3D, RefManhattan3D},
    {"Sorensen2D", Sorensen2D, RefSorensen2D},
    {"Sorensen3D", Sorensen3D, RefSorensen3D},
    {"Chebyshev2D", Chebyshev2D, RefChebyshev2D},
    {"Chebyshev3D", Chebyshev3D, RefChebyshev3D},
};

// Draws pairs of points of one kind.
class TPairSource {
public:
    explicit TPairSource(std::uint64_t Seed) : FGen(Seed) {}

    // The example's data: r × 0.005 with r in 0 … 999.
    void Example(TClusterPoint& A, TClusterPoint& B)
    {
        std::uniform_int_distribution<int> r(0, 999);
        A = P(r(FGen) * 0.005, r(FGen) * 0.005, r(FGen) * 0.005);
        B = P(r(FGen) * 0.005, r(FGen) * 0.005, r(FGen) * 0.005);
    }

    // Each coordinate of its own sign and magnitude, 2^-1000 … 2^1000, so that differences
    // and sums overflow, underflow and cancel; half of the pairs share their binades.
    void Magnitudes(TClusterPoint& A, TClusterPoint& B)
    {
        const bool close = Coin();
        const int base = Exponent(-1000, 1000);
        auto coord = [&] {
            return close ? Signed(base + Exponent(-3, 3)) : Signed(Exponent(-1000, 1000));
        };
        A = P(coord(), coord(), coord());
        B = P(coord(), coord(), coord());
    }

    // Nearly equal points: B is A moved by a few units of its last place.
    void NearlyEqual(TClusterPoint& A, TClusterPoint& B)
    {
        A = P(Signed(Exponent(-200, 200)), Signed(Exponent(-200, 200)),
              Signed(Exponent(-200, 200)));
        B = P(Nudge(A.X), Nudge(A.Y), Nudge(A.Z));
    }

    // Coordinates from the awkward values, mixed with ordinary ones.
    void Specials(TClusterPoint& A, TClusterPoint& B)
    {
        auto coord = [&] {
            const double pool[] = {
                0.0,
                -0.0,
                1.0,
                -2.5,
                std::numeric_limits<double>::quiet_NaN(),
                std::numeric_limits<double>::infinity(),
                -std::numeric_limits<double>::infinity(),
                std::numeric_limits<double>::max(),
                -std::numeric_limits<double>::max(),
                1e300,
                -1e200,
                std::numeric_limits<double>::denorm_min(),
                -std::numeric_limits<double>::min(),
                std::numeric_limits<float>::max(),
                std::ldexp(1.0, 128) - std::ldexp(1.0, 103), // float overflow threshold
                std::ldexp(1.0, 64),
                std::numeric_limits<float>::min(),
                std::numeric_limits<float>::denorm_min(),
                1.5 * std::numeric_limits<float>::denorm_min(),
                1e-30,
                Signed(Exponent(-20, 20)),
                Signed(Exponent(-20, 20)),
            };
            return pool[std::uniform_int_distribution<std::size_t>(0, std::size(pool) - 1)(FGen)];
        };
        A = P(coord(), coord(), coord());
        B = P(coord(), coord(), coord());
    }

    // Results on or a few units of double next to a float rounding boundary: a midpoint of
    // two neighbouring floats (normal or denormal, or the overflow threshold), reached through
    // the kernel's own arithmetic: as one difference, as 3-4-5 sides, as the square of a
    // root, as a Sorensen sum and a Sorensen quotient.
    void Midpoints(TClusterPoint& A, TClusterPoint& B)
    {
        const double m = Near(Midpoint());
        const double o = Signed(Exponent(-60, 60));
        switch (std::uniform_int_distribution<int>(0, 6)(FGen)) {
        case 0: // one difference (every kernel but the squared ones)
            A = P(o + m, o, o);
            B = P(o, o, o);
            if (Coin())
                A = P(m, 0, 0), B = P(0, 0, 0);
            break;
        case 1: { // 3-4-5 sides in X and Y, or 12-5 with Z added in 3D
            const double t = m / 5;
            A = P(3 * t, 4 * t, 0);
            B = P(0, 0, 0);
            if (Coin())
                A.Z = 0, B.Z = 0;
            else
                A = P(3 * t / 13 * 5, 4 * t / 13 * 5, 12 * t / 13 * 5);
            break;
        }
        case 2: { // squared distances: a root, split over the axes
            const double r = std::sqrt(m);
            const double y = r * Unit();
            A = P(std::sqrt(m - y * y), y, 0);
            B = P(0, 0, Coin() ? 0.0 : std::sqrt(std::fabs(m - y * y)) * 1e-9);
            break;
        }
        case 3: // a Sorensen sum on a midpoint
            A = P(m, 0, 0);
            B = P(0, 0, 0);
            if (Coin())
                A = P(m * 0.75, -o, o), B = P(m * 0.25, o, -o);
            break;
        case 4: { // a Sorensen quotient on a midpoint: sum 2^k, |dx| + |dy| = m·2^k
            const double s = std::ldexp(1.0, Exponent(-30, 30));
            const double n = m * s;
            A = P((n + s) / 2, 0, 0);
            B = P(0, -(n - s) / 2, 0);
            break;
        }
        case 5: // a Manhattan sum or Chebyshev maximum on a midpoint
            A = P(m * 0.375, -m * 0.625, m);
            B = P(0, 0, 0);
            break;
        default: // both points off the origin
            A = P(o + m * 0.5, o - m * 0.5, o);
            B = P(o, o, o + m * 0.25);
            break;
        }
        if (Coin())
            std::swap(A, B);
    }

private:
    bool Coin() { return (FGen() & 1u) != 0; }
    int Exponent(int Low, int High) { return std::uniform_int_distribution<int>(Low, High)(FGen); }
    double Unit() { return std::uniform_real_distribution<double>(0, 1)(FGen); }
    double Signed(int E)
    {
        const double m = std::ldexp(std::uniform_real_distribution<double>(1, 2)(FGen), E);
        return Coin() ? -m : m;
    }
    double Nudge(double V)
    {
        const int steps = std::uniform_int_distribution<int>(-4, 4)(FGen);
        for (int i = 0; i < std::abs(steps); ++i)
            V = std::nextafter(V, steps < 0 ? -HUGE_VAL : HUGE_VAL);
        return V;
    }
    // The midpoint of a random float and its upper neighbour, exact in double.
    double Midpoint()
    {
        std::uint32_t bits;
        switch (std::uniform_int_distribution<int>(0, 7)(FGen)) {
        case 0: // denormal floats
            bits = static_cast<std::uint32_t>(FGen() % 0x00800000u);
            break;
        case 1: // the top binade, up to the overflow threshold
            bits = 0x7F7FFFFFu - static_cast<std::uint32_t>(FGen() % 64);
            break;
        case 2: // just below a power of two
            bits = ((static_cast<std::uint32_t>(FGen() % 254) + 1) << 23) - 1;
            break;
        default:
            bits = static_cast<std::uint32_t>(FGen() % 0x7F000000u) + 0x00800000u;
            break;
        }
        const float f = std::bit_cast<float>(bits);
        const double next =
            bits == 0x7F7FFFFFu ? std::ldexp(1.0, 128) : std::nextafter(f, HUGE_VALF);
        return (static_cast<double>(f) + next) / 2;
    }
    // The value itself or a few units of double away.
    double Near(double M)
    {
        if (Coin())
            return M;
        const int reach = Coin() ? 4 : 40;
        const int steps = std::uniform_int_distribution<int>(-reach, reach)(FGen);
        for (int i = 0; i < std::abs(steps); ++i)
            M = std::nextafter(M, steps < 0 ? 0.0 : HUGE_VAL);
        return M;
    }

    std::mt19937_64 FGen;
};

// The pair and both results in hexadecimal.
std::string Describe(const TClusterPoint& A, const TClusterPoint& B, float Got, float Want)
{
    std::ostringstream s;
    s << std::hexfloat << "(" << A.X << ", " << A.Y << ", " << A.Z << ") (" << B.X << ", " << B.Y
      << ", " << B.Z << ") gives " << Got << ", not " << Want;
    return s.str();
}

TEST(DistanceKernels, EveryKernelMatchesItsLongDoubleDefinitionBitForBit)
{
    using TDraw = void (TPairSource::*)(TClusterPoint&, TClusterPoint&);
    const struct {
        const char* Name;
        TDraw Draw;
        int Pairs;
    } sources[] = {
        {"example data", &TPairSource::Example, 1000000},
        {"magnitudes", &TPairSource::Magnitudes, 1000000},
        {"nearly equal", &TPairSource::NearlyEqual, 500000},
        {"specials", &TPairSource::Specials, 400000},
        {"midpoints", &TPairSource::Midpoints, 1000000},
    };
    // Every pair goes through every kernel.
    constexpr std::size_t kernelCount = std::size(KernelPairs);
    TPairSource source(42);
    for (const auto& s : sources) {
        int wrong[kernelCount] = {};
        std::string first[kernelCount];
        TClusterPoint a, b;
        for (int i = 0; i < s.Pairs; ++i) {
            (source.*s.Draw)(a, b);
            for (std::size_t k = 0; k < kernelCount; ++k) {
                const float got = KernelPairs[k].Kernel(&a, &b);
                const float want = KernelPairs[k].Reference(&a, &b);
                if (std::bit_cast<std::uint32_t>(got) != std::bit_cast<std::uint32_t>(want) &&
                    !(std::isnan(got) && std::isnan(want)) && wrong[k]++ == 0)
                    first[k] = Describe(a, b, got, want);
            }
        }
        for (std::size_t k = 0; k < kernelCount; ++k)
            EXPECT_EQ(wrong[k], 0)
                << KernelPairs[k].Name << " on " << s.Name << ", first " << first[k];
    }
}

TEST(DistanceKernels, NaNResultsStayNaN)
{
    // NaN payloads may differ between the two paths; a NaN stays a NaN and the Chebyshev
    // maximum skips a NaN only in its first operand.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const TClusterPoint o = P(0, 0, 0), n = P(nan, 3, 4), m = P(3, nan, 4);
    EXPECT_TRUE(std::isnan(Euclidean2D(&n, &o)));
    EXPECT_TRUE(std::isnan(Sorensen3D(&m, &o)));
    EXPECT_EQ(Chebyshev2D(&n, &o), 3.0f);
    EXPECT_TRUE(std::isnan(Chebyshev2D(&m, &o)));
    EXPECT_EQ(Chebyshev3D(&n, &o), 4.0f);
}

TEST(DistanceKernels, TheExampleDataRarelyNeedsLongDouble)
{
    // The double value decides nearly every distance of ordinary data; the long double path
    // is for the cases too close to call.
    TPairSource source(7);
    const struct {
        const char* Name;
        double (*Value)(const TClusterPoint*, const TClusterPoint*);
    } kernels[] = {
        {"Euclidean2D", kernels::detail::Euclidean2DDouble},
        {"Euclidean3D", kernels::detail::Euclidean3DDouble},
        {"SquaredEuclidean2D", kernels::detail::SquaredEuclidean2DDouble},
        {"SquaredEuclidean3D", kernels::detail::SquaredEuclidean3DDouble},
        {"Manhattan2D", kernels::detail::Manhattan2DDouble},
        {"Manhattan3D", kernels::detail::Manhattan3DDouble},
        {"Chebyshev2D", kernels::detail::Chebyshev2DDouble},
        {"Chebyshev3D", kernels::detail::Chebyshev3DDouble},
    };
    for (const auto& k : kernels) {
        int fallbacks = 0;
        const int pairs = 100000;
        TClusterPoint a, b;
        for (int i = 0; i < pairs; ++i) {
            source.Example(a, b);
            fallbacks += kernels::detail::RoundsAlike(k.Value(&a, &b)) ? 0 : 1;
        }
        // Equal points (about 1 in 10^9 here) and true boundary cases only.
        EXPECT_LT(fallbacks, pairs / 1000) << k.Name;
        RecordProperty(std::string(k.Name) + "_fallbacks", fallbacks);
    }
}

// The kernel each metric of the table measures with, 2D and 3D, and the Minkowski parameters
// the batch tests use.
TDistanceKernel TableKernel(TDistanceMethod Method, bool ThreeD)
{
    switch (Method) {
    case dmEuclidean:
        return ThreeD ? Euclidean3D : Euclidean2D;
    case dmSquaredEuclidean:
        return ThreeD ? SquaredEuclidean3D : SquaredEuclidean2D;
    case dmManhattan:
        return ThreeD ? Manhattan3D : Manhattan2D;
    case dmSorensen:
        return ThreeD ? Sorensen3D : Sorensen2D;
    case dmChebyshev:
        return ThreeD ? Chebyshev3D : Chebyshev2D;
    case dmMinkowski:
        break;
    }
    return nullptr;
}

TMetricParameters MinkowskiParameters(float Lambda)
{
    return {TRealExponent(Lambda), TRealExponent(1.0f / Lambda)};
}

TEST(DistanceMetrics, TheTableHasEveryMetricInMemberOrderUnderItsStreamingName)
{
    ASSERT_EQ(DistanceMetrics().size(), DistanceMethodCount);
    ASSERT_EQ(DistanceMethodInfo.Names.size(), DistanceMethodCount);
    for (std::size_t i = 0; i < DistanceMetrics().size(); ++i) {
        const TDistanceMetric& m = DistanceMetrics()[i];
        EXPECT_EQ(static_cast<std::size_t>(m.Method), i);
        EXPECT_EQ(DistanceMethodInfo.Names[i], m.Name);
        EXPECT_EQ(&DistanceMetric(m.Method), &m);
    }
    EXPECT_EQ(DistanceMethodInfo.OrdinalOf("dmSorensen"), dmSorensen);
}

// The table's single distance is the kernel's (Minkowski's the power form's), on every kind of
// pair the kernel tests draw.
TEST(DistanceMetrics, EachEntryMeasuresWithItsKernel)
{
    TPairSource source(5);
    const TMetricParameters minkowski = MinkowskiParameters(2.5f);
    for (const TDistanceMetric& m : DistanceMetrics())
        for (const bool threeD : {false, true}) {
            const TMetricForms& forms = threeD ? m.Forms3D : m.Forms2D;
            const TDistanceKernel kernel = TableKernel(m.Method, threeD);
            for (int i = 0; i < 20000; ++i) {
                TClusterPoint a, b;
                if (i % 2)
                    source.Specials(a, b);
                else
                    source.Example(a, b);
                const float got = forms.Distance(&a, &b, minkowski);
                const float want = kernel ? kernel(&a, &b)
                                          : MinkowskiDistance(&a, &b, 2.5f, 1.0f / 2.5f, threeD);
                ASSERT_TRUE(std::bit_cast<std::uint32_t>(got) == std::bit_cast<std::uint32_t>(want) ||
                            (std::isnan(got) && std::isnan(want)))
                    << m.Name << (threeD ? " 3D " : " 2D ") << Describe(a, b, got, want);
            }
        }
}

// The batch and pair forms against the single distance, lane by lane: every metric of the
// table, 2D and 3D, every vector level, both argument orders, batches of every length up to a
// few vectors (the staged blocks of eight from 24 on, the last two of them, a plain block of
// eight, a block of four and the tail after them) with the drawn pair at every lane, on the
// same hard pairs as above.
TEST(DistanceMetrics, BatchAndPairFormsGiveTheSingleDistanceBitForBit)
{
    using TDraw = void (TPairSource::*)(TClusterPoint&, TClusterPoint&);
    const TDraw draws[] = {&TPairSource::Example, &TPairSource::Magnitudes,
                           &TPairSource::NearlyEqual, &TPairSource::Specials,
                           &TPairSource::Midpoints};
    TPairSource source(99);
    constexpr int lengths = 41;
    std::vector<TClusterPoint> others(lengths), firsts(lengths);
    std::vector<PClusterPoint> batch, pairs;
    std::vector<float> result;
    const TMetricParameters parameters = MinkowskiParameters(3.0f);
    int wrong = 0;
    std::string first;
    for (const TDistanceMetric& m : DistanceMetrics()) {
        // Minkowski has no vector form: one level shows its loops.
        const int rounds = m.Method == dmMinkowski ? 600 : 3000;
        for (const bool threeD : {false, true})
            for (int level = 0; level <= 3; ++level) {
                const TMetricForms forms = MetricForms(m.Method, threeD, level);
                ASSERT_TRUE(forms.Distance && forms.Forward && forms.Reversed && forms.Pairs)
                    << m.Name;
                for (int round = 0; round < rounds; ++round) {
                    TClusterPoint a, b;
                    (source.*draws[round % 5])(a, b);
                    for (std::size_t l = 0; l < others.size(); ++l)
                        (source.*draws[round % 5])(firsts[l], others[l]);
                    const std::size_t length = 1 + static_cast<std::size_t>(round % lengths);
                    batch.assign(length, nullptr);
                    pairs.assign(length, nullptr);
                    for (std::size_t l = 0; l < length; ++l) {
                        batch[l] = &others[l];
                        pairs[l] = &firsts[l];
                    }
                    batch[static_cast<std::size_t>(round / lengths) % length] = &b;
                    for (int form = 0; form < 3; ++form) {
                        result.assign(length, 0);
                        if (form == 0)
                            forms.Forward(&a, batch.data(), length, result.data(), parameters);
                        else if (form == 1)
                            forms.Reversed(&a, batch.data(), length, result.data(), parameters);
                        else
                            forms.Pairs(pairs.data(), batch.data(), length, result.data(),
                                        parameters);
                        for (std::size_t l = 0; l < length; ++l) {
                            const TClusterPoint* x = form == 2 ? pairs[l] : &a;
                            const float want = form == 1 ? forms.Distance(batch[l], x, parameters)
                                                         : forms.Distance(x, batch[l], parameters);
                            if (std::bit_cast<std::uint32_t>(result[l]) !=
                                    std::bit_cast<std::uint32_t>(want) &&
                                !(std::isnan(result[l]) && std::isnan(want)) && wrong++ == 0)
                                first = std::string(m.Name) + (threeD ? " 3D" : " 2D") +
                                        " level " + std::to_string(level) + " form " +
                                        std::to_string(form) + " " +
                                        Describe(*x, *batch[l], result[l], want);
                        }
                    }
                }
            }
    }
    EXPECT_EQ(wrong, 0) << "first " << first;
}

// Every lane of a block of eight taking the exact path in turn, beside ordinary lanes: equal
// points, NaN, infinity, distances too small or too large for the block's own test, and a
// denormal one.
TEST(DistanceKernels, EuclideanBatchLanesOutsideTheBlockTestTakeTheExactPath)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const TClusterPoint a = P(1.25, -0.5, 2);
    TClusterPoint odd[] = {
        a,                                   // zero
        P(1.25, -0.5, -2),                   // zero in 2D only
        P(nan, 0, 0),                        // NaN
        P(inf, 0, 0),                        // infinity
        P(1.25 + 1e-30, -0.5, 2),            // below the block's range
        P(1e30, 1e30, 0),                    // above it
        P(1.25, -0.5 + 0x1p-140, 2),         // a denormal float
        P(1.25 + 0x1p-30, -0.5 - 0x1p-31, 2) // an ordinary small one
    };
    // Lengths that end in a block of four and a tail, in blocks of eight, and in the staged
    // blocks with their last two, a block of four and a tail.
    std::vector<TClusterPoint> plain(45);
    for (std::size_t k = 0; k < plain.size(); ++k)
        plain[k] = P(0.5 * static_cast<double>(k), 3 - 0.25 * static_cast<double>(k), 1);
    const TMetricParameters none;
    for (const bool threeD : {false, true})
        for (const int level : {2, 3}) {
            const TDistanceKernel kernel = threeD ? Euclidean3D : Euclidean2D;
            const TMetricForms forms = MetricForms(dmEuclidean, threeD, level);
            for (TClusterPoint& o : odd)
                for (const std::size_t length : {19u, 20u, 45u})
                    for (std::size_t lane = 0; lane < length; ++lane) {
                        std::vector<PClusterPoint> batch;
                        for (std::size_t k = 0; k < length; ++k)
                            batch.push_back(&plain[k]);
                        batch[lane] = &o;
                        for (bool reversed : {false, true}) {
                            std::vector<float> got(batch.size());
                            (reversed ? forms.Reversed : forms.Forward)(
                                &a, batch.data(), batch.size(), got.data(), none);
                            for (std::size_t l = 0; l < batch.size(); ++l) {
                                const float want =
                                    reversed ? kernel(batch[l], &a) : kernel(&a, batch[l]);
                                if (std::isnan(want))
                                    EXPECT_TRUE(std::isnan(got[l]))
                                        << "lane " << l << " of " << length;
                                else
                                    EXPECT_EQ(std::bit_cast<std::uint32_t>(got[l]),
                                              std::bit_cast<std::uint32_t>(want))
                                        << Describe(a, *batch[l], got[l], want) << " lane " << l
                                        << " of " << length << " level " << level;
                            }
                        }
                    }
        }
}

} // namespace
} // namespace vorn
