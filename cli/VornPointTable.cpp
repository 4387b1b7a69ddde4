#include "cli/VornPointTable.h"

#include <charconv>
#include <cmath>
#include <string_view>

#include "platform/core/SysUtils.h"

namespace vorn {

namespace {

std::vector<std::string_view> SplitFields(std::string_view Line, char Separator)
{
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (;;) {
        const auto pos = Line.find(Separator, start);
        if (pos == std::string_view::npos) {
            fields.push_back(Trim(Line.substr(start)));
            return fields;
        }
        fields.push_back(Trim(Line.substr(start, pos - start)));
        start = pos + 1;
    }
}

// A field quoted for a message, cut short so that one bad line cannot flood the terminal, its
// control bytes written as \xHH so that none of them reaches the terminal as a command.
std::string Quoted(std::string_view Field)
{
    constexpr std::size_t limit = 40;
    static const char digits[] = "0123456789ABCDEF";
    std::string s = "'";
    for (const char c : Field.substr(0, limit)) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) {
            s += "\\x";
            s += digits[u >> 4];
            s += digits[u & 0xF];
        } else {
            s += c;
        }
    }
    if (Field.size() > limit)
        s += "...";
    return s + "'";
}

} // namespace

bool ParseFiniteDouble(std::string_view Text, double& Value)
{
    if (!Text.empty() && Text.front() == '+')
        Text.remove_prefix(1);
    if (Text.empty())
        return false;
    const char* last = Text.data() + Text.size();
    double v = 0;
    auto [end, ec] = std::from_chars(Text.data(), last, v);
    if (ec == std::errc::result_out_of_range) {
        // Beyond the double range: read it wider and round it, so that a tiny value such as
        // 1e-400 becomes 0 while a huge one becomes infinite and is refused.
        long double wide = 0;
        const auto r = std::from_chars(Text.data(), last, wide);
        end = r.ptr;
        ec = r.ec;
        v = static_cast<double>(wide);
    }
    if (ec != std::errc() || end != last || !std::isfinite(v))
        return false;
    Value = v;
    return true;
}

TPointTable ReadPointsCsv(std::istream& In, const std::string& SourceName)
{
    TPointTable table;
    std::string line;
    int lineNo = 0;
    bool first = true;
    char separator = ',';
    std::size_t columns = 0;
    auto fail = [&](const std::string& What) {
        throw Exception(SourceName + ", line " + std::to_string(lineNo) + ": " + What);
    };
    while (std::getline(In, line)) {
        ++lineNo;
        std::string_view text(line);
        if (lineNo == 1 && text.starts_with("\xEF\xBB\xBF"))
            text.remove_prefix(3);
        text = Trim(text);
        if (text.empty())
            continue;
        if (first)
            separator = text.find(';') != std::string_view::npos ? ';' : ',';
        const auto fields = SplitFields(text, separator);
        if (first) {
            first = false;
            double dummy = 0;
            bool anyNumber = false;
            for (const auto f : fields)
                anyNumber = anyNumber || ParseFiniteDouble(f, dummy);
            if (fields.size() < 2 || fields.size() > 3)
                fail("found " + std::to_string(fields.size()) +
                     " field(s); 2 or 3 numeric columns are needed");
            columns = fields.size();
            table.Columns = static_cast<int>(columns);
            if (!anyNumber)
                continue; // header line
        } else if (fields.size() != columns) {
            fail("found " + std::to_string(fields.size()) + " field(s), but the first row has " +
                 std::to_string(columns));
        }
        double v[3] = {0, 0, 0};
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (!ParseFiniteDouble(fields[i], v[i]))
                fail("field " + std::to_string(i + 1) + " " + Quoted(fields[i]) +
                     " is not a finite number");
        }
        table.X.push_back(v[0]);
        table.Y.push_back(v[1]);
        if (columns == 3)
            table.Z.push_back(v[2]);
    }
    if (In.bad())
        throw Exception(SourceName + ": read error after line " + std::to_string(lineNo));
    return table;
}

} // namespace vorn
