/*
 * Checks the random generator and the floating-point setup of the x86 units. The generator's state
 * is a 32-bit seed shared by the draws, so the tests set it first and read it back to see where
 * the draws have left it. The floating-point test sets the modes itself and then looks both at the
 * control register and at real results.
 */
#include "platform/core/System.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>
#include <xmmintrin.h>

namespace vorn {
namespace {

TEST(Random, StaysBelowTheBoundAndReachesEveryValue)
{
    RandSeed(12345);
    for (int n : {1, 2, 7, 1000, INT_MAX}) {
        for (int k = 0; k < 5000; ++k) {
            const int r = Random(n);
            ASSERT_GE(r, 0) << n;
            ASSERT_LT(r, n) << n;
        }
    }
    std::vector<int> seen(7);
    for (int k = 0; k < 700; ++k)
        ++seen[static_cast<std::size_t>(Random(7))];
    // 700 draws over 7 values give about 100 each; the limit of 50 is loose, and the fixed seed
    // makes the counts the same on each run.
    for (int count : seen)
        EXPECT_GT(count, 50) << "a value below 7 is drawn far too rarely";
    for (int n : {0, -1, INT_MIN})
        EXPECT_EQ(Random(n), 0);
}

TEST(Random, SameSeedSameSequence)
{
    RandSeed(2024);
    std::vector<int> first;
    for (int k = 0; k < 20; ++k)
        first.push_back(Random(1000));
    const std::uint32_t after = GetRandSeed();
    RandSeed(2024);
    for (int k = 0; k < 20; ++k)
        EXPECT_EQ(Random(1000), first[static_cast<std::size_t>(k)]);
    EXPECT_EQ(GetRandSeed(), after);
    RandSeed(2025);
    std::vector<int> other;
    for (int k = 0; k < 20; ++k)
        other.push_back(Random(1000));
    EXPECT_NE(other, first);
}

TEST(Random, SkippingLeavesTheGeneratorWhereTheDrawsWould)
{
    for (const std::uint64_t draws : {0ull, 1ull, 2ull, 7ull, 1000ull, 123457ull}) {
        RandSeed(99);
        for (std::uint64_t i = 0; i < draws; ++i)
            Random(5);
        const std::uint32_t drawn = GetRandSeed();
        RandSeed(99);
        // Skipping must end on the very seed that as many draws leave, also for zero draws.
        SkipRandom(draws);
        EXPECT_EQ(GetRandSeed(), drawn) << draws;
    }
}

TEST(MaskFPUExceptions, GivesInfinitiesAndNaNAndKeepsDenormals)
{
    MaskFPUExceptions();
    // volatile keeps the compiler from working these out at build time, so the divisions meet the
    // run-time modes.
    volatile double zero = 0.0;
    volatile double one = 1.0;
    EXPECT_TRUE(std::isinf(one / zero));
    EXPECT_TRUE(std::isnan(zero / zero));
    EXPECT_FALSE(zero / zero == zero / zero);

    // Flush-to-zero (bit 15) and denormals-are-zero (bit 6) stay off.
    EXPECT_EQ(_mm_getcsr() & 0x8040u, 0u);
    volatile float smallest = 1.401298464324817e-45f;
    EXPECT_GT(smallest, 0.0f);
    EXPECT_GT(smallest * 1.0f, 0.0f);
    volatile float tiny = 1e-38f;
    EXPECT_GT(tiny / 100.0f, 0.0f) << "a denormal result was flushed";
    EXPECT_EQ(smallest * 2.0f / 2.0f, smallest);

    // The x87 unit too: masked (no trap on a division by zero) and at full 64-bit precision.
    volatile long double lzero = 0.0L;
    EXPECT_TRUE(std::isinf(1.0L / lzero));
    volatile long double lone = 1.0L;
    // LDBL_EPSILON is 2^-63 here; at 53-bit precision the sum would round to 1 and the difference
    // would be 0.
    EXPECT_EQ((lone + LDBL_EPSILON) - lone, LDBL_EPSILON) << "extended precision was lowered";
}

} // namespace
} // namespace vorn
