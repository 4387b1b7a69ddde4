/*
 * Parses text as a number with '.' as its decimal separator.
 */
#include "cli/VornPointTable.h"

#include "platform/core/NumberText.h"

namespace vorn {

bool ParseFiniteDouble(std::string_view Text, double& Value)
{
    return ParseFloatText(Text, '.', Value);
}

} // namespace vorn
