/*
 * Tells a number, a gap and plain text apart in one field, and makes a field fit for a message.
 * The functions keep no state; those that judge a field trim their own view of it first, so
 * callers pass it as it was read.
 */
#include "reader/VornCsvFields.h"

#include "platform/core/NumberText.h"
#include "platform/core/SysUtils.h"

namespace vorn {

bool ReadCsvNumber(std::string_view Field, TCsvDecimal Decimal, double& Value)
{
    const std::string_view t = Trim(Field);
    switch (Decimal) {
    case TCsvDecimal::Point:
        return ParseFloatText(t, '.', Value);
    case TCsvDecimal::Comma:
        return ParseFloatText(t, ',', Value);
    case TCsvDecimal::PointOrComma:
        break;
    }
    // The comma is tried only after the point has failed.
    return ParseFloatText(t, '.', Value) || ParseFloatText(t, ',', Value);
}

bool IsMissingCsvValue(std::string_view Field)
{
    const std::string_view t = Trim(Field);
    if (t.empty() || t == "NA" || t == "<NA>")
        return true;
    if (t.size() != 3 && t.size() != 4)
        return false;
    std::string_view n = t;
    // Four characters can only be a signed NaN here: -nan drops its sign and is compared as nan.
    if (n.size() == 4) {
        if (n[0] != '-' && n[0] != '+')
            return false;
        n.remove_prefix(1);
    }
    auto lower = [](char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); };
    return lower(n[0]) == 'n' && lower(n[1]) == 'a' && lower(n[2]) == 'n';
}

bool IsWholeNumberText(std::string_view Field)
{
    std::string_view t = Trim(Field);
    if (!t.empty() && (t[0] == '-' || t[0] == '+'))
        t.remove_prefix(1);
    // A sign alone, or a field of blanks, is no number.
    if (t.empty())
        return false;
    for (const char c : t)
        if (c < '0' || c > '9')
            return false;
    return true;
}

std::string QuotedCsvField(std::string_view Field)
{
    constexpr std::size_t limit = 40;
    static const char digits[] = "0123456789ABCDEF";
    std::string s = "'";
    // The limit counts bytes of the field, not of the result: byte 0x1B becomes the four
    // characters \x1B.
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

} // namespace vorn
