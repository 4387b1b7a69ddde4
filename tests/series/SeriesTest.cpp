/*
 * Checks the data side of the series and its link to the chart's axes and palette. AddPoint offers
 * the pending values to OnBeforeAdd, inserts them in list order, keeps colours and labels in step
 * and then reports the index, unless a batch is open. Colours come from the point, then from the
 * palette or the series. Screen positions come from axis mappings that the chart hands over once
 * it has been laid out. The remaining tests cover the axis arithmetic and what happens when a
 * series leaves its chart.
 */
#include <gtest/gtest.h>

#include "chart/chart/VornChart.h"
#include "chart/panel/VornProcs.h"
#include "chart/series/VornSeries.h"
#include "platform/core/SysUtils.h"
#include "series/SeriesTestSupport.h"

namespace vorn {
namespace {

using test::TCountingChart;

// The address checks show that the list collection and the named accessors give the same objects,
// not copies. The flat series sorts by X, while the 3D series keeps its points in the order they
// were added.
TEST(Series, ValueListsAndOrdersByClass)
{
    TPointSeries s2(nullptr);
    ASSERT_EQ(s2.ValueLists().Count(), 2);
    EXPECT_EQ(&s2.ValueLists()[0], &s2.XValues());
    EXPECT_EQ(s2.XValues().Order(), loAscending);
    EXPECT_EQ(s2.YValues().Order(), loNone);

    TPoint3DSeries s3(nullptr);
    ASSERT_EQ(s3.ValueLists().Count(), 3);
    EXPECT_EQ(&s3.ValueLists()[2], &s3.ZValues());
    EXPECT_EQ(s3.ZValues().Name(), "Z");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(s3.ValueLists()[i].Order(), loNone);
    EXPECT_EQ(s3.TimesZOrder(), 3);
}

TEST(Series, AddPointKeepsListsInStepWithTheSortedX)
{
    TPointSeries s(nullptr);
    // AddPoint returns the place after sorting: 3 goes to 0, then 1 goes in front of it at 0, then
    // 2 goes between them at 1.
    EXPECT_EQ(s.AddPoint(3, 30, "c", clRed), 0);
    EXPECT_EQ(s.AddPoint(1, 10, "a"), 0);
    EXPECT_EQ(s.AddPoint(2, 20), 1);
    ASSERT_EQ(s.PointCount(), 3);
    // Each Y was added as ten times its X, so a list that missed a shift would break the relation.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(s.YValues().ValueAt(i), 10 * s.XValues().ValueAt(i));
    // The red was given to the first point added and has moved with it to index 2.
    EXPECT_EQ(s.PointColor(2), clRed);
    EXPECT_EQ(s.StoredColor(0), clDefault);
    EXPECT_EQ(s.PointLabel(0), "a");
    EXPECT_EQ(s.PointLabel(1), "");
    EXPECT_EQ(s.PointLabel(2), "c");

    TPoint3DSeries s3(nullptr);
    s3.AddPoint3D(5, 6, 7);
    s3.AddPoint3D(1, 2, 3, "p", clBlue);
    // X is not sorted here, so the point with X = 5 stays in front of the one with X = 1.
    EXPECT_EQ(s3.ZValues().ValueAt(0), 7);
    EXPECT_EQ(s3.ZValues().ValueAt(1), 3);
    EXPECT_EQ(s3.XValues().ValueAt(1), 1);
}

// The colour list stays null as long as no point has a colour of its own, so callers must check
// the pointer before using it.
TEST(Series, ColorListIsMadeOnlyForARealColour)
{
    TCountingChart chart;
    TPointSeries s(nullptr);
    s.SetParentChart(&chart);
    s.AddPoint(1, 1);
    s.AddPoint(2, 2);
    EXPECT_EQ(s.ColorList(), nullptr);
    EXPECT_TRUE(s.Labels().empty());

    chart.Invalidations = 0;
    // Setting clDefault where nothing is stored is no change: it makes no list and asks for no
    // repaint.
    s.SetPointColor(1, clDefault);
    EXPECT_EQ(s.ColorList(), nullptr);
    EXPECT_EQ(chart.Invalidations, 0);

    s.AddPoint(3, 3, "", clLime);
    ASSERT_NE(s.ColorList(), nullptr);
    // The new list is filled with clDefault for the points that were there before, so its indices
    // match the points from the start.
    EXPECT_EQ(*s.ColorList(), (TColorList{clDefault, clDefault, clLime}));
    EXPECT_EQ(s.PointColor(0), s.SeriesColor());
    s.SetColorEachPoint(true);
    // With a colour for each point, those stored as clDefault take the palette colour of their
    // index. A stored colour still wins, as point 0 shows below.
    EXPECT_EQ(s.PointColor(1), chart.PaletteColor(1));

    chart.Invalidations = 0;
    s.SetPointColor(0, clFuchsia);
    EXPECT_EQ(s.PointColor(0), clFuchsia);
    EXPECT_EQ(chart.Invalidations, 1);

    s.ClearPoints();
    EXPECT_EQ(s.PointCount(), 0);
    // Clearing drops the list itself, so the next plain point starts without one.
    EXPECT_EQ(s.ColorList(), nullptr);
    s.AddPoint(1, 1);
    EXPECT_EQ(s.ColorList(), nullptr);
}

TEST(Series, PointColorWithoutChartUsesTheDefaultPalette)
{
    TPointSeries s(nullptr);
    s.AddPoint(0, 0);
    s.AddPoint(1, 1);
    s.SetColorEachPoint(true);
    EXPECT_EQ(s.PointColor(1), DefaultPalette[1]);
    // Reading past the points gives clDefault, whereas writing there throws.
    EXPECT_EQ(s.StoredColor(100), clDefault);
}

TEST(Series, SetPointColorOutsideThePointsIsRefused)
{
    TPointSeries s(nullptr);
    s.AddPoint(0, 0);
    EXPECT_THROW(s.SetPointColor(5, clRed), ERangeError);
    EXPECT_THROW(s.SetPointColor(-1, clRed), ERangeError);
    // The index is checked before the list is made, so a refused call leaves nothing behind.
    EXPECT_EQ(s.ColorList(), nullptr);
}

TEST(Series, VetoAndEvents)
{
    TPointSeries s(nullptr);
    bool allow = false;
    std::vector<int> added;
    int cleared = 0;
    // The handler reads allow by reference, so the test can switch the veto off later without
    // replacing it.
    s.OnBeforeAdd = [&](TChartSeries*) { return allow; };
    s.OnAfterAdd = [&](TChartSeries*, int Index) { added.push_back(Index); };
    s.OnClearValues = [&](TChartSeries*) { ++cleared; };

    // A veto returns −1 and must come before anything is stored, the colour and label included.
    EXPECT_EQ(s.AddPoint(1, 1, "x", clRed), -1);
    EXPECT_EQ(s.PointCount(), 0);
    EXPECT_EQ(s.ColorList(), nullptr);
    EXPECT_TRUE(s.Labels().empty());

    allow = true;
    s.AddPoint(2, 2);
    s.AddPoint(1, 1);
    // X = 1 sorts in front of X = 2, so both points are reported at index 0.
    EXPECT_EQ(added, (std::vector<int>{0, 0}));

    // Batches nest, and the inner end does not yet restore the events: the point with X = 4 is
    // still added silently. The surplus EndBatch leaves the level at 0; a negative level would
    // upset the next batch.
    s.BeginBatch();
    s.BeginBatch();
    s.AddPoint(3, 3);
    s.EndBatch();
    s.AddPoint(4, 4);
    s.EndBatch();
    s.EndBatch(); // unmatched: nothing
    EXPECT_EQ(added.size(), 2u);
    EXPECT_EQ(s.BatchLevel(), 0);
    EXPECT_EQ(s.PointCount(), 4);

    s.OnClearValues = [&](TChartSeries* Sender) {
        // Fired once everything is gone.
        EXPECT_EQ(Sender->PointCount(), 0);
        EXPECT_EQ(Sender->ColorList(), nullptr);
        EXPECT_TRUE(Sender->Labels().empty());
        ++cleared;
    };
    // The label and the colour give the handler something to find if clearing fired it too early.
    s.AddPoint(5, 5, "label", clRed);
    s.ClearPoints();
    EXPECT_EQ(cleared, 1);
}

TEST(Series, OnBeforeAddSeesThePendingValues)
{
    // The handler decides on the values of the point about to be added, Z included.
    TPoint3DSeries s(nullptr);
    s.OnBeforeAdd = [](TChartSeries* Sender) {
        // The cast holds because this handler is only ever set on a 3D series.
        const auto* s3 = static_cast<TPoint3DSeries*>(Sender);
        return Sender->XValues().PendingValue() < 10 && Sender->YValues().PendingValue() < 10 &&
               s3->ZValues().PendingValue() < 10;
    };
    EXPECT_EQ(s.AddPoint3D(1, 2, 3), 0);
    EXPECT_EQ(s.AddPoint3D(1, 2, 30, "far", clRed), -1);
    EXPECT_EQ(s.AddPoint3D(1, 20, 3), -1);
    // The two refused points took no index, so this one follows directly at 1.
    EXPECT_EQ(s.AddPoint3D(4, 5, 6), 1);
    ASSERT_EQ(s.PointCount(), 2);
    EXPECT_EQ(s.ZValues().Count(), 2);
    EXPECT_EQ(s.ZValues().ValueAt(1), 6);
    EXPECT_EQ(s.ColorList(), nullptr);
    EXPECT_TRUE(s.Labels().empty());
}

TEST(Series, ChartListenersHearActiveChangesAndBatchEnds)
{
    TCountingChart chart;
    TPointSeries s(nullptr);
    s.SetParentChart(&chart);
    std::vector<int> codes;
    const int id = chart.AddSeriesListener([&](const TVornSeriesEvent& e) {
        EXPECT_EQ(e.Series, &s);
        codes.push_back(e.Event);
    });

    chart.Invalidations = 0;
    // The series is already active, so this produces neither a code nor a repaint.
    s.SetActive(true); // unchanged
    s.SetActive(false);
    EXPECT_EQ(chart.Invalidations, 1);
    s.BeginBatch();
    s.AddPoint(1, 1);
    s.EndBatch();
    // Turning the series off gives 5 and closing the batch gives 6. The point added inside the
    // batch sends no code of its own.
    EXPECT_EQ(codes, (std::vector<int>{5, 6}));
    EXPECT_GE(chart.Invalidations, 2); // the batch's data shows at the next paint

    chart.RemoveSeriesListener(id);
    s.SetActive(true);
    // Activating again is a real change, so an unchanged count proves that the listener is gone.
    EXPECT_EQ(codes.size(), 2u);
}

// The index is taken modulo the palette's length. The default palette has 20 colours, so 41 gives
// entry 1; palette 4 has eight, so 13 gives entry 5.
TEST(Palette, WrapsAroundItsLength)
{
    TChart chart(nullptr);
    EXPECT_EQ(chart.PaletteColor(20), DefaultPalette[0]);
    EXPECT_EQ(chart.PaletteColor(3), DefaultPalette[3]);
    EXPECT_EQ(DefaultPaletteColor(41), DefaultPalette[1]);

    chart.SetColorPaletteIndex(4);
    const std::vector<TColor> four{0xFF0000, 0x0000FF, 0x00FF00, 0x00CCFF,
                                   0x404040, 0x00FFFF, 0xC000FF, 0xFFFFFF};
    EXPECT_EQ(chart.ChartPalette(), four);
    EXPECT_EQ(chart.PaletteColor(8), chart.PaletteColor(0));
    EXPECT_EQ(chart.PaletteColor(13), four[5]);

    // The count is the first index out of range. The refused call must leave both the index and
    // the colours as they were.
    EXPECT_THROW(chart.SetColorPaletteIndex(ColorPaletteCount()), ERangeError);
    EXPECT_EQ(chart.ColorPaletteIndex(), 4);
    EXPECT_EQ(chart.ChartPalette(), four);
}

TEST(Palette, AutomaticSeriesColours)
{
    TChart chart(nullptr);
    chart.SetColorPaletteIndex(4);
    TPointSeries s1(nullptr);
    TPoint3DSeries s2(nullptr);
    // The order of joining decides the automatic colours: the first series gets the first free
    // entry and the second the next.
    s1.SetParentChart(&chart);
    s2.SetParentChart(&chart);
    EXPECT_EQ(s1.SeriesColor(), 0xFF0000u); // blue
    EXPECT_EQ(s2.SeriesColor(), 0x0000FFu); // red

    // Writing the automatic colour back keeps it automatic; another colour is the series' own.
    s1.SetSeriesColor(0xFF0000);
    EXPECT_EQ(s1.OwnColor(), clDefault);
    s1.SetSeriesColor(clTeal);
    EXPECT_EQ(s1.OwnColor(), clTeal);

    // Colours like the chart's or the back wall's are skipped.
    TChart plain(nullptr);
    plain.SetChartPalette({clWhite, clSilver, clNavy});
    plain.SetColor(clSilver);
    TPointSeries s3(nullptr);
    s3.SetParentChart(&plain);
    // White and silver are ruled out by the walls and the chart colour, which leaves navy.
    EXPECT_EQ(s3.SeriesColor(), clNavy);
    plain.SetChartPalette({clWhite, clSilver});
    EXPECT_EQ(s3.SeriesColor(), clSilver); // every colour taken: the last one
    s3.SetParentChart(nullptr);

    // A new palette picks the automatic colours again, skipping colours in use.
    chart.SetColorPaletteIndex(-1);
    // The first series now has its own teal and no longer occupies an entry, so the second moves
    // up to the first colour.
    EXPECT_EQ(s2.SeriesColor(), DefaultPalette[0]);
    EXPECT_EQ(s1.SeriesColor(), clTeal);
}

// An axis with its value range and its pixel span, one value to convert and the pixel expected for
// it.
struct AxisCase {
    TAxisKind Kind;
    bool Inverted;
    double Min, Max;
    int Start, End;
    double Value;
    int Expected;
};

class AxisPosition : public ::testing::TestWithParam<AxisCase> {};

// The distance is d = (value − min) × (end − start) / (max − min), rounded with halves to even.
// For value 1 in 0 to 40 across 100 pixels, d = 2.5 gives 2.
TEST_P(AxisPosition, IsLinearWithHalvesToEven)
{
    const AxisCase& c = GetParam();
    TChartAxis axis(nullptr, c.Kind);
    axis.SetInverted(c.Inverted);
    axis.SetMinMax(c.Min, c.Max);
    axis.SetPositions(c.Start, c.End);
    // The range is calculated once limits and positions are known, and before the first
    // conversion.
    axis.CalcRange(0, 0);
    EXPECT_EQ(axis.ValueToScreen(c.Value), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Axes, AxisPosition,
    ::testing::Values(AxisCase{akHorizontal, false, 0, 10, 100, 200, 5, 150},
                      AxisCase{akHorizontal, false, 0, 40, 100, 200, 1, 102}, // d = 2.5 rounds to 2
                      AxisCase{akHorizontal, false, 0, 40, 100, 200, 3, 108}, // d = 7.5 rounds to 8
                      AxisCase{akHorizontal, true, 0, 10, 100, 200, 2, 180},  // end − d
                      AxisCase{akVertical, false, 0, 10, 20, 120, 2, 100},    // end − d
                      AxisCase{akVertical, true, 0, 10, 20, 120, 2, 40},      // start + d
                      AxisCase{akDepth, false, 0, 10, 0, 50, 4, 20},          // d alone
                      AxisCase{akDepth, true, 0, 10, 0, 50, 4, 30}, // (max − value) × scale
                      // No start offset on the depth axis, even when it does not start at 0.
                      AxisCase{akDepth, false, 0, 10, 10, 60, 4, 20},
                      AxisCase{akDepth, true, 0, 10, 10, 60, 4, 30},
                      AxisCase{akVertical, false, 0, 40, 0, 100, 1, 98}, // d = 2.5 rounds to 2
                      AxisCase{akHorizontal, false, 3, 3, 100, 200, 7,
                               150})); // empty range: the centre

TEST(Series, ScreenPositionsGoThroughTheChartAxes)
{
    TChart chart(nullptr);
    TPointSeries s(nullptr);
    s.SetParentChart(&chart);
    s.AddPoint(0, 0);
    s.AddPoint(10, 5);
    chart.Render(300, 200);
    const TRect r = chart.ChartRect();
    // The axes leave room for a whole pointer plus one pixel, 4 + 1 = 5 by default. The right and
    // bottom edges are exclusive, hence the extra −1 on those sides.
    const int margin = s.Pointer().HorizSize() + 1;
    EXPECT_EQ(s.XScreenPos(0), r.Left + margin);
    EXPECT_EQ(s.XScreenPos(1), r.Right - 1 - margin);
    EXPECT_EQ(s.YScreenPos(0), r.Bottom - 1 - (s.Pointer().VertSize() + 1));
    EXPECT_EQ(s.XValueToScreen(5), chart.BottomAxis().ValueToScreen(5));
    EXPECT_EQ(s.YValueToScreen(2.5), chart.LeftAxis().ValueToScreen(2.5));
}

// The chart hands its series the axes' mappings; a series keeps them, takes a laid-out chart's
// when it joins, and has none once it leaves.
TEST(Series, ScreenPositionsComeFromTheScalesTheChartHandsOver)
{
    TChart chart(nullptr);
    TPointSeries s(nullptr);
    s.SetParentChart(&chart);
    s.AddPoint(0, 0);
    s.AddPoint(10, 5);
    chart.Render(300, 200);
    const int x = s.XValueToScreen(5);
    EXPECT_EQ(s.HorizScale().ToPixel(5), x);
    EXPECT_EQ(s.VertScale().ToValue(s.YValueToScreen(2.5)),
              chart.LeftAxis().ScreenToValue(s.YValueToScreen(2.5)));

    TPointSeries late(nullptr);
    late.SetParentChart(&chart);
    // The series joined after the render, yet it converts at once; no further render is needed.
    EXPECT_EQ(late.XValueToScreen(5), x);

    s.SetParentChart(nullptr);
    // Without a chart there is no mapping and positions read as 0, so a caller cannot tell that
    // apart from a real 0.
    EXPECT_EQ(s.XValueToScreen(5), 0);
    EXPECT_EQ(s.YValueToScreen(2.5), 0);
}

} // namespace
} // namespace vorn

namespace vorn {
namespace {

// The chart hands its bottom axis the series whose point labels it shows; a series that goes
// takes its labels with it, and the axis gathers the remaining series' values.
TEST(Series, TheAxisLetsGoOfALabelledSeriesThatLeaves)
{
    TChart chart(nullptr);
    chart.SetView3D(false);
    TPointSeries plain(nullptr);
    plain.SetParentChart(&chart);
    plain.AddPoint(0, 0);
    plain.AddPoint(4, 2);
    {
        TPointSeries labelled(nullptr);
        labelled.SetParentChart(&chart);
        labelled.AddPoint(10, 1, "far");
        chart.Render(400, 300);
        EXPECT_EQ(chart.BottomAxis().PointLabels(), &labelled);
        // The labelled point at 10 stretches the axis, and the pointer margin pushes its end
        // beyond 10.
        EXPECT_GT(chart.BottomAxis().IMaximum(), 10);
    }
    // Checked before any new render: the axis must drop its pointer as the series goes, or asking
    // for the labels would reach a destroyed object.
    EXPECT_EQ(chart.BottomAxis().PointLabels(), nullptr);
    for (const auto& l : chart.BottomAxis().Labels(chart.Canvas()))
        EXPECT_NE(l.Text, "far");
    chart.Render(400, 300);
    // Only the values 0 to 4 are left, so the range shrinks again at the next layout.
    EXPECT_LT(chart.BottomAxis().IMaximum(), 10);
}

} // namespace
} // namespace vorn
