// A hierarchical result's merges in the two forms other tools read: scipy's linkage matrix
// (one merge a line: the two cluster numbers, the height, the size; points are 0 … n − 1, the
// cluster of line i is n + i) and Newick text with the input's row numbers as leaf names.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/VornHierarchicalClustering.h"

namespace vorn {

struct TMergeRow {
    std::int64_t A = 0, B = 0;
    double Height = 0; // the linkage distance at which the two merged
    std::int64_t Size = 0;
};

// The merges under Root, a merge after both of its parts, lower heights first. The heights
// are the linkage distances of each merged node's two parts, as the run measured them.
std::vector<TMergeRow> MergeRows(THierarchicalClustering& Clustering, const TCluster* Root,
                                 int PointCount);

// One line per merge, "A B HEIGHT SIZE", numbers numpy's loadtxt reads.
std::string LinkageMatrixText(const std::vector<TMergeRow>& Rows);

// The tree as Newick text: leaves named by InputRows (their row in the input; null for the
// point positions), branch lengths as differences of heights; several top-level clusters hang
// from one root.
std::string NewickText(const std::vector<TMergeRow>& Rows, int PointCount,
                       const std::vector<std::int64_t>* InputRows);

// Writes Text to File; raises Exception naming the option, the file and the system's reason.
void WriteTextFile(const std::string& Option, const std::string& File, const std::string& Text);

} // namespace vorn
