// The rendering switches and the canvas-replacing rule.
#include <gtest/gtest.h>

#include <memory>

#include "canvas/CanvasTestPanel.h"
#include "chart/panel/VornRender.h"
#include "platform/core/SysUtils.h"

namespace vorn {
namespace {

using test::TTestPanel;

bool IsPlain(const TCanvas3D& C)
{
    return typeid(C) == typeid(TVornCanvas3D);
}

// Stands in for the OpenGL canvas where no GL context exists.
class TFakeGLCanvas : public TVornNeutralCanvas {};

// Installs a fake OpenGL canvas factory for one test.
class TFakeGL {
public:
    TFakeGL()
    {
        TVornOpenGL::CanvasFactory() = [](TVornOpenGL&) {
            return std::make_unique<TFakeGLCanvas>();
        };
    }
    ~TFakeGL() { TVornOpenGL::CanvasFactory() = nullptr; }
    TFakeGL(const TFakeGL&) = delete;
    TFakeGL& operator=(const TFakeGL&) = delete;
};

TEST(VornGDIPlus, DefaultsAndSwitchingOnAndOff)
{
    TTestPanel Panel;
    TVornGDIPlus GDIPlus(nullptr);
    EXPECT_FALSE(GDIPlus.Active());
    EXPECT_TRUE(GDIPlus.Antialias());
    EXPECT_EQ(GDIPlus.AntiAliasText(), gpfClearType);
    GDIPlus.SetVornPanel(&Panel);
    EXPECT_TRUE(IsPlain(Panel.Canvas()));

    // The new canvas takes over the old one's settings; the panel repaints.
    Panel.Canvas().Pen().SetColor(clFuchsia);
    Panel.Canvas().SetBufferedDisplay(false);
    Panel.Invalidations = 0;
    GDIPlus.SetActive(true);
    auto* Smooth = dynamic_cast<TGDIPlusCanvas*>(&Panel.Canvas());
    ASSERT_NE(Smooth, nullptr);
    EXPECT_EQ(Panel.Canvas().Pen().Color(), clFuchsia);
    EXPECT_FALSE(Panel.Canvas().BufferedDisplay());
    EXPECT_TRUE(Panel.Canvas().ReferenceCanvas().Antialias());
    EXPECT_EQ(Panel.Invalidations, 1);

    GDIPlus.SetAntialias(false);
    EXPECT_FALSE(Smooth->Antialias());
    EXPECT_FALSE(Smooth->ReferenceCanvas().Antialias());

    GDIPlus.SetActive(false);
    EXPECT_TRUE(IsPlain(Panel.Canvas()));
    EXPECT_EQ(Panel.Canvas().Pen().Color(), clFuchsia);
    EXPECT_FALSE(Panel.Canvas().ReferenceCanvas().Antialias());
}

TEST(VornGDIPlus, ActiveBeforeBindingTakesEffectOnBinding)
{
    // A stored layout sets Active before the panel reference is resolved.
    TTestPanel Panel;
    TVornGDIPlus GDIPlus(nullptr);
    GDIPlus.SetActive(true);
    EXPECT_TRUE(IsPlain(Panel.Canvas()));
    GDIPlus.SetVornPanel(&Panel);
    EXPECT_NE(dynamic_cast<TGDIPlusCanvas*>(&Panel.Canvas()), nullptr);

    // Moving to another panel gives the first one its plain canvas back.
    TTestPanel Other;
    GDIPlus.SetVornPanel(&Other);
    EXPECT_TRUE(IsPlain(Panel.Canvas()));
    EXPECT_NE(dynamic_cast<TGDIPlusCanvas*>(&Other.Canvas()), nullptr);
    GDIPlus.SetVornPanel(nullptr);
    EXPECT_TRUE(IsPlain(Other.Canvas()));

    // An inactive switch let go of a panel on its kind of canvas leaves a plain one too.
    TVornGDIPlus Idle(nullptr);
    Idle.SetVornPanel(&Panel);
    Panel.SetCanvas(std::make_unique<TGDIPlusCanvas>());
    Idle.SetVornPanel(nullptr);
    EXPECT_TRUE(IsPlain(Panel.Canvas()));
}

TEST(VornGDIPlus, StreamsItsSettings)
{
    TVornGDIPlus Source(nullptr);
    EXPECT_EQ(WriteProperties(Source), "");
    Source.SetActive(true);
    Source.SetAntiAliasText(gpfNone);
    TVornGDIPlus Copy(nullptr);
    ReadProperties(Copy, WriteProperties(Source));
    EXPECT_TRUE(Copy.Active());
    EXPECT_TRUE(Copy.Antialias());
    EXPECT_EQ(Copy.AntiAliasText(), gpfNone);
}

TEST(VornOpenGL, SwitchingOnWithoutOpenGLRaisesAndChangesNothing)
{
    TTestPanel Panel;
    TVornOpenGL OpenGL(nullptr);
    OpenGL.SetVornPanel(&Panel);
    TCanvas3D* Before = &Panel.Canvas();
    Panel.Invalidations = 0;
    try {
        OpenGL.SetActive(true);
        ADD_FAILURE() << "accepted";
    } catch (const Exception& E) {
        EXPECT_EQ(E.Message(), "OpenGL rendering is not available");
    }
    EXPECT_FALSE(OpenGL.Active());
    EXPECT_EQ(&Panel.Canvas(), Before);
    EXPECT_EQ(Panel.Invalidations, 0);
}

TEST(VornOpenGL, SwitchingOffLeavesThePlainCanvasEvenWithSmoothActive)
{
    TFakeGL GL;
    TTestPanel Panel;
    TVornGDIPlus GDIPlus(nullptr);
    TVornOpenGL OpenGL(nullptr);
    GDIPlus.SetVornPanel(&Panel);
    OpenGL.SetVornPanel(&Panel);
    GDIPlus.SetActive(true);
    OpenGL.SetActive(true);
    EXPECT_NE(dynamic_cast<TFakeGLCanvas*>(&Panel.Canvas()), nullptr);
    OpenGL.SetActive(false);
    EXPECT_TRUE(IsPlain(Panel.Canvas()));
    EXPECT_TRUE(GDIPlus.Active());

    // A switch that is not in use leaves another kind's canvas alone.
    OpenGL.SetActive(true);
    GDIPlus.SetActive(false);
    EXPECT_NE(dynamic_cast<TFakeGLCanvas*>(&Panel.Canvas()), nullptr);
}

TEST(VornRender, SwitchingDuringAPaintingKeepsWhatWasDrawnAndRepaintsLater)
{
    TTestPanel Panel;
    Panel.SetBounds(20, 20);
    TVornGDIPlus GDIPlus(nullptr);
    GDIPlus.SetVornPanel(&Panel);
    Panel.OnDraw = [&](TCanvas3D& C, const TRect&) {
        C.Brush().SetColor(clRed);
        C.FillRect(TRect{0, 0, 10, 10});
        GDIPlus.SetActive(!GDIPlus.Active()); // frees the canvas drawing now
    };
    QImage Image = test::FilledImage(20, 20, clWhite);
    Panel.PaintTo(Image);
    EXPECT_EQ(test::PixelAt(Image, 5, 5), clRed);
    EXPECT_TRUE(Panel.NeedsRepaint());
    EXPECT_NE(dynamic_cast<TGDIPlusCanvas*>(&Panel.Canvas()), nullptr);
    Panel.PaintTo(Image);
    EXPECT_TRUE(IsPlain(Panel.Canvas()));
}

// A plain canvas that reports its end.
class TWatchedCanvas : public TVornCanvas3D {
public:
    explicit TWatchedCanvas(bool& Freed) : FFreed(Freed) {}
    ~TWatchedCanvas() override { FFreed = true; }

private:
    bool& FFreed;
};

TEST(VornRender, CanvasReplacedDuringAPaintingOutlivesTheDrawingThatHoldsIt)
{
    TTestPanel Panel;
    Panel.SetBounds(20, 20);
    bool Freed = false;
    Panel.SetCanvas(std::make_unique<TWatchedCanvas>(Freed));
    TVornGDIPlus GDIPlus(nullptr);
    GDIPlus.SetVornPanel(&Panel);
    bool AliveAfterSwitch = false;
    Panel.OnDraw = [&](TCanvas3D& C, const TRect&) {
        GDIPlus.SetActive(true);
        GDIPlus.SetActive(false); // replaced twice within one painting
        AliveAfterSwitch = !Freed;
        C.Brush().SetColor(clRed); // the drawing code still holds the first canvas
        C.FillRect(TRect{0, 0, 10, 10});
    };
    QImage Image = test::FilledImage(20, 20, clWhite);
    Panel.PaintTo(Image);
    EXPECT_TRUE(AliveAfterSwitch);
    EXPECT_TRUE(Freed);
    EXPECT_TRUE(IsPlain(Panel.Canvas()));

    // Outside a painting the old canvas goes at once.
    bool FreedNow = false;
    Panel.SetCanvas(std::make_unique<TWatchedCanvas>(FreedNow));
    Panel.SetCanvas(std::make_unique<TVornCanvas3D>());
    EXPECT_TRUE(FreedNow);
}

TEST(VornRender, DestroyingEitherSideLeavesNothingDangling)
{
    {
        // The switch goes first: the panel returns to the plain canvas.
        TTestPanel Panel;
        {
            TVornGDIPlus GDIPlus(nullptr);
            GDIPlus.SetVornPanel(&Panel);
            GDIPlus.SetActive(true);
        }
        EXPECT_TRUE(IsPlain(Panel.Canvas()));
        QImage Image = test::FilledImage(10, 10, clWhite);
        Panel.PaintTo(Image);
    }
    {
        // The panel goes first: the switch forgets it.
        TVornGDIPlus GDIPlus(nullptr);
        {
            TTestPanel Panel;
            GDIPlus.SetVornPanel(&Panel);
            GDIPlus.SetActive(true);
        }
        EXPECT_EQ(GDIPlus.VornPanel(), nullptr);
        GDIPlus.SetActive(false);
        GDIPlus.SetAntialias(false);
    }
    {
        // Both owned by one form, the panel created first and so freed last.
        TComponent Form(nullptr);
        auto* Panel = new TTestPanel(&Form);
        auto* GDIPlus = new TVornGDIPlus(&Form);
        GDIPlus->SetVornPanel(Panel);
        GDIPlus->SetActive(true);
    }
}

} // namespace
} // namespace vorn
