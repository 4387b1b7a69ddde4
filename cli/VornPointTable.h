// The points the batch front-end clusters: two or three coordinates per row, in input order.
#pragma once

#include <istream>
#include <string>
#include <vector>

namespace vorn {

struct TPointTable {
    int Columns = 2;             // 2 or 3
    std::vector<double> X, Y, Z; // Z empty for two columns
    int Count() const { return static_cast<int>(X.size()); }
};

// Reads CSV text: 2 or 3 numeric columns separated by commas or by semicolons (the separator
// of the first line holds for the whole file), "." as decimal separator, an optional header
// line (a first line in which no field is a number), blank lines skipped. Raises Exception
// naming SourceName and the line for a field that is not a finite number or a row with
// another number of fields than the first.
TPointTable ReadPointsCsv(std::istream& In, const std::string& SourceName);

// A field as a finite double in the C locale, or false.
bool ParseFiniteDouble(std::string_view Text, double& Value);

} // namespace vorn
