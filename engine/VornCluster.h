// Result trees and the source of points: the point record, the cluster node and the abstract
// point provider through which every algorithm reads points and measures distances.
#pragma once

#include <bit>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "engine/VornFastList.h"

namespace vorn {

// A distance not found yet: the Single nearest to 3.4e38 (bits 7F7FC99E), slightly below the
// largest Single. Every minimum search starts from it.
inline constexpr float VornNoDistance = std::bit_cast<float>(std::uint32_t{0x7F7FC99Eu});
// The smallest positive Single, a denormal (1.401298464324817e-45): the start of a maximum
// search, so a maximum of zeros stays at it.
inline constexpr float VornMinPositiveSingle = std::numeric_limits<float>::denorm_min();

// The point record shared by the provider and the engine.
struct TClusterPoint {
    double X = 0;
    double Y = 0;
    double Z = 0; // 0 for two-dimensional data
    // The point's position in the provider's source; −1 in a record made by NewData.
    std::int32_t Index = -1;
};
static_assert(sizeof(TClusterPoint) == 32);

using PClusterPoint = TClusterPoint*;

// A node of a result tree. A leaf has no children and refers to a provider record it does not
// own; a cluster has children (leaves or clusters) and owns the record of its centre; an
// algorithm's root holds the top-level clusters. A node owns its children.
//
// Records owned by a node (OwnsData) are released with delete: NewData must allocate them
// with new TClusterPoint.
class TCluster : public TFastObjectList<TCluster> {
public:
    explicit TCluster(bool AOwnsData);
    // Releases an owned Data record, then frees the whole subtree.
    ~TCluster() override;

    // Creates a child with the given record and ownership, appends it and returns it.
    TCluster* AddCluster(PClusterPoint AData, bool AOwnsData);
    // The child at Index; no range check.
    TCluster* Clusters(int Index) const { return FList[Index]; }
    // Clear (inherited) frees every child from position 0 up, then empties the list; Data,
    // OwnsData and Unclustered stay as they are. Free(Index) removes one child and frees it.

    // The node's point record: a leaf's point, a cluster's centre; null until set.
    PClusterPoint Data() const { return FData; }
    void SetData(PClusterPoint Value) { FData = Value; }
    // The node releases Data when it is destroyed.
    bool OwnsData() const { return FOwnsData; }
    void SetOwnsData(bool Value) { FOwnsData = Value; }
    // The node holds the points quality-threshold clustering did not place; it is not drawn.
    bool Unclustered() const { return FUnclustered; }
    void SetUnclustered(bool Value) { FUnclustered = Value; }

private:
    // Moves the children that have children of their own from the list onto Inner, keeping
    // the others in their order; on a failed allocation the rest stays in the list.
    void TakeInnerChildren(std::vector<TCluster*>& Inner);

    bool FUnclustered = false;
    bool FOwnsData;
    PClusterPoint FData = nullptr;
};

extern template class TFastSlots<TCluster*>;
extern template class TFastObjectList<TCluster>;

// Calls Visit(const TCluster*) for every node without children under Node (Node itself when
// it has none), depth first with the children in order. Iterative: a merge tree can be as
// deep as it has points.
template <class F> void ForEachLeaf(const TCluster* Node, F&& Visit)
{
    if (Node == nullptr)
        return;
    std::vector<const TCluster*> stack{Node};
    while (!stack.empty()) {
        const TCluster* n = stack.back();
        stack.pop_back();
        if (n->Count() == 0) {
            Visit(n);
            continue;
        }
        for (int i = n->Count() - 1; i >= 0; --i)
            stack.push_back(n->Clusters(i));
    }
}

// The coordinate sums over a cluster's children's records, each summed in Double from 0 in
// child order, exactly as the provider base's CalcCenter sums them.
struct TChildSums {
    double X = 0;
    double Y = 0;
    double Z = 0;
};

// While it lives, offers the sums of Cluster's children to CalcCenter(Cluster) on this thread:
// the provider base then divides them instead of walking the children and their records again.
// A run that has just summed the records on its own walk offers them; the sums must be those of
// the cluster's children as they are, Count of them. A provider with a CalcCenter of its own
// ignores the offer (or meets it when it calls the base). Offers nest.
class TChildSumsOffer {
public:
    TChildSumsOffer(const TCluster* Cluster, int Count, const TChildSums& Sums);
    ~TChildSumsOffer();
    TChildSumsOffer(const TChildSumsOffer&) = delete;
    TChildSumsOffer& operator=(const TChildSumsOffer&) = delete;

    // The sums offered on this thread for Cluster with Count children, null when none are.
    static const TChildSums* For(const TCluster* Cluster, int Count);
    // Offers other sums for the same cluster, once its children have changed to Count of them.
    void Reset(int Count, const TChildSums& Sums)
    {
        FCount = Count;
        FSums = Sums;
    }

private:
    const TCluster* FCluster;
    int FCount;
    TChildSums FSums;
    const TChildSumsOffer* FPrevious;
};

// How a provider's distances order pairs, for a run that only compares them: sqNone says
// nothing; sqPlanar and sqSpatial say that every distance is the Single nearest to a value
// that grows strictly with the squared Euclidean distance of X and Y (planar) or of X, Y and Z
// (spatial), as the Euclidean and squared Euclidean metrics are.
enum TSquaredOrder : std::uint8_t { sqNone, sqPlanar, sqSpatial };

// The abstract source of points and distances. The algorithms know nothing else of the data.
class TClusterProvider {
public:
    virtual ~TClusterProvider() = default;

    // The distance between two records (points and centres alike) under the provider's
    // metric; must be symmetric, as each unordered pair is measured once.
    virtual float PointDistance(PClusterPoint A, PClusterPoint B) = 0;
    // A new record owned by the caller, allocated with new: a copy of Source with Index −1,
    // or 0, 0, 0 and Index −1 without a source.
    virtual PClusterPoint NewData(PClusterPoint Source);
    // The provider's own record of point Index (0 ≤ Index < PointCount), never freed by the
    // engine, the same pointer for the same Index while the provider keeps its points.
    virtual PClusterPoint PointData(int Index) = 0;
    // Sets X, Y, Z of Cluster's Data to the means over the Data records of its direct
    // children (each child counts once); 0, 0, 0 without children. Index is kept.
    virtual void CalcCenter(TCluster* Cluster);
    // Batch form of CalcCenter: each cluster's centre as CalcCenter sets it, where Sums[i]
    // are the sums over Clusters[i]'s children's records (as TChildSums has them). The base
    // offers each cluster its sums and calls CalcCenter; a provider whose CalcCenter is the
    // base's may divide the sums at once (MeanCentres).
    virtual void CalcCenters(std::span<TCluster* const> Clusters, const TChildSums* Sums);
    // What the base's CalcCenter gives each cluster with its sums offered: the sums divided
    // by the number of children (0, 0, 0 without children).
    static void MeanCentres(std::span<TCluster* const> Clusters, const TChildSums* Sums);
    // True when CalcCenter is the base's: a run may then divide the sums of a cluster it
    // only measures (such as Ward's joined node of a pair) without making it a node or asking.
    virtual bool CentresAreMeans() const { return false; }
    // The number of points; may reload the records, which invalidates earlier PointData.
    virtual int PointCount() = 0;

    // Batch forms of PointDistance with the same results: Result[i] := PointDistance(A,
    // B[i]), for the second form Result[i] := PointDistance(A[i], B), and for the third
    // Result[i] := PointDistance(A[i], B[i]) over the shorter of A and B. The base measures
    // the pairs one by one in order; a provider whose metric allows it measures them in one
    // go. Result holds at least as many values as the pairs.
    virtual void PointDistances(PClusterPoint A, std::span<const PClusterPoint> B, float* Result);
    virtual void PointDistancesTo(std::span<const PClusterPoint> A, PClusterPoint B, float* Result);
    virtual void PointDistancePairs(std::span<const PClusterPoint> A,
                                    std::span<const PClusterPoint> B, float* Result);
    // Whether the batch forms may run on several threads at once, each with its own
    // records and results (they only read the provider). False in the base: the engine then
    // asks from the calling thread only.
    virtual bool ConcurrentDistances() const { return false; }
    // Whether the distances follow the squared Euclidean distance (see TSquaredOrder): a run
    // may then find the nearest of several records on squared doubles and ask for distances
    // only where two are too close to call. sqNone in the base; a provider that measures
    // otherwise than the one it derives from says sqNone again.
    virtual TSquaredOrder SquaredOrder() const { return sqNone; }
    // 3 (or 2) when PointDistance is the plain Euclidean distance of the records' X, Y, Z (or
    // X, Y), so that an algorithm may measure centroids in that geometry itself; 0 otherwise,
    // as in the base.
    virtual int EuclideanDimensions() const { return 0; }
};

} // namespace vorn
