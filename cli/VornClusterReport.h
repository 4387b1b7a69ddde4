// The reports of vorncluster: a text summary, JSON of the whole tree, CSV of each row's cluster.
#pragma once

#include <string>

#include "engine/VornCluster.h"

namespace vorn {

struct TClusterReport {
    const TCluster* Root = nullptr;
    int PointCount = 0;
    double ElapsedMs = 0;
    double DaviesBouldin = 0;
    double Dunn = 0;
};

// The shortest text that reads back to the same double ("0.1", "1e+300", "5e-324").
std::string ShortestDouble(double Value);

std::string TextReport(const TClusterReport& Report);
// Non-finite numbers, which JSON cannot hold, are written as null.
std::string JsonReport(const TClusterReport& Report);
// "row,cluster" per input row: the position of the row's top-level cluster, empty when the
// row is in no cluster (left over by quality-threshold clustering).
std::string CsvReport(const TClusterReport& Report);

} // namespace vorn
