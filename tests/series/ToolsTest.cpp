/*
 * Attaches tools to charts and checks what passes between them: painting events, mouse input,
 * repaint requests, and the links that must be undone when a tool, series or chart is destroyed.
 * The recording tool logs what reaches it, and the counting chart logs the repaints asked for, so
 * a test compares those logs after each step. Counters and logs also collect the calls made during
 * setup, which is why they are cleared just before the step under test. The last test covers the
 * global list of tool classes, which outlives a single test.
 */
#include <gtest/gtest.h>

#include <memory>

#include "chart/canvas/VornCanvas.h"
#include "chart/chart/VornChart.h"
#include "chart/series/VornTools.h"
#include "platform/core/Classes.h"
#include "series/SeriesTestSupport.h"

namespace vorn {
namespace {

using test::TCountingChart;
using test::TRecordingTool;

TEST(Tools, EventOrderOfOnePainting)
{
    struct Case {
        bool AxisBehind;
        std::vector<int> Order;
    };
    // AxisBehind moves only event 3: it comes right after 2 when true, and after 1 and 4 when
    // false. Event 2 stays first and 0 last in both cases.
    for (const Case& c : {Case{true, {2, 3, 1, 4, 0}}, Case{false, {2, 1, 4, 3, 0}}}) {
        TChart chart(nullptr);
        chart.SetAxisBehind(c.AxisBehind);
        TRecordingTool tool;
        tool.SetParentChart(&chart);
        chart.Render(200, 150);
        EXPECT_EQ(tool.Events, c.Order) << "AxisBehind " << c.AxisBehind;
    }
}

TEST(Tools, ChartEventsInterleaveWithToolEvents)
{
    TChart chart(nullptr);
    TRecordingTool tool;
    tool.SetParentChart(&chart);
    std::vector<std::string> seen;
    auto mark = [&](const char* Name) {
        // Name is captured by value because the parameter is gone once mark returns, while seen
        // and tool outlive the painting. The number in each entry is how many events the tool had
        // received when the handler ran.
        return [&seen, &tool, Name](TCustomAxisPanel*) {
            seen.push_back(std::string(Name) + ":" + std::to_string(tool.Events.size()));
        };
    };
    chart.OnBeforeDrawChart = mark("chart");
    chart.OnBeforeDrawAxes = mark("axes");
    chart.OnBeforeDrawSeries = mark("series");
    chart.OnAfterDraw = mark("after");
    // The count goes from 3 to 5 between the last two entries because the tool's fourth event has
    // no matching handler set here.
    chart.Render(200, 150);
    // Each handler runs right after the tool event of its step.
    EXPECT_EQ(seen, (std::vector<std::string>{"chart:1", "axes:2", "series:3", "after:5"}));
}

TEST(Tools, CanvasIsResetBeforeOnAfterDraw)
{
    TChart chart(nullptr);
    chart.SetView3D(false);
    // The expectations sit inside a handler, so without this flag the test would pass even if the
    // handler never ran.
    bool checked = false;
    // Declared outside the handler, so the pointer given to the brush stays valid for the whole
    // painting.
    TBitmap pattern;
    // What a tool leaves behind: a wide, dotted, flat-ended pen, a pattern and a bold font.
    chart.OnBeforeDrawSeries = [&](TCustomAxisPanel* c) {
        TChartPen dotted;
        dotted.SetSmallDots(true);
        dotted.SetEndStyle(esFlat);
        dotted.SetColor(clRed);
        c->Canvas().ApplyPen(dotted);
        c->Canvas().Pen().SetWidth(3);
        c->Canvas().Brush().SetBitmap(&pattern);
        c->Canvas().Brush().SetStyle(bsClear);
        c->Canvas().Font().SetStyle(fsBold);
    };
    chart.OnAfterDraw = [&](TCustomAxisPanel* c) {
        TCanvas3D& k = c->Canvas();
        EXPECT_EQ(k.Pen().Color(), clBlack);
        EXPECT_EQ(k.Pen().Width(), 1);
        EXPECT_EQ(k.Pen().Style(), psSolid);
        EXPECT_FALSE(k.PenSmallDots());
        EXPECT_EQ(k.Brush().Color(), clWhite);
        EXPECT_EQ(k.Brush().Style(), bsSolid);
        EXPECT_EQ(k.Brush().Bitmap(), nullptr);
        EXPECT_EQ(k.Font().Color(), clBlack);
        EXPECT_EQ(k.Font().Style(), 0u);
        // Size and name are compared with a new TFont, so the test does not depend on what those
        // defaults are.
        EXPECT_EQ(k.Font().Size(), TFont().Size());
        EXPECT_EQ(k.Font().Name(), TFont().Name());
        // Drawn with the canvas as the handler finds it. Leftover dots would show as gaps in the
        // pixels checked after the painting.
        k.Line(10, 3, 60, 3); // a plain solid line
        checked = true;
    };
    const QImage image = chart.Render(200, 150);
    ASSERT_TRUE(checked);
    for (int x = 10; x < 60; ++x)
        ASSERT_EQ(test::PixelAt(image, x, 3), clBlack) << "x " << x;
}

TEST(Tools, ChangesBeforeTheFrameShowInTheSamePainting)
{
    // A tool at tceBeforeDraw or the OnBeforeDrawChart handler may change what the chart
    // lays out; the layout follows them.
    TChart chart(nullptr);
    chart.SetView3D(false);
    chart.Legend().SetVisible(false);
    TPointSeries s(nullptr);
    s.SetParentChart(&chart);
    s.AddPoint(0, 0, "", clRed);
    s.AddPoint(10, 10, "", clRed);
    // The points reach only 10, so an axis maximum of 20 can come only from this handler.
    chart.OnBeforeDrawChart = [](TCustomAxisPanel* c) {
        c->BottomAxis().SetMinMax(0, 20);
        c->LeftAxis().SetMinMax(0, 20);
    };
    const QImage image = chart.Render(300, 200);
    EXPECT_EQ(chart.BottomAxis().IMaximum(), 20);
    EXPECT_EQ(chart.LeftAxis().IMaximum(), 20);
    // The second point is at (10, 10), halfway along both axes once they end at 20. Red at its
    // computed position shows that the painting used the same scale the axes report afterwards.
    EXPECT_EQ(test::PixelAt(image, s.XScreenPos(1), s.YScreenPos(1)), clRed);
    // Pinning the same range again leaves nothing to repaint.
    chart.Render(300, 200);
    // The handler ran again in the second painting. If setting an unchanged range asked for a
    // repaint, such a handler would leave the chart needing one after every painting.
    EXPECT_FALSE(chart.NeedsRepaint());
}

TEST(Tools, InactiveToolsAreSkippedAndReactivationRepaints)
{
    TCountingChart chart;
    TRecordingTool off, on;
    off.SetParentChart(&chart);
    on.SetParentChart(&chart);
    off.SetActive(false);
    chart.Render(200, 150);
    chart.MouseLeave();
    EXPECT_TRUE(off.Events.empty());
    // Five events come from the painting and the sixth from the mouse leaving.
    ASSERT_EQ(on.Events.size(), 6u);
    EXPECT_EQ(on.Events.back(), tceMouseLeave);

    chart.Invalidations = 0;
    // The tool is already inactive, so setting the same value must not ask for a repaint.
    off.SetActive(false);
    EXPECT_EQ(chart.Invalidations, 0);
    off.SetActive(true);
    EXPECT_EQ(chart.Invalidations, 1);
}

TEST(Tools, ParentChartMovesBetweenToolsLists)
{
    TCountingChart a, b;
    TRecordingTool tool;
    tool.SetParentChart(&a);
    ASSERT_EQ(a.Tools().Count(), 1);
    a.Invalidations = 0;
    b.Invalidations = 0;

    tool.SetParentChart(&b);
    // Setting a new parent also takes the tool out of the old chart's list, so it is never in two
    // lists at once.
    EXPECT_EQ(a.Tools().Count(), 0);
    ASSERT_EQ(b.Tools().Count(), 1);
    EXPECT_EQ(b.Tools()[0], &tool);
    EXPECT_EQ(a.Invalidations, 0); // a move repaints neither chart
    EXPECT_EQ(b.Invalidations, 0);

    b.Invalidations = 0;
    tool.SetParentChart(&b); // the same chart: nothing
    EXPECT_EQ(b.Tools().Count(), 1);
    tool.SetParentChart(nullptr);
    EXPECT_EQ(b.Tools().Count(), 0);
    // Detaching to no chart repaints the one left behind, unlike a move. The single count covers
    // both calls since the reset, so setting the same chart again added nothing.
    EXPECT_EQ(b.Invalidations, 1);
}

TEST(Tools, MouseAndWheelBroadcastsStopAtTheToolThatTakesThem)
{
    using TInput = void (*)(TChart&);
    const TInput inputs[] = {[](TChart& c) { c.MouseDown(mbLeft, 0, 10, 10); },
                             [](TChart& c) { c.MouseWheel(0, 120, 10, 10); }};
    for (TInput input : inputs) {
        // Each input gets a new chart and new tools, so neither a CancelMouse flag nor a count
        // carries over from the previous input.
        TChart chart(nullptr);
        TRecordingTool off, first, second, third;
        // Tools hear input in the order they were attached. Here first is called and lets the
        // event pass, second takes it, and third is never reached.
        for (auto* t : {&off, &first, &second, &third})
            t->SetParentChart(&chart);
        off.SetActive(false);
        off.TakeMouse = true; // inactive: neither called nor stopping the others
        second.TakeMouse = true;
        input(chart);
        EXPECT_EQ(off.MouseEvents, 0);
        EXPECT_EQ(first.MouseEvents, 1);
        EXPECT_EQ(second.MouseEvents, 1);
        EXPECT_EQ(third.MouseEvents, 0);
    }
}

TEST(Tools, DestroyedSeriesDetachesItsToolThroughTheSetter)
{
    // Unowned, and with a shared owner (the owner's notification then tells the tool).
    for (bool shared : {false, true}) {
        TComponent form(nullptr);
        TComponent* owner = shared ? &form : nullptr;
        // Locals are destroyed in reverse order, so in the shared case the tool goes before the
        // form that owns it.
        auto tool = std::make_unique<TRecordingTool>(owner);
        auto* series = new TPointSeries(owner);
        tool->SetSeries(series);
        // Drops the entry made by the binding itself, so what remains comes from the destruction
        // alone.
        tool->SeriesSetterCalls.clear();
        delete series;
        EXPECT_EQ(tool->Series(), nullptr);
        // Exactly one null is expected. With a shared owner, a second notice must not call the
        // setter again.
        EXPECT_EQ(tool->SeriesSetterCalls, std::vector<TChartSeries*>{nullptr});
    }
}

TEST(Tools, DestroyedChartLeavesToolsAndSeriesDetached)
{
    // Tool and series are declared outside the inner block so that they outlive the chart.
    TRecordingTool tool;
    TPointSeries series(nullptr);
    {
        TChart chart(nullptr);
        tool.SetParentChart(&chart);
        series.SetParentChart(&chart);
        tool.SetSeries(&series);
    }
    EXPECT_EQ(tool.ParentChart(), nullptr);
    EXPECT_EQ(series.ParentChart(), nullptr);
    // The link between tool and series does not go through the chart, so it survives.
    EXPECT_EQ(tool.Series(), &series);
    // Nothing dangles: changes after the chart is gone reach no chart.
    tool.Brush().SetColor(clRed);
    series.AddPoint(1, 1);
    series.Pointer().SetSize(6);
}

TEST(Tools, DestroyedToolLeavesItsChart)
{
    TCountingChart chart;
    {
        TRecordingTool tool;
        tool.SetParentChart(&chart);
        chart.Invalidations = 0;
    }
    EXPECT_EQ(chart.Tools().Count(), 0);
    // Leaving the block destroys the tool, which removes itself from the list and asks for one
    // repaint.
    EXPECT_EQ(chart.Invalidations, 1);

    // The list's own clearing frees its tools.
    chart.Tools().Add(new TRecordingTool(nullptr));
    chart.Tools().Add(new TRecordingTool(nullptr));
    ASSERT_EQ(chart.Tools().Count(), 2);
    // Because Clear deletes the tools, those still in the list must come from new. A tool on the
    // stack would be destroyed twice.
    chart.Tools().Clear();
    EXPECT_EQ(chart.Tools().Count(), 0);
}

TEST(Tools, AssignAndDefaults)
{
    TCountingChart chart;
    TRecordingTool a, b;
    TPointSeries s(nullptr);
    a.SetParentChart(&chart);
    chart.Invalidations = 0;
    a.SetSeries(&s); // binding a series does not repaint
    EXPECT_EQ(chart.Invalidations, 0);
    // Detached again, so the checks and changes below run on a tool without a chart.
    a.SetParentChart(nullptr);
    EXPECT_TRUE(a.Active());
    EXPECT_TRUE(a.ShowInEditor());
    EXPECT_EQ(a.EditorClassName(), "TSeriesToolEditor");
    EXPECT_EQ(a.ParentChart(), nullptr);
    a.SetSeries(&s);
    a.SetActive(false);
    a.Brush().SetColor(clRed);
    a.Pen().SetWidth(3);
    a.SetTag(7);
    // Every value set on a differs from what a new tool starts with, so b can only have got it
    // through Assign.
    b.Assign(a);
    EXPECT_EQ(b.Series(), &s);
    EXPECT_FALSE(b.Active());
    EXPECT_EQ(b.Brush().Color(), clRed);
    EXPECT_EQ(b.Pen().Width(), 3);
    EXPECT_EQ(b.Tag(), 7);
}

TEST(Tools, BrushAndPenChangesRepaint)
{
    TCountingChart chart;
    TRecordingTool tool;
    tool.SetParentChart(&chart);
    chart.Invalidations = 0;
    tool.Brush().SetColor(clRed);
    tool.Pen().SetColor(clBlue);
    // Brush and pen each report their own change, one repaint apiece.
    EXPECT_EQ(chart.Invalidations, 2);
}

TEST(ToolTypes, RegisteringTwiceLeavesOneEntry)
{
    const TVornToolClass* cls = ChartToolClass<TRecordingTool>();
    // Looks for the class pointer, not its name, and reads the global list anew on each call.
    const auto count = [&] {
        return std::count(ChartToolTypes().begin(), ChartToolTypes().end(), cls);
    };
    RegisterChartTools({cls});
    // Covers both kinds of duplicate: a class already in the list and one given twice in the same
    // call.
    RegisterChartTools({cls, cls});
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(FindChartToolClass("TRecordingTool"), cls);

    // Registered by name for streaming too.
    const TClassFactory* factory = GetClass("TRecordingTool");
    ASSERT_NE(factory, nullptr);
    // Made without an owner, so the unique_ptr alone is responsible for deleting it.
    std::unique_ptr<TPersistent> made = (*factory)(nullptr);
    ASSERT_NE(dynamic_cast<TRecordingTool*>(made.get()), nullptr);

    // Takes the class off the tool list only. Its name stays registered for streaming, as the last
    // check shows, and remains so for later tests in the same process.
    UnregisterChartTools({cls});
    EXPECT_EQ(count(), 0);
    UnregisterChartTools({cls}); // not registered: nothing
    EXPECT_NE(GetClass("TRecordingTool"), nullptr);
}

} // namespace
} // namespace vorn
