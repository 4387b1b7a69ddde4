// Pixel coverage of the canvas's shapes with aliased drawing.
#include <climits>
#include <gtest/gtest.h>

#include "graphics/PixelArt.h"
#include "platform/graphics/Graphics.h"

using namespace vorn;
using vorn::test::Art;
using vorn::test::Picture;

namespace {

// GoogleTest builds a new fixture for each test, so pen, brush, clip and pixels never carry over
// from one test to another. The pictures show white as '.', black as '#', red as 'r', lime as 'g'
// and blue as 'b'.
struct CanvasShapes : ::testing::Test {
    TBitmap Bitmap{8, 7};
    // Bound to Bitmap's canvas, so Bitmap has to stay declared first: members are initialised in
    // declaration order.
    TCanvas& C = Bitmap.Canvas();
    void SetUp() override
    {
        C.Pen().SetColor(clBlack);
        C.Brush().SetColor(clRed);
    }
};

} // namespace

TEST_F(CanvasShapes, RectangleCoversLeftToRightMinusOne)
{
    // The right and bottom coordinates are exclusive: 1..6 by 1..5 paints columns 1..5 and rows
    // 1..4, outline included.
    C.Rectangle(1, 1, 6, 5);
    EXPECT_EQ(Art(Bitmap.Image()), Picture("........", //
                                           ".#####..", //
                                           ".#rrr#..", //
                                           ".#rrr#..", //
                                           ".#####..", //
                                           "........", //
                                           "........"));
}

TEST_F(CanvasShapes, RectangleWithClearBrushOrClearPen)
{
    C.Brush().SetStyle(bsClear);
    C.Rectangle(1, 1, 6, 5);
    EXPECT_EQ(Art(Bitmap.Image()), Picture("........", //
                                           ".#####..", //
                                           ".#...#..", //
                                           ".#...#..", //
                                           ".#####..", //
                                           "........", //
                                           "........"));
    C.Brush().SetStyle(bsSolid);
    C.Pen().SetStyle(psClear);
    // Without a pen the fill takes over the border's pixels: columns 2..6 and rows 5..6, the same
    // extent an outlined rectangle would have.
    C.Rectangle(2, 5, 7, 7);
    // A row of the picture is 8 characters and a line break, so 5 * 9 skips the five rows that
    // still show the first rectangle.
    EXPECT_EQ(Art(Bitmap.Image()).substr(5 * 9), Picture("..rrrrr.", //
                                                         "..rrrrr."));
    // Both clear: nothing at all.
    C.Brush().SetStyle(bsClear);
    const std::string Before = Art(Bitmap.Image());
    C.Rectangle(0, 0, 8, 7);
    EXPECT_EQ(Art(Bitmap.Image()), Before);
}

TEST_F(CanvasShapes, RectangleCornersGivenReversedAreNormalised)
{
    // The expected bitmap sets just its brush, so the comparison also relies on a new canvas
    // starting with a solid black pen one pixel wide.
    C.Rectangle(6, 5, 1, 1);
    TBitmap Expected(8, 7);
    Expected.Canvas().Brush().SetColor(clRed);
    Expected.Canvas().Rectangle(1, 1, 6, 5);
    EXPECT_EQ(Art(Bitmap.Image()), Art(Expected.Image()));
}

TEST_F(CanvasShapes, WidePenIsCentredOnTheBorderAndInsideFrameStaysInside)
{
    TBitmap B(10, 10);
    TCanvas& K = B.Canvas();
    K.Brush().SetColor(clRed);
    K.Pen().SetWidth(3);
    // The one-pixel border would run along columns 2 and 7. Width 3 adds a pixel on either side,
    // giving 1..3 and 6..8 and leaving columns 4..5 for the fill; rows work the same way.
    K.Rectangle(2, 2, 8, 8);
    EXPECT_EQ(Art(B.Image()), Picture("..........", //
                                      ".########.", //
                                      ".########.", //
                                      ".########.", //
                                      ".###rr###.", //
                                      ".###rr###.", //
                                      ".########.", //
                                      ".########.", //
                                      ".########.", //
                                      ".........."));
    // The next picture needs a white image again, so SetSize must wipe the pixels even when the
    // size is unchanged. The brush is not set again and has to stay red.
    B.SetSize(10, 10);
    B.Canvas().Pen().SetStyle(psInsideFrame);
    B.Canvas().Pen().SetWidth(2);
    // An inside frame grows inwards only: width 2 takes columns 2..3 and 6..7, and nothing lands
    // outside the box 2..7.
    B.Canvas().Rectangle(2, 2, 8, 8);
    EXPECT_EQ(Art(B.Image()), Picture("..........", //
                                      "..........", //
                                      "..######..", //
                                      "..######..", //
                                      "..##rr##..", //
                                      "..##rr##..", //
                                      "..######..", //
                                      "..######..", //
                                      "..........", //
                                      ".........."));
}

TEST_F(CanvasShapes, EllipseIsInscribedInTheBoxAndSymmetric)
{
    TBitmap B(12, 12);
    TCanvas& K = B.Canvas();
    K.Brush().SetColor(clRed);
    // The box ends are exclusive here too, so the curve touches columns and rows 0 and 9. The two
    // spare rows and columns would reveal an overshoot.
    K.Ellipse(0, 0, 10, 10);
    const std::string Filled = Art(B.Image());
    EXPECT_EQ(Filled, Picture("...####.....", //
                              ".##rrrr##...", //
                              ".#rrrrrr#...", //
                              "#rrrrrrrr#..", //
                              "#rrrrrrrr#..", //
                              "#rrrrrrrr#..", //
                              "#rrrrrrrr#..", //
                              ".#rrrrrr#...", //
                              ".##rrrr##...", //
                              "...####.....", //
                              "............", //
                              "............"));

    // Without a pen the fill covers exactly the outlined shape; without a brush the
    // outline is the same ring around untouched pixels.
    auto Shape = [](const std::string& A) {
        std::string S = A;
        for (char& Ch : S)
            if (Ch == '#' || Ch == 'r')
                Ch = 'x';
        return S;
    };
    B.SetSize(12, 12);
    B.Canvas().Brush().SetColor(clRed);
    B.Canvas().Pen().SetStyle(psClear);
    B.Canvas().Ellipse(0, 0, 10, 10);
    EXPECT_EQ(Shape(Art(B.Image())), Shape(Filled));
    EXPECT_EQ(Art(B.Image()).find('#'), std::string::npos);

    B.SetSize(12, 12);
    // The pen was cleared for the fill-only case and must be made solid again before the
    // outline-only case.
    B.Canvas().Pen().SetStyle(psSolid);
    B.Canvas().Brush().SetStyle(bsClear);
    B.Canvas().Ellipse(0, 0, 10, 10);
    // The expected outline is the full picture with its fill blanked, which requires the outline
    // to be the same with or without a brush.
    std::string Ring = Filled;
    for (char& Ch : Ring)
        if (Ch == 'r')
            Ch = '.';
    EXPECT_EQ(Art(B.Image()), Ring);
}

TEST_F(CanvasShapes, EllipsesOfOtherSizesStayInTheirBox)
{
    // Odd and even sizes, flat and tall, wide pens and inside-frame pens.
    struct Case {
        int W, H, PenWidth;
        TPenStyle Style;
    };
    // 1 x 1 and 2 x 2 are the smallest boxes, with no room for an interior.
    const Case Cases[] = {{1, 1, 1, psSolid},       {2, 2, 1, psSolid}, {7, 3, 1, psSolid},
                          {3, 9, 1, psSolid},       {9, 9, 1, psSolid}, {9, 6, 3, psInsideFrame},
                          {12, 8, 2, psInsideFrame}};
    for (const Case& K : Cases) {
        TBitmap B(20, 20);
        TCanvas& C2 = B.Canvas();
        C2.Brush().SetColor(clRed);
        C2.Pen().SetWidth(K.PenWidth);
        C2.Pen().SetStyle(K.Style);
        // The offset (4, 5) leaves free space on all sides: the widest box, 12 x 8, ends at column
        // 15 and row 12 of a 20 x 20 image, so stray pixels would be seen.
        C2.Ellipse(4, 5, 4 + K.W, 5 + K.H);
        // Starting values outside the image: if nothing is drawn, MinX stays 99 and MaxX stays -1,
        // and the checks after the loops fail.
        int MinX = 99, MaxX = -1, MinY = 99, MaxY = -1;
        for (int Y = 0; Y < 20; ++Y)
            for (int X = 0; X < 20; ++X)
                if (C2.Pixels(X, Y) != clWhite) {
                    MinX = std::min(MinX, X);
                    MaxX = std::max(MaxX, X);
                    MinY = std::min(MinY, Y);
                    MaxY = std::max(MaxY, Y);
                    // Mirror images across both axes of the box.
                    EXPECT_EQ(C2.Pixels(4 + 4 + K.W - 1 - X, Y), C2.Pixels(X, Y));
                    // Rows pair up around the box's middle: with H = 3, row 5 mirrors row 10 + 3 -
                    // 1 - 5 = 7. Colours are compared, so outline and fill must both be symmetric.
                    EXPECT_EQ(C2.Pixels(X, 5 + 5 + K.H - 1 - Y), C2.Pixels(X, Y));
                }
        // Left and right edges must be reached exactly, while top and bottom are merely not to be
        // exceeded.
        EXPECT_EQ(MinX, 4) << K.W << "x" << K.H;
        EXPECT_EQ(MaxX, 4 + K.W - 1) << K.W << "x" << K.H;
        EXPECT_GE(MinY, 5) << K.W << "x" << K.H;
        EXPECT_LE(MaxY, 5 + K.H - 1) << K.W << "x" << K.H;
    }
}

TEST_F(CanvasShapes, LineToLeavesOutItsEndPoint)
{
    struct Case {
        int X0, Y0, X1, Y1;
    };
    // Horizontal lines in both directions, a vertical, diagonals both ways and a shallow slope.
    // All end points lie inside the image, so reading the end pixel gives a real colour, not
    // clNone.
    const Case Cases[] = {{1, 1, 6, 1}, {6, 3, 1, 3}, {2, 0, 2, 6},
                          {0, 0, 5, 5}, {7, 6, 2, 1}, {1, 5, 7, 2}};
    for (const Case& K : Cases) {
        TBitmap B(8, 7);
        B.Canvas().MoveTo(K.X0, K.Y0);
        B.Canvas().LineTo(K.X1, K.Y1);
        int Count = 0;
        for (int Y = 0; Y < 7; ++Y)
            for (int X = 0; X < 8; ++X)
                Count += B.Canvas().Pixels(X, Y) == clBlack;
        // One pixel per step along the longer axis, the end not counted: (1, 5) to (7, 2) spans 6
        // by 3 and paints 6 pixels.
        const int Steps = std::max(std::abs(K.X1 - K.X0), std::abs(K.Y1 - K.Y0));
        EXPECT_EQ(Count, Steps) << K.X0 << "," << K.Y0 << " to " << K.X1 << "," << K.Y1;
        EXPECT_EQ(B.Canvas().Pixels(K.X0, K.Y0), clBlack);
        EXPECT_EQ(B.Canvas().Pixels(K.X1, K.Y1), clWhite);
        // The pen position moves to the end point although that pixel is unpainted, so a following
        // LineTo starts by painting it.
        EXPECT_EQ(B.Canvas().PenPos(), MakePoint(K.X1, K.Y1));
    }
}

TEST_F(CanvasShapes, PolylineDrawsEachCornerOnceAndLeavesOutTheLastPoint)
{
    // With xor a pixel drawn twice would turn back to white.
    C.Pen().SetColor(clWhite);
    // White xor white is black, so each pixel painted once shows as '#'.
    C.Pen().SetMode(pmXor);
    // The segments paint 5, 4 and 5 pixels, each leaving its end to the next one. The corners (6,
    // 1) and (6, 5) are thus painted once, and the final point (1, 5) stays white.
    C.Polyline(TPointArray{{1, 1}, {6, 1}, {6, 5}, {1, 5}});
    EXPECT_EQ(Art(Bitmap.Image()), Picture("........", //
                                           ".######.", //
                                           "......#.", //
                                           "......#.", //
                                           "......#.", //
                                           "..#####.", //
                                           "........"));
}

TEST_F(CanvasShapes, PolygonFillsInsideAndOutlinesThroughTheCorners)
{
    const TPointArray Square{{1, 1}, {5, 1}, {5, 5}, {1, 5}};
    C.Pen().SetStyle(psClear);
    // A fill alone leaves out the right and bottom edges, covering columns and rows 1..4. This
    // differs from Rectangle's outline, whose far edge lies one short of the given corner.
    C.Polygon(Square);
    EXPECT_EQ(Art(Bitmap.Image()), Picture("........", //
                                           ".rrrr...", //
                                           ".rrrr...", //
                                           ".rrrr...", //
                                           ".rrrr...", //
                                           "........", //
                                           "........"));
    C.Pen().SetStyle(psSolid);
    C.Brush().SetColor(clLime);
    // The outline runs through the points themselves, so it reaches column and row 5, one further
    // than the bare fill. It also replaces the red left by the first polygon.
    C.Polygon(Square);
    EXPECT_EQ(Art(Bitmap.Image()), Picture("........", //
                                           ".#####..", //
                                           ".#ggg#..", //
                                           ".#ggg#..", //
                                           ".#ggg#..", //
                                           ".#####..", //
                                           "........"));
}

TEST_F(CanvasShapes, PolygonUsesTheAlternateRule)
{
    // A five-pointed star drawn in one stroke: its centre is crossed twice and stays empty.
    TBitmap B(21, 21);
    TCanvas& K = B.Canvas();
    K.Pen().SetStyle(psClear);
    K.Brush().SetColor(clRed);
    // The last point joins back to the first, closing the star. (10, 3) lies in the top spike,
    // enclosed once and filled; (10, 11) lies in the middle pentagon, enclosed twice and left
    // empty.
    K.Polygon(TPointArray{{10, 0}, {16, 20}, {0, 7}, {20, 7}, {4, 20}});
    EXPECT_EQ(K.Pixels(10, 11), clWhite);
    EXPECT_EQ(K.Pixels(10, 3), clRed);
}

TEST_F(CanvasShapes, PenModesXorAndNotInvertThePixelsOnce)
{
    C.Brush().SetStyle(bsClear);
    // pmNot inverts what is already there: white turns black. Corners (0, 0) and (2, 2) belong to
    // two sides each and would turn white again if painted twice.
    C.Pen().SetMode(pmNot);
    C.Rectangle(0, 0, 3, 3);
    EXPECT_EQ(C.Pixels(0, 0), clBlack);
    EXPECT_EQ(C.Pixels(2, 2), clBlack);
    EXPECT_EQ(C.Pixels(1, 1), clWhite);
    // Inverting the same outline a second time restores the white image, which the Before snapshot
    // further down starts from.
    C.Rectangle(0, 0, 3, 3);
    EXPECT_EQ(C.Pixels(0, 0), clWhite);

    // Filled xor shapes: fill and outline are laid down without overlap, so the colours
    // combine once with white and a second draw restores the picture.
    C.Brush().SetStyle(bsSolid);
    // Channel by channel, white (255, 255, 255) xor aqua (0, 255, 255) leaves (255, 0, 0), red;
    // xor yellow (255, 255, 0) leaves (0, 0, 255), blue. The pen's mode therefore governs the fill
    // as well as the outline.
    C.Brush().SetColor(clAqua);
    C.Pen().SetColor(clYellow);
    C.Pen().SetMode(pmXor);
    const std::string Before = Art(Bitmap.Image());
    C.Ellipse(0, 0, 8, 7);
    EXPECT_EQ(C.Pixels(4, 3), clRed);  // white xor aqua
    EXPECT_EQ(C.Pixels(0, 3), clBlue); // white xor yellow
    C.Ellipse(0, 0, 8, 7);
    EXPECT_EQ(Art(Bitmap.Image()), Before);

    // The brush is still solid aqua, so an unchanged picture shows that pmNop suppresses the fill
    // too.
    C.Pen().SetMode(pmNop);
    C.Rectangle(0, 0, 8, 7);
    EXPECT_EQ(Art(Bitmap.Image()), Before);
    // FillRect is a plain brush fill whatever the pen's mode.
    C.FillRect(MakeRect(0, 0, 1, 1));
    EXPECT_EQ(C.Pixels(0, 0), clAqua);
}

TEST_F(CanvasShapes, DashesAndHatchesShowTheBackgroundOnlyWhenOpaque)
{
    TBitmap B(12, 3);
    TCanvas& K = B.Canvas();
    K.Pen().SetStyle(psDot);
    K.SetBackColor(clLime);
    K.SetBackMode(bkOpaque);
    // The dots are three pixels on and three off. An opaque background paints the gaps lime; the
    // transparent line in row 2 leaves them white.
    K.MoveTo(0, 0);
    K.LineTo(12, 0);
    K.SetBackMode(bkTransparent);
    K.MoveTo(0, 2);
    K.LineTo(12, 2);
    EXPECT_EQ(Art(B.Image()), Picture("###ggg###ggg", //
                                      "............", //
                                      "###...###..."));

    TBitmap H(8, 8);
    TCanvas& Q = H.Canvas();
    Q.Brush().SetStyle(bsVertical);
    Q.Brush().SetColor(clBlack);
    Q.SetBackColor(clLime);
    Q.SetBackMode(bkOpaque);
    // The upper four rows are filled opaque and the lower four transparent, so one picture holds
    // both results.
    Q.FillRect(MakeRect(0, 0, 8, 4));
    Q.SetBackMode(bkTransparent);
    Q.FillRect(MakeRect(0, 4, 8, 8));
    const std::string A = Art(H.Image());
    // Row 0 and row 4 stand for the two halves. Counting characters fixes one hatch line per 8
    // pixels without tying the test to the column it falls in.
    const std::string Top = A.substr(0, 9), Bottom = A.substr(4 * 9, 9);
    EXPECT_EQ(std::count(Top.begin(), Top.end(), '#'), 1) << A;
    EXPECT_EQ(std::count(Top.begin(), Top.end(), 'g'), 7) << A;
    EXPECT_EQ(std::count(Bottom.begin(), Bottom.end(), '#'), 1) << A;
    EXPECT_EQ(std::count(Bottom.begin(), Bottom.end(), '.'), 7) << A;
}

TEST_F(CanvasShapes, PatternBitmapTilesFromTheImageOrigin)
{
    TBitmap Pattern(2, 1);
    Pattern.Canvas().SetPixel(0, 0, clBlue);
    Pattern.Canvas().SetPixel(1, 0, clLime);
    C.Brush().SetStyle(bsClear); // a pattern fills whatever the style
    // Setting a bitmap switches the style to solid, as the next check shows. The style is then
    // cleared again to prove that the pattern still fills.
    C.Brush().SetBitmap(&Pattern);
    EXPECT_EQ(C.Brush().Style(), bsSolid);
    C.Brush().SetStyle(bsClear);
    C.Pen().SetStyle(psClear);
    C.Rectangle(1, 1, 6, 2);
    // Column X takes pattern column X % 2, so column 1 is lime. Tiling from the rectangle's corner
    // would start with blue and give "bgbgb" instead.
    EXPECT_EQ(Art(Bitmap.Image()).substr(9, 9), ".gbgbg..\n");
}

TEST_F(CanvasShapes, ClipRectLimitsDrawing)
{
    // The clip is half-open like other rectangles: columns 2..4 and rows 2..3 can be painted. It
    // holds for SetPixel as well as for shapes.
    C.SetClipRect(MakeRect(2, 2, 5, 4));
    EXPECT_EQ(C.ClipRect(), MakeRect(2, 2, 5, 4));
    C.Pen().SetStyle(psClear);
    C.Rectangle(0, 0, 8, 7);
    C.SetPixel(0, 0, clBlack);
    EXPECT_EQ(Art(Bitmap.Image()), Picture("........", //
                                           "........", //
                                           "..rrr...", //
                                           "..rrr...", //
                                           "........", //
                                           "........", //
                                           "........"));
    C.ClearClipRect();
    // With no clip set, ClipRect reports the whole image.
    EXPECT_EQ(C.ClipRect(), MakeRect(0, 0, 8, 7));
    C.SetPixel(0, 0, clBlack);
    EXPECT_EQ(C.Pixels(0, 0), clBlack);
}

TEST_F(CanvasShapes, AlphaAppliesToEveryColourDrawn)
{
    C.SetAlpha(128);
    C.Pen().SetStyle(psClear);
    C.Rectangle(0, 0, 2, 2);
    // Red at 128/255 over white keeps the red channel at 255 and leaves 255·127/255 = 127 in the
    // others. The tolerance of 1 allows for either rounding.
    const TColor P = C.Pixels(0, 0);
    EXPECT_EQ(GetRValue(P), 255);
    EXPECT_NEAR(GetGValue(P), 127, 1);
    EXPECT_NEAR(GetBValue(P), 127, 1);
    C.SetAlpha(0);
    C.Rectangle(4, 4, 6, 6);
    EXPECT_EQ(C.Pixels(4, 4), clWhite);
}

TEST_F(CanvasShapes, AntialiasSmoothsTheEdgesOfCurves)
{
    C.SetAntialias(true);
    C.Pen().SetStyle(psClear);
    C.Brush().SetColor(clBlack);
    C.Ellipse(0, 0, 8, 7);
    // Black on white without blending would give just '#' and '.', so a '?' marks an in-between
    // shade at the edge.
    EXPECT_NE(Art(Bitmap.Image()).find('?'), std::string::npos);
}

TEST_F(CanvasShapes, ClippingALineKeepsItsPixelsAndDashPhase)
{
    // Lines in all directions, solid and dashed: drawn whole, and again with a clip rectangle
    // that cuts them; inside the clip both agree pixel for pixel.
    struct Case {
        int X0, Y0, X1, Y1;
    };
    // A gentle slope in both directions, a steep line drawn upwards and a nearly flat one drawn
    // leftwards: a line clipped by recomputing it from a new start could round differently in any
    // of them.
    const Case Cases[] = {{0, 0, 37, 11}, {37, 11, 0, 0}, {3, 11, 9, 0}, {39, 5, 0, 6}};
    // The dash pattern counts from the line's own start. A line from (0, 0) begins outside the
    // clip, so the hidden steps must still advance the pattern.
    for (const TPenStyle Style : {psSolid, psDashDot}) {
        for (const Case& K : Cases) {
            TBitmap Whole(40, 12), Clipped(40, 12);
            for (TBitmap* B : {&Whole, &Clipped}) {
                B->Canvas().Pen().SetStyle(Style);
                B->Canvas().SetBackMode(bkTransparent);
            }
            Clipped.Canvas().SetClipRect(MakeRect(5, 2, 30, 9));
            for (TBitmap* B : {&Whole, &Clipped}) {
                B->Canvas().MoveTo(K.X0, K.Y0);
                B->Canvas().LineTo(K.X1, K.Y1);
            }
            for (int Y = 0; Y < 12; ++Y)
                for (int X = 0; X < 40; ++X) {
                    const bool Inside = X >= 5 && X < 30 && Y >= 2 && Y < 9;
                    // Pixels outside the clip are expected to read as white, not clNone: the clip
                    // limits drawing, not reading.
                    EXPECT_EQ(Clipped.Canvas().Pixels(X, Y),
                              Inside ? Whole.Canvas().Pixels(X, Y) : clWhite)
                        << K.X0 << "," << K.Y0 << " to " << K.X1 << "," << K.Y1 << " at " << X
                        << "," << Y;
                }
        }
    }
}

TEST_F(CanvasShapes, ShapesFarOffTheImageDrawOnlyTheirVisiblePart)
{
    // The span is 4,000,000,000, beyond a 32-bit int, so even the difference of the end points
    // needs a wider type. Stepping through the hidden pixels would also take far too long.
    C.MoveTo(-2000000000, 3);
    C.LineTo(2000000000, 3);
    C.MoveTo(-1000000000, -1000000000);
    // The line keeps to X = Y, so it must pass exactly through (0, 0) to (6, 6) despite starting a
    // billion pixels away.
    C.LineTo(1000000000, 1000000000);
    EXPECT_EQ(Art(Bitmap.Image()), Picture("#.......", //
                                           ".#......", //
                                           "..#.....", //
                                           "########", //
                                           "....#...", //
                                           ".....#..", //
                                           "......#."));

    // A huge rectangle: its outline is out of sight, its fill covers everything.
    C.Rectangle(-2000000000, -2000000000, 2000000000, 2000000000);
    EXPECT_EQ(Art(Bitmap.Image()), Picture("rrrrrrrr", "rrrrrrrr", "rrrrrrrr", "rrrrrrrr",
                                           "rrrrrrrr", "rrrrrrrr", "rrrrrrrr"));
    // A plain fill as wide as the coordinates go, and a rectangle under a clip off the image.
    C.Brush().SetColor(clBlue);
    // INT_MAX - INT_MIN does not fit an int either, so the rectangle has to be cut to the image
    // without computing its width in int. Just row 1 turns blue.
    C.FillRect(MakeRect(INT_MIN, 1, INT_MAX, 2));
    EXPECT_EQ(Art(Bitmap.Image()).substr(9, 9), "bbbbbbbb\n");
    // This clip does not meet the image at all, so the blue rectangle below paints nothing and (0,
    // 0) keeps its red.
    C.SetClipRect(MakeRect(INT_MIN, INT_MIN, INT_MIN + 5, INT_MIN + 5));
    C.Rectangle(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
    C.ClearClipRect();
    EXPECT_EQ(C.Pixels(0, 0), clRed);
    C.Brush().SetColor(clRed);
    // Repaints the blue row, since the loop below expects column 3 to be red in each row.
    C.FillRect(MakeRect(0, 1, 8, 2));
    // A huge circle whose left edge crosses the image: outline there, fill to the right.
    C.Brush().SetColor(clLime);
    // The circle's radius is about a billion and its middle lies next to row 0. Over seven rows
    // the edge bends by roughly 42/2,000,000,000 of a pixel, so the outline is a straight line in
    // column 4.
    C.Ellipse(4, -1000000000, 2000000004, 1000000000);
    for (int Y = 0; Y < 7; ++Y) {
        EXPECT_EQ(C.Pixels(3, Y), clRed);
        EXPECT_EQ(C.Pixels(4, Y), clBlack);
        EXPECT_EQ(C.Pixels(5, Y), clLime);
    }
}
