// The quality indices' pass over the pairs, for CalcIndices and for the pass that measures the
// silhouette beside them.
#pragma once

#include <vector>

#include "engine/VornBaseClustering.h"

namespace vorn {

struct TSilhouetteRows;

// CalcIndices; with Feed, also every sum of Feed, whose rows are the members: Feed's clusters
// are Root's top-level clusters, Positions[i][k] the position of cluster i's child k, and
// each cluster's positions are its children, the unplaced group's none
// (IndicesAndSilhouette checks that before it asks).
TClusterIndices MeasureIndices(TClusterProvider* Provider, const TCluster* Root,
                               const TClusteringProgress* Progress, TSilhouetteRows* Feed,
                               const std::vector<std::vector<int>>* Positions);

} // namespace vorn
