/*
 * Holds a panel's size, view settings and canvas, and runs the painting of its contents. Setters
 * store a value and call Invalidate, which marks the panel and notifies the host; painting happens
 * later, when PaintTo or Render is called. PaintTo opens the canvas on the target, lets the
 * derived class's Draw fill it, and closes the canvas whether Draw returns or throws. FPainting is
 * set during that time, so that SetCanvas can keep a replaced canvas alive until the drawing code
 * has finished with it.
 */
#include "chart/panel/VornPanel.h"

#include <algorithm>
#include <utility>

#include "chart/canvas/VornCanvas.h"
#include "chart/panel/VornView3D.h"
#include "platform/core/SysUtils.h"

namespace vorn {

const TEnumInfo PanMouseWheelInfo{"TPanMouseWheel", {"pmwNormal", "pmwInverted", "pmwNone"}};

const TClassInfo& TVornPanning::StaticClassInfo()
{
    // The class info is built on the first call and shared afterwards, which avoids depending on
    // the initialisation order of globals in other units.
    static const TClassInfo Info("TVornPanning", &TPersistent::StaticClassInfo(),
                                 TPropertyList<TVornPanning>().Enumeration(
                                     "MouseWheel", PanMouseWheelInfo, &TVornPanning::MouseWheel,
                                     &TVornPanning::SetMouseWheel,
                                     std::optional(DefaultMouseWheel)));
    return Info;
}

TCustomVornPanel::TCustomVornPanel(TComponent* AOwner)
    : TComponent(AOwner), FCanvas(std::make_unique<TVornCanvas3D>()),
      FView3DOptions(std::make_unique<TView3DOptions>(this))
{
}

TCustomVornPanel::~TCustomVornPanel()
{
    // Rendering switches and other listeners let go of us while the canvas still lives.
    BeginDestroy();
}

const TClassInfo& TCustomVornPanel::StaticClassInfo()
{
    static const TClassInfo Info(
        "TCustomVornPanel", &TComponent::StaticClassInfo(),
        TPropertyList<TCustomVornPanel>()
            .Boolean("View3D", &TCustomVornPanel::View3D, &TCustomVornPanel::SetView3D,
                     DefaultView3D)
            .Integer("Chart3DPercent", &TCustomVornPanel::Chart3DPercent,
                     &TCustomVornPanel::SetChart3DPercent, DefaultChart3DPercent)
            .Object("View3DOptions", &TCustomVornPanel::View3DOptionsObject,
                    &TCustomVornPanel::View3DOptionsObject)
            .Object("Panning", &TCustomVornPanel::PanningObject, &TCustomVornPanel::PanningObject)
            .Color("Color", &TCustomVornPanel::Color, &TCustomVornPanel::SetColor, DefaultColor)
            .Boolean("Monochrome", &TCustomVornPanel::Monochrome, &TCustomVornPanel::SetMonochrome,
                     DefaultMonochrome));
    return Info;
}

void TCustomVornPanel::SetBounds(int Width, int Height)
{
    // Negative sizes become 0, so SetBounds(-5, 100) gives 0 × 100. The comparison comes after the
    // clamp, so repeating such a call does not invalidate again.
    Width = std::max(Width, 0);
    Height = std::max(Height, 0);
    if (Width == FWidth && Height == FHeight)
        return;
    FWidth = Width;
    FHeight = Height;
    Invalidate();
}

void TCustomVornPanel::SetCanvas(std::unique_ptr<TCanvas3D> Value)
{
    if (!Value || Value.get() == FCanvas.get())
        return;
    Value->AssignSettings(*FCanvas);
    // Replaced while painting: what the old canvas drew reaches the target now, the panel
    // paints again later through the new one, and the old one waits for the painting's end.
    FCanvas->EndPainting();
    // After the swap Value holds the old canvas. Outside a painting it is freed when this method
    // returns; during one it moves to the retired list, because Draw may still hold a reference to
    // it.
    std::swap(FCanvas, Value);
    if (FPainting)
        FRetiredCanvases.push_back(std::move(Value));
    Invalidate();
}

void TCustomVornPanel::SetView3D(bool Value)
{
    // Only the repaint depends on a real change; OnViewChanged runs on every call, so a handler
    // that calls SetView3D unconditionally would recurse without end.
    if (StoreChanged(FView3D, Value))
        Invalidate();
    if (OnViewChanged)
        OnViewChanged();
}

void TCustomVornPanel::SetChart3DPercent(int Value)
{
    constexpr int MinPercent = 1;
    constexpr int MaxPercent = 100;
    // The check comes before the store, so a rejected value such as 0 or 101 leaves both the
    // setting and the repaint mark as they were.
    if (Value < MinPercent || Value > MaxPercent)
        throw Exception(
            Format("3D effect percent must be between %d and %d", MinPercent, MaxPercent));
    if (StoreChanged(FChart3DPercent, Value))
        Invalidate();
}

void TCustomVornPanel::SetColor(TColor Value)
{
    if (StoreChanged(FColor, Value))
        Invalidate();
}

void TCustomVornPanel::SetMonochrome(bool Value)
{
    if (StoreChanged(FMonochrome, Value))
        Invalidate();
}

TProjectionView TCustomVornPanel::ProjectionView() const
{
    const TView3DOptions& V = *FView3DOptions;
    // The result is a snapshot: a canvas given it through ProjectOnto needs another call to pick
    // up later changes of the view options.
    TProjectionView View;
    View.Is3D = FView3D;
    View.Orthogonal = V.Orthogonal();
    View.OrthoAngle = V.OrthoAngle();
    View.Perspective = V.Perspective();
    View.Zoom = V.ZoomFloat();
    View.HorizOffset = V.HorizOffsetFloat();
    View.VertOffset = V.VertOffsetFloat();
    View.Elevation = V.ElevationFloat();
    View.Rotation = V.RotationFloat();
    View.Tilt = V.TiltFloat();
    return View;
}

void TCustomVornPanel::ProjectOnto(TCanvas3D& Target, const TRect& ChartRect, int Width3D) const
{
    Target.SetProjection(ProjectionView(), ChartRect, Width3D);
}

void TCustomVornPanel::CalcWidth3D(int ChartWidth, int MaxZOrder)
{
    // The qualified name is needed because this member hides the free function of the same name.
    const TBox3DDepth Depth = vorn::CalcWidth3D(*this, ChartWidth, MaxZOrder);
    FWidth3D = Depth.Width3D;
    FHeight3D = Depth.Height3D;
}

void TCustomVornPanel::Invalidate()
{
    // The host is told even if the mark was already set; merging several requests into one paint
    // is left to it.
    FDirty = true;
    if (OnInvalidate)
        OnInvalidate();
}

void TCustomVornPanel::FillBackground(const TRect& Rect)
{
    TVornCanvas& C = *FCanvas;
    // The brush is left solid and in the background colour, so drawing that follows must set its
    // own.
    C.Brush().SetStyle(bsSolid);
    C.Brush().SetColor(FMonochrome ? clWhite : FColor);
    C.FillRect(Rect);
}

void TCustomVornPanel::PaintTo(QImage& Target)
{
    // Cleared before drawing, not after, so an Invalidate made while Draw runs, for instance by
    // SetCanvas, survives and leads to another paint.
    FDirty = false;
    if (Target.isNull())
        return;
    // QPainter cannot paint on palette images.
    if (Target.format() == QImage::Format_Indexed8 || Target.format() == QImage::Format_Mono ||
        Target.format() == QImage::Format_MonoLSB)
        Target = Target.convertToFormat(QImage::Format_RGB32);
    // Set at each painting, since SetMonochrome itself only stores the flag and invalidates.
    FCanvas->SetMonochrome(FMonochrome);
    FCanvas->BeginPainting(Target);
    FPainting = true;
    try {
        Draw(ClientRect());
    } catch (...) {
        FCanvas->EndPainting(); // what was drawn reaches the target
        // Were the flag left set, later canvas replacements would pile up in the retired list
        // until another painting ended.
        FPainting = false;
        FRetiredCanvases.clear();
        throw;
    }
    // The canvas now, which a handler may have replaced during the drawing.
    FCanvas->EndPainting();
    FPainting = false;
    FRetiredCanvases.clear();
}

bool TCustomVornPanel::PaintTo(QPaintDevice& Device, const QTransform& Transform)
{
    // Tested before anything changes, so a refusal leaves the repaint mark in place.
    if (!FCanvas->PaintsOnDevices())
        return false;
    FDirty = false;
    FCanvas->SetMonochrome(FMonochrome);
    // The size given to the canvas is at least 1 × 1, so a 0 × 250 panel is set up as 1 × 250,
    // while Draw still gets the true client rectangle.
    FCanvas->BeginPainting(Device, QSize(std::max(FWidth, 1), std::max(FHeight, 1)), Transform);
    FPainting = true;
    try {
        Draw(ClientRect());
    } catch (...) {
        FCanvas->EndPainting();
        FPainting = false;
        FRetiredCanvases.clear();
        throw;
    }
    FCanvas->EndPainting();
    FPainting = false;
    FRetiredCanvases.clear();
    return true;
}

QImage TCustomVornPanel::Render(int Width, int Height)
{
    SetBounds(Width, Height);
    // Uses the clamped fields rather than the arguments. A zero side makes the image null, and the
    // caller gets that null image back with the mark cleared. The new size stays in force after
    // the call.
    QImage Image(FWidth, FHeight, QImage::Format_RGB32);
    if (Image.isNull()) {
        FDirty = false;
        return Image;
    }
    // A new QImage has undefined pixels, so it is filled before Draw, which need not cover every
    // one.
    Image.fill(Qt::white);
    PaintTo(Image);
    return Image;
}

// The base ignores all input; derived panels override the events they need.
void TCustomVornPanel::MouseDown(TMouseButton, TShiftState, int, int) {}
void TCustomVornPanel::MouseMove(TShiftState, int, int) {}
void TCustomVornPanel::MouseUp(TMouseButton, TShiftState, int, int) {}
void TCustomVornPanel::DoubleClick(TMouseButton, TShiftState, int, int) {}
bool TCustomVornPanel::MouseWheel(TShiftState, int, int, int)
{
    return false;
}
void TCustomVornPanel::KeyDown(int, TShiftState) {}
void TCustomVornPanel::MouseLeave() {}

void TCustomVornPanel::SetFocus()
{
    // Only passes the wish on: FFocused changes when the host answers through FocusChanged.
    if (RequestFocus)
        RequestFocus();
}

void TCustomVornPanel::FocusChanged(bool Focused)
{
    if (FFocused == Focused)
        return;
    // Stored before the handlers run, so that Focused() already gives the new state inside OnEnter
    // and OnExit. A repeated report of the same state fires neither.
    FFocused = Focused;
    if (Focused) {
        if (OnEnter)
            OnEnter(this);
    } else if (OnExit) {
        OnExit(this);
    }
}

} // namespace vorn
