// One clustering fit for the Python package: the settings, the points as a provider, the run,
// and the flat views a caller reads without walking nodes (labels, centres, merges, scores).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "cli/VornClusterScores.h"
#include "engine/VornClustering.h"
#include "python/src/VornPyProvider.h"

namespace vorn {

enum class TPyMethod : std::uint8_t { KMeans, Hierarchical, QT };

struct TPySettings {
    TPyMethod Method = TPyMethod::KMeans;
    TPyMetric Metric = TPyMetric::Euclidean;
    float Lambda = 3;
    TLinkageMethod Linkage = lmNone;
    int NumClusters = TKMeansClustering::DefaultNumClusters;
    int MaxIterations = TKMeansClustering::DefaultMaxIterations;
    int MinCount = TQTClustering::DefaultMinCount;
    double MaxDiameter = TQTClustering::InitialMaxDiameter;
    // The process-wide generator's seed for k-means.
    std::uint32_t Seed = 0;
};

// Raises Exception with a message naming the setting when one is out of its range.
void CheckSettings(const TPySettings& Settings);

// The merges of a hierarchical result in the order they were made: leaves are numbered by row,
// the node made by merge i is Count + i.
struct TPyMerges {
    std::vector<std::int64_t> Children; // two per merge, the lower position first
    std::vector<double> Distances;      // the linkage distance of the two parts (a Single)
    std::vector<std::int64_t> Sizes;    // points under the merged node
};

class TPyFit {
public:
    // Takes the points; nothing runs yet.
    TPyFit(std::vector<TClusterPoint> Points, bool Is3D, const TPySettings& Settings);
    TPyFit(const TPyFit&) = delete;
    TPyFit& operator=(const TPyFit&) = delete;

    // Runs the clustering; may be called from any one thread at a time.
    void Run();

    int PointCount() const { return FCount; }
    bool Is3D() const { return FProvider.Is3D(); }
    // The position of each row's top-level cluster, −1 for a row in no cluster.
    const std::vector<int>& Labels() const { return FRows.Cluster; }
    // The centres of the top-level clusters (the group of unplaced points left out), X, Y[, Z]
    // per cluster.
    std::vector<double> Centers() const;
    int ClusterCount() const;
    // k-means: the passes made.
    int Passes() const { return FPasses; }
    double Inertia() const { return vorn::Inertia(FAlgorithm->Root()); }
    TClusterIndices Indices()
    {
        return TBaseClustering::CalcIndices(&FProvider, FAlgorithm->Root());
    }
    double Silhouette() { return vorn::Silhouette(FProvider, FRows, FAlgorithm->Root()->Count()); }
    TPyMerges Merges();

private:
    TPySettings FSettings;
    TPyArrayProvider FProvider;
    std::unique_ptr<TBaseClustering> FAlgorithm;
    int FCount;
    int FPasses = 0;
    TRowClusters FRows;
};

// The engine's indices of a given partition: rows labelled 0 … K − 1 form clusters (their
// points in row order, each centre the mean of its points; labels without rows are left
// out), rows labelled −1 one group of unplaced points at the end, its centre at the origin.
struct TPyLabelScores {
    TClusterIndices Indices;
    double Silhouette = 0;
};
TPyLabelScores ScoreLabels(std::vector<TClusterPoint> Points, bool Is3D, TPyMetric Metric,
                           float Lambda, const std::vector<std::int64_t>& Labels, bool Indices,
                           bool Silhouette);

} // namespace vorn
