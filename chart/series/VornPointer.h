// The series pointer: the marker drawn at a point (square, circle, triangles, crosses,
// diamond, hexagon, dot) with a brush, a pen, optional depth, shadow, emboss and transparency.
#pragma once

#include <limits>
#include <memory>

#include "chart/canvas/VornCanvas.h"
#include "platform/core/Classes.h"
#include "platform/graphics/Graphics.h"

namespace vorn {

class TCustomVornPanel;
class TChartSeries;

// A translucency percentage, 0 (opaque) … 100 (invisible).
using TVornTransparency = int;

// A copy of a shape drawn offset under it (shadow) or around it (emboss).
class TVornShadow : public TPersistent {
public:
    TVornShadow();
    static constexpr bool DefaultVisible = false;
    static constexpr int DefaultSize = 3;
    static constexpr TColor DefaultColor = clGray;
    static constexpr TVornTransparency DefaultTransparency = 0;

    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);
    int Size() const { return FSize; }
    void SetSize(int Value);
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    TVornTransparency Transparency() const { return FTransparency; }
    void SetTransparency(TVornTransparency Value);
    // Offset of the copy in pixels.
    virtual int DX() const { return FSize; }
    virtual int DY() const { return FSize; }

    void Assign(const TPersistent& Source) override;
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
    static const TClassInfo& StaticClassInfo();

    std::function<void()> OnChange;

protected:
    void Changed();

private:
    bool FVisible = DefaultVisible;
    int FSize = DefaultSize;
    TColor FColor = DefaultColor;
    TVornTransparency FTransparency = DefaultTransparency;
};

// An emboss: a light copy up and to the left of the shape.
class TVornEmboss : public TVornShadow {
public:
    TVornEmboss(); // starts white
    static constexpr TColor DefaultColor = clWhite;
    // The opposite of the size; the most negative size gives the largest offset.
    int DX() const override { return Opposite(Size()); }
    int DY() const override { return Opposite(Size()); }
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
    static const TClassInfo& StaticClassInfo();

private:
    static int Opposite(int V)
    {
        return V == std::numeric_limits<int>::min() ? std::numeric_limits<int>::max() : -V;
    }
};

// A brush, a pen and visibility, with the chart they repaint.
class TVornCustomShapeBrushPen : public TPersistent {
public:
    TVornCustomShapeBrushPen();
    ~TVornCustomShapeBrushPen() override;
    TVornCustomShapeBrushPen(const TVornCustomShapeBrushPen&) = delete;
    TVornCustomShapeBrushPen& operator=(const TVornCustomShapeBrushPen&) = delete;

    TChartBrush& Brush() { return *FBrush; }
    const TChartBrush& Brush() const { return *FBrush; }
    TChartPen& Pen() { return *FPen; }
    const TChartPen& Pen() const { return *FPen; }
    const TChartBrush* BrushObject() const { return FBrush.get(); }
    TChartBrush* BrushObject() { return FBrush.get(); }
    const TChartPen* PenObject() const { return FPen.get(); }
    TChartPen* PenObject() { return FPen.get(); }
    static constexpr bool DefaultVisible = true;
    bool Visible() const { return FVisible; }
    virtual void SetVisible(bool Value);
    // The chart whose canvas and 3D switch the shape uses; not owned.
    // A chart destroyed first is dropped through its free notification.
    TCustomVornPanel* ParentChart() const { return FParentChart; }
    virtual void SetParentChart(TCustomVornPanel* Value);
    // Repaints the parent chart, if any.
    void Repaint() const;

    void Assign(const TPersistent& Source) override;
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
    static const TClassInfo& StaticClassInfo();

private:
    class TParentLink;

    std::unique_ptr<TChartBrush> FBrush;
    std::unique_ptr<TChartPen> FPen;
    bool FVisible = DefaultVisible;
    TCustomVornPanel* FParentChart = nullptr;
    std::unique_ptr<TParentLink> FParentLink; // hears the chart's removal
};

enum TSeriesPointerStyle {
    psRectangle,
    psCircle,
    psTriangle,
    psDownTriangle,
    psCross,
    psDiagCross,
    psStar,
    psDiamond,
    psSmallDot,
    psNothing,
    psLeftTriangle,
    psRightTriangle,
    psHexagon,
    psVisual
};
extern const TEnumInfo SeriesPointerStyleInfo;

// The labels the options dialog shows for the styles, in style order.
const char* SeriesPointerStyleLabel(TSeriesPointerStyle Style);

// The half size a pointer of DefaultSize is drawn with when Count points share a Width ×
// Height picture: DefaultSize up to 1000 points, then about a quarter of the side of the
// square each point would have on its own, at least 1. A pointer drawn smaller than its own
// size also goes without its outline, so that the colours of a dense cloud show.
int PointerSizeFor(int Count, int Width, int Height, int DefaultSize);

class TSeriesPointer : public TVornCustomShapeBrushPen {
public:
    // AOwner: the series the pointer draws for (its chart becomes the parent), or null for a
    // free-standing pointer.
    explicit TSeriesPointer(TChartSeries* AOwner);
    ~TSeriesPointer() override;

    static constexpr int DefaultHorizSize = 4;
    static constexpr int DefaultVertSize = 4;
    static constexpr TSeriesPointerStyle DefaultStyle = psRectangle;
    static constexpr int DefaultDepth = 0;
    static constexpr bool DefaultDraw3D = true;
    static constexpr bool DefaultDark3D = true;
    static constexpr bool DefaultInflateMargins = true;
    static constexpr TVornTransparency DefaultTransparency = 0;

    // Half width and half height in pixels; 0 or less raises "Pointer size must be greater
    // than zero" and keeps the size.
    int HorizSize() const { return FHorizSize; }
    void SetHorizSize(int Value);
    int VertSize() const { return FVertSize; }
    void SetVertSize(int Value);
    // HorizSize, then VertSize.
    void SetSize(int Value);
    TSeriesPointerStyle Style() const { return FStyle; }
    void SetStyle(TSeriesPointerStyle Value);
    // Depth in 3D when bound to a series: 0 uses the series' own depth range.
    int Depth() const { return FDepth; }
    void SetDepth(int Value);
    bool Draw3D() const { return FDraw3D; }
    void SetDraw3D(bool Value);
    bool Dark3D() const { return FDark3D; }
    void SetDark3D(bool Value);
    bool InflateMargins() const { return FInflateMargins; }
    void SetInflateMargins(bool Value);
    TVornTransparency Transparency() const { return FTransparency; }
    void SetTransparency(TVornTransparency Value);
    // The brush's gradient.
    TVornGradient& Gradient() { return *Brush().Gradient(); }
    const TVornGradient& Gradient() const { return *Brush().Gradient(); }
    TVornShadow& Shadow() { return *FShadow; }
    const TVornShadow& Shadow() const { return *FShadow; }
    TVornEmboss& Emboss() { return *FEmboss; }
    const TVornEmboss& Emboss() const { return *FEmboss; }
    const TVornShadow* ShadowObject() const { return FShadow.get(); }
    TVornShadow* ShadowObject() { return FShadow.get(); }
    const TVornEmboss* EmbossObject() const { return FEmboss.get(); }
    TVornEmboss* EmbossObject() { return FEmboss.get(); }
    // The owning series, or null.
    TChartSeries* Series() const { return FSeries; }
    // Depth used without a series.
    int PointerZ() const { return FPointerZ; }
    void SetPointerZ(int Value) { FPointerZ = Value; }

    // Visible changes repaint only with a parent chart and a changed value.
    void SetVisible(bool Value) override;

    // The depth range of the shape.
    int StartZ() const;
    int MiddleZ() const;
    int EndZ() const;

    // Canvas pen and brush for this pointer drawn in Color.
    void ApplyToCanvas(TCanvas3D& Canvas, TColor Color) const;
    // Whether the shape is drawn as one opaque fill and outline (no transparency, shadow,
    // emboss or gradient), so that drawing it over pixels of its own colour changes none.
    bool Flat() const;
    // Draws at (X, Y) on the parent chart's canvas with the brush colour; needs the parent.
    void DrawAt(int X, int Y);
    // The drawing itself.
    void DrawShape(TCanvas3D& Canvas, bool Is3D, int X, int Y, int AHorizSize, int AVertSize,
                   TColor Color, TSeriesPointerStyle AStyle);
    // Widens the margins to make room for pointers at the edges (when visible and inflating).
    void CalcHorizMargins(int& Left, int& Right) const;
    void CalcVerticalMargins(int& Top, int& Bottom) const;

    void Assign(const TPersistent& Source) override;
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
    static const TClassInfo& StaticClassInfo();

private:
    void SetIntProp(int& Field, int Value);
    void SetBoolProp(bool& Field, bool Value);
    void DrawOffsetCopy(TCanvas3D& Canvas, const TVornShadow& Copy, bool Is3D, int Left, int Top,
                        int Right, int Bottom, int X, int Y, int H, TSeriesPointerStyle AStyle);

    int FHorizSize = DefaultHorizSize;
    int FVertSize = DefaultVertSize;
    TSeriesPointerStyle FStyle = DefaultStyle;
    int FDepth = DefaultDepth;
    bool FDraw3D = DefaultDraw3D;
    bool FDark3D = DefaultDark3D;
    bool FInflateMargins = DefaultInflateMargins;
    TVornTransparency FTransparency = DefaultTransparency;
    std::unique_ptr<TVornShadow> FShadow;
    std::unique_ptr<TVornEmboss> FEmboss;
    TChartSeries* FSeries = nullptr;
    int FPointerZ = 0;
};

} // namespace vorn
