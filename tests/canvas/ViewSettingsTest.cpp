// The 3D view settings, the walls and the panel base's own settings and painting.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "canvas/CanvasTestPanel.h"
#include "platform/core/SysUtils.h"

namespace vorn {
namespace {

using test::TTestPanel;

// Each setter gets a panel of its own and three calls. Writing the value a new panel already holds
// leaves the count at 0, a different value raises it to 1, and repeating that value leaves it at
// 1. The SetDefault column therefore also pins the defaults: change one in the class and the first
// expectation fails with that setter's name.
TEST(View3DOptions, SettersInvalidateOnlyOnChange)
{
    // The setters take integers, a bool or an enumeration, so each call is wrapped in a lambda
    // with its argument fixed, which lets one loop run them all.
    struct TSetter {
        const char* Name;
        std::function<void(TView3DOptions&)> SetDefault;
        std::function<void(TView3DOptions&)> SetOther;
    };
    const std::vector<TSetter> Setters = {
        {"Elevation", [](auto& V) { V.SetElevation(345); }, [](auto& V) { V.SetElevation(300); }},
        {"Rotation", [](auto& V) { V.SetRotation(345); }, [](auto& V) { V.SetRotation(10); }},
        {"Tilt", [](auto& V) { V.SetTilt(0); }, [](auto& V) { V.SetTilt(5); }},
        {"Perspective", [](auto& V) { V.SetPerspective(15); },
         [](auto& V) { V.SetPerspective(90); }},
        {"Zoom", [](auto& V) { V.SetZoom(100); }, [](auto& V) { V.SetZoom(70); }},
        {"HorizOffset", [](auto& V) { V.SetHorizOffset(0); }, [](auto& V) { V.SetHorizOffset(4); }},
        {"VertOffset", [](auto& V) { V.SetVertOffset(0); }, [](auto& V) { V.SetVertOffset(-4); }},
        {"Orthogonal", [](auto& V) { V.SetOrthogonal(true); },
         [](auto& V) { V.SetOrthogonal(false); }},
        {"OrthoAngle", [](auto& V) { V.SetOrthoAngle(45); }, [](auto& V) { V.SetOrthoAngle(60); }},
        {"FontZoom", [](auto& V) { V.SetFontZoom(100); }, [](auto& V) { V.SetFontZoom(150); }},
        {"ZoomText", [](auto& V) { V.SetZoomText(ztManual); },
         [](auto& V) { V.SetZoomText(ztAuto); }},
    };
    for (const TSetter& S : Setters) {
        TTestPanel Panel;
        // Zeroed after construction, so that only the setter calls below are counted.
        Panel.Invalidations = 0;
        S.SetDefault(Panel.View3DOptions());
        EXPECT_EQ(Panel.Invalidations, 0) << S.Name;
        S.SetOther(Panel.View3DOptions());
        EXPECT_EQ(Panel.Invalidations, 1) << S.Name;
        S.SetOther(Panel.View3DOptions());
        EXPECT_EQ(Panel.Invalidations, 1) << S.Name;
    }
}

// Values outside the range are clamped, not refused: 150 is stored as 100 and -20 as 0. The limits
// themselves are legal, so 0 stays 0.
TEST(View3DOptions, PerspectiveIsKeptWithinZeroToHundred)
{
    TTestPanel Panel;
    TView3DOptions& V = Panel.View3DOptions();
    V.SetPerspective(150);
    EXPECT_EQ(V.Perspective(), 100);
    V.SetPerspective(0);
    EXPECT_EQ(V.Perspective(), 0);
    V.SetPerspective(-20);
    EXPECT_EQ(V.Perspective(), 0);
}

// The zoom is held as a double, while OnZoom and Zoom() show it as a whole number. The test
// follows one value through both views, then checks that values that are not finite change
// neither.
TEST(View3DOptions, FloatZoomSetterKeepsFractionsAndNotifiesWithTheRoundedValue)
{
    TTestPanel Panel;
    TView3DOptions& V = Panel.View3DOptions();
    std::vector<int> Notified;
    V.OnZoom = [&](int Zoom) { Notified.push_back(Zoom); };

    V.SetZoomFloat(100); // the current value
    EXPECT_TRUE(Notified.empty());
    // Reset here so that the count of 1 below belongs to the change to 70.5 alone.
    Panel.Invalidations = 0;

    V.SetZoomFloat(70.5);
    EXPECT_EQ(Notified, (std::vector<int>{70})); // half to even
    EXPECT_DOUBLE_EQ(V.ZoomFloat(), 70.5);
    // Zoom() has to round as the notification did. Rounding halves upwards in one of them would
    // give 71 there and 70 in the other for the same stored 70.5.
    EXPECT_EQ(V.Zoom(), 70);
    EXPECT_EQ(Panel.Invalidations, 1);

    // The stored 70.5 becomes exactly 71, with no fraction left over, and the handler hears of it
    // although the integer setter was used.
    V.SetZoom(71); // the integer property writes through the float setter
    EXPECT_EQ(Notified, (std::vector<int>{70, 71}));
    EXPECT_DOUBLE_EQ(V.ZoomFloat(), 71);

    // Arithmetic gone wrong does not reach the projection.
    V.SetZoomFloat(std::numeric_limits<double>::quiet_NaN());
    V.SetZoomFloat(std::numeric_limits<double>::infinity());
    // A NaN compares unequal to every number, so a test for a changed value alone would let it in.
    // Neither call may touch the stored 71 or add to the two notifications.
    EXPECT_DOUBLE_EQ(V.ZoomFloat(), 71);
    EXPECT_EQ(Notified.size(), 2u);
}

// A notch is a share of the current zoom, not a fixed step, so one notch up and one down do not
// cancel out.
TEST(View3DOptions, WheelZoomArithmetic)
{
    TTestPanel Panel;
    TView3DOptions& V = Panel.View3DOptions();
    V.SetZoom(70);
    // One notch each way, computed at extended precision as the wheel handler does.
    auto Wheel = [&](int Delta) {
        const long double Z = V.ZoomFloat();
        V.SetZoomFloat(static_cast<double>(Z + Delta * Z * 0.0001L));
    };
    // 70 + 120 * 70 * 0.0001 = 70 + 0.84 = 70.84.
    Wheel(120);
    EXPECT_NEAR(V.ZoomFloat(), 70.84, 1e-12);
    // The step is now taken from 70.84: 70.84 - 0.012 * 70.84 = 70.84 - 0.85008 = 69.98992, a
    // little under the starting 70.
    Wheel(-120);
    EXPECT_NEAR(V.ZoomFloat(), 69.98992, 1e-12);
}

TEST(View3DOptions, OffsetChangesReportAScroll)
{
    TTestPanel Panel;
    TView3DOptions& V = Panel.View3DOptions();
    std::vector<bool> Scrolls;
    V.OnScrolled = [&](bool Horizontal) { Scrolls.push_back(Horizontal); };
    V.SetHorizOffset(0);
    V.SetHorizOffsetFloat(2.5);
    V.SetVertOffset(-3);
    V.SetVertOffset(-3);
    EXPECT_EQ(Scrolls, (std::vector<bool>{true, false}));
    // The stored 2.5 reads back through the integer property as 2, its even neighbour.
    EXPECT_EQ(V.HorizOffset(), 2);
}

TEST(View3DOptions, StreamsWhatDiffersFromTheDefaults)
{
    TTestPanel Source;
    // Untouched options write nothing at all, so the text is empty and not a list of defaults.
    EXPECT_EQ(WriteProperties(Source.View3DOptions()), "");
    Source.View3DOptions().SetZoom(70);
    Source.View3DOptions().SetOrthogonal(false);
    Source.View3DOptions().SetZoomText(ztNo);
    const std::string Text = WriteProperties(Source.View3DOptions());
    EXPECT_NE(Text.find("Zoom"), std::string::npos);
    // Elevation was never changed, so it is left out of the text. A reader then keeps whatever it
    // already has, which for the new panel below is the default 345.
    EXPECT_EQ(Text.find("Elevation"), std::string::npos);

    // The copy starts from the defaults, so the zoom of 70, the cleared Orthogonal and ztNo can
    // only have come from the text.
    TTestPanel Copy;
    ReadProperties(Copy.View3DOptions(), Text);
    EXPECT_EQ(Copy.View3DOptions().Zoom(), 70);
    EXPECT_FALSE(Copy.View3DOptions().Orthogonal());
    EXPECT_EQ(Copy.View3DOptions().ZoomText(), ztNo);
    EXPECT_EQ(Copy.View3DOptions().Elevation(), 345);
}

// A canvas that rotates in full 3D itself.
class TFullRotationCanvas : public TVornNeutralCanvas {
public:
    // Only this answer differs from the base canvas. It is enough to make an auto-hidden wall draw
    // whichever way it faces, as the wall test below relies on.
    bool SupportsFullRotation() const override { return true; }
};

// The wall combines three things: its own visibility, its auto-hide setting and what the canvas
// says of the projection. The test changes one at a time, and the steps build on each other, so
// their order matters.
TEST(ChartWall, AutoHiddenLeftWallShowsOnlyWhileItFacesTheViewer)
{
    TTestPanel Panel;
    TChartWall Wall(&Panel, wsLeft);
    Wall.SetAutoHide(true);
    const TRect R{20, 10, 180, 90};
    // At 45 degrees the left wall faces the viewer, at 135 it does not. The loop ends on 135, and
    // the checks after it depend on that angle still being set.
    for (auto [Angle, Faces] : {std::pair{45, true}, std::pair{135, false}}) {
        Panel.View3DOptions().SetOrthoAngle(Angle);
        // FacesViewer is given the canvas and not the view options, so a new angle has to be
        // projected onto the canvas before the question is asked.
        Panel.ProjectOnto(Panel.Canvas(), R, 30);
        EXPECT_EQ(TChartWall::FacesViewer(Panel.Canvas(), wsLeft, R, R.Bottom, 30), Faces) << Angle;
        EXPECT_EQ(Wall.ShouldDraw(Panel.Canvas(), R, R.Bottom, 30), Faces) << Angle;
    }
    // The right wall mirrors it.
    EXPECT_TRUE(TChartWall::FacesViewer(Panel.Canvas(), wsRight, R, R.Bottom, 30));

    // Depth going to the left hides it, unless it is not auto-hidden or the canvas rotates
    // in full 3D; an invisible wall is never drawn.
    Wall.SetAutoHide(false);
    // The angle is still 135: without auto-hide the wall is drawn although it faces away.
    EXPECT_TRUE(Wall.ShouldDraw(Panel.Canvas(), R, R.Bottom, 30));
    Wall.SetAutoHide(true);
    Panel.SetCanvas(std::make_unique<TFullRotationCanvas>());
    // The new canvas has not been through the projection made for the old one, so it is repeated
    // before the wall is asked.
    Panel.ProjectOnto(Panel.Canvas(), R, 30);
    EXPECT_TRUE(Wall.ShouldDraw(Panel.Canvas(), R, R.Bottom, 30));
    // Being invisible outweighs everything else, even on a canvas with full rotation.
    Wall.SetVisible(false);
    EXPECT_FALSE(Wall.ShouldDraw(Panel.Canvas(), R, R.Bottom, 30));
}

// The two sides start differently: the right wall is hidden, the left one visible, and the left
// one has auto-hide off.
TEST(ChartWall, RightWallStartsHiddenAndChangesInvalidate)
{
    TTestPanel Panel;
    EXPECT_FALSE(TChartWall(&Panel, wsRight).Visible());
    TChartWall Left(&Panel, wsLeft);
    EXPECT_TRUE(Left.Visible());
    EXPECT_FALSE(Left.AutoHide());
    Panel.Invalidations = 0;
    Left.SetAutoHide(false);
    Left.SetAutoHide(true);
    Left.Brush().SetColor(clRed);
    // Of the three calls, the first repeats the current value and does not count. Turning
    // auto-hide on is one; the brush colour is the other, so a change in the wall's brush must
    // find its way to the panel.
    EXPECT_EQ(Panel.Invalidations, 2);
}

// Unlike the perspective, which is clamped, this percentage is refused when out of range, and the
// exception leaves the old value in place.
TEST(VornPanel, Chart3DPercentOutsideItsRangeRaisesAndKeepsTheValue)
{
    TTestPanel Panel;
    // Set to a known value first, so that the check after each refusal has something definite to
    // compare with.
    Panel.SetChart3DPercent(55);
    // 0 and 101 lie just outside the two limits, which catches a comparison that is off by one.
    for (int Bad : {0, 101, -5}) {
        try {
            Panel.SetChart3DPercent(Bad);
            // Reached only if the setter did not throw. It records a failure without leaving the
            // loop, so the other values are still tried.
            ADD_FAILURE() << Bad << " accepted";
        } catch (const Exception& E) {
            EXPECT_EQ(E.Message(), "3D effect percent must be between 1 and 100");
        }
        EXPECT_EQ(Panel.Chart3DPercent(), 55);
    }
    // Both ends of the range are legal values.
    Panel.SetChart3DPercent(1);
    EXPECT_EQ(Panel.Chart3DPercent(), 1);
    Panel.SetChart3DPercent(100);
    EXPECT_EQ(Panel.Chart3DPercent(), 100);
}

// A new panel already has the 3D view on, so the first call changes nothing and causes no repaint,
// yet it broadcasts. The second does both, which gives two broadcasts and one invalidation.
TEST(VornPanel, View3DInvalidatesOnChangeAndAlwaysBroadcasts)
{
    TTestPanel Panel;
    int Broadcasts = 0;
    Panel.OnViewChanged = [&] { ++Broadcasts; };
    Panel.Invalidations = 0;
    Panel.SetView3D(true);
    EXPECT_EQ(Panel.Invalidations, 0);
    Panel.SetView3D(false);
    EXPECT_EQ(Panel.Invalidations, 1);
    EXPECT_EQ(Broadcasts, 2);
}

TEST(VornPanel, InvalidateOnlyMarksAndPaintingClearsTheMark)
{
    TTestPanel Panel;
    // Rendering first leaves the panel without a pending repaint, whatever its construction did.
    Panel.Render(30, 20);
    EXPECT_FALSE(Panel.NeedsRepaint());
    const int Draws = Panel.Draws;
    Panel.Invalidate();
    EXPECT_TRUE(Panel.NeedsRepaint());
    // Invalidate draws nothing itself, so any number of changes can be made before one paint. The
    // next PaintTo draws once and clears the mark.
    EXPECT_EQ(Panel.Draws, Draws);
    QImage Image = test::FilledImage(30, 20, clWhite);
    Panel.PaintTo(Image);
    EXPECT_FALSE(Panel.NeedsRepaint());
    EXPECT_EQ(Panel.Draws, Draws + 1);
}

TEST(VornPanel, RenderResizesAndDrawsTheClientRect)
{
    TTestPanel Panel;
    Panel.OnDraw = [](TCanvas3D& C, const TRect& R) {
        C.Brush().SetColor(clRed);
        C.FillRect(R);
    };
    const QImage Image = Panel.Render(40, 25);
    EXPECT_EQ(Image.width(), 40);
    EXPECT_EQ(Image.height(), 25);
    // Right and bottom are exclusive: 40 by 25 covers the columns 0 to 39 and the rows 0 to 24,
    // which is why the far corner is read at (39, 24).
    EXPECT_EQ(Panel.LastDrawRect, (TRect{0, 0, 40, 25}));
    EXPECT_EQ(test::PixelAt(Image, 0, 0), clRed);
    EXPECT_EQ(test::PixelAt(Image, 39, 24), clRed);

    // No size, no drawing and no crash.
    const int Draws = Panel.Draws;
    // A zero width and a negative height give a null image, and the draw handler is not called.
    EXPECT_TRUE(Panel.Render(0, -3).isNull());
    EXPECT_EQ(Panel.Draws, Draws);
}

// The handler draws and then throws. The exception has to reach the caller, but the canvas must be
// out of its painting state by then.
TEST(VornPanel, DrawingThatRaisesStillEndsThePainting)
{
    TTestPanel Panel;
    Panel.OnDraw = [](TCanvas3D& C, const TRect&) {
        C.Brush().SetColor(clBlue);
        C.FillRect(TRect{0, 0, 5, 5});
        throw Exception("broken series");
    };
    QImage Image = test::FilledImage(10, 10, clWhite);
    EXPECT_THROW(Panel.PaintTo(Image), Exception);
    EXPECT_FALSE(Panel.Canvas().Painting());
    EXPECT_EQ(test::PixelAt(Image, 2, 2), clBlue); // what was drawn reaches the target
    Panel.OnDraw = nullptr;
    // Painting once more on the same panel and image shows that the failed run left nothing open
    // that would stop a new one.
    EXPECT_NO_THROW(Panel.PaintTo(Image));
}

// SetFocus only asks through RequestFocus and fires no event. The events come from FocusChanged,
// and only when the state really changes, so the second true is silent.
TEST(VornPanel, FocusChangesFireEnterAndExitOnce)
{
    TTestPanel Panel;
    std::vector<std::string> Events;
    Panel.OnEnter = [&](TCustomVornPanel*) { Events.push_back("enter"); };
    Panel.OnExit = [&](TCustomVornPanel*) { Events.push_back("exit"); };
    int Requests = 0;
    Panel.RequestFocus = [&] { ++Requests; };
    Panel.SetFocus();
    EXPECT_EQ(Requests, 1);
    Panel.FocusChanged(true);
    Panel.FocusChanged(true);
    Panel.FocusChanged(false);
    EXPECT_EQ(Events, (std::vector<std::string>{"enter", "exit"}));
    EXPECT_FALSE(Panel.Focused());
}

// The panel's own properties and those of its nested objects, the view options and the panning,
// travel in one text. All four values have to be read back by a panel that was never told of them
// directly.
TEST(VornPanel, StreamsItsSettingsWithTheNestedViewOptions)
{
    TTestPanel Source;
    Source.SetView3D(false);
    Source.SetChart3DPercent(55);
    Source.View3DOptions().SetZoom(70);
    Source.Panning().SetMouseWheel(pmwNone);
    const std::string Text = WriteProperties(Source);

    TTestPanel Copy;
    ReadProperties(Copy, Text);
    EXPECT_FALSE(Copy.View3D());
    EXPECT_EQ(Copy.Chart3DPercent(), 55);
    EXPECT_EQ(Copy.View3DOptions().Zoom(), 70);
    EXPECT_EQ(Copy.Panning().MouseWheel(), pmwNone);
}

} // namespace
} // namespace vorn
