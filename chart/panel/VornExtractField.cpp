#include "chart/panel/VornExtractField.h"

namespace vorn {

std::string& FieldSeparator()
{
    static std::string separator = ";";
    return separator;
}

std::string ExtractField(std::string_view Line, int K)
{
    if (Line.empty() || K < 1)
        return {};
    const std::string& sep = FieldSeparator();
    if (!sep.empty()) {
        for (auto pos = Line.find(sep); pos != std::string_view::npos; pos = Line.find(sep)) {
            if (K == 1)
                return std::string(Line.substr(0, pos));
            // Past the whole separator, so a separator of several characters leaves none of
            // its characters in the next field.
            Line.remove_prefix(pos + sep.size());
            --K;
        }
    }
    return K == 1 ? std::string(Line) : std::string();
}

} // namespace vorn
