// The constant-alpha blend: exact weights and clipping at the destination's edges.
#include <gtest/gtest.h>

#include "platform/graphics/Graphics.h"

using namespace vorn;

namespace {

// A new QImage holds uninitialised pixels, so the fill must come before any blend reads them.
QImage Filled(int W, int H, QColor C, QImage::Format F = QImage::Format_RGB888)
{
    QImage I(W, H, F);
    I.fill(C);
    return I;
}

} // namespace

TEST(BlendConstantAlpha, WeighsCapturedAgainstDrawnWithIntegerDivision)
{
    // captured 200,100,7 over drawn 40,250,0
    struct Case {
        // Weight of the captured image out of 255; the drawing underneath gets the remaining 255 -
        // A.
        int A;
        int R, G, B;
    };
    // Blue in the middle row is (7·191 + 0·64)/255 = 5.2 → 5. The two end rows must reproduce one
    // input exactly, with no rounding loss.
    const Case Cases[] = {
        {0, 40, 250, 0}, // only the drawing
        {191, 159, 137, 5}, // (200·191 + 40·64)/255 = 159.8 → 159; (100·191 + 250·64)/255 = 137.6
        {255, 200, 100, 7}, // only the captured background
    };
    for (const Case& K : Cases) {
        QImage Dest = Filled(2, 2, QColor(40, 250, 0));
        BlendConstantAlpha(Dest, 0, 0, Filled(2, 2, QColor(200, 100, 7)), K.A);
        EXPECT_EQ(Dest.pixelColor(1, 1), QColor(K.R, K.G, K.B)) << "A = " << K.A;
    }
}

TEST(BlendConstantAlpha, TouchesOnlyTheOverlapEvenPastTheEdges)
{
    const QColor White(255, 255, 255), Black(0, 0, 0);
    struct Case {
        int X, Y;
        int Changed; // pixels turned black in a 4 x 3 destination by a 3 x 2 capture
    };
    // At (-1, -1) the capture spans columns -1..1 and rows -1..0, so columns 0..1 of row 0 remain:
    // 2 pixels. The last case lies far off on both axes.
    const Case Cases[] = {{0, 0, 6}, {-1, -1, 2}, {2, 2, 2},  {3, 1, 2},
                          {4, 0, 0}, {-3, 0, 0},  {0, -2, 0}, {-2000000000, 2000000000, 0}};
    for (const Case& K : Cases) {
        QImage Dest = Filled(4, 3, White);
        BlendConstantAlpha(Dest, K.X, K.Y, Filled(3, 2, Black), 255);
        int Count = 0;
        for (int Y = 0; Y < 3; ++Y)
            for (int X = 0; X < 4; ++X) {
                // Half-open bounds: a capture at X = 3 covers columns 3..5, of which column 3
                // alone exists here.
                const bool Inside = X >= K.X && X < K.X + 3 && Y >= K.Y && Y < K.Y + 2;
                EXPECT_EQ(Dest.pixelColor(X, Y), Inside ? Black : White)
                    << K.X << "," << K.Y << " at " << X << "," << Y;
                Count += Inside;
            }
        // Count comes from the Inside test, so this checks the table's number against the
        // geometry.
        EXPECT_EQ(Count, K.Changed);
    }
}

TEST(BlendConstantAlpha, WorksAcrossPixelFormats)
{
    QImage Dest = Filled(2, 1, QColor(0, 0, 0), QImage::Format_RGB32);
    // The capture is RGB888 and the destination RGB32; white over black gives 255·191/255 = 191.
    BlendConstantAlpha(Dest, 0, 0, Filled(2, 1, QColor(255, 255, 255)), 191);
    EXPECT_EQ(Dest.pixelColor(0, 0), QColor(191, 191, 191));

    // Black and white survive RGB16's 5, 6 and 5 bit channels exactly, so exact comparison works.
    QImage Indexed = Filled(2, 1, QColor(0, 0, 0), QImage::Format_RGB16);
    BlendConstantAlpha(Indexed, 1, 0, Filled(1, 1, QColor(255, 255, 255)), 255);
    // The result must be written back in the destination's own format.
    EXPECT_EQ(Indexed.format(), QImage::Format_RGB16);
    EXPECT_EQ(Indexed.pixelColor(1, 0), QColor(255, 255, 255));
    EXPECT_EQ(Indexed.pixelColor(0, 0), QColor(0, 0, 0));
}
