// The points of the built-in data sets, as a table (a CSV input goes through reader/ straight
// into the series).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vorn {

struct TPointTable {
    int Columns = 2;                // 2 or 3
    std::vector<double> X, Y, Z;    // Z empty for two columns
    std::vector<std::string> Names; // header names of the columns; empty without a header
    int Count() const { return static_cast<int>(X.size()); }
};

// Text as a finite double with "." as decimal separator (optional sign, no blanks, no words
// such as "inf"); a value too small for a double reads as 0. False when it is no such number.
bool ParseFiniteDouble(std::string_view Text, double& Value);

} // namespace vorn
