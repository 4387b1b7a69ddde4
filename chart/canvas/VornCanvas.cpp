// Chart brush, pen and gradient; the capture-and-blend transparency; the 2D part of the
// chart canvas over the platform canvas.
#include "chart/canvas/VornCanvas.h"

#include <QPainter>

#include <algorithm>
#include <vector>

namespace vorn {

// Holds the chart's gradient, brush and pen settings and draws with them on a canvas that wraps a
// platform canvas. Setters of the setting objects raise a change signal, and a brush passes on the
// signal of the gradient it owns. Painting runs between BeginPainting and EndPainting, either
// straight into the target image, through an off-screen buffer copied back at the end, or onto a
// paint device. ApplyBrush and ApplyPen load the settings into the platform canvas before shapes
// are drawn. A TVornBlend saves a rectangle of pixels when it is made and mixes them back over
// whatever was drawn there since.
int VornDarkSideAmount = 128;
int VornDarkTopAmount = 64;

const TEnumInfo GradientDirectionInfo{"TGradientDirection",
                                      {"gdTopBottom", "gdBottomTop", "gdLeftRight", "gdRightLeft"}};
const TEnumInfo PenEndStyleInfo{"TPenEndStyle", {"esRound", "esSquare", "esFlat"}};
const TEnumInfo GDIPlusFontQualityInfo{"TGDIPlusFontQuality",
                                       {"gpfDefault", "gpfNone", "gpfBest", "gpfClearType"}};

// ---------------------------------------------------------------------------------------------
// TVornGradient

void TVornGradient::Changed()
{
    if (OnChange)
        OnChange(this);
}

void TVornGradient::SetVisible(bool Value)
{
    if (StoreChanged(FVisible, Value))
        Changed();
}

void TVornGradient::SetStartColor(TColor Value)
{
    if (StoreChanged(FStartColor, Value))
        Changed();
}

void TVornGradient::SetMidColor(TColor Value)
{
    if (StoreChanged(FMidColor, Value))
        Changed();
}

void TVornGradient::SetEndColor(TColor Value)
{
    if (StoreChanged(FEndColor, Value))
        Changed();
}

void TVornGradient::SetDirection(TGradientDirection Value)
{
    if (StoreChanged(FDirection, Value))
        Changed();
}

// A source of another class is left to the base class. Otherwise the fields are written directly,
// not through the setters, so listeners hear one signal instead of up to five; that signal comes
// even when every value was already equal. OnChange is not copied, so each gradient keeps
// reporting to its own listener.
void TVornGradient::Assign(const TPersistent& Source)
{
    const auto* G = dynamic_cast<const TVornGradient*>(&Source);
    if (!G) {
        TPersistent::Assign(Source);
        return;
    }
    FVisible = G->FVisible;
    FStartColor = G->FStartColor;
    FMidColor = G->FMidColor;
    FEndColor = G->FEndColor;
    FDirection = G->FDirection;
    Changed();
}

const TClassInfo& TVornGradient::StaticClassInfo()
{
    static const TClassInfo Info(
        "TVornGradient", &TPersistent::StaticClassInfo(),
        TPropertyList<TVornGradient>()
            .Boolean("Visible", &TVornGradient::Visible, &TVornGradient::SetVisible, DefaultVisible)
            .Color("StartColor", &TVornGradient::StartColor, &TVornGradient::SetStartColor,
                   DefaultStartColor)
            .Color("MidColor", &TVornGradient::MidColor, &TVornGradient::SetMidColor,
                   DefaultMidColor)
            .Color("EndColor", &TVornGradient::EndColor, &TVornGradient::SetEndColor,
                   DefaultEndColor)
            .Enumeration("Direction", GradientDirectionInfo, &TVornGradient::Direction,
                         &TVornGradient::SetDirection, std::optional(DefaultDirection)));
    return Info;
}

// ---------------------------------------------------------------------------------------------
// TChartBrush

TChartBrush::TChartBrush()
{
    SetColor(clDefault);
    MarkStartValues();
}

TChartBrush::~TChartBrush() = default;

void TChartBrush::SetBackColor(TColor Value)
{
    if (StoreChanged(FBackColor, Value))
        Changed();
}

// The gradient is made on first use, so merely calling this non-const form allocates one. Its
// OnChange captures this brush, which turns a gradient edit into a brush change; replacing that
// handler would cut the brush's listeners off from such edits.
TVornGradient* TChartBrush::Gradient()
{
    if (!FGradient) {
        FGradient = std::make_unique<TVornGradient>();
        FGradient->OnChange = [this](TVornGradient*) { Changed(); };
    }
    return FGradient.get();
}

// Reading must not create a gradient, so a brush without one answers with a single default object
// shared by all brushes. Its address therefore says nothing about whether the brush has a gradient
// of its own.
const TVornGradient* TChartBrush::Gradient() const
{
    static const TVornGradient Unmade;
    return FGradient ? FGradient.get() : &Unmade;
}

// A null picture means no image. Any other is stored as 24-bit RGB, which has no alpha channel, so
// transparency in the picture is not kept. The change is signalled even if the same picture is set
// again.
void TChartBrush::SetImage(const QImage& Picture)
{
    if (Picture.isNull()) {
        ClearImage();
        return;
    }
    FImage = std::make_unique<TBitmap>();
    FImage->Image() = Picture.convertToFormat(QImage::Format_RGB888);
    Changed();
}

void TChartBrush::ClearImage()
{
    if (!FImage)
        return;
    // Canvases keep their own copy of a pattern they were given, so nothing dangles.
    FImage.reset();
    Changed();
}

// Copies the chart's own settings first and leaves the rest to the platform brush. The self check
// matters: without it the image branch would replace FImage before reading it from the same
// object.
void TChartBrush::Assign(const TPersistent& Source)
{
    const auto* B = dynamic_cast<const TChartBrush*>(&Source);
    if (B && B != this) {
        if (B->FImage) {
            FImage = std::make_unique<TBitmap>();
            FImage->Image() = B->FImage->Image();
        } else {
            FImage.reset();
        }
        FBackColor = B->FBackColor;
        // Gradient() makes the destination's object if needed, so its link to this brush stays in
        // place. A source without a gradient drops ours, which keeps "no gradient" distinct from
        // "a gradient with default values".
        if (B->FGradient)
            Gradient()->Assign(*B->FGradient);
        else
            FGradient.reset();
    }
    TBrush::Assign(Source);
}

const TClassInfo& TChartBrush::StaticClassInfo()
{
    static const TClassInfo Info(
        "TChartBrush", &TBrush::StaticClassInfo(),
        TPropertyList<TChartBrush>()
            .Color("BackColor", &TChartBrush::BackColor, &TChartBrush::SetBackColor,
                   DefaultBackColor)
            .Object("Gradient", &TChartBrush::GradientObject, &TChartBrush::GradientObject));
    return Info;
}

// ---------------------------------------------------------------------------------------------
// TChartPen

void TChartPen::SetVisible(bool Value)
{
    if (StoreChanged(FVisible, Value))
        Changed();
}

void TChartPen::SetSmallDots(bool Value)
{
    if (StoreChanged(FSmallDots, Value))
        Changed();
}

void TChartPen::SetSmallSpace(int Value)
{
    if (StoreChanged(FSmallSpace, Value))
        Changed();
}

void TChartPen::SetEndStyle(TPenEndStyle Value)
{
    if (StoreChanged(FEndStyle, Value))
        Changed();
}

// Gives one change signal rather than two. If only SmallDots differs, ownDiffer is true and
// baseDiffer false, so the signal is raised here; if Width differs too, the base assignment raises
// it and this method stays quiet.
void TChartPen::Assign(const TPersistent& Source)
{
    bool ownDiffer = false;
    // Starts true so that a source that is not a chart pen leaves all signalling to the base
    // class.
    bool baseDiffer = true;
    if (const auto* P = dynamic_cast<const TChartPen*>(&Source)) {
        // Both comparisons have to come before the copying below, which would make the fields
        // equal.
        ownDiffer = FVisible != P->FVisible || FSmallDots != P->FSmallDots ||
                    FSmallSpace != P->FSmallSpace || FEndStyle != P->FEndStyle;
        baseDiffer = Color() != P->Color() || Width() != P->Width() || Style() != P->Style() ||
                     Mode() != P->Mode();
        FVisible = P->FVisible;
        FSmallDots = P->FSmallDots;
        FSmallSpace = P->FSmallSpace;
        FEndStyle = P->FEndStyle;
    }
    // The platform pen signals a change of its own settings; a change of ours alone is ours.
    TPen::Assign(Source);
    if (ownDiffer && !baseDiffer)
        Changed();
}

const TClassInfo& TChartPen::StaticClassInfo()
{
    static const TClassInfo Info(
        "TChartPen", &TPen::StaticClassInfo(),
        TPropertyList<TChartPen>()
            .Boolean("Visible", &TChartPen::Visible, &TChartPen::SetVisible, DefaultVisible)
            .Boolean("SmallDots", &TChartPen::SmallDots, &TChartPen::SetSmallDots, DefaultSmallDots)
            .Integer("SmallSpace", &TChartPen::SmallSpace, &TChartPen::SetSmallSpace,
                     DefaultSmallSpace)
            .Enumeration("EndStyle", PenEndStyleInfo, &TChartPen::EndStyle, &TChartPen::SetEndStyle,
                         std::optional(DefaultEndStyle)));
    return Info;
}

// ---------------------------------------------------------------------------------------------
// TVornBlend

namespace {

// Pixel work on the image a canvas paints into needs its painter closed meanwhile.
class TPainterPause {
public:
    explicit TPainterPause(TVornCanvas& Canvas) : FCanvas(Canvas), FActive(Canvas.Painting())
    {
        if (FActive)
            FCanvas.ReferenceCanvas().EndPaint();
    }
    ~TPainterPause()
    {
        if (FActive)
            FCanvas.ReferenceCanvas().BeginPaint();
    }
    TPainterPause(const TPainterPause&) = delete;
    TPainterPause& operator=(const TPainterPause&) = delete;

private:
    TVornCanvas& FCanvas;
    bool FActive;
};

} // namespace

// Normalises the rectangle, then saves the pixels under it, so it must be constructed before the
// drawing that is to be blended. For example, left 50, right 20, top 10, bottom 10 becomes 20 to
// 50 across and 10 to 11 down. The canvas is kept by pointer and must outlive this object.
TVornBlend::TVornBlend(TVornCanvas& Canvas, const TRect& Rect)
    : FCanvas(&Canvas), FBitmap(std::make_unique<TBitmap>())
{
    TRect R = Rect;
    if (R.Left > R.Right)
        std::swap(R.Left, R.Right);
    if (R.Top > R.Bottom)
        std::swap(R.Top, R.Bottom);
    R.Left = std::max(R.Left, 0);
    R.Top = std::max(R.Top, 0);
    R.Right = std::max(R.Right, 0);
    R.Bottom = std::max(R.Bottom, 0);
    // An empty rectangle is widened to one pixel, so a purely horizontal or vertical line can
    // still be blended.
    if (R.Right - R.Left <= 0)
        R.Right = R.Left + 1;
    if (R.Bottom - R.Top <= 0)
        R.Bottom = R.Top + 1;
    const TRect Bounds = Canvas.Bounds();
    // Clipping comes after the widening, so the result can still be empty: on a canvas 800 wide,
    // 900 to 950 becomes 900 to 800, and the validity check below rejects it.
    R.Right = std::min(R.Right, Bounds.Right);
    R.Bottom = std::min(R.Bottom, Bounds.Bottom);
    FRect = R;

    // Both calls give null outside an image painting, including while painting onto a device, so
    // the blend then becomes a no-op.
    QImage* Source = Canvas.Buffer() ? Canvas.Buffer() : Canvas.DrawImage();
    FValid = R.Width() > 0 && R.Height() > 0 && Source != nullptr;
    if (!FValid)
        return;
    TPainterPause Pause(Canvas);
    FBitmap->Image() = Source->copy(QRect(R.Left, R.Top, R.Width(), R.Height()))
                           .convertToFormat(QImage::Format_RGB888);
}

TVornBlend::~TVornBlend() = default;

// May be called on an invalid capture, or after the painting has ended; both do nothing.
void TVornBlend::DoBlend(int Percent)
{
    if (!FValid)
        return;
    // Drawing straight into the off-screen buffer, or into the target itself: both are the
    // image the canvas paints into now.
    QImage* Dest = FCanvas->DrawImage();
    if (!Dest)
        return;
    // The alpha falls as Percent rises: 0 gives 255, 40 gives 255 - 102 = 153, and 100 gives 0.
    // The clamp holds percentages outside 0 to 100 to those ends.
    const int A = std::clamp(255 - RoundPixel(2.55 * Percent), 0, 255);
    TPainterPause Pause(*FCanvas);
    BlendConstantAlpha(*Dest, FRect.Left, FRect.Top, FBitmap->Image(), A);
}

// ---------------------------------------------------------------------------------------------
// TVornCanvas

TVornCanvas::TVornCanvas()
    : FReferenceCanvas(std::make_unique<TCanvas>()), FGradient(std::make_unique<TVornGradient>()),
      FPattern(std::make_unique<TBitmap>())
{
}

// Closes the painter on an image still being painted, but does not copy the buffer to the target;
// only EndPainting delivers a buffered picture.
TVornCanvas::~TVornCanvas()
{
    if (FTarget)
        FReferenceCanvas->EndPaint();
}

// Only the target's address is kept, so the image must stay alive until EndPainting. A painting
// still open on another image is finished first, which delivers its buffer.
void TVornCanvas::BeginPainting(QImage& Target)
{
    if (FTarget)
        EndPainting();
    FTarget = &Target;
    FBounds = TRect{0, 0, Target.width(), Target.height()};
    // The mode is fixed for the whole painting. DrawImage and EndPainting go by FBuffering, so
    // changing FBufferedDisplay midway takes effect at the next painting.
    FBuffering = FBufferedDisplay;
    if (FBuffering) {
        // The buffer is kept between paintings and made anew only when the size changes.
        if (FBuffer.size() != Target.size())
            FBuffer = QImage(Target.size(), QImage::Format_RGB32);
        // What the panel leaves undrawn keeps the target's pixels.
        QPainter P(&FBuffer);
        // Source mode overwrites instead of blending, so nothing of the previous picture shows
        // through in a reused buffer. This painter must be gone before BeginPaint below, since an
        // image takes one active painter at a time; the enclosing block sees to that.
        P.setCompositionMode(QPainter::CompositionMode_Source);
        P.drawImage(0, 0, Target);
    }
    FReferenceCanvas->ClearClipRect();
    FReferenceCanvas->SetTarget(FBuffering ? &FBuffer : &Target);
    FReferenceCanvas->BeginPaint();
}

// Paints onto any device without a buffer. FTarget stays null, so DrawImage and PaintedPixels give
// null and code that needs to read pixels back has to manage without them. The bounds come from
// Size, not from the device.
void TVornCanvas::BeginPainting(QPaintDevice& Device, const QSize& Size,
                                const QTransform& Transform)
{
    if (Painting())
        EndPainting();
    FDevice = &Device;
    FBounds = TRect{0, 0, Size.width(), Size.height()};
    FBuffering = false;
    FMetafiling = true;
    FReferenceCanvas->ClearClipRect();
    FReferenceCanvas->SetDevice(&Device, Size, Transform);
    FReferenceCanvas->BeginPaint();
}

// Does nothing when no painting is open. For a buffered image the platform painter is closed
// first, and only then is the finished buffer copied over the target in one step.
void TVornCanvas::EndPainting()
{
    if (FDevice) {
        FReferenceCanvas->EndPaint();
        FReferenceCanvas->SetTarget(nullptr);
        FDevice = nullptr;
        FMetafiling = false;
        return;
    }
    if (!FTarget)
        return;
    FReferenceCanvas->EndPaint();
    if (FBuffering) {
        QPainter P(FTarget);
        P.setCompositionMode(QPainter::CompositionMode_Source);
        P.drawImage(0, 0, FBuffer);
    }
    // Keep drawing outside a painting harmless: the buffer stays ours, the target does not.
    FReferenceCanvas->SetTarget(FBuffering ? &FBuffer : nullptr);
    FTarget = nullptr;
    FBuffering = false;
}

// The image being drawn into now: the buffer while buffering, otherwise the target itself. The
// pointer is good only until the painting ends.
QImage* TVornCanvas::DrawImage()
{
    if (!FTarget)
        return nullptr;
    return FBuffering ? &FBuffer : FTarget;
}

const QImage* TVornCanvas::DrawImage() const
{
    if (!FTarget)
        return nullptr;
    return FBuffering ? &FBuffer : FTarget;
}

// Offers the pixels for direct reading only in the three 32-bit formats listed, so a caller can
// count on four bytes per pixel; an RGB888 target gives null, as do metafile and monochrome
// output.
const QImage* TVornCanvas::PaintedPixels() const
{
    const QImage* image = DrawImage();
    if (!image || FMetafiling || FMonochrome)
        return nullptr;
    const QImage::Format f = image->format();
    const bool wide = f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 ||
                      f == QImage::Format_ARGB32_Premultiplied;
    return wide ? image : nullptr;
}

QImage* TVornCanvas::Buffer()
{
    return FTarget && FBuffering ? &FBuffer : nullptr;
}

const QImage* TVornCanvas::Buffer() const
{
    return FTarget && FBuffering ? &FBuffer : nullptr;
}

// Copies drawing settings but not the state of a painting: target, buffer, bounds and FBuffering
// stay as they are.
void TVornCanvas::AssignSettings(const TVornCanvas& Source)
{
    TCanvas& To = *FReferenceCanvas;
    const TCanvas& From = *Source.FReferenceCanvas;
    To.Pen().Assign(From.Pen());
    To.Brush().Assign(From.Brush());
    // After the assignment the brush may hold a pattern bitmap it does not own. Its pixels are put
    // into this canvas's FPattern and the brush is pointed there, so it does not depend on the
    // source's bitmap. The style is read before SetBitmap and set again after it, so the copied
    // style is the one that remains.
    if (const TBitmap* Pattern = To.Brush().Bitmap()) {
        const TBrushStyle Style = To.Brush().Style();
        FPattern->Image() = Pattern->Image();
        To.Brush().SetBitmap(FPattern.get());
        To.Brush().SetStyle(Style);
    }
    To.Font().Assign(From.Font());
    To.SetBackMode(From.BackMode());
    To.SetBackColor(From.BackColor());
    FGradient->Assign(*Source.FGradient);
    FBufferedDisplay = Source.FBufferedDisplay;
    FMonochrome = Source.FMonochrome;
    FMetafiling = Source.FMetafiling;
    FPenEndStyle = Source.FPenEndStyle;
    FPenSmallDots = Source.FPenSmallDots;
    FPenSmallSpace = Source.FPenSmallSpace;
}

void TVornCanvas::ApplyBrush(const TChartBrush& Brush)
{
    ApplyBrushColors(Brush, Brush.Color(), Brush.BackColor());
}

// The colours are passed separately so that a caller can use a brush with other colours without
// changing it. A pattern takes precedence over them: the chart image first, then the platform
// brush's bitmap if that image is missing or empty.
void TVornCanvas::ApplyBrushColors(const TChartBrush& Brush, TColor FillColor, TColor BackColor)
{
    if (FMonochrome)
        FillColor = clWhite;
    TBrush& B = this->Brush();
    const TBitmap* Image = Brush.Image();
    if (!Image || Image->Width() <= 0 || Image->Height() <= 0)
        Image = Brush.Bitmap();
    if (Image) {
        B.SetStyle(bsClear);
        FPattern->Image() = Image->Image();
        B.SetBitmap(FPattern.get());
    } else {
        // Removes the pattern of a brush applied earlier, which would otherwise still be in place.
        B.SetBitmap(nullptr);
        if (B.Color() != FillColor)
            B.SetColor(FillColor);
        if (B.Style() != Brush.Style())
            B.SetStyle(Brush.Style());
        // clNone lets the background show between hatch lines, and another colour fills the gaps.
        // A solid brush with a real back colour has no gaps, so the background mode is left alone.
        if (BackColor == clNone) {
            SetBackMode(bkTransparent);
        } else if (B.Style() != bsSolid) {
            SetBackMode(bkOpaque);
            SetBackColor(BackColor);
        }
    }
    // The canvas gradient outlives each brush, so it is hidden for a brush without one; otherwise
    // the last brush's gradient would stay visible.
    if (Brush.HasGradient())
        FGradient->Assign(*Brush.Gradient());
    else
        FGradient->SetVisible(false);
}

void TVornCanvas::ApplyPen(const TPen& Pen)
{
    ApplyPenColor(Pen, Pen.Color());
}

// The colour is set after Assign, which would overwrite it. A plain TPen has no chart settings, so
// it gets round ends and no small dots.
void TVornCanvas::ApplyPenColor(const TPen& Pen, TColor Color)
{
    if (FMonochrome)
        Color = clBlack;
    const auto* ChartPen = dynamic_cast<const TChartPen*>(&Pen);
    // A hidden pen only clears the style. The small-dot fields keep their old values, which does
    // no harm because GeometricPen tests for psClear first.
    if (ChartPen && !ChartPen->Visible()) {
        this->Pen().SetStyle(psClear);
        return;
    }
    TPen& P = this->Pen();
    P.Assign(Pen);
    P.SetColor(Color);
    FPenSmallDots = ChartPen && ChartPen->SmallDots();
    FPenSmallSpace = ChartPen ? ChartPen->SmallSpace() : 0;
    FPenEndStyle = ChartPen ? ChartPen->EndStyle() : esRound;
}

// Tells whether a line needs Qt's caps, joins or dashes. A plain pen of width 1 does not and goes
// to the platform canvas; the same pen with small dots does, as does any visible pen of width 2 or
// more.
bool TVornCanvas::GeometricPen() const
{
    const TPen& P = Pen();
    return P.Style() != psClear && (FPenSmallDots || P.Width() >= 2);
}

// Starts from the painter's current pen, so colour and width carry over and just the ends, joins
// and dashes are replaced.
void TVornCanvas::StrokeGeometric(const QPointF* Points, int Count)
{
    QPainter& P = FReferenceCanvas->Painter();
    QPen QtPen = P.pen();
    switch (FPenEndStyle) {
    case esRound:
        QtPen.setCapStyle(Qt::RoundCap);
        QtPen.setJoinStyle(Qt::RoundJoin);
        break;
    case esSquare:
        QtPen.setCapStyle(Qt::SquareCap);
        QtPen.setJoinStyle(Qt::MiterJoin);
        break;
    case esFlat:
        QtPen.setCapStyle(Qt::FlatCap);
        QtPen.setJoinStyle(Qt::BevelJoin);
        break;
    }
    if (FPenSmallDots) {
        // One pixel on, SmallSpace (at least one) off, in units of the pen width.
        const qreal Space = std::max(FPenSmallSpace, 1);
        // Qt multiplies dash lengths by the pen width: with width 2 and SmallSpace 3 the pattern
        // is 2 pixels on and 6 off.
        QtPen.setDashPattern({1, Space});
    }
    P.setPen(QtPen);
    P.setBrush(Qt::NoBrush);
    P.drawPolyline(Points, Count);
}

void TVornCanvas::MoveTo(int X, int Y)
{
    FReferenceCanvas->MoveTo(X, Y);
}

// The pen position lives in the platform canvas. A geometric stroke does not move it, hence the
// closing MoveTo: after MoveTo(10, 10) and LineTo(50, 10), LineTo(50, 40) must start at (50, 10).
void TVornCanvas::LineTo(int X, int Y)
{
    if (!GeometricPen()) {
        FReferenceCanvas->LineTo(X, Y);
        return;
    }
    const TPoint From = FReferenceCanvas->PenPos();
    const QPointF Line[2] = {QPointF(From.X, From.Y), QPointF(X, Y)};
    StrokeGeometric(Line, 2);
    FReferenceCanvas->MoveTo(X, Y);
}

void TVornCanvas::Rectangle(int Left, int Top, int Right, int Bottom)
{
    FReferenceCanvas->Rectangle(Left, Top, Right, Bottom);
}

void TVornCanvas::FillRect(const TRect& R)
{
    FReferenceCanvas->FillRect(R);
}

void TVornCanvas::Ellipse(int Left, int Top, int Right, int Bottom)
{
    FReferenceCanvas->Ellipse(Left, Top, Right, Bottom);
}

void TVornCanvas::Polygon(const TPoint* Points, int Count)
{
    if (Count <= 0)
        return;
    FReferenceCanvas->Polygon(Points, Count);
}

// A geometric polyline is stroked as one path, so corners get the join style and dashes run on
// through them; separate LineTo calls would give each segment its own ends.
void TVornCanvas::Polyline(const TPoint* Points, int Count)
{
    if (Count <= 0)
        return;
    if (!GeometricPen()) {
        FReferenceCanvas->Polyline(Points, Count);
        return;
    }
    std::vector<QPointF> Line(static_cast<std::size_t>(Count));
    for (int t = 0; t < Count; ++t)
        Line[static_cast<std::size_t>(t)] = QPointF(Points[t].X, Points[t].Y);
    StrokeGeometric(Line.data(), Count);
}

void TVornCanvas::TextOut(int X, int Y, const std::string& Text)
{
    FReferenceCanvas->TextOut(X, Y, Text);
}

void TVornCanvas::SetPixel(int X, int Y, TColor Color)
{
    FReferenceCanvas->SetPixel(X, Y, Color);
}

void TVornCanvas::Draw(int X, int Y, const QImage& Image)
{
    FReferenceCanvas->Draw(X, Y, Image);
}

} // namespace vorn
