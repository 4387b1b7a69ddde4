/*
 * Keeps the settings of the marker drawn at a chart point and draws it, flat or in 3D. Setters
 * store a value and, if it changed, end in Repaint, which invalidates the parent chart; brush,
 * pen, shadow and emboss reach Repaint through their change handlers. DrawShape paints with the
 * pen and brush already on the canvas, so ApplyToCanvas has to run before it. It lays down the
 * shadow and emboss copies first, then the shape itself inside an optional transparency block. The
 * parent chart is not owned: a small helper component listens for its removal and clears the
 * pointer.
 */
#include "chart/series/VornPointer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "chart/chart/VornChart.h"
#include "chart/panel/VornPanel.h"
#include "chart/series/VornSeries.h"
#include "platform/core/SysUtils.h"

namespace vorn {

namespace {

// The largest screen position: edges built from sizes and offsets stay within it.
int FarPixel()
{
    // Handing over infinity makes RoundPixel return its own upper limit, so the bound is not
    // repeated here as a number.
    return RoundPixel(std::numeric_limits<double>::infinity());
}

const char* const PointerSizeError = "Pointer size must be greater than zero";
} // namespace

// ---------------------------------------------------------------- shadow and emboss

TVornShadow::TVornShadow() = default;

const TClassInfo& TVornShadow::StaticClassInfo()
{
    // A function-local static is built on the first call, which also builds the parent's info
    // first, whatever order the source files are initialised in.
    static const TClassInfo info(
        "TVornShadow", &TPersistent::StaticClassInfo(),
        std::move(
            TPropertyList<TVornShadow>()
                .Boolean("Visible", &TVornShadow::Visible, &TVornShadow::SetVisible, DefaultVisible)
                .Integer("Size", &TVornShadow::Size, &TVornShadow::SetSize, DefaultSize)
                .Color("Color", &TVornShadow::Color, &TVornShadow::SetColor, DefaultColor)
                .Integer("Transparency", &TVornShadow::Transparency, &TVornShadow::SetTransparency,
                         DefaultTransparency)));
    return info;
}

void TVornShadow::Changed()
{
    // Calling an empty std::function throws, so a shadow that nobody listens to must skip the
    // call.
    if (OnChange)
        OnChange();
}

void TVornShadow::SetVisible(bool Value)
{
    if (StoreChanged(FVisible, Value))
        Changed();
}

void TVornShadow::SetSize(int Value)
{
    if (StoreChanged(FSize, Value))
        Changed();
}

void TVornShadow::SetColor(TColor Value)
{
    if (StoreChanged(FColor, Value))
        Changed();
}

void TVornShadow::SetTransparency(TVornTransparency Value)
{
    // Clamping comes before the comparison: setting 150 when 100 is stored counts as no change and
    // raises no notice.
    Value = std::clamp(Value, 0, 100);
    if (StoreChanged(FTransparency, Value))
        Changed();
}

void TVornShadow::Assign(const TPersistent& Source)
{
    // Copies the settings without repainting (the owner repaints once for the whole copy).
    if (auto* s = dynamic_cast<const TVornShadow*>(&Source)) {
        // An emboss is accepted as a source too, as it derives from this class. OnChange is left
        // alone, so the target keeps reporting to its own owner.
        FVisible = s->FVisible;
        FSize = s->FSize;
        FColor = s->FColor;
        FTransparency = s->FTransparency;
        return;
    }
    TPersistent::Assign(Source);
}

TVornEmboss::TVornEmboss()
{
    // The base has already started the colour as gray. DefaultColor here means the emboss's own
    // white constant, which hides the inherited one; OnChange is still empty, so nobody is
    // notified.
    SetColor(DefaultColor);
}

const TClassInfo& TVornEmboss::StaticClassInfo()
{
    // Color is listed again because its default differs from the parent's. The list is typed on
    // TVornShadow since the accessors are members of that class.
    static const TClassInfo info("TVornEmboss", &TVornShadow::StaticClassInfo(),
                                 TPropertyList<TVornShadow>().Color("Color", &TVornShadow::Color,
                                                                    &TVornShadow::SetColor,
                                                                    DefaultColor));
    return info;
}

// ---------------------------------------------------------------- TVornCustomShapeBrushPen

class TVornCustomShapeBrushPen::TParentLink : public TComponent {
public:
    // The link has no owner component, so the unique_ptr in the shape alone decides how long it
    // lives.
    explicit TParentLink(TVornCustomShapeBrushPen& Shape) : TComponent(nullptr), FShape(Shape) {}
    void Notification(TComponent* AComponent, TOperation Operation) override
    {
        TComponent::Notification(AComponent, Operation);
        // Once the pointer is cleared, Repaint does nothing and the destructor no longer touches
        // the chart that is going away.
        if (Operation == opRemove && AComponent && AComponent == FShape.FParentChart)
            FShape.FParentChart = nullptr;
    }

private:
    TVornCustomShapeBrushPen& FShape;
};

TVornCustomShapeBrushPen::TVornCustomShapeBrushPen()
    : FBrush(std::make_unique<TChartBrush>()), FPen(std::make_unique<TChartPen>()),
      FParentLink(std::make_unique<TParentLink>(*this))
{
    // The handlers capture this, so they are valid only for this very object; copying the class is
    // deleted and the destructor unhooks them.
    FBrush->OnChange = [this](TGraphicsObject*) { Repaint(); };
    FPen->OnChange = [this](TGraphicsObject*) { Repaint(); };
}

TVornCustomShapeBrushPen::~TVornCustomShapeBrushPen()
{
    // The handlers go first, so that nothing the brush or pen does during teardown can call back
    // into a half-destroyed shape.
    FBrush->OnChange = nullptr;
    FPen->OnChange = nullptr;
    // The chart was given a raw pointer to the link, so the registration has to be withdrawn
    // before the link is destroyed with the members.
    if (FParentChart)
        FParentChart->RemoveFreeNotification(FParentLink.get());
    FParentChart = nullptr;
}

void TVornCustomShapeBrushPen::SetParentChart(TCustomVornPanel* Value)
{
    // Returning early for the same chart avoids registering the link a second time.
    if (Value == FParentChart)
        return;
    // The old chart must forget the link before the pointer moves on, or its later removal would
    // still be reported here. Neither chart is repainted by the switch.
    if (FParentChart)
        FParentChart->RemoveFreeNotification(FParentLink.get());
    FParentChart = Value;
    if (FParentChart)
        FParentChart->FreeNotification(FParentLink.get());
}

const TClassInfo& TVornCustomShapeBrushPen::StaticClassInfo()
{
    // Each object property names the same function twice: the two parameter types pick the const
    // and the non-const overload.
    static const TClassInfo info(
        "TVornCustomShapeBrushPen", &TPersistent::StaticClassInfo(),
        std::move(TPropertyList<TVornCustomShapeBrushPen>()
                      .Object("Brush", &TVornCustomShapeBrushPen::BrushObject,
                              &TVornCustomShapeBrushPen::BrushObject)
                      .Object("Pen", &TVornCustomShapeBrushPen::PenObject,
                              &TVornCustomShapeBrushPen::PenObject)
                      .Boolean("Visible", &TVornCustomShapeBrushPen::Visible,
                               &TVornCustomShapeBrushPen::SetVisible, DefaultVisible)));
    return info;
}

void TVornCustomShapeBrushPen::SetVisible(bool Value)
{
    if (StoreChanged(FVisible, Value))
        Repaint();
}

void TVornCustomShapeBrushPen::Repaint() const
{
    if (FParentChart)
        FParentChart->Invalidate();
}

void TVornCustomShapeBrushPen::Assign(const TPersistent& Source)
{
    if (auto* s = dynamic_cast<const TVornCustomShapeBrushPen*>(&Source)) {
        // Copying from itself would only hand the brush and pen to themselves.
        if (s == this)
            return;
        FBrush->Assign(*s->FBrush);
        FPen->Assign(*s->FPen);
        // This goes through the virtual setter, so a real change of visibility repaints. The
        // parent chart is not copied: the target stays on its own.
        SetVisible(s->FVisible);
        return;
    }
    TPersistent::Assign(Source);
}

// ---------------------------------------------------------------- TSeriesPointer

const TEnumInfo SeriesPointerStyleInfo{"TSeriesPointerStyle",
                                       {"psRectangle", "psCircle", "psTriangle", "psDownTriangle",
                                        "psCross", "psDiagCross", "psStar", "psDiamond",
                                        "psSmallDot", "psNothing", "psLeftTriangle",
                                        "psRightTriangle", "psHexagon", "psVisual"}};

const char* SeriesPointerStyleLabel(TSeriesPointerStyle Style)
{
    // Indexed by the enum value, so the entries must keep the order of TSeriesPointerStyle, as
    // must the names in SeriesPointerStyleInfo. The strings are static and must not be freed.
    static const char* const labels[] = {
        "Square",         "Circle",         "Triangle", "Down Triangle", "Cross",
        "Diagonal Cross", "Star",           "Diamond",  "Small Dot",     "Nothing",
        "Left Triangle",  "Right Triangle", "Hexagon",  "Visual"};
    const int i = static_cast<int>(Style);
    // The bound relies on psVisual being the last style; a number outside the enum gives an empty
    // label instead of a read past the table.
    return i >= 0 && i <= static_cast<int>(psVisual) ? labels[i] : "";
}

TSeriesPointer::TSeriesPointer(TChartSeries* AOwner)
    : FShadow(std::make_unique<TVornShadow>()), FEmboss(std::make_unique<TVornEmboss>()),
      FSeries(AOwner)
{
    // The series' chart is read once, here. If the series changes chart later, SetParentChart has
    // to be called on the pointer as well.
    if (AOwner)
        SetParentChart(AOwner->ParentChart());
    FShadow->OnChange = [this] { Repaint(); };
    FEmboss->OnChange = [this] { Repaint(); };
}

TSeriesPointer::~TSeriesPointer()
{
    // Both objects hold handlers that capture this. They are released while the base part, with
    // the chart pointer that Repaint uses, still exists.
    FEmboss.reset();
    FShadow.reset();
}

const TClassInfo& TSeriesPointer::StaticClassInfo()
{
    // The defaults are the same constants that initialise the fields, so a new pointer matches its
    // property list.
    static const TClassInfo info(
        "TSeriesPointer", &TVornCustomShapeBrushPen::StaticClassInfo(),
        std::move(
            TPropertyList<TSeriesPointer>()
                .Integer("HorizSize", &TSeriesPointer::HorizSize, &TSeriesPointer::SetHorizSize,
                         DefaultHorizSize)
                .Integer("VertSize", &TSeriesPointer::VertSize, &TSeriesPointer::SetVertSize,
                         DefaultVertSize)
                .Enumeration("Style", SeriesPointerStyleInfo, &TSeriesPointer::Style,
                             &TSeriesPointer::SetStyle, std::optional(DefaultStyle))
                .Integer("Depth", &TSeriesPointer::Depth, &TSeriesPointer::SetDepth, DefaultDepth)
                .Boolean("Draw3D", &TSeriesPointer::Draw3D, &TSeriesPointer::SetDraw3D,
                         DefaultDraw3D)
                .Boolean("Dark3D", &TSeriesPointer::Dark3D, &TSeriesPointer::SetDark3D,
                         DefaultDark3D)
                .Boolean("InflateMargins", &TSeriesPointer::InflateMargins,
                         &TSeriesPointer::SetInflateMargins, DefaultInflateMargins)
                .Integer("Transparency", &TSeriesPointer::Transparency,
                         &TSeriesPointer::SetTransparency, DefaultTransparency)
                .Object("Shadow", &TSeriesPointer::ShadowObject, &TSeriesPointer::ShadowObject)
                .Object("Emboss", &TSeriesPointer::EmbossObject, &TSeriesPointer::EmbossObject)));
    return info;
}

void TSeriesPointer::SetIntProp(int& Field, int Value)
{
    // Field is one of this object's own members. Range checks belong to the calling setter, since
    // whatever arrives here is stored.
    if (StoreChanged(Field, Value))
        Repaint();
}

void TSeriesPointer::SetBoolProp(bool& Field, bool Value)
{
    if (StoreChanged(Field, Value))
        Repaint();
}

void TSeriesPointer::SetHorizSize(int Value)
{
    // The check throws before anything is stored, so the previous size survives a bad value.
    if (Value <= 0)
        throw Exception(PointerSizeError);
    SetIntProp(FHorizSize, Value);
}

void TSeriesPointer::SetVertSize(int Value)
{
    if (Value <= 0)
        throw Exception(PointerSizeError);
    SetIntProp(FVertSize, Value);
}

void TSeriesPointer::SetSize(int Value)
{
    // A bad value throws in the first call, before either size has changed. A good one that
    // changes both invalidates the chart twice.
    SetHorizSize(Value);
    SetVertSize(Value);
}

void TSeriesPointer::SetStyle(TSeriesPointerStyle Value)
{
    // An enum variable can hold a number cast from an integer, such as 14, that names no style; it
    // is refused before it reaches the switch in DrawShape.
    if (Value < psRectangle || Value > psVisual)
        throw ERangeError(Format("Pointer style %d out of range", static_cast<int>(Value)));
    if (StoreChanged(FStyle, Value))
        Repaint();
}

void TSeriesPointer::SetDepth(int Value)
{
    SetIntProp(FDepth, Value);
}
void TSeriesPointer::SetDraw3D(bool Value)
{
    SetBoolProp(FDraw3D, Value);
}
void TSeriesPointer::SetDark3D(bool Value)
{
    SetBoolProp(FDark3D, Value);
}
void TSeriesPointer::SetInflateMargins(bool Value)
{
    SetBoolProp(FInflateMargins, Value);
}

void TSeriesPointer::SetTransparency(TVornTransparency Value)
{
    SetIntProp(FTransparency, std::clamp(Value, 0, 100));
}

void TSeriesPointer::SetVisible(bool Value)
{
    TVornCustomShapeBrushPen::SetVisible(Value);
}

int TSeriesPointer::MiddleZ() const
{
    return FSeries ? FSeries->MiddleZ() : FPointerZ;
}

int TSeriesPointer::StartZ() const
{
    // Without a series, start, middle and end are all FPointerZ, so the shape has no thickness.
    if (!FSeries)
        return FPointerZ;
    // A nonzero depth reaches that far to each side of the middle: with MiddleZ 20 and FDepth 5
    // the shape runs from 15 to 25, twice the setting.
    return FDepth == 0 ? FSeries->StartZ() : FSeries->MiddleZ() - FDepth;
}

int TSeriesPointer::EndZ() const
{
    if (!FSeries)
        return FPointerZ;
    return FDepth == 0 ? FSeries->EndZ() : FSeries->MiddleZ() + FDepth;
}

void TSeriesPointer::ApplyToCanvas(TCanvas3D& Canvas, TColor Color) const
{
    const TChartPen& pen = Pen();
    if (pen.Visible()) {
        // A pen left at clDefault follows the colour passed in; any other pen colour is kept.
        if (pen.Color() == clDefault)
            Canvas.ApplyPenColor(pen, Color);
        else
            Canvas.ApplyPen(pen);
    } else if (Canvas.Pen().Style() != psClear) {
        Canvas.Pen().SetStyle(psClear);
    }
    const TChartBrush& brush = Brush();
    TColor c = brush.Color();
    // With a pattern brush, using Color here would make both colours handed on below the same, so
    // the first one comes from BackColor instead.
    if (c == clDefault)
        c = brush.Style() == bsSolid ? Color : brush.BackColor();
    Canvas.ApplyBrushColors(brush, c, Color);
}

bool TSeriesPointer::Flat() const
{
    // Uses the same test as DrawOffsetCopy: a visible copy of size 0 is not drawn, so it does not
    // stop the shape from being flat.
    const bool copies = (FShadow->Visible() && FShadow->Size() != 0) ||
                        (FEmboss->Visible() && FEmboss->Size() != 0);
    // The gradient is looked at only after HasGradient has confirmed that there is one.
    const bool gradient = Brush().HasGradient() && Brush().Gradient()->Visible();
    return FTransparency == 0 && !copies && !gradient && !Brush().Image();
}

int PointerSizeFor(int Count, int Width, int Height, int DefaultSize)
{
    // This also keeps a zero or negative Count away from the division below.
    if (Count <= 1000)
        return DefaultSize;
    // Converting Width first makes the product a double, so a large picture cannot overflow int.
    // For 800 × 600 and 10000 points the area per point is 48 and the side about 6.9.
    const double side = std::sqrt(static_cast<double>(Width) * Height / Count);
    // A quarter of 6.9 rounds to 2. The upper bound is raised to at least 1 because std::clamp
    // needs its limits in order, even for a DefaultSize of 0.
    return std::clamp(static_cast<int>(std::lrint(side / 4)), 1, std::max(DefaultSize, 1));
}

void TSeriesPointer::DrawAt(int X, int Y)
{
    TCustomVornPanel* chart = ParentChart();
    if (!chart)
        throw Exception("The pointer cannot draw without a parent chart");
    // The canvas pen and brush are used as they are. The colour passed on reaches only the end
    // colours of the gradients.
    DrawShape(chart->Canvas(), chart->View3D(), X, Y, FHorizSize, FVertSize, Brush().Color(),
              FStyle);
}

void TSeriesPointer::DrawOffsetCopy(TCanvas3D& Canvas, const TVornShadow& Copy, bool Is3D, int Left,
                                    int Top, int Right, int Bottom, int X, int Y, int H,
                                    TSeriesPointerStyle AStyle)
{
    // A copy of size 0 would lie exactly beneath the shape.
    if (!Copy.Visible() || Copy.Size() == 0)
        return;
    // Just these three outlines have a copy; the other styles are drawn without shadow or emboss.
    if (AStyle != psRectangle && AStyle != psCircle && AStyle != psHexagon)
        return;
    // The size behind the offset has no limit of its own, so it is bounded before it is added to
    // the edges.
    const int dx = std::clamp(Copy.DX(), -FarPixel(), FarPixel());
    const int dy = std::clamp(Copy.DY(), -FarPixel(), FarPixel());
    TBrush& brush = Canvas.Brush();
    TPen& pen = Canvas.Pen();
    // The shape is painted after the copies with the same canvas brush and pen, so what the copy
    // changes is saved here and put back at the end.
    const TColor saveColor = brush.Color();
    const TBrushStyle saveStyle = brush.Style();
    const TPenStyle savePen = pen.Style();
    brush.SetColor(Copy.Color());
    brush.SetStyle(bsSolid);
    pen.SetStyle(psClear);
    const int z = StartZ();
    std::unique_ptr<TVornBlend> blend;
    if (Copy.Transparency() != 0) {
        TRect r{Left + dx, Top + dy, Right + 1 + dx, Bottom + 1 + dy};
        // The blend works on a screen rectangle, so in 3D the two corners are projected at the
        // depth the copy is drawn at.
        if (Is3D) {
            const TPoint a = Canvas.ProjectPoint(r.Left, r.Top, z);
            const TPoint b = Canvas.ProjectPoint(r.Right, r.Bottom, z);
            r = TRect{a.X, a.Y, b.X, b.Y};
        }
        blend = Canvas.BeginTransparency(r, Copy.Transparency());
    }
    switch (AStyle) {
    case psRectangle:
        if (Is3D)
            Canvas.RectangleZ(Left + dx, Top + dy, Right + 1 + dx, Bottom + 1 + dy, z);
        else
            Canvas.Rectangle(Left + dx, Top + dy, Right + 1 + dx, Bottom + 1 + dy);
        break;
    case psCircle:
        // The ellipse takes the bare edges, without the extra pixel of the rectangle, just as
        // DrawShape does, so copy and shape have the same size.
        if (Is3D)
            Canvas.EllipseZ(Left + dx, Top + dy, Right + dx, Bottom + dy, z);
        else
            Canvas.Ellipse(Left + dx, Top + dy, Right + dx, Bottom + dy);
        break;
    default: {
        // The same corners in the same order as the hexagon in DrawShape, each moved by the
        // offset.
        const TPoint p[6] = {{X + dx, Top + dy},       {Right + dx, Y - H + dy},
                             {Right + dx, Y + H + dy}, {X + dx, Bottom + dy},
                             {Left + dx, Y + H + dy},  {Left + dx, Y - H + dy}};
        // PolygonZ is given the index of the last point, Polygon the number of points: 5 and 6 for
        // the same six corners.
        if (Is3D)
            Canvas.PolygonZ(p, 5, z);
        else
            Canvas.Polygon(p, 6);
        break;
    }
    }
    // The block is closed with the same test that opened it, and the blend is handed back to the
    // canvas.
    if (Copy.Transparency() != 0)
        Canvas.EndTransparency(std::move(blend));
    brush.SetColor(saveColor);
    brush.SetStyle(saveStyle);
    pen.SetStyle(savePen);
}

namespace {

// A colour with Amount taken off each channel (not below 0).
TColor Darker(TColor C, int Amount)
{
    // System colours are resolved to plain RGB first, because the channel functions read the raw
    // bytes of the value.
    const TColor rgb = ColorToRGB(C);
    return RGB(std::max(0, GetRValue(rgb) - Amount), std::max(0, GetGValue(rgb) - Amount),
               std::max(0, GetBValue(rgb) - Amount));
}

// A solid pyramid: base at BaseY from Left to Right and from Z0 to Z1, apex at (X, ApexY) in
// the middle depth; side faces darkened when Dark.
void DrawPyramid(TCanvas3D& Canvas, int Left, int Right, int X, int BaseY, int ApexY, int Z0,
                 int Z1, bool Dark)
{
    // The apex sits halfway in depth: from 10 to 30 it lies at 20. Only the four sloping faces are
    // drawn, not the base.
    const int zm = (Z0 + Z1) / 2;
    const TPoint apex = Canvas.ProjectPoint(X, ApexY, zm);
    const TPoint b0 = Canvas.ProjectPoint(Left, BaseY, Z0);
    const TPoint b1 = Canvas.ProjectPoint(Right, BaseY, Z0);
    const TPoint b2 = Canvas.ProjectPoint(Right, BaseY, Z1);
    const TPoint b3 = Canvas.ProjectPoint(Left, BaseY, Z1);
    TBrush& brush = Canvas.Brush();
    const TColor base = brush.Color();
    auto face = [&](const TPoint& p, const TPoint& q, int Amount) {
        // Each face is darkened from the saved base colour, which is put back afterwards;
        // otherwise the second side would come out darker than the first.
        if (Dark && Amount)
            brush.SetColor(Darker(base, Amount));
        const TPoint tri[3] = {p, q, apex};
        Canvas.Polygon(tri, 3);
        if (Dark && Amount)
            brush.SetColor(base);
    };
    // Back to front: the far face and the sides, then the near face.
    face(b3, b2, 0);
    // The order matters because later faces paint over earlier ones. Only the two sides pass an
    // amount; far and near faces keep the plain colour.
    face(b0, b3, VornDarkSideAmount);
    face(b1, b2, VornDarkSideAmount);
    face(b0, b1, 0);
}

} // namespace

void TSeriesPointer::DrawShape(TCanvas3D& Canvas, bool Is3D, int X, int Y, int AHorizSize,
                               int AVertSize, TColor Color, TSeriesPointerStyle AStyle)
{
    // A size beyond the far screen position draws as that position, so that the edges stay
    // within int; such a marker covers the image either way.
    AHorizSize = std::min(AHorizSize, FarPixel());
    AVertSize = std::min(AVertSize, FarPixel());
    const int left = X - AHorizSize;
    const int right = X + AHorizSize;
    const int top = Y - AVertSize;
    const int bottom = Y + AVertSize;
    // Half of the vertical half size sets the hexagon's side corners. For size 1 it is 0, and the
    // corners on each side meet, leaving a diamond.
    const int h = AVertSize / 2;

    // Both copies come before the shape, which covers them where they overlap, and the emboss lies
    // over the shadow. Each uses its own transparency, outside the block opened below for the
    // shape.
    DrawOffsetCopy(Canvas, *FShadow, Is3D, left, top, right, bottom, X, Y, h, AStyle);
    DrawOffsetCopy(Canvas, *FEmboss, Is3D, left, top, right, bottom, X, Y, h, AStyle);

    const int z0 = Is3D ? StartZ() : 0;
    std::unique_ptr<TVornBlend> blend;
    if (FTransparency != 0) {
        // The right and bottom of the rectangle are exclusive, hence the extra 1: X 10 with size 4
        // gives 6 to 15, the nine columns 6 to 14.
        TRect r{left, top, right + 1, bottom + 1};
        if (Is3D) {
            // A solid box also covers its sides and top, which the orthogonal view shows
            // to the right of and above the front face.
            if (AStyle == psRectangle && FDraw3D && Canvas.IsOrthogonal()) {
                // With a depth range of 15 to 25 the area grows by 10 to the right and 10 upwards.
                const int d = EndZ() - StartZ();
                r.Right += d;
                r.Top -= d;
            }
            const TPoint a = Canvas.ProjectPoint(r.Left, r.Top, z0);
            const TPoint b = Canvas.ProjectPoint(r.Right, r.Bottom, z0);
            r = TRect{a.X, a.Y, b.X, b.Y};
        }
        // Flat drawing is not projected, so neither is its rectangle.
        blend = Canvas.BeginTransparency(r, FTransparency);
    }

    // Set quietly, since a change notice from the brush would ask for a repaint in the middle of
    // painting.
    if (Brush().HasGradient())
        Brush().Gradient()->SetEndColorQuiet(Color);
    Canvas.Gradient().SetEndColorQuiet(Color);

    // Draws at the front depth z0 in 3D, so the shapes that go through here stay flat even when
    // FDraw3D is on.
    auto polygon = [&](const TPoint* p, int n) {
        if (Is3D)
            Canvas.PolygonZ(p, n - 1, z0);
        else
            Canvas.Polygon(p, n);
    };
    auto line = [&](int x0, int y0, int x1, int y1) {
        if (Is3D) {
            Canvas.MoveTo3D(x0, y0, z0);
            Canvas.LineTo3D(x1, y1, z0);
        } else {
            Canvas.MoveTo(x0, y0);
            Canvas.LineTo(x1, y1);
        }
    };
    auto cross = [&] {
        // A line leaves out its end pixel, so the end point lies one further to reach the edge.
        line(X, top, X, bottom + 1);
        line(left, Y, right + 1, Y);
    };
    auto diagCross = [&] {
        line(left, top, right + 1, bottom + 1);
        // This stroke runs from right to left, so the extra pixel is taken off the left edge
        // instead of added.
        line(right, top, left - 1, bottom + 1);
    };

    switch (AStyle) {
    case psRectangle:
        // Three forms: a flat rectangle, a box through the whole depth range, or a single face at
        // z0. Box3D takes its edges as left, right, top, bottom, unlike the rectangle calls.
        if (!Is3D)
            Canvas.Rectangle(left, top, right + 1, bottom + 1);
        else if (FDraw3D)
            Canvas.Box3D(left, right, top, bottom, StartZ(), EndZ(), FDark3D);
        else
            Canvas.RectangleZ(left, top, right + 1, bottom + 1, z0);
        break;
    // The ball takes its radius from the horizontal size alone and is centred at MiddleZ; the
    // discs use both sizes.
    case psCircle:
        // A canvas with full rotation draws a ball; the flat canvases draw the disc.
        if (!Is3D)
            Canvas.Ellipse(left, top, right, bottom);
        else if (FDraw3D && Canvas.SupportsFullRotation())
            Canvas.Sphere(X, Y, MiddleZ(), AHorizSize);
        else
            Canvas.EllipseZ(left, top, right, bottom, z0);
        break;
    case psTriangle:
    case psDownTriangle: {
        // The sign turns the triangle over: with Y 100 and size 4, psTriangle has its base at 104
        // and its tip at 96, psDownTriangle the reverse.
        const int v = AStyle == psTriangle ? AVertSize : -AVertSize;
        if (Is3D && FDraw3D) {
            DrawPyramid(Canvas, left, right, X, Y + v, Y - v, StartZ(), EndZ(), FDark3D);
        } else {
            const TPoint p[3] = {{left, Y + v}, {right, Y + v}, {X, Y - v}};
            polygon(p, 3);
        }
        break;
    }
    case psCross:
        cross();
        break;
    case psDiagCross:
        diagCross();
        break;
    case psStar:
        cross();
        diagCross();
        break;
    case psDiamond: {
        const TPoint p[4] = {{left, Y}, {X, top}, {right, Y}, {X, bottom}};
        polygon(p, 4);
        break;
    }
    // One pixel in the canvas brush colour; the sizes and the pen play no part, and in 3D it lies
    // at the middle depth, not the front.
    case psSmallDot:
        if (Is3D)
            Canvas.SetPixel3D(X, Y, MiddleZ(), Canvas.Brush().Color());
        else
            Canvas.SetPixel(X, Y, Canvas.Brush().Color());
        break;
    case psLeftTriangle: {
        const TPoint p[3] = {{left, Y}, {right, bottom}, {right, top}};
        polygon(p, 3);
        break;
    }
    case psRightTriangle: {
        const TPoint p[3] = {{right, Y}, {left, bottom}, {left, top}};
        polygon(p, 3);
        break;
    }
    case psHexagon: {
        const TPoint p[6] = {{X, top},    {right, Y - h}, {right, Y + h},
                             {X, bottom}, {left, Y + h},  {left, Y - h}};
        polygon(p, 6);
        break;
    }
    // Nothing is painted for these styles, but the code must still reach the end of the function
    // so that an open transparency block is closed.
    case psNothing:
    case psVisual:
        break;
    }

    // Must mirror the test that began the block, so each beginning has its end.
    if (FTransparency != 0)
        Canvas.EndTransparency(std::move(blend));
}

void TSeriesPointer::CalcHorizMargins(int& Left, int& Right) const
{
    if (Visible() && FInflateMargins) {
        // Taking the larger value instead of adding lets several pointers share one margin: with
        // size 4 a margin of 3 becomes 5, and one of 12 stays.
        Left = std::max(Left, FHorizSize + 1);
        Right = std::max(Right, FHorizSize + 1);
    }
}

void TSeriesPointer::CalcVerticalMargins(int& Top, int& Bottom) const
{
    if (Visible() && FInflateMargins) {
        Top = std::max(Top, FVertSize + 1);
        Bottom = std::max(Bottom, FVertSize + 1);
    }
}

void TSeriesPointer::Assign(const TPersistent& Source)
{
    // FSeries, FPointerZ and the parent chart are not copied, so the target stays bound to its own
    // series.
    if (auto* p = dynamic_cast<const TSeriesPointer*>(&Source)) {
        if (p == this)
            return;
        // Fields are copied directly, without a repaint per setting; the source's setters have
        // already checked the ranges.
        FDark3D = p->FDark3D;
        FDepth = p->FDepth;
        FDraw3D = p->FDraw3D;
        FHorizSize = p->FHorizSize;
        FInflateMargins = p->FInflateMargins;
        FEmboss->Assign(*p->FEmboss);
        FShadow->Assign(*p->FShadow);
        FStyle = p->FStyle;
        FTransparency = p->FTransparency;
        FVertSize = p->FVertSize;
    }
    // Reached for both kinds of source: it adds brush, pen and visibility after a pointer's own
    // fields, and is all that is copied from a plain brush-and-pen shape.
    TVornCustomShapeBrushPen::Assign(Source);
}

} // namespace vorn
