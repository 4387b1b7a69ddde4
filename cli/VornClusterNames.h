// Command-line names of the tool's enumerations, taken from their streaming tables: the member
// name without its lower-case prefix, in lower case, words joined by '-' ("dmSquaredEuclidean"
// is "squared-euclidean", "cmKMeans" is "kmeans", "cmQT" is "qt").
#pragma once

#include <string>
#include <string_view>

#include "platform/core/Classes.h"

namespace vorn {

// The name of member Ordinal.
std::string CommandName(const TEnumInfo& Info, int Ordinal);
// Every member's name joined by '|', in ordinal order.
std::string CommandNames(const TEnumInfo& Info);
// The ordinal of Name; raises Exception "unknown value 'Name' for Option (expected a|b|c)".
int ParseCommandName(const TEnumInfo& Info, const std::string& Option, std::string_view Name);

} // namespace vorn
