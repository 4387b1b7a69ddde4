#include "platform/core/NumberText.h"

#include <charconv>
#include <limits>
#include <system_error>

namespace vorn {

namespace {

bool IsDigit(char C)
{
    return C >= '0' && C <= '9';
}

int HexDigit(char C)
{
    if (C >= '0' && C <= '9')
        return C - '0';
    if (C >= 'a' && C <= 'f')
        return C - 'a' + 10;
    if (C >= 'A' && C <= 'F')
        return C - 'A' + 10;
    return -1;
}

template <class F> bool ParseFloatT(std::string_view S, char Separator, F& Value)
{
    std::string text;
    text.reserve(S.size());
    std::size_t i = 0;
    if (i < S.size() && (S[i] == '+' || S[i] == '-')) {
        if (S[i] == '-')
            text.push_back('-');
        ++i;
    }
    const bool negative = !text.empty();
    long long digits = 0;
    bool nonzero = false;
    // Decimal order of the first non-zero digit: tells an overflow from an underflow.
    long long magnitude = 0;
    bool point = false;
    for (; i < S.size(); ++i) {
        const char c = S[i];
        if (IsDigit(c)) {
            ++digits;
            if (c != '0')
                nonzero = true;
            if (!point && nonzero)
                ++magnitude;
            else if (point && !nonzero)
                --magnitude;
            text.push_back(c);
        } else if (c == Separator && !point) {
            point = true;
            text.push_back('.');
        } else {
            break;
        }
    }
    if (digits == 0)
        return false;
    if (i < S.size() && (S[i] == 'e' || S[i] == 'E')) {
        text.push_back('e');
        ++i;
        bool expNegative = false;
        if (i < S.size() && (S[i] == '+' || S[i] == '-')) {
            expNegative = S[i] == '-';
            text.push_back(S[i]);
            ++i;
        }
        // Saturates far beyond any order the digits can give (they are fewer than this), so
        // the sum with the digits' order keeps its true sign.
        constexpr long long saturated = 1'000'000'000'000'000'000LL;
        long long exponent = 0;
        int expDigits = 0;
        for (; i < S.size() && IsDigit(S[i]); ++i) {
            ++expDigits;
            if (exponent < saturated / 10)
                exponent = exponent * 10 + (S[i] - '0');
            text.push_back(S[i]);
        }
        if (expDigits == 0)
            return false;
        magnitude += expNegative ? -exponent : exponent;
    }
    if (i != S.size())
        return false;
    F v{};
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    if (r.ptr != text.data() + text.size())
        return false;
    if (r.ec == std::errc::result_out_of_range) {
        if (magnitude > 0)
            return false;
        v = negative ? -F(0) : F(0);
    } else if (r.ec != std::errc()) {
        return false;
    }
    Value = v;
    return true;
}

template <class F> std::string Shortest(F Value)
{
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, Value);
    return std::string(buf, r.ptr);
}

} // namespace

// Integer text: optional sign, then decimal digits, or hexadecimal after "$" or "0x" (as the
// platform's conversion accepts them). The value must fit in [Min, Max]; a hexadecimal text is
// range-checked like a decimal one, so "$FFFFFFFF" is out of the 32-bit range instead of -1.
bool ParseIntegerText(std::string_view S, std::int64_t Min, std::int64_t Max, std::int64_t& Value)
{
    if (S.empty())
        return false;
    bool negative = false;
    if (S.front() == '+' || S.front() == '-') {
        negative = S.front() == '-';
        S.remove_prefix(1);
    }
    int base = 10;
    if (!S.empty() && S.front() == '$') {
        base = 16;
        S.remove_prefix(1);
    } else if (S.size() > 1 && S[0] == '0' && (S[1] == 'x' || S[1] == 'X')) {
        base = 16;
        S.remove_prefix(2);
    }
    if (S.empty())
        return false;
    // Magnitudes beyond this are out of every range we are asked for.
    constexpr std::uint64_t limit = std::uint64_t(1) << 63;
    std::uint64_t magnitude = 0;
    for (char c : S) {
        const int d = base == 10 ? (IsDigit(c) ? c - '0' : -1) : HexDigit(c);
        if (d < 0)
            return false;
        if (magnitude > (limit - static_cast<std::uint64_t>(d)) / static_cast<std::uint64_t>(base))
            return false;
        magnitude = magnitude * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(d);
    }
    std::int64_t v = 0;
    if (negative)
        v = magnitude == limit ? std::numeric_limits<std::int64_t>::min()
                               : -static_cast<std::int64_t>(magnitude);
    else if (magnitude < limit)
        v = static_cast<std::int64_t>(magnitude);
    else
        return false;
    if (v < Min || v > Max)
        return false;
    Value = v;
    return true;
}

// Float text: optional sign, digits with at most one Separator among or around them (at least
// one digit in all), then an optional exponent "E"/"e", optional sign, digits. Words such as
// "inf" or "nan" are not numbers. A magnitude too large for a double is an error; one too small
// reads as zero of the same sign.
bool ParseFloatText(std::string_view S, char Separator, double& Value)
{
    return ParseFloatT(S, Separator, Value);
}

bool ParseFloatText(std::string_view S, char Separator, float& Value)
{
    return ParseFloatT(S, Separator, Value);
}

std::string ShortestText(double Value)
{
    return Shortest(Value);
}
std::string ShortestText(float Value)
{
    return Shortest(Value);
}

} // namespace vorn
