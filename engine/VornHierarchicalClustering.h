// Agglomerative clustering: one node per point, then the two closest top-level nodes merge
// into a new cluster until no more than NumClusters remain. Each top-level node keeps its
// row's minimum (the distances to the nodes after it), measured again where it is lost.
#pragma once

#include "engine/VornBaseClustering.h"
#include "engine/VornPointLinkage.h"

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

    // Where Linkage is measured: between the direct members of two nodes (the engine's own
    // linkages, the default) or between all the points below them (the textbook linkages,
    // which add weighted, centroid and median; Ward, centroid and median need a provider
    // with Euclidean distances). lmNone measures the centres either way.
    static constexpr TLinkagePoints DefaultLinkagePoints = lpMembers;
    TLinkagePoints LinkagePoints() const { return FLinkagePoints; }
    void SetLinkagePoints(TLinkagePoints Value) { FLinkagePoints = Value; }

    // The full merge history of the last run over all points (every merge down to one
    // cluster, in scipy's linkage-matrix layout); the tree holds its first merges. Empty
    // after a run between members.
    const std::vector<TMergeStep>& Merges() const { return FMerges; }

private:
    friend class TClusteringSession; // adopts a run made elsewhere
    class TMergeRun;
    void Run();
    // Raises, before anything is cleared, when Linkage cannot be measured as LinkagePoints
    // says.
    void CheckLinkage() const;
    void RunOverAllPoints();

    int FNumClusters = DefaultNumClusters;
    int FTrianglePoints = DefaultTrianglePoints;
    TLinkagePoints FLinkagePoints = DefaultLinkagePoints;
    std::vector<TMergeStep> FMerges;
};

} // namespace vorn
