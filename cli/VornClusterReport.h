// The reports of vorncluster: a text summary, JSON of the whole tree, CSV of each row's cluster.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/VornCluster.h"
#include "engine/VornClusterScores.h"
#include "engine/VornPointLinkage.h"

namespace vorn {

struct TClusterReport {
    // The result: the JSON reads the whole tree; the text its top-level clusters, their
    // centres and flags (with Sizes, their leaves need not be made).
    const TCluster* Root = nullptr;
    // The leaves under each of Root's children, when the caller knows them; else counted.
    std::vector<int> Sizes;
    int PointCount = 0;
    int Coordinates = 2; // 2 or 3: how many the text summary shows
    double ElapsedMs = 0;
    const TRowClusters* Rows = nullptr; // every row's cluster; required
    // Each point's row number in the input, when rows were left out; null when the same.
    const std::vector<std::int64_t>* InputRows = nullptr;
    // The quality indices, when they were computed.
    bool HasIndices = false;
    double DaviesBouldin = 0;
    double Dunn = 0;
    double Silhouette = 0;
    // Hierarchical: the indices measured on each cluster's points (the ones above compare its
    // direct members).
    std::optional<double> PointDaviesBouldin, PointDunn;
    // k-means only.
    std::optional<double> Inertia;
    std::optional<int> Passes;
    std::optional<bool> Converged; // the last pass moved no point
    std::optional<int> ClustersAsked;
    // Provenance for the JSON: the seed the run started from, the settings it used (names
    // and JSON values), the clustered columns' names, and with --standardize each column's
    // mean and deviation (the centres are then also given in the input's units).
    std::optional<std::uint32_t> Seed;
    std::vector<std::pair<std::string, std::string>> Settings;
    std::vector<std::string> ColumnNames;
    std::vector<double> Means, Deviations;
    // Hierarchical over all points: the whole merge history.
    const std::vector<TMergeStep>* Merges = nullptr;
    // CSV with the input: a name and PointCount values per column, each column's values
    // InputStride doubles apart.
    std::vector<std::string> InputNames;
    std::vector<const double*> InputColumns;
    std::size_t InputStride = 1;
};

// Each report is written to Out piece by piece.
// Cluster sizes and centres with 6 significant digits, then the figures.
void TextReport(const TClusterReport& Report, std::ostream& Out);
// The whole tree with exact numbers; non-finite numbers, which JSON cannot hold, are null.
void JsonReport(const TClusterReport& Report, std::ostream& Out);
// The JSON members of the run's provenance: "seed", "settings", "columns" (as far as known).
std::string ProvenanceJson(const TClusterReport& Report);
// A header line, then "row,cluster" per input row (the input columns between them when
// given): the position of the row's top-level cluster, −1 when the row is in no cluster.
void CsvReport(const TClusterReport& Report, std::ostream& Out);

} // namespace vorn
