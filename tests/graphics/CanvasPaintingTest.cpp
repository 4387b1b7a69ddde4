// The canvas's painting session, text and image calls.
#include <gtest/gtest.h>

#include "graphics/PixelArt.h"
#include "platform/graphics/Graphics.h"

using namespace vorn;
using vorn::test::Art;
using vorn::test::Picture;

TEST(CanvasPainting, OnePainterServesEveryCallBetweenBeginAndEndPaint)
{
    TBitmap B(6, 4);
    TCanvas& C = B.Canvas();
    C.BeginPaint();
    C.BeginPaint(); // nested sessions share the painter
    QPainter* First = &C.Painter();
    EXPECT_TRUE(First->isActive());
    C.Brush().SetColor(clRed);
    C.Rectangle(0, 0, 3, 3);
    C.EndPaint();
    EXPECT_EQ(&C.Painter(), First);
    EXPECT_TRUE(First->isActive());
    C.Pen().SetStyle(psClear);
    C.Rectangle(3, 0, 6, 1);
    // Pixels read while the painter is open see what was drawn.
    EXPECT_EQ(C.Pixels(1, 1), clRed);
    C.EndPaint();
    EXPECT_EQ(Art(B.Image()), Picture("###rrr", //
                                      "#r#...", //
                                      "###...", //
                                      "......"));
    C.EndPaint(); // unbalanced end is harmless
}

TEST(CanvasPainting, PainterOutsideASessionIsSetUpAndLetGoAtTheNextCall)
{
    TBitmap B(4, 4);
    TCanvas& C = B.Canvas();
    C.Pen().SetColor(clBlue);
    C.Brush().SetColor(clLime);
    QPainter& P = C.Painter();
    ASSERT_TRUE(P.isActive());
    EXPECT_EQ(P.pen().color(), QColor(0, 0, 255));
    EXPECT_EQ(P.brush().color(), QColor(0, 255, 0));
    P.fillRect(QRect(0, 0, 1, 1), Qt::black);
    C.SetPixel(3, 3, clRed); // closes the painter first: no second painter on one image
    QPainter Other(&B.Image());
    EXPECT_TRUE(Other.isActive());
    Other.end();
    EXPECT_EQ(C.Pixels(0, 0), clBlack);
    EXPECT_EQ(C.Pixels(3, 3), clRed);
}

TEST(CanvasPainting, ResizingTheBitmapDuringASessionKeepsDrawing)
{
    TBitmap B(4, 4);
    TCanvas& C = B.Canvas();
    C.BeginPaint();
    B.SetSize(8, 2);
    C.Pen().SetStyle(psClear);
    C.Brush().SetColor(clRed);
    C.Rectangle(6, 0, 8, 2);
    C.EndPaint();
    EXPECT_EQ(Art(B.Image()), Picture("......rr", //
                                      "......rr"));
}

TEST(CanvasPainting, TextSitsInItsCellInTheFontColour)
{
    TBitmap B(80, 30);
    TCanvas& C = B.Canvas();
    C.Font().SetColor(clRed);
    C.SetAntialiasText(false);
    const int W = C.TextWidth("Hello");
    const int H = C.TextHeight("Hello");
    EXPECT_GT(W, 10);
    EXPECT_GT(H, 8);
    EXPECT_GT(C.TextWidth("Hello, world"), W);

    C.SetBackMode(bkTransparent);
    C.TextOut(5, 7, "Hello");
    int Ink = 0;
    for (int Y = 0; Y < 30; ++Y)
        for (int X = 0; X < 80; ++X) {
            const TColor P = C.Pixels(X, Y);
            if (P == clWhite)
                continue;
            EXPECT_EQ(P, clRed) << X << "," << Y;
            EXPECT_TRUE(X >= 5 && X < 5 + W && Y >= 7 && Y < 7 + H) << X << "," << Y;
            ++Ink;
        }
    EXPECT_GT(Ink, 20);

    // Opaque: the whole cell takes the background colour first.
    C.SetBackMode(bkOpaque);
    C.SetBackColor(clLime);
    C.TextOut(40, 7, "Hello");
    EXPECT_EQ(C.Pixels(40, 7), clLime);
    EXPECT_EQ(C.Pixels(40 + W - 1, 7 + H - 1), clLime);
    EXPECT_EQ(C.Pixels(40 + W, 7), clWhite);
    EXPECT_EQ(C.Pixels(39, 7), clWhite);
}

TEST(CanvasPainting, DrawAndCopyRectPlaceImagesClippedToTheTarget)
{
    TBitmap Source(2, 2);
    Source.Canvas().SetPixel(0, 0, clRed);
    Source.Canvas().SetPixel(1, 1, clBlue);
    TBitmap B(5, 4);
    TCanvas& C = B.Canvas();
    C.Draw(-1, -1, Source); // only its lower right pixel lands
    C.Draw(3, 0, Source);
    C.CopyRect(MakeRect(1, 2, 5, 4), Source.Image(), MakeRect(0, 0, 2, 1)); // doubled in X and Y
    EXPECT_EQ(Art(B.Image()), Picture("b..r.",                              //
                                      "....b",                              //
                                      ".rr..",                              //
                                      ".rr.."));
    // Copying the target onto itself reads the pixels before they change.
    C.CopyRect(MakeRect(1, 0, 5, 1), B.Image(), MakeRect(0, 0, 4, 1));
    EXPECT_EQ(Art(B.Image()).substr(0, 6), "bb..r\n");
    // A source rectangle partly off its image copies the part on it; the rest of the
    // destination stays, whether the source is another image or the target itself.
    TBitmap D(4, 1);
    D.Canvas().CopyRect(MakeRect(0, 0, 4, 1), Source.Image(), MakeRect(-2, 0, 2, 1));
    EXPECT_EQ(Art(D.Image()), "..r.\n");
    D.Canvas().CopyRect(MakeRect(0, 0, 4, 1), D.Image(), MakeRect(2, 0, 6, 1));
    EXPECT_EQ(Art(D.Image()), "r.r.\n");
}

TEST(CanvasPainting, PixelsOutsideTheTargetAreNone)
{
    TBitmap B(2, 2);
    TCanvas& C = B.Canvas();
    C.SetPixel(-1, 0, clRed);
    C.SetPixel(5, 5, clRed);
    EXPECT_EQ(C.Pixels(-1, 0), clNone);
    EXPECT_EQ(C.Pixels(2, 0), clNone);
    EXPECT_EQ(Art(B.Image()), Picture("..", ".."));

    TCanvas Detached;
    Detached.Rectangle(0, 0, 4, 4);
    Detached.TextOut(0, 0, "x");
    EXPECT_EQ(Detached.Pixels(0, 0), clNone);
    EXPECT_GT(Detached.TextHeight("x"), 0);
    EXPECT_FALSE(Detached.Painter().isActive());
}
