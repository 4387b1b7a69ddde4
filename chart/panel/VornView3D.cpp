/*
 * Keeps a panel's 3D view settings and box walls, tests whether a wall should be drawn, and
 * computes the depth of the box. A setter that stores a different value invalidates the parent
 * panel through Repaint; nothing is painted here. Angles, zoom and offsets stay doubles inside and
 * are rounded only on the way out to integer callers. The wall test projects corner points with
 * the canvas as it stands, so the projection for the current painting has to be in place before
 * ShouldDraw is asked. CalcWidth3D reads the settings back from the panel and yields the depth in
 * whole pixels.
 */
#include "chart/panel/VornView3D.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "chart/panel/VornPanel.h"

namespace vorn {

// The names follow the declaration order of TZoomText; keep the two in step.
const TEnumInfo ZoomTextInfo{"TZoomText", {"ztManual", "ztNo", "ztAuto"}};

// ---------------------------------------------------------------------------------------------
// TView3DOptions

TView3DOptions::TView3DOptions(TCustomVornPanel* Parent) : FParent(Parent) {}

void TView3DOptions::Repaint()
{
    if (FParent)
        FParent->Invalidate();
}

// Returns true only when the value was stored and the panel invalidated. The offset setters rely
// on this to fire OnScrolled for real changes only.
bool TView3DOptions::SetDouble(double& Field, double Value)
{
    // An infinite or undefined value would collapse the whole projection: keep the old one.
    if (Field == Value || !std::isfinite(Value))
        return false;
    Field = Value;
    Repaint();
    return true;
}

int TView3DOptions::Elevation() const
{
    // Only the result is rounded: an elevation of 344.7 reads as 345 here while ElevationFloat
    // still gives 344.7.
    return RoundPixel(FElevation);
}
void TView3DOptions::SetElevationFloat(double Value)
{
    SetDouble(FElevation, Value);
}
int TView3DOptions::Rotation() const
{
    return RoundPixel(FRotation);
}
void TView3DOptions::SetRotationFloat(double Value)
{
    SetDouble(FRotation, Value);
}
int TView3DOptions::Tilt() const
{
    return RoundPixel(FTilt);
}
void TView3DOptions::SetTiltFloat(double Value)
{
    SetDouble(FTilt, Value);
}

void TView3DOptions::SetPerspective(int Value)
{
    // Clamping comes before the comparison, so setting 150 while 100 is stored changes nothing and
    // repaints nothing.
    Value = std::clamp(Value, 0, 100);
    if (StoreChanged(FPerspective, Value))
        Repaint();
}

int TView3DOptions::Zoom() const
{
    return RoundPixel(FZoom);
}

void TView3DOptions::SetZoomFloat(double Value)
{
    if (Value == FZoom || !std::isfinite(Value))
        return;
    // OnZoom runs before the value is stored, which is why SetDouble is not used here: a handler
    // called with 120 for a new zoom of 120.4 still reads the old zoom from these options.
    if (OnZoom)
        OnZoom(RoundPixel(Value));
    FZoom = Value;
    Repaint();
}

int TView3DOptions::HorizOffset() const
{
    return RoundPixel(FHorizOffset);
}

void TView3DOptions::SetHorizOffsetFloat(double Value)
{
    // The offset is already stored when OnScrolled runs, so the handler reads the new one. The
    // argument true marks a horizontal move, false a vertical one.
    if (SetDouble(FHorizOffset, Value) && OnScrolled)
        OnScrolled(true);
}

int TView3DOptions::VertOffset() const
{
    return RoundPixel(FVertOffset);
}

void TView3DOptions::SetVertOffsetFloat(double Value)
{
    if (SetDouble(FVertOffset, Value) && OnScrolled)
        OnScrolled(false);
}

void TView3DOptions::SetOrthogonal(bool Value)
{
    if (StoreChanged(FOrthogonal, Value))
        Repaint();
}

void TView3DOptions::SetOrthoAngle(int Value)
{
    if (StoreChanged(FOrthoAngle, Value))
        Repaint();
}

void TView3DOptions::SetFontZoom(int Value)
{
    if (StoreChanged(FFontZoom, Value))
        Repaint();
}

void TView3DOptions::SetZoomText(TZoomText Value)
{
    if (StoreChanged(FZoomText, Value))
        Repaint();
}

void TView3DOptions::Assign(const TPersistent& Source)
{
    const auto* V = dynamic_cast<const TView3DOptions*>(&Source);
    if (!V) {
        TPersistent::Assign(Source);
        return;
    }
    // The fields are copied directly instead of through the setters, so neither OnZoom nor
    // OnScrolled fires and one Repaint covers them all. The parent and both handlers of this
    // object stay as they were.
    FElevation = V->FElevation;
    FRotation = V->FRotation;
    FTilt = V->FTilt;
    FPerspective = V->FPerspective;
    FZoom = V->FZoom;
    FHorizOffset = V->FHorizOffset;
    FVertOffset = V->FVertOffset;
    FOrthogonal = V->FOrthogonal;
    FOrthoAngle = V->FOrthoAngle;
    FFontZoom = V->FFontZoom;
    FZoomText = V->FZoomText;
    Repaint();
}

const TClassInfo& TView3DOptions::StaticClassInfo()
{
    using T = TView3DOptions;
    // Built once, on the first call. Properties written through this table run the ordinary
    // setters, so Perspective is clamped and a new Zoom fires OnZoom.
    static const TClassInfo Info(
        "TView3DOptions", &TPersistent::StaticClassInfo(),
        TPropertyList<T>()
            .Integer("Elevation", &T::Elevation, &T::SetElevation, DefaultElevation)
            .Integer("FontZoom", &T::FontZoom, &T::SetFontZoom, DefaultFontZoom)
            .Integer("HorizOffset", &T::HorizOffset, &T::SetHorizOffset, DefaultHorizOffset)
            .Boolean("Orthogonal", &T::Orthogonal, &T::SetOrthogonal, DefaultOrthogonal)
            .Integer("OrthoAngle", &T::OrthoAngle, &T::SetOrthoAngle, DefaultOrthoAngle)
            .Integer("Perspective", &T::Perspective, &T::SetPerspective, DefaultPerspective)
            .Integer("Rotation", &T::Rotation, &T::SetRotation, DefaultRotation)
            .Integer("Tilt", &T::Tilt, &T::SetTilt, DefaultTilt)
            .Integer("VertOffset", &T::VertOffset, &T::SetVertOffset, DefaultVertOffset)
            .Integer("Zoom", &T::Zoom, &T::SetZoom, DefaultZoom)
            .Enumeration("ZoomText", ZoomTextInfo, &T::ZoomText, &T::SetZoomText,
                         std::optional(DefaultZoomText)));
    return Info;
}

// ---------------------------------------------------------------------------------------------
// TChartWall

TChartWall::TChartWall(TCustomVornPanel* Parent, TWallSide Side)
    : FParent(Parent), FSide(Side), FVisible(Side != wsRight),
      FBrush(std::make_unique<TChartBrush>()), FPen(std::make_unique<TChartPen>())
{
    // The colour is set before OnChange is attached, so building a wall does not invalidate the
    // panel. The handlers hold a plain pointer to this wall, which owns the brush and the pen.
    FBrush->SetColor(clWhite);
    FBrush->MarkStartValues();
    FBrush->OnChange = [this](TGraphicsObject*) { Repaint(); };
    FPen->OnChange = [this](TGraphicsObject*) { Repaint(); };
}

TChartWall::~TChartWall() = default;

void TChartWall::Repaint()
{
    if (FParent)
        FParent->Invalidate();
}

void TChartWall::SetAutoHide(bool Value)
{
    if (StoreChanged(FAutoHide, Value))
        Repaint();
}

void TChartWall::SetVisible(bool Value)
{
    if (StoreChanged(FVisible, Value))
        Repaint();
}

void TChartWall::SetColor(TColor Value)
{
    if (StoreChanged(FColor, Value))
        Repaint();
}

void TChartWall::SetSize(int Value)
{
    if (StoreChanged(FSize, Value))
        Repaint();
}

void TChartWall::SetTransparent(bool Value)
{
    if (StoreChanged(FTransparent, Value))
        Repaint();
}

// Projects three corners of the wall and looks at the direction in which they turn on screen. With
// a projection that leaves X and Y alone, a back wall of 100 by 100 gives (0,0), (0,100),
// (100,100) and a turn of 0 * 100 - 100 * 100 = -10000, so it faces the viewer. The order of the
// points decides the sign and must not be changed.
bool TChartWall::FacesViewer(const TCanvas3D& Canvas, TWallSide Side, const TRect& ChartRect,
                             int Bottom, int Width3D)
{
    const TRect& R = ChartRect;
    TPoint P0, P1, P2;
    // Each triangle is chosen so that a negative turn (Y downward) means the inside of the
    // box faces the viewer.
    switch (Side) {
    case wsLeft:
        P0 = Canvas.ProjectPoint(R.Left, R.Top, 0);
        P1 = Canvas.ProjectPoint(R.Left, Bottom, 0);
        P2 = Canvas.ProjectPoint(R.Left, Bottom, Width3D);
        break;
    case wsRight:
        P0 = Canvas.ProjectPoint(R.Right, Bottom, 0);
        P1 = Canvas.ProjectPoint(R.Right, R.Top, 0);
        P2 = Canvas.ProjectPoint(R.Right, R.Top, Width3D);
        break;
    case wsBottom:
        P0 = Canvas.ProjectPoint(R.Left, Bottom, 0);
        P1 = Canvas.ProjectPoint(R.Right, Bottom, 0);
        P2 = Canvas.ProjectPoint(R.Right, Bottom, Width3D);
        break;
    case wsBack:
        P0 = Canvas.ProjectPoint(R.Left, R.Top, Width3D);
        P1 = Canvas.ProjectPoint(R.Left, Bottom, Width3D);
        P2 = Canvas.ProjectPoint(R.Right, Bottom, Width3D);
        break;
    }
    // The products are taken in 64 bits because large projected coordinates would overflow an int.
    // A wall seen edge-on, or a side wall with Width3D of 0, gives 0 and counts as not facing.
    const std::int64_t Turn = (std::int64_t(P1.X) - P0.X) * (std::int64_t(P2.Y) - P0.Y) -
                              (std::int64_t(P2.X) - P0.X) * (std::int64_t(P1.Y) - P0.Y);
    return Turn < 0;
}

bool TChartWall::ShouldDraw(const TCanvas3D& Canvas, const TRect& ChartRect, int Bottom,
                            int Width3D) const
{
    if (!FVisible)
        return false;
    // Corners are projected only for an auto-hidden wall on a canvas without full rotation.
    if (!FAutoHide || Canvas.SupportsFullRotation())
        return true;
    return FacesViewer(Canvas, FSide, ChartRect, Bottom, Width3D);
}

void TChartWall::Assign(const TPersistent& Source)
{
    const auto* W = dynamic_cast<const TChartWall*>(&Source);
    if (!W) {
        TPersistent::Assign(Source);
        return;
    }
    // The side and the parent are not copied: a right wall assigned from the left one stays on the
    // right but takes over its visibility.
    FAutoHide = W->FAutoHide;
    FVisible = W->FVisible;
    FColor = W->FColor;
    FSize = W->FSize;
    FTransparent = W->FTransparent;
    // The contents go into the existing objects, so references obtained from Brush() and Pen()
    // stay valid.
    FBrush->Assign(*W->FBrush);
    FPen->Assign(*W->FPen);
    Repaint();
}

const TClassInfo& TChartWall::StaticClassInfo()
{
    using T = TChartWall;
    // Visible differs by side, so it is always stored.
    static const TClassInfo Info(
        "TChartWall", &TPersistent::StaticClassInfo(),
        TPropertyList<T>()
            .Boolean("AutoHide", &T::AutoHide, &T::SetAutoHide, DefaultAutoHide)
            .Object("Brush", &T::BrushObject, &T::BrushObject)
            .Color("Color", &T::Color, &T::SetColor, DefaultColor)
            .Object("Pen", &T::PenObject, &T::PenObject)
            .Integer("Size", &T::Size, &T::SetSize, DefaultSize)
            .Boolean("Transparent", &T::Transparent, &T::SetTransparent, DefaultTransparent)
            .Boolean("Visible", &T::Visible, &T::SetVisible, std::nullopt));
    return Info;
}

// ---------------------------------------------------------------------------------------------
// Depth of the 3D box

TBox3DDepth CalcWidth3D(const TCustomVornPanel& Panel, int ChartWidth, int MaxZOrder)
{
    TBox3DDepth Result;
    if (!Panel.View3D())
        return Result;
    constexpr double DegToRad = 0.017453292519943295;
    const TView3DOptions& V = Panel.View3DOptions();
    // A MaxZOrder of -1, meaning no series, still gives one row.
    const int Rows = std::max(MaxZOrder + 1, 1);
    const double a = Panel.Chart3DPercent() * 0.001;
    // The percentage counts thousandths of the chart width for each row, doubled without
    // orthogonal view: 15 on 400 pixels gives 6, or 12 when not orthogonal.
    const double b = V.Orthogonal() ? a : 2 * a;
    int s = RoundPixel(ChartWidth * b);
    double m = 1;
    if (V.Orthogonal()) {
        // Angles above 90 mirror the ones below: 120 gives the same rise as 60.
        const int Angle = V.OrthoAngle() > 90 ? 180 - V.OrthoAngle() : V.OrthoAngle();
        m = std::tan(Angle * DegToRad);
    }
    // For slopes steeper than 45 degrees the depth shrinks so that the rise stays near the
    // intended size. With s = 6 and 60 degrees, m is about 1.73, so s becomes 3 and the rise 5.
    if (m > 1)
        s = RoundPixel(s / m);
    // Rounding happens for one row before multiplying, so each row gets the same whole number of
    // pixels.
    Result.Width3D = Rows * s;
    Result.Height3D = Rows * RoundPixel(s * m);
    return Result;
}

} // namespace vorn
