/*
 * Writes the settings of a chart or a series to text, reads that text into a newly made object and
 * checks the values through its getters. The chart case also writes the second object and compares
 * both texts, and the series case feeds the reader a value that must be refused.
 */
#include <gtest/gtest.h>

#include "chart/chart/VornChart.h"
#include "chart/panel/VornView3D.h"
#include "chart/series/VornSeries.h"
#include "platform/core/Classes.h"

namespace vorn {
namespace {

TEST(ChartStream, SettingsOfAStoredChartRoundTrip)
{
    TChart a(nullptr);
    a.Title().SetText("Clustering");
    a.Title().Font().SetStyle(fsBold);
    a.Legend().SetVisible(false);
    a.SetView3D(false);
    a.SetColorPaletteIndex(4);
    a.LeftWall().SetAutoHide(true);
    a.RightWall().SetVisible(true);
    a.DepthAxis().SetVisible(true);
    a.BottomAxis().SetLabelStyle(talValue);
    a.SetAxisBehind(false);
    const std::string text = WriteProperties(a);

    TChart b(nullptr);
    ReadProperties(b, text);
    EXPECT_EQ(b.Title().Text(), "Clustering");
    EXPECT_EQ(b.Title().Font().Style(), static_cast<TFontStyles>(fsBold));
    EXPECT_FALSE(b.Legend().Visible());
    EXPECT_FALSE(b.View3D());
    EXPECT_EQ(b.ColorPaletteIndex(), 4);
    // Only the index was set on a, so the palette is compared with a's own and not with a literal.
    EXPECT_EQ(b.ChartPalette(), a.ChartPalette());
    EXPECT_TRUE(b.LeftWall().AutoHide());
    EXPECT_TRUE(b.RightWall().Visible());
    EXPECT_TRUE(b.DepthAxis().Visible());
    EXPECT_EQ(b.BottomAxis().LabelStyle(), talValue);
    EXPECT_FALSE(b.AxisBehind());
    // Comparing the whole text also covers written settings that have no expectation of their own
    // above.
    EXPECT_EQ(WriteProperties(b), text);
}

TEST(ChartStream, SeriesSettingsRoundTrip)
{
    TPoint3DSeries a(nullptr);
    a.SetTitle("Series 3D");
    a.SetActive(false);
    // One call sets both sizes, which are read back separately below as HorizSize and VertSize.
    a.Pointer().SetSize(3);
    a.Pointer().SetStyle(psCircle);
    a.XValues().SetOrder(loAscending);
    a.SetTimesZOrder(2);
    const std::string text = WriteProperties(a);

    TPoint3DSeries b(nullptr);
    ReadProperties(b, text);
    EXPECT_EQ(b.Title(), "Series 3D");
    EXPECT_FALSE(b.Active());
    EXPECT_EQ(b.Pointer().HorizSize(), 3);
    EXPECT_EQ(b.Pointer().VertSize(), 3);
    EXPECT_EQ(b.Pointer().Style(), psCircle);
    EXPECT_EQ(b.XValues().Order(), loAscending);
    // The name was never set on a, so this checks that reading leaves b with the right one.
    EXPECT_EQ(b.ZValues().Name(), "Z");
    EXPECT_EQ(b.TimesZOrder(), 2);
    // A size the pointer refuses is reported, not stored.
    EXPECT_THROW(ReadProperties(b, "Pointer {\n  HorizSize = 0\n}\n"), Exception);
    // The 3 from the first reading survives the failed one.
    EXPECT_EQ(b.Pointer().HorizSize(), 3);
}

} // namespace
} // namespace vorn
