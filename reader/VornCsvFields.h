// What one field of a table holds: a number (with a point, a comma or either as the decimal
// separator), a gap (empty, NA, NaN), or text; and a field quoted for a message.
#pragma once

#include <string>
#include <string_view>

namespace vorn {

enum class TCsvDecimal { Point, PointOrComma, Comma };

// The field as a finite double, blanks around it allowed (R pads numbers: " 41").
bool ReadCsvNumber(std::string_view Field, TCsvDecimal Decimal, double& Value);
// Empty, NA, NaN (any case), <NA>: the marks R, pandas and numpy write for a missing value.
bool IsMissingCsvValue(std::string_view Field);
// Digits with an optional sign, blanks around allowed: a count or a year, not a measurement.
bool IsWholeNumberText(std::string_view Field);
// The field in single quotes for a message, cut short, control bytes as \xHH, so that one bad
// line can neither flood the terminal nor send it commands.
std::string QuotedCsvField(std::string_view Field);

} // namespace vorn
