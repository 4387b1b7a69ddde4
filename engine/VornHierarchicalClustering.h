// Agglomerative clustering: one node per point, then the two closest top-level nodes merge
// into a new cluster until no more than NumClusters remain. The distances between top-level
// nodes live in a triangle whose rows cache their minima.
#pragma once

#include "engine/VornBaseClustering.h"

namespace vorn {

class THierarchicalClustering : public TBaseClustering {
public:
    explicit THierarchicalClustering(TClusterProvider* AProvider);
    ~THierarchicalClustering() override;

    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
    static const TClassInfo& StaticClassInfo();

    // A nested tree: the root holds the remaining top-level nodes in position order; every
    // merged node has two children, the lower position of the pair first. Count becomes the
    // number of top-level nodes.
    TCluster* Execute() override;

    // Merging stops when the number of top-level nodes is no longer above it. Default 5.
    static constexpr int DefaultNumClusters = 5;
    int NumClusters() const { return FNumClusters; }
    void SetNumClusters(int Value) { FNumClusters = Value; }

    // Runs of more points than this keep no triangle of distances, only each top-level
    // node's nearest candidates, and measure a row again where they cannot tell its next
    // minimum: memory O(n) and the same trees. The triangle is also left out where it would
    // not fit in memory. By default it is never kept: with batched distances the rows
    // measured again cost less than the triangle's memory traffic at every size. Not a
    // published property: a tuning of the run, not of its result.
    static constexpr int DefaultTrianglePoints = 0;
    int TrianglePoints() const { return FTrianglePoints; }
    void SetTrianglePoints(int Value) { FTrianglePoints = Value; }

private:
    class TMergeRun;
    void Run();

    int FNumClusters = DefaultNumClusters;
    int FTrianglePoints = DefaultTrianglePoints;
};

} // namespace vorn
