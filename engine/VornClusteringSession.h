// One clustering of points, without a chart: the settings (each with its valid values beside
// it, checked in one place), the points in a point array provider, the three algorithms, the
// result tree with flat views of it, and the scores, each computed once and only when asked.
// The clustering tool, the batch front-end, the Python package and later callers all run
// through it. A session holds no process-wide state of its own: two sessions may run on two
// threads at once (the k-means seeds still come from the process-wide generator, RandSeed).
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/VornBaseClustering.h"
#include "engine/VornClusterScores.h"
#include "engine/VornDistanceMetrics.h"
#include "engine/VornHierarchicalClustering.h"
#include "engine/VornKMeansClustering.h"
#include "engine/VornPointArrayProvider.h"
#include "engine/VornQTClustering.h"
#include "platform/core/Classes.h"
#include "platform/core/SysUtils.h"

namespace vorn {

// Which algorithm Execute runs and whose result is shown.
enum TClusteringMethod : std::uint8_t { cmKMeans, cmHierarchical, cmQT };
// Member names for streaming ("cmKMeans", …).
extern const TEnumInfo ClusteringMethodInfo;

// The values an integer setting accepts, both ends included.
struct TIntRange {
    int Min;
    int Max;
    constexpr bool Contains(int Value) const { return Value >= Min && Value <= Max; }
};

// A top-level cluster's centre as flat numbers (Z is 0 for 2D points).
struct TClusterCentre {
    double X = 0;
    double Y = 0;
    double Z = 0;
};

class TClusteringSession {
public:
    // A session over a point array provider of its own, with the tool's default settings.
    TClusteringSession();
    // A session over the given provider (a derived one that loads its points elsewhere, as
    // the chart tool's series provider does); null raises Exception.
    explicit TClusteringSession(std::unique_ptr<TPointArrayProvider> AProvider);
    // Frees the results before the provider's records.
    ~TClusteringSession();
    TClusteringSession(const TClusteringSession&) = delete;
    TClusteringSession& operator=(const TClusteringSession&) = delete;

    // ---- Points

    // The provider the algorithms read; the caller may fill it directly (BeginPoints,
    // AddPoint, SetPoints, SetPoint) and then calls PointsChanged, as the trees refer to its
    // records. The session's own SetPoints do that themselves.
    TPointArrayProvider& Provider() { return *FProvider; }
    const TPointArrayProvider& Provider() const { return *FProvider; }
    // Copies Count points from three columns (Z null for 2D points).
    void SetPoints(const double* X, const double* Y, const double* Z, std::size_t Count);
    // Copies Count rows of Dimensions (2 or 3) doubles each, row after row.
    void SetPoints(const double* Rows, std::size_t Count, int Dimensions);
    // Tells the session its provider's points changed, so the results and scores it holds
    // no longer describe them: they are discarded.
    void PointsChanged();
    // The number of points and whether Z counts, as the provider holds them now.
    int PointCount() const { return static_cast<int>(FProvider->Points().size()); }
    bool Is3D() const { return FProvider->Is3D(); }

    // ---- Settings (each getter's default is the chart tool's; setters take effect at the
    // next Execute, except that a metric change also discards the scores)

    static constexpr TClusteringMethod DefaultMethod = cmKMeans;
    TClusteringMethod Method() const { return FMethod; }
    void SetMethod(TClusteringMethod Value);

    static constexpr TDistanceMethod DefaultDistance = TPointArrayProvider::DefaultDistanceMethod;
    TDistanceMethod Distance() const { return FProvider->DistanceMethod(); }
    void SetDistance(TDistanceMethod Value);

    // The Minkowski exponent: every float but 0 (and −0), which raises Exception "Minkowski
    // Lambda cannot be zero" and keeps the exponent in force. Very large or tiny exponents
    // are taken as they are.
    static constexpr float InitialMinkowskiLambda = 3;
    float MinkowskiLambda() const { return FProvider->Lambda(); }
    void SetMinkowskiLambda(float Value);
    // Raises the error SetMinkowskiLambda raises for Value, if any.
    static void CheckMinkowskiLambda(float Value);

    // Read by hierarchical clustering only; the others keep it.
    static constexpr TLinkageMethod DefaultLinkage = TBaseClustering::DefaultLinkage;
    TLinkageMethod Linkage() const { return FKMeans->Linkage(); }
    void SetLinkage(TLinkageMethod Value);

    // The cluster count of the algorithm Method uses: hierarchical clustering's for
    // cmHierarchical, k-means' for cmKMeans and also for cmQT (which uses none and keeps
    // k-means' count, as every caller has shown it). Each algorithm keeps its own count:
    // KMeans().NumClusters() and Hierarchical().NumClusters() read one directly.
    int NumClusters() const;
    void SetNumClusters(int Value);
    // The k-means counts Execute accepts; a negative one raises ERangeError "Range check
    // error: N clusters" before any point is assigned. Hierarchical clustering accepts every
    // count (0 and below merge down to one node).
    static constexpr TIntRange KMeansClustersRange{0, INT_MAX};
    static constexpr TIntRange HierarchicalClustersRange{INT_MIN, INT_MAX};

    // K-means' largest number of passes; every value is taken (below 1, one pass runs).
    static constexpr TIntRange MaxIterationsRange{INT_MIN, INT_MAX};
    int MaxIterations() const { return FKMeans->MaxIterations(); }
    void SetMaxIterations(int Value);

    // Quality threshold: the least number of neighbours of a seed, and the neighbour
    // distance limit (any double).
    static constexpr TIntRange QTMinCountRange{INT_MIN, INT_MAX};
    int QTMinCount() const { return FQT->MinCount(); }
    void SetQTMinCount(int Value);
    double QTMaxDiameter() const { return FQT->MaxDiameter(); }
    void SetQTMaxDiameter(double Value);

    // Raises the error a run would raise for the settings in force (the same messages),
    // without running anything: for a caller that wants to refuse settings before it reads
    // or loads its points.
    void Validate() const;

    // The three algorithms, for their other settings, their streaming and their own
    // figures (KMeans().Passes()). They measure through Provider().
    TKMeansClustering& KMeans() { return *FKMeans; }
    const TKMeansClustering& KMeans() const { return *FKMeans; }
    THierarchicalClustering& Hierarchical() { return *FHierarchical; }
    const THierarchicalClustering& Hierarchical() const { return *FHierarchical; }
    TQTClustering& QT() { return *FQT; }
    const TQTClustering& QT() const { return *FQT; }

    // ---- The run

    // The callback of a long run; null members (the default) cost nothing.
    const TClusteringProgress& Progress() const { return FProgress; }
    void SetProgress(const TClusteringProgress& Value) { FProgress = Value; }

    // Runs the algorithm Method selects on the provider's points and returns its root. The
    // scores and flat views of an earlier run are discarded. Errors (the root then left
    // empty): k-means' range error for a negative count (raised only when there are points,
    // as Validate's), the memory error of a run that cannot fit, EClusteringCancelled.
    TCluster* Execute();
    // Execute without asking for the tree: with LeavesOnDemand a k-means result's leaves
    // are not made.
    void Run();
    // The root of the algorithm Method selects (owned by it; never null). Its tree refers to
    // the provider's records: it is valid until the points change or the next run. A k-means
    // result waiting for its leaves gets them now.
    TCluster* Root() const;
    // The root as it stands, for its top-level clusters, their centres and flags: the
    // clusters of a k-means result waiting for its leaves have no children yet.
    const TCluster* TopLevel() const;

    // Whether k-means runs keep each cluster's points as a list of positions and make the
    // leaves only when the tree is asked for (Root, RootOf, Indices); the flat views, the
    // silhouette and the inertia never need them. For a caller that reads no tree (a report
    // of labels) on many points: a leaf costs several times its point's own size. Off, as it
    // starts; taken only on a provider whose centres are its base's means.
    bool LeavesOnDemand() const { return FKMeans->LeavesOnDemand(); }
    void SetLeavesOnDemand(bool Value) { FKMeans->SetLeavesOnDemand(Value); }
    // Empties the three results and discards the scores; the points stay.
    void ClearResults();

    // ---- Runs elsewhere (a worker thread runs a session of its own on a copy of the points)

    // Takes Source's settings: method, metric, exponent, linkage and every published
    // setting of the three algorithms. Meant for a session whose algorithms are new.
    void CopySettings(const TClusteringSession& Source);
    // The root of the given algorithm's last result (with its leaves, as Root).
    TCluster* RootOf(TClusteringMethod Method) const;
    // A copy of Source's tree whose leaves refer to the Count records at To instead of those
    // at From (the same points in the same order); every centre record copied. The records
    // at To are not read: a worker may copy for records it must not touch.
    static std::unique_ptr<TCluster> CopyResult(const TCluster& Source, const TClusterPoint* From,
                                                PClusterPoint To, std::size_t Count);
    // What a run leaves besides its tree: k-means' passes and the last pass's moves,
    // hierarchical clustering's merge history.
    struct TRunFigures {
        int Passes = 0;
        int Moves = 0;
        bool Converged = false;
        std::vector<TMergeStep> Merges;
    };
    TRunFigures RunFigures() const;
    // Result (from CopyResult, onto this session's records) becomes Method's result with
    // Figures, replacing the last one, as a run of Method here would have; the scores are
    // discarded. Result is left empty.
    void AdoptResult(TClusteringMethod Method, TCluster& Result, TRunFigures Figures);

    // ---- Flat views of the current root (computed on first use, kept until the next run)

    // The top-level clusters: every child of the root but quality threshold's group of
    // unplaced points (which comes last).
    int ClusterCount();
    // Every row's top-level cluster (its position among the root's children), −1 for a row
    // in the unplaced group or in no node at all; with the lists of those rows.
    const TRowClusters& Rows();
    // The label of every row, as Rows().Cluster.
    const std::vector<int>& Labels() { return Rows().Cluster; }
    // The number of rows in each top-level cluster, ClusterCount() of them.
    const std::vector<int>& Sizes();
    // The leaves under each of the root's children, the unplaced group's too (a pending
    // k-means result's lists' lengths): the leaves that hold a point of the provider.
    std::vector<int> NodeSizes() const;
    // The centre record of each top-level cluster (a lone point's own coordinates when the
    // node is a leaf), ClusterCount() of them.
    const std::vector<TClusterCentre>& Centres();

    // ---- Scores of the current root under the current metric (each computed once, on
    // first use, and kept until the next run, a metric change or new points)

    // Davies-Bouldin and Dunn (computed together: they share every distance).
    const TClusterIndices& Indices();
    double DaviesBouldin() { return Indices().DaviesBouldin; }
    double Dunn() { return Indices().Dunn; }
    // The mean silhouette of the clustered rows; NaN with fewer than two clusters.
    double Silhouette();
    // The three figures that measure pairs of points, together: when neither is kept yet, in
    // one pass where the result allows (IndicesAndSilhouette), else those not kept one after
    // the other; each on every core the provider allows, and kept.
    struct TQuality {
        double DaviesBouldin = 0;
        double Dunn = 0;
        double Silhouette = 0;
    };
    TQuality Quality();
    // The sum of squared Euclidean distances of the clustered rows from their cluster's
    // centre (the unplaced group left out), whatever the metric.
    double Inertia();

private:
    // Forgets the flat views and scores of the current root.
    void DiscardScores();
    // Whether the current root is a k-means result waiting for its leaves.
    bool LeavesPending() const { return FMethod == cmKMeans && FKMeans->LeavesPending(); }

    std::unique_ptr<TPointArrayProvider> FProvider;
    std::unique_ptr<THierarchicalClustering> FHierarchical;
    std::unique_ptr<TKMeansClustering> FKMeans;
    std::unique_ptr<TQTClustering> FQT;
    TClusteringMethod FMethod = DefaultMethod;
    TClusteringProgress FProgress;

    std::optional<TRowClusters> FRows;
    std::optional<std::vector<int>> FSizes;
    std::optional<std::vector<TClusterCentre>> FCentres;
    std::optional<TClusterIndices> FIndices;
    std::optional<double> FSilhouette;
    std::optional<double> FInertia;
};

} // namespace vorn
