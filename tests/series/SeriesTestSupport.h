// Small fixtures for the series suite: a chart that counts its invalidations, a tool that
// records what the chart tells it, and a canvas that records the shapes it is asked for.
#pragma once

#include <QImage>

#include <string>
#include <vector>

#include "chart/canvas/VornCanvas.h"
#include "chart/chart/VornChart.h"
#include "chart/series/VornSeries.h"
#include "chart/series/VornTools.h"

namespace vorn::test {

// Invalidations rises by one for each OnInvalidate call and is never cleared by the chart, so a
// test sets it to zero just before the step it measures. A test that assigns its own OnInvalidate
// handler stops the counting.
class TCountingChart : public TChart {
public:
    explicit TCountingChart(TComponent* AOwner = nullptr) : TChart(AOwner)
    {
        // The handler is set after the TChart constructor has run, so repaint requests made during
        // base construction are not counted. It captures this, which ties it to the object's
        // address.
        OnInvalidate = [this] { ++Invalidations; };
    }
    int Invalidations = 0;
};

// Records the events and the series changes it receives.
class TRecordingTool : public TVornCustomToolSeries {
public:
    explicit TRecordingTool(TComponent* AOwner = nullptr) : TVornCustomToolSeries(AOwner) {}
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
    static const TClassInfo& StaticClassInfo()
    {
        // A function-local static is built on first use and lives until the program ends, so the
        // returned reference stays valid. Its own property list is empty, and the link to the
        // parent's info is what leads to the inherited properties.
        static const TClassInfo info("TRecordingTool", &TVornCustomToolSeries::StaticClassInfo(),
                                     TPropertyList<TRecordingTool>());
        return info;
    }

    void ToolEvent(TToolChartEvent Event) override
    {
        // The event is recorded before the base class sees it, and as an int, so a test can
        // compare the whole list with plain numbers.
        Events.push_back(static_cast<int>(Event));
        TVornCustomToolSeries::ToolEvent(Event);
    }
    void ChartMouseEvent(TChartMouseEvent, TMouseButton, TShiftState, int, int) override
    {
        // Clicks and wheel turns share this counter, and it rises whether or not the tool takes
        // the event.
        ++MouseEvents;
        // Raising CancelMouse on the chart is how the tool takes the event. A tool without a chart
        // has nowhere to set it.
        if (TakeMouse && ParentChart())
            ParentChart()->CancelMouse = true;
    }
    void ChartMouseWheel(TChartMouseWheel, int, int, int) override
    {
        ++MouseEvents;
        if (TakeMouse && ParentChart())
            ParentChart()->CancelMouse = true;
    }
    void SetSeries(TChartSeries* Value) override
    {
        // Null and repeated values are recorded too, before the base setter can act on them.
        SeriesSetterCalls.push_back(Value);
        TVornCustomToolSeries::SetSeries(Value);
    }
    std::string ToolDescription() const override { return "Recording"; }

    std::vector<int> Events;
    std::vector<TChartSeries*> SeriesSetterCalls;
    int MouseEvents = 0;
    bool TakeMouse = false;
};

// The plain canvas, recording the polygons, rectangles, ellipses and transparency brackets.
class TRecordingCanvas : public TVornCanvas3D {
public:
    void Polygon(const TPoint* Points, int Count) override
    {
        // The points are copied, so the record does not depend on the caller's array after the
        // call.
        Polygons.emplace_back(Points, Points + Count);
        TVornCanvas3D::Polygon(Points, Count);
    }
    void Rectangle(int Left, int Top, int Right, int Bottom) override
    {
        Rectangles.push_back(TRect{Left, Top, Right, Bottom});
        // The brush may change before the next call, so its colour is taken now. Entry i here
        // belongs to entry i of Rectangles.
        RectangleColors.push_back(Brush().Color());
        Calls.push_back("Rect");
        TVornCanvas3D::Rectangle(Left, Top, Right, Bottom);
    }
    void Ellipse(int Left, int Top, int Right, int Bottom) override
    {
        Ellipses.push_back(TRect{Left, Top, Right, Bottom});
        TVornCanvas3D::Ellipse(Left, Top, Right, Bottom);
    }
    std::unique_ptr<TVornBlend> BeginTransparency(const TRect& Rect, int T) override
    {
        // Calls keeps the relative order of brackets and rectangles: a rectangle painted inside a
        // blend gives Begin, Rect, End. Polygons and ellipses add nothing to it.
        Calls.push_back("Begin");
        BlendRects.push_back(Rect);
        return TVornCanvas3D::BeginTransparency(Rect, T);
    }
    void EndTransparency(std::unique_ptr<TVornBlend> Blend) override
    {
        Calls.push_back("End");
        TVornCanvas3D::EndTransparency(std::move(Blend));
    }

    std::vector<TPointArray> Polygons;
    std::vector<TRect> Rectangles;
    std::vector<TColor> RectangleColors; // the brush colour of each rectangle
    std::vector<TRect> Ellipses;
    std::vector<TRect> BlendRects;
    std::vector<std::string> Calls;
};

// Converts the pixel to TColor so tests can compare it directly with constants such as clRed. X
// and Y must lie inside the image.
inline TColor PixelAt(const QImage& Image, int X, int Y)
{
    return FromQColor(Image.pixelColor(X, Y));
}

} // namespace vorn::test
