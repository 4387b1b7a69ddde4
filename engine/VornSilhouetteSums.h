// The silhouette's sums of distances: every clustered row's sum of distances to each
// cluster's rows, each sum taking its distances in row order, for the silhouette alone and for
// the pass that measures it beside the quality indices.
#pragma once

#include <functional>
#include <vector>

#include "engine/VornClusterScores.h"

namespace vorn {

// The clustered rows laid out cluster by cluster, each cluster's in row order, with the sums
// of every row's distances to each cluster's rows. A row's sum for a cluster takes its
// distances in row order, as a row of distances read left to right does: any way of measuring
// that keeps that order gives the same bits.
struct TSilhouetteRows {
    int K = 0;
    std::vector<PClusterPoint> Points; // by position
    std::vector<int> Cluster;          // by position
    std::vector<int> Row;              // by position: the row's place among the clustered rows
    std::vector<int> Size;             // per cluster
    std::vector<int> Start;            // per cluster: its first position; K + 1 of them
    std::vector<int> Position;         // by row: its position, −1 for a row not clustered
    std::vector<double> Sums;          // Sums[p·K + c]: position p's distances to cluster c
};

// How many rows share one pass over the others, and how long a stretch of the others' rows
// each batch of distances takes.
inline constexpr int SilhouetteGroup = 8;
inline constexpr int SilhouetteStretch = 2048;

// Lays out the rows with their sums at zero; false when the silhouette is NaN (no clusters,
// fewer than two holding rows, or rows that are not the provider's).
bool LayOutSilhouetteRows(TClusterProvider& Provider, const TRowClusters& Rows, int Clusters,
                          TSilhouetteRows& S);

// The sums of positions Begin … End − 1 among themselves on this thread, each pair measured
// once. Widest, when given, takes the largest of these distances (NaN skipped). Done, when
// given, hears the rows finished after each group and stops the sums when it answers false.
void SilhouetteSumsByPairs(TClusterProvider& Provider, TSilhouetteRows& S, int Begin, int End,
                           float* Widest, const std::function<bool(int)>& Done = {});

// The sums of the group of positions from First (at most SilhouetteGroup, within Begin … End − 1)
// with every other position of Begin … End − 1, measured from the group's side, so that groups
// may run on several threads at once. D holds SilhouetteGroup × SilhouetteStretch floats.
void SilhouetteSumsOfGroup(TClusterProvider& Provider, TSilhouetteRows& S, int Begin, int End,
                           int First, float* D, float* Widest);

// The mean of the rows' scores from their sums, added in row order.
double SilhouetteOfSums(const TSilhouetteRows& S);

} // namespace vorn
