// The chart canvases: an abstract drawing surface with 2D and 3D primitives over the platform
// canvas, the chart brush and pen, the transparency bracket and the polygon helpers.
//
// How a chart uses its canvas during painting:
//   Canvas.BeginPainting(Target);                        // the panel's PaintTo does this
//   Panel.ProjectOnto(Canvas, ChartRect, Width3D);       // once, after the chart's layout
//   Canvas.ApplyPen(Pen); Canvas.ApplyBrush(Brush);      // an element's outline and fill
//   auto Blend = Canvas.BeginTransparency(R, 75);        // optional, around one shape
//   Canvas.PolygonZ(Points, High, Z);                    // or Box3D, EllipseZ, LineTo3D …
//   Canvas.EndTransparency(std::move(Blend));
//   Canvas.EndPainting();                                // blits the off-screen buffer
// Everything between BeginPainting and EndPainting goes to the off-screen buffer (when
// buffered) and reaches the target at the end.
#pragma once

#include <QImage>

#include <algorithm>
#include <memory>
#include <string>

#include "platform/core/Classes.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Types.h"

namespace vorn {

class TVornCanvas;

// A screen position with fractions.
struct TSinglePoint {
    float X = 0;
    float Y = 0;
};

// A point of Doubles in screen space with a depth (the rotation centre).
struct TFloatPoint3D {
    double X = 0;
    double Y = 0;
    double Z = 0;
};

// The two library-wide amounts a darkened box face loses per colour channel: side faces, and
// top and bottom faces.
extern int VornDarkSideAmount; // 128
extern int VornDarkTopAmount;  // 64

// Direction of a gradient fill.
enum TGradientDirection { gdTopBottom, gdBottomTop, gdLeftRight, gdRightLeft };
extern const TEnumInfo GradientDirectionInfo;

// A two- or three-colour gradient fill; drawn only when Visible.
class TVornGradient : public TPersistent {
public:
    static constexpr bool DefaultVisible = false;
    static constexpr TColor DefaultStartColor = clWhite;
    static constexpr TColor DefaultMidColor = clNone;
    static constexpr TColor DefaultEndColor = clYellow;
    static constexpr TGradientDirection DefaultDirection = gdTopBottom;

    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);
    TColor StartColor() const { return FStartColor; }
    void SetStartColor(TColor Value);
    TColor MidColor() const { return FMidColor; } // clNone: two colours only
    void SetMidColor(TColor Value);
    TColor EndColor() const { return FEndColor; }
    void SetEndColor(TColor Value);
    TGradientDirection Direction() const { return FDirection; }
    void SetDirection(TGradientDirection Value);
    // Sets the end colour without calling OnChange (a pointer does it while drawing).
    void SetEndColorQuiet(TColor Value) { FEndColor = Value; }

    std::function<void(TVornGradient*)> OnChange;
    void Assign(const TPersistent& Source) override;
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
    static const TClassInfo& StaticClassInfo();

private:
    void Changed();
    bool FVisible = DefaultVisible;
    TColor FStartColor = DefaultStartColor;
    TColor FMidColor = DefaultMidColor;
    TColor FEndColor = DefaultEndColor;
    TGradientDirection FDirection = DefaultDirection;
};

// The chart's brush: the platform brush plus the colour behind hatch lines, an optional
// gradient (created on first use) and an optional picture tiled as the fill.
class TChartBrush : public TBrush {
public:
    TChartBrush(); // colour clDefault, BackColor clNone
    ~TChartBrush() override;
    static constexpr TColor DefaultBackColor = clNone;

    TColor BackColor() const { return FBackColor; }
    void SetBackColor(TColor Value);
    // Created on first use; HasGradient tells whether it exists without creating it. The
    // const form makes none: before the first use it is a gradient with the defaults.
    TVornGradient* Gradient();
    const TVornGradient* Gradient() const;
    bool HasGradient() const { return FGradient != nullptr; }
    // The stream's view: writing leaves a gradient never made alone, reading makes it.
    const TVornGradient* GradientObject() const { return FGradient.get(); }
    TVornGradient* GradientObject() { return Gradient(); }
    // The picture tiled as the fill, converted to a 24-bit bitmap; null when none.
    TBitmap* Image() const { return FImage.get(); }
    void SetImage(const QImage& Picture); // a null picture clears it
    void ClearImage();

    // Copies image, BackColor, gradient (dropping ours when the source has none), colour,
    // style and pattern bitmap.
    void Assign(const TPersistent& Source) override;
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
    static const TClassInfo& StaticClassInfo();

private:
    TColor FBackColor = DefaultBackColor;
    std::unique_ptr<TVornGradient> FGradient;
    std::unique_ptr<TBitmap> FImage;
};

// How the ends of a wide or dotted line look.
enum TPenEndStyle { esRound, esSquare, esFlat };
extern const TEnumInfo PenEndStyleInfo;

// The chart's pen: the platform pen plus visibility, small dots and the end style.
class TChartPen : public TPen {
public:
    TChartPen() = default;
    static constexpr bool DefaultVisible = true;
    static constexpr bool DefaultSmallDots = false;
    static constexpr int DefaultSmallSpace = 0;
    static constexpr TPenEndStyle DefaultEndStyle = esRound;

    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);
    bool SmallDots() const { return FSmallDots; }
    void SetSmallDots(bool Value);
    int SmallSpace() const { return FSmallSpace; }
    void SetSmallSpace(int Value);
    TPenEndStyle EndStyle() const { return FEndStyle; }
    void SetEndStyle(TPenEndStyle Value);

    void Assign(const TPersistent& Source) override;
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
    static const TClassInfo& StaticClassInfo();

private:
    bool FVisible = DefaultVisible;
    bool FSmallDots = DefaultSmallDots;
    int FSmallSpace = DefaultSmallSpace;
    TPenEndStyle FEndStyle = DefaultEndStyle;
};

// A captured rectangle of a canvas, blended back over what was drawn on it since.
class TVornBlend {
public:
    // Captures Rect of Canvas (normalised, negatives made 0, empty sides made 1 pixel, clipped
    // to the canvas bounds), from the off-screen buffer when the canvas has one.
    TVornBlend(TVornCanvas& Canvas, const TRect& Rect);
    ~TVornBlend();
    TVornBlend(const TVornBlend&) = delete;
    TVornBlend& operator=(const TVornBlend&) = delete;

    TVornCanvas& Canvas() const { return *FCanvas; }
    const TRect& Rect() const { return FRect; }
    bool Valid() const { return FValid; }
    const TBitmap& Bitmap() const { return *FBitmap; }
    // Blends the captured pixels over the area with percentage Percent of the drawing kept.
    void DoBlend(int Percent);

private:
    TVornCanvas* FCanvas;
    TRect FRect;
    std::unique_ptr<TBitmap> FBitmap;
    bool FValid = false;
};

// Text quality of the smooth canvas.
enum TGDIPlusFontQuality { gpfDefault, gpfNone, gpfBest, gpfClearType };
extern const TEnumInfo GDIPlusFontQualityInfo;

// The abstract chart canvas: 2D drawing through the platform canvas it owns, the chart brush
// and pen hand-off, and the 3D operations its descendants implement.
class TVornCanvas {
public:
    TVornCanvas();
    virtual ~TVornCanvas();
    TVornCanvas(const TVornCanvas&) = delete;
    TVornCanvas& operator=(const TVornCanvas&) = delete;

    // The platform canvas every 2D call goes through.
    TCanvas& ReferenceCanvas() const { return *FReferenceCanvas; }

    // Painting: the canvas draws into Target (through its off-screen buffer when buffered)
    // until EndPainting. Bounds are the target's rectangle.
    virtual void BeginPainting(QImage& Target);
    // Painting onto a device that keeps vectors and text (an SVG generator, a PDF writer),
    // Size pixels mapped onto it by Transform; no buffer, and Metafiling is on meanwhile.
    // Only canvases that PaintOnDevices can.
    virtual void BeginPainting(QPaintDevice& Device, const QSize& Size,
                               const QTransform& Transform);
    virtual bool PaintsOnDevices() const { return true; }
    virtual void EndPainting();
    bool Painting() const { return FTarget != nullptr || FDevice != nullptr; }
    bool PaintingOnDevice() const { return FDevice != nullptr; }
    TRect Bounds() const { return FBounds; }
    // Whether drawing goes to an off-screen buffer first (the default).
    bool BufferedDisplay() const { return FBufferedDisplay; }
    void SetBufferedDisplay(bool Value) { FBufferedDisplay = Value; }
    // The image drawn into now: the off-screen buffer, or the target; null outside painting.
    QImage* DrawImage();
    const QImage* DrawImage() const;
    // The off-screen buffer when painting buffered, else null.
    QImage* Buffer();
    const QImage* Buffer() const;
    // The image that already shows every shape drawn so far in this painting, for a caller
    // that skips shapes which would change no pixel; null where drawing lands elsewhere first
    // (OpenGL, a vector picture), is recoloured (monochrome) or outside painting.
    virtual const QImage* PaintedPixels() const;

    // Chart states the canvas needs to know about.
    bool Monochrome() const { return FMonochrome; }
    void SetMonochrome(bool Value) { FMonochrome = Value; }
    bool Metafiling() const { return FMetafiling; } // recording into a vector picture
    void SetMetafiling(bool Value) { FMetafiling = Value; }
    int Transparency() const { return FTransparency; } // current percentage, 0 when none

    // Copies the settings of the canvas this one replaces (pen, brush, font, modes,
    // buffering, rotation centre …).
    virtual void AssignSettings(const TVornCanvas& Source);

    // Current tools.
    TPen& Pen() const { return ReferenceCanvas().Pen(); }
    TBrush& Brush() const { return ReferenceCanvas().Brush(); }
    TFont& Font() const { return ReferenceCanvas().Font(); }
    TBkMode BackMode() const { return ReferenceCanvas().BackMode(); }
    void SetBackMode(TBkMode Value) { ReferenceCanvas().SetBackMode(Value); }
    TColor BackColor() const { return ReferenceCanvas().BackColor(); }
    void SetBackColor(TColor Value) { ReferenceCanvas().SetBackColor(Value); }
    TVornGradient& Gradient() const { return *FGradient; }
    // End style and small dots of the current pen (from the last ApplyPen).
    TPenEndStyle PenEndStyle() const { return FPenEndStyle; }
    bool PenSmallDots() const { return FPenSmallDots; }
    int PenSmallSpace() const { return FPenSmallSpace; }

    // The chart brush and pen become the current fill and outline.
    void ApplyBrush(const TChartBrush& Brush);
    virtual void ApplyBrushColors(const TChartBrush& Brush, TColor FillColor, TColor BackColor);
    void ApplyPen(const TPen& Pen);
    virtual void ApplyPenColor(const TPen& Pen, TColor Color);

    // Translucent drawing of one shape: T in 0 … 100 (0 opaque, 100 invisible).
    virtual std::unique_ptr<TVornBlend> BeginTransparency(const TRect& Rect, int T) = 0;
    virtual void EndTransparency(std::unique_ptr<TVornBlend> Blend) = 0;

    // Convex hull in place (see the .cpp for the method); False and unchanged below 3 points.
    static bool ConvexHull(TPointArray& Points);
    // Keeps of Points the lowest and the highest of each screen column, columns in ascending
    // X: the convex hull of what is left is that of all the points, and it is found in time
    // for each column rather than for each point.
    static void KeepColumnExtremes(TPointArray& Points);

    // 2D drawing with the current pen and brush.
    virtual void MoveTo(int X, int Y);
    virtual void LineTo(int X, int Y);
    void Line(int X0, int Y0, int X1, int Y1)
    {
        MoveTo(X0, Y0);
        LineTo(X1, Y1);
    }
    virtual void Rectangle(int Left, int Top, int Right, int Bottom);
    void Rectangle(const TRect& R) { Rectangle(R.Left, R.Top, R.Right, R.Bottom); }
    virtual void FillRect(const TRect& R);
    virtual void Ellipse(int Left, int Top, int Right, int Bottom);
    virtual void Polygon(const TPoint* Points, int Count);
    void Polygon(const TPointArray& Points)
    {
        Polygon(Points.data(), static_cast<int>(Points.size()));
    }
    virtual void Polyline(const TPoint* Points, int Count);
    void Polyline(const TPointArray& Points)
    {
        Polyline(Points.data(), static_cast<int>(Points.size()));
    }
    virtual void TextOut(int X, int Y, const std::string& Text);
    int TextWidth(const std::string& Text) const { return ReferenceCanvas().TextWidth(Text); }
    int TextHeight(const std::string& Text) const { return ReferenceCanvas().TextHeight(Text); }
    TColor Pixels(int X, int Y) const { return ReferenceCanvas().Pixels(X, Y); }
    virtual void SetPixel(int X, int Y, TColor Color);
    virtual void Draw(int X, int Y, const QImage& Image);
    void SetClipRect(const TRect& R) { ReferenceCanvas().SetClipRect(R); }
    void ClearClipRect() { ReferenceCanvas().ClearClipRect(); }
    TPoint PenPos() const { return ReferenceCanvas().PenPos(); }

    // 3D operations (TCanvas3D and its descendants).
    virtual TPoint ProjectPoint(int X, int Y, int Z) const = 0;
    TPoint ProjectPointZ(const TPoint& P, int Z) const { return ProjectPoint(P.X, P.Y, Z); }
    virtual void Box3D(int Left, int Right, int Top, int Bottom, int Z0, int Z1,
                       bool DarkSides) = 0;
    virtual void EllipseZ(int Left, int Top, int Right, int Bottom, int Z) = 0;
    virtual void PolygonZ(const TPoint* Points, int High, int Z) = 0;
    void PolygonZ(const TPointArray& Points, int High, int Z)
    {
        PolygonZ(Points.data(), std::min(High, static_cast<int>(Points.size()) - 1), Z);
    }

protected:
    void SetTransparencyValue(int Value) { FTransparency = Value; }
    // Whether lines need the geometric pen path (wide or small-dotted pens).
    bool GeometricPen() const;

private:
    void StrokeGeometric(const QPointF* Points, int Count);

    std::unique_ptr<TCanvas> FReferenceCanvas;
    std::unique_ptr<TVornGradient> FGradient;
    // The pattern fill the canvas brush points at: our own (implicitly shared) copy, so a
    // chart brush freed after ApplyBrush leaves nothing dangling.
    std::unique_ptr<TBitmap> FPattern;
    QImage FBuffer;
    QImage* FTarget = nullptr;
    QPaintDevice* FDevice = nullptr;
    TRect FBounds;
    bool FBufferedDisplay = true;
    bool FBuffering = false; // painting goes through FBuffer now
    bool FMonochrome = false;
    bool FMetafiling = false;
    int FTransparency = 0;
    TPenEndStyle FPenEndStyle = esRound;
    bool FPenSmallDots = false;
    int FPenSmallSpace = 0;
};

// What the projection takes of a panel: whether it shows 3D, and its view settings (angles
// in degrees, zoom in percent, offsets in pixels).
struct TProjectionView {
    bool Is3D = false;
    bool Orthogonal = true;
    int OrthoAngle = 45;
    int Perspective = 0;
    double Zoom = 100;
    double HorizOffset = 0;
    double VertOffset = 0;
    double Elevation = 0;
    double Rotation = 0;
    double Tilt = 0;
};

// The canvas with the 3D projection of a view.
class TCanvas3D : public TVornCanvas {
public:
    // Takes the view, the chart rectangle and the depth of the 3D box at the start of each
    // painting; a canvas that keeps more of the view overrides it.
    virtual void SetProjection(const TProjectionView& View, const TRect& ChartRect, int Width3D);
    TPoint ProjectPoint(int X, int Y, int Z) const final;
    // The smallest rectangle (Right and Bottom inclusive) that holds the projected corners of
    // the box X0 … X1, Y0 … Y1, Z0 … Z1, and so everything drawn inside it, to within the
    // rounding of a pixel; false when a corner lies at or behind the eye of the perspective,
    // where the corners bound nothing.
    bool ProjectedBox(int X0, int X1, int Y0, int Y1, int Z0, int Z1, TRect& Extent) const;

    // A point of Doubles the rotation turns about, relative to the chart's centre.
    TFloatPoint3D RotationCenter() const { return FRotationCenter; }
    void SetRotationCenter(const TFloatPoint3D& Value) { FRotationCenter = Value; }
    bool Is3D() const { return FIs3D; }
    bool IsOrthogonal() const { return FIsOrthogonal; }
    // True for a canvas that rotates in full 3D itself (OpenGL).
    virtual bool SupportsFullRotation() const { return false; }
    TRect ChartRect() const { return FChartRect; }
    int ChartXCenter() const { return FXCenter; }
    int ChartYCenter() const { return FYCenter; }
    int ChartZCenter() const { return FZCenter; }
    int Width3D() const { return FWidth3D; }

    void AssignSettings(const TVornCanvas& Source) override;

    // Lines, rectangles, text and pixels at a depth.
    virtual void MoveTo3D(int X, int Y, int Z);
    virtual void LineTo3D(int X, int Y, int Z);
    void LineWithZ(int X0, int Y0, int X1, int Y1, int Z);
    // A flat rectangle facing the viewer at depth Z (Right and Bottom inclusive corners).
    void RectangleZ(int Left, int Top, int Right, int Bottom, int Z);
    // A vertical plane at X from depth Z0 to Z1 (side walls).
    void RectangleX(int X, int Top, int Bottom, int Z0, int Z1);
    // A horizontal plane at Y from depth Z0 to Z1 (floor).
    void RectangleY(int Left, int Y, int Right, int Z0, int Z1);
    void TextOut3D(int X, int Y, int Z, const std::string& Text);
    void SetPixel3D(int X, int Y, int Z, TColor Color);
    TColor Pixels3D(int X, int Y, int Z) const;
    // The outline of the projected points (closed when Closed).
    void PolylineZ(const TPoint* Points, int High, int Z, bool Closed);
    // A ball of Radius pixels centred at depth Z; a canvas without full rotation draws the disc.
    virtual void Sphere(int X, int Y, int Z, int Radius)
    {
        EllipseZ(X - Radius, Y - Radius, X + Radius, Y + Radius, Z);
    }

protected:
    // Projects Points[0 … High] at depth Z into a buffer reused between calls.
    const TPointArray& ProjectAll(const TPoint* Points, int High, int Z);

private:
    TPointArray FScratch;
    TFloatPoint3D FRotationCenter;
    TRect FChartRect;
    int FWidth3D = 0;
    bool FIs3D = false;
    bool FIsOrthogonal = false;
    double FOrthoDx = 1;
    double FOrthoDy = 1;
    double FZoom = 1;
    int FXCenter = 0;
    int FYCenter = 0;
    int FZCenter = 0;
    int FXOrigin = 0;
    int FYOrigin = 0;
    bool FPerspective = false;
    double FPerspectiveFactor = 0;
    double FSinE = 0, FCosE = 1, FSinR = 0, FCosR = 1, FSinT = 0, FCosT = 1;
    bool FTilted = false;
};

// The plain canvas, the library default: aliased, drawing into an off-screen buffer.
class TVornCanvas3D : public TCanvas3D {
public:
    TVornCanvas3D();
    std::unique_ptr<TVornBlend> BeginTransparency(const TRect& Rect, int T) override;
    void EndTransparency(std::unique_ptr<TVornBlend> Blend) override;
    void Box3D(int Left, int Right, int Top, int Bottom, int Z0, int Z1, bool DarkSides) override;
    void EllipseZ(int Left, int Top, int Right, int Bottom, int Z) override;
    void PolygonZ(const TPoint* Points, int High, int Z) override;
    using TVornCanvas::PolygonZ;
};

// The smooth canvas: antialiased, drawing colours with alpha.
class TGDIPlusCanvas : public TVornCanvas3D {
public:
    TGDIPlusCanvas();
    bool Antialias() const { return FAntialias; }
    void SetAntialias(bool Value);
    TGDIPlusFontQuality AntiAliasText() const { return FAntiAliasText; }
    void SetAntiAliasText(TGDIPlusFontQuality Value);
    // Alpha of every colour drawn now (255 outside a transparency bracket).
    int Alpha() const { return ReferenceCanvas().Alpha(); }

    std::unique_ptr<TVornBlend> BeginTransparency(const TRect& Rect, int T) override;
    void EndTransparency(std::unique_ptr<TVornBlend> Blend) override;

private:
    bool FAntialias = true;
    TGDIPlusFontQuality FAntiAliasText = gpfClearType;
};

// The base of canvases that draw through a pipeline of their own (OpenGL): transparency is
// an alpha factor on the colours drawn instead of a captured blend.
class TVornNeutralCanvas : public TVornCanvas3D {
public:
    // Alpha factor of the colours drawn, 0 … 1.
    double AlphaFactor() const { return FAlphaFactor; }
    std::unique_ptr<TVornBlend> BeginTransparency(const TRect& Rect, int T) override;
    void EndTransparency(std::unique_ptr<TVornBlend> Blend) override;

private:
    double FAlphaFactor = 1;
};

// Free helpers on screen points.
// Bounding rectangle of Points[0 … High] with inclusive Right and Bottom; empty when High < 0.
TRect PointsExtent(const TPoint* Points, int High);
// The array form reads no further than the array's last point.
inline TRect PointsExtent(const TPointArray& Points, int High)
{
    return PointsExtent(Points.data(), std::min(High, static_cast<int>(Points.size()) - 1));
}
// Bounding rectangle of the first Count points with exclusive Right and Bottom (needs a point).
TRect PolygonRect(const TPoint* Points, int Count);
// The array form gives the empty rectangle for an empty array.
TRect PolygonRect(const TPointArray& Points, int Count);
// Area of the polygon (shoelace formula, absolute value).
double PolygonArea(const TPointArray& Points);
// Centroid of the polygon written into Result; left unchanged for an empty array.
void PolygonCentroid(const TPointArray& Points, TSinglePoint& Result);
inline TSinglePoint PolygonCentroid(const TPointArray& Points)
{
    TSinglePoint Result;
    PolygonCentroid(Points, Result);
    return Result;
}
// Half-to-even rounding to a pixel (in the current rounding mode, as nearbyint), clamped to
// ±2^28: far outside any image, it keeps the conversion defined for infinities and NaN (0),
// and low enough that positions built from it (an axis start plus it, projected with a far
// offset, then two of those added for a middle or a width) stay within int. Inline, as every
// point of a chart passes through it.
inline int RoundPixel(double Value)
{
    constexpr double Limit = 1 << 28;
    if (!(Value == Value))
        return 0;
    if (Value > Limit)
        return static_cast<int>(Limit);
    if (Value < -Limit)
        return -static_cast<int>(Limit);
    // Adding 1.5 × 2^52 leaves no bits for a fraction, so the sum is rounded to an integer
    // the way nearbyint rounds, and taking it off again is exact.
    constexpr double Shift = 6755399441055744.0;
    return static_cast<int>((Value + Shift) - Shift);
}

} // namespace vorn
