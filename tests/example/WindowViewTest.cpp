// The window's view: the 3D box fitted inside the chart, View > Reset view and the toolbar's
// button, the View menu's legend and numbers, the axis titles.
#include <QAction>
#include <QToolButton>

#include "chart/canvas/VornCanvas.h"
#include "chart/panel/VornView3D.h"
#include "chart/widgets/VornCommander.h"
#include "example/MainFormView.h"
#include "tests/example/WindowFixture.h"

namespace vorn::test {
namespace {

// Exercises the window's view commands and judges them by what the chart paints as well as by its
// settings. ExpectBoxInside paints the chart, projects the box's corners and looks for a clear
// edge; the 3D test calls it after the first fit and after each reset. The flat chart is compared
// image against image, and the menu and axis tests read the state of the tool and the axes. A
// painting has to come before the chart's rectangle or projection is read, since both belong to
// the last one.
class WindowViewTest : public WindowTest {
protected:
    // Every corner of the 3D box of the last painting, projected, lies inside the chart, and
    // nothing is drawn on its outermost pixels.
    void ExpectBoxInside()
    {
        const QImage image = ChartImage();
        TChart& chart = *Form->Chart1;
        const TRect r = chart.ChartRect();
        const TCanvas3D& canvas = chart.Canvas();
        // Two values each for x, y and z give the eight corners; z runs from the front at 0 to the
        // full depth, Width3D.
        for (const int x : {r.Left, r.Right})
            for (const int y : {r.Top, r.Bottom})
                for (const int z : {0, chart.Width3D()}) {
                    const TPoint p = canvas.ProjectPoint(x, y, z);
                    EXPECT_TRUE(p.X >= 0 && p.X < image.width() && p.Y >= 0 && p.Y < image.height())
                        << p.X << "," << p.Y;
                }
        // The corner pixel stands for the background colour. The lines compared with it lie one
        // pixel in from each edge.
        const QRgb back = image.pixel(0, 0);
        for (int x = 0; x < image.width(); ++x) {
            // A failing ASSERT leaves only this helper; the calling test carries on.
            ASSERT_EQ(image.pixel(x, 1), back) << "top, " << x;
            ASSERT_EQ(image.pixel(x, image.height() - 2), back) << "bottom, " << x;
        }
        for (int y = 0; y < image.height(); ++y) {
            ASSERT_EQ(image.pixel(1, y), back) << "left, " << y;
            ASSERT_EQ(image.pixel(image.width() - 2, y), back) << "right, " << y;
        }
    }
};

TEST_F(WindowViewTest, ThreeDFitsTheBoxAndResetViewPutsEverythingBack)
{
    Execute();
    ClickBox("CB3D");
    ASSERT_TRUE(Form->Chart1->View3D());
    ExpectBoxInside();
    TView3DOptions& view = Form->Chart1->View3DOptions();
    // Read after ExpectBoxInside has painted, so this is the zoom of the view as shown. It is the
    // value a reset must find again.
    const double fitted = view.ZoomFloat();
    const int rotation = view.Rotation(), elevation = view.Elevation();
    const int depth = Form->Chart1->Chart3DPercent();

    // Turned, moved, zoomed and deepened, then put back from the menu and from the toolbar.
    auto disturb = [&] {
        view.SetRotation(rotation + 40);
        view.SetElevation(elevation - 20);
        view.SetHorizOffset(120);
        view.SetVertOffset(-80);
        view.SetZoom(400);
        Form->Chart1->SetChart3DPercent(depth / 2);
    };
    auto expectBack = [&] {
        EXPECT_EQ(view.Rotation(), rotation);
        EXPECT_EQ(view.Elevation(), elevation);
        // The offsets must return to exactly 0, whereas the angles and the depth return to the
        // values read before.
        EXPECT_EQ(view.HorizOffset(), 0);
        EXPECT_EQ(view.VertOffset(), 0);
        EXPECT_EQ(Form->Chart1->Chart3DPercent(), depth);
        // The zoom may come out slightly different when the box is fitted again, so 0.05 is
        // allowed.
        EXPECT_NEAR(view.ZoomFloat(), fitted, 0.05);
        ExpectBoxInside();
    };
    disturb();
    Form->ViewMenu()->ResetView()->trigger();
    expectBack();
    // The view is disturbed again, or the toolbar button would pass on what the menu had already
    // restored.
    disturb();
    QTest::mouseClick(Control<QToolButton>("ButtonResetView"), Qt::LeftButton);
    expectBack();
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join("\n").toStdString();
}

TEST_F(WindowViewTest, ResetViewUndoesTheZoomOfAFlatChart)
{
    // The plot area (the title turns bold while the chart has the focus).
    auto plot = [&] {
        const QImage image = ChartImage();
        const TRect r = Form->Chart1->ChartRect();
        return image.copy(r.Left, r.Top, r.Width(), r.Height());
    };
    const QImage start = plot();
    // A left drag zooms in.
    Form->Chart1->MouseDown(mbLeft, {}, 100, 80);
    Form->Chart1->MouseMove({}, 200, 160);
    Form->Chart1->MouseUp(mbLeft, {}, 200, 160);
    // Makes sure the drag changed the picture; otherwise the last comparison would hold without
    // any reset.
    ASSERT_NE(plot(), start);
    Form->ViewMenu()->ResetView()->trigger();
    EXPECT_EQ(plot(), start);
}

TEST_F(WindowViewTest, ViewMenuSwitchesTheLegendAndTheClusterNumbers)
{
    TViewMenu& menu = *Form->ViewMenu();
    // The legend starts switched off, so the first trigger turns it on and the one at the end
    // turns it off again.
    EXPECT_FALSE(Form->ClusteringTool1->ShowLegend());
    menu.Legend()->trigger();
    EXPECT_TRUE(Form->ClusteringTool1->ShowLegend());
    menu.Labels()->trigger();
    EXPECT_TRUE(Form->ClusteringTool1->ShowLabels());
    // The run supplies the clusters, so the legend has something to show when its rectangle is
    // read.
    Execute();
    const TRect legend = Form->ClusteringTool1->LegendRect();
    EXPECT_GT(legend.Width(), 0);
    menu.Legend()->trigger();
    EXPECT_FALSE(Form->ClusteringTool1->ShowLegend());
}

TEST_F(WindowViewTest, AxisTitlesNameTheColumns)
{
    TChart& chart = *Form->Chart1;
    EXPECT_EQ(chart.BottomAxis().Title(), "Sepal length (cm)");
    EXPECT_EQ(chart.LeftAxis().Title(), "Sepal width (cm)");
    EXPECT_EQ(chart.DepthAxis().Title(), "Petal length (cm)");
    // The titles follow the mapping: this set puts the third, fourth and first columns on the
    // bottom, left and depth axes. The random set has no columns, so plain letters replace the
    // names.
    PickDataSet(2);
    EXPECT_EQ(chart.BottomAxis().Title(), "Petal length (cm)");
    EXPECT_EQ(chart.LeftAxis().Title(), "Petal width (cm)");
    EXPECT_EQ(chart.DepthAxis().Title(), "Sepal length (cm)");
    PickDataSet(5);
    EXPECT_EQ(chart.BottomAxis().Title(), "X");
    EXPECT_EQ(chart.LeftAxis().Title(), "Y");
    EXPECT_EQ(chart.DepthAxis().Title(), "Z");
}

} // namespace
} // namespace vorn::test
