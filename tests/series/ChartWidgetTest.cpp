/*
 * Puts a chart into a Qt widget and checks both directions: the chart's painting reaches the
 * widget's picture, and the widget's mouse input reaches a tool on the chart.
 */
#include <gtest/gtest.h>

#include <QTest>

#include <memory>

#include "chart/chart/VornChart.h"
#include "chart/widgets/VornChartWidget.h"
#include "series/SeriesTestSupport.h"

namespace vorn {
namespace {

TEST(ChartWidget, ShowsWhatTheChartPaintsAndForwardsInput)
{
    TVornChartWidget widget;
    widget.resize(240, 180);
    auto chart = std::make_unique<TChart>(nullptr);
    chart->SetView3D(false);
    TPointSeries s(nullptr);
    s.SetParentChart(chart.get());
    s.AddPoint(0, 0, "", clRed);
    s.AddPoint(1, 1, "", clBlue);
    test::TRecordingTool tool;
    tool.SetParentChart(chart.get());
    widget.SetChart(chart.get());
    // Attaching the chart gives it the widget's width at once, before anything is painted.
    EXPECT_EQ(chart->Width(), 240);

    const QImage shot = widget.grab().toImage();
    EXPECT_EQ(test::PixelAt(shot, s.XScreenPos(1), s.YScreenPos(1)), clBlue);

    QTest::mouseClick(&widget, Qt::RightButton, Qt::NoModifier, QPoint(50, 50));
    EXPECT_EQ(tool.MouseEvents, 2); // down and up

    // The chart going first leaves the widget empty, not dangling.
    chart.reset();
    // The widget does not own the chart, so it has to notice the chart's destruction; the grab
    // afterwards must cope with having none.
    EXPECT_EQ(widget.Chart(), nullptr);
    widget.grab();
}

} // namespace
} // namespace vorn
