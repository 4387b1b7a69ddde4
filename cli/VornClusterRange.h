// Choosing the number of clusters: one run per count of a range, with its figures, as a table
// and as a picture of the silhouette and the inertia against the count.
#pragma once

#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

#include "cli/VornClusterOptions.h"
#include "engine/VornClusteringSession.h"

namespace vorn {

struct TRangeRow {
    int Asked = 0;
    int Found = 0;
    // Within-cluster sum of squares: k-means' inertia, for a hierarchical result around each
    // top-level cluster's mean.
    double Inertia = 0;
    double Silhouette = 0;
    double DaviesBouldin = 0;
    double Dunn = 0;
};

// Runs the session (k-means with the options' starts and restarts, or hierarchical) once per
// count of O.ClustersRange and measures each result.
std::vector<TRangeRow> RunClusterRange(TClusteringSession& Session, const TClusterOptions& O);

// The table in the chosen format; the JSON also carries Provenance, a run of JSON members
// ("\"seed\": 1, \"settings\": {…}") put before the table.
void RangeReport(const std::vector<TRangeRow>& Rows, TOutputFormat Format,
                 const std::string& Provenance, std::ostream& Out);

// The silhouette and the inertia against the count, as a PNG of Width × Height in File.
void WriteRangeCurve(const std::vector<TRangeRow>& Rows, const std::string& File, int Width,
                     int Height);

} // namespace vorn
