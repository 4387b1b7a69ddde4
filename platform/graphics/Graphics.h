// The platform's graphics objects over Qt Gui: colours, brush, pen, font, a 24-bit bitmap and
// a canvas with the geometry of the classic desktop API.
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QRect>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Classes.h"
#include "platform/graphics/Types.h"

namespace vorn {

// 32-bit colour: low byte red, then green, then blue. High byte 0xFF marks a system colour
// (its low byte the system colour number); clNone and clDefault are special values.
using TColor = std::uint32_t;

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clMoneyGreen = 0xC0DCC0;
constexpr TColor clSkyBlue = 0xF0CAA6;
constexpr TColor clCream = 0xF0FBFF;
constexpr TColor clMedGray = 0xA4A0A0;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

constexpr TColor clSystemColor = 0xFF000000;
constexpr TColor clScrollBar = clSystemColor | 0;
constexpr TColor clBackground = clSystemColor | 1;
constexpr TColor clActiveCaption = clSystemColor | 2;
constexpr TColor clInactiveCaption = clSystemColor | 3;
constexpr TColor clMenu = clSystemColor | 4;
constexpr TColor clWindow = clSystemColor | 5;
constexpr TColor clWindowFrame = clSystemColor | 6;
constexpr TColor clMenuText = clSystemColor | 7;
constexpr TColor clWindowText = clSystemColor | 8;
constexpr TColor clCaptionText = clSystemColor | 9;
constexpr TColor clHighlight = clSystemColor | 13;
constexpr TColor clHighlightText = clSystemColor | 14;
constexpr TColor clBtnFace = clSystemColor | 15;
constexpr TColor clBtnShadow = clSystemColor | 16;
constexpr TColor clGrayText = clSystemColor | 17;
constexpr TColor clBtnText = clSystemColor | 18;
constexpr TColor clInactiveCaptionText = clSystemColor | 19;
constexpr TColor clBtnHighlight = clSystemColor | 20;
constexpr TColor clInfoBk = clSystemColor | 24;

// The RGB of a colour: system colours translated (the one place that does it); clNone and
// clDefault keep their values (callers decide what they mean).
TColor ColorToRGB(TColor Color);
inline int GetRValue(TColor C)
{
    return static_cast<int>(C & 0xFF);
}
inline int GetGValue(TColor C)
{
    return static_cast<int>((C >> 8) & 0xFF);
}
inline int GetBValue(TColor C)
{
    return static_cast<int>((C >> 16) & 0xFF);
}
inline TColor RGB(int R, int G, int B)
{
    return static_cast<TColor>((R & 0xFF) | ((G & 0xFF) << 8) | ((B & 0xFF) << 16));
}
// The colour drawn for a TColor: system colours translated, then its low three bytes
// (so clNone draws white).
QColor ToQColor(TColor Color, int Alpha = 255);
TColor FromQColor(const QColor& Color);

enum TBrushStyle {
    bsSolid,
    bsClear,
    bsHorizontal,
    bsVertical,
    bsFDiagonal,
    bsBDiagonal,
    bsCross,
    bsDiagCross
};
enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
enum TPenMode {
    pmBlack,
    pmWhite,
    pmNop,
    pmNot,
    pmCopy,
    pmNotCopy,
    pmMergePenNot,
    pmMaskPenNot,
    pmMergeNotPen,
    pmMaskNotPen,
    pmMerge,
    pmNotMerge,
    pmMask,
    pmNotMask,
    pmXor,
    pmNotXor
};
enum TFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = unsigned; // a set of TFontStyle bits
enum TBkMode { bkTransparent, bkOpaque };

extern const TEnumInfo BrushStyleInfo;
extern const TEnumInfo PenStyleInfo;
extern const TEnumInfo PenModeInfo;

class TBitmap;

// Base of the graphics objects: a change handler called after every change of a setting.
class TGraphicsObject : public TPersistent {
public:
    std::function<void(TGraphicsObject*)> OnChange;
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
    static const TClassInfo& StaticClassInfo();

protected:
    void Changed()
    {
        if (OnChange)
            OnChange(this);
    }
};

class TBrush : public TGraphicsObject {
public:
    TBrush() = default;
    static constexpr TColor DefaultColor = clWhite;
    static constexpr TBrushStyle DefaultStyle = bsSolid;

    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    TBrushStyle Style() const { return FStyle; }
    void SetStyle(TBrushStyle Value);
    // A pattern fill; not owned (the bitmap must outlive its use), null for none. Setting
    // one makes the style solid, as the platform does.
    TBitmap* Bitmap() const { return FBitmap; }
    void SetBitmap(TBitmap* Value);
    void Assign(const TPersistent& Source) override;

    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
    static const TClassInfo& StaticClassInfo();

private:
    TColor FColor = DefaultColor;
    TBrushStyle FStyle = DefaultStyle;
    TBitmap* FBitmap = nullptr;
};

class TPen : public TGraphicsObject {
public:
    TPen() = default;
    static constexpr TColor DefaultColor = clBlack;
    static constexpr int DefaultWidth = 1;
    static constexpr TPenStyle DefaultStyle = psSolid;
    static constexpr TPenMode DefaultMode = pmCopy;

    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    int Width() const { return FWidth; }
    void SetWidth(int Value);
    TPenStyle Style() const { return FStyle; }
    void SetStyle(TPenStyle Value);
    TPenMode Mode() const { return FMode; }
    void SetMode(TPenMode Value);
    void Assign(const TPersistent& Source) override;

    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
    static const TClassInfo& StaticClassInfo();

private:
    TColor FColor = DefaultColor;
    int FWidth = DefaultWidth;
    TPenStyle FStyle = DefaultStyle;
    TPenMode FMode = DefaultMode;
};

class TFont : public TGraphicsObject {
public:
    TFont() = default;
    // The default face is the platform's sans face (DejaVu Sans on Debian).
    static constexpr const char* DefaultName = "DejaVu Sans";
    static constexpr int DefaultSize = 8;
    static constexpr TFontStyles DefaultStyle = 0;
    static constexpr TColor DefaultColor = clWindowText;

    std::string Name() const { return FName; }
    void SetName(const std::string& Value);
    int Size() const { return FSize; } // points
    void SetSize(int Value);
    TFontStyles Style() const { return FStyle; }
    void SetStyle(TFontStyles Value);
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    void Assign(const TPersistent& Source) override;
    // The face at a fixed 96 pixels per inch, so metrics do not depend on the screen.
    QFont ToQFont() const;

    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
    static const TClassInfo& StaticClassInfo();

private:
    // The style set streams as its bits.
    int StyleBits() const { return static_cast<int>(FStyle); }
    void SetStyleBits(int Value) { SetStyle(static_cast<TFontStyles>(Value)); }

    std::string FName = DefaultName;
    int FSize = DefaultSize;
    TFontStyles FStyle = DefaultStyle;
    TColor FColor = DefaultColor;
};

class TCanvas;

// 24-bit pixels (QImage::Format_RGB888) with a canvas drawing into them.
class TBitmap {
public:
    TBitmap();
    TBitmap(int Width, int Height);
    ~TBitmap();
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    int Width() const { return FImage.width(); }
    int Height() const { return FImage.height(); }
    // Resizing keeps nothing of the old pixels; new pixels are white. A negative size or one
    // that does not fit in memory raises ERangeError and keeps the old pixels.
    void SetSize(int Width, int Height);
    QImage& Image() { return FImage; }
    const QImage& Image() const { return FImage; }
    TCanvas& Canvas();

private:
    QImage FImage;
    std::unique_ptr<TCanvas> FCanvas;
};

// A canvas drawing into a QImage with the geometry of the classic desktop API:
// a filled Rectangle(L, T, R, B) covers columns L … R − 1 and rows T … B − 1 (its outline
// runs on the border of that box), an Ellipse is inscribed in the same box, LineTo excludes
// its end point, Polygon fills with the alternate rule. Aliased unless Antialias is set.
// Every drawing call paints at once (a QPainter is opened on the image for each call, or kept
// open between BeginPaint and EndPaint for speed).
class TCanvas {
public:
    explicit TCanvas(QImage* Target = nullptr);
    virtual ~TCanvas();
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    void SetTarget(QImage* Target);
    QImage* Target() const { return FTarget; }
    // Draws on a device that is no image (an SVG generator, a PDF writer) as if it were an
    // image of Size: Transform maps those pixels onto the device, text is measured as on an
    // image and stays text. Pixel reads see nothing there. A null Device ends it.
    void SetDevice(QPaintDevice* Device, const QSize& Size, const QTransform& Transform);
    QPaintDevice* Device() const { return FDevice; }
    // Keeps one painter open on the target for a run of calls (a chart's painting).
    void BeginPaint();
    void EndPaint();

    TPen& Pen() { return FPen; }
    TBrush& Brush() { return FBrush; }
    TFont& Font() { return FFont; }
    const TPen& Pen() const { return FPen; }
    const TBrush& Brush() const { return FBrush; }
    const TFont& Font() const { return FFont; }

    // Behind hatch lines, dashes and text: transparent or the background colour.
    TBkMode BackMode() const { return FBackMode; }
    void SetBackMode(TBkMode Value) { FBackMode = Value; }
    TColor BackColor() const { return FBackColor; }
    void SetBackColor(TColor Value) { FBackColor = Value; }
    // Antialiased drawing (the smooth canvas); off by default.
    bool Antialias() const { return FAntialias; }
    void SetAntialias(bool Value) { FAntialias = Value; }
    bool AntialiasText() const { return FAntialiasText; }
    void SetAntialiasText(bool Value) { FAntialiasText = Value; }
    // Alpha applied to every colour drawn (255: opaque).
    int Alpha() const { return FAlpha; }
    void SetAlpha(int Value) { FAlpha = Value; }
    // Clip rectangle (Left, Top inclusive; Right, Bottom exclusive). Without one, ClipRect
    // gives the target's bounds.
    void SetClipRect(const TRect& R);
    void ClearClipRect();
    TRect ClipRect() const;

    TPoint PenPos() const { return FPenPos; }
    void MoveTo(int X, int Y);
    void LineTo(int X, int Y);
    void Rectangle(int Left, int Top, int Right, int Bottom);
    void Rectangle(const TRect& R) { Rectangle(R.Left, R.Top, R.Right, R.Bottom); }
    void FillRect(const TRect& R); // brush only, no outline
    void Ellipse(int Left, int Top, int Right, int Bottom);
    void Polygon(const TPoint* Points, int Count);
    void Polygon(const TPointArray& Points)
    {
        Polygon(Points.data(), static_cast<int>(Points.size()));
    }
    void Polyline(const TPoint* Points, int Count); // excludes the last point, as LineTo
    void Polyline(const TPointArray& Points)
    {
        Polyline(Points.data(), static_cast<int>(Points.size()));
    }
    // The colour of a pixel; clNone outside the target.
    TColor Pixels(int X, int Y) const;
    void SetPixel(int X, int Y, TColor Color);
    void TextOut(int X, int Y, const std::string& Text); // X, Y the top left of the text
    int TextWidth(const std::string& Text) const;
    int TextHeight(const std::string& Text) const;
    // Draws an image at its size, top left at X, Y (its alpha channel, if any, blends).
    void Draw(int X, int Y, const QImage& Image);
    void Draw(int X, int Y, const TBitmap& Bitmap) { Draw(X, Y, Bitmap.Image()); }
    // Copies Source's SourceRect into Dest of this canvas (scaled when sizes differ).
    void CopyRect(const TRect& Dest, const QImage& Source, const TRect& SourceRect);

    // The QPainter set up with the current pen, brush, font, antialiasing and clip, for
    // drawing that the calls above do not cover; valid until the next call on this canvas.
    // Outside BeginPaint it is opened for the purpose and closed by that next call. Restore
    // any other state changed on it (QPainter::save/restore): later calls share it.
    QPainter& Painter();

private:
    class TPainterScope;
    class TShapePainter;
    // Whether a shape draws an outline and a fill; neither: nothing to draw.
    struct TShapeParts {
        bool Pen, Fill;
    };
    TShapeParts ShapeParts() const { return {HasPen(), HasFill()}; }
    // One row of a rasterised ellipse: columns First … Last, empty when First > Last.
    struct TSpan {
        int First = 0;
        int Last = -1;
    };

    void Setup(QPainter& P, bool UsePen, bool UseBrush) const;
    void SetupMode(QPainter& P) const;
    const QPen& MakePen() const;
    const QBrush& MakeBrush() const;
    const QBrush& PenBrush() const;
    const QBrush& BackBrush() const;
    QColor PenColor() const;
    bool HasPen() const;
    bool HasFill() const;
    bool SolidPen() const;
    int PenWidth() const;
    void OpenPainter(QPainter& P) const;
    void CloseOnDemand();
    void FillRects(QPainter& P, const std::vector<QRect>& Rects, bool WithPenColor);
    void StrokeRect(QPainter& P, int Left, int Top, int Right, int Bottom);
    void ThinLines(QPainter& P, const TPoint* Points, int Count, bool Closed);
    static void EllipseRows(std::int64_t Left, std::int64_t Top, std::int64_t Right,
                            std::int64_t Bottom, int FirstRow, int Count, int ColLo, int ColHi,
                            std::vector<TSpan>& Rows);
    QRect VisibleBounds() const;
    const QFont& CurrentFont() const;
    const QFontMetrics& Metrics() const;

    // What painters open on: the target image, else the device.
    QPaintDevice* PaintDevice() const;

    QImage* FTarget = nullptr;
    QPaintDevice* FDevice = nullptr;
    QSize FDeviceSize;
    QTransform FDeviceTransform;
    std::unique_ptr<QPainter> FOpenPainter;
    int FPaintDepth = 0;
    bool FOnDemand = false; // FOpenPainter was opened by Painter() outside BeginPaint
    // Scratch lists reused by every shape, so a run of calls does not allocate.
    std::vector<QRect> FBrushRects;
    std::vector<QRect> FPenRects;
    std::vector<TSpan> FOuterRows;
    std::vector<TSpan> FInnerRows;
    std::vector<QPoint> FPoints;
    std::vector<QPointF> FPointsF;
    std::vector<QRect> FGapRects;
    // Qt's pen and brushes for the current settings, rebuilt only when a setting changes, so
    // a run of shapes with the same pen and brush does not allocate.
    struct TPenKey {
        TColor Color = 0;
        int Width = 0;
        TPenStyle Style = psSolid;
        TPenMode Mode = pmCopy;
        int Alpha = 0;
        bool Antialias = false;
        friend bool operator==(const TPenKey&, const TPenKey&) = default;
    };
    struct TBrushKey {
        TColor Color = 0;
        TBrushStyle Style = bsSolid;
        int Alpha = 0;
        friend bool operator==(const TBrushKey&, const TBrushKey&) = default;
    };
    mutable std::optional<TPenKey> FPenKey;
    mutable QPen FQPen;
    mutable std::optional<TBrushKey> FBrushKey;
    mutable QBrush FQBrush;
    mutable std::optional<TBrushKey> FPenBrushKey;
    mutable QBrush FQPenBrush;
    mutable std::optional<TBrushKey> FBackBrushKey;
    mutable QBrush FQBackBrush;
    // The font as Qt sees it, rebuilt when the canvas font's settings change.
    mutable QFont FQFont;
    mutable std::unique_ptr<QFontMetrics> FMetrics;
    mutable std::string FFontKeyName;
    mutable int FFontKeySize = 0;
    mutable TFontStyles FFontKeyStyle = 0;
    mutable bool FFontKeyAntialias = true;
    mutable bool FFontValid = false;
    TPen FPen;
    TBrush FBrush;
    TFont FFont;
    TBkMode FBackMode = bkOpaque;
    TColor FBackColor = clWhite;
    bool FAntialias = false;
    bool FAntialiasText = true;
    int FAlpha = 255;
    bool FClipped = false;
    TRect FClip;
    TPoint FPenPos;
};

// Constant-alpha blend of Captured over Dest at (X, Y): each channel becomes
// (captured × A + drawn × (255 − A)) / 255, integer division.
void BlendConstantAlpha(QImage& Dest, int X, int Y, const QImage& Captured, int A);

} // namespace vorn
