// The OpenGL canvas: what it paints (pixels read back), transparency, and the switch that puts
// it on a chart and takes it off again. Skipped with the reason where no context can be made.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "chart/chart/VornChart.h"
#include "chart/panel/VornGLRender.h"
#include "chart/panel/VornRender.h"
#include "chart/panel/VornView3D.h"
#include "chart/series/VornAxis.h"
#include "chart/series/VornPointer.h"
#include "chart/series/VornSeries.h"
#include "platform/core/SysUtils.h"
#include "tool/VornClusteringTool.h"

namespace vorn {
namespace {

// A macro and not a helper function, because GTEST_SKIP returns from the function it stands in,
// and that has to be the test body itself. Use it ahead of the first step that needs a context.
// The loop that runs once makes it a single statement with its own scope for Why.
#define REQUIRE_GL()                                                                               \
    do {                                                                                           \
        std::string Why;                                                                           \
        if (!GLCanvasAvailable(&Why))                                                              \
            GTEST_SKIP() << "no OpenGL here: " << Why;                                             \
    } while (false)

// The mask drops the alpha byte, so results compare with plain 0xRRGGBB numbers. qRgb() sets alpha
// to 0xFF, so an expected value made with it needs the same mask before an exact comparison. X and
// Y must lie inside the image.
QRgb At(const QImage& Image, int X, int Y)
{
    return Image.pixel(X, Y) & 0xFFFFFF;
}

// Compares channel by channel and leaves alpha out, so a masked pixel and an unmasked qRgb() value
// can meet here. The tolerance absorbs rounding in a blend: 191.25 may come back as 191 or 192.
bool Near(QRgb A, QRgb B, int Tolerance = 2)
{
    return std::abs(qRed(A) - qRed(B)) <= Tolerance &&
           std::abs(qGreen(A) - qGreen(B)) <= Tolerance &&
           std::abs(qBlue(A) - qBlue(B)) <= Tolerance;
}

// Paints on a bare GL canvas over a white image, without a chart (flat projection).
template <class F> QImage PaintFlat(F&& Body, int W = 60, int H = 40)
{
    QImage Image(W, H, QImage::Format_RGB32);
    Image.fill(Qt::white);
    TGLCanvas Canvas;
    Canvas.BeginPainting(Image);
    // Without a context the canvas paints through the plain primitives instead, and the pixel
    // checks could then pass with no OpenGL involved.
    EXPECT_TRUE(Canvas.UsingGL());
    Body(Canvas);
    // The session ends before the image is handed back, so callers read finished pixels and Body
    // must not keep the canvas.
    Canvas.EndPainting();
    return Image;
}

// The number is the percentage that shows through, so alpha is what remains of 100. At 75 a
// quarter of red covers white: green and blue become 255 * 0.75 = 191.25, expected as 191. 0 gives
// pure red and 100 leaves the white as it was.
TEST(GLCanvas, TransparencyBlendsWithAlphaOfWhatIsLeft)
{
    REQUIRE_GL();
    struct {
        int T;
        QRgb Expected; // red over white
    } Cases[] = {{0, qRgb(255, 0, 0)}, {75, qRgb(255, 191, 191)}, {100, qRgb(255, 255, 255)}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.T);
        bool GotNil = false;
        const QImage Image = PaintFlat([&](TGLCanvas& Canvas) {
            Canvas.Brush().SetColor(clRed);
            Canvas.Brush().SetStyle(bsSolid);
            Canvas.Pen().SetStyle(psClear);
            // On this canvas the call returns null, which the check after painting expects. The
            // null still has to go back through EndTransparency, since that is the step after
            // which AlphaFactor is 1 again; otherwise later drawing would stay see-through.
            auto Blend = Canvas.BeginTransparency(TRect{10, 10, 30, 30}, C.T);
            GotNil = Blend == nullptr;
            const TPoint Square[4] = {{10, 10}, {30, 10}, {30, 30}, {10, 30}};
            // The second argument is the index of the last point, not the number of points: 3 for
            // these four corners.
            Canvas.PolygonZ(Square, 3, 0);
            Canvas.EndTransparency(std::move(Blend));
            EXPECT_DOUBLE_EQ(Canvas.AlphaFactor(), 1);
        });
        EXPECT_TRUE(GotNil);
        EXPECT_TRUE(Near(At(Image, 20, 20), C.Expected)) << std::hex << At(Image, 20, 20);
        // (40, 20) lies right of the square, which ends at x = 30, so the blend must not have
        // touched it.
        EXPECT_EQ(At(Image, 40, 20), qRgb(255, 255, 255) & 0xFFFFFF);
    }
}

// By the odd-even rule a point is inside when a ray from it crosses the outline an odd number of
// times. Going right from (10, 10) the ray meets only the edge at x = 20, so the point is filled;
// from (30, 10), in the notch, it meets none.
TEST(GLCanvas, PolygonsFillByTheOddEvenRuleAndLaterTwoDDrawingCoversThem)
{
    REQUIRE_GL();
    const QImage Image = PaintFlat([](TGLCanvas& Canvas) {
        Canvas.Brush().SetColor(clBlue);
        Canvas.Pen().SetStyle(psClear);
        // An L: the notch at the top right stays unpainted.
        const TPoint L[6] = {{0, 0}, {20, 0}, {20, 20}, {40, 20}, {40, 40}, {0, 40}};
        Canvas.PolygonZ(L, 5, 0);
        // Drawn after it on the plain side: lands on top.
        Canvas.Brush().SetColor(clLime);
        // This rectangle lies wholly within the blue L, so (7, 27) is lime only if the later call
        // wins over the polygon already there.
        Canvas.FillRect(TRect{5, 25, 10, 30});
    });
    EXPECT_EQ(At(Image, 10, 10), 0x0000FFu);
    EXPECT_EQ(At(Image, 30, 30), 0x0000FFu);
    EXPECT_EQ(At(Image, 30, 10), 0xFFFFFFu);
    EXPECT_EQ(At(Image, 7, 27), 0x00FF00u);
}

TEST(GLCanvas, LitBoxShowsItsFrontBrighterThanItsSides)
{
    REQUIRE_GL();
    // The chart is never rendered here; it only supplies the view settings that ProjectOnto passes
    // to the canvas.
    TChart Chart(nullptr);
    Chart.SetView3D(true);
    Chart.View3DOptions().SetOrthogonal(false);
    Chart.View3DOptions().SetRotation(330);
    Chart.View3DOptions().SetElevation(330);
    Chart.View3DOptions().SetPerspective(0);
    TGLCanvas Canvas;
    TGLLighting Lights;
    Lights.AmbientLight = 8;
    Lights.Lights[0].Visible = true;
    Canvas.SetLighting(Lights);
    QImage Image(200, 200, QImage::Format_RGB32);
    Image.fill(Qt::white);
    Canvas.BeginPainting(Image);
    // Has to come before the box and the ProjectPoint calls, as both depend on this projection.
    // The depth of 60 matches the box, which runs from z = 0 to z = 60.
    Chart.ProjectOnto(Canvas, TRect{0, 0, 200, 200}, 60);
    Canvas.Brush().SetColor(clRed);
    Canvas.Pen().SetStyle(psClear);
    Canvas.Box3D(70, 130, 70, 130, 0, 60, true);
    // The three points are the centres of the front (z = 0), right (x = 130) and top (y = 70)
    // faces. They are projected while the session is open, with the projection the box was drawn
    // with.
    const TPoint Front = Canvas.ProjectPoint(100, 100, 0);
    const TPoint Side = Canvas.ProjectPoint(130, 100, 30);
    const TPoint Top = Canvas.ProjectPoint(100, 70, 30);
    Canvas.EndPainting();
    const QRgb F = At(Image, Front.X, Front.Y);
    const QRgb S = At(Image, Side.X + 2, Side.Y);
    const QRgb T = At(Image, Top.X, Top.Y - 2);
    // Red everywhere on the box, darker where the faces turn away from the light.
    EXPECT_GT(qRed(F), 100);
    EXPECT_LE(qGreen(F), 2);
    // These two comparisons also catch a sample that misses the box: the white ground has red 255,
    // which the front cannot exceed.
    EXPECT_GT(qRed(F), qRed(S));
    EXPECT_GT(qRed(F), qRed(T));
    EXPECT_GT(qRed(S), 0);
}

// A 3D chart with two groups of points and the clustering tool's boxes over them.
class GLChart : public ::testing::Test {
protected:
    // Runs before each GLChart test and leaves the chart on its own canvas, so a test puts in the
    // TGLCanvas itself.
    void SetUp() override
    {
        Chart.SetView3D(true);
        Chart.SetChart3DPercent(100);
        Chart.View3DOptions().SetOrthogonal(false);
        Chart.View3DOptions().SetPerspective(30);
        Chart.View3DOptions().SetZoom(70);
        Chart.AddSeries(&Series);
        Series.Pointer().SetStyle(psCircle);
        Series.Pointer().SetDraw3D(true);
        // One colour for the whole series lets the tests compare against a single fuchsia.
        Series.SetColorEachPoint(false);
        Series.SetSeriesColor(clFuchsia);
        // The two passes add indexes 0 to 7. The low group gets 0, 1, 4 and 5, around (0..1, 0..1,
        // 0..1); the high group gets 2, 3, 6 and 7, around (9..10, 9..10, 8..10).
        for (double Z : {0.0, 1.0}) {
            Series.AddPoint3D(0, 0, Z);
            Series.AddPoint3D(1, 1, Z);
            Series.AddPoint3D(9, 9, Z + 8);
            Series.AddPoint3D(10, 10, Z + 9);
        }
        // Indexes 8 and 9 are the exact centres of the two groups. The cluster box test picks them
        // by these numbers, so adding points earlier would break it.
        Series.AddPoint3D(0.5, 0.5, 0.5);
        Series.AddPoint3D(9.5, 9.5, 9);
    }

    // Where the chart places point I, by the plain canvas's projection of the last painting.
    TPoint Place(int I) const
    {
        // ProjectPoint takes the chart's own screen units for all three coordinates, so the axes
        // convert the values first. Their scales come from a painting, so Render has to run before
        // this.
        const int Z = Chart.DepthAxis().ValueToScreen(Series.ZValues().ValueAt(I));
        return Chart.Canvas().ProjectPoint(Series.XValueToScreen(Series.XValues().ValueAt(I)),
                                           Series.YValueToScreen(Series.YValues().ValueAt(I)), Z);
    }

    // Members are destroyed in reverse order, so Series goes first, while the chart it was added
    // to still exists. Keep Chart above it.
    TChart Chart{nullptr};
    TPoint3DSeries Series{nullptr};
};

TEST_F(GLChart, PointsAreBallsAtTheirProjectedPlaces)
{
    REQUIRE_GL();
    Chart.SetCanvas(std::make_unique<TGLCanvas>());
    const QImage Image = Chart.Render(400, 300);
    // Checked after rendering, so it also shows that the painting kept the canvas it was given.
    ASSERT_TRUE(dynamic_cast<TGLCanvas*>(&Chart.Canvas()));
    for (int I = 0; I < Series.XValues().Count(); ++I) {
        SCOPED_TRACE(I);
        const TPoint P = Place(I);
        // A ball, not a dot: 4 pixels of radius at zoom 70 and a little perspective.
        for (const TPoint D : {TPoint{0, 0}, TPoint{1, 0}, TPoint{-1, 0}, TPoint{0, -1}})
            EXPECT_EQ(At(Image, P.X + D.X, P.Y + D.Y), 0xFF00FFu);
    }
}

TEST_F(GLChart, ClusterBoxesCoverTheirPointsAndOpaqueOnesHideThem)
{
    REQUIRE_GL();
    TClusteringTool Tool(nullptr);
    Tool.SetParentChart(&Chart);
    Tool.SetSeries(&Series);
    Tool.SetMethod(cmHierarchical);
    Tool.Hierarchical()->SetNumClusters(2);
    // Both boxes then take the one brush colour, and the same expected values serve both groups.
    Tool.SetColorEach(false);
    Tool.Brush().SetColor(clBlue);
    Tool.Execute();
    // Stops here if the points did not fall into two clusters, since the box colours below would
    // then mean nothing.
    ASSERT_EQ(Tool.CurrentRoot()->Count(), 2);

    Chart.SetCanvas(std::make_unique<TGLCanvas>());
    Tool.SetTransparency(75);
    const QImage Translucent = Chart.Render(400, 300);
    // Only the transparency changes between the two pictures. Size and view stay the same, so a
    // place worked out after the second painting fits the first as well.
    Tool.SetTransparency(0);
    const QImage Opaque = Chart.Render(400, 300);
    // The middle point of each group lies inside its box, behind the face turned to the viewer.
    for (int I : {8, 9}) {
        SCOPED_TRACE(I);
        const TPoint P = Place(I);
        // Fuchsia is (255, 0, 255) and blue (0, 0, 255). With 75 percent showing through, red is
        // 255 * 0.75 = 191 while blue stays at 255.
        const QRgb Seen = At(Translucent, P.X, P.Y);
        // A quarter of blue over the fuchsia ball.
        EXPECT_TRUE(Near(Seen, qRgb(191, 0, 255), 3)) << std::hex << Seen;
        const QRgb Hidden = At(Opaque, P.X, P.Y);
        // The blue brush has no red, so any red left at this place would come from the ball behind
        // the face.
        EXPECT_EQ(qRed(Hidden), 0) << std::hex << Hidden;
        EXPECT_GT(qBlue(Hidden), 100);
    }
}

TEST(GLSwitch, ActiveSwapsTheCanvasInAndBackToThePlainOne)
{
    REQUIRE_GL();
    RegisterGLCanvas();
    TChart Chart(nullptr);
    // Another canvas component is active first, so the OpenGL one has to take over a chart that is
    // already in use.
    TVornGDIPlus GDIPlus(nullptr);
    GDIPlus.SetVornPanel(&Chart);
    GDIPlus.SetActive(true);
    TVornOpenGL GL(nullptr);
    GL.SetVornPanel(&Chart);
    GL.SetAmbientLight(8);
    GL.SetActive(true);
    // The pointer is kept through the light changes and the painting, which works only while the
    // same canvas stays on the chart. It is not used after the switch is turned off.
    auto* Canvas = dynamic_cast<TGLCanvas*>(&Chart.Canvas());
    ASSERT_NE(Canvas, nullptr);
    EXPECT_EQ(Canvas->Lighting().AmbientLight, 8);
    // The canvas follows the component's lights changed later.
    GL.SetAmbientLight(20);
    GL.Light().SetVisible(true);
    const QImage Image = Chart.Render(200, 150);
    EXPECT_FALSE(Image.isNull());
    EXPECT_EQ(Canvas->Lighting().AmbientLight, 20);
    EXPECT_TRUE(Canvas->Lighting().Lights[0].Visible);
    GL.SetActive(false);
    // typeid asks for exactly this class, where a cast would also accept one derived from it.
    EXPECT_EQ(typeid(Chart.Canvas()), typeid(TVornCanvas3D));
}

// The counterpart of the other tests: it runs only where they skip. A refused switch must leave
// both Active and the chart's canvas object as they were.
TEST(GLSwitch, WithoutAContextSwitchingOnRefusesAndChangesNothing)
{
    std::string Why;
    if (GLCanvasAvailable(&Why))
        GTEST_SKIP() << "OpenGL is available here; the refusal shows only without it";
    EXPECT_FALSE(Why.empty());
    // Registered here too, so that the missing context is what the refusal is about.
    RegisterGLCanvas();
    TChart Chart(nullptr);
    TVornOpenGL GL(nullptr);
    GL.SetVornPanel(&Chart);
    // The address is compared after the refusal, which shows that the canvas was not even replaced
    // by another of the same kind.
    TCanvas3D* Before = &Chart.Canvas();
    try {
        GL.SetActive(true);
        FAIL() << "switched on without OpenGL";
    } catch (const Exception& E) {
        EXPECT_EQ(std::string(E.what()), "OpenGL rendering is not available: " + Why);
    }
    EXPECT_FALSE(GL.Active());
    EXPECT_EQ(&Chart.Canvas(), Before);
    // A GL canvas made anyway paints through the plain canvas's primitives.
    TGLCanvas Canvas;
    QImage Image(20, 20, QImage::Format_RGB32);
    Image.fill(Qt::white);
    Canvas.BeginPainting(Image);
    // BeginPainting does not fail without a context; UsingGL is how a caller learns which way the
    // canvas paints.
    EXPECT_FALSE(Canvas.UsingGL());
    Canvas.Brush().SetColor(clRed);
    Canvas.Pen().SetStyle(psClear);
    const TPoint Square[4] = {{2, 2}, {12, 2}, {12, 12}, {2, 12}};
    Canvas.PolygonZ(Square, 3, 0);
    Canvas.EndPainting();
    EXPECT_EQ(At(Image, 6, 6), 0xFF0000u);
}

} // namespace
} // namespace vorn
