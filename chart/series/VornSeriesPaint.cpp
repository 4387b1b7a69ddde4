// Drawing a series' points with its pointer, flat and in 3D. Many points share the picture
// with smaller pointers without outline (PointerSizeFor); pointers that would change no pixel
// or lie off the image are skipped, so the picture stays the one drawing every point gives.
#include <QImage>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "chart/canvas/VornCanvas.h"
#include "chart/chart/VornChart.h"
#include "chart/series/VornAxis.h"
#include "chart/series/VornPointer.h"
#include "chart/series/VornSeries.h"

namespace vorn {

namespace {

// Tells the pointers that would change no pixel: those whose shape, with a pixel of outline
// around it, lies on pixels that show nothing but the colour they draw in.
class TCoveredPixels {
public:
    explicit TCoveredPixels(const QImage* Image) : FImage(Image) {}

    // The canvas's pen and brush as the pointer left them: skipping is exact only for one
    // opaque solid colour (an outline of another colour or width, a pattern, a mode other
    // than copying or a translucent pointer disable it).
    void Follow(const TSeriesPointer& Pointer, const TCanvas3D& Canvas)
    {
        const TBrush& b = Canvas.Brush();
        const TPen& p = Canvas.Pen();
        FFill = ToQColor(b.Color()).rgb() & 0xFFFFFF;
        const bool outline = p.Style() != psClear;
        const bool sameOutline = p.Style() == psSolid && p.Width() <= 1 &&
                                 (ToQColor(p.Color()).rgb() & 0xFFFFFF) == FFill;
        FOn = FImage && Pointer.Flat() && Canvas.Transparency() == 0 && b.Style() == bsSolid &&
              !b.Bitmap() && p.Mode() == pmCopy && (!outline || sameOutline);
    }

    // The square of half sizes HorizSize × VertSize around (X, Y), and a pixel around it.
    bool Covered(int X, int Y, int HorizSize, int VertSize) const
    {
        return Covered(
            TRect{X - HorizSize - 1, Y - VertSize - 1, X + HorizSize + 1, Y + VertSize + 1});
    }

    // Every pixel of R (Right and Bottom inclusive) that lies on the image.
    bool Covered(const TRect& R) const
    {
        if (!FOn)
            return false;
        const int x0 = std::max(R.Left, 0);
        const int x1 = std::min(R.Right, FImage->width() - 1);
        const int y0 = std::max(R.Top, 0);
        const int y1 = std::min(R.Bottom, FImage->height() - 1);
        for (int y = y0; y <= y1; ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(FImage->constScanLine(y));
            for (int x = x0; x <= x1; ++x)
                if (((line[x] ^ FFill) & 0xFFFFFF) != 0)
                    return false;
        }
        return true;
    }

private:
    const QImage* FImage;
    QRgb FFill = 0;
    bool FOn = false;
};

// How the pointers of one painting are drawn: the half sizes PointerSizeFor gives for the
// count, whether they are smaller than the pointer's own (then without outline), and how far
// a shape reaches beyond its point at most (its square, its outline, its shadow and emboss).
struct TPointerLook {
    int HorizSize = 0;
    int VertSize = 0;
    bool Dense = false;
    int Reach = 0;
};

TPointerLook LookFor(const TSeriesPointer& Pointer, int Count, const TCustomAxisPanel& Chart)
{
    TPointerLook look;
    look.HorizSize = PointerSizeFor(Count, Chart.Width(), Chart.Height(), Pointer.HorizSize());
    look.VertSize = PointerSizeFor(Count, Chart.Width(), Chart.Height(), Pointer.VertSize());
    look.Dense = look.HorizSize < Pointer.HorizSize() || look.VertSize < Pointer.VertSize();
    // Each part capped where the drawing caps it, so that a position plus the reach stays
    // within int.
    const long long far = RoundPixel(HUGE_VAL);
    auto capped = [far](long long V) { return std::min(std::llabs(V), far); };
    const long long copies =
        std::max(capped(Pointer.Shadow().Size()), capped(Pointer.Emboss().Size()));
    const long long reach = std::max(capped(look.HorizSize), capped(look.VertSize)) + 2 + copies +
                            capped(Pointer.Pen().Width());
    look.Reach = static_cast<int>(std::min(reach, 2 * far));
    return look;
}

// Sets the canvas's pen and brush for each point's colour, only when the colour changes; a
// dense cloud goes without outline.
class TPointerColors {
public:
    TPointerColors(const TChartSeries& Series, TSeriesPointer& Pointer, TCanvas3D& Canvas,
                   bool Dense, TCoveredPixels& Covered)
        : FSeries(Series), FPointer(Pointer), FCanvas(Canvas), FDense(Dense), FCovered(Covered)
    {
    }

    TColor Apply(int Index)
    {
        const TColor c = FSeries.PointColor(Index);
        if (!FApplied || c != FLast) {
            FPointer.ApplyToCanvas(FCanvas, c);
            if (FDense && FCanvas.Pen().Style() != psClear)
                FCanvas.Pen().SetStyle(psClear);
            FCovered.Follow(FPointer, FCanvas);
            FLast = c;
            FApplied = true;
        }
        return c;
    }

private:
    const TChartSeries& FSeries;
    TSeriesPointer& FPointer;
    TCanvas3D& FCanvas;
    const bool FDense;
    TCoveredPixels& FCovered;
    TColor FLast = clDefault;
    bool FApplied = false;
};

// Draws Count pointers flat: the k-th of the painting order is point IndexOf(k) of the series
// at the screen position PositionOf(k). Pointers off the image and those that would change no
// pixel are skipped; of a dense cloud of flat, solid pointers that share a pixel only the last
// drawn shows (the same shape over the same place), so only it is drawn.
template <class IndexOf, class PositionOf>
void DrawFlatPointers(const TChartSeries& Series, TSeriesPointer& Pointer, TCanvas3D& Canvas,
                      const TPointerLook& Look, int Count, IndexOf Index, PositionOf At)
{
    const QImage* image = Canvas.PaintedPixels();
    TCoveredPixels covered(image);
    TPointerColors colors(Series, Pointer, Canvas, Look.Dense, covered);
    const TSeriesPointerStyle style = Pointer.Style();
    const int reach = Look.Reach;
    const bool lastOnly = Look.Dense && image && Pointer.Flat() &&
                          Pointer.Brush().Style() == bsSolid && !Pointer.Brush().Bitmap();
    auto offImage = [&](const TPoint& P) {
        return image && (P.X < -reach || P.Y < -reach || P.X - reach >= image->width() ||
                         P.Y - reach >= image->height());
    };
    auto draw = [&](int k, const TPoint& At) {
        const TColor c = colors.Apply(Index(k));
        if (!covered.Covered(At.X, At.Y, Look.HorizSize, Look.VertSize))
            Pointer.DrawShape(Canvas, false, At.X, At.Y, Look.HorizSize, Look.VertSize, c, style);
    };
    if (!lastOnly) {
        for (int k = 0; k < Count; ++k) {
            const TPoint at = At(k);
            if (!offImage(at))
                draw(k, at);
        }
        return;
    }
    // One pass finds each pixel's last point; those, and the points off the image whose shape
    // reaches onto it, are then drawn in their order.
    const int w = image->width();
    std::vector<int> lastAt(static_cast<std::size_t>(w) * image->height(), -1);
    std::vector<std::uint64_t> drawn((static_cast<std::size_t>(Count) + 63) / 64);
    auto mark = [&](int k) { drawn[static_cast<std::size_t>(k) / 64] |= 1ULL << (k % 64); };
    for (int k = 0; k < Count; ++k) {
        const TPoint at = At(k);
        if (offImage(at))
            continue;
        if (at.X < 0 || at.Y < 0 || at.X >= w || at.Y >= image->height())
            mark(k);
        else
            lastAt[static_cast<std::size_t>(at.Y) * w + at.X] = k;
    }
    for (const int k : lastAt)
        if (k >= 0)
            mark(k);
    for (std::size_t word = 0; word < drawn.size(); ++word)
        for (std::uint64_t bits = drawn[word]; bits != 0; bits &= bits - 1) {
            const int k =
                static_cast<int>(word * 64 + static_cast<unsigned>(std::countr_zero(bits)));
            draw(k, At(k));
        }
}

// Whether a pointer in 3D is a solid (a box or a pyramid), and whether it draws in more than
// its one colour (the solid's darkened sides).
bool SolidIn3D(const TSeriesPointer& Pointer)
{
    const TSeriesPointerStyle s = Pointer.Style();
    return Pointer.Draw3D() && (s == psRectangle || s == psTriangle || s == psDownTriangle);
}

bool ShadedIn3D(const TSeriesPointer& Pointer)
{
    return SolidIn3D(Pointer) && Pointer.Dark3D();
}

// Draws Count pointers in 3D: the k-th of the painting order is point IndexOf(k) of the
// series, SetDepth(i) placing point i's depth first (SetDepth.Prefetch(i) fetches what it
// reads). A pointer whose projected box lies off
// the image is skipped, and so is one of a single colour whose projected box shows only that
// colour already. Pointers of the smallest size are drawn as their flat shape at the projected
// point (Screen keeps the positions): a box of one pixel each way would show mostly its dark
// sides, and the cluster colours would fade.
template <class IndexOf, class DepthOf>
void DrawPointers3D(const TChartSeries& Series, TSeriesPointer& Pointer, TCanvas3D& Canvas,
                    const TPointerLook& Look, int Count, IndexOf Index, const DepthOf& SetDepth,
                    std::vector<TPoint>& Screen)
{
    const TAxisScale& h = Series.HorizScale();
    const TAxisScale& v = Series.VertScale();
    const double* xs = Series.XValues().ValueArray().data();
    const double* ys = Series.YValues().ValueArray().data();
    if (Look.Dense && Look.HorizSize == 1 && Look.VertSize == 1 && !Canvas.SupportsFullRotation()) {
        // In the painting order; the values of the points a few places ahead, anywhere in
        // the series, are fetched while the current one is projected.
        constexpr int Ahead = 16;
        Screen.resize(static_cast<std::size_t>(Count));
        for (int k = 0; k < Count; ++k) {
            if (k + Ahead < Count) {
                const int ahead = Index(k + Ahead);
                __builtin_prefetch(xs + ahead);
                __builtin_prefetch(ys + ahead);
                SetDepth.Prefetch(ahead);
            }
            const int i = Index(k);
            SetDepth(i);
            Screen[static_cast<std::size_t>(k)] =
                Canvas.ProjectPoint(h.ToPixel(xs[i]), v.ToPixel(ys[i]), Pointer.MiddleZ());
        }
        DrawFlatPointers(Series, Pointer, Canvas, Look, Count, Index,
                         [&Screen](int k) { return Screen[static_cast<std::size_t>(k)]; });
        return;
    }
    const QImage* image = Canvas.PaintedPixels();
    TCoveredPixels covered(image);
    TPointerColors colors(Series, Pointer, Canvas, Look.Dense, covered);
    const TSeriesPointerStyle style = Pointer.Style();
    // One colour, and a shape the canvas draws flat (a ball is the OpenGL canvas's own).
    const bool solid = SolidIn3D(Pointer);
    const bool oneColour = !ShadedIn3D(Pointer) && !(style == psCircle && Pointer.Draw3D() &&
                                                     Canvas.SupportsFullRotation());
    const int reach = Look.Reach;
    for (int k = 0; k < Count; ++k) {
        const int i = Index(k);
        const int x = h.ToPixel(xs[i]);
        const int y = v.ToPixel(ys[i]);
        SetDepth(i);
        if (!image) {
            Pointer.DrawShape(Canvas, true, x, y, Look.HorizSize, Look.VertSize, colors.Apply(i),
                              style);
            continue;
        }
        const int z0 = std::min(Pointer.StartZ(), Pointer.MiddleZ());
        const int z1 = std::max(Pointer.EndZ(), Pointer.MiddleZ());
        // Where anything of the shape may land (its shadow and outline too), with room for
        // the rounding of the corners and the pixels an edge touches.
        TRect reached;
        if (Canvas.ProjectedBox(x - reach, x + reach, y - reach, y + reach, z0, z1, reached) &&
            (reached.Right + 2 < 0 || reached.Bottom + 2 < 0 ||
             reached.Left - 2 >= image->width() || reached.Top - 2 >= image->height()))
            continue;
        const TColor c = colors.Apply(i);
        // The shape itself with a pixel around it, as in a flat drawing: a solid spans its
        // depth range, a flat shape lies at its start (a dot at the middle).
        const int front = style == psSmallDot ? Pointer.MiddleZ() : Pointer.StartZ();
        const int back = solid ? Pointer.EndZ() : front;
        TRect shape;
        if (oneColour &&
            Canvas.ProjectedBox(x - Look.HorizSize - 1, x + Look.HorizSize + 1,
                                y - Look.VertSize - 1, y + Look.VertSize + 1, std::min(front, back),
                                std::max(front, back), shape) &&
            covered.Covered(
                TRect{shape.Left - 1, shape.Top - 1, shape.Right + 1, shape.Bottom + 1}))
            continue;
        Pointer.DrawShape(Canvas, true, x, y, Look.HorizSize, Look.VertSize, c, style);
    }
}

// Depths for DrawPointers3D: every point at the series' own depth range (a series without a
// Z list), or each point's depth range a box of HalfDepth around its Z.
struct TSeriesDepth {
    void operator()(int) const {}
    void Prefetch(int) const {}
};

struct TPointDepths {
    TChartSeries& Series;
    const TAxisScale& Depth;
    const double* Zs;
    int HalfDepth;
    void operator()(int Index) const
    {
        const int z = Depth.ToPixel(Zs[Index]);
        Series.SetDepthRange(z - HalfDepth, z + HalfDepth);
    }
    void Prefetch(int Index) const { __builtin_prefetch(Zs + Index); }
};

// Points every value list holds (lists filled one by one may differ for a moment).
int DrawableCount(const TChartSeries& Series)
{
    int n = Series.PointCount();
    for (int i = 0; i < Series.ValueLists().Count(); ++i)
        n = std::min(n, Series.ValueLists()[i].Count());
    return n;
}

} // namespace

void TCustomSeries::DrawAllValues(TCanvas3D& Canvas)
{
    TCustomAxisPanel* chart = ParentChart();
    const int n = DrawableCount(*this);
    if (!Pointer().Visible() || !chart || n == 0)
        return;
    const TPointerLook look = LookFor(Pointer(), n, *chart);
    auto same = [](int k) { return k; };
    if (chart->View3D()) {
        std::vector<TPoint> screen;
        DrawPointers3D(*this, Pointer(), Canvas, look, n, same, TSeriesDepth{}, screen);
        return;
    }
    const TAxisScale& h = HorizScale();
    const TAxisScale& v = VertScale();
    const double* xs = XValues().ValueArray().data();
    const double* ys = YValues().ValueArray().data();
    DrawFlatPointers(*this, Pointer(), Canvas, look, n, same, [&](int k) {
        return TPoint{h.ToPixel(xs[k]), v.ToPixel(ys[k])};
    });
}

void TPoint3DSeries::SortByDepth(int Count)
{
    const bool inverted = DepthScale().Inverted;
    if (FDrawOrder.size() == static_cast<std::size_t>(Count) &&
        FOrderChanges == ZValues().Changes() && FOrderInverted == inverted)
        return;
    // Far points first, so that nearer ones cover them; a point without a depth (NaN) last,
    // ties in the series' order. A stable radix sort on keys that order as the depths do,
    // largest first (−0 and 0 one key, NaN the key of −∞).
    const double* zs = ZValues().ValueArray().data();
    struct TKeyed {
        std::uint64_t Key;
        int Index;
    };
    std::vector<TKeyed> keyed(static_cast<std::size_t>(Count)), other(keyed.size());
    for (int i = 0; i < Count; ++i) {
        const double z = zs[i] == zs[i] ? (zs[i] == 0 ? 0.0 : zs[i]) : -HUGE_VAL;
        const std::uint64_t bits = std::bit_cast<std::uint64_t>(z);
        // Ascending as the doubles ascend, then turned round.
        const std::uint64_t ascending = bits >> 63 ? ~bits : bits | (1ULL << 63);
        keyed[static_cast<std::size_t>(i)] = {~ascending, i};
    }
    std::vector<std::size_t> start(1 << 16);
    for (int shift = 0; shift < 64; shift += 16) {
        std::fill(start.begin(), start.end(), 0);
        for (const TKeyed& k : keyed)
            ++start[(k.Key >> shift) & 0xFFFF];
        if (std::find(start.begin(), start.end(), keyed.size()) != start.end())
            continue; // every key has this digit
        std::size_t at = 0;
        for (std::size_t& c : start)
            at += std::exchange(c, at);
        for (const TKeyed& k : keyed)
            other[start[(k.Key >> shift) & 0xFFFF]++] = k;
        keyed.swap(other);
    }
    FDrawOrder.resize(static_cast<std::size_t>(Count));
    for (int k = 0; k < Count; ++k)
        FDrawOrder[static_cast<std::size_t>(k)] = keyed[static_cast<std::size_t>(k)].Index;
    if (inverted)
        std::reverse(FDrawOrder.begin(), FDrawOrder.end());
    FOrderChanges = ZValues().Changes();
    FOrderInverted = inverted;
}

void TPoint3DSeries::DrawAllValues(TCanvas3D& Canvas)
{
    TCustomAxisPanel* chart = ParentChart();
    const int n = DrawableCount(*this);
    if (!Pointer().Visible() || !chart || n == 0)
        return;
    const TPointerLook look = LookFor(Pointer(), n, *chart);
    if (!chart->View3D()) {
        const TAxisScale& h = HorizScale();
        const TAxisScale& v = VertScale();
        const double* xs = XValues().ValueArray().data();
        const double* ys = YValues().ValueArray().data();
        DrawFlatPointers(
            *this, Pointer(), Canvas, look, n, [](int k) { return k; },
            [&](int k) {
                return TPoint{h.ToPixel(xs[k]), v.ToPixel(ys[k])};
            });
        return;
    }
    SortByDepth(n);
    const int saveStart = StartZ();
    const int saveEnd = EndZ();
    // Each point is a box of the pointer's width around its own depth.
    const TPointDepths depths{*this, DepthScale(), ZValues().ValueArray().data(),
                              Pointer().HorizSize()};
    DrawPointers3D(
        *this, Pointer(), Canvas, look, n,
        [this](int k) { return FDrawOrder[static_cast<std::size_t>(k)]; }, depths, FScreen);
    SetDepthRange(saveStart, saveEnd);
}

} // namespace vorn
