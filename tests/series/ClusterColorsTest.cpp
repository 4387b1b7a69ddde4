// Cluster colours: the CIEDE2000 difference and the colours a chart gives its clusters.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "chart/chart/VornChart.h"
#include "chart/panel/VornClusterColors.h"
#include "chart/panel/VornProcs.h"
#include "chart/panel/VornView3D.h"

namespace vorn {
namespace {

TEST(ClusterColors, DifferenceOfReferencePairs)
{
    // Worked through the formula by hand: a blue pair near the hue where the rotation term
    // matters, greys against small hues (a mean hue across 0), a large lightness step.
    struct Pair {
        TLabColor X, Y;
        double Expected;
    };
    const Pair pairs[] = {
        {{50, 2.6772, -79.7751}, {50, 0, -82.7485}, 2.0425},
        {{50, 0, 0}, {50, -1, 2}, 2.3669},
        {{50, 2.5, 0}, {50, 0, -2.5}, 4.3065},
        {{50, 2.5, 0}, {73, 25, -18}, 27.1492},
        {{60.2574, -34.0099, 36.2677}, {60.4626, -34.1751, 39.4387}, 1.2644},
        {{50, -1, 0}, {50, 1, 0}, 2.9589},
        {{100, 0, 0}, {0, 0, 0}, 100.0},
        {{90, 10, 80}, {30, -60, -40}, 75.3332},
    };
    for (const Pair& p : pairs) {
        EXPECT_NEAR(ColorDifference(p.X, p.Y), p.Expected, 5e-5) << p.Expected;
        EXPECT_NEAR(ColorDifference(p.Y, p.X), p.Expected, 5e-5) << p.Expected;
        EXPECT_EQ(ColorDifference(p.X, p.X), 0);
    }
}

TEST(ClusterColors, LabOfWhiteBlackAndRed)
{
    const TLabColor white = ColorToLab(clWhite), black = ColorToLab(clBlack);
    EXPECT_NEAR(white.L, 100, 1e-3);
    EXPECT_NEAR(white.A, 0, 1e-2);
    EXPECT_NEAR(white.B, 0, 1e-2);
    EXPECT_NEAR(black.L, 0, 1e-9);
    const TLabColor red = ColorToLab(0x0000FF);
    EXPECT_NEAR(red.L, 53.24, 0.01);
    EXPECT_NEAR(red.A, 80.09, 0.01);
    EXPECT_NEAR(red.B, 67.20, 0.01);
}

// The nearest of Colors[Index] to the earlier colours and to Others.
double Nearest(const std::vector<TColor>& Colors, std::size_t Index,
               const std::vector<TColor>& Others)
{
    double d = 1e9;
    for (std::size_t j = 0; j < Index; ++j)
        d = std::min(d, ColorDifference(Colors[Index], Colors[j]));
    for (const TColor o : Others)
        d = std::min(d, ColorDifference(Colors[Index], o));
    return d;
}

TEST(ClusterColors, FirstThirtyOnTheExamplesPaletteStayApart)
{
    TChart chart(nullptr);
    chart.SetColorPaletteIndex(4); // the example's: its eighth colour is white
    std::vector<TColor> colors;
    for (int i = 0; i < 30; ++i)
        colors.push_back(chart.ClusterColor(i));
    // The palette's own colours first, in their order, white on white passed over.
    const std::vector<TColor>& palette = chart.ChartPalette();
    ASSERT_EQ(palette.size(), 8u);
    ASSERT_EQ(palette[7], clWhite);
    for (std::size_t i = 0; i < 7; ++i)
        EXPECT_EQ(colors[i], palette[i]) << i;
    // Every generated colour keeps its distance from all before it, the background and the
    // unplaced grey; the first twenty are told apart clearly.
    for (std::size_t i = 7; i < colors.size(); ++i) {
        const double d = Nearest(colors, i, {clWhite, UnplacedPointColor});
        EXPECT_GE(d, i < 20 ? 15.0 : 10.0) << i;
    }
    // No colour is used twice among the thirty.
    std::vector<TColor> sorted = colors;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
    // Asking again gives the same colours.
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(chart.ClusterColor(i), colors[static_cast<std::size_t>(i)]);
}

TEST(ClusterColors, FollowTheBackgroundAndThePalette)
{
    TChart chart(nullptr);
    // The default palette on white: white and cream go, the rest keep their order.
    std::vector<TColor> expected;
    for (const TColor c : DefaultPalette)
        if (c != clWhite && c != 0xF0FBFF)
            expected.push_back(c);
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(chart.ClusterColor(static_cast<int>(i)), expected[i]) << i;
    EXPECT_EQ(DefaultClusterColor(4), chart.ClusterColor(4));
    // On a black back wall black goes instead, and white stays.
    chart.BackWall().SetColor(clBlack);
    EXPECT_EQ(chart.ClusterColor(4), clWhite);
    EXPECT_NE(chart.ClusterColor(15), clBlack);
    // A hidden back wall leaves the chart's own colour under the points.
    chart.BackWall().SetVisible(false);
    chart.SetColor(clBlack);
    EXPECT_EQ(chart.ClusterColor(4), clWhite);
    // A palette of one colour: the rest are generated, none of them that colour.
    chart.SetChartPalette({0x0000FF});
    EXPECT_EQ(chart.ClusterColor(0), TColor(0x0000FF));
    for (int i = 1; i < 10; ++i)
        EXPECT_GE(ColorDifference(chart.ClusterColor(i), 0x0000FF), 10) << i;
}

TEST(ClusterColors, RepeatAfterManyClusters)
{
    TClusterColors colors(std::vector<TColor>{0x0000FF, 0x00FF00}, clWhite);
    EXPECT_EQ(colors.Color(2 + 64), colors.Color(0));
    EXPECT_EQ(colors.Color(2 + 64 + 5), colors.Color(5));
    EXPECT_EQ(colors.Color(-1), colors.Color(0));
}

} // namespace
} // namespace vorn
