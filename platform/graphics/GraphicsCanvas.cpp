// The canvas over QPainter with the pixel rules of the classic desktop API.
//
// Coordinates are pixel indices. Aliased drawing with one-pixel pens, solid outlines of
// rectangles and ellipses and all rectangle and ellipse fills are laid down as lists of
// whole-pixel rectangles, so every pixel is painted exactly once (exact coverage, and pen modes
// such as xor stay reversible); one-pixel lines are stepped here, end point left out. Wide
// pens, polygon fills, dashed ellipses and smooth drawing go through Qt's stroker and filler,
// with lines through the pixel centres (+0.5).
#include "platform/graphics/Graphics.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>

namespace vorn {

// The painter one call draws with: the canvas's open painter, or one of its own on the
// target, ended when the call returns.
class TCanvas::TPainterScope {
public:
    explicit TPainterScope(TCanvas& Canvas)
    {
        Canvas.CloseOnDemand();
        if (Canvas.FOpenPainter && Canvas.FOpenPainter->isActive()) {
            FPainter = Canvas.FOpenPainter.get();
        } else if (Canvas.FPaintDepth == 0 && Canvas.PaintDevice()) {
            FLocal.emplace(Canvas.PaintDevice());
            if (FLocal->isActive()) {
                Canvas.OpenPainter(*FLocal);
                FPainter = &*FLocal;
            }
        }
    }
    TPainterScope(const TPainterScope&) = delete;
    TPainterScope& operator=(const TPainterScope&) = delete;

    explicit operator bool() const { return FPainter != nullptr; }
    QPainter& operator*() const { return *FPainter; }
    QPainter* operator->() const { return FPainter; }

private:
    std::optional<QPainter> FLocal;
    QPainter* FPainter = nullptr;
};

// The painter a drawing primitive starts with: open on the target, in the pen's mode.
class TCanvas::TShapePainter : public TPainterScope {
public:
    explicit TShapePainter(TCanvas& Canvas) : TPainterScope(Canvas)
    {
        if (*this)
            Canvas.SetupMode(**this);
    }
};

namespace {

QPainter::CompositionMode ModeFor(TPenMode Mode)
{
    switch (Mode) {
    case pmBlack:
        return QPainter::RasterOp_ClearDestination;
    case pmWhite:
        return QPainter::RasterOp_SetDestination;
    case pmNop:
        return QPainter::CompositionMode_Destination;
    case pmNot:
        return QPainter::RasterOp_NotDestination;
    case pmNotCopy:
        return QPainter::RasterOp_NotSource;
    case pmMergePenNot:
        return QPainter::RasterOp_SourceOrNotDestination;
    case pmMaskPenNot:
        return QPainter::RasterOp_SourceAndNotDestination;
    case pmMergeNotPen:
        return QPainter::RasterOp_NotSourceOrDestination;
    case pmMaskNotPen:
        return QPainter::RasterOp_NotSourceAndDestination;
    case pmMerge:
        return QPainter::RasterOp_SourceOrDestination;
    case pmNotMerge:
        return QPainter::RasterOp_NotSourceAndNotDestination;
    case pmMask:
        return QPainter::RasterOp_SourceAndDestination;
    case pmNotMask:
        return QPainter::RasterOp_NotSourceOrNotDestination;
    case pmXor:
        return QPainter::RasterOp_SourceXorDestination;
    case pmNotXor:
        return QPainter::RasterOp_NotSourceXorDestination;
    case pmCopy:
        break;
    }
    return QPainter::CompositionMode_SourceOver;
}

Qt::BrushStyle HatchFor(TBrushStyle Style)
{
    switch (Style) {
    case bsHorizontal:
        return Qt::HorPattern;
    case bsVertical:
        return Qt::VerPattern;
    case bsFDiagonal:
        return Qt::FDiagPattern;
    case bsBDiagonal:
        return Qt::BDiagPattern;
    case bsCross:
        return Qt::CrossPattern;
    case bsDiagCross:
        return Qt::DiagCrossPattern;
    case bsClear:
        return Qt::NoBrush;
    case bsSolid:
        break;
    }
    return Qt::SolidPattern;
}

// Dash lengths of the one-pixel styled pens, in pixels: on, off, on, off …
struct TDashes {
    const int* Lengths = nullptr;
    int Count = 0;
};

TDashes DashesOf(TPenStyle Style)
{
    static constexpr int Dash[] = {18, 6};
    static constexpr int Dot[] = {3, 3};
    static constexpr int DashDot[] = {9, 6, 3, 6};
    static constexpr int DashDotDot[] = {9, 3, 3, 3, 3, 3};
    switch (Style) {
    case psDash:
        return {Dash, 2};
    case psDot:
        return {Dot, 2};
    case psDashDot:
        return {DashDot, 4};
    case psDashDotDot:
        return {DashDotDot, 6};
    default:
        return {};
    }
}

QList<qreal> DashesFor(TPenStyle Style)
{
    const TDashes D = DashesOf(Style);
    QList<qreal> L;
    for (int I = 0; I < D.Count; ++I)
        L.push_back(D.Lengths[I]);
    return L;
}

Qt::PenStyle WideStyleFor(TPenStyle Style)
{
    switch (Style) {
    case psDash:
        return Qt::DashLine;
    case psDot:
        return Qt::DotLine;
    case psDashDot:
        return Qt::DashDotLine;
    case psDashDotDot:
        return Qt::DashDotDotLine;
    default:
        return Qt::SolidLine;
    }
}

// Far beyond any image, yet a box between two such coordinates still has an int width.
constexpr int FarOff = 1 << 29;

int Near(std::int64_t V)
{
    return static_cast<int>(std::clamp<std::int64_t>(V, -FarOff, FarOff));
}

// The box Left … Right − 1 × Top … Bottom − 1; edges far off the image move in to FarOff,
// which changes no pixel and keeps Qt's arithmetic within int.
QRect BoxRect(int Left, int Top, int Right, int Bottom)
{
    const int L = Near(Left), T = Near(Top);
    return QRect(L, T, Near(Right) - L, Near(Bottom) - T);
}

// Whether a W × H block with its top left at X, Y can reach the image at all.
bool Reachable(int X, int Y, int W, int H)
{
    return X > -FarOff && Y > -FarOff && X < FarOff && Y < FarOff && W < FarOff && H < FarOff &&
           std::int64_t(X) + W > -FarOff && std::int64_t(Y) + H > -FarOff;
}

QPointF Centre(int X, int Y)
{
    return QPointF(X + 0.5, Y + 0.5);
}

// A box with Left <= Right and Top <= Bottom.
void Normalise(int& Left, int& Top, int& Right, int& Bottom)
{
    if (Left > Right)
        std::swap(Left, Right);
    if (Top > Bottom)
        std::swap(Top, Bottom);
}

} // namespace

TCanvas::TCanvas(QImage* Target) : FTarget(Target) {}

TCanvas::~TCanvas()
{
    if (FOpenPainter && FOpenPainter->isActive())
        FOpenPainter->end();
}

QPaintDevice* TCanvas::PaintDevice() const
{
    if (FTarget)
        return FTarget->isNull() ? nullptr : FTarget;
    return FDevice;
}

void TCanvas::SetDevice(QPaintDevice* Device, const QSize& Size, const QTransform& Transform)
{
    FDeviceSize = Size;
    FDeviceTransform = Transform;
    SetTarget(nullptr);
    FDevice = Device;
    if (FPaintDepth > 0 && FDevice) {
        FOpenPainter = std::make_unique<QPainter>(FDevice);
        if (FOpenPainter->isActive())
            OpenPainter(*FOpenPainter);
    }
}

void TCanvas::SetTarget(QImage* Target)
{
    CloseOnDemand();
    if (FOpenPainter && FOpenPainter->isActive())
        FOpenPainter->end();
    FOpenPainter.reset();
    FTarget = Target;
    FDevice = nullptr;
    FFontValid = false; // metrics follow the paint device
    if (FPaintDepth > 0 && PaintDevice()) {
        FOpenPainter = std::make_unique<QPainter>(PaintDevice());
        if (FOpenPainter->isActive())
            OpenPainter(*FOpenPainter);
    }
}

void TCanvas::BeginPaint()
{
    CloseOnDemand();
    if (++FPaintDepth > 1)
        return;
    if (PaintDevice()) {
        FOpenPainter = std::make_unique<QPainter>(PaintDevice());
        if (FOpenPainter->isActive())
            OpenPainter(*FOpenPainter);
    }
}

void TCanvas::EndPaint()
{
    if (FPaintDepth == 0 || --FPaintDepth > 0)
        return;
    if (FOpenPainter && FOpenPainter->isActive())
        FOpenPainter->end();
    FOpenPainter.reset();
}

void TCanvas::CloseOnDemand()
{
    if (!FOnDemand)
        return;
    FOnDemand = false;
    if (FOpenPainter && FOpenPainter->isActive())
        FOpenPainter->end();
    FOpenPainter.reset();
}

QPainter& TCanvas::Painter()
{
    if (FPaintDepth == 0) {
        CloseOnDemand();
        if (PaintDevice())
            FOpenPainter = std::make_unique<QPainter>(PaintDevice());
        else
            FOpenPainter = std::make_unique<QPainter>(); // inactive: drawing on it does nothing
        FOnDemand = true;
        if (FOpenPainter->isActive())
            OpenPainter(*FOpenPainter);
    } else if (!FOpenPainter) {
        FOpenPainter = std::make_unique<QPainter>();
    }
    if (FOpenPainter->isActive())
        Setup(*FOpenPainter, true, true);
    return *FOpenPainter;
}

// State that lasts for a painter's life.
void TCanvas::OpenPainter(QPainter& P) const
{
    if (!FTarget && FDevice)
        P.setTransform(FDeviceTransform);
    if (FClipped)
        P.setClipRect(BoxRect(FClip.Left, FClip.Top, FClip.Right, FClip.Bottom));
}

void TCanvas::SetClipRect(const TRect& R)
{
    FClipped = true;
    FClip = R;
    Normalise(FClip.Left, FClip.Top, FClip.Right, FClip.Bottom);
    if (FOpenPainter && FOpenPainter->isActive())
        FOpenPainter->setClipRect(BoxRect(FClip.Left, FClip.Top, FClip.Right, FClip.Bottom));
}

void TCanvas::ClearClipRect()
{
    FClipped = false;
    if (FOpenPainter && FOpenPainter->isActive())
        FOpenPainter->setClipping(false);
}

TRect TCanvas::ClipRect() const
{
    if (FClipped)
        return FClip;
    if (!FTarget && FDevice)
        return TRect{0, 0, FDeviceSize.width(), FDeviceSize.height()};
    if (!FTarget)
        return TRect{};
    return TRect{0, 0, FTarget->width(), FTarget->height()};
}

// Pen and brush

bool TCanvas::HasPen() const
{
    return FPen.Style() != psClear && FPen.Mode() != pmNop;
}

bool TCanvas::HasFill() const
{
    // A pattern bitmap fills whatever the style says, as on the platform.
    if (FBrush.Bitmap() && !FBrush.Bitmap()->Image().isNull())
        return true;
    return FBrush.Style() != bsClear && FPen.Mode() != pmNop;
}

bool TCanvas::SolidPen() const
{
    return FPen.Style() == psSolid || FPen.Style() == psInsideFrame;
}

int TCanvas::PenWidth() const
{
    // Far wider than any image, safe to add to coordinates, and within what QPen takes.
    return std::clamp(FPen.Width(), 1, (1 << 15) - 1);
}

QColor TCanvas::PenColor() const
{
    return ToQColor(FPen.Color(), FAlpha);
}

const QPen& TCanvas::MakePen() const
{
    const TPenKey Key{
        FPen.Color(), FPen.Width(), FPen.Style(), FPen.Mode(), std::clamp(FAlpha, 0, 255),
        FAntialias};
    if (FPenKey && *FPenKey == Key)
        return FQPen;
    FPenKey = Key;
    if (!HasPen()) {
        FQPen = QPen(Qt::NoPen);
        return FQPen;
    }
    const int W = PenWidth();
    FQPen = QPen(PenColor());
    if (W == 1) {
        // One pixel: cosmetic when aliased, a one-pixel line through the pixel centres when
        // smooth. (Aliased one-pixel lines are stepped by ThinLines; this pen serves the
        // styled ellipse and Painter().)
        FQPen.setWidth(FAntialias ? 1 : 0);
        FQPen.setCapStyle(Qt::FlatCap);
        FQPen.setJoinStyle(Qt::MiterJoin);
        if (!SolidPen())
            FQPen.setDashPattern(DashesFor(FPen.Style()));
    } else {
        // Wide pens are geometric: round ends and joins, dashes scaled with the width.
        FQPen.setWidth(W);
        FQPen.setCapStyle(Qt::RoundCap);
        FQPen.setJoinStyle(Qt::RoundJoin);
        FQPen.setStyle(WideStyleFor(FPen.Style()));
    }
    return FQPen;
}

const QBrush& TCanvas::MakeBrush() const
{
    if (FBrush.Bitmap() && !FBrush.Bitmap()->Image().isNull()) {
        // Not cached: the pattern's pixels may change under the same bitmap.
        FBrushKey.reset();
        FQBrush = QBrush(FBrush.Bitmap()->Image());
        return FQBrush;
    }
    const TBrushKey Key{FBrush.Color(), FBrush.Style(), std::clamp(FAlpha, 0, 255)};
    if (FBrushKey && *FBrushKey == Key)
        return FQBrush;
    FBrushKey = Key;
    const Qt::BrushStyle Style = HatchFor(FBrush.Style());
    FQBrush = Style == Qt::NoBrush ? QBrush(Qt::NoBrush)
                                   : QBrush(ToQColor(FBrush.Color(), FAlpha), Style);
    return FQBrush;
}

// Solid brushes in the pen's and in the background colour, for pixels laid down as rectangles.
const QBrush& TCanvas::PenBrush() const
{
    const TBrushKey Key{FPen.Color(), bsSolid, std::clamp(FAlpha, 0, 255)};
    if (!FPenBrushKey || !(*FPenBrushKey == Key)) {
        FPenBrushKey = Key;
        FQPenBrush = QBrush(PenColor());
    }
    return FQPenBrush;
}

const QBrush& TCanvas::BackBrush() const
{
    const TBrushKey Key{FBackColor, bsSolid, std::clamp(FAlpha, 0, 255)};
    if (!FBackBrushKey || !(*FBackBrushKey == Key)) {
        FBackBrushKey = Key;
        FQBackBrush = QBrush(ToQColor(FBackColor, FAlpha));
    }
    return FQBackBrush;
}

// Per call: the pen mode, smoothing and what shows behind hatches and dashes.
void TCanvas::SetupMode(QPainter& P) const
{
    P.setCompositionMode(ModeFor(FPen.Mode()));
    P.setRenderHint(QPainter::Antialiasing, FAntialias);
    P.setRenderHint(QPainter::TextAntialiasing, FAntialiasText);
    if (FBackMode == bkOpaque) {
        P.setBackgroundMode(Qt::OpaqueMode);
        P.setBackground(BackBrush());
    } else {
        P.setBackgroundMode(Qt::TransparentMode);
    }
    P.setBrushOrigin(0, 0);
}

void TCanvas::Setup(QPainter& P, bool UsePen, bool UseBrush) const
{
    SetupMode(P);
    P.setPen(UsePen ? MakePen() : QPen(Qt::NoPen));
    P.setBrush(UseBrush && HasFill() ? MakeBrush() : QBrush(Qt::NoBrush));
    P.setFont(CurrentFont());
}

void TCanvas::FillRects(QPainter& P, const std::vector<QRect>& Rects, bool WithPenColor)
{
    if (Rects.empty())
        return;
    P.setPen(Qt::NoPen);
    P.setBrush(WithPenColor ? PenBrush() : MakeBrush());
    P.drawRects(Rects.data(), static_cast<int>(Rects.size()));
}

// A styled outline along the border pixels of the box.
void TCanvas::StrokeRect(QPainter& P, int Left, int Top, int Right, int Bottom)
{
    if (PenWidth() == 1 && !FAntialias) {
        const TPoint Corners[] = {
            {Left, Top}, {Right - 1, Top}, {Right - 1, Bottom - 1}, {Left, Bottom - 1}};
        ThinLines(P, Corners, 4, true);
        return;
    }
    P.setPen(MakePen());
    P.setBrush(Qt::NoBrush);
    P.drawRect(QRectF(Left + 0.5, Top + 0.5, Right - Left - 1, Bottom - Top - 1));
}

namespace {

// Gathers the pixels of a stepped line into horizontal or vertical runs, one rectangle each.
class TRunList {
public:
    explicit TRunList(std::vector<QRect>& Rects) : FRects(Rects) {}
    ~TRunList() { Flush(); }
    TRunList(const TRunList&) = delete;
    TRunList& operator=(const TRunList&) = delete;

    void Add(int X, int Y)
    {
        if (FCount > 0) {
            const bool Beside = Y == FLastY && std::abs(X - FLastX) == 1;
            const bool Under = X == FLastX && std::abs(Y - FLastY) == 1;
            if ((Beside && FDir != 2) || (Under && FDir != 1)) {
                FDir = Beside ? 1 : 2;
                Extend(X, Y);
                return;
            }
            Flush();
        }
        FLeft = FRight = FLastX = X;
        FTop = FBottom = FLastY = Y;
        FCount = 1;
        FDir = 0;
    }
    void Flush()
    {
        if (FCount > 0)
            FRects.emplace_back(FLeft, FTop, FRight - FLeft + 1, FBottom - FTop + 1);
        FCount = 0;
    }

private:
    void Extend(int X, int Y)
    {
        FLeft = std::min(FLeft, X);
        FRight = std::max(FRight, X);
        FTop = std::min(FTop, Y);
        FBottom = std::max(FBottom, Y);
        FLastX = X;
        FLastY = Y;
        ++FCount;
    }

    std::vector<QRect>& FRects;
    int FLeft = 0, FTop = 0, FRight = 0, FBottom = 0, FLastX = 0, FLastY = 0;
    int FCount = 0;
    int FDir = 0; // 0 one pixel, 1 horizontal, 2 vertical
};

} // namespace

// The pixels the canvas can change: the target, cut by the clip rectangle.
QRect TCanvas::VisibleBounds() const
{
    if (!FTarget && !FDevice)
        return QRect();
    QRect R = FTarget ? FTarget->rect() : QRect(QPoint(0, 0), FDeviceSize);
    if (FClipped)
        R &= BoxRect(FClip.Left, FClip.Top, FClip.Right, FClip.Bottom);
    return R;
}

namespace {

__extension__ typedef __int128 TWide; // products of two 33-bit coordinate differences

// Step I of a line along its major axis: how far the minor axis has moved, the exact line
// rounded to the nearest pixel (halves away from the start).
std::int64_t MinorStep(std::int64_t I, std::int64_t Major, std::int64_t Minor)
{
    return static_cast<std::int64_t>((TWide(2) * I * Minor + Major) / (TWide(2) * Major));
}

// The first step in [Lo, Hi) whose minor offset is at least K (Hi when none): the offsets
// never decrease along the line.
std::int64_t FirstStepAtLeast(std::int64_t Lo, std::int64_t Hi, std::int64_t K, std::int64_t Major,
                              std::int64_t Minor)
{
    while (Lo < Hi) {
        const std::int64_t Mid = Lo + (Hi - Lo) / 2;
        if (MinorStep(Mid, Major, Minor) >= K)
            Hi = Mid;
        else
            Lo = Mid + 1;
    }
    return Lo;
}

} // namespace

// One-pixel aliased lines through the points, each from its start to just before its end, so
// every pixel of a closed or open figure is drawn once. Only the steps inside the visible
// bounds are walked, however far off the ends lie. Styled pens follow their dash pattern
// along the whole figure; the gaps take the background colour when it is opaque.
void TCanvas::ThinLines(QPainter& P, const TPoint* Points, int Count, bool Closed)
{
    FPenRects.clear();
    FGapRects.clear();
    const QRect Bounds = VisibleBounds();
    if (Bounds.isEmpty())
        return;
    const TDashes Dashes = SolidPen() ? TDashes{} : DashesOf(FPen.Style());
    std::array<bool, 32> Ink{};
    int Period = 0;
    for (int D = 0; D < Dashes.Count; ++D)
        for (int K = 0; K < Dashes.Lengths[D]; ++K)
            Ink[static_cast<std::size_t>(Period++)] = D % 2 == 0;
    {
        TRunList Inked(FPenRects);
        TRunList Gaps(FGapRects);
        std::int64_t Walked = 0; // pixels along the figure so far, for the dash phase
        const int Segments = Closed ? Count : Count - 1;
        for (int S = 0; S < Segments; ++S) {
            const TPoint A = Points[S];
            const TPoint B = Points[(S + 1) % Count];
            const std::int64_t DX = std::int64_t(B.X) - A.X, DY = std::int64_t(B.Y) - A.Y;
            const bool XMajor = std::abs(DX) >= std::abs(DY);
            const std::int64_t Major = XMajor ? std::abs(DX) : std::abs(DY);
            const std::int64_t Minor = XMajor ? std::abs(DY) : std::abs(DX);
            if (Major == 0)
                continue;
            const int MajorSign = (XMajor ? DX : DY) > 0 ? 1 : -1;
            const int MinorSign = (XMajor ? DY : DX) >= 0 ? 1 : -1;
            const std::int64_t MajorStart = XMajor ? A.X : A.Y;
            const std::int64_t MinorStart = XMajor ? A.Y : A.X;
            const std::int64_t MajorLo = XMajor ? Bounds.left() : Bounds.top();
            const std::int64_t MajorHi = (XMajor ? Bounds.right() : Bounds.bottom()) + 1;
            const std::int64_t MinorLo = XMajor ? Bounds.top() : Bounds.left();
            const std::int64_t MinorHi = (XMajor ? Bounds.bottom() : Bounds.right()) + 1;
            // Steps whose major coordinate is visible …
            std::int64_t Lo = MajorSign > 0 ? MajorLo - MajorStart : MajorStart - MajorHi + 1;
            std::int64_t Hi = MajorSign > 0 ? MajorHi - MajorStart : MajorStart - MajorLo + 1;
            Lo = std::max<std::int64_t>(Lo, 0);
            Hi = std::min<std::int64_t>(Hi, Major);
            // … and of those, the ones whose minor coordinate is visible too.
            const std::int64_t KLo =
                MinorSign > 0 ? MinorLo - MinorStart : MinorStart - MinorHi + 1;
            const std::int64_t KHi =
                MinorSign > 0 ? MinorHi - 1 - MinorStart : MinorStart - MinorLo;
            if (Lo < Hi) {
                Lo = FirstStepAtLeast(Lo, Hi, KLo, Major, Minor);
                Hi = FirstStepAtLeast(Lo, Hi, KHi + 1, Major, Minor);
            }
            for (std::int64_t I = Lo; I < Hi; ++I) {
                const std::int64_t M = MinorStart + MinorSign * MinorStep(I, Major, Minor);
                const std::int64_t J = MajorStart + MajorSign * I;
                const int X = static_cast<int>(XMajor ? J : M);
                const int Y = static_cast<int>(XMajor ? M : J);
                if (Period == 0 || Ink[static_cast<std::size_t>((Walked + I) % Period)])
                    Inked.Add(X, Y);
                else
                    Gaps.Add(X, Y);
            }
            Walked += Major;
        }
    }
    FillRects(P, FPenRects, true);
    if (FBackMode == bkOpaque && !FGapRects.empty()) {
        P.setPen(Qt::NoPen);
        P.setBrush(BackBrush());
        P.drawRects(FGapRects.data(), static_cast<int>(FGapRects.size()));
    }
}

// Lines

void TCanvas::MoveTo(int X, int Y)
{
    FPenPos = TPoint{X, Y};
}

void TCanvas::LineTo(int X, int Y)
{
    const TPoint From = FPenPos;
    FPenPos = TPoint{X, Y};
    if (!HasPen())
        return;
    const TShapePainter P(*this);
    if (!P)
        return;
    P->setPen(MakePen());
    if (PenWidth() == 1 && !FAntialias) {
        const TPoint Ends[] = {From, FPenPos};
        ThinLines(*P, Ends, 2, false);
    } else
        P->drawLine(Centre(From.X, From.Y), Centre(X, Y));
}

void TCanvas::Polyline(const TPoint* Points, int Count)
{
    if (!Points || Count < 2 || !HasPen())
        return;
    const TShapePainter P(*this);
    if (!P)
        return;
    P->setPen(MakePen());
    P->setBrush(Qt::NoBrush);
    if (PenWidth() == 1 && !FAntialias) {
        ThinLines(*P, Points, Count, false);
    } else {
        FPointsF.clear();
        for (int I = 0; I < Count; ++I)
            FPointsF.push_back(Centre(Points[I].X, Points[I].Y));
        P->drawPolyline(FPointsF.data(), Count);
    }
}

// Rectangles

void TCanvas::FillRect(const TRect& R)
{
    int L = R.Left, T = R.Top, Rt = R.Right, B = R.Bottom;
    Normalise(L, T, Rt, B);
    const bool Pattern = FBrush.Bitmap() && !FBrush.Bitmap()->Image().isNull();
    const QRect V = VisibleBounds();
    if (V.isEmpty() || L == Rt || T == B || (!Pattern && FBrush.Style() == bsClear))
        return;
    // Edges far off the visible bounds move in to just outside them: the same pixels change.
    L = std::clamp(L, V.left() - 1, V.right() + 2);
    Rt = std::clamp(Rt, V.left() - 1, V.right() + 2);
    T = std::clamp(T, V.top() - 1, V.bottom() + 2);
    B = std::clamp(B, V.top() - 1, V.bottom() + 2);
    const TShapePainter P(*this);
    if (!P)
        return;
    // A plain brush fill: the pen's mode does not apply, as on the platform.
    P->setCompositionMode(QPainter::CompositionMode_SourceOver);
    FBrushRects.assign(1, BoxRect(L, T, Rt, B));
    FillRects(*P, FBrushRects, false);
}

void TCanvas::Rectangle(int Left, int Top, int Right, int Bottom)
{
    Normalise(Left, Top, Right, Bottom);
    // Edges far outside the visible bounds move in to just outside them (past the pen's
    // reach): the same pixels change, and sizes stay far from overflowing.
    const QRect V = VisibleBounds();
    if (V.isEmpty())
        return; // nothing it could change
    {
        const int Reach = PenWidth() + 1;
        const int XLo = V.left() - Reach, XHi = V.right() + 1 + Reach;
        const int YLo = V.top() - Reach, YHi = V.bottom() + 1 + Reach;
        Left = std::clamp(Left, XLo, XHi);
        Right = std::clamp(Right, XLo, XHi);
        Top = std::clamp(Top, YLo, YHi);
        Bottom = std::clamp(Bottom, YLo, YHi);
    }
    if (Left == Right || Top == Bottom)
        return;
    const auto [Pen, Fill] = ShapeParts();
    if (!Pen && !Fill)
        return;
    const TShapePainter P(*this);
    if (!P)
        return;
    FBrushRects.clear();
    FPenRects.clear();
    if (!Pen) {
        FBrushRects.push_back(BoxRect(Left, Top, Right, Bottom));
        FillRects(*P, FBrushRects, false);
        return;
    }
    if (!SolidPen()) {
        if (Fill) {
            FBrushRects.push_back(BoxRect(Left, Top, Right, Bottom));
            FillRects(*P, FBrushRects, false);
        }
        StrokeRect(*P, Left, Top, Right, Bottom);
        return;
    }
    // The pen's band: centred on the border pixels (the extra pixel of an even width
    // outside), or wholly inside the box for psInsideFrame.
    const int W = PenWidth();
    const int Out = FPen.Style() == psInsideFrame ? 0 : W / 2;
    const int In = W - Out;
    const QRect O = BoxRect(Left - Out, Top - Out, Right + Out, Bottom + Out);
    const int IL = Left + In, IT = Top + In, IR = Right - In, IB = Bottom - In;
    if (IL >= IR || IT >= IB) {
        FPenRects.push_back(O);
    } else {
        FPenRects.push_back(BoxRect(O.left(), O.top(), O.right() + 1, IT));
        FPenRects.push_back(BoxRect(O.left(), IB, O.right() + 1, O.bottom() + 1));
        FPenRects.push_back(BoxRect(O.left(), IT, IL, IB));
        FPenRects.push_back(BoxRect(IR, IT, O.right() + 1, IB));
        if (Fill)
            FBrushRects.push_back(BoxRect(IL, IT, IR, IB));
    }
    FillRects(*P, FBrushRects, false);
    FillRects(*P, FPenRects, true);
}

// Ellipses

// Rows FirstRow … FirstRow + Count − 1 of the ellipse inscribed in the box: a pixel belongs to
// it when its centre lies inside (or on) the ellipse through the box's outer edges. Each row is
// computed from its distance to the centre, so the shape is symmetric to the pixel. Columns are
// clamped to ColLo … ColHi (callers pass one beyond what is visible on each side).
void TCanvas::EllipseRows(std::int64_t Left, std::int64_t Top, std::int64_t Right,
                          std::int64_t Bottom, int FirstRow, int Count, int ColLo, int ColHi,
                          std::vector<TSpan>& Rows)
{
    Rows.assign(static_cast<std::size_t>(std::max(Count, 0)), TSpan{});
    const std::int64_t W = Right - Left;
    const std::int64_t H = Bottom - Top;
    if (W <= 0 || H <= 0)
        return;
    const double A = static_cast<double>(W) / 2.0;
    const double B = static_cast<double>(H) / 2.0;
    for (int K = 0; K < Count; ++K) {
        const std::int64_t Row = std::int64_t(FirstRow) + K - Top;
        if (Row < 0 || Row >= H)
            continue;
        const std::int64_t FromEdge = std::min(Row, H - 1 - Row);
        const double DY = (B - (static_cast<double>(FromEdge) + 0.5)) / B;
        const double T = 1.0 - DY * DY;
        if (T < 0)
            continue;
        const double HalfWidth = A * std::sqrt(T);
        const std::int64_t Last = std::min<std::int64_t>(
            W - 1, static_cast<std::int64_t>(std::floor(A - 0.5 + HalfWidth)));
        const std::int64_t First = W - 1 - Last;
        if (First > Last)
            continue;
        Rows[static_cast<std::size_t>(K)] =
            TSpan{static_cast<int>(std::clamp<std::int64_t>(Left + First, ColLo, ColHi)),
                  static_cast<int>(std::clamp<std::int64_t>(Left + Last, ColLo, ColHi))};
    }
}

void TCanvas::Ellipse(int Left, int Top, int Right, int Bottom)
{
    Normalise(Left, Top, Right, Bottom);
    if (Left == Right || Top == Bottom)
        return;
    const auto [Pen, Fill] = ShapeParts();
    if (!Pen && !Fill)
        return;
    const TShapePainter P(*this);
    if (!P)
        return;

    if (FAntialias) {
        // Smooth: Qt's curve, the outline through the border pixels' centres.
        const int W = PenWidth();
        const double Inset = !Pen ? 0.0 : FPen.Style() == psInsideFrame ? W / 2.0 : 0.5;
        P->setPen(MakePen());
        P->setBrush(Fill ? MakeBrush() : QBrush(Qt::NoBrush));
        P->drawEllipse(QRectF(Left + Inset, Top + Inset, double(Right) - Left - 2 * Inset,
                              double(Bottom) - Top - 2 * Inset));
        return;
    }

    // Only the visible rows are built, with one more above and below for the outline's test.
    const QRect V = VisibleBounds();
    if (V.isEmpty())
        return;
    const bool Centred = Pen && SolidPen() && FPen.Style() != psInsideFrame;
    const std::int64_t Grow = Centred ? PenWidth() / 2 : 0;
    const std::int64_t Lo = std::max<std::int64_t>(V.top() - 1, Top - Grow - 1);
    const std::int64_t Hi = std::min<std::int64_t>(V.bottom() + 1, Bottom + Grow);
    if (Hi - Lo < 2)
        return;
    const int RowLo = static_cast<int>(Lo);
    const int Rows = static_cast<int>(Hi - Lo + 1);
    const int ColLo = V.left() - 1, ColHi = V.right() + 1;

    FBrushRects.clear();
    FPenRects.clear();
    const auto AddRow = [](std::vector<QRect>& List, int Y, int First, int Last) {
        if (First <= Last)
            List.emplace_back(First, Y, Last - First + 1, 1);
    };

    if (!Pen || !SolidPen()) {
        if (Fill) {
            EllipseRows(Left, Top, Right, Bottom, RowLo, Rows, ColLo, ColHi, FOuterRows);
            for (int K = 1; K + 1 < Rows; ++K)
                AddRow(FBrushRects, RowLo + K, FOuterRows[std::size_t(K)].First,
                       FOuterRows[std::size_t(K)].Last);
            FillRects(*P, FBrushRects, false);
        }
        if (Pen) {
            // Styled outline: Qt's curve through the border pixels' centres.
            P->setPen(MakePen());
            P->setBrush(Qt::NoBrush);
            P->drawEllipse(
                QRectF(Left + 0.5, Top + 0.5, double(Right) - Left - 1, double(Bottom) - Top - 1));
        }
        return;
    }

    const int W = PenWidth();
    if (W == 1) {
        // The outline is every pixel of the shape with a neighbour above, below, left or
        // right outside it; the rest is the fill.
        EllipseRows(Left, Top, Right, Bottom, RowLo, Rows, ColLo, ColHi, FOuterRows);
        for (int K = 1; K + 1 < Rows; ++K) {
            const TSpan S = FOuterRows[std::size_t(K)];
            if (S.First > S.Last)
                continue;
            const TSpan Above = FOuterRows[std::size_t(K - 1)];
            const TSpan Below = FOuterRows[std::size_t(K + 1)];
            const int InFirst = std::max({Above.First, Below.First, S.First + 1});
            const int InLast = std::min({Above.Last, Below.Last, S.Last - 1});
            const int Y = RowLo + K;
            if (Above.First > Above.Last || Below.First > Below.Last || InFirst > InLast) {
                AddRow(FPenRects, Y, S.First, S.Last);
                continue;
            }
            AddRow(FPenRects, Y, S.First, InFirst - 1);
            AddRow(FPenRects, Y, InLast + 1, S.Last);
            if (Fill)
                AddRow(FBrushRects, Y, InFirst, InLast);
        }
    } else {
        // A wide pen is the ring between the ellipse of the grown box and that of the shrunk
        // box (centred on the border, or inside it for psInsideFrame); the inner one is the fill.
        const int Out = FPen.Style() == psInsideFrame ? 0 : W / 2;
        const int In = W - Out;
        EllipseRows(std::int64_t(Left) - Out, std::int64_t(Top) - Out, std::int64_t(Right) + Out,
                    std::int64_t(Bottom) + Out, RowLo, Rows, ColLo, ColHi, FOuterRows);
        EllipseRows(std::int64_t(Left) + In, std::int64_t(Top) + In, std::int64_t(Right) - In,
                    std::int64_t(Bottom) - In, RowLo, Rows, ColLo, ColHi, FInnerRows);
        for (int K = 1; K + 1 < Rows; ++K) {
            const TSpan S = FOuterRows[std::size_t(K)];
            if (S.First > S.Last)
                continue;
            const TSpan I = FInnerRows[std::size_t(K)];
            const int Y = RowLo + K;
            if (I.First > I.Last) {
                AddRow(FPenRects, Y, S.First, S.Last);
                continue;
            }
            AddRow(FPenRects, Y, S.First, I.First - 1);
            AddRow(FPenRects, Y, I.Last + 1, S.Last);
            if (Fill)
                AddRow(FBrushRects, Y, I.First, I.Last);
        }
    }
    FillRects(*P, FBrushRects, false);
    FillRects(*P, FPenRects, true);
}

// Polygons

void TCanvas::Polygon(const TPoint* Points, int Count)
{
    if (!Points || Count < 2)
        return;
    const auto [Pen, Fill] = ShapeParts();
    if (!Pen && !Fill)
        return;
    const TShapePainter P(*this);
    if (!P)
        return;
    const bool Cosmetic = PenWidth() == 1 && !FAntialias;
    if (FAntialias || (Pen && !Cosmetic)) {
        FPointsF.clear();
        for (int I = 0; I < Count; ++I)
            FPointsF.push_back(Centre(Points[I].X, Points[I].Y));
    }
    if (!FAntialias) {
        // The fill covers the pixels whose centres lie inside (alternate rule); the outline
        // runs through the corner pixels themselves, each pixel once.
        FPoints.clear();
        for (int I = 0; I < Count; ++I)
            FPoints.emplace_back(Points[I].X, Points[I].Y);
        if (Fill) {
            P->setPen(Qt::NoPen);
            P->setBrush(MakeBrush());
            P->drawPolygon(FPoints.data(), Count, Qt::OddEvenFill);
        }
        if (Pen) {
            P->setPen(MakePen());
            P->setBrush(Qt::NoBrush);
            if (Cosmetic)
                ThinLines(*P, Points, Count, true);
            else
                P->drawPolygon(FPointsF.data(), Count, Qt::OddEvenFill);
        }
        return;
    }
    P->setPen(MakePen());
    P->setBrush(Fill ? MakeBrush() : QBrush(Qt::NoBrush));
    P->drawPolygon(FPointsF.data(), Count, Qt::OddEvenFill);
}

// Pixels

TColor TCanvas::Pixels(int X, int Y) const
{
    if (!FTarget || X < 0 || Y < 0 || X >= FTarget->width() || Y >= FTarget->height())
        return clNone;
    if (FTarget->format() == QImage::Format_RGB888) {
        const uchar* Px = FTarget->constScanLine(Y) + 3 * X;
        return RGB(Px[0], Px[1], Px[2]);
    }
    return FromQColor(QColor::fromRgb(FTarget->pixel(X, Y)));
}

void TCanvas::SetPixel(int X, int Y, TColor Color)
{
    TPainterScope P(*this);
    if (!P)
        return;
    P->setCompositionMode(QPainter::CompositionMode_SourceOver);
    P->fillRect(QRect(X, Y, 1, 1), ToQColor(Color, FAlpha));
}

// Text

const QFont& TCanvas::CurrentFont() const
{
    if (!FFontValid || FFontKeyName != FFont.Name() || FFontKeySize != FFont.Size() ||
        FFontKeyStyle != FFont.Style() || FFontKeyAntialias != FAntialiasText) {
        FFontKeyName = FFont.Name();
        FFontKeySize = FFont.Size();
        FFontKeyStyle = FFont.Style();
        FFontKeyAntialias = FAntialiasText;
        FQFont = FFont.ToQFont();
        FQFont.setStyleStrategy(FAntialiasText ? QFont::PreferAntialias : QFont::NoAntialias);
        if (FTarget && !FTarget->isNull()) {
            FMetrics = std::make_unique<QFontMetrics>(FQFont, FTarget);
        } else if (FDevice) {
            // Measured as on an image, so that a drawing on a device lays out as a picture.
            static const QImage reference(1, 1, QImage::Format_RGB32);
            FMetrics = std::make_unique<QFontMetrics>(FQFont, &reference);
        } else {
            FMetrics = std::make_unique<QFontMetrics>(FQFont);
        }
        FFontValid = true;
    }
    return FQFont;
}

const QFontMetrics& TCanvas::Metrics() const
{
    CurrentFont();
    return *FMetrics;
}

int TCanvas::TextWidth(const std::string& Text) const
{
    return Metrics().horizontalAdvance(QString::fromStdString(Text));
}

int TCanvas::TextHeight(const std::string&) const
{
    return Metrics().height();
}

void TCanvas::TextOut(int X, int Y, const std::string& Text)
{
    if (Text.empty())
        return;
    const QString S = QString::fromStdString(Text);
    const QFontMetrics& M = Metrics();
    if (!Reachable(X, Y, M.horizontalAdvance(S), M.height()))
        return;
    TPainterScope P(*this);
    if (!P)
        return;
    P->setCompositionMode(QPainter::CompositionMode_SourceOver);
    P->setRenderHint(QPainter::TextAntialiasing, FAntialiasText);
    P->setBackgroundMode(Qt::TransparentMode);
    if (FBackMode == bkOpaque)
        P->fillRect(QRect(X, Y, M.horizontalAdvance(S), M.height()), ToQColor(FBackColor, FAlpha));
    P->setFont(CurrentFont());
    P->setPen(ToQColor(FFont.Color(), FAlpha));
    P->drawText(QPoint(X, Y + M.ascent()), S);
}

// Images

void TCanvas::Draw(int X, int Y, const QImage& Image)
{
    if (Image.isNull() || !Reachable(X, Y, Image.width(), Image.height()))
        return;
    TPainterScope P(*this);
    if (!P)
        return;
    P->setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (&Image == FTarget)
        P->drawImage(QPoint(X, Y), Image.copy());
    else
        P->drawImage(QPoint(X, Y), Image);
}

void TCanvas::CopyRect(const TRect& Dest, const QImage& Source, const TRect& SourceRect)
{
    const auto Positive = [](int Lo, int Hi) { return std::int64_t(Hi) - Lo > 0; };
    if (Source.isNull() || !Positive(Dest.Left, Dest.Right) || !Positive(Dest.Top, Dest.Bottom) ||
        !Positive(SourceRect.Left, SourceRect.Right) ||
        !Positive(SourceRect.Top, SourceRect.Bottom))
        return;
    TPainterScope P(*this);
    if (!P)
        return;
    const QRect To = BoxRect(Dest.Left, Dest.Top, Dest.Right, Dest.Bottom);
    const QRect From =
        BoxRect(SourceRect.Left, SourceRect.Top, SourceRect.Right, SourceRect.Bottom);
    // Only the part of the source rectangle that lies on the source is copied, to the matching
    // part of the destination; the rest of the destination stays as it was.
    const QRect Inside = From & Source.rect();
    if (Inside.isEmpty())
        return;
    const double SX = double(To.width()) / From.width();
    const double SY = double(To.height()) / From.height();
    const QRectF Target(To.left() + (Inside.left() - From.left()) * SX,
                        To.top() + (Inside.top() - From.top()) * SY, Inside.width() * SX,
                        Inside.height() * SY);
    P->setCompositionMode(QPainter::CompositionMode_Source);
    if (&Source == FTarget)
        P->drawImage(Target, Source.copy(Inside));
    else
        P->drawImage(Target, Source, QRectF(Inside));
}

} // namespace vorn
