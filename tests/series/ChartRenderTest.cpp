/*
 * Paints complete charts into images and compares pixels at the places the series report for their
 * points. A series joins through SetParentChart, Render lays out the axes and paints, and only
 * then do screen positions, the chart rectangle and the axis labels describe the picture. A test
 * that changes the chart has to render again before it reads them. The zoom test closes the loop
 * by turning axis values into mouse positions and checking the axis limits that result.
 */
#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <limits>

#include "chart/chart/VornChart.h"
#include "chart/panel/VornView3D.h"
#include "chart/series/VornSeries.h"
#include "platform/core/SysUtils.h"
#include "series/SeriesTestSupport.h"

namespace vorn {
namespace {

using test::PixelAt;

// Three points carry their own colour and the fourth falls back on the series colour, so the
// expected list ends in clFuchsia.
TEST(ChartRender, PointsShowTheirColoursAtTheirScreenPositions)
{
    TChart chart(nullptr);
    chart.SetView3D(false);
    chart.Title().SetText("Clustering");
    chart.Legend().SetVisible(false);
    TPointSeries s(nullptr);
    s.SetParentChart(&chart);
    s.SetSeriesColor(clFuchsia);
    s.AddPoint(1, 1, "", clRed);
    s.AddPoint(2, 4, "", clLime);
    s.AddPoint(3, 2, "", clBlue);
    s.AddPoint(4, 3); // the series colour
    const QImage image = chart.Render(320, 240);
    // Render has to settle the pending repaint; the positions read below belong to this very
    // layout.
    ASSERT_FALSE(chart.NeedsRepaint());
    const TColor expected[] = {clRed, clLime, clBlue, clFuchsia};
    for (int i = 0; i < s.PointCount(); ++i) {
        const int x = s.XScreenPos(i);
        const int y = s.YScreenPos(i);
        EXPECT_EQ(PixelAt(image, x, y), expected[i]) << "point " << i;
        // The second sample tells a filled pointer from a dot. An offset of 3 is still inside the
        // default half size of 4 and clear of the outline.
        EXPECT_EQ(PixelAt(image, x + 3, y - 3), expected[i]) << "point " << i;
    }
    // The points stay inside the chart rectangle, clear of its edges.
    const TRect r = chart.ChartRect();
    // X ascends, so points 0 and 3 are the leftmost and rightmost. Point 1 has the highest Y (4)
    // and point 0 the lowest (1), which makes them the top and bottom ones.
    EXPECT_GT(s.XScreenPos(0) - s.Pointer().HorizSize(), r.Left);
    EXPECT_LT(s.XScreenPos(3) + s.Pointer().HorizSize(), r.Right);
    EXPECT_GT(s.YScreenPos(1) - s.Pointer().VertSize(), r.Top);
    EXPECT_LT(s.YScreenPos(0) + s.Pointer().VertSize(), r.Bottom);
}

// The inactive series still reports a screen position, here the middle of the 0 to 10 range. No
// point of the other series lies there, so lime at that pixel could only come from the inactive
// one.
TEST(ChartRender, InactiveSeriesAndHiddenPointersAreNotDrawn)
{
    TChart chart(nullptr);
    chart.SetView3D(false);
    TPointSeries shown(nullptr), hidden(nullptr);
    shown.SetParentChart(&chart);
    hidden.SetParentChart(&chart);
    shown.AddPoint(0, 0, "", clRed);
    shown.AddPoint(10, 10, "", clRed);
    hidden.AddPoint(5, 5, "", clLime);
    hidden.SetActive(false);
    QImage image = chart.Render(200, 200);
    EXPECT_NE(PixelAt(image, hidden.XScreenPos(0), hidden.YScreenPos(0)), clLime);
    shown.Pointer().SetVisible(false);
    image = chart.Render(200, 200);
    // The positions are asked for again after the second render, since hiding the pointers may
    // move the layout.
    EXPECT_NE(PixelAt(image, shown.XScreenPos(0), shown.YScreenPos(0)), clRed);
}

// Works out where each 3D point should appear by sending its screen position and depth through the
// canvas projection that the render left in place.
TEST(ChartRender, ThreeDimensionalPointsDrawAtTheirDepth)
{
    TChart chart(nullptr);
    chart.SetView3D(true);
    chart.Legend().SetVisible(false);
    chart.DepthAxis().SetVisible(true);
    TPoint3DSeries s(nullptr);
    s.SetParentChart(&chart);
    s.Pointer().SetDepth(4);
    s.AddPoint3D(1, 1, 0, "", clRed);
    s.AddPoint3D(2, 3, 5, "", clLime);
    s.AddPoint3D(3, 2, 10, "", clBlue);
    const QImage image = chart.Render(400, 300);
    // Without real depth the axis checks below would hold trivially, as both ends would be 0.
    ASSERT_GT(chart.Width3D(), 0);
    // Four rows: the 3D series asks for TimesZOrder (3) extra ones.
    EXPECT_EQ(chart.DepthAxis().ValueToScreen(0), 0);
    // The points' Z values run from 0 to 10 and the depth axis adds no margin, so 10 lands exactly
    // on the far side of the chart.
    EXPECT_EQ(chart.DepthAxis().ValueToScreen(10), chart.Width3D());
    const TColor expected[] = {clRed, clLime, clBlue};
    for (int i = 0; i < s.PointCount(); ++i) {
        // A pointer depth of 4 reaches 4 either way from the point's own Z, so subtracting 4
        // samples the front face, which hides the rest of the box.
        const int z = chart.DepthAxis().ValueToScreen(s.ZValues().ValueAt(i)) - 4;
        const TPoint p = chart.Canvas().ProjectPoint(s.XScreenPos(i), s.YScreenPos(i), z);
        EXPECT_EQ(PixelAt(image, p.X, p.Y), expected[i]) << "point " << i;
    }
}

// Feeds in values that break ordinary range arithmetic (NaN, both infinities and magnitudes whose
// spread is enormous) and sizes down to nothing. The image must still come back in exactly the
// size asked for.
TEST(ChartRender, AnySizeAndAnyValuesPaintWithoutHarm)
{
    TChart chart(nullptr);
    TPoint3DSeries s3(nullptr);
    TPointSeries s2(nullptr);
    s3.SetParentChart(&chart);
    s2.SetParentChart(&chart);
    const double inf = std::numeric_limits<double>::infinity();
    s2.AddPoint(std::nan(""), 1);
    s2.AddPoint(inf, -inf);
    s2.AddPoint(1e300, -1e300);
    s3.AddPoint3D(0, 0, std::nan(""));
    s3.AddPoint3D(1, 1, 1);
    // After this call X holds three values while Y and Z hold two.
    s3.XValues().AddValue(7); // lists out of step: only complete points are drawn
    for (bool in3D : {false, true}) {
        chart.SetView3D(in3D);
        // An empty image, a single pixel, two extreme strips and a normal size, each with and
        // without 3D.
        for (auto [w, h] : {std::pair{0, 0}, {1, 1}, {3, 500}, {800, 2}, {640, 480}}) {
            const QImage image = chart.Render(w, h);
            EXPECT_EQ(image.width(), w);
            EXPECT_EQ(image.height(), h);
        }
    }
}

TEST(ChartRender, TenThousandPointsPaint)
{
    TChart chart(nullptr);
    chart.SetView3D(false);
    TPointSeries s(nullptr);
    s.SetParentChart(&chart);
    // The batch holds back the notifications for single points until the end.
    s.BeginBatch();
    for (int i = 0; i < 10000; ++i)
        s.AddPoint(i % 100, i / 100, "", i % 2 ? clRed : clBlue);
    s.EndBatch();
    const QImage image = chart.Render(640, 480);
    // The colour follows the parity of i, which is also the parity of X. Sorting by X puts the
    // last index in the column X = 99, and that whole column is red, so the check does not depend
    // on how equal X values are ordered.
    EXPECT_EQ(PixelAt(image, s.XScreenPos(9999), s.YScreenPos(9999)), clRed);
}

TEST(ChartRender, ZoomByDraggingAndUndo)
{
    TChart chart(nullptr);
    chart.SetView3D(false);
    TPointSeries s(nullptr);
    s.SetParentChart(&chart);
    for (int i = 0; i <= 10; ++i)
        s.AddPoint(i, i);
    chart.Render(400, 300);
    // Screen Y grows downwards, so value 6 gives the upper edge and value 2 the lower. The drag
    // then runs from top left to bottom right, the direction that zooms in.
    const int x0 = s.XValueToScreen(2), x1 = s.XValueToScreen(6);
    const int y0 = s.YValueToScreen(6), y1 = s.YValueToScreen(2);
    chart.MouseDown(mbLeft, 0, x0, y0);
    chart.MouseMove(0, x1, y1);
    chart.MouseUp(mbLeft, 0, x1, y1);
    EXPECT_FALSE(chart.BottomAxis().Automatic());
    // The drag corners are whole pixels, so the limits come back with a small rounding error and
    // not as exactly 2 and 6.
    EXPECT_NEAR(chart.BottomAxis().Minimum(), 2, 0.05);
    EXPECT_NEAR(chart.BottomAxis().Maximum(), 6, 0.05);
    EXPECT_NEAR(chart.LeftAxis().Minimum(), 2, 0.05);
    chart.Render(400, 300);
    // Dragging up and to the left undoes the zoom.
    chart.MouseDown(mbLeft, 0, 200, 150);
    // The release point lies 50 pixels left of and above the press. Both axes return to automatic
    // limits, whatever the size of the drag.
    chart.MouseUp(mbLeft, 0, 150, 100);
    EXPECT_TRUE(chart.BottomAxis().Automatic());
    EXPECT_TRUE(chart.LeftAxis().Automatic());
}

// By default the axis shows the points' own texts when they have any; talValue forces numbers.
TEST(ChartRender, AxisLabelsFollowTheLabelStyle)
{
    TChart chart(nullptr);
    chart.SetView3D(false);
    TPointSeries s(nullptr);
    s.SetParentChart(&chart);
    s.AddPoint(0.5, 1, "setosa");
    s.AddPoint(1.5, 2, "virginica");
    chart.Render(400, 300);
    // Collects the labels as the axis has them now, so call it after a render that follows the
    // latest change.
    const auto texts = [&] {
        std::vector<std::string> t;
        for (const auto& l : chart.BottomAxis().Labels(chart.Canvas()))
            t.push_back(l.Text);
        return t;
    };
    EXPECT_EQ(texts(), (std::vector<std::string>{"setosa", "virginica"}));
    chart.BottomAxis().SetLabelStyle(talValue);
    chart.Render(400, 300);
    const std::vector<std::string> values = texts();
    ASSERT_GE(values.size(), 2u);
    EXPECT_EQ(std::find(values.begin(), values.end(), "setosa"), values.end());
    EXPECT_NE(std::find(values.begin(), values.end(), "1"), values.end());

    // Fractional labels take the locale's decimal separator.
    TDecimalSeparatorScope comma(',');
    chart.Render(400, 300);
    const std::vector<std::string> local = texts();
    // The points lie between 0.5 and 1.5, so there are labels with a fraction for the separator to
    // show up in.
    EXPECT_TRUE(std::any_of(local.begin(), local.end(),
                            [](const std::string& t) { return t.find(',') != std::string::npos; }));
    EXPECT_TRUE(std::none_of(local.begin(), local.end(), [](const std::string& t) {
        return t.find('.') != std::string::npos;
    }));
}

} // namespace
} // namespace vorn
