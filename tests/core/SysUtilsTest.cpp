/*
 * Pins the conversions between text and numbers, the formatters, the decimal separator shared by
 * the whole process and the millisecond counter. The larger tests are tables of input and expected
 * result run through one loop, so a new case is usually one more row. StrToFloat, FloatToStr and
 * FormatFloat go by the shared separator, so their tests hold a TDecimalSeparatorScope while they
 * run, and a second scope nested in the first checks the comma. The two death tests ask for the
 * separator in a child process.
 */
#include "platform/core/SysUtils.h"
#include "platform/core/NumberText.h"

#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <limits>
#include <locale>
#include <string>
#include <thread>

namespace vorn {
namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

// Each row runs through the throwing and the Try form, so the two cannot drift apart in what they
// accept. The sign stands before the hex prefix: -$10 reads as minus sixteen.
TEST(StrToInt, ReadsIntegersWithBlanksSignsAndHex)
{
    const struct {
        const char* Text;
        int Value;
    } cases[] = {
        {"0", 0},
        {"42", 42},
        {" -17 ", -17},
        {"\t+5\n", 5},
        {"007", 7},
        {"2147483647", 2147483647},
        {"-2147483648", std::numeric_limits<int>::min()},
        {"$FF", 255},
        {"-$10", -16},
        {"0x7FFFFFFF", 2147483647},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StrToInt(c.Text), c.Value) << c.Text;
        int v = -99;
        EXPECT_TRUE(TryStrToInt(c.Text, v)) << c.Text;
        EXPECT_EQ(v, c.Value) << c.Text;
    }
}

TEST(StrToInt, RefusesTextThatIsNotA32BitInteger)
{
    // $FFFFFFFF fits 32 bits as a pattern, but its value is 4294967295, above 2147483647, so it is
    // refused rather than wrapped to -1. A prefix without digits, a blank inside the number and a
    // second sign are refused too.
    for (const char* text :
         {"", "   ", "2147483648", "-2147483649", "99999999999999999999", "12a", "1 2", "1.0",
          "- 1", "++1", "$", "0x", "$FFFFFFFF", "$G", "one", "+-3", "-+3"}) {
        int v = 123;
        EXPECT_FALSE(TryStrToInt(text, v)) << text;
        EXPECT_EQ(v, 123) << "a failed conversion leaves the value alone: " << text;
        try {
            StrToInt(text);
            ADD_FAILURE() << "no error for '" << text << "'";
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), std::string("'") + text + "' is not a valid integer value");
        }
    }
}

TEST(StrToFloat, ReadsTheProcessDecimalSeparatorOnly)
{
    TDecimalSeparatorScope dot('.');
    // Results are compared exactly, so the reading must be rounded to the nearest double; the rows
    // for the largest and the smallest positive double would show an error in the last bit.
    const struct {
        const char* Text;
        double Value;
    } cases[] = {
        {"5.1", 5.1},
        {" -2.5 ", -2.5},
        {".5", 0.5},
        {"5.", 5.0},
        {"1e3", 1000.0},
        {"1.5E-7", 1.5e-7},
        {"+0", 0.0},
        {"-1.25e+2", -125.0},
        {"1.7976931348623157e308", std::numeric_limits<double>::max()},
        {"4.9406564584124654e-324", std::numeric_limits<double>::denorm_min()},
        {"1e-400", 0.0},        // too small to represent: zero, not an error
        {"1e-5000", 0.0},       // also beyond the extended range
        {"-1e-99999999", -0.0}, // an exponent too long for any type
        {"123456e-5006", 0.0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StrToFloat(c.Text), c.Value) << c.Text;
    // 0.0 and -0.0 compare equal, so the table cannot see a lost sign; this line asks for the sign
    // bit itself.
    EXPECT_TRUE(std::signbit(StrToFloat("-0")));

    // Overflow is an error while underflow is not: 1e400 is refused here, 1e-400 gave zero above.
    // The names of infinity and NaN are refused as well, and under the dot a comma does not even
    // group thousands.
    for (const char* text : {"",   " ",    ".",     "5,1",    "1,000",      "inf",   "-INF", "nan",
                             "1e", "1e+",  "1e400", "-1e400", "1e99999999", "1.2.3", "0x10", "$10",
                             "e5", "5 .1", "+-3",   "-+3",    "--3",        "1e+-3"}) {
        double v = 7;
        EXPECT_FALSE(TryStrToFloat(text, v)) << text;
        EXPECT_EQ(v, 7) << text;
        try {
            StrToFloat(text);
            ADD_FAILURE() << "no error for '" << text << "'";
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(),
                      std::string("'") + text + "' is not a valid floating point value");
        }
    }

    TDecimalSeparatorScope comma(',');
    EXPECT_EQ(StrToFloat("5,1"), 5.1);
    EXPECT_EQ(StrToFloat("-,25"), -0.25);
    EXPECT_THROW(StrToFloat("5.1"), EConvertError);
}

TEST(ParseFloatText, DecidesOverflowAndUnderflowOnTheWholeExponent)
{
    // Long literals whose exponent only together with the digits' own order tells the
    // magnitude: 10^-200000 × 10^1000000 overflows, 10^200000 × 10^-1000000 underflows.
    const std::string zeros(200000, '0');
    struct Case {
        std::string Text;
        bool Accepted;
        double Value;
    };
    // Worked row: 0. followed by 200000 zeros and 25 is 25 × 10^-200002, and times 10^200001 that
    // is 2.5. A zero mantissa stays zero under a huge exponent, so the row starting 0e9 is
    // accepted where the one starting 1e9 overflows.
    const Case cases[] = {
        {"0." + zeros + "1e1000000", false, 0},  {"-0." + zeros + "1e1000000", false, 0},
        {"1" + zeros + "e-1000000", true, 0},    {"-1" + zeros + "e-1000000", true, -0.0},
        {"1" + zeros + "e-200000", true, 1},     {"0." + zeros + "25e200001", true, 2.5},
        {"0e99999999999999999999999", true, 0},  {"1e-99999999999999999999999", true, 0},
        {"1e99999999999999999999999", false, 0},
    };
    for (const Case& c : cases) {
        double v = 7;
        const bool accepted = ParseFloatText(c.Text, '.', v);
        EXPECT_EQ(accepted, c.Accepted) << c.Text.substr(0, 12) << "… of " << c.Text.size();
        if (accepted && c.Accepted) {
            EXPECT_EQ(v, c.Value);
            EXPECT_EQ(std::signbit(v), std::signbit(c.Value));
        }
        // The float form must decide alike: the accepted values are 0, 1 and 2.5, and the refused
        // ones overflow both types.
        float f = 7;
        EXPECT_EQ(ParseFloatText(c.Text, '.', f), c.Accepted);
    }
}

TEST(DecimalSeparator, ScopeRestoresThePreviousSeparator)
{
    const char before = DecimalSeparator();
    {
        TDecimalSeparatorScope outer(',');
        EXPECT_EQ(DecimalSeparator(), ',');
        {
            TDecimalSeparatorScope inner('.');
            EXPECT_EQ(DecimalSeparator(), '.');
        }
        EXPECT_EQ(DecimalSeparator(), ',');
    }
    EXPECT_EQ(DecimalSeparator(), before);
}

// The separator is taken from the environment on first use, so these run in a fresh process.
TEST(DecimalSeparatorDeathTest, StartsAsDotForAnUnknownLocale)
{
    // The threadsafe style starts the test program anew for the child. A plain fork could inherit
    // a separator that an earlier test had already caused to be read, and the setenv would come
    // too late.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv("LC_ALL", "xx_XX.NoSuchLocale", 1);
            std::exit(DecimalSeparator() == '.' ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(DecimalSeparatorDeathTest, StartsAsTheLocalesSeparator)
{
    try {
        // std::locale throws for a name the system does not know; the test is then skipped, as the
        // child could not find the comma either.
        std::locale probe("de_DE.UTF-8");
    } catch (const std::exception&) {
        GTEST_SKIP() << "no locale with a comma separator is installed (de_DE.UTF-8)";
    }
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv("LC_ALL", "de_DE.UTF-8", 1);
            std::exit(DecimalSeparator() == ',' ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(IntToStr, WritesDecimal)
{
    EXPECT_EQ(IntToStr(0), "0");
    EXPECT_EQ(IntToStr(-150), "-150");
    // The magnitude 9223372036854775808 does not fit a signed 64-bit integer, so negating first
    // and then writing the digits would overflow.
    EXPECT_EQ(IntToStr(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
}

TEST(FloatToStr, GeneralFormatWith15SignificantDigits)
{
    TDecimalSeparatorScope dot('.');
    // The exponent form is used from 1E15 up and for 1E-5, while 0.0001 stays fixed. The text need
    // not read back as the same double: 0.1 + 0.2 is slightly above 0.3 and is written as 0.3.
    const struct {
        double Value;
        const char* Text;
    } cases[] = {
        {0.0, "0"},
        {-0.0, "0"},
        {1.0, "1"},
        {-2.5, "-2.5"},
        {100.0, "100"},
        {0.1, "0.1"},
        {0.1 + 0.2, "0.3"},
        {1.0 / 3.0, "0.333333333333333"},
        {2.0 / 3.0, "0.666666666666667"},
        {-123.456, "-123.456"},
        {123456789012345.0, "123456789012345"},
        {999999999999999.9, "1E15"}, // rounding to 15 digits reaches the exponent form
        {1e15, "1E15"},
        {1234567890123456.0, "1.23456789012346E15"},
        {123456789012345678.0, "1.23456789012346E17"},
        {-1.5e300, "-1.5E300"},
        {0.0001, "0.0001"},
        {0.00012345, "0.00012345"},
        {0.00001, "1E-5"},
        {1.5e-7, "1.5E-7"},
        {std::numeric_limits<double>::denorm_min(), "4.94065645841247E-324"},
        {NaN, "NAN"},
        {Inf, "INF"},
        {-Inf, "-INF"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FloatToStr(c.Value), c.Text) << c.Text;

    TDecimalSeparatorScope comma(',');
    EXPECT_EQ(FloatToStr(2.5), "2,5");
    EXPECT_EQ(FloatToStr(1.5e-7), "1,5E-7");
    EXPECT_EQ(FloatToStr(0.0001), "0,0001");
}

TEST(FormatFloat, FixedDecimalPatterns)
{
    TDecimalSeparatorScope dot('.');
    // A 0 in the pattern forces a digit and a # leaves out a zero, hence .50 against 0.333, though
    // #.## still shows zero as 0. Rounding goes by the double's exact value, carries into the
    // whole part (9.9996 gives 10.000) and drops the sign of a result that rounds to zero. NaN and
    // the infinities ignore the pattern.
    const struct {
        const char* Pattern;
        double Value;
        const char* Text;
    } cases[] = {
        {"#.00", 5.1, "5.10"},
        {"#.00", 0.5, ".50"},
        {"#.00", 0.0, ".00"},
        {"#.00", -0.25, "-.25"},
        {"#.00", 0.996, "1.00"},
        {"#.00", -0.004, ".00"},     // rounds to zero: no sign
        {"#.00", -12.345, "-12.35"}, // 12.3450000000000006394884621841 rounds up
        {"0.000", -0.0004, "0.000"},
        {"0.000", -0.0, "0.000"},
        {"0.000", 1.0 / 3.0, "0.333"},
        {"0.000", 9.9996, "10.000"},
        {"0.000", 0.0005, "0.001"}, // 0.000500000000000000010408…
        {"0.0000", 2.0 / 3.0, "0.6667"},
        {"0.0000", -1234.5, "-1234.5000"},
        {"0.00", 2.675, "2.67"}, // the double is 2.67499999999999982236…
        {"0.00", 0.125, "0.13"}, // an exact half goes away from zero
        {"0.00", -0.125, "-0.13"},
        {"0", 2.5, "3"},
        {"0.000", 1e20, "100000000000000000000.000"},
        {"0.000", std::numeric_limits<double>::denorm_min(), "0.000"},
        {"0.0#", 1.5, "1.5"},
        {"0.0#", 1.25, "1.25"},
        {"#.##", 0.0, "0"},
        {"0.000", NaN, "NAN"},
        {"#.00", Inf, "INF"},
        {"#.00", -Inf, "-INF"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatFloat(c.Pattern, c.Value), c.Text) << c.Pattern << " of " << c.Text;

    TDecimalSeparatorScope comma(',');
    EXPECT_EQ(FormatFloat("#.00", 0.5), ",50");
    EXPECT_EQ(FormatFloat("0.000", 1.5), "1,500");
}

TEST(FormatFloat, RefusesAPatternItCannotFollow)
{
    EXPECT_THROW(FormatFloat("0.0x", 1.0), Exception);
    EXPECT_THROW(FormatFloat("0.00.0", 1.0), Exception);
}

TEST(Format, PrintfStyleOfAnyLength)
{
    EXPECT_EQ(Format("3D effect percent must be between %d and %d", 1, 100),
              "3D effect percent must be between 1 and 100");
    // 5000 characters are more than a modest fixed buffer holds, so the result must be sized by
    // the formatted length.
    const std::string longText(5000, 'x');
    EXPECT_EQ(Format("<%s>", longText.c_str()), "<" + longText + ">");
    EXPECT_EQ(Format("%s", ""), "");
}

TEST(GetTickCount, CountsMilliseconds)
{
    const std::uint32_t t0 = GetTickCount();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // Unsigned subtraction stays right when the counter wraps between the readings: from
    // 4294967290 to 24 it gives 30.
    const std::uint32_t elapsed = GetTickCount() - t0; // modulo 2^32
    EXPECT_GE(elapsed, 30u);
    EXPECT_LT(elapsed, 60000u);
}

} // namespace
} // namespace vorn
