// The points of the built-in data sets, as a table (a CSV input goes through reader/ straight
// into the series).
#pragma once

#include <string>
#include <vector>

namespace vorn {

struct TPointTable {
    int Columns = 2;                // 2 or 3
    std::vector<double> X, Y, Z;    // Z empty for two columns
    std::vector<std::string> Names; // header names of the columns; empty without a header
    int Count() const { return static_cast<int>(X.size()); }
};

} // namespace vorn
