/*
 * Turns enumeration member names into command-line words and back. CommandName makes one word,
 * CommandNames joins them for messages, and ParseCommandName converts every candidate in turn
 * until one equals the given text, so accepted and printed spellings cannot differ.
 */
#include "cli/VornClusterNames.h"

#include "platform/core/SysUtils.h"

namespace vorn {

namespace {

bool IsLower(char C)
{
    return C >= 'a' && C <= 'z';
}
bool IsUpper(char C)
{
    return C >= 'A' && C <= 'Z';
}

} // namespace

std::string CommandName(const TEnumInfo& Info, int Ordinal)
{
    const std::string& member = Info.Names.at(static_cast<std::size_t>(Ordinal));
    std::size_t i = 0;
    while (i < member.size() && IsLower(member[i]))
        ++i; // the type prefix
    std::string name;
    // In "cmKMeans" the K at i follows a small letter too; k > i keeps it from giving "-kmeans".
    // The M follows a capital, so no hyphen there either.
    for (std::size_t k = i; k < member.size(); ++k) {
        const char c = member[k];
        // A new word starts where a capital follows a small letter ("SquaredEuclidean"); runs
        // of capitals stay one word ("KMeans", "QT").
        if (IsUpper(c) && k > i && IsLower(member[k - 1]))
            name += '-';
        name += IsUpper(c) ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return name;
}

std::string CommandNames(const TEnumInfo& Info)
{
    std::string s;
    for (std::size_t i = 0; i < Info.Names.size(); ++i) {
        if (i > 0)
            s += '|';
        s += CommandName(Info, static_cast<int>(i));
    }
    return s;
}

int ParseCommandName(const TEnumInfo& Info, const std::string& Option, std::string_view Name)
{
    // The comparison is exact: "KMeans" is refused where "kmeans" is accepted.
    for (std::size_t i = 0; i < Info.Names.size(); ++i)
        if (CommandName(Info, static_cast<int>(i)) == Name)
            return static_cast<int>(i);
    throw Exception("unknown value '" + std::string(Name) + "' for " + Option + " (expected " +
                    CommandNames(Info) + ")");
}

} // namespace vorn
