// Run-time library services: the error base, text/number conversions that honour one
// process-wide decimal separator, the float formats and the millisecond tick count.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

namespace vorn {

// The one base of the system's errors; carries the message shown to the user.
class Exception : public std::exception {
public:
    explicit Exception(std::string Message) : FMessage(std::move(Message)) {}
    const std::string& Message() const noexcept { return FMessage; }
    const char* what() const noexcept override { return FMessage.c_str(); }

private:
    std::string FMessage;
};

// A text that is not a number of the asked kind.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// A size or index outside what fits (for instance a negative array length).
class ERangeError : public Exception {
public:
    using Exception::Exception;
};

// Text to number. Leading and trailing blanks are allowed; anything else that is not part of
// the number raises EConvertError with "'<text>' is not a valid integer value" or
// "'<text>' is not a valid floating point value". Integers are 32-bit, decimal or hexadecimal
// after "$" or "0x" (range-checked too: "$FFFFFFFF" is an error, not -1). Floats take the
// process decimal separator only, an optional exponent, no "inf"/"nan" words; a magnitude
// beyond a double is an error, one too small to represent reads as zero.
int StrToInt(const std::string& S);
double StrToFloat(const std::string& S);
bool TryStrToInt(const std::string& S, int& Value);
bool TryStrToFloat(const std::string& S, double& Value);

// The text without leading and trailing blanks (spaces, tabs, line ends).
std::string_view Trim(std::string_view S);

std::string IntToStr(std::int64_t Value);
// General format: 15 significant digits, trailing zeros dropped, scientific notation only
// for very large or very small magnitudes; the process decimal separator.
std::string FloatToStr(double Value);
// The patterns the program uses: "0.000", "0.0000", "#.00" (and any "0.0…" / "#.0…" of the
// same shape): the digits after the point are exact and rounded; '0' before it keeps at
// least one digit there, '#' drops a lone zero (0.5 gives ".50").
std::string FormatFloat(std::string_view Pattern, double Value);

// The process-wide decimal separator; it starts as the user's locale's.
char DecimalSeparator();
void SetDecimalSeparator(char Separator);

// Sets the decimal separator for its lifetime and restores the previous one.
class TDecimalSeparatorScope {
public:
    explicit TDecimalSeparatorScope(char Separator) : FSaved(DecimalSeparator())
    {
        SetDecimalSeparator(Separator);
    }
    ~TDecimalSeparatorScope() { SetDecimalSeparator(FSaved); }
    TDecimalSeparatorScope(const TDecimalSeparatorScope&) = delete;
    TDecimalSeparatorScope& operator=(const TDecimalSeparatorScope&) = delete;

private:
    char FSaved;
};

// Milliseconds since an arbitrary start, wrapping at 2^32; take differences modulo 2^32.
std::uint32_t GetTickCount();

// printf-style formatting of a message pattern ("3D effect percent must be between %d and %d").
std::string Format(const char* Pattern, ...) __attribute__((format(printf, 1, 2)));

} // namespace vorn
