// The common base of the clustering algorithms: the provider, the root of the result tree,
// the distance between two clusters under a linkage, and the quality indices of a result.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "engine/VornCluster.h"
#include "engine/VornThreads.h"
#include "platform/core/Classes.h"
#include "platform/core/SysUtils.h"

namespace vorn {

// How ClusterDistance measures two clusters. Weighted (McQuitty), centroid and median exist
// only as linkages over all points; between direct members a hierarchical run refuses them.
enum TLinkageMethod : std::uint8_t {
    lmNone,
    lmSingle,
    lmComplete,
    lmAverage,
    lmWard,
    lmWeighted,
    lmCentroid,
    lmMedian
};
// Member names for streaming ("lmNone", "lmSingle", …).
extern const TEnumInfo LinkageMethodInfo;

// The quality of a result's top-level clusters.
struct TClusterIndices {
    // Mean over the clusters of the worst (spread + spread) / separation ratio; lower is better.
    double DaviesBouldin = 0;
    // Smallest distance between members of two different clusters over the largest distance
    // between two members of one cluster; higher is better, 0 when it is not defined.
    double Dunn = 0;
};

// What a long run tells its caller, and how the caller stops it. Step is called from the
// thread that runs the session with the work done so far out of Total (units of the
// algorithm's own choosing); returning false asks the run to stop, which then raises
// EClusteringCancelled and leaves the result empty. A session without one calls nothing.
// The runs do not report their steps yet: this is the place they will report them through.
struct TClusteringProgress {
    bool (*Step)(void* Context, std::int64_t Done, std::int64_t Total) = nullptr;
    void* Context = nullptr;
};

// Raised by a run that its progress callback stopped.
class EClusteringCancelled : public Exception {
public:
    EClusteringCancelled() : Exception("Clustering cancelled") {}
};

class TBaseClustering : public TPersistent {
public:
    // AProvider is not owned and must outlive the object; null raises an Exception.
    explicit TBaseClustering(TClusterProvider* AProvider);
    // Frees the last result tree and the root's record; the provider stays.
    ~TBaseClustering() override;
    TBaseClustering(const TBaseClustering&) = delete;
    TBaseClustering& operator=(const TBaseClustering&) = delete;

    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
    static const TClassInfo& StaticClassInfo();

    // Runs the algorithm and returns Root. The base only prepares a run: it clears Root and
    // reads Count from the provider.
    virtual TCluster* Execute();

    // Fills PointDistances with the upper triangle of point distances (i < j).
    void CalcPointDistances();
    // The distance between two nodes under Linkage, over their direct children only.
    float ClusterDistance(TCluster* A, TCluster* B);

    static bool IsUnclustered(const TCluster* Cluster) { return Cluster->Unclustered(); }
    // The Davies-Bouldin and Dunn indices of the top-level clusters under ARoot.
    // Progress, when given, hears rows of distances done from any of the run's threads (one
    // at a time) and may stop it: EClusteringCancelled.
    static TClusterIndices CalcIndices(TClusterProvider* AProvider, const TCluster* ARoot,
                                       const TClusteringProgress* Progress = nullptr);

    // Only hierarchical clustering reads it.
    static constexpr TLinkageMethod DefaultLinkage = lmNone;
    TLinkageMethod Linkage() const { return FLinkage; }
    void SetLinkage(TLinkageMethod Value) { FLinkage = Value; }
    TClusterProvider* Provider() const { return FProvider; }
    // The number of points of the last run; after a hierarchical run, of top-level nodes.
    int Count() const { return FCount; }
    // Count × Count distances, row-major, filled only for i < j; empty except while
    // quality-threshold clustering prepares its run.
    const std::vector<float>& PointDistances() const { return FPointDistances; }
    // The root of the result tree; owned, reused by every run, its record kept.
    TCluster* Root() const { return FRoot.get(); }

    // The callback a run reports to and checks for a stop (not owned; null for none).
    void SetProgress(const TClusteringProgress* Value) { FProgress = Value; }

protected:
    // The frame of every algorithm's Execute: the base preparation, then Run when there are
    // points. A failed allocation inside Run becomes the memory error with the root left
    // empty; Run releases its own working data on the way out.
    template <class F> TCluster* ExecuteRun(F&& Run)
    {
        TBaseClustering::Execute();
        if (FProvider->ConcurrentDistances())
            StartThreadTeam();
        // A run may count its top-level nodes down in Count: the message names the input's.
        const int points = FCount;
        if (points > 0) {
            try {
                Run();
            } catch (const std::bad_alloc&) {
                RaiseOutOfMemory(points);
            } catch (const EClusteringCancelled&) {
                FRoot->Clear();
                throw;
            }
        }
        return FRoot.get();
    }
    // Tells the progress callback Done of Total; raises EClusteringCancelled when it asks
    // the run to stop. Without a callback it is one test of a pointer.
    void Progress(std::int64_t Done, std::int64_t Total) const
    {
        if (FProgress && FProgress->Step && !FProgress->Step(FProgress->Context, Done, Total))
            throw EClusteringCancelled();
    }
    // Turns a failed allocation during a run of Points points into an Exception; the root is
    // left empty.
    [[noreturn]] void RaiseOutOfMemory(int Points);
    // The sum over Node's direct children of the squared distance to its record (0 without
    // children), summed in child order. Measures through the run's Ward buffers.
    double SumOfSquares(const TCluster* Node);
    // Ward's increase of the sum of squares when A and B are joined (neither a leaf pair).
    // Sums, when given, are the sums of squares of A and B: a merged node's never change, so
    // a run may keep them instead of measuring them again.
    float WardDistance(TCluster* A, TCluster* B, const double* Sums);
    // Raises an Exception before a run allocates working data that cannot fit in this
    // machine's memory (Elements values of ElementSize bytes), so nothing is half built.
    void CheckWorkingMemory(double Elements, std::size_t ElementSize) const;

    TLinkageMethod FLinkage = DefaultLinkage;
    TClusterProvider* FProvider;
    int FCount = 0;
    std::vector<float> FPointDistances;
    std::unique_ptr<TCluster> FRoot;
    const TClusteringProgress* FProgress = nullptr;

private:
    // Ward's joined node, kept between calls; it refers to children it does not own.
    std::unique_ptr<TCluster> FWardNode;
    std::vector<PClusterPoint> FWardRecords;
    std::vector<float> FWardDistances;
};

} // namespace vorn
