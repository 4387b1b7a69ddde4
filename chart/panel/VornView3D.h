// The 3D view settings of a panel, the walls of the 3D box and the depth of the box.
#pragma once

#include <functional>
#include <memory>

#include "chart/canvas/VornCanvas.h"
#include "platform/core/Classes.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Types.h"

namespace vorn {

class TCustomVornPanel;

// Whether text follows the zoom.
enum TZoomText { ztManual, ztNo, ztAuto };
extern const TEnumInfo ZoomTextInfo;

// Rotation, elevation, tilt, perspective, zoom and offsets of a panel's 3D view. Angles,
// zoom and offsets are held as Doubles; the published properties read and write them rounded.
// Every setter invalidates the owning panel only when the value changes.
class TView3DOptions : public TPersistent {
public:
    explicit TView3DOptions(TCustomVornPanel* Parent);

    static constexpr int DefaultElevation = 345;
    static constexpr int DefaultRotation = 345;
    static constexpr int DefaultTilt = 0;
    static constexpr int DefaultPerspective = 15;
    static constexpr int DefaultZoom = 100;
    static constexpr int DefaultHorizOffset = 0;
    static constexpr int DefaultVertOffset = 0;
    static constexpr bool DefaultOrthogonal = true;
    static constexpr int DefaultOrthoAngle = 45;
    static constexpr int DefaultFontZoom = 100;
    static constexpr TZoomText DefaultZoomText = ztManual;

    TCustomVornPanel* Parent() const { return FParent; }

    int Elevation() const;
    void SetElevation(int Value) { SetElevationFloat(Value); }
    double ElevationFloat() const { return FElevation; }
    void SetElevationFloat(double Value);
    int Rotation() const;
    void SetRotation(int Value) { SetRotationFloat(Value); }
    double RotationFloat() const { return FRotation; }
    void SetRotationFloat(double Value);
    int Tilt() const;
    void SetTilt(int Value) { SetTiltFloat(Value); }
    double TiltFloat() const { return FTilt; }
    void SetTiltFloat(double Value);
    // 0 … 100, 0 for none; above 100 is stored as 100 (below 0 as 0).
    int Perspective() const { return FPerspective; }
    void SetPerspective(int Value);
    // Percent. The float setter does nothing for the current value (nor for an infinite or
    // undefined one); otherwise it fires
    // OnZoom with the value rounded, keeps the value with its fractions and invalidates.
    int Zoom() const;
    void SetZoom(int Value) { SetZoomFloat(Value); }
    double ZoomFloat() const { return FZoom; }
    void SetZoomFloat(double Value);
    // Pixels the projected picture is shifted by; a change fires OnScrolled.
    int HorizOffset() const;
    void SetHorizOffset(int Value) { SetHorizOffsetFloat(Value); }
    double HorizOffsetFloat() const { return FHorizOffset; }
    void SetHorizOffsetFloat(double Value);
    int VertOffset() const;
    void SetVertOffset(int Value) { SetVertOffsetFloat(Value); }
    double VertOffsetFloat() const { return FVertOffset; }
    void SetVertOffsetFloat(double Value);
    bool Orthogonal() const { return FOrthogonal; }
    void SetOrthogonal(bool Value);
    int OrthoAngle() const { return FOrthoAngle; }
    void SetOrthoAngle(int Value);
    int FontZoom() const { return FFontZoom; }
    void SetFontZoom(int Value);
    TZoomText ZoomText() const { return FZoomText; }
    void SetZoomText(TZoomText Value);

    std::function<void(int Zoom)> OnZoom;            // the zoom setter, with the rounded value
    std::function<void(bool Horizontal)> OnScrolled; // an offset setter

    void Assign(const TPersistent& Source) override;
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
    static const TClassInfo& StaticClassInfo();

private:
    void Repaint();
    bool SetDouble(double& Field, double Value);

    TCustomVornPanel* FParent; // not owned
    double FElevation = DefaultElevation;
    double FRotation = DefaultRotation;
    double FTilt = DefaultTilt;
    int FPerspective = DefaultPerspective;
    double FZoom = DefaultZoom;
    double FHorizOffset = DefaultHorizOffset;
    double FVertOffset = DefaultVertOffset;
    bool FOrthogonal = DefaultOrthogonal;
    int FOrthoAngle = DefaultOrthoAngle;
    int FFontZoom = DefaultFontZoom;
    TZoomText FZoomText = DefaultZoomText;
};

// Which side of the 3D box a wall closes.
enum TWallSide { wsLeft, wsRight, wsBottom, wsBack };

// A wall of the 3D box. An auto-hidden wall is drawn only while it faces the viewer.
class TChartWall : public TPersistent {
public:
    TChartWall(TCustomVornPanel* Parent, TWallSide Side);
    ~TChartWall() override;

    static constexpr bool DefaultAutoHide = false;
    static constexpr TColor DefaultColor = clWhite;
    static constexpr int DefaultSize = 0;
    static constexpr bool DefaultTransparent = false;

    TWallSide Side() const { return FSide; }
    bool AutoHide() const { return FAutoHide; }
    void SetAutoHide(bool Value);
    // Left, bottom and back walls start visible, the right wall hidden.
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    // Thickness in pixels.
    int Size() const { return FSize; }
    void SetSize(int Value);
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool Value);
    TChartBrush& Brush() { return *FBrush; }
    const TChartBrush& Brush() const { return *FBrush; }
    TChartPen& Pen() { return *FPen; }
    const TChartPen& Pen() const { return *FPen; }

    // Whether the wall's outline faces the viewer under Canvas's current projection. The
    // outline is a triangle on the wall's plane: for the left wall (Left, Top, 0),
    // (Left, Bottom, 0), (Left, Bottom, Width3D), turning the visible way. Bottom includes
    // the bottom axis' size.
    static bool FacesViewer(const TCanvas3D& Canvas, TWallSide Side, const TRect& ChartRect,
                            int Bottom, int Width3D);
    // Whether to draw this wall now: visible, and either not auto-hidden, or on a canvas with
    // full 3D rotation, or facing the viewer.
    bool ShouldDraw(const TCanvas3D& Canvas, const TRect& ChartRect, int Bottom, int Width3D) const;

    void Assign(const TPersistent& Source) override;
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
    static const TClassInfo& StaticClassInfo();

private:
    void Repaint();
    const TChartBrush* BrushObject() const { return FBrush.get(); }
    TChartBrush* BrushObject() { return FBrush.get(); }
    const TChartPen* PenObject() const { return FPen.get(); }
    TChartPen* PenObject() { return FPen.get(); }

    TCustomVornPanel* FParent; // not owned
    TWallSide FSide;
    bool FAutoHide = DefaultAutoHide;
    bool FVisible = true;
    TColor FColor = DefaultColor;
    int FSize = DefaultSize;
    bool FTransparent = DefaultTransparent;
    std::unique_ptr<TChartBrush> FBrush;
    std::unique_ptr<TChartPen> FPen;
};

// Depth and rise of the 3D box.
struct TBox3DDepth {
    int Width3D = 0;  // depth in pixels
    int Height3D = 0; // vertical rise of the box in pixels
};

// The depth of the 3D box for a chart rectangle of ChartWidth pixels, from the panel's
// View3D, Chart3DPercent and orthogonal settings and the largest Z order among the chart's
// series (−1 when none).
TBox3DDepth CalcWidth3D(const TCustomVornPanel& Panel, int ChartWidth, int MaxZOrder);

} // namespace vorn
