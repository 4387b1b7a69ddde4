// Agglomerative clustering: one node per point, then the two closest top-level nodes merge
// into a new cluster until no more than NumClusters remain. The distances between top-level
// nodes live in a triangle whose rows cache their minima.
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
    class TMergeRun;
    void Run();
    // Raises, before anything is cleared, when Linkage cannot be measured as LinkagePoints
    // says.
    void CheckLinkage() const;
    void RunOverAllPoints();

    int FNumClusters = DefaultNumClusters;
    TLinkagePoints FLinkagePoints = DefaultLinkagePoints;
    std::vector<TMergeStep> FMerges;
};

} // namespace vorn
