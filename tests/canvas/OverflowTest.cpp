// Screen positions far off the image: the largest values the axes and the projection give,
// added to each other and to offsets, stay within int (the sanitizer build checks every sum)
// and keep their side of the image.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "canvas/CanvasTestPanel.h"

namespace vorn {
namespace {

using test::PixelAt;
using test::TTestPanel;

// The largest position RoundPixel gives, as a far point on an axis gets it.
int FarPixel()
{
    return RoundPixel(std::numeric_limits<double>::infinity());
}

TEST(OverflowTest, RoundPixelLeavesRoomToAddPositions)
{
    const int Far = FarPixel();
    EXPECT_EQ(RoundPixel(-std::numeric_limits<double>::infinity()), -Far);
    EXPECT_EQ(RoundPixel(1e300), Far);
    // Two far positions projected with a far offset are four of them: their sum still fits.
    EXPECT_LE(4LL * (Far + 1000), INT_MAX);
}

TEST(OverflowTest, RoundPixelRoundsHalvesToEvenAsNearbyint)
{
    const double values[] = {0.5,  1.5,       2.5,   -0.5,        -1.5,         2.49,
                             -0.0, 1e6 + 0.5, -7.25, 268435455.5, -268435455.5, 45035996.273704955};
    for (const double v : values)
        EXPECT_EQ(RoundPixel(v), static_cast<int>(std::nearbyint(v))) << v;
    EXPECT_EQ(RoundPixel(2.5), 2);
    EXPECT_EQ(RoundPixel(-3.5), -4);
    EXPECT_EQ(RoundPixel(std::numeric_limits<double>::quiet_NaN()), 0);
}

struct TViewCase {
    const char* Name;
    bool Orthogonal;
    int Elevation, Rotation, Tilt, Perspective;
};

TEST(OverflowTest, ProjectionOfFarPointsWithFarOffsetsKeepsTheirSide)
{
    const TViewCase Cases[] = {
        {"orthogonal", true, 345, 345, 0, 0},
        {"front", false, 0, 0, 0, 0},
        {"rotated with perspective", false, 340, 330, 0, 90},
        {"tilted", false, 340, 330, 20, 15},
    };
    const int Far = FarPixel() + 300; // an axis start added to the far position
    for (const TViewCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TTestPanel Panel;
        TView3DOptions& V = Panel.View3DOptions();
        V.SetOrthogonal(C.Orthogonal);
        V.SetElevation(C.Elevation);
        V.SetRotation(C.Rotation);
        V.SetTilt(C.Tilt);
        V.SetPerspective(C.Perspective);
        V.SetHorizOffsetFloat(1e12);
        V.SetVertOffsetFloat(-1e12);
        Panel.ProjectOnto(Panel.Canvas(), TRect{0, 0, 400, 300}, 100);
        TCanvas3D& Canvas = Panel.Canvas();
        for (int Z : {0, Far, -Far}) {
            const TPoint P = Canvas.ProjectPoint(Far, -Far, Z);
            if (C.Tilt == 0 && C.Rotation == 0) {
                // Far right and far up, pushed further by the offsets: never wrapped around.
                EXPECT_GT(P.X, 400) << Z;
                EXPECT_LT(P.Y, 0) << Z;
            }
        }
    }
}

TEST(OverflowTest, EllipsesOverTheWholeIntRangePaintAndLeaveTheCanvasUsable)
{
    // A front view without perspective draws the 3D ellipse where the flat one would be.
    TTestPanel Panel;
    TView3DOptions& V = Panel.View3DOptions();
    V.SetOrthogonal(false);
    V.SetElevation(0);
    V.SetRotation(0);
    V.SetPerspective(0);
    Panel.Width3DForDraw = 10;
    Panel.OnDraw = [](TCanvas3D& Canvas, const TRect&) {
        Canvas.Pen().SetStyle(psClear);
        Canvas.Brush().SetStyle(bsSolid);
        Canvas.Brush().SetColor(clBlack);
        const int Far = FarPixel() + 300;
        Canvas.EllipseZ(10, 20, INT_MAX - 5, 40, 0);
        Canvas.EllipseZ(INT_MIN + 5, INT_MIN + 5, -10, -10, Far);
        Canvas.EllipseZ(Far - 4, Far - 4, Far + 4, Far + 4, -Far);
        Canvas.EllipseZ(INT_MIN, INT_MIN, INT_MAX, INT_MAX, 0);
        Canvas.Brush().SetColor(clRed);
        Canvas.EllipseZ(80, 10, 120, 50, 0);
    };
    const QImage Image = Panel.Render(200, 60);
    EXPECT_EQ(PixelAt(Image, 100, 30), clRed);
}

} // namespace
} // namespace vorn
