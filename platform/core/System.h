// Process-wide services of the run-time: the pseudo-random generator and the floating-point
// environment.
#pragma once

#include <cstdint>

namespace vorn {

// Uniform integer in 0 … N − 1 (0 when N ≤ 0) from the generator (one per thread; the
// program draws on its main thread).
int Random(int N);
// Seeds the generator from the clock. The program calls it once at start-up.
void Randomize();
// Seeds the generator explicitly (tests, reproducible batch runs).
void RandSeed(std::uint32_t Seed);
std::uint32_t GetRandSeed();
// Moves the generator on as Draws calls of Random would, in a few steps.
void SkipRandom(std::uint64_t Draws);

// Masks every floating-point exception (a division by zero gives an infinity, 0/0 gives NaN)
// and keeps denormals: flush-to-zero and denormals-are-zero stay off.
void MaskFPUExceptions();

} // namespace vorn
