// The quality indices of a large result on a seeded random sample of its points: all pairs of
// a million points are out of reach, fifty thousand are seconds.
#pragma once

#include <cstdint>

#include "engine/VornBaseClustering.h"

namespace vorn {

// The sample the window measures a large result on, and the seed that makes it reproducible.
inline constexpr int IndexSampleSize = 50000;
inline constexpr std::uint32_t IndexSampleSeed = 20240101u;

// CalcIndices of Root's top-level clusters with each keeping only its points among Size drawn
// at random (the same Size for the same Seed and tree), every centre as it is. A result of
// Size points or fewer is measured whole. Sampled tells how many points were measured.
TClusterIndices SampledIndices(TClusterProvider* Provider, const TCluster* Root, int Size,
                               std::uint32_t Seed, const TClusteringProgress* Progress,
                               int& Sampled);

} // namespace vorn
