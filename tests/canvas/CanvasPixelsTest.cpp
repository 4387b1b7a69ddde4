// What the canvases paint: translucent fills, boxes, ellipses at a depth, pens and brushes.
#include <gtest/gtest.h>

#include <memory>

#include "canvas/CanvasTestPanel.h"

namespace vorn {
namespace {

using test::FilledImage;
using test::PixelAt;
using test::TTestPanel;

constexpr TColor Background = clGray; // 128 in every channel

// Paints a 40 × 40 panel over a grey background with Body drawing on its canvas.
QImage Paint(TTestPanel& Panel, const std::function<void(TCanvas3D&)>& Body, int Size = 40)
{
    Panel.SetBounds(Size, Size);
    // The stored lambda refers to Body, which may be a temporary of the call, so the panel must
    // not be painted again later without a new OnDraw.
    Panel.OnDraw = [&](TCanvas3D& C, const TRect&) { Body(C); };
    // Pixels the drawing does not touch keep this grey, which is how the tests recognise an
    // unpainted place.
    QImage Image = FilledImage(Size, Size, Background);
    Panel.PaintTo(Image);
    return Image;
}

// Encloses (20, 20), the usual sample for the inside, and leaves (5, 5) outside.
const TPointArray Square{{10, 10}, {30, 10}, {30, 30}, {10, 30}};

void RedFillNoOutline(TCanvas3D& C)
{
    // Without an outline, a sampled pixel can only show the fill or the background.
    C.Pen().SetStyle(psClear);
    C.Brush().SetStyle(bsSolid);
    C.Brush().SetColor(clRed);
}

// Transparency is a percentage: 0 keeps the shape as painted, 100 brings the background back
// completely.
struct TBlendCase {
    int Transparency;
    TColor Expected; // at the middle of the square, over grey
};

// The parameter switches buffered display; both settings must give the same pixels.
class PlainCanvasTransparency : public ::testing::TestWithParam<bool> {};

TEST_P(PlainCanvasTransparency, BlendsTheCapturedBackgroundBackOverTheShape)
{
    // For 75 the background's weight is 75% of 255, 191.25 taken as 191. The fractions are
    // dropped: red is 40768 / 255 = 159.87, so 159, and green and blue are 24448 / 255 = 95.87, so
    // 95.
    const TBlendCase Cases[] = {
        {0, clRed},
        {100, Background},
        // A = 191: (128 × 191 + 255 × 64) / 255 = 159 red, 128 × 191 / 255 = 95 green and blue.
        {75, RGB(159, 95, 95)},
    };
    for (const TBlendCase& Case : Cases) {
        TTestPanel Panel;
        Panel.Canvas().SetBufferedDisplay(GetParam());
        // A value no case expects, so the check below fails if the drawing lambda never runs.
        int Inside = -1;
        const QImage Image = Paint(Panel, [&](TCanvas3D& C) {
            RedFillNoOutline(C);
            auto Blend = C.BeginTransparency(PointsExtent(Square, 3), Case.Transparency);
            Inside = C.Transparency();
            C.PolygonZ(Square, 3, 0);
            C.EndTransparency(std::move(Blend));
            EXPECT_EQ(C.Transparency(), 0);
        });
        EXPECT_EQ(Inside, Case.Transparency);
        EXPECT_EQ(PixelAt(Image, 20, 20), Case.Expected) << Case.Transparency;
        EXPECT_EQ(PixelAt(Image, 5, 5), Background) << Case.Transparency;
    }
}

INSTANTIATE_TEST_SUITE_P(BufferedAndDirect, PlainCanvasTransparency, ::testing::Bool());

// The parameterised tests are registered under the BufferedAndDirect/ prefix, so this plain test
// can use the same suite name without a fixture clash.
TEST(PlainCanvasTransparency, CaptureRectangleIsNormalisedAndClipped)
{
    // Full transparency gives a clear answer: the sample turns grey again only if the captured
    // area covered it, however the rectangle was written.
    const TRect Covering[] = {
        {10, 10, 31, 31},   // the square's extent
        {31, 31, 10, 10},   // reversed
        {-20, -5, 31, 31},  // negative corners become 0
        {10, 10, 500, 900}, // clipped to the canvas
    };
    for (const TRect& R : Covering) {
        TTestPanel Panel;
        const QImage Image = Paint(Panel, [&](TCanvas3D& C) {
            RedFillNoOutline(C);
            auto Blend = C.BeginTransparency(R, 100);
            // A failed ASSERT leaves only the lambda; the pixel check after Paint still runs.
            ASSERT_TRUE(Blend);
            EXPECT_TRUE(Blend->Valid());
            C.PolygonZ(Square, 3, 0);
            C.EndTransparency(std::move(Blend));
        });
        EXPECT_EQ(PixelAt(Image, 20, 20), Background) << R.Left << "," << R.Top;
    }
}

TEST(PlainCanvasTransparency, NothingCapturedOrRecordingLeavesTheShapeOpaque)
{
    // Two separate reasons for the same result. Without recording, the rectangle from 50 to 60
    // misses the 40 × 40 canvas, so there is nothing to blend back. With recording the capture is
    // valid, yet the square stays red at transparency 100.
    for (bool Recording : {false, true}) {
        TTestPanel Panel;
        const QImage Image = Paint(Panel, [&](TCanvas3D& C) {
            RedFillNoOutline(C);
            C.SetMetafiling(Recording);
            // Outside the canvas when not recording; a proper capture when recording.
            const TRect R = Recording ? TRect{0, 0, 40, 40} : TRect{50, 50, 60, 60};
            auto Blend = C.BeginTransparency(R, 100);
            // An object comes back even when nothing was captured, and Valid() tells the two cases
            // apart.
            EXPECT_EQ(Blend->Valid(), Recording);
            C.PolygonZ(Square, 3, 0);
            C.EndTransparency(std::move(Blend));
            // Recording is switched off only after EndTransparency, so the whole pair runs in the
            // mode under test.
            C.SetMetafiling(false);
        });
        EXPECT_EQ(PixelAt(Image, 20, 20), clRed) << Recording;
    }
}

TEST(SmoothCanvasTransparency, DrawsWithAlphaUntilTheEnd)
{
    TTestPanel Panel;
    Panel.SetCanvas(std::make_unique<TGDIPlusCanvas>());
    // Taken after SetCanvas, which replaces the panel's canvas; the reference cast throws if the
    // panel holds another type.
    auto& Smooth = dynamic_cast<TGDIPlusCanvas&>(Panel.Canvas());
    int AlphaInside = 0;
    const QImage Image = Paint(Panel, [&](TCanvas3D& C) {
        RedFillNoOutline(C);
        auto Blend = C.BeginTransparency(PointsExtent(Square, 3), 75);
        AlphaInside = Smooth.Alpha();
        C.PolygonZ(Square, 3, 0);
        C.EndTransparency(std::move(Blend));
    });
    EXPECT_EQ(AlphaInside, 64); // round(25 × 2.55)
    // EndTransparency must restore full opacity, or later shapes would be drawn translucent too.
    EXPECT_EQ(Smooth.Alpha(), 255);
    // A quarter red over grey: about 160 red, 96 green and blue.
    const TColor C = PixelAt(Image, 20, 20);
    // Alpha 64 gives (255 × 64 + 128 × 191) / 255 = 159.87 for red and 95.87 for the others; the
    // tolerance of 2 leaves room for the painter's rounding.
    EXPECT_NEAR(GetRValue(C), 160, 2);
    EXPECT_NEAR(GetGValue(C), 96, 2);
    EXPECT_NEAR(GetBValue(C), 96, 2);
}

TEST(Canvas, NoColourFillsWhiteOnEveryCanvas)
{
    for (bool Smooth : {false, true}) {
        TTestPanel Panel;
        if (Smooth)
            Panel.SetCanvas(std::make_unique<TGDIPlusCanvas>());
        const QImage Image = Paint(Panel, [](TCanvas3D& C) {
            C.Pen().SetStyle(psClear);
            // clNone as a colour is not the same as a clear brush: the shape is still filled, and
            // the grey under it disappears.
            C.Brush().SetColor(clNone);
            C.PolygonZ(Square, 3, 0);
        });
        EXPECT_EQ(PixelAt(Image, 20, 20), clWhite) << Smooth;
    }
}

// An orthogonal 3D view at 45 degrees over a 100 × 100 chart: depth d moves a point d pixels
// right and d pixels up.
class Box3DTest : public ::testing::Test {
protected:
    // Each test gets a fresh fixture, so a test can change the panel's view before PaintBox
    // without affecting the others.
    TTestPanel Panel;
    QImage PaintBox(TBrushStyle Style, bool DarkSides)
    {
        return Paint(
            Panel,
            [&](TCanvas3D& C) {
                C.Brush().SetStyle(Style);
                C.Brush().SetColor(clRed);
                // The clear brush needs a pen to show anything; the filled box goes without one so
                // that the samples see faces, not edges.
                if (Style == bsClear) {
                    C.Pen().SetStyle(psSolid);
                    C.Pen().SetColor(clBlack);
                } else {
                    C.Pen().SetStyle(psClear);
                }
                // The front spans X 30 to 60 and Y 40 to 70 at depth 0. The back, at depth 20, is
                // shifted to X 50 to 80 and Y 20 to 50.
                C.Box3D(30, 60, 40, 70, 0, 20, DarkSides);
                if (Style == bsSolid) {
                    EXPECT_EQ(C.Brush().Color(), clRed); // the caller's colour stays
                }
            },
            100);
    }
};

TEST_F(Box3DTest, PaintsTheFrontAndTheVisibleFacesDarkened)
{
    // Both side samples lie at depth 10: there the right side is at X 70 with Y from 30 to 60, and
    // the top is at Y 30 with X from 40 to 70. The back ends at X 80, so 85 is clear of the box.
    const QImage Image = PaintBox(bsSolid, true);
    EXPECT_EQ(PixelAt(Image, 45, 55), clRed);          // front
    EXPECT_EQ(PixelAt(Image, 70, 45), RGB(127, 0, 0)); // right side, 128 darker
    EXPECT_EQ(PixelAt(Image, 50, 30), RGB(191, 0, 0)); // top, 64 darker
    EXPECT_EQ(PixelAt(Image, 85, 45), Background);     // beyond the right side
    EXPECT_EQ(PixelAt(Image, 45, 75), Background);     // below the front
}

TEST_F(Box3DTest, KeepsTheBaseColourWithoutDarkSides)
{
    // The same two places as in the darkened box, so a difference can only come from DarkSides.
    const QImage Image = PaintBox(bsSolid, false);
    EXPECT_EQ(PixelAt(Image, 70, 45), clRed);
    EXPECT_EQ(PixelAt(Image, 50, 30), clRed);
}

TEST_F(Box3DTest, ClearBrushOutlinesEveryFace)
{
    const QImage Image = PaintBox(bsClear, true);
    EXPECT_EQ(PixelAt(Image, 40, 50), Background); // no fill
    EXPECT_EQ(PixelAt(Image, 45, 40), clBlack);    // front's top edge
    // The back's left edge runs at X 50 from Y 20 to 50, and its bottom edge at Y 50 from X 50 to
    // 80. A filled box would cover both.
    EXPECT_EQ(PixelAt(Image, 50, 35), clBlack);    // the hidden left face's back edge
    EXPECT_EQ(PixelAt(Image, 65, 50), clBlack);    // the hidden bottom face's back edge
}

TEST_F(Box3DTest, FlatViewPaintsOnlyTheFront)
{
    // Depth no longer shifts anything, so the places where the right side and the top used to show
    // stay grey.
    Panel.SetView3D(false);
    const QImage Image = PaintBox(bsSolid, true);
    EXPECT_EQ(PixelAt(Image, 45, 55), clRed);
    EXPECT_EQ(PixelAt(Image, 70, 45), Background);
    EXPECT_EQ(PixelAt(Image, 50, 30), Background);
}

TEST(EllipseZ, FlatViewFillsTheBoxWithItsCornersIncluded)
{
    TTestPanel Panel;
    Panel.SetView3D(false);
    const QImage Image = Paint(Panel, [](TCanvas3D& C) {
        RedFillNoOutline(C);
        // The depth of 50 must have no effect in the flat view. The samples on the right and
        // bottom lie on the ellipse's axes, where it reaches its box.
        C.EllipseZ(10, 10, 20, 20, 50);
    });
    EXPECT_EQ(PixelAt(Image, 15, 15), clRed);
    EXPECT_EQ(PixelAt(Image, 20, 15), clRed); // Right is inside
    EXPECT_EQ(PixelAt(Image, 21, 15), Background);
    EXPECT_EQ(PixelAt(Image, 15, 20), clRed); // Bottom is inside
    EXPECT_EQ(PixelAt(Image, 15, 21), Background);
}

TEST(EllipseZ, OrthogonalViewMovesTheEllipseWithItsDepth)
{
    // No view is set here: a new panel already starts in the orthogonal 3D view.
    TTestPanel Panel;
    const QImage Image = Paint(Panel, [](TCanvas3D& C) {
        RedFillNoOutline(C);
        C.EllipseZ(10, 20, 20, 30, 10);
    });
    EXPECT_EQ(PixelAt(Image, 25, 15), clRed); // the centre (15, 25) moved by (+10, −10)
    // The moved ellipse spans X 20 to 30 and Y 10 to 20, so its unshifted centre is left
    // unpainted.
    EXPECT_EQ(PixelAt(Image, 15, 25), Background);
}

TEST(EllipseZ, RotatedViewDrawsAPolygonOrAnOutlineOrNothing)
{
    struct {
        TBrushStyle Brush;
        TPenStyle Pen;
        TColor Centre;
        bool Outline;
    } Cases[] = {
        {bsSolid, psClear, clRed, false},
        {bsClear, psSolid, Background, true},
        {bsClear, psClear, Background, false},
    };
    for (const auto& Case : Cases) {
        TTestPanel Panel;
        // Turning off the orthogonal view selects the rotated projection, while zero angles and no
        // perspective keep the ellipse where its coordinates say, so fixed pixels can be checked.
        Panel.View3DOptions().SetOrthogonal(false);
        Panel.View3DOptions().SetElevation(0);
        Panel.View3DOptions().SetRotation(0);
        Panel.View3DOptions().SetPerspective(0);
        bool SawOutline = false;
        const QImage Image = Paint(Panel, [&](TCanvas3D& C) {
            C.Brush().SetStyle(Case.Brush);
            C.Brush().SetColor(clRed);
            C.Pen().SetStyle(Case.Pen);
            C.Pen().SetColor(clBlack);
            C.EllipseZ(10, 10, 30, 30, 0);
        });
        // Scans the whole middle row, because the test needs to know that an outline exists, not
        // on which pixel it falls.
        for (int X = 0; X < 40; ++X)
            SawOutline = SawOutline || PixelAt(Image, X, 20) == clBlack;
        EXPECT_EQ(PixelAt(Image, 20, 20), Case.Centre) << Case.Brush << Case.Pen;
        EXPECT_EQ(SawOutline, Case.Outline) << Case.Brush << Case.Pen;
        EXPECT_EQ(PixelAt(Image, 2, 2), Background);
    }
}

TEST(ApplyPen, InvisibleChartPenLeavesNoOutline)
{
    for (bool Visible : {true, false}) {
        TTestPanel Panel;
        TChartPen Pen;
        Pen.SetColor(clBlack);
        Pen.SetVisible(Visible);
        TChartBrush Brush;
        Brush.SetColor(clWhite);
        const QImage Image = Paint(Panel, [&](TCanvas3D& C) {
            C.ApplyPen(Pen);
            C.ApplyBrush(Brush);
            EXPECT_EQ(C.Pen().Style() == psClear, !Visible);
            C.Rectangle(10, 10, 30, 30);
        });
        // X 10 is the rectangle's left edge: the pen covers it when visible, otherwise the fill
        // reaches it.
        EXPECT_EQ(PixelAt(Image, 10, 20), Visible ? clBlack : clWhite);
        EXPECT_EQ(PixelAt(Image, 20, 20), clWhite);
    }
}

TEST(ApplyPen, ChartPenSettingsAndColourReachTheCanvas)
{
    TTestPanel Panel;
    // Nothing is painted here; the test reads the state that the Apply calls leave on the canvas.
    TVornCanvas& C = Panel.Canvas();
    TChartPen Pen;
    Pen.SetWidth(3);
    Pen.SetStyle(psDash);
    Pen.SetColor(clBlue);
    Pen.SetSmallDots(true);
    Pen.SetEndStyle(esFlat);
    // The colour passed in wins over the pen's own blue; the other settings come from the pen.
    C.ApplyPenColor(Pen, clLime);
    EXPECT_EQ(C.Pen().Width(), 3);
    EXPECT_EQ(C.Pen().Style(), psDash);
    EXPECT_EQ(C.Pen().Color(), clLime);
    EXPECT_TRUE(C.PenSmallDots());
    EXPECT_EQ(C.PenEndStyle(), esFlat);

    // An invisible pen only clears the style; a monochrome chart draws black.
    Pen.SetVisible(false);
    // The colour is still lime from the call before, which shows that red was not applied.
    C.ApplyPenColor(Pen, clRed);
    EXPECT_EQ(C.Pen().Style(), psClear);
    EXPECT_EQ(C.Pen().Color(), clLime);
    Pen.SetVisible(true);
    C.SetMonochrome(true);
    C.ApplyPen(Pen);
    EXPECT_EQ(C.Pen().Color(), clBlack);
}

TEST(ApplyPen, WidePenEndsFollowTheEndStyle)
{
    for (TPenEndStyle End : {esFlat, esSquare}) {
        TTestPanel Panel;
        TChartPen Pen;
        Pen.SetWidth(5);
        Pen.SetColor(clBlack);
        Pen.SetEndStyle(End);
        const QImage Image = Paint(Panel, [&](TCanvas3D& C) {
            C.ApplyPen(Pen);
            C.Line(10, 20, 30, 20);
        });
        // A square end adds half the width, 2.5 pixels, so the line reaches from about 7.5 to 32.5
        // and covers 8 and 31. A flat end stops at 10 and 30.
        EXPECT_EQ(PixelAt(Image, 20, 20), clBlack);
        EXPECT_EQ(PixelAt(Image, 31, 20) == clBlack, End == esSquare) << End;
        EXPECT_EQ(PixelAt(Image, 8, 20) == clBlack, End == esSquare) << End;
    }
}

TEST(ApplyPen, SmallDotsLeaveGapsAlongTheLine)
{
    TTestPanel Panel;
    TChartPen Pen;
    Pen.SetColor(clBlack);
    Pen.SetSmallDots(true);
    const QImage Image = Paint(Panel, [&](TCanvas3D& C) {
        C.ApplyPen(Pen);
        C.Line(5, 20, 35, 20);
    });
    // Thirty pixels are counted. A solid line would give 30 and a missing one 0; the bounds accept
    // 6 to 24 without fixing the exact dot pattern.
    int Ink = 0;
    for (int X = 5; X < 35; ++X)
        Ink += PixelAt(Image, X, 20) == clBlack;
    EXPECT_GT(Ink, 5);
    EXPECT_LT(Ink, 25);
}

TEST(ApplyBrush, ColoursBackgroundModeAndGradient)
{
    TTestPanel Panel;
    TVornCanvas& C = Panel.Canvas();
    TChartBrush Brush;
    EXPECT_EQ(Brush.Color(), clDefault);
    EXPECT_EQ(Brush.BackColor(), clNone);

    Brush.SetColor(clYellow);
    // Set to opaque first, so that the transparent mode checked below must come from ApplyBrush.
    C.SetBackMode(bkOpaque);
    C.ApplyBrush(Brush);
    EXPECT_EQ(C.Brush().Color(), clYellow);
    EXPECT_EQ(C.Brush().Style(), bsSolid);
    EXPECT_EQ(C.BackMode(), bkTransparent); // no back colour
    EXPECT_FALSE(C.Gradient().Visible());

    // Hatch lines over a back colour; the gradient travels with the brush.
    Brush.SetStyle(bsCross);
    Brush.SetBackColor(clNavy);
    Brush.Gradient()->SetVisible(true);
    Brush.Gradient()->SetEndColor(clAqua);
    C.ApplyBrush(Brush);
    EXPECT_EQ(C.Brush().Style(), bsCross);
    EXPECT_EQ(C.BackMode(), bkOpaque);
    EXPECT_EQ(C.BackColor(), clNavy);
    EXPECT_TRUE(C.Gradient().Visible());
    EXPECT_EQ(C.Gradient().EndColor(), clAqua);

    // Monochrome fills white, whatever the colour passed.
    C.SetMonochrome(true);
    // The passed red is ignored in monochrome, just as the pen's colour is.
    C.ApplyBrushColors(Brush, clRed, clNone);
    EXPECT_EQ(C.Brush().Color(), clWhite);
}

TEST(ApplyBrush, PictureBecomesThePatternFillAndOutlivesTheBrush)
{
    TTestPanel Panel;
    auto Brush = std::make_unique<TChartBrush>();
    QImage Picture(4, 4, QImage::Format_ARGB32);
    Picture.fill(Qt::green);
    Brush->SetImage(Picture);
    ASSERT_NE(Brush->Image(), nullptr);
    // The brush stores the picture in a format without alpha, whatever format it was given.
    EXPECT_EQ(Brush->Image()->Image().format(), QImage::Format_RGB888);
    const QImage Image = Paint(Panel, [&](TCanvas3D& C) {
        C.Pen().SetStyle(psClear);
        C.ApplyBrush(*Brush);
        ASSERT_NE(C.Brush().Bitmap(), nullptr);
        // Destroyed between ApplyBrush and the drawing, so a canvas that only pointed at the
        // brush's picture would fail here.
        Brush.reset(); // the element goes; the canvas keeps its own pattern
        C.PolygonZ(Square, 3, 0);
    });
    // Qt::green is full-intensity green, which matches clLime.
    EXPECT_EQ(PixelAt(Image, 20, 20), clLime);

    // A plain brush takes the pattern away again.
    TChartBrush Plain;
    Plain.SetColor(clRed);
    Panel.Canvas().ApplyBrush(Plain);
    // A pattern left on the canvas would otherwise cover the plain red of the next shape.
    EXPECT_EQ(Panel.Canvas().Brush().Bitmap(), nullptr);
    EXPECT_EQ(Panel.Canvas().Brush().Color(), clRed);
}

TEST(ChartBrush, AssignCopiesOrDropsTheExtras)
{
    TChartBrush Source;
    Source.SetColor(clRed);
    Source.SetStyle(bsBDiagonal);
    Source.SetBackColor(clLime);
    // Source gets its gradient through this call; Plain below is never asked for one.
    Source.Gradient()->SetStartColor(clBlue);
    QImage Picture(2, 2, QImage::Format_RGB32);
    Picture.fill(Qt::red);
    Source.SetImage(Picture);

    TChartBrush Target;
    Target.Assign(Source);
    EXPECT_EQ(Target.Color(), clRed);
    EXPECT_EQ(Target.Style(), bsBDiagonal);
    EXPECT_EQ(Target.BackColor(), clLime);
    ASSERT_TRUE(Target.HasGradient());
    EXPECT_EQ(Target.Gradient()->StartColor(), clBlue);
    ASSERT_NE(Target.Image(), nullptr);
    // Separate objects, so changing or destroying one brush does not affect the other's picture.
    EXPECT_NE(Target.Image(), Source.Image()); // a copy of its own

    TChartBrush Plain;
    // Target still holds a gradient and a picture at this point; Assign must remove them rather
    // than only copy what the source has.
    Target.Assign(Plain);
    EXPECT_FALSE(Target.HasGradient());
    EXPECT_EQ(Target.Image(), nullptr);
    EXPECT_EQ(Target.Color(), clDefault);
}

} // namespace
} // namespace vorn
