// The panel base shared by the chart and the tree diagram: a component that paints itself
// into an image of any size through its canvas, keeps the 3D view settings, and receives the
// input events a widget host forwards to it.
#pragma once

#include <QImage>

#include <functional>
#include <memory>
#include <vector>

#include "platform/core/Classes.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Types.h"

namespace vorn {

class TCanvas3D;
class TView3DOptions;
struct TProjectionView;

// What the mouse wheel does to a chart.
enum TPanMouseWheel { pmwNormal, pmwInverted, pmwNone };
extern const TEnumInfo PanMouseWheelInfo;

class TVornPanning : public TPersistent {
public:
    static constexpr TPanMouseWheel DefaultMouseWheel = pmwNormal;

    TPanMouseWheel MouseWheel() const { return FMouseWheel; }
    void SetMouseWheel(TPanMouseWheel Value) { FMouseWheel = Value; }
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
    static const TClassInfo& StaticClassInfo();

private:
    TPanMouseWheel FMouseWheel = DefaultMouseWheel;
};

class TCustomVornPanel : public TComponent {
public:
    explicit TCustomVornPanel(TComponent* AOwner);
    ~TCustomVornPanel() override;

    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
    static const TClassInfo& StaticClassInfo();

    static constexpr bool DefaultView3D = true;
    static constexpr int DefaultChart3DPercent = 15;
    static constexpr TColor DefaultColor = clBtnFace;
    static constexpr bool DefaultMonochrome = false;

    // Client size in pixels; a widget host sets it on resize.
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    void SetBounds(int Width, int Height);
    TRect ClientRect() const { return TRect{0, 0, FWidth, FHeight}; }

    // The canvas the panel paints through (the plain canvas unless a rendering switch
    // replaced it). Never null.
    TCanvas3D& Canvas() const { return *FCanvas; }
    // Replaces the canvas: the new one takes over the old one's settings, the old one is freed
    // and the panel is invalidated. Replaced during a painting, the old canvas lives on until
    // the painting ends, so drawing code holding it stays safe.
    void SetCanvas(std::unique_ptr<TCanvas3D> Value);

    // 3D view.
    bool View3D() const { return FView3D; }
    void SetView3D(bool Value); // invalidates on change and broadcasts a view-changed event
    TView3DOptions& View3DOptions() { return *FView3DOptions; }
    const TView3DOptions& View3DOptions() const { return *FView3DOptions; }
    int Chart3DPercent() const { return FChart3DPercent; }
    // 1 … 100; outside, raises "3D effect percent must be between 1 and 100" and keeps the value.
    void SetChart3DPercent(int Value);
    // What the canvas projects with: View3D and the view settings.
    TProjectionView ProjectionView() const;
    // Sets up a canvas (its own or another) to project with this view, the chart rectangle and
    // the depth of the 3D box.
    void ProjectOnto(TCanvas3D& Target, const TRect& ChartRect, int Width3D) const;
    TVornPanning& Panning() { return FPanning; }
    const TVornPanning& Panning() const { return FPanning; }
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    bool Monochrome() const { return FMonochrome; }
    void SetMonochrome(bool Value);
    // Room left around the panel on a printed page, in percent of the page's width (Left,
    // Right) and height (Top, Bottom).
    TRect PrintMargins() const { return FPrintMargins; }
    void SetPrintMargins(const TRect& Value) { FPrintMargins = Value; }

    // Depth and vertical rise of the 3D box, valid during painting (CalcWidth3D sets them).
    int Width3D() const { return FWidth3D; }
    int Height3D() const { return FHeight3D; }
    // Computes Width3D and Height3D for a chart rectangle of ChartWidth pixels and the largest
    // Z order among the series (−1 when none).
    void CalcWidth3D(int ChartWidth, int MaxZOrder);

    // Invalidation only marks the panel for a later paint and tells the host.
    void Invalidate();
    bool NeedsRepaint() const { return FDirty; }
    std::function<void()> OnInvalidate;  // the widget host schedules an update
    std::function<void()> OnViewChanged; // view-changed broadcast (toolbar)
    bool CancelMouse = false;            // set by a tool or handler that took the input

    // Paints the whole panel into Target (sized to the panel); clears the repaint mark.
    void PaintTo(QImage& Target);
    // Paints the panel at its size as vectors and text onto Device (an SVG generator, a PDF
    // writer), its pixels mapped by Transform. False, with nothing drawn, when the canvas
    // renders pictures only (OpenGL).
    bool PaintTo(QPaintDevice& Device, const QTransform& Transform);
    // Resizes the panel to Width × Height and paints it into a new image.
    QImage Render(int Width, int Height);

    // Input, forwarded by a widget host (positions in client pixels).
    virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void MouseMove(TShiftState Shift, int X, int Y);
    virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void DoubleClick(TMouseButton Button, TShiftState Shift, int X, int Y);
    // Returns True when the wheel was handled.
    virtual bool MouseWheel(TShiftState Shift, int WheelDelta, int X, int Y);
    virtual void KeyDown(int Key, TShiftState Shift);
    virtual void MouseLeave();

    // Keyboard focus, as the host reports it; SetFocus asks the host for it.
    bool Focused() const { return FFocused; }
    void SetFocus();
    void FocusChanged(bool Focused);    // from the host: fires OnEnter / OnExit
    std::function<void()> RequestFocus; // set by the host
    std::function<void(TCustomVornPanel*)> OnEnter;
    std::function<void(TCustomVornPanel*)> OnExit;

protected:
    // Draws the panel's contents on Canvas() inside Rect; the canvas is set up on the target.
    virtual void Draw(const TRect& Rect) = 0;
    // Fills Rect with the panel's colour (the panel background).
    void FillBackground(const TRect& Rect);

private:
    const TView3DOptions* View3DOptionsObject() const { return FView3DOptions.get(); }
    TView3DOptions* View3DOptionsObject() { return FView3DOptions.get(); }
    const TVornPanning* PanningObject() const { return &FPanning; }
    TVornPanning* PanningObject() { return &FPanning; }

    std::unique_ptr<TCanvas3D> FCanvas;
    // Canvases replaced during the current painting, freed when it ends.
    std::vector<std::unique_ptr<TCanvas3D>> FRetiredCanvases;
    bool FPainting = false;
    std::unique_ptr<TView3DOptions> FView3DOptions;
    TVornPanning FPanning;
    int FWidth = 400;
    int FHeight = 250;
    bool FView3D = DefaultView3D;
    int FChart3DPercent = DefaultChart3DPercent;
    TColor FColor = DefaultColor;
    bool FMonochrome = DefaultMonochrome;
    bool FDirty = true;
    bool FFocused = false;
    int FWidth3D = 0;
    int FHeight3D = 0;
    TRect FPrintMargins{15, 15, 15, 15};
};

} // namespace vorn
