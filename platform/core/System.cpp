#include "platform/core/System.h"

#include <cfenv>
#include <chrono>
#include <xmmintrin.h>

namespace vorn {

namespace {
// A 32-bit linear congruential generator; a draw below N takes the high half of seed × N,
// so every N gets a uniform spread without a modulo bias worth mentioning. Each thread draws
// from its own: a worker that runs a clustering for the window starts from the window's
// state (RandSeed), so its run draws what the window's own run would, and no two threads
// ever share the state.
constexpr std::uint32_t Multiplier = 134775813u;
constexpr std::uint32_t Increment = 1u;

std::uint32_t& Seed()
{
    thread_local std::uint32_t seed = 0;
    return seed;
}
} // namespace

int Random(int N)
{
    std::uint32_t& seed = Seed();
    seed = seed * Multiplier + Increment;
    if (N <= 0)
        return 0;
    return static_cast<int>((static_cast<std::uint64_t>(seed) * static_cast<std::uint32_t>(N)) >>
                            32);
}

void Randomize()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count() ^
                     std::chrono::system_clock::now().time_since_epoch().count();
    Seed() = static_cast<std::uint32_t>(now ^ (now >> 32));
}

void RandSeed(std::uint32_t Seed_)
{
    Seed() = Seed_;
}

std::uint32_t GetRandSeed()
{
    return Seed();
}

void SkipRandom(std::uint64_t Draws)
{
    // Composes the step x -> a x + c with itself by squaring: Draws steps in 64 at most.
    std::uint32_t a = Multiplier, c = Increment;
    std::uint32_t totalA = 1, totalC = 0;
    for (; Draws > 0; Draws >>= 1) {
        if (Draws & 1) {
            totalA *= a;
            totalC = totalC * a + c;
        }
        c = c * a + c;
        a *= a;
    }
    Seed() = Seed() * totalA + totalC;
}

void MaskFPUExceptions()
{
    std::feclearexcept(FE_ALL_EXCEPT);
    // x87 control word 133F: every exception masked, extended precision, round to nearest.
    unsigned short cw = 0x133F;
    asm volatile("fldcw %0" : : "m"(cw));
    // SSE: every exception masked, round to nearest, FTZ and DAZ off.
    _mm_setcsr(0x1F80);
}

} // namespace vorn
