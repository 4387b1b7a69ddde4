/*
 * Checks how a series pointer turns its style, sizes, pen, brush and effects into drawing on a
 * canvas, and how it keeps its settings and its link to a chart. The shape tests share a small
 * fixture that paints one pointer on a white image, then compare the calls the recording canvas
 * noted with the exact corners expected, or read single pixels back. Colours are applied to the
 * canvas first and the shape is drawn after, because the drawing uses the pen and brush set there.
 * The remaining tests cover projection in a 3D view, repaint requests, depth and margins, copying,
 * and drawing with, without and after a parent chart.
 */
#include <gtest/gtest.h>

#include <QImage>

#include "chart/chart/VornChart.h"
#include "chart/panel/VornView3D.h"
#include "chart/series/VornPointer.h"
#include "chart/series/VornSeries.h"
#include "platform/core/SysUtils.h"
#include "series/SeriesTestSupport.h"

namespace vorn {
namespace {

using test::PixelAt;
using test::TCountingChart;
using test::TRecordingCanvas;

// Draws one pointer shape at (100, 50) on a white image through a recording canvas.
struct Drawing {
    QImage Image{200, 100, QImage::Format_RGB32};
    TRecordingCanvas Canvas;

    // H and V are half sizes, so the default 4 spans 96 to 104 across and 46 to 54 down. The image
    // is refilled with white on each call, so ink from an earlier style cannot satisfy a later
    // pixel check.
    void Draw(TSeriesPointer& P, TSeriesPointerStyle Style, int H = 4, int V = 4)
    {
        Image.fill(Qt::white);
        Canvas.BeginPainting(Image);
        P.ApplyToCanvas(Canvas, clRed);
        P.DrawShape(Canvas, false, 100, 50, H, V, clRed, Style);
        Canvas.EndPainting();
    }
};

TEST(Pointer, Defaults)
{
    TSeriesPointer p(nullptr);
    EXPECT_EQ(p.HorizSize(), 4);
    EXPECT_EQ(p.VertSize(), 4);
    EXPECT_EQ(p.Style(), psRectangle);
    EXPECT_EQ(p.Depth(), 0);
    EXPECT_TRUE(p.Visible());
    EXPECT_TRUE(p.Draw3D());
    EXPECT_TRUE(p.Dark3D());
    EXPECT_TRUE(p.InflateMargins());
    EXPECT_EQ(p.Transparency(), 0);
    EXPECT_FALSE(p.Shadow().Visible());
    EXPECT_EQ(p.Shadow().Size(), 3);
    EXPECT_FALSE(p.Emboss().Visible());
    EXPECT_EQ(p.Emboss().Size(), 3);
    EXPECT_EQ(p.Series(), nullptr);
    EXPECT_STREQ(SeriesPointerStyleLabel(psDownTriangle), "Down Triangle");
}

// The right and bottom edges passed to Rectangle are exclusive: 100 + 4 + 1 = 105 makes column 104
// the last one inked, and the pen is hidden so that the fill alone has to reach it.
TEST(Pointer, RectangleCoversItsSizeInclusive)
{
    TSeriesPointer p(nullptr);
    p.Pen().SetVisible(false);
    Drawing d;
    d.Draw(p, psRectangle);
    ASSERT_EQ(d.Canvas.Rectangles.size(), 1u);
    EXPECT_EQ(d.Canvas.Rectangles[0], (TRect{96, 46, 105, 55}));
    EXPECT_EQ(PixelAt(d.Image, 96, 46), clRed);
    EXPECT_EQ(PixelAt(d.Image, 104, 54), clRed);
    EXPECT_EQ(PixelAt(d.Image, 100, 50), clRed);
    for (auto [x, y] : {std::pair{95, 50}, {105, 50}, {100, 45}, {100, 55}})
        EXPECT_EQ(PixelAt(d.Image, x, y), clWhite) << x << "," << y;

    d.Canvas.Ellipses.clear();
    d.Draw(p, psCircle);
    ASSERT_EQ(d.Canvas.Ellipses.size(), 1u);
    // The ellipse gets its box without the extra pixel: 100 + 4 = 104, where the rectangle had
    // 105.
    EXPECT_EQ(d.Canvas.Ellipses[0], (TRect{96, 46, 104, 54}));
}

// One style with the corners expected for it at (100, 50). The arrays are compared element by
// element, so the starting corner and the direction round the shape count as well as the
// positions.
struct ShapeCase {
    TSeriesPointerStyle Style;
    int VertSize;
    TPointArray Points;
};

class PointerPolygon : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(PointerPolygon, HasTheCornersOfItsStyle)
{
    const ShapeCase& c = GetParam();
    TSeriesPointer p(nullptr);
    Drawing d;
    d.Draw(p, c.Style, 4, c.VertSize);
    ASSERT_EQ(d.Canvas.Polygons.size(), 1u);
    EXPECT_EQ(d.Canvas.Polygons[0], c.Points);
}

// The horizontal half size is 4 throughout. The hexagon takes an odd vertical size because only
// that shows the halving round down: 5 div 2 is 2, giving side corners at 48 and 52, while its
// tips use the full 5, at 45 and 55.
INSTANTIATE_TEST_SUITE_P(
    Styles, PointerPolygon,
    ::testing::Values(
        // h = VertSize div 2 = 2.
        ShapeCase{psHexagon, 5, {{100, 45}, {104, 48}, {104, 52}, {100, 55}, {96, 52}, {96, 48}}},
        ShapeCase{psTriangle, 4, {{96, 54}, {104, 54}, {100, 46}}},
        ShapeCase{psDownTriangle, 4, {{96, 46}, {104, 46}, {100, 54}}},
        ShapeCase{psDiamond, 4, {{96, 50}, {100, 46}, {104, 50}, {100, 54}}},
        ShapeCase{psLeftTriangle, 4, {{96, 50}, {104, 54}, {104, 46}}},
        ShapeCase{psRightTriangle, 4, {{104, 50}, {96, 54}, {96, 46}}}));

TEST(Pointer, ShadowAndEmbossGoUnderTheTranslucentShapeAndRestoreTheCanvas)
{
    TSeriesPointer p(nullptr);
    p.SetTransparency(50);
    p.Shadow().SetVisible(true);
    p.Shadow().SetColor(clGray);
    p.Emboss().SetVisible(true);
    p.Emboss().SetColor(clWhite);
    Drawing d;
    d.Draw(p, psRectangle);
    // Shadow, emboss, then the shape alone inside the transparency bracket.
    EXPECT_EQ(d.Canvas.Calls, (std::vector<std::string>{"Rect", "Rect", "Begin", "Rect", "End"}));
    ASSERT_EQ(d.Canvas.Rectangles.size(), 3u);
    // The shadow is the shape's rectangle {96, 46, 105, 55} moved by its default size 3 to the
    // right and down; the emboss below is moved by 3 to the left and up.
    EXPECT_EQ(d.Canvas.Rectangles[0], (TRect{99, 49, 108, 58}));
    EXPECT_EQ(d.Canvas.Rectangles[1], (TRect{93, 43, 102, 52}));
    EXPECT_EQ(d.Canvas.RectangleColors,
              (std::vector<TColor>{clGray, clWhite, clRed})); // the shape's colour is back
    // The pen must be usable again after the copies, or shapes drawn later would lose their
    // outline.
    EXPECT_NE(d.Canvas.Pen().Style(), psClear);

    // A size of 0 draws no copy.
    p.Shadow().SetSize(0);
    p.Emboss().SetSize(0);
    // Emptied so that the comparison sees only the calls of the second drawing.
    d.Canvas.Calls.clear();
    d.Draw(p, psRectangle);
    EXPECT_EQ(d.Canvas.Calls, (std::vector<std::string>{"Begin", "Rect", "End"}));
}

// Drawing writes the point's colour into the pointer's own gradient. That change must not ask the
// chart for a repaint, since each paint would then request another one.
TEST(Pointer, GradientEndColourFollowsThePointColourQuietly)
{
    TCountingChart chart;
    TSeriesPointer p(nullptr);
    p.SetParentChart(&chart);
    p.Gradient().SetVisible(true);
    Drawing d;
    // Zeroed after the setup, so that only what drawing itself triggers is counted.
    chart.Invalidations = 0;
    d.Draw(p, psRectangle); // drawn in red
    EXPECT_EQ(p.Gradient().EndColor(), clRed);
    EXPECT_EQ(d.Canvas.Gradient().EndColor(), clRed);
    EXPECT_EQ(chart.Invalidations, 0);
}

// Pixels that must carry the pen's colour and pixels that must stay white. Ink is expected in
// black although the point is red, because these styles are drawn with the pen and not with the
// point's colour.
struct LineCase {
    TSeriesPointerStyle Style;
    std::vector<std::pair<int, int>> Ink, Blank;
};

class PointerLines : public ::testing::TestWithParam<LineCase> {};

// Lines end one pixel short of their end point, so each shape reaches its inclusive corners.
TEST_P(PointerLines, ReachTheCornersOfTheirStyle)
{
    const LineCase& c = GetParam();
    TSeriesPointer p(nullptr);
    Drawing d;
    d.Draw(p, c.Style);
    for (auto [x, y] : c.Ink)
        EXPECT_EQ(PixelAt(d.Image, x, y), clBlack) << x << "," << y;
    for (auto [x, y] : c.Blank)
        EXPECT_EQ(PixelAt(d.Image, x, y), clWhite) << x << "," << y;
    EXPECT_TRUE(d.Canvas.Polygons.empty());
}

// The blank pixels tell the styles apart as well as bounding them: (97, 47) lies on a diagonal
// that the upright cross must not have, and (100, 46) and (96, 50) are tips that the diagonal
// cross must not have. The star has the tips of both.
INSTANTIATE_TEST_SUITE_P(
    Styles, PointerLines,
    ::testing::Values(
        LineCase{psCross,
                 {{100, 46}, {100, 54}, {96, 50}, {104, 50}},
                 {{100, 45}, {100, 55}, {95, 50}, {105, 50}, {97, 47}}},
        LineCase{psDiagCross,
                 {{96, 46}, {104, 54}, {104, 46}, {96, 54}, {100, 50}},
                 {{105, 55}, {95, 55}, {100, 46}, {96, 50}}},
        LineCase{
            psStar,
            {{100, 46}, {100, 54}, {96, 50}, {104, 50}, {96, 46}, {104, 54}, {104, 46}, {96, 54}},
            {{105, 55}, {95, 55}, {100, 55}, {105, 50}}}));

TEST(Pointer, ShapesWithoutFillDrawNoPolygon)
{
    TSeriesPointer p(nullptr);
    Drawing d;
    for (TSeriesPointerStyle s : {psNothing, psVisual}) {
        d.Draw(p, s);
        EXPECT_EQ(PixelAt(d.Image, 100, 50), clWhite);
    }
    // The small dot ignores the half sizes and inks a single pixel, in the point's colour and not
    // the pen's.
    d.Draw(p, psSmallDot);
    EXPECT_EQ(PixelAt(d.Image, 100, 50), clRed);
    EXPECT_EQ(PixelAt(d.Image, 101, 50), clWhite);
    d.Draw(p, psCross);
    EXPECT_EQ(PixelAt(d.Image, 100, 46), clBlack);
    EXPECT_EQ(PixelAt(d.Image, 104, 50), clBlack);
    EXPECT_EQ(PixelAt(d.Image, 101, 51), clWhite);
    EXPECT_TRUE(d.Canvas.Polygons.empty());
}

TEST(Pointer, TransparencyBracketsTheShape)
{
    TSeriesPointer p(nullptr);
    p.SetTransparency(50);
    Drawing d;
    d.Draw(p, psRectangle);
    EXPECT_EQ(d.Canvas.Calls, (std::vector<std::string>{"Begin", "Rect", "End"}));
    ASSERT_EQ(d.Canvas.BlendRects.size(), 1u);
    // The blended area equals the rectangle with its exclusive right and bottom edges, so the
    // shape's last column and row are blended too.
    EXPECT_EQ(d.Canvas.BlendRects[0], (TRect{96, 46, 105, 55}));
    // Half of the red over white.
    const TColor c = PixelAt(d.Image, 100, 50);
    // Green falls from white's 255 towards red's 0, and half of that is 127.5; the tolerance
    // covers rounding. Red is 255 in both colours and so does not change.
    EXPECT_NEAR(GetGValue(c), 128, 2);
    EXPECT_EQ(GetRValue(c), 255);
}

TEST(Pointer, TransparencyRectangleIsProjectedAtStartZ)
{
    // Orthogonal view at 45 degrees shifted 10 pixels right: (x, y, z) shows at
    // (x + z + 10, y - z).
    TChart chart(nullptr);
    chart.SetView3D(true);
    chart.View3DOptions().SetOrthogonal(true);
    chart.View3DOptions().SetOrthoAngle(45);
    chart.View3DOptions().SetHorizOffset(10);
    QImage image(300, 200, QImage::Format_RGB32);
    TRecordingCanvas canvas;
    canvas.BeginPainting(image);
    chart.ProjectOnto(canvas, TRect{0, 0, 200, 100}, 40);
    TPoint3DSeries s(nullptr);
    s.SetDepthRange(10, 30); // StartZ 10, EndZ 30
    TSeriesPointer& p = s.Pointer();
    p.SetTransparency(50);
    struct Case {
        bool Is3D;
        TSeriesPointerStyle Style;
        bool Draw3D;
        TRect Expected;
    };
    // At StartZ 10 the flat rectangle {96, 46, 105, 55} moves by 10 + 10 in x and by -10 in y, to
    // {116, 36, 125, 45}. The box adds its depth of 20: right becomes 145 and top 16. Only the
    // rectangle style with Draw3D on is widened; the circle keeps the flat size even with it on.
    const Case cases[] = {
        // Flat drawing is not projected, whatever the canvas' view.
        {false, psRectangle, true, {96, 46, 105, 55}},
        // A solid box widens the rectangle by its depth (20) to the right and up.
        {true, psRectangle, true, {116, 16, 145, 45}},
        {true, psRectangle, false, {116, 36, 125, 45}},
        {true, psCircle, true, {116, 36, 125, 45}},
    };
    for (const Case& c : cases) {
        canvas.BlendRects.clear();
        p.SetDraw3D(c.Draw3D);
        p.DrawShape(canvas, c.Is3D, 100, 50, 4, 4, clRed, c.Style);
        ASSERT_EQ(canvas.BlendRects.size(), 1u);
        EXPECT_EQ(canvas.BlendRects[0], c.Expected)
            << "3D " << c.Is3D << " style " << c.Style << " Draw3D " << c.Draw3D;
    }
    canvas.EndPainting();
}

TEST(Pointer, ApplyToCanvas)
{
    TVornCanvas3D canvas;
    TSeriesPointer p(nullptr);
    // Visible pen in clDefault takes the colour; a solid brush in clDefault fills with it.
    p.Pen().SetColor(clDefault);
    p.ApplyToCanvas(canvas, clLime);
    EXPECT_EQ(canvas.Pen().Color(), clLime);
    EXPECT_NE(canvas.Pen().Style(), psClear);
    EXPECT_EQ(canvas.Brush().Color(), clLime);

    // A hidden pen leaves the canvas pen clear, whatever the colour.
    p.Pen().SetVisible(false);
    // A brush with a colour of its own keeps it; the colour passed in replaces clDefault only.
    p.Brush().SetColor(clBlue);
    p.ApplyToCanvas(canvas, clLime);
    EXPECT_EQ(canvas.Pen().Style(), psClear);
    EXPECT_EQ(canvas.Brush().Color(), clBlue);

    // A hatched brush in clDefault fills with its back colour.
    p.Brush().SetColor(clDefault);
    p.Brush().SetStyle(bsCross);
    p.Brush().SetBackColor(clYellow);
    p.ApplyToCanvas(canvas, clLime);
    EXPECT_EQ(canvas.Brush().Color(), clYellow);
}

TEST(Pointer, SizeErrorsKeepTheSize)
{
    TSeriesPointer p(nullptr);
    // 6 differs from the default 4, so a setter that fell back to the default on an error would be
    // noticed too.
    p.SetSize(6);
    for (int bad : {0, -1}) {
        // Both sizes are checked after each setter, so a setter that stored the value before
        // rejecting it would fail here.
        for (auto set : {&TSeriesPointer::SetSize, &TSeriesPointer::SetHorizSize,
                         &TSeriesPointer::SetVertSize}) {
            try {
                (p.*set)(bad);
                ADD_FAILURE() << "no error for " << bad;
            } catch (const Exception& e) {
                EXPECT_EQ(e.Message(), "Pointer size must be greater than zero");
            }
            EXPECT_EQ(p.HorizSize(), 6);
            EXPECT_EQ(p.VertSize(), 6);
        }
    }
}

TEST(Pointer, SettersRepaintOnlyOnChange)
{
    TCountingChart chart;
    TSeriesPointer p(nullptr);
    p.SetParentChart(&chart);
    chart.Invalidations = 0;
    // These three values are the defaults, so nothing changes and no repaint is due.
    p.SetSize(4);
    p.SetStyle(psRectangle);
    p.SetVisible(true);
    EXPECT_EQ(chart.Invalidations, 0);
    p.SetSize(5); // both sizes change
    EXPECT_EQ(chart.Invalidations, 2);
    p.Brush().SetColor(clRed);
    p.Shadow().SetVisible(true);
    // The brush and the shadow report their changes through the pointer to its chart, one each on
    // top of the 2 from the sizes.
    EXPECT_EQ(chart.Invalidations, 4);
}

TEST(Pointer, DepthRangeAndMargins)
{
    TSeriesPointer free(nullptr);
    // Without a series the pointer has no depth range to take, so the one Z set here serves as
    // start, middle and end.
    free.SetPointerZ(12);
    EXPECT_EQ(free.StartZ(), 12);
    EXPECT_EQ(free.MiddleZ(), 12);
    EXPECT_EQ(free.EndZ(), 12);

    TPoint3DSeries s(nullptr);
    s.SetDepthRange(10, 30);
    TSeriesPointer& p = s.Pointer();
    EXPECT_EQ(p.StartZ(), 10);
    EXPECT_EQ(p.MiddleZ(), 20);
    EXPECT_EQ(p.EndZ(), 30);
    // A depth other than 0 replaces the series' range and counts to both sides of the middle: 20 -
    // 4 = 16 and 20 + 4 = 24.
    p.SetDepth(4);
    EXPECT_EQ(p.StartZ(), 16);
    EXPECT_EQ(p.EndZ(), 24);

    int l = 0, r = 0, t = 0, b = 0;
    p.SetHorizSize(3);
    p.CalcHorizMargins(l, r);
    p.CalcVerticalMargins(t, b);
    // Each margin is the half size plus one pixel: 3 + 1 across, and 4 + 1 down with the vertical
    // size still at its default.
    EXPECT_EQ(l, 4);
    EXPECT_EQ(r, 4);
    EXPECT_EQ(t, 5);
    p.SetInflateMargins(false);
    // Still 4 from the call above; starting from 0 shows that the margin is left alone once
    // inflating is off.
    l = 0;
    p.CalcHorizMargins(l, r);
    EXPECT_EQ(l, 0);
}

// Each value set on the source differs from the default, so a setting that Assign left out would
// show up in the copy. A new pointer setting needs a line in both halves.
TEST(Pointer, AssignCopiesEverySetting)
{
    TSeriesPointer a(nullptr), b(nullptr);
    a.SetHorizSize(7);
    a.SetVertSize(2);
    a.SetStyle(psHexagon);
    a.SetDepth(3);
    a.SetDraw3D(false);
    a.SetDark3D(false);
    a.SetInflateMargins(false);
    a.SetTransparency(40);
    a.Shadow().SetVisible(true);
    a.Emboss().SetSize(5);
    a.Brush().SetColor(clLime);
    a.Pen().SetVisible(false);
    a.SetVisible(false);
    b.Assign(a);
    EXPECT_EQ(b.HorizSize(), 7);
    EXPECT_EQ(b.VertSize(), 2);
    EXPECT_EQ(b.Style(), psHexagon);
    EXPECT_EQ(b.Depth(), 3);
    EXPECT_FALSE(b.Draw3D());
    EXPECT_FALSE(b.Dark3D());
    EXPECT_FALSE(b.InflateMargins());
    EXPECT_EQ(b.Transparency(), 40);
    EXPECT_TRUE(b.Shadow().Visible());
    EXPECT_EQ(b.Emboss().Size(), 5);
    EXPECT_EQ(b.Brush().Color(), clLime);
    EXPECT_FALSE(b.Pen().Visible());
    EXPECT_FALSE(b.Visible());
}

TEST(Pointer, DrawAtNeedsAParentChart)
{
    TSeriesPointer p(nullptr);
    EXPECT_THROW(p.DrawAt(10, 10), Exception);

    TChart chart(nullptr);
    chart.SetView3D(false);
    p.SetParentChart(&chart);
    p.Brush().SetColor(clRed);
    p.Pen().SetVisible(false);
    bool drawn = false;
    // The pointer is drawn from the chart's callback, while Render is painting on its canvas. The
    // flag separates a callback that never ran from one that drew in the wrong place.
    chart.OnAfterDraw = [&](TCustomAxisPanel* c) {
        p.ApplyToCanvas(c->Canvas(), p.Brush().Color());
        p.DrawAt(20, 20);
        drawn = true;
    };
    const QImage image = chart.Render(100, 80);
    ASSERT_TRUE(drawn);
    EXPECT_EQ(PixelAt(image, 20, 20), clRed);
    // The corner at 20 - 4 = 16 shows that DrawAt uses the pointer's own half sizes.
    EXPECT_EQ(PixelAt(image, 16, 16), clRed);
}

} // namespace
} // namespace vorn

namespace vorn {
namespace {

// The inner scope ends the chart's life before the pointer's. The pointer has to drop its link
// then, because the brush change below would otherwise notify a destroyed chart, and DrawAt must
// fail as it does for a pointer that never had one.
TEST(Pointer, ForgetsAChartDestroyedFirst)
{
    TSeriesPointer p(nullptr);
    {
        TChart chart(nullptr);
        p.SetParentChart(&chart);
    }
    EXPECT_EQ(p.ParentChart(), nullptr);
    p.Brush().SetColor(clRed); // reaches no chart
    EXPECT_THROW(p.DrawAt(1, 1), Exception);
}

} // namespace
} // namespace vorn
