// The data sets the window and the front-end share: the built-in iris lines, their parsing,
// the column mappings and the random clouds' draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "data/VornDataSets.h"
#include "platform/core/SysUtils.h"
#include "platform/core/System.h"

namespace {

using namespace vorn;

TEST(IrisData, HoldsFishersFlowersInTheirOrder)
{
    const std::vector<TIrisFlower>& f = IrisFlowers();
    ASSERT_EQ(f.size(), 150u);
    for (int i = 0; i < 150; ++i)
        EXPECT_EQ(f[i].Species, i < 50    ? "Iris-setosa"
                                : i < 100 ? "Iris-versicolor"
                                          : "Iris-virginica")
            << i;
    const std::string_view lines = IrisLines();
    // The text starts and ends with whole lines of 28 and 31 characters, line feed included, so
    // the last line must be closed by one too.
    EXPECT_EQ(lines.substr(0, 28), "5.1,3.5,1.4,0.2,Iris-setosa\n");
    EXPECT_EQ(lines.substr(lines.size() - 31), "5.9,3.0,5.1,1.8,Iris-virginica\n");
    const auto measures = [](const TIrisFlower& F) {
        return std::vector<double>(F.Measures, F.Measures + 4);
    };
    // Copies of this data set in circulation differ in the 35th and 38th flower; these two rows
    // fix the readings held here.
    EXPECT_EQ(measures(f[34]), (std::vector<double>{4.9, 3.1, 1.5, 0.2}));
    EXPECT_EQ(measures(f[37]), (std::vector<double>{4.9, 3.6, 1.4, 0.1}));
    const double low[4] = {4.3, 2.0, 1.0, 0.1}, high[4] = {7.9, 4.4, 6.9, 2.5};
    for (int k = 0; k < 4; ++k) {
        double lo = f[0].Measures[k], hi = lo;
        for (const TIrisFlower& x : f) {
            lo = std::min(lo, x.Measures[k]);
            hi = std::max(hi, x.Measures[k]);
        }
        EXPECT_EQ(lo, low[k]) << k;
        EXPECT_EQ(hi, high[k]) << k;
    }
}

TEST(IrisData, NumbersAreTheRunTimeConversionsOfTheLinesWithADot)
{
    // StrToFloat goes by the process separator while the lines are written with a dot; under a
    // comma 5.1 would be refused.
    const TDecimalSeparatorScope dot('.');
    const std::vector<TIrisFlower> f = ParseIrisLines(IrisLines());
    std::string_view rest = IrisLines();
    for (const TIrisFlower& flower : f) {
        const std::string line(rest.substr(0, rest.find('\n')));
        // One more than the line's length removes the line feed as well. After the four measures,
        // at points just past the fourth comma, where the species begins.
        rest.remove_prefix(line.size() + 1);
        std::size_t at = 0;
        for (double v : flower.Measures) {
            const std::size_t comma = line.find(',', at);
            EXPECT_EQ(v, StrToFloat(line.substr(at, comma - at))) << line;
            at = comma + 1;
        }
        EXPECT_EQ(flower.Species, line.substr(at)) << line;
    }
}

TEST(IrisData, LinesParseWithTheirEndsAndBadNumbersNameTheirLine)
{
    // Three flowers from four lines: the blank line is skipped, the carriage return is not part of
    // the species, a sixth field is ignored and the last line needs no line end.
    const std::vector<TIrisFlower> f = ParseIrisLines("1,2,3,4,a\r\n\n5.5,6,7,8\n9,10,11,12,b,c");
    ASSERT_EQ(f.size(), 3u);
    EXPECT_EQ(f[0].Species, "a");
    EXPECT_EQ(f[1].Measures[0], 5.5);
    EXPECT_EQ(f[1].Species, ""); // no fifth field
    EXPECT_EQ(f[2].Measures[3], 12);
    EXPECT_EQ(f[2].Species, "b");
    const std::tuple<const char*, const char*> bad[] = {
        {"1,2,3,4,a\n1,2,x,4,a\n", "iris data, line 2: field 3 is not a number"},
        {"1,2,3\n", "iris data, line 1: field 4 is not a number"},
        {"\n\n1;2;3;4;a", "iris data, line 3: field 1 is not a number"},
        {"1,2,3,4.5.6,a", "iris data, line 1: field 4 is not a number"},
    };
    for (const auto& [text, message] : bad) {
        try {
            ParseIrisLines(text);
            ADD_FAILURE() << text;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), message);
        }
    }
}

TEST(IrisData, MappingsPickTheColumnsAndOtherNumbersMapAsTheLast)
{
    // Mappings 0 to 3 take three neighbouring columns, wrapping round after the fourth (3 gives 3,
    // 0, 1); 4 leaves out column 1, and the numbers tried outside 0 to 4 give the same.
    const std::tuple<int, int, int, int> cases[] = {{0, 0, 1, 2},  {1, 1, 2, 3}, {2, 2, 3, 0},
                                                    {3, 3, 0, 1},  {4, 0, 2, 3}, {5, 0, 2, 3},
                                                    {-1, 0, 2, 3}, {7, 0, 2, 3}};
    for (const auto& [mapping, x, y, z] : cases) {
        const TIrisMapping m = IrisMapping(mapping);
        EXPECT_EQ(std::make_tuple(m.X, m.Y, m.Z), std::make_tuple(x, y, z)) << mapping;
    }
}

TEST(RandomClouds, TheFlatCloudIsDrawnBeforeTheDeepOneAndAnEmptyOneDrawsNothing)
{
    const int n = 5;
    RandSeed(4242);
    std::vector<double> expected;
    // Two draws per flat point and three per deep point make 5n, here 10 and then 15, each giving
    // 0 to 4.995. The product is formed in long double and then narrowed, since the lists are
    // compared exactly.
    for (int i = 0; i < 5 * n; ++i)
        expected.push_back(static_cast<double>(static_cast<long double>(Random(1000)) * 0.005L));
    const int after = Random(1000000);

    RandSeed(4242);
    std::vector<double> drawn;
    DrawRandomClouds(
        n,
        [&](double X, double Y) {
            drawn.insert(drawn.end(), {X, Y});
        },
        [&](double X, double Y, double Z) {
            drawn.insert(drawn.end(), {X, Y, Z});
        });
    EXPECT_EQ(drawn, expected);
    EXPECT_EQ(Random(1000000), after); // the generator is where the two clouds leave it

    // Without a flat cloud the deep one takes the first draws.
    RandSeed(4242);
    drawn.clear();
    DrawRandomClouds(n, nullptr, [&](double X, double Y, double Z) {
        drawn.insert(drawn.end(), {X, Y, Z});
    });
    // The null function costs no draws: the deep cloud gets the first 15 numbers.
    EXPECT_EQ(drawn, std::vector<double>(expected.begin(), expected.begin() + 3 * n));

    for (int count : {0, -3}) {
        RandSeed(4242);
        int calls = 0;
        DrawRandomClouds(
            count, [&](double, double) { ++calls; }, [&](double, double, double) { ++calls; });
        EXPECT_EQ(calls, 0);
        // Counting calls is not enough: numbers drawn and thrown away would shift what follows, so
        // the next draw is compared with the first one after seeding.
        RandSeed(4242);
        const int first = Random(1000);
        RandSeed(4242);
        DrawRandomClouds(
            count, [](double, double) {}, [](double, double, double) {});
        EXPECT_EQ(Random(1000), first) << count;
    }
}

} // namespace
