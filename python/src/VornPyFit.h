// One clustering fit for the Python package on the engine's clustering session: the settings
// in the package's ranges, the run (which a caller on another thread may cancel), and the views
// the session does not give: the merges of a hierarchical tree and the scores of given labels.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "engine/VornClusteringSession.h"

namespace vorn {

// The generator is the process's: whoever seeds it and draws holds this lock.
std::mutex& GeneratorLock();

struct TPySettings {
    TClusteringMethod Method = cmKMeans;
    TDistanceMethod Metric = dmEuclidean;
    float Lambda = TClusteringSession::InitialMinkowskiLambda;
    TLinkageMethod Linkage = lmNone;
    TLinkagePoints LinkagePoints = THierarchicalClustering::DefaultLinkagePoints;
    int NumClusters = TKMeansClustering::DefaultNumClusters;
    int MaxIterations = TKMeansClustering::DefaultMaxIterations;
    int MinCount = TQTClustering::DefaultMinCount;
    double MaxDiameter = TQTClustering::InitialMaxDiameter;
    // The process-wide generator's seed for k-means.
    std::uint32_t Seed = 0;
};

// Raises Exception with a message naming the setting when one is out of the package's range
// (narrower than the engine's: at least one cluster and one pass, a finite diameter).
void CheckSettings(const TPySettings& Settings);

// The merges of a hierarchical result in the order they were made: leaves are numbered by row,
// the node made by merge i is Count + i. Over all points, the run's whole history.
struct TPyMerges {
    std::vector<std::int64_t> Children; // two per merge, the lower position first
    std::vector<double> Distances;      // the linkage distance of the two parts (a Single)
    std::vector<std::int64_t> Sizes;    // points under the merged node
};

class TPyFit {
public:
    explicit TPyFit(const TPySettings& Settings);
    TPyFit(const TPyFit&) = delete;
    TPyFit& operator=(const TPyFit&) = delete;

    // Filled by the caller before Run (BeginPoints, AddPoint).
    TPointArrayProvider& Provider() { return FSession.Provider(); }
    TClusteringSession& Session() { return FSession; }

    // Runs the clustering, from any one thread at a time; EClusteringCancelled after Cancel.
    void Run();
    // Asks a run on another thread to stop at its next progress step.
    void Cancel() { FCancelled = true; }

    TPyMerges Merges();

private:
    static bool Step(void* Context, std::int64_t Done, std::int64_t Total);

    TPySettings FSettings;
    TClusteringSession FSession;
    std::atomic<bool> FCancelled{false};
};

// The engine's indices of a given partition: rows labelled 0 … K − 1 form clusters (their
// points in row order, each centre the mean of its points; labels without rows are left
// out), rows labelled −1 one group of unplaced points at the end, its centre at the origin.
struct TPyLabelScores {
    TClusterIndices Indices;
    double Silhouette = 0;
};
// Provider holds the points, with the metric set.
TPyLabelScores ScoreLabels(TPointArrayProvider& Provider, const std::vector<std::int64_t>& Labels,
                           bool Indices, bool Silhouette);

} // namespace vorn
