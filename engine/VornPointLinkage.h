// The textbook linkages, measured between all points below each cluster (Lance–Williams):
// single by a minimum spanning tree, complete, average, weighted and Ward by nearest-neighbour
// chains, centroid and median by the generic algorithm with lazily renewed nearest neighbours.
// They compute the full merge history; the hierarchical clustering builds its tree from it.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/VornBaseClustering.h"
#include "platform/core/Classes.h"

namespace vorn {

// Where a linkage is measured: between the two clusters' direct members (a merged node's two
// parts, a leaf's point) or between all the points below them.
enum TLinkagePoints : std::uint8_t { lpMembers, lpAll };
// Member names for streaming ("lpMembers", "lpAll").
extern const TEnumInfo LinkagePointsInfo;

// One merge in scipy's linkage-matrix layout: clusters are numbered 0 … n − 1 for the points
// and n + i for the cluster made by merge i; A < B.
struct TMergeStep {
    int A = 0;
    int B = 0;
    // The linkage distance at which the two joined (Ward: scipy's height, the square root of
    // twice the increase of the sum of squares).
    double Height = 0;
    // Points below the new cluster.
    int Size = 0;
};

// The full merge history of Records under Linkage over all points, merges in order (single,
// the chain methods and Ward sorted by height, a stable sort; centroid and median in the
// order the generic algorithm joins them, which may go down). Pairs without a usable distance
// (NaN, or not below the no-distance mark) never join, so the history may be shorter than
// Records − 1. Distances come from Provider, except for Ward, centroid and median, which
// measure the Euclidean geometry of the records' X, Y (and Z when Dimensions is 3) in Double.
// lmNone is not a linkage over points. Progress, when given, hears the merges done of
// Records − 1 at every merge (and at every row while the distances are measured) and may stop
// the run: EClusteringCancelled.
std::vector<TMergeStep> PointLinkage(TClusterProvider& Provider,
                                     const std::vector<PClusterPoint>& Records,
                                     TLinkageMethod Linkage, int Dimensions,
                                     const TClusteringProgress* Progress = nullptr);

// Whether Linkage needs Euclidean geometry (Ward, centroid, median).
bool LinkageNeedsEuclidean(TLinkageMethod Linkage);

// Replaces Root's children by the tree of the first Merges merges of History over the points
// Records (leaves refer to them): each merged node owns a centre record from Provider.NewData,
// set by CalcCenter, and holds first the part whose lowest point comes first; the top-level
// nodes follow in the order of their lowest points. Returns the number of top-level nodes.
int BuildMergeTree(TClusterProvider& Provider, const std::vector<PClusterPoint>& Records,
                   const std::vector<TMergeStep>& History, int Merges, TCluster& Root);

} // namespace vorn
