#include "platform/core/SysUtils.h"

#include "platform/core/NumberText.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <limits>
#include <locale>
#include <string>
#include <system_error>

namespace vorn {

std::string_view Trim(std::string_view S)
{
    constexpr std::string_view blanks = " \t\r\n";
    const auto first = S.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    return S.substr(first, S.find_last_not_of(blanks) - first + 1);
}

namespace {

char LocaleDecimalSeparator()
{
    try {
        const std::locale user("");
        const char c = std::use_facet<std::numpunct<char>>(user).decimal_point();
        return c != '\0' ? c : '.';
    } catch (...) {
        // An unknown locale name in the environment: keep the classic separator.
        return '.';
    }
}

char& Separator()
{
    static char separator = LocaleDecimalSeparator();
    return separator;
}

} // namespace

char DecimalSeparator()
{
    return Separator();
}

void SetDecimalSeparator(char Value)
{
    Separator() = Value;
}

// ---- text to number ------------------------------------------------------------------------

bool TryStrToInt(const std::string& S, int& Value)
{
    std::int64_t v = 0;
    if (!ParseIntegerText(Trim(S), std::numeric_limits<int>::min(), std::numeric_limits<int>::max(),
                          v))
        return false;
    Value = static_cast<int>(v);
    return true;
}

bool TryStrToFloat(const std::string& S, double& Value)
{
    return ParseFloatText(Trim(S), DecimalSeparator(), Value);
}

int StrToInt(const std::string& S)
{
    int v = 0;
    if (!TryStrToInt(S, v))
        throw EConvertError("'" + S + "' is not a valid integer value");
    return v;
}

double StrToFloat(const std::string& S)
{
    double v = 0;
    if (!TryStrToFloat(S, v))
        throw EConvertError("'" + S + "' is not a valid floating point value");
    return v;
}

// ---- number to text ------------------------------------------------------------------------

std::string IntToStr(std::int64_t Value)
{
    return std::to_string(Value);
}

namespace {

// NaN and the infinities as the run-time writes them; empty for a finite value.
std::string NonFiniteText(double Value)
{
    if (std::isnan(Value))
        return "NAN";
    if (std::isinf(Value))
        return Value < 0 ? "-INF" : "INF";
    return {};
}

} // namespace

std::string FloatToStr(double Value)
{
    if (!std::isfinite(Value))
        return NonFiniteText(Value);
    if (Value == 0)
        return "0"; // also for -0: a zero shows no sign
    // 15 significant digits, correctly rounded: "d.dddddddddddddde±x".
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, Value, std::chars_format::scientific, 14);
    const std::string_view sci(buf, static_cast<std::size_t>(r.ptr - buf));
    const bool negative = sci.front() == '-';
    const std::size_t first = negative ? 1 : 0;
    std::string digits;
    digits.push_back(sci[first]);
    const std::size_t e = sci.find('e');
    for (std::size_t k = first + 2; k < e; ++k)
        digits.push_back(sci[k]);
    int exponent = 0;
    std::from_chars(sci.data() + e + (sci[e + 1] == '+' ? 2 : 1), sci.data() + sci.size(),
                    exponent);
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();

    std::string out;
    if (negative)
        out.push_back('-');
    const char sep = DecimalSeparator();
    // Fixed notation from 0.0001 up to 15 integer digits, as the classic general format.
    if (exponent >= 15 || exponent < -4) {
        out.push_back(digits[0]);
        if (digits.size() > 1) {
            out.push_back(sep);
            out.append(digits, 1);
        }
        out.push_back('E');
        out.append(std::to_string(exponent));
    } else if (exponent < 0) {
        out.push_back('0');
        out.push_back(sep);
        out.append(static_cast<std::size_t>(-exponent - 1), '0');
        out.append(digits);
    } else {
        const std::size_t intDigits = static_cast<std::size_t>(exponent) + 1;
        if (digits.size() <= intDigits) {
            out.append(digits);
            out.append(intDigits - digits.size(), '0');
        } else {
            out.append(digits, 0, intDigits);
            out.push_back(sep);
            out.append(digits, intDigits);
        }
    }
    return out;
}

// Rounds the exact binary value (not a shortest decimal of it) to the pattern's decimals, an
// exact half away from zero: 2.675 is 2.67499999… and gives "2.67", 0.125 gives "0.13".
std::string FormatFloat(std::string_view Pattern, double Value)
{
    std::size_t minInt = 0, required = 0, optional = 0;
    bool point = false;
    for (char c : Pattern) {
        if (c == '.' && !point) {
            point = true;
        } else if (c == '0' && !point) {
            ++minInt;
        } else if (c == '#' && !point) {
            // An optional integer digit: the integer part is written when not zero.
        } else if (c == '0' && point && optional == 0) {
            ++required;
        } else if (c == '#' && point) {
            ++optional;
        } else {
            throw Exception("Invalid format pattern '" + std::string(Pattern) + "'");
        }
    }
    if (!std::isfinite(Value))
        return NonFiniteText(Value);

    const std::size_t decimals = required + optional;
    // Every digit of the exact value: a double has at most 1074 fractional digits.
    static constexpr int exactPrecision = 1074;
    std::string buf(400 + exactPrecision, '\0');
    const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), std::fabs(Value),
                                 std::chars_format::fixed, exactPrecision);
    buf.resize(static_cast<std::size_t>(r.ptr - buf.data()));
    const std::size_t dot = buf.find('.');
    std::string intPart = buf.substr(0, dot);
    std::string frac = buf.substr(dot + 1, decimals);
    if (buf[dot + 1 + decimals] >= '5') {
        // Carry the rounding through the fraction into the integer part.
        bool carry = true;
        for (std::size_t k = frac.size(); carry && k-- > 0;) {
            if (frac[k] == '9') {
                frac[k] = '0';
            } else {
                ++frac[k];
                carry = false;
            }
        }
        for (std::size_t k = intPart.size(); carry && k-- > 0;) {
            if (intPart[k] == '9') {
                intPart[k] = '0';
            } else {
                ++intPart[k];
                carry = false;
            }
        }
        if (carry)
            intPart.insert(intPart.begin(), '1');
    }
    const bool zero = intPart.find_first_not_of('0') == std::string::npos &&
                      frac.find_first_not_of('0') == std::string::npos;
    // Integer digits: no leading zeros, then padded to the pattern's '0' count.
    const std::size_t lead = intPart.find_first_not_of('0');
    intPart = lead == std::string::npos ? std::string() : intPart.substr(lead);
    if (intPart.size() < minInt)
        intPart.insert(0, minInt - intPart.size(), '0');
    while (frac.size() > required && frac.back() == '0')
        frac.pop_back();

    std::string out;
    if (Value < 0 && !zero)
        out.push_back('-'); // a value that rounds to zero shows no sign
    out.append(intPart);
    if (!frac.empty()) {
        out.push_back(DecimalSeparator());
        out.append(frac);
    }
    if (out.empty())
        return std::string(1, '0'); // a pattern of '#' only still shows a zero
    return out;
}

// ---- clock and messages --------------------------------------------------------------------

std::uint32_t GetTickCount()
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    return static_cast<std::uint32_t>(ms.count());
}

std::string Format(const char* Pattern, ...)
{
    va_list args;
    va_start(args, Pattern);
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, Pattern, copy);
    va_end(copy);
    std::string out;
    if (n > 0) {
        out.resize(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(out.data(), out.size(), Pattern, args);
        out.resize(static_cast<std::size_t>(n));
    }
    va_end(args);
    return out;
}

} // namespace vorn
