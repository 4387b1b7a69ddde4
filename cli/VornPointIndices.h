// The Davies-Bouldin and Dunn indices measured on the points of each top-level cluster, beside
// the engine's, which compare a cluster's direct members (for a hierarchical result: its two
// parts' centres).
#pragma once

#include "engine/VornCluster.h"
#include "engine/VornClusterScores.h"

namespace vorn {

struct TPointIndices {
    // Mean over the clusters of the worst (s_i + s_j) / d_ij, with s the mean Euclidean
    // distance of a cluster's points from their mean and d the distance of the two means (a
    // pair of clusters with the same mean is left out); lower is better.
    double DaviesBouldin = 0;
    // The smallest distance between points of two clusters over the largest distance between
    // two points of one cluster, in the chosen distance; higher is better, 0 when undefined.
    double Dunn = 0;
};

// NaN for both with fewer than two clusters holding points. Rows in no cluster are left out.
TPointIndices PointIndices(TClusterProvider& Provider, const TRowClusters& Rows, int Clusters);

} // namespace vorn
