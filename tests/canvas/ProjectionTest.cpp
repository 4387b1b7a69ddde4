// The projection of 3D points to the screen and the depth of the 3D box.
#include <gtest/gtest.h>

#include "canvas/CanvasTestPanel.h"

namespace vorn {
namespace {

using test::TTestPanel;

// A panel with its projection set up for a 200 × 100 chart rectangle at (0, 0).
class ProjectionTest : public ::testing::Test {
protected:
    TTestPanel Panel;
    TView3DOptions& V = Panel.View3DOptions();
    const TRect ChartRect{0, 0, 200, 100}; // centre (100, 50)

    TCanvas3D& Project(int Width3D = 0)
    {
        Panel.ProjectOnto(Panel.Canvas(), ChartRect, Width3D);
        return Panel.Canvas();
    }
};

TEST_F(ProjectionTest, FlatViewReturnsItsInputAtAnyDepth)
{
    Panel.SetView3D(false);
    V.SetOrthogonal(false);
    V.SetZoom(250); // the zoom only acts in 3D
    TCanvas3D& C = Project(40);
    for (int Z : {0, 7, -30, 1000})
        EXPECT_EQ(C.ProjectPoint(13, -4, Z), (TPoint{13, -4})) << Z;
    EXPECT_FALSE(C.Is3D());
}

TEST_F(ProjectionTest, OrthogonalDepthGoesUpAndToTheSideOfTheAngle)
{
    struct {
        int Angle;
        TPoint AtDepth10;
    } Cases[] = {{45, {60, 30}}, {135, {40, 30}}};
    for (const auto& Case : Cases) {
        V.SetOrthoAngle(Case.Angle);
        TCanvas3D& C = Project();
        ASSERT_TRUE(C.IsOrthogonal());
        EXPECT_EQ(C.ProjectPoint(50, 40, 0), (TPoint{50, 40})) << Case.Angle;
        EXPECT_EQ(C.ProjectPoint(50, 40, 10), Case.AtDepth10) << Case.Angle;
    }
}

TEST_F(ProjectionTest, OrthogonalZoomScalesAboutTheCentreRoundingHalvesToEven)
{
    V.SetZoom(50);
    V.SetHorizOffset(3);
    V.SetVertOffset(-2);
    TCanvas3D& C = Project();
    // 1 and 3 pixels right of the centre become 0.5 and 1.5: rounded to 0 and 2.
    EXPECT_EQ(C.ProjectPoint(101, 50, 0), (TPoint{103, 48}));
    EXPECT_EQ(C.ProjectPoint(103, 50, 0), (TPoint{105, 48}));
    EXPECT_EQ(C.ProjectPoint(140, 90, 0), (TPoint{123, 68}));
}

TEST_F(ProjectionTest, RotationTurnsDepthIntoTheHorizontal)
{
    V.SetOrthogonal(false);
    V.SetPerspective(0);
    V.SetElevation(0);
    V.SetRotation(90);
    TCanvas3D& C = Project(40); // depth centre 20
    // Seen from the side: depth runs to the left, X no longer matters.
    EXPECT_EQ(C.ProjectPoint(100, 30, 20), (TPoint{100, 30}));
    EXPECT_EQ(C.ProjectPoint(100, 30, 30), (TPoint{90, 30}));
    EXPECT_EQ(C.ProjectPoint(170, 30, 0), (TPoint{120, 30}));
}

TEST_F(ProjectionTest, TiltTurnsThePictureInTheScreenPlane)
{
    V.SetOrthogonal(false);
    V.SetPerspective(0);
    V.SetElevation(0);
    V.SetRotation(0);
    V.SetTilt(90);
    TCanvas3D& C = Project();
    // (x, y) about the centre becomes (−y, x).
    EXPECT_EQ(C.ProjectPoint(110, 50, 0), (TPoint{100, 60}));
    EXPECT_EQ(C.ProjectPoint(100, 30, 0), (TPoint{120, 50}));
}

TEST_F(ProjectionTest, PerspectiveDrawsFarPointsNearerTheCentre)
{
    V.SetOrthogonal(false);
    V.SetElevation(0);
    V.SetRotation(0);
    V.SetPerspective(0);
    TCanvas3D& Flat = Project(100);
    EXPECT_EQ(Flat.ProjectPoint(180, 50, 100), (TPoint{180, 50}));

    V.SetPerspective(100);
    TCanvas3D& Deep = Project(100);
    // Depth centre 50: the front is magnified, the back shrunk.
    EXPECT_GT(Deep.ProjectPoint(180, 50, 0).X, 180);
    EXPECT_LT(Deep.ProjectPoint(180, 50, 100).X, 180);
    EXPECT_GT(Deep.ProjectPoint(180, 50, 100).X, 100);
    EXPECT_EQ(Deep.ProjectPoint(180, 50, 50), (TPoint{180, 50}));
}

TEST_F(ProjectionTest, RotatedViewWorkedExamples)
{
    // Worked by hand on the 200 × 100 chart rectangle, centre (100, 50).
    struct {
        const char* Name;
        double Elevation, Rotation, Tilt;
        int Perspective;
        double Zoom;
        int Width3D;
        TPoint In; // at depth InZ
        int InZ;
        TPoint Out;
    } Cases[] = {
        // pf = 100 × 1 / 150 / 200: g = 1 / (50 pf + 1) = 6/7 at the back, 6/5 at the front.
        {"PerspectiveBack", 0, 0, 0, 100, 100, 100, {180, 50}, 100, {169, 50}},
        {"PerspectiveFront", 0, 0, 0, 100, 100, 100, {180, 50}, 0, {196, 50}},
        // The zoom scales both the picture and the perspective: g = 0.5 / (50 pf / 2 + 1) = 6/13.
        {"PerspectiveZoomed", 0, 0, 0, 100, 50, 100, {180, 50}, 100, {137, 50}},
        // Seen from above (Elevation 345): the back rises by 20 × sin 15°.
        {"ElevationFromAbove", 345, 0, 0, 0, 100, 40, {100, 50}, 40, {100, 45}},
        // The tilt is rounded to whole degrees: 0.4 is none, 89.6 a quarter turn.
        {"TiltRoundedAway", 0, 0, 0.4, 0, 100, 0, {110, 50}, 0, {110, 50}},
        {"TiltRoundedUp", 0, 0, 89.6, 0, 100, 0, {110, 50}, 0, {100, 60}},
    };
    V.SetOrthogonal(false);
    for (const auto& Case : Cases) {
        V.SetElevationFloat(Case.Elevation);
        V.SetRotationFloat(Case.Rotation);
        V.SetTiltFloat(Case.Tilt);
        V.SetPerspective(Case.Perspective);
        V.SetZoomFloat(Case.Zoom);
        TCanvas3D& C = Project(Case.Width3D);
        EXPECT_EQ(C.ProjectPoint(Case.In.X, Case.In.Y, Case.InZ), Case.Out) << Case.Name;
    }
}

TEST_F(ProjectionTest, DepthCentreRoundsHalfTheBoxToEven)
{
    for (auto [Width3D, Centre] : {std::pair{40, 20}, std::pair{41, 20}, std::pair{43, 22}})
        EXPECT_EQ(Project(Width3D).ChartZCenter(), Centre) << Width3D;
    Panel.Canvas().SetRotationCenter(TFloatPoint3D{0, 0, 1.5});
    EXPECT_EQ(Project(41).ChartZCenter(), 22); // round(20.5 + 1.5)
}

TEST_F(ProjectionTest, PerspectiveWithAnEmptyChartRectStaysFinite)
{
    V.SetOrthogonal(false);
    V.SetPerspective(100);
    Panel.ProjectOnto(Panel.Canvas(), TRect{50, 50, 50, 50}, 10);
    const TPoint P = Panel.Canvas().ProjectPoint(60, 40, 5);
    EXPECT_LT(std::abs(P.X), 1 << 20);
    EXPECT_LT(std::abs(P.Y), 1 << 20);
}

TEST_F(ProjectionTest, RotationCentreMovesTheCentreOfTheView)
{
    V.SetZoom(200);
    Panel.Canvas().SetRotationCenter(TFloatPoint3D{10, -5, 0});
    TCanvas3D& C = Project();
    EXPECT_EQ(C.ChartXCenter(), 110);
    EXPECT_EQ(C.ChartYCenter(), 45);
    EXPECT_EQ(C.ProjectPoint(110, 45, 0), (TPoint{110, 45}));
    EXPECT_EQ(C.ProjectPoint(111, 45, 0), (TPoint{112, 45}));
}

struct TDepthCase {
    bool View3D;
    bool Orthogonal;
    int OrthoAngle;
    int Percent;
    int ChartWidth;
    int MaxZOrder;
    int Width3D;
    int Height3D;
};

TEST_F(ProjectionTest, ProjectedBoxHoldsEveryPointOfTheBoxOrSaysItCannot)
{
    struct Case {
        const char* Name;
        bool Orthogonal;
        int Elevation, Rotation, Tilt, Perspective, Zoom;
    };
    const Case cases[] = {
        {"orthogonal", true, 345, 345, 0, 0, 100},
        {"rotated", false, 340, 300, 0, 0, 70},
        {"perspective", false, 345, 345, 0, 90, 100},
        {"tilted, zoomed", false, 20, 30, 25, 15, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        V.SetOrthogonal(c.Orthogonal);
        V.SetElevation(c.Elevation);
        V.SetRotation(c.Rotation);
        V.SetTilt(c.Tilt);
        V.SetPerspective(c.Perspective);
        V.SetZoom(c.Zoom);
        TCanvas3D& C = Project(60);
        for (const TRect& b : {TRect{90, 40, 96, 47}, TRect{-30, -20, 250, 130}}) {
            TRect extent;
            ASSERT_TRUE(C.ProjectedBox(b.Left, b.Right, b.Top, b.Bottom, 5, 55, extent));
            for (int x = b.Left; x <= b.Right; x += 2)
                for (int y = b.Top; y <= b.Bottom; y += 3)
                    for (int z = 5; z <= 55; z += 5) {
                        const TPoint p = C.ProjectPoint(x, y, z);
                        EXPECT_TRUE(p.X >= extent.Left && p.X <= extent.Right &&
                                    p.Y >= extent.Top && p.Y <= extent.Bottom)
                            << x << " " << y << " " << z;
                    }
        }
    }
    // A box that reaches behind the eye of a strong perspective has no such rectangle.
    V.SetOrthogonal(false);
    V.SetElevation(0);
    V.SetRotation(0);
    V.SetTilt(0);
    V.SetPerspective(100);
    V.SetZoom(100);
    TCanvas3D& C = Project(60);
    TRect extent;
    EXPECT_TRUE(C.ProjectedBox(90, 110, 40, 60, 0, 60, extent));
    EXPECT_FALSE(C.ProjectedBox(90, 110, 40, 60, -100000, 60, extent));
}

TEST(CalcWidth3D, FollowsPercentRowsAndAngle)
{
    const TDepthCase Cases[] = {
        {false, true, 45, 15, 400, 0, 0, 0},
        {true, true, 45, 15, 400, 0, 6, 6},       // tan 45 is just below 1
        {true, true, 45, 15, 400, -1, 6, 6},      // no series: one row
        {true, false, 45, 100, 400, 3, 320, 320}, // four rows of a 3D point series
        {true, true, 60, 15, 400, 0, 3, 5},       // s = round(6 / tan 60), rise round(3 tan 60)
        {true, true, 120, 15, 400, 1, 6, 10},     // 180 − 120 = 60, two rows
        {true, true, 30, 50, 400, 0, 20, 12},     // tan 30 < 1 leaves s
    };
    for (const TDepthCase& Case : Cases) {
        test::TTestPanel Panel;
        Panel.SetView3D(Case.View3D);
        Panel.View3DOptions().SetOrthogonal(Case.Orthogonal);
        Panel.View3DOptions().SetOrthoAngle(Case.OrthoAngle);
        Panel.SetChart3DPercent(Case.Percent);
        Panel.CalcWidth3D(Case.ChartWidth, Case.MaxZOrder);
        EXPECT_EQ(Panel.Width3D(), Case.Width3D) << Case.OrthoAngle << " " << Case.Percent;
        EXPECT_EQ(Panel.Height3D(), Case.Height3D) << Case.OrthoAngle << " " << Case.Percent;
    }
}

} // namespace
} // namespace vorn

namespace vorn {
namespace {

// A canvas projects from the view alone: no panel needed, and a panel's view gives the same
// picture as the panel itself.
TEST(ProjectionView, ACanvasProjectsAViewWithoutItsPanel)
{
    test::TTestPanel Panel;
    TView3DOptions& V = Panel.View3DOptions();
    V.SetOrthogonal(false);
    V.SetElevationFloat(330.5);
    V.SetRotationFloat(20);
    V.SetTilt(5);
    V.SetPerspective(40);
    V.SetZoomFloat(130);
    V.SetHorizOffset(7);
    const TRect R{10, 20, 310, 220};
    Panel.ProjectOnto(Panel.Canvas(), R, 60);

    TVornCanvas3D Alone;
    TProjectionView View = Panel.ProjectionView();
    Alone.SetProjection(View, R, 60);
    const int Points[][3] = {{0, 0, 0}, {150, 80, 30}, {-40, 300, 60}};
    for (const auto& P : Points)
        EXPECT_EQ(Alone.ProjectPoint(P[0], P[1], P[2]),
                  Panel.Canvas().ProjectPoint(P[0], P[1], P[2]));

    View.Is3D = false;
    Alone.SetProjection(View, R, 60);
    EXPECT_EQ(Alone.ProjectPoint(15, 25, 40), (TPoint{15, 25}));
}

} // namespace
} // namespace vorn
