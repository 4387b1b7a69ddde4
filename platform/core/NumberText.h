// Locale-free number text shared by the conversions and the property stream: strict parsing
// with a chosen decimal separator, and the shortest text that reads back to the same value.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vorn {

// Optional sign, then decimal digits or hexadecimal digits after "$" or "0x"; no blanks.
// False when the text is not such a number or its value lies outside [Min, Max].
bool ParseIntegerText(std::string_view S, std::int64_t Min, std::int64_t Max, std::int64_t& Value);
// Optional sign, digits with at most one Separator (at least one digit in all), optional
// exponent; no blanks, no "inf"/"nan" words. Too large a magnitude is refused; too small a
// magnitude reads as a zero of the same sign.
bool ParseFloatText(std::string_view S, char Separator, double& Value);
bool ParseFloatText(std::string_view S, char Separator, float& Value);

// The shortest text with "." that reads back to exactly Value ("0.1", "1e+20", "-2.5e-07").
std::string ShortestText(double Value);
std::string ShortestText(float Value);

} // namespace vorn
