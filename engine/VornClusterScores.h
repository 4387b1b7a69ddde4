// Figures of a clustering result beside the Davies-Bouldin and Dunn indices: the top-level
// cluster of every row, the silhouette coefficient and the k-means inertia.
#pragma once

#include <span>
#include <vector>

#include "engine/VornBaseClustering.h"
#include "engine/VornCluster.h"

namespace vorn {

// Where each row of a result lies, by the rows' indices 0 … PointCount − 1.
struct TRowClusters {
    // The position of the row's top-level cluster; −1 for a row in the group of unplaced
    // points or in no node at all.
    std::vector<int> Cluster;
    // Rows in no node of the tree (k-means leaves a row out when its distances are not finite).
    std::vector<int> Missing;
    // Rows in the group of unplaced points (quality threshold).
    std::vector<int> Unclustered;
};

TRowClusters FindRowClusters(const TCluster* Root, int PointCount);
// The same for a result whose top-level clusters list their points' positions instead of
// holding leaves (Members[i]: cluster i's, in leaf order), the records read from Provider.
TRowClusters FindRowClusters(std::span<const std::vector<int>> Members, TClusterProvider& Provider,
                             int PointCount);

// Mean over the rows in a cluster of (b − a) / max(a, b): a is the row's mean distance to the
// other rows of its cluster, b the least mean distance to the rows of another cluster; a row
// alone in its cluster scores 0, and so does one with a = b = 0. Distances are the provider's.
// NaN when fewer than two clusters hold rows.
double Silhouette(TClusterProvider& Provider, const TRowClusters& Rows, int Clusters);

// The Davies-Bouldin and Dunn indices of Root's top-level clusters and the silhouette of Rows
// (Root's rows, as FindRowClusters finds them), each bit for bit what CalcIndices and
// Silhouette give. Where every cluster's members are its rows (a flat result, such as
// k-means'), one pass measures both: the rows' sums for the other clusters come from the
// indices' distances between clusters, those for their own from the widest pair's. Progress
// as CalcIndices takes it.
struct TClusterQuality {
    TClusterIndices Indices;
    double Silhouette = 0;
};
TClusterQuality IndicesAndSilhouette(TClusterProvider& Provider, const TCluster* Root,
                                     const TRowClusters& Rows,
                                     const TClusteringProgress* Progress = nullptr);

// Sum over the top-level clusters (the unplaced group left out) of the squared Euclidean
// distances of their points from the cluster's centre record.
double Inertia(const TCluster* Root);
// The same for Root's clusters listing their points as Members (see FindRowClusters).
double Inertia(const TCluster* Root, std::span<const std::vector<int>> Members,
               TClusterProvider& Provider);

} // namespace vorn
