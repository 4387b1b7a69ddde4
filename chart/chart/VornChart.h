// The chart: a panel with series, tools, left, bottom and depth axes, walls, a title and a
// legend, that lays itself out and paints itself into an image of any size.
//
// One painting, as tools and handlers see it:
//  1 panel background; 2 tools get tceBeforeDraw; 3 OnBeforeDrawChart, series prepare, the
//  layout, walls, title and legend; 4 with AxisBehind: tceBeforeDrawAxes, OnBeforeDrawAxes,
//  the axes; 5 tceBeforeDrawSeries, OnBeforeDrawSeries, every active series;
//  6 tceAfterDrawSeries; 7 without AxisBehind: tceBeforeDrawAxes, OnBeforeDrawAxes, the axes;
//  8 the zoom rectangle while one is dragged, tceAfterDraw; 9 the canvas reset (black solid
//  pen of width 1, white solid brush without pattern, black plain default font), then
//  OnAfterDraw.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "chart/panel/VornClusterColors.h"
#include "chart/panel/VornPanel.h"
#include "chart/panel/VornProcs.h"
#include "chart/series/VornAxis.h"
#include "chart/series/VornSeries.h"
#include "chart/series/VornTools.h"
#include "platform/graphics/Graphics.h"

namespace vorn {

class TChartWall;

// A line of text above (title) or below (foot) the chart.
class TChartTitle : public TPersistent {
public:
    explicit TChartTitle(TCustomAxisPanel* AParent);
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
    static const TClassInfo& StaticClassInfo();

    static constexpr const char* DefaultText = "";
    static constexpr bool DefaultVisible = true;

    std::string Text() const { return FText; }
    void SetText(const std::string& Value);
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);
    // Its changes (style, size …) repaint the chart.
    TFont& Font() { return FFont; }
    const TFont& Font() const { return FFont; }
    const TFont* FontObject() const { return &FFont; }
    TFont* FontObject() { return &FFont; }

private:
    TCustomAxisPanel* FParent;
    std::string FText = DefaultText;
    bool FVisible = DefaultVisible;
    TFont FFont;
};

// The box beside the chart listing the active series with their colours.
class TChartLegend : public TPersistent {
public:
    explicit TChartLegend(TCustomAxisPanel* AParent);
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
    static const TClassInfo& StaticClassInfo();

    static constexpr bool DefaultVisible = true;

    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);
    TFont& Font() { return FFont; }
    const TFont& Font() const { return FFont; }
    const TFont* FontObject() const { return &FFont; }
    TFont* FontObject() { return &FFont; }

private:
    TCustomAxisPanel* FParent;
    bool FVisible = DefaultVisible;
    TFont FFont;
};

using TChartNotifyEvent = std::function<void(TCustomAxisPanel* Sender)>;
using TSeriesListener = std::function<void(const TVornSeriesEvent& Event)>;

class TCustomAxisPanel : public TCustomVornPanel {
public:
    explicit TCustomAxisPanel(TComponent* AOwner);
    // Detaches its tools and series (they outlive the chart unharmed).
    ~TCustomAxisPanel() override;

    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
    static const TClassInfo& StaticClassInfo();

    // Series, in the order they joined; not owned.
    int SeriesCount() const { return static_cast<int>(FSeriesList.size()); }
    TChartSeries* Series(int Index) const { return FSeriesList[static_cast<std::size_t>(Index)]; }
    int SeriesIndexOf(const TChartSeries* Series) const;
    void AddSeries(TChartSeries* Series);    // Series->SetParentChart(this)
    void RemoveSeries(TChartSeries* Series); // Series->SetParentChart(nullptr)

    TChartTools& Tools() { return FTools; }
    const TChartTools& Tools() const { return FTools; }

    static constexpr bool DefaultView3DWalls = true;
    static constexpr bool DefaultAxisBehind = true;
    static constexpr int DefaultColorPaletteIndex = -1;

    TChartAxis& LeftAxis() { return *FLeftAxis; }
    const TChartAxis& LeftAxis() const { return *FLeftAxis; }
    TChartAxis& BottomAxis() { return *FBottomAxis; }
    const TChartAxis& BottomAxis() const { return *FBottomAxis; }
    TChartDepthAxis& DepthAxis() { return *FDepthAxis; }
    const TChartDepthAxis& DepthAxis() const { return *FDepthAxis; }
    TChartWall& LeftWall() { return *FLeftWall; }
    const TChartWall& LeftWall() const { return *FLeftWall; }
    TChartWall& RightWall() { return *FRightWall; }
    const TChartWall& RightWall() const { return *FRightWall; }
    TChartWall& BackWall() { return *FBackWall; }
    const TChartWall& BackWall() const { return *FBackWall; }
    TChartWall& BottomWall() { return *FBottomWall; }
    const TChartWall& BottomWall() const { return *FBottomWall; }
    // Walls shown in 3D (each wall's Visible still applies).
    bool View3DWalls() const { return FView3DWalls; }
    void SetView3DWalls(bool Value);
    // Axes drawn before the series (True) or over them.
    bool AxisBehind() const { return FAxisBehind; }
    void SetAxisBehind(bool Value);

    // Colours.
    const std::vector<TColor>& ChartPalette() const { return FChartPalette; }
    void SetChartPalette(const std::vector<TColor>& Value);
    // Copies palette Index of the palette table into ChartPalette and repaints; −1 empties it
    // (the default palette applies). Other values raise an exception and change nothing.
    int ColorPaletteIndex() const { return FColorPaletteIndex; }
    void SetColorPaletteIndex(int Value);
    // ChartPalette entry Index mod its length, else DefaultPaletteColor(Index).
    TColor PaletteColor(int Index) const;
    // The colour of cluster Index: the palette's colours in their order without those close
    // to the background the points lie on, then generated colours far from all earlier ones.
    TColor ClusterColor(int Index) const;
    // The colour under the series: the back wall's unless it is hidden or transparent.
    TColor PlotBackground() const;
    // The first palette colour no other series uses and unlike the chart's and the back
    // wall's colours (the last palette colour when every one is taken).
    TColor FreeSeriesColor(const TChartSeries* Except) const;
    // Gives every series without a colour of its own its automatic colour.
    void AssignAutoColors();

    // Layout of the last painting.
    // (Width3D and Height3D are the panel's.)
    TRect ChartRect() const { return FChartRect; }

    // Painting events.
    TChartNotifyEvent OnBeforeDrawChart;
    TChartNotifyEvent OnBeforeDrawAxes;
    TChartNotifyEvent OnBeforeDrawSeries;
    TChartNotifyEvent OnAfterDraw;

    // Series events (codes 5 and 6 and the others of TChartSeriesEvent).
    int AddSeriesListener(TSeriesListener Listener);
    void RemoveSeriesListener(int Id);
    void BroadcastSeriesEvent(TChartSeries* Series, TChartSeriesEvent Event);

    // Broadcasts to the active tools in list order.
    void BroadcastToolEvent(TToolChartEvent Event);
    // Mouse and wheel broadcasts stop at the first tool after which CancelMouse is set;
    // they answer whether a tool took the input.
    bool BroadcastMouseEvent(TChartMouseEvent Kind, TMouseButton Button, TShiftState Shift, int X,
                             int Y);
    bool BroadcastMouseWheel(TChartMouseWheel Kind, int WheelDelta, int X, int Y);
    void BroadcastKeyEvent(TChartKeyEvent Kind, int& Key, TShiftState Shift);
    void BroadcastDragEvent(TChartDragEvent Kind, TComponent* Source, int X, int Y, bool& Accept);

    // Input from a host: tools first; a left drag then zooms into the dragged rectangle
    // (dragged up and left it undoes the zoom), a right drag scrolls the flat chart.
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    bool MouseWheel(TShiftState Shift, int WheelDelta, int X, int Y) override;
    void KeyDown(int Key, TShiftState Shift) override;
    void MouseLeave() override;
    // Zoom through the mouse; on by default.
    bool AllowZoom() const { return FAllowZoom; }
    void SetAllowZoom(bool Value) { FAllowZoom = Value; }
    void UndoZoom();

    std::function<void(TCustomAxisPanel*, TMouseButton, TShiftState, int, int)> OnMouseDown;
    // Runs before the panning rule; a handler that sets Handled stops the rest.
    std::function<void(TCustomAxisPanel*, TShiftState, int WheelDelta, int X, int Y, bool& Handled)>
        OnMouseWheel;

protected:
    void Draw(const TRect& Rect) override;
    // Titles and legend: LayoutTitlesAndLegend places them and shrinks R by the room they
    // take; DrawTitlesAndLegend draws them where they were placed.
    virtual void LayoutTitlesAndLegend(TRect& R) { (void)R; }
    virtual void DrawTitlesAndLegend() {}

private:
    friend class TChartSeries;
    // Nested blocks of the property stream.
    const TChartAxis* LeftAxisObject() const { return FLeftAxis.get(); }
    TChartAxis* LeftAxisObject() { return FLeftAxis.get(); }
    const TChartAxis* BottomAxisObject() const { return FBottomAxis.get(); }
    TChartAxis* BottomAxisObject() { return FBottomAxis.get(); }
    const TChartDepthAxis* DepthAxisObject() const { return FDepthAxis.get(); }
    TChartDepthAxis* DepthAxisObject() { return FDepthAxis.get(); }
    const TChartWall* LeftWallObject() const { return FLeftWall.get(); }
    TChartWall* LeftWallObject() { return FLeftWall.get(); }
    const TChartWall* RightWallObject() const { return FRightWall.get(); }
    TChartWall* RightWallObject() { return FRightWall.get(); }
    const TChartWall* BackWallObject() const { return FBackWall.get(); }
    TChartWall* BackWallObject() { return FBackWall.get(); }
    const TChartWall* BottomWallObject() const { return FBottomWall.get(); }
    TChartWall* BottomWallObject() { return FBottomWall.get(); }
    void InsertSeries(TChartSeries* Series);
    void DetachSeries(TChartSeries* Series);

    void CalcLayout(const TRect& Rect);
    void CalcAxes();
    // Gives every series the axes' mappings of the layout just made.
    void HandScales();
    // What the axes are laid out over: the active series' values along an axis, and the
    // first active series with point labels (or null).
    TValueRange SeriesValues(TAxisKind Kind) const;
    const TChartSeries* LabelSeries() const;
    void SeriesMargins(int& Left, int& Right, int& Top, int& Bottom) const;
    void DrawWalls();
    void DrawAxes();
    void DrawAxis(TChartAxis& Axis);
    int AxisTitleSize(TChartAxis& Axis);
    // LabelsStart is where the labels start from the axis, LabelsSize their height (below a
    // horizontal axis) or their widest width (left of a vertical one).
    void DrawAxisTitle(TChartAxis& Axis, int LabelsStart, int LabelsSize);
    void DrawDepthAxis();
    void DrawSeries();
    void ResetCanvas();
    void DrawWall(TChartWall& Wall);

    std::vector<TChartSeries*> FSeriesList;
    TChartTools FTools;
    std::unique_ptr<TChartAxis> FLeftAxis;
    std::unique_ptr<TChartAxis> FBottomAxis;
    std::unique_ptr<TChartDepthAxis> FDepthAxis;
    std::unique_ptr<TChartWall> FLeftWall;
    std::unique_ptr<TChartWall> FRightWall;
    std::unique_ptr<TChartWall> FBackWall;
    std::unique_ptr<TChartWall> FBottomWall;
    bool FView3DWalls = DefaultView3DWalls;
    bool FAxisBehind = DefaultAxisBehind;
    std::vector<TColor> FChartPalette;
    int FColorPaletteIndex = DefaultColorPaletteIndex;
    // The cluster colours for the palette and background they were made for.
    mutable std::unique_ptr<TClusterColors> FClusterColors;
    mutable std::vector<TColor> FClusterColorsPalette;
    mutable TColor FClusterColorsBackground = clNone;
    struct TListener {
        int Id;
        TSeriesListener Call;
    };
    std::vector<TListener> FListeners;
    int FNextListener = 1;

    TRect FChartRect;

    bool FAllowZoom = true;
    bool FZooming = false;
    TRect FZoomRect;
    // A right drag scrolls: where it started and the axis ranges then.
    bool FScrolling = false;
    TPoint FScrollStart;
    double FScrollBottom[2] = {0, 0};
    double FScrollLeft[2] = {0, 0};
};

// The chart component with a title and a legend.
class TChart : public TCustomAxisPanel {
public:
    explicit TChart(TComponent* AOwner);
    ~TChart() override;

    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
    static const TClassInfo& StaticClassInfo();

    TChartTitle& Title() { return *FTitle; }
    const TChartTitle& Title() const { return *FTitle; }
    TChartTitle& Foot() { return *FFoot; }
    const TChartTitle& Foot() const { return *FFoot; }
    TChartLegend& Legend() { return *FLegend; }
    const TChartLegend& Legend() const { return *FLegend; }

protected:
    void LayoutTitlesAndLegend(TRect& R) override;
    void DrawTitlesAndLegend() override;

private:
    void DrawTitle(TChartTitle& Title, const TRect& R);
    const TChartTitle* TitleObject() const { return FTitle.get(); }
    TChartTitle* TitleObject() { return FTitle.get(); }
    const TChartTitle* FootObject() const { return FFoot.get(); }
    TChartTitle* FootObject() { return FFoot.get(); }
    const TChartLegend* LegendObject() const { return FLegend.get(); }
    TChartLegend* LegendObject() { return FLegend.get(); }

    std::unique_ptr<TChartTitle> FTitle;
    std::unique_ptr<TChartTitle> FFoot;
    std::unique_ptr<TChartLegend> FLegend;
    TRect FTitleRect;
    TRect FFootRect;
    TRect FLegendRect;
    std::vector<TChartSeries*> FLegendItems; // the series listed in the last layout
};

} // namespace vorn
