/*
 * Lays out and paints a chart panel and turns mouse input into zooming and scrolling. A paint
 * starts in Draw: the series prepare, CalcLayout shrinks the panel rectangle to FChartRect,
 * settles the axis ranges and hands scales and depth ranges to the series, and then walls, axes
 * and series are painted from those results. Mouse input goes to the tools first, then to the
 * owner's handler, and last to the chart's own drags, with CancelMouse as the shared stop flag.
 * TChart adds title, foot and legend, which take their room during layout and are painted later
 * from the stored rectangles.
 */
#include "chart/chart/VornChart.h"

#include <algorithm>
#include <cmath>
#include <span>

#include <QPainter>

#include "chart/canvas/VornCanvas.h"
#include "chart/panel/VornView3D.h"
#include "platform/core/SysUtils.h"

namespace vorn {

namespace {
constexpr int OuterMargin = 8; // pixels between the panel's edge and the chart
constexpr int TickLength = 4;

// The colours a chart picks from: its own palette, else the default one.
std::span<const TColor> ActivePalette(const std::vector<TColor>& ChartPalette)
{
    // The span only refers to the colours, so it must not be kept across a change of the chart's
    // palette. Falling back here also keeps the result usable for callers that take its last
    // colour.
    if (ChartPalette.empty())
        return DefaultPalette;
    return ChartPalette;
}

// Hands an event to each active tool in list order. With Stop, the walk ends after the first
// tool that sets it, and tells so.
template <class F> bool EachActiveTool(const TChartTools& Tools, const bool* Stop, F Call)
{
    // Count is read again on each turn, so the bound follows a list that a tool changes while it
    // is called.
    for (int i = 0; i < Tools.Count(); ++i) {
        TVornCustomTool* t = Tools[i];
        if (!t->Active())
            continue;
        Call(*t);
        // The flag is read after the call and is not cleared here. The caller must reset it first,
        // or a value left from an earlier event would end the walk at the first active tool.
        if (Stop && *Stop)
            return true;
    }
    return false;
}
} // namespace

// ---------------------------------------------------------------- title and legend

TChartTitle::TChartTitle(TCustomAxisPanel* AParent) : FParent(AParent)
{
    FFont.SetColor(clBlack);
    FFont.SetSize(10);
    FFont.MarkStartValues();
    // Hooked up after the starting colour and size are set, so those settings do not ask the
    // parent for a repaint while the chart is still being built.
    FFont.OnChange = [this](TGraphicsObject*) {
        if (FParent)
            FParent->Invalidate();
    };
}

const TClassInfo& TChartTitle::StaticClassInfo()
{
    // Built on the first call and kept for the rest of the process. Asking for the base class info
    // inside the initializer makes sure the base is ready first.
    static const TClassInfo info(
        "TChartTitle", &TPersistent::StaticClassInfo(),
        std::move(
            TPropertyList<TChartTitle>()
                .String("Text", &TChartTitle::Text, &TChartTitle::SetText, DefaultText)
                .Boolean("Visible", &TChartTitle::Visible, &TChartTitle::SetVisible, DefaultVisible)
                .Object("Font", &TChartTitle::FontObject, &TChartTitle::FontObject)));
    return info;
}

void TChartTitle::SetText(const std::string& Value)
{
    // StoreChanged stands first so that the text is stored even without a parent; the parent is
    // only needed for the repaint.
    if (StoreChanged(FText, Value) && FParent)
        FParent->Invalidate();
}

void TChartTitle::SetVisible(bool Value)
{
    if (StoreChanged(FVisible, Value) && FParent)
        FParent->Invalidate();
}

TChartLegend::TChartLegend(TCustomAxisPanel* AParent) : FParent(AParent)
{
    FFont.SetColor(clBlack);
    FFont.MarkStartValues();
    FFont.OnChange = [this](TGraphicsObject*) {
        if (FParent)
            FParent->Invalidate();
    };
}

const TClassInfo& TChartLegend::StaticClassInfo()
{
    static const TClassInfo info(
        "TChartLegend", &TPersistent::StaticClassInfo(),
        std::move(TPropertyList<TChartLegend>()
                      .Boolean("Visible", &TChartLegend::Visible, &TChartLegend::SetVisible,
                               DefaultVisible)
                      .Object("Font", &TChartLegend::FontObject, &TChartLegend::FontObject)));
    return info;
}

void TChartLegend::SetVisible(bool Value)
{
    if (StoreChanged(FVisible, Value) && FParent)
        FParent->Invalidate();
}

// ---------------------------------------------------------------- TCustomAxisPanel

TCustomAxisPanel::TCustomAxisPanel(TComponent* AOwner)
    : TCustomVornPanel(AOwner), FLeftAxis(std::make_unique<TChartAxis>(this, akVertical)),
      FBottomAxis(std::make_unique<TChartAxis>(this, akHorizontal)),
      FDepthAxis(std::make_unique<TChartDepthAxis>(this)),
      FLeftWall(std::make_unique<TChartWall>(this, wsLeft)),
      FRightWall(std::make_unique<TChartWall>(this, wsRight)),
      FBackWall(std::make_unique<TChartWall>(this, wsBack)),
      FBottomWall(std::make_unique<TChartWall>(this, wsBottom))
{
    FTools.FChart = this;
}

// Both handlers are dropped before the lists are taken apart, so detaching tools and series cannot
// call back into an owner through them.
TCustomAxisPanel::~TCustomAxisPanel()
{
    // Tell the watchers while the chart is whole; then let go of tools and series, which
    // belong to their owners and outlive the chart.
    BeginDestroy();
    OnInvalidate = nullptr;
    OnViewChanged = nullptr;
    // The walk runs over a copy, since SetParentChart may change the list it is called from. The
    // same holds for the series below.
    for (TVornCustomTool* t : std::vector<TVornCustomTool*>(FTools.begin(), FTools.end()))
        t->SetParentChart(nullptr);
    FTools.FItems.clear();
    for (TChartSeries* s : std::vector<TChartSeries*>(FSeriesList))
        s->SetParentChart(nullptr);
    FSeriesList.clear();
    FListeners.clear();
}

const TClassInfo& TCustomAxisPanel::StaticClassInfo()
{
    static const TClassInfo info(
        "TCustomAxisPanel", &TCustomVornPanel::StaticClassInfo(),
        std::move(TPropertyList<TCustomAxisPanel>()
                      .Boolean("AxisBehind", &TCustomAxisPanel::AxisBehind,
                               &TCustomAxisPanel::SetAxisBehind, DefaultAxisBehind)
                      .Boolean("View3DWalls", &TCustomAxisPanel::View3DWalls,
                               &TCustomAxisPanel::SetView3DWalls, DefaultView3DWalls)
                      .Integer("ColorPaletteIndex", &TCustomAxisPanel::ColorPaletteIndex,
                               &TCustomAxisPanel::SetColorPaletteIndex, DefaultColorPaletteIndex)
                      .Object("LeftAxis", &TCustomAxisPanel::LeftAxisObject,
                              &TCustomAxisPanel::LeftAxisObject)
                      .Object("BottomAxis", &TCustomAxisPanel::BottomAxisObject,
                              &TCustomAxisPanel::BottomAxisObject)
                      .Object("DepthAxis", &TCustomAxisPanel::DepthAxisObject,
                              &TCustomAxisPanel::DepthAxisObject)
                      .Object("LeftWall", &TCustomAxisPanel::LeftWallObject,
                              &TCustomAxisPanel::LeftWallObject)
                      .Object("RightWall", &TCustomAxisPanel::RightWallObject,
                              &TCustomAxisPanel::RightWallObject)
                      .Object("BackWall", &TCustomAxisPanel::BackWallObject,
                              &TCustomAxisPanel::BackWallObject)
                      .Object("BottomWall", &TCustomAxisPanel::BottomWallObject,
                              &TCustomAxisPanel::BottomWallObject)));
    return info;
}

// Gives -1 for a series that is not in the list, which InsertSeries uses to turn away duplicates.
int TCustomAxisPanel::SeriesIndexOf(const TChartSeries* Series) const
{
    auto it = std::find(FSeriesList.begin(), FSeriesList.end(), Series);
    return it == FSeriesList.end() ? -1 : static_cast<int>(it - FSeriesList.begin());
}

// The list is not touched here: the link is made through the series, and InsertSeries is what puts
// it into the list. A null series is ignored.
void TCustomAxisPanel::AddSeries(TChartSeries* Series)
{
    if (Series)
        Series->SetParentChart(this);
}

void TCustomAxisPanel::RemoveSeries(TChartSeries* Series)
{
    // A series that sits in another chart is left there.
    if (Series && Series->ParentChart() == this)
        Series->SetParentChart(nullptr);
}

// Must run after the axes have their positions and ranges, as in CalcLayout; scales read earlier
// would place the points for the previous layout.
void TCustomAxisPanel::HandScales()
{
    const TAxisScale h = FBottomAxis->Scale();
    const TAxisScale v = FLeftAxis->Scale();
    const TAxisScale d = FDepthAxis->Scale();
    for (TChartSeries* s : FSeriesList)
        s->SetScales(h, v, d);
}

// Takes a series that must not be null; a second insert of the same one changes nothing and sends
// no event. The event goes out last, so listeners meet a series that is already listed, scaled and
// coloured.
void TCustomAxisPanel::InsertSeries(TChartSeries* Series)
{
    if (SeriesIndexOf(Series) >= 0)
        return;
    FSeriesList.push_back(Series);
    Series->SetScales(FBottomAxis->Scale(), FLeftAxis->Scale(), FDepthAxis->Scale());
    // Only a series without a colour of its own gets an automatic one. It is passed along as the
    // exception, so that its present colour does not count as taken.
    if (Series->OwnColor() == clDefault)
        Series->SetAutoColor(FreeSeriesColor(Series));
    BroadcastSeriesEvent(Series, seAdd);
}

// Does nothing for a series that is not in the list. The event is sent after the removal, so a
// listener that looks through the chart no longer finds the series there.
void TCustomAxisPanel::DetachSeries(TChartSeries* Series)
{
    auto it = std::find(FSeriesList.begin(), FSeriesList.end(), Series);
    if (it == FSeriesList.end())
        return;
    FSeriesList.erase(it);
    // The bottom axis must not keep pointing at a series that leaves. The series is already out of
    // the list, so LabelSeries cannot pick it again.
    if (FBottomAxis && FBottomAxis->PointLabels() == Series)
        FBottomAxis->SetPointLabels(LabelSeries());
    // Replaces the chart's scales with default ones, so the series does not go on placing points
    // by axes it no longer belongs to.
    Series->SetScales({}, {}, TAxisScale{akDepth});
    BroadcastSeriesEvent(Series, seRemove);
}

void TCustomAxisPanel::SetView3DWalls(bool Value)
{
    if (StoreChanged(FView3DWalls, Value))
        Invalidate();
}

void TCustomAxisPanel::SetAxisBehind(bool Value)
{
    if (StoreChanged(FAxisBehind, Value))
        Invalidate();
}

void TCustomAxisPanel::SetChartPalette(const std::vector<TColor>& Value)
{
    FChartPalette = Value;
    // The old automatic colours came from the previous palette, so they are all picked again
    // before the repaint.
    AssignAutoColors();
    Invalidate();
}

// Takes -1 for the default palette or an index into the built-in ones. With 5 palettes, -1 to 4
// pass and 5 throws; the check comes before any change, so a refused value leaves the chart as it
// was.
void TCustomAxisPanel::SetColorPaletteIndex(int Value)
{
    if (Value != -1 && (Value < 0 || Value >= ColorPaletteCount()))
        throw ERangeError(
            Format("Palette index %d is out of range (0 to %d)", Value, ColorPaletteCount() - 1));
    FColorPaletteIndex = Value;
    if (Value == -1)
        FChartPalette.clear();
    else
        FChartPalette = TColorPalettes()[static_cast<std::size_t>(Value)].Colors;
    AssignAutoColors();
    Invalidate();
}

TColor TCustomAxisPanel::PaletteColor(int Index) const
{
    return WrappedPaletteColor(ActivePalette(FChartPalette), Index);
}

// The colour that lies behind the points: the back wall's if it is visible and opaque, else the
// panel's own. System colours are resolved to RGB, so the result can be compared directly.
TColor TCustomAxisPanel::PlotBackground() const
{
    if (FBackWall->Visible() && !FBackWall->Transparent())
        return ColorToRGB(FBackWall->Color());
    return ColorToRGB(Color());
}

TColor TCustomAxisPanel::ClusterColor(int Index) const
{
    const std::span<const TColor> palette = ActivePalette(FChartPalette);
    const TColor back = PlotBackground();
    // The colour table is kept between calls and built again only when the palette or the
    // background differs from what it was made for. The comparison takes both ends of both ranges,
    // so a palette that only grew or shrank counts as different too.
    if (!FClusterColors || back != FClusterColorsBackground ||
        !std::equal(palette.begin(), palette.end(), FClusterColorsPalette.begin(),
                    FClusterColorsPalette.end())) {
        FClusterColors = std::make_unique<TClusterColors>(palette, back);
        // A copy of the colours is kept rather than the span, which would follow the chart's
        // palette and so never show a change.
        FClusterColorsPalette.assign(palette.begin(), palette.end());
        FClusterColorsBackground = back;
    }
    return FClusterColors->Color(Index);
}

// Takes the first palette colour that would not vanish against the chart or its back wall and that
// no series other than Except has. When none is left, the last palette colour is used again, so
// two series can then share it.
TColor TCustomAxisPanel::FreeSeriesColor(const TChartSeries* Except) const
{
    const std::span<const TColor> colors = ActivePalette(FChartPalette);
    // The chart's and the back wall's colours as drawn (the chart's is a system colour).
    const TColor chartColor = ColorToRGB(Color());
    const TColor wallColor = ColorToRGB(FBackWall->Color());
    for (const TColor c : colors) {
        if (ColorToRGB(c) == chartColor || ColorToRGB(c) == wallColor)
            continue;
        const bool used =
            std::any_of(FSeriesList.begin(), FSeriesList.end(), [&](const TChartSeries* s) {
                // Compares the colour values as stored, unlike the background test above, which
                // resolves them to RGB first.
                return s != Except && s->SeriesColor() == c;
            });
        if (!used)
            return c;
    }
    return colors.back();
}

void TCustomAxisPanel::AssignAutoColors()
{
    // Every automatic colour is picked again, in series order.
    for (TChartSeries* s : FSeriesList)
        if (s->OwnColor() == clDefault)
            s->SetAutoColor(clDefault);
    // A pass of its own, because FreeSeriesColor looks at all other series: in a single pass the
    // first series would still find the old automatic colours of the later ones taken.
    for (TChartSeries* s : FSeriesList)
        if (s->OwnColor() == clDefault)
            s->SetAutoColor(FreeSeriesColor(s));
}

// The returned id is the only handle for RemoveSeriesListener. Ids count upwards and are not given
// out again after a removal, so an old id cannot hit a newer listener.
int TCustomAxisPanel::AddSeriesListener(TSeriesListener Listener)
{
    const int id = FNextListener++;
    FListeners.push_back({id, std::move(Listener)});
    return id;
}

void TCustomAxisPanel::RemoveSeriesListener(int Id)
{
    // An unknown id removes nothing.
    std::erase_if(FListeners, [Id](const TListener& l) { return l.Id == Id; });
}

void TCustomAxisPanel::BroadcastSeriesEvent(TChartSeries* Series, TChartSeriesEvent Event)
{
    // The chart's own reaction: changed data shows at the next paint.
    if (Event == seDataChanged)
        Invalidate();
    const TVornSeriesEvent e{Series, Event};
    // A listener may remove itself while it is called.
    const std::vector<TListener> listeners = FListeners;
    // Since the walk uses the copy, a listener added during it first hears the next event.
    for (const TListener& l : listeners)
        if (l.Call)
            l.Call(e);
}

void TCustomAxisPanel::BroadcastToolEvent(TToolChartEvent Event)
{
    EachActiveTool(FTools, nullptr, [&](TVornCustomTool& t) { t.ToolEvent(Event); });
}

// True when a tool set CancelMouse, which also keeps the event from the tools after it. Callers
// clear the flag beforehand.
bool TCustomAxisPanel::BroadcastMouseEvent(TChartMouseEvent Kind, TMouseButton Button,
                                           TShiftState Shift, int X, int Y)
{
    return EachActiveTool(FTools, &CancelMouse, [&](TVornCustomTool& t) {
        t.ChartMouseEvent(Kind, Button, Shift, X, Y);
    });
}

bool TCustomAxisPanel::BroadcastMouseWheel(TChartMouseWheel Kind, int WheelDelta, int X, int Y)
{
    return EachActiveTool(FTools, &CancelMouse,
                          [&](TVornCustomTool& t) { t.ChartMouseWheel(Kind, WheelDelta, X, Y); });
}

// Every active tool gets the key by reference, so a change made by one is what the next one sees.
void TCustomAxisPanel::BroadcastKeyEvent(TChartKeyEvent Kind, int& Key, TShiftState Shift)
{
    EachActiveTool(FTools, nullptr, [&](TVornCustomTool& t) { t.ChartKeyEvent(Kind, Key, Shift); });
}

void TCustomAxisPanel::BroadcastDragEvent(TChartDragEvent Kind, TComponent* Source, int X, int Y,
                                          bool& Accept)
{
    // Accept passes through all active tools without an early end, so the last one to write it
    // decides.
    EachActiveTool(FTools, nullptr,
                   [&](TVornCustomTool& t) { t.ChartDragEvent(Kind, Source, X, Y, Accept); });
}

// ---------------------------------------------------------------- input

void TCustomAxisPanel::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    // Cleared per event: the tools and the owner's handler may set it, and the broadcast relies on
    // finding it false.
    CancelMouse = false;
    if (BroadcastMouseEvent(cmeDown, Button, Shift, X, Y))
        return;
    if (OnMouseDown)
        OnMouseDown(this, Button, Shift, X, Y);
    // Asked again because the owner's handler can also cancel, which keeps the chart from starting
    // its own drag.
    if (CancelMouse)
        return;
    // Zoom and scroll drags start inside the flat chart only.
    const bool inFlatChart = !View3D() && X >= FChartRect.Left && X < FChartRect.Right &&
                             Y >= FChartRect.Top && Y < FChartRect.Bottom;
    if (FAllowZoom && Button == mbLeft && inFlatChart) {
        FZooming = true;
        // The rectangle starts empty at the pressed point. Left and Top stay there as the anchor
        // while MouseMove shifts Right and Bottom.
        FZoomRect = TRect{X, Y, X, Y};
    }
    if (Button == mbRight && inFlatChart) {
        FScrolling = true;
        FScrollStart = TPoint{X, Y};
        // The ranges at the start of the drag are kept, and each move is worked out from them, so
        // rounding does not add up over many small moves.
        FScrollBottom[0] = FBottomAxis->IMinimum();
        FScrollBottom[1] = FBottomAxis->IMaximum();
        FScrollLeft[0] = FLeftAxis->IMinimum();
        FScrollLeft[1] = FLeftAxis->IMaximum();
    }
}

void TCustomAxisPanel::MouseMove(TShiftState Shift, int X, int Y)
{
    CancelMouse = false;
    // A move comes without a button, so tools get mbLeft here whatever is held down.
    if (BroadcastMouseEvent(cmeMove, mbLeft, Shift, X, Y))
        return;
    if (FZooming) {
        FZoomRect.Right = X;
        FZoomRect.Bottom = Y;
        Invalidate();
    }
    if (FScrolling) {
        // The ranges the drag started with, moved by the values between its start and the
        // pointer (the scale stays as it was), so the points follow the pointer.
        auto scroll = [](TChartAxis& Axis, const double(&Range)[2], int From, int To) {
            // On a linear axis showing 0 to 100 over 200 pixels, a drag 20 pixels to the right
            // gives a delta of -10, so the axis shows -10 to 90 and the points move right with the
            // pointer.
            const double delta = Axis.ScreenToValue(From) - Axis.ScreenToValue(To);
            Axis.SetMinMax(Range[0] + delta, Range[1] + delta);
        };
        scroll(*FBottomAxis, FScrollBottom, FScrollStart.X, X);
        scroll(*FLeftAxis, FScrollLeft, FScrollStart.Y, Y);
    }
}

void TCustomAxisPanel::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    CancelMouse = false;
    const bool taken = BroadcastMouseEvent(cmeUp, Button, Shift, X, Y);
    // Ends the scroll even when a tool took the event; otherwise the chart would go on following
    // the pointer after the button is up.
    if (Button == mbRight)
        FScrolling = false;
    if (!FZooming)
        return;
    // The drag is over in any case, and the repaint removes its rectangle; a tool that took the
    // event only prevents the change of range below.
    FZooming = false;
    Invalidate();
    if (taken)
        return;
    // Uses the release point as the second corner, since the last move may have been elsewhere.
    // The corners are not sorted, because the direction of the drag decides what happens.
    const TRect r{FZoomRect.Left, FZoomRect.Top, X, Y};
    constexpr int MinDrag = 3;
    // Zooming in needs more than 3 pixels both to the right and downwards. From (100, 100), a
    // release at (150, 140) zooms, (103, 150) does nothing, and (150, 90) undoes the zoom because
    // it went up.
    if (r.Right > r.Left + MinDrag && r.Bottom > r.Top + MinDrag) {
        const double x0 = FBottomAxis->ScreenToValue(r.Left);
        const double x1 = FBottomAxis->ScreenToValue(r.Right);
        // Screen Y grows downwards while values grow upwards, so the lower edge gives the minimum.
        const double y0 = FLeftAxis->ScreenToValue(r.Bottom);
        const double y1 = FLeftAxis->ScreenToValue(r.Top);
        FBottomAxis->SetMinMax(x0, x1);
        FLeftAxis->SetMinMax(y0, y1);
    } else if (r.Right < r.Left - MinDrag || r.Bottom < r.Top - MinDrag) {
        UndoZoom();
    }
}

// Goes back to automatic ranges on both axes, not to the range before the last zoom; a scrolled
// range is given up as well.
void TCustomAxisPanel::UndoZoom()
{
    FBottomAxis->SetAutomatic(true);
    FLeftAxis->SetAutomatic(true);
    Invalidate();
}

// Returns true when the wheel was used: by a tool, by the owner's handler, or by scrolling the
// chart itself, tried in that order.
bool TCustomAxisPanel::MouseWheel(TShiftState Shift, int WheelDelta, int X, int Y)
{
    CancelMouse = false;
    if (BroadcastMouseWheel(cmwWheel, WheelDelta, X, Y))
        return true;
    bool handled = false;
    if (OnMouseWheel)
        OnMouseWheel(this, Shift, WheelDelta, X, Y, handled);
    if (handled)
        return true;
    if (Panning().MouseWheel() == pmwNone || WheelDelta == 0)
        return false;
    // Scroll the vertical axis by a tenth of its range per notch.
    TChartAxis& axis = *FLeftAxis;
    const double range = axis.IMaximum() - axis.IMinimum();
    // Written as a negated test so that a NaN range is turned away along with an empty or reversed
    // one.
    if (!(range > 0))
        return false;
    // One notch is a delta of 120. On a range of 0 to 50 it gives a step of 5, so the axis moves
    // to 5 to 55, or to -5 to 45 when inverted; finer wheels give fractions of that.
    double step = range * 0.1 * WheelDelta / 120.0;
    if (Panning().MouseWheel() == pmwInverted)
        step = -step;
    axis.SetMinMax(axis.IMinimum() + step, axis.IMaximum() + step);
    return true;
}

void TCustomAxisPanel::KeyDown(int Key, TShiftState Shift)
{
    // The tools share this local copy of the key, so what they change in it does not reach the
    // caller.
    BroadcastKeyEvent(ckeDown, Key, Shift);
}

void TCustomAxisPanel::MouseLeave()
{
    BroadcastToolEvent(tceMouseLeave);
}

// ---------------------------------------------------------------- layout

void TCustomAxisPanel::CalcLayout(const TRect& Rect)
{
    TCanvas3D& c = Canvas();
    TRect r{Rect.Left + OuterMargin, Rect.Top + OuterMargin, Rect.Right - OuterMargin,
            Rect.Bottom - OuterMargin};
    // The titles and the legend come first, as they cut their room out of the rectangle that all
    // later steps divide.
    LayoutTitlesAndLegend(r);

    // Z orders: each active series takes its row and the extra rows it asks for.
    int next = 0;
    int maxZ = -1;
    // Example: a series without extra rows gets Z order 0; the next one, asking for 2 extra rows,
    // gets 1 and fills rows 1 to 3, so a third would start at 4. Inactive series take no row and
    // keep their old order.
    for (TChartSeries* s : FSeriesList) {
        if (!s->Active())
            continue;
        s->SetZOrder(next);
        maxZ = std::max(maxZ, next + s->ExtraZRows());
        next = maxZ + 1;
    }

    // Margins the pointers need at the ends of each axis.
    int mLeft = 0, mRight = 0, mTop = 0, mBottom = 0;
    SeriesMargins(mLeft, mRight, mTop, mBottom);

    // Room for the labels: the bottom axis' height, then the left axis' width measured on
    // the range it will show.
    if (FBottomAxis->Visible()) {
        // The height has to be settled before the left axis is measured, because that axis' labels
        // depend on its length in pixels.
        r.Bottom -= FBottomAxis->LabelsSize(c) + TickLength + 4;
        r.Bottom -= AxisTitleSize(*FBottomAxis);
    }
    if (FLeftAxis->Visible()) {
        r.Left += AxisTitleSize(*FLeftAxis);
        FLeftAxis->SetPositions(r.Top, r.Bottom - 1);
        // A provisional range, needed only to know how wide the labels get. CalcAxes works it out
        // again once the rectangle is final.
        FLeftAxis->CalcRange(SeriesValues(akVertical), mBottom, mTop);
        r.Left += FLeftAxis->LabelsSize(c) + TickLength + 6;
    }
    // Labels and legend can use up a small panel. At least one pixel is kept in each direction, so
    // the axes never get a reversed rectangle.
    if (r.Right < r.Left + 1)
        r.Right = r.Left + 1;
    if (r.Bottom < r.Top + 1)
        r.Bottom = r.Top + 1;

    // The 3D box: in the orthogonal view the depth shifts the back of the box sideways and
    // up, so the front leaves room for it.
    CalcWidth3D(r.Width(), maxZ);
    // The sideways and upward shifts are held below the size of the rectangle, so at least one
    // pixel of the front remains. With a width of 300 and a depth of 40, the front becomes 260
    // wide.
    if (View3D() && View3DOptions().Orthogonal() && Width3D() > 0) {
        const int side = std::min(Width3D(), std::max(0, r.Width() - 1));
        const int rise = std::min(Height3D(), std::max(0, r.Height() - 1));
        // Beyond 90 degrees the back of the box moves to the left, so the room is left on that
        // side.
        if (View3DOptions().OrthoAngle() > 90)
            r.Left += side;
        else
            r.Right -= side;
        r.Top += rise;
        // The depth was worked out for the wider rectangle, so it is taken again for the narrowed
        // one.
        CalcWidth3D(r.Width(), maxZ);
    }
    FChartRect = r;

    // Right and Bottom lie one past the last pixel, while axis positions include both ends: a
    // rectangle from 100 to 300 gives positions 100 to 299.
    FBottomAxis->SetPositions(r.Left, r.Right - 1);
    FLeftAxis->SetPositions(r.Top, r.Bottom - 1);
    FDepthAxis->SetPositions(0, Width3D());
    // CalcAxes needs the positions set above, and HandScales needs the ranges it finds, so these
    // calls must keep their order.
    CalcAxes();
    HandScales();

    // Each series' own depth range: its rows of the box.
    const int rows = std::max(1, maxZ + 1);
    // With a depth of 40 and 4 rows, each row is 10 deep; a series at order 1 with 2 extra rows
    // reaches from 10 to 40.
    const double rowDepth = static_cast<double>(Width3D()) / rows;
    for (TChartSeries* s : FSeriesList) {
        if (!s->Active())
            continue;
        const int z0 = RoundPixel(s->ZOrder() * rowDepth);
        // Both ends are rounded from the same product instead of adding a rounded depth, so
        // neighbours meet without gaps. A depth of 10 in 3 rows gives 0 to 3, 3 to 7 and 7 to 10.
        const int z1 = RoundPixel((s->ZOrder() + 1 + s->ExtraZRows()) * rowDepth);
        s->SetDepthRange(z0, z1);
    }

    // The projection comes last, as it needs the final rectangle and depth; the walls and axes are
    // drawn through it.
    ProjectOnto(c, FChartRect, Width3D());
}

// Raises each margin to the largest one an active series asks for; they are not added up. The
// caller passes in starting values, here zeros.
void TCustomAxisPanel::SeriesMargins(int& Left, int& Right, int& Top, int& Bottom) const
{
    for (const TChartSeries* s : FSeriesList) {
        if (!s->Active())
            continue;
        int l = 0, r = 0, t = 0, b = 0;
        s->CalcMargins(l, r, t, b);
        Left = std::max(Left, l);
        Right = std::max(Right, r);
        Top = std::max(Top, t);
        Bottom = std::max(Bottom, b);
    }
}

void TCustomAxisPanel::CalcAxes()
{
    int mLeft = 0, mRight = 0, mTop = 0, mBottom = 0;
    SeriesMargins(mLeft, mRight, mTop, mBottom);
    FBottomAxis->SetPointLabels(LabelSeries());
    FBottomAxis->CalcRange(SeriesValues(akHorizontal), mLeft, mRight);
    // Margins go in as start, then end. The vertical axis starts at the bottom, hence bottom
    // before top.
    FLeftAxis->CalcRange(SeriesValues(akVertical), mBottom, mTop);
    FDepthAxis->CalcRange(SeriesValues(akDepth), 0, 0);
}

// Joins the ranges of the active series along one axis. A series that reports no range adds
// nothing, so without any data the range stays as it was constructed.
TValueRange TCustomAxisPanel::SeriesValues(TAxisKind Kind) const
{
    TValueRange range;
    for (const TChartSeries* s : FSeriesList) {
        if (!s->Active())
            continue;
        double a = 0, b = 0;
        bool has = false;
        switch (Kind) {
        case akHorizontal:
            has = s->HorizRange(a, b);
            break;
        case akVertical:
            has = s->VertRange(a, b);
            break;
        case akDepth:
            // Only series derived from TCustom3DSeries have depth values; others are passed over
            // here.
            if (auto* s3 = dynamic_cast<const TCustom3DSeries*>(s))
                has = s3->DepthRange(a, b);
            break;
        }
        if (has)
            range.Include(a, b);
    }
    return range;
}

// The first active series with labels names the points on the bottom axis; null when there is
// none.
const TChartSeries* TCustomAxisPanel::LabelSeries() const
{
    for (const TChartSeries* s : FSeriesList)
        if (s->Active() && !s->Labels().empty())
            return s;
    return nullptr;
}

// ---------------------------------------------------------------- drawing

void TCustomAxisPanel::DrawWall(TChartWall& Wall)
{
    TCanvas3D& c = Canvas();
    c.ApplyPen(Wall.Pen());
    c.ApplyBrushColors(Wall.Brush(), Wall.Color(), Wall.Brush().BackColor());
    // Has to follow ApplyBrushColors, which sets up the brush and could otherwise bring back a
    // filled style.
    if (Wall.Transparent())
        c.Brush().SetStyle(bsClear);
    const TRect& r = FChartRect;
    const int w = Width3D();
    // The back wall stands at full depth, while the others run from the front, depth 0, to the
    // back.
    switch (Wall.Side()) {
    case wsBack:
        c.RectangleZ(r.Left, r.Top, r.Right, r.Bottom, w);
        break;
    case wsLeft:
        c.RectangleX(r.Left, r.Top, r.Bottom, 0, w);
        break;
    case wsRight:
        c.RectangleX(r.Right, r.Top, r.Bottom, 0, w);
        break;
    case wsBottom:
        c.RectangleY(r.Left, r.Bottom, r.Right, 0, w);
        break;
    }
}

void TCustomAxisPanel::DrawWalls()
{
    TCanvas3D& c = Canvas();
    if (!View3D()) {
        // Flat: the back wall is the chart rectangle.
        if (FBackWall->Visible()) {
            c.ApplyPen(FBackWall->Pen());
            c.ApplyBrushColors(FBackWall->Brush(), FBackWall->Color(),
                               FBackWall->Brush().BackColor());
            if (FBackWall->Transparent())
                c.Brush().SetStyle(bsClear);
            // Drawn one pixel further out on each side, so that a thin frame lies around the plot
            // area instead of over its outermost pixels.
            c.Rectangle(FChartRect.Left - 1, FChartRect.Top - 1, FChartRect.Right + 1,
                        FChartRect.Bottom + 1);
        }
        return;
    }
    if (!FView3DWalls)
        return;
    // The visibility test counts the thickness of the bottom wall as part of the box.
    const int bottom = FChartRect.Bottom + FBottomWall->Size();
    // The back wall is painted first, so the walls that reach forward from it lie on top.
    for (TChartWall* wall : {FBackWall.get(), FLeftWall.get(), FBottomWall.get(), FRightWall.get()})
        if (wall->ShouldDraw(c, FChartRect, bottom, Width3D()))
            DrawWall(*wall);
}

// The room a title takes beside the labels. The text height serves for both axes, because the
// vertical title is turned by 90 degrees. The canvas is left with the axis' label font.
int TCustomAxisPanel::AxisTitleSize(TChartAxis& Axis)
{
    if (Axis.Title().empty())
        return 0;
    TCanvas3D& c = Canvas();
    c.Font().Assign(Axis.LabelsFont());
    return c.TextHeight(Axis.Title()) + 4;
}

// Measures and paints with the font already on the canvas, so DrawAxis must have set the label
// font. LabelsStart is the chart position where the labels begin, LabelsSize their extent in
// pixels away from the axis.
void TCustomAxisPanel::DrawAxisTitle(TChartAxis& Axis, int LabelsStart, int LabelsSize)
{
    if (Axis.Title().empty())
        return;
    TCanvas3D& c = Canvas();
    const TRect& r = FChartRect;
    const int w = c.TextWidth(Axis.Title());
    const int h = c.TextHeight(Axis.Title());
    // The labels' start is projected, their size is not: text keeps its size in 3D.
    if (Axis.Horizontal()) {
        const int middle = (r.Left + r.Right) / 2;
        const TPoint p = c.ProjectPoint(middle, LabelsStart, 0);
        // Only the middle of the axis is projected, and half the text width is then taken off in
        // screen pixels. From 100 to 300 with a text 40 wide, the middle is 200 and the text
        // starts 20 pixels left of its projection.
        c.TextOut(p.X - (middle - (r.Left + r.Right - w) / 2), p.Y + LabelsSize + 2, Axis.Title());
        return;
    }
    // Vertical text, reading upwards, left of the labels.
    const int middle = (r.Top + r.Bottom) / 2;
    TPoint p = c.ProjectPoint(LabelsStart, middle, 0);
    p.X -= LabelsSize + h + 2;
    // After the turn the text runs upwards from its origin, so the origin goes half the text width
    // below the middle: 20 pixels down for a text 40 wide.
    p.Y += (r.Top + r.Bottom + w) / 2 - middle;
    QPainter& painter = c.ReferenceCanvas().Painter();
    // The shift and the turn would apply to everything painted later, so the painter's state is
    // saved and put back.
    painter.save();
    painter.translate(p.X, p.Y);
    painter.rotate(-90);
    painter.setPen(ToQColor(c.Font().Color()));
    painter.drawText(QRect(0, 0, w + 2, h + 2), Qt::AlignLeft | Qt::AlignTop,
                     QString::fromStdString(Axis.Title()));
    painter.restore();
}

void TCustomAxisPanel::DrawAxis(TChartAxis& Axis)
{
    if (!Axis.Visible())
        return;
    TCanvas3D& c = Canvas();
    const bool in3D = View3D();
    const int w3 = Width3D();
    const TRect& r = FChartRect;
    c.Font().Assign(Axis.LabelsFont());
    c.SetBackMode(bkTransparent);
    // The labels are made after the font is set, since they are worked out with the canvas, and
    // the list serves the grid, the ticks and the texts, so these stay in line.
    const std::vector<TChartAxis::TAxisLabel> labels = Axis.Labels(c);
    const int th = c.TextHeight("0");

    // Grid on the back of the box.
    if (Axis.GridVisible()) {
        c.ApplyPen(Axis.GridPen());
        for (const auto& l : labels) {
            if (Axis.Horizontal())
                c.LineWithZ(l.Position, r.Top, l.Position, r.Bottom, in3D ? w3 : 0);
            else
                c.LineWithZ(r.Left, l.Position, r.Right, l.Position, in3D ? w3 : 0);
        }
    }
    // Replaces the grid pen before the axis line and the ticks are drawn.
    c.ApplyPen(Axis.AxisPen());
    if (Axis.Horizontal()) {
        const int y = r.Bottom;
        c.LineWithZ(r.Left, y, r.Right, y, 0);
        for (const auto& l : labels) {
            c.LineWithZ(l.Position, y, l.Position, y + TickLength, 0);
            c.TextOut3D(l.Position - c.TextWidth(l.Text) / 2, y + TickLength + 1, 0, l.Text);
        }
        DrawAxisTitle(Axis, y + TickLength + 1, labels.empty() ? 0 : th);
    } else {
        // One pixel left of the plot area, so the line does not cover points at the left edge.
        const int x = r.Left - 1;
        c.LineWithZ(x, r.Top, x, r.Bottom, 0);
        int widest = 0;
        for (const auto& l : labels) {
            const int w = c.TextWidth(l.Text);
            widest = std::max(widest, w);
            c.LineWithZ(x - TickLength, l.Position, x, l.Position, 0);
            // Right-aligned against the ticks: with x at 99, a tick of 4 and a text 30 wide, the
            // label runs from 63 to 93. The widest label then tells the title how far out it has
            // to go.
            c.TextOut3D(x - TickLength - 2 - w, l.Position - th / 2, 0, l.Text);
        }
        DrawAxisTitle(Axis, x - TickLength - 2, widest);
    }
}

// Runs along the lower right edge of the box from front to back, so it exists only in 3D with some
// depth. Here a label's position is a depth, not a screen coordinate.
void TCustomAxisPanel::DrawDepthAxis()
{
    TChartDepthAxis& axis = *FDepthAxis;
    if (!axis.Visible() || !View3D() || Width3D() <= 0)
        return;
    TCanvas3D& c = Canvas();
    const TRect& r = FChartRect;
    c.Font().Assign(axis.LabelsFont());
    c.SetBackMode(bkTransparent);
    c.ApplyPen(axis.AxisPen());
    const int x = r.Right;
    const int y = r.Bottom;
    c.MoveTo3D(x, y, 0);
    c.LineTo3D(x, y, Width3D());
    const int th = c.TextHeight("0");
    int widest = 0;
    for (const auto& l : axis.Labels(c)) {
        c.MoveTo3D(x, y, l.Position);
        c.LineTo3D(x + TickLength, y, l.Position);
        c.TextOut3D(x + TickLength + 2, y - th / 2, l.Position, l.Text);
        widest = std::max(widest, c.TextWidth(l.Text));
    }
    // The title beside the labels, half way back.
    if (!axis.Title().empty())
        c.TextOut3D(x + TickLength + 2 + widest + 6, y - th / 2, Width3D() / 2, axis.Title());
}

void TCustomAxisPanel::DrawAxes()
{
    DrawAxis(*FLeftAxis);
    DrawAxis(*FBottomAxis);
    DrawDepthAxis();
}

void TCustomAxisPanel::DrawSeries()
{
    TCanvas3D& c = Canvas();
    // Flat charts keep zoomed-out points inside the chart rectangle.
    if (!View3D())
        c.SetClipRect(FChartRect);
    // Goes by index and reads the size each time, so a series list changed during drawing does not
    // leave the loop with a stale iterator.
    for (std::size_t i = 0; i < FSeriesList.size(); ++i) {
        TChartSeries* s = FSeriesList[i];
        if (s->Active())
            s->DrawAllValues(c);
    }
    // The axes, the zoom rectangle and the tools paint outside the chart rectangle and must not be
    // clipped.
    c.ClearClipRect();
}

// Returns the canvas to a plain state, so pens, brushes, fonts and clipping from this paint do not
// leak into what is drawn next.
void TCustomAxisPanel::ResetCanvas()
{
    TCanvas3D& c = Canvas();
    c.ClearClipRect();
    // Through ApplyPen, so that small dots and end styles of the last chart pen go too.
    TPen plain;
    plain.SetColor(clBlack);
    plain.SetWidth(1);
    plain.SetStyle(psSolid);
    c.ApplyPen(plain);
    c.Brush().SetBitmap(nullptr);
    c.Brush().SetColor(clWhite);
    c.Brush().SetStyle(bsSolid);
    const TFont plainFont;
    c.Font().Assign(plainFont);
    c.Font().SetColor(clBlack);
    c.Font().SetStyle(0);
}

void TCustomAxisPanel::Draw(const TRect& Rect)
{
    // The painting order: background, the tools' first call, layout and frame, axes behind,
    // series, axes in front, the zoom rectangle, the tools' last call, the handler.
    FillBackground(Rect);
    BroadcastToolEvent(tceBeforeDraw);
    // The frame, laid out after the tools and the handler that may change it.
    if (OnBeforeDrawChart)
        OnBeforeDrawChart(this);
    // Comes before the layout, which asks the series for their margins, ranges and labels.
    for (TChartSeries* s : FSeriesList)
        if (s->Active())
            s->PrepareForDraw();
    CalcLayout(Rect);
    DrawWalls();
    // Uses the rectangles and the legend list that CalcLayout has just filled.
    DrawTitlesAndLegend();
    // Kept as one block because it runs either before or after the series, and the tools and the
    // handler must be told right before the axes in both cases.
    auto axes = [&] {
        BroadcastToolEvent(tceBeforeDrawAxes);
        if (OnBeforeDrawAxes)
            OnBeforeDrawAxes(this);
        DrawAxes();
    };
    if (FAxisBehind)
        axes();
    BroadcastToolEvent(tceBeforeDrawSeries);
    if (OnBeforeDrawSeries)
        OnBeforeDrawSeries(this);
    DrawSeries();
    BroadcastToolEvent(tceAfterDrawSeries);
    if (!FAxisBehind)
        axes();
    // The rubber band of a zoom in progress.
    if (FZooming) {
        // The canvas now: a handler may have replaced it during the drawing.
        TCanvas3D& c = Canvas();
        c.Pen().SetColor(clBlack);
        c.Pen().SetWidth(1);
        c.Pen().SetStyle(psDot);
        c.Brush().SetStyle(bsClear);
        // The drag can go in any direction, so the corners are put in order here, while FZoomRect
        // itself keeps the direction for MouseUp.
        c.Rectangle(std::min(FZoomRect.Left, FZoomRect.Right),
                    std::min(FZoomRect.Top, FZoomRect.Bottom),
                    std::max(FZoomRect.Left, FZoomRect.Right) + 1,
                    std::max(FZoomRect.Top, FZoomRect.Bottom) + 1);
    }
    BroadcastToolEvent(tceAfterDraw);
    // Reset before the handler is called, so the owner's drawing starts with a black solid pen and
    // a white brush, not with leftovers of the chart.
    ResetCanvas();
    if (OnAfterDraw)
        OnAfterDraw(this);
}

// ---------------------------------------------------------------- TChart

TChart::TChart(TComponent* AOwner)
    : TCustomAxisPanel(AOwner), FTitle(std::make_unique<TChartTitle>(this)),
      FFoot(std::make_unique<TChartTitle>(this)), FLegend(std::make_unique<TChartLegend>(this))
{
}

TChart::~TChart()
{
    // The title and legend fonts must not reach a chart that is going.
    FTitle->Font().OnChange = nullptr;
    FFoot->Font().OnChange = nullptr;
    FLegend->Font().OnChange = nullptr;
}

const TClassInfo& TChart::StaticClassInfo()
{
    static const TClassInfo info(
        "TChart", &TCustomAxisPanel::StaticClassInfo(),
        std::move(TPropertyList<TChart>()
                      .Object("Title", &TChart::TitleObject, &TChart::TitleObject)
                      .Object("Foot", &TChart::FootObject, &TChart::FootObject)
                      .Object("Legend", &TChart::LegendObject, &TChart::LegendObject)));
    return info;
}

void TChart::LayoutTitlesAndLegend(TRect& R)
{
    TCanvas3D& c = Canvas();
    // Rectangles and legend list are emptied on each layout. A hidden or empty title thus keeps a
    // width of 0, which is how DrawTitle knows to skip it.
    FTitleRect = FFootRect = FLegendRect = TRect{};
    FLegendItems.clear();
    if (FTitle->Visible() && !FTitle->Text().empty()) {
        c.Font().Assign(FTitle->Font());
        const int h = c.TextHeight(FTitle->Text()) + 6;
        // The title and the foot take the full width before the legend narrows R, so they also run
        // above and below the legend. A text 16 high takes 22 pixels from the top.
        FTitleRect = TRect{R.Left, R.Top, R.Right, R.Top + h};
        R.Top += h;
    }
    if (FFoot->Visible() && !FFoot->Text().empty()) {
        c.Font().Assign(FFoot->Font());
        const int h = c.TextHeight(FFoot->Text()) + 6;
        FFootRect = TRect{R.Left, R.Bottom - h, R.Right, R.Bottom};
        R.Bottom -= h;
    }
    if (FLegend->Visible()) {
        for (int i = 0; i < SeriesCount(); ++i)
            if (Series(i)->Active() && Series(i)->ShowInLegend())
                FLegendItems.push_back(Series(i));
        // Without any entry the legend takes no room, even when it is visible.
        if (!FLegendItems.empty()) {
            c.Font().Assign(FLegend->Font());
            int w = 0;
            for (const TChartSeries* s : FLegendItems)
                w = std::max(w, c.TextWidth(s->DisplayName()));
            // Measured on a tall letter and one that reaches below the line, so all entries get
            // the same height. DrawTitlesAndLegend uses the same formula and must stay in step
            // with it.
            const int lineH = c.TextHeight("Wg") + 4;
            // The text starts 24 pixels in, after the colour box, and 6 more remain to its right.
            // The box height below adds 4 pixels above and 4 below the entries.
            const int boxW = w + 30;
            const int boxH = static_cast<int>(FLegendItems.size()) * lineH + 8;
            FLegendRect = TRect{R.Right - boxW, R.Top + 8, R.Right, R.Top + 8 + boxH};
            // Keeps 8 pixels free between the plot side and the legend.
            R.Right -= boxW + 8;
        }
    }
}

void TChart::DrawTitle(TChartTitle& Title, const TRect& R)
{
    if (R.Width() <= 0)
        return;
    TCanvas3D& c = Canvas();
    c.Font().Assign(Title.Font());
    c.SetBackMode(bkTransparent);
    const int w = c.TextWidth(Title.Text());
    c.TextOut((R.Left + R.Right - w) / 2, R.Top + 2, Title.Text());
}

void TChart::DrawTitlesAndLegend()
{
    DrawTitle(*FTitle, FTitleRect);
    DrawTitle(*FFoot, FFootRect);
    // The list was filtered during layout, so hidden legends and inactive series need no further
    // test here.
    if (FLegendItems.empty())
        return;
    TCanvas3D& c = Canvas();
    c.Pen().SetColor(clBlack);
    c.Pen().SetStyle(psSolid);
    c.Pen().SetWidth(1);
    c.Brush().SetColor(clWhite);
    c.Brush().SetStyle(bsSolid);
    c.Rectangle(FLegendRect);
    c.Font().Assign(FLegend->Font());
    c.SetBackMode(bkTransparent);
    const int lineH = c.TextHeight("Wg") + 4;
    int y = FLegendRect.Top + 4;
    for (const TChartSeries* s : FLegendItems) {
        c.Brush().SetColor(s->SeriesColor());
        c.Rectangle(FLegendRect.Left + 6, y + 3, FLegendRect.Left + 20, y + lineH - 3);
        c.TextOut(FLegendRect.Left + 24, y + 1, s->DisplayName());
        y += lineH;
    }
}

} // namespace vorn
