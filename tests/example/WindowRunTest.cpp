// Running the clustering from the window: the status text, the cluster tree, the method list,
// the 3D switch, the highlight of a clicked node and the window's other handlers.
#include <QDialog>
#include <QPointer>
#include <QRegularExpression>
#include <QToolButton>
#include <QWheelEvent>

#include <cmath>
#include <functional>
#include <set>

#include "chart/canvas/VornCanvas.h"
#include "chart/editor/VornChartEditor.h"
#include "chart/panel/VornRender.h"
#include "chart/panel/VornView3D.h"
#include "chart/widgets/VornCommander.h"
#include "dialogs/VornClusteringToolEditor.h"
#include "platform/core/SysUtils.h"
#include "tests/example/WindowFixture.h"

namespace vorn::test {
namespace {

// The locale's separator can be a dot, which a pattern would read as any character, so it is
// escaped.
QString Sep()
{
    return QRegularExpression::escape(QString(QChar::fromLatin1(DecimalSeparator())));
}

// "#.00 #.00" with the locale's separator.
QString CoordinatesPattern()
{
    // The digits before the separator may be missing, since "#.00" writes 0.25 as ".25". The two
    // decimals are required.
    const QString n = QStringLiteral("-?\\d*") + Sep() + QStringLiteral("\\d\\d");
    return n + " " + n;
}

// Counts the pure black pixels in a square of 2 * Radius + 1 pixels a side, so radius 6 covers 13
// x 13 = 169 pixels. The mask drops the alpha byte, and positions outside the image are skipped,
// so a centre near the edge is allowed.
int CountBlack(const QImage& Image, QPoint Centre, int Radius)
{
    int n = 0;
    for (int y = Centre.y() - Radius; y <= Centre.y() + Radius; ++y)
        for (int x = Centre.x() - Radius; x <= Centre.x() + Radius; ++x)
            if (Image.rect().contains(x, y) && (Image.pixel(x, y) & 0xFFFFFF) == 0)
                ++n;
    return n;
}

TEST_F(WindowTest, ExecuteFillsTheStatusAndOneRootPerCluster)
{
    Execute();
    const QRegularExpression status("^\\d+ msec\\. Davies-Bouldin index: \\d+" + Sep() +
                                    "\\d{3} Dunn index: \\d+" + Sep() + "\\d{3}( Seed: \\d+)?$");
    EXPECT_TRUE(status.match(Status()).hasMatch()) << Status().toStdString();

    const TCluster* root = Form->ClusteringTool1->CurrentRoot();
    const auto& roots = Form->Tree1->Roots();
    ASSERT_EQ(static_cast<int>(roots.size()), root->Count());
    EXPECT_GE(roots.size(), 1u);
    EXPECT_LE(roots.size(), 5u);
    int points = 0;
    const QRegularExpression text("^(\\d+): " + CoordinatesPattern() + "$");
    for (std::size_t i = 0; i < roots.size(); ++i) {
        const auto* cluster = roots[i]->Data<TCluster>();
        EXPECT_EQ(cluster, root->Clusters(static_cast<int>(i)));
        const auto m = text.match(QString::fromStdString(roots[i]->Text()));
        ASSERT_TRUE(m.hasMatch()) << roots[i]->Text();
        EXPECT_EQ(m.captured(1).toInt(), roots[i]->Count());
        EXPECT_GT(roots[i]->Count(), 0);
        EXPECT_FALSE(roots[i]->Expanded());
        points += roots[i]->Count();
        for (TTreeNodeShape* leaf : roots[i]->Children()) {
            ASSERT_EQ(leaf->Text().rfind("0: ", 0), 0u) << leaf->Text();
            EXPECT_FALSE(leaf->Visible());
        }
    }
    EXPECT_EQ(points, 150);
    // Every cluster is one node, pre-order.
    EXPECT_EQ(Form->Tree1->Shapes().size(), roots.size() + 150);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(WindowTest, OneRunIsOneRepaintAndTheWindowStaysUsable)
{
    // Every invalidation during the run is seen, with the cursor it met.
    std::set<Qt::CursorShape> cursors;
    int invalidations = 0;
    ChartImage();
    QApplication::processEvents();
    std::function<void()> host = Form->Chart1->OnInvalidate;
    Form->Chart1->OnInvalidate = [&] {
        ++invalidations;
        cursors.insert(QApplication::overrideCursor() ? QApplication::overrideCursor()->shape()
                                                      : Qt::ArrowCursor);
        host();
    };
    struct TPaints : QObject {
        int Count = 0;
        bool eventFilter(QObject*, QEvent* E) override
        {
            Count += E->type() == QEvent::Paint;
            return false;
        }
    } paints;
    ChartHost()->installEventFilter(&paints);
    Execute();
    QApplication::processEvents();
    ChartHost()->removeEventFilter(&paints);
    Form->Chart1->OnInvalidate = host;
    EXPECT_GE(invalidations, 1);
    // The run works on a thread of its own: no wait cursor.
    EXPECT_EQ(cursors, std::set<Qt::CursorShape>{Qt::ArrowCursor});
    EXPECT_EQ(paints.Count, 1);
}

TEST_F(WindowTest, MethodListShowsEachMethodsLastResult)
{
    Execute();
    const TCluster* kmeans = Form->ClusteringTool1->CurrentRoot();
    const std::size_t kmeansRoots = Form->Tree1->Roots().size();
    const QString status = Status();

    PickMethod(1);
    EXPECT_EQ(Form->ClusteringTool1->Method(), cmHierarchical);
    EXPECT_TRUE(Form->Tree1->Shapes().empty()); // not run yet
    Execute();
    // Hierarchical: no count prefix, two children under every inner node.
    const QRegularExpression plain("^" + CoordinatesPattern() + "$");
    for (const auto& node : Form->Tree1->Shapes()) {
        ASSERT_TRUE(plain.match(QString::fromStdString(node->Text())).hasMatch()) << node->Text();
        ASSERT_TRUE(node->Count() == 0 || node->Count() == 2);
    }
    const std::size_t hierarchicalNodes = Form->Tree1->Shapes().size();

    PickMethod(0);
    EXPECT_EQ(Form->ClusteringTool1->CurrentRoot(), kmeans);
    ASSERT_EQ(Form->Tree1->Roots().size(), kmeansRoots);
    EXPECT_EQ(Form->Tree1->Roots()[0]->Data<TCluster>(), kmeans->Clusters(0)); // the same clusters
    PickMethod(1);
    EXPECT_EQ(Form->Tree1->Shapes().size(), hierarchicalNodes);
    PickMethod(2);
    EXPECT_TRUE(Form->Tree1->Shapes().empty());
    Execute();
    EXPECT_EQ(Form->ClusteringTool1->Method(), cmQT);
    int points = 0;
    for (TTreeNodeShape* r : Form->Tree1->Roots())
        points += r->Count();
    EXPECT_EQ(points, 150); // the unplaced points' node included
    EXPECT_NE(Status(), status);
}

TEST_F(WindowTest, ThreeDSwitchShowsTheOtherSeriesAndEmptiesTheTree)
{
    Execute();
    const QString status = Status();
    ClickBox("CB3D");
    EXPECT_TRUE(Form->Chart1->View3D());
    EXPECT_FALSE(Form->Series1->Active());
    EXPECT_TRUE(Form->Series2->Active());
    // The tool follows the series that is now active. Its earlier clusters belong to the other
    // series, so they are dropped, while the status text stays until something writes a new one.
    EXPECT_EQ(Form->ClusteringTool1->Series(), Form->Series2);
    EXPECT_EQ(Form->CurrentSeries(), Form->Series2);
    EXPECT_TRUE(Form->Tree1->Shapes().empty());
    // With the results dropped, CurrentRoot() still gives a root to ask, one with no clusters, and
    // not null.
    EXPECT_EQ(Form->ClusteringTool1->CurrentRoot()->Count(), 0);
    EXPECT_EQ(Status(), status);
    EXPECT_FALSE(ChartImage().isNull());

    // Runs again in 3D so that the way back also has a filled tree to empty.
    Execute();
    EXPECT_FALSE(Form->Tree1->Shapes().empty());
    ClickBox("CB3D");
    EXPECT_FALSE(Form->Chart1->View3D());
    EXPECT_EQ(Form->ClusteringTool1->Series(), Form->Series1);
    EXPECT_TRUE(Form->Tree1->Shapes().empty());
}

TEST_F(WindowTest, ToolbarThreeDButtonAndTheThreeDBoxAgree)
{
    auto* commander = Control<TVornCommander>("VornCommander1");
    auto* box = Control<QCheckBox>("CB3D");
    int clicks = 0;
    // toggled is sent only when the state changes, so this count shows that the box and the
    // toolbar button do not keep setting each other off.
    QObject::connect(box, &QCheckBox::toggled, [&clicks] { ++clicks; });
    Execute();
    // Without nodes here, the empty tree after the switch would prove nothing.
    ASSERT_FALSE(Form->Tree1->Shapes().empty());

    // The toolbar's button does what the box does, once.
    QTest::mouseClick(commander->Button3D(), Qt::LeftButton);
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(Form->Chart1->View3D());
    EXPECT_FALSE(Form->Series1->Active());
    EXPECT_TRUE(Form->Series2->Active());
    EXPECT_EQ(Form->ClusteringTool1->Series(), Form->Series2);
    EXPECT_TRUE(Form->Tree1->Shapes().empty());

    // The box drives the toolbar's button back.
    ClickBox("CB3D");
    EXPECT_EQ(clicks, 2);
    EXPECT_FALSE(Form->Chart1->View3D());
    EXPECT_FALSE(commander->Button3D()->isChecked());
    EXPECT_EQ(Form->ClusteringTool1->Series(), Form->Series1);

    // View changes that leave View3D alone change nothing.
    Form->Chart1->SetView3D(false);
    Form->Chart1->View3DOptions().SetRotation(20);
    EXPECT_EQ(clicks, 2);
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join('\n').toStdString();
}

TEST_F(WindowTest, EveryToolbarModeTextFitsTheWindow)
{
    auto* commander = Control<TVornCommander>("VornCommander1");
    for (TCommanderMode mode : {tcmNormal, tcmRotate, tcmMove, tcmZoom, tcmDepth}) {
        SCOPED_TRACE(mode);
        QTest::mouseClick(commander->ModeButton(mode), Qt::LeftButton);
        QApplication::processEvents();
        // The shown text must equal the full text, so a shortened one fails here. A text that made
        // room for itself by widening the window would fail the width check after the loop.
        EXPECT_EQ(commander->ShownModeText(), TVornCommander::ModeText(mode));
    }
    EXPECT_EQ(Form->width(), 795);
}

TEST_F(WindowTest, ViewSwitchesSetTheTool)
{
    TClusteringTool& tool = *Form->ClusteringTool1;
    // A click toggles, so the expected values also tell how the window opens: bounds shown,
    // centroids and centers hidden.
    ClickBox("CBViewClusters");
    EXPECT_FALSE(tool.ShowBounds());
    ClickBox("CBCentroid");
    EXPECT_TRUE(tool.Centroids()->Visible());
    ClickBox("CBCenters");
    EXPECT_TRUE(tool.Centers()->Visible());
    // Runs while the colouring is still on, so that the next click has colours to take away. Point
    // 0 then goes back to clDefault.
    Execute();
    ClickBox("CBColorize");
    EXPECT_FALSE(tool.ColorEach());
    EXPECT_EQ(Form->Series1->StoredColor(0), clDefault);
    // Setting a mark from code runs its handler too.
    Control<QCheckBox>("CBViewClusters")->setChecked(true);
    EXPECT_TRUE(tool.ShowBounds());
}

TEST_F(WindowTest, ClickedNodesShowTheirStatisticsAndTheHighlight)
{
    Execute();
    const QImage plain = ChartImage();
    TTreeNodeShape* root = Form->Tree1->Roots()[0];
    // The expand box opens the root; then a click on its first point.
    Form->Tree1->Realign();
    const TRect box = Form->Tree1->CrossBoxRect(*root);
    const TPoint b =
        Form->Tree1->TreeToClient((box.Left + box.Right) / 2, (box.Top + box.Bottom) / 2);
    QTest::mouseClick(TreeHost(), Qt::LeftButton, {}, QPoint(b.X, b.Y));
    ASSERT_TRUE(root->Expanded());
    TTreeNodeShape* leaf = root->Children()[0];
    ClickNode(leaf);
    EXPECT_EQ(Status(), "CoVariance: 0 Correlation: 0 Sum of Squares: 0");
    EXPECT_EQ(Form->Tree1->Selected().FirstSelected(), leaf);

    // A black ring of 8 pixels around the point.
    const auto* cluster = leaf->Data<TCluster>();
    const QPoint at(Form->Series1->XValueToScreen(cluster->Data()->X),
                    Form->Series1->YValueToScreen(cluster->Data()->Y));
    const QImage circled = ChartImage();
    EXPECT_GT(CountBlack(circled, at, 6), CountBlack(plain, at, 6) + 20);

    // The root: its statistics and its hull; the status no longer reads zeros.
    ClickNode(root);
    EXPECT_TRUE(Status().startsWith("CoVariance: "));
    EXPECT_NE(Status(), "CoVariance: 0 Correlation: 0 Sum of Squares: 0");
    EXPECT_NE(ChartImage(), plain);

    // A right press over a node changes the status, not the selection.
    ClickNode(leaf, Qt::RightButton);
    EXPECT_EQ(Status(), "CoVariance: 0 Correlation: 0 Sum of Squares: 0");
    EXPECT_EQ(Form->Tree1->Selected().FirstSelected(), root);

    // The background: nothing selected, the chart as before, the status kept.
    QTest::mouseClick(TreeHost(), Qt::LeftButton, {}, QPoint(Form->Tree1->Width() - 5, 5));
    QApplication::processEvents();
    EXPECT_EQ(Form->Tree1->Selected().FirstSelected(), nullptr);
    EXPECT_EQ(ChartImage(), plain);
    EXPECT_EQ(Status(), "CoVariance: 0 Correlation: 0 Sum of Squares: 0");
}

TEST_F(WindowTest, WheelZoomsByOnePointTwoPercentANotch)
{
    // Sends one wheel event to the middle of the chart and returns whether it was accepted. Qt
    // reports 120 for one notch of an ordinary wheel, positive when turned away from the user.
    auto wheel = [this](int Delta) {
        const QPointF at(ChartHost()->width() / 2.0, ChartHost()->height() / 2.0);
        QWheelEvent e(at, ChartHost()->mapToGlobal(at), QPoint(), QPoint(0, Delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(ChartHost(), &e);
        return e.isAccepted();
    };
    TView3DOptions& o = Form->Chart1->View3DOptions();
    EXPECT_TRUE(wheel(120));
    // The step multiplies: 70 * 1.012 = 70.84, then 70.84 * 0.988 = 69.98992. One notch up and one
    // down therefore do not end exactly at 70.
    EXPECT_DOUBLE_EQ(o.ZoomFloat(), 70.84);
    EXPECT_TRUE(wheel(-120));
    EXPECT_DOUBLE_EQ(o.ZoomFloat(), 69.98992);
    // With the chart's own wheel rule the handler leaves the zoom alone.
    Form->Chart1->Panning().SetMouseWheel(pmwNormal);
    wheel(120);
    EXPECT_DOUBLE_EQ(o.ZoomFloat(), 69.98992);
}

TEST_F(WindowTest, ChartZoomsWithALeftDragAndScrollsWithARightDrag)
{
    // Draws first, so that the chart rectangle and the axis values read below belong to the window
    // as it is now shown.
    ChartImage();
    TChartAxis& bottom = Form->Chart1->BottomAxis();
    const TRect r = Form->Chart1->ChartRect();
    const QPoint centre((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    const double value = bottom.ScreenToValue(centre.x());

    QTest::mousePress(ChartHost(), Qt::RightButton, {}, centre);
    QTest::mouseMove(ChartHost(), centre + QPoint(40, 0));
    QTest::mouseRelease(ChartHost(), Qt::RightButton, {}, centre + QPoint(40, 0));
    ChartImage();
    // The scroll gives the axis limits of its own. The tolerance below is the value of one pixel,
    // as screen positions are whole numbers: a range of 4 over 400 pixels allows 0.01.
    EXPECT_FALSE(bottom.Automatic());
    // The value that was under the pointer followed it.
    EXPECT_NEAR(bottom.ScreenToValue(centre.x() + 40), value,
                (bottom.IMaximum() - bottom.IMinimum()) / r.Width());

    const double width = bottom.IMaximum() - bottom.IMinimum();
    QTest::mousePress(ChartHost(), Qt::LeftButton, {}, centre);
    QTest::mouseMove(ChartHost(), centre + QPoint(60, 40));
    QTest::mouseRelease(ChartHost(), Qt::LeftButton, {}, centre + QPoint(60, 40));
    ChartImage();
    // The dragged box is 60 pixels wide, so on a plot of 400 pixels about 15 percent of the range
    // would stay visible, well under half.
    EXPECT_LT(bottom.IMaximum() - bottom.IMinimum(), width / 2);
    // Dragged up and to the left, the zoom and the scroll are undone.
    QTest::mousePress(ChartHost(), Qt::LeftButton, {}, centre);
    QTest::mouseMove(ChartHost(), centre - QPoint(60, 40));
    QTest::mouseRelease(ChartHost(), Qt::LeftButton, {}, centre - QPoint(60, 40));
    // The undo goes back past the scroll too, to automatic scaling.
    EXPECT_TRUE(bottom.Automatic());
}

TEST_F(WindowTest, TitleIsBoldWhileTheChartHasTheFocus)
{
    // Held by reference, so the later checks read the style as the focus changes it.
    TFont& font = Form->Chart1->Title().Font();
    EXPECT_EQ(font.Style(), 0u);
    QTest::mouseClick(ChartHost(), Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_TRUE(ChartHost()->hasFocus());
    EXPECT_EQ(font.Style(), static_cast<TFontStyles>(fsBold));
    Control<QListWidget>("LBMethod")->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(font.Style(), 0u);
}

// Named GL… as the other tests that load the OpenGL driver (the sanitizer run checks them
// without the leak check).
using GLWindowTest = WindowTest;

TEST_F(GLWindowTest, AFailedOpenGLSwitchIsShownAndUnticked)
{
    // A machine without OpenGL, wherever the test runs.
    const TVornOpenGL::TCanvasFactory installed = TVornOpenGL::CanvasFactory();
    // A factory that throws makes the failure independent of the driver. It is shared by the whole
    // process, so the installed one goes back right after the click, before a check can end the
    // test.
    TVornOpenGL::CanvasFactory() = [](TVornOpenGL&) -> std::unique_ptr<TVornNeutralCanvas> {
        throw Exception("No OpenGL here");
    };
    // The address of the canvas in use: after the failed switch the chart must still draw on this
    // same object.
    TCanvas3D* canvas = &Form->Chart1->Canvas();
    ClickBox("CheckBox2");
    TVornOpenGL::CanvasFactory() = installed;
    // The fixture's reporter collects the message instead of a box. Exactly one is expected, so
    // taking the tick off again must not report a second.
    EXPECT_EQ(Messages, QStringList{"No OpenGL here"});
    EXPECT_FALSE(Control<QCheckBox>("CheckBox2")->isChecked());
    EXPECT_FALSE(Form->VornOpenGL1->Active());
    EXPECT_EQ(&Form->Chart1->Canvas(), canvas);
    // The window goes on.
    Execute();
    EXPECT_FALSE(Form->Tree1->Shapes().empty());
    EXPECT_EQ(Messages.size(), 1);
}

// Quality threshold keeps every pair's distance (hierarchical clustering no longer does).
TEST_F(WindowTest, ARunTooLargeForMemoryIsReported)
{
    PickDataSet(5);
    Control<QLineEdit>("ERandom")->setText("300000");
    Click("BRandom");
    WaitForWork(); // so many points are drawn on the worker
    ASSERT_EQ(Form->Series1->PointCount(), 300000);
    PickMethod(2);
    Execute();
    ASSERT_EQ(Messages.size(), 1);
    EXPECT_TRUE(Messages[0].startsWith("Not enough memory to cluster 300000 points"))
        << Messages[0].toStdString();
    EXPECT_TRUE(Form->Tree1->Shapes().empty());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // The window goes on.
    Control<QLineEdit>("ERandom")->setText("50");
    Click("BRandom");
    PickMethod(1);
    Execute();
    EXPECT_FALSE(Form->Tree1->Shapes().empty());
    EXPECT_EQ(Messages.size(), 1);
}

TEST_F(WindowTest, AnErrorInAChartEventIsShownAndTheWindowGoesOn)
{
    Form->Chart1->OnBeforeDrawChart = [](TCustomAxisPanel*) { throw Exception("Broken chart"); };
    // The exception starts inside a paint. It has to be caught and reported before it reaches Qt's
    // event loop, which does not support exceptions passing through it.
    ChartImage();
    EXPECT_EQ(Messages, QStringList{"Broken chart"});
    // Taken off before the window goes on, as further draws would throw again.
    Form->Chart1->OnBeforeDrawChart = nullptr;
    Execute();
    EXPECT_FALSE(Form->Tree1->Shapes().empty());
    EXPECT_FALSE(ChartImage().isNull());
}

TEST_F(WindowTest, OptionsEmptyTheTreeWhileTheEditorIsOpenAndRefillIt)
{
    Execute();
    QPointer<QDialog> shown;
    TForm1::EditorRunner() = [&](QDialog& Editor) {
        shown = &Editor;
        EXPECT_TRUE(Form->Tree1->Shapes().empty());
        // The chart editor on its tools page, the clustering tool's options embedded.
        auto* editor = dynamic_cast<TChartEditor*>(&Editor);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->PageControl->currentWidget(), editor->TabTools);
        EXPECT_EQ(editor->SelectedTool(), Form->ClusteringTool1);
        ASSERT_NE(editor->ToolForm(), nullptr);
        EXPECT_NE(dynamic_cast<TClusteringToolEditor*>(editor->ToolForm()), nullptr);
        // A re-run from the editor replaces the clusters.
        Form->ClusteringTool1->SetMethod(cmHierarchical);
        Form->ClusteringTool1->Execute();
    };
    Click("Button1");
    EXPECT_TRUE(shown.isNull()); // freed when closed
    ASSERT_FALSE(Form->Tree1->Roots().empty());
    EXPECT_EQ(Form->Tree1->Roots()[0]->Data<TCluster>(),
              Form->ClusteringTool1->CurrentRoot()->Clusters(0));

    // An editor that fails to show is freed too, and the tree comes back.
    TForm1::EditorRunner() = [&](QDialog& Editor) {
        shown = &Editor;
        throw Exception("No editor");
    };
    Click("Button1");
    EXPECT_TRUE(shown.isNull());
    EXPECT_EQ(Messages, QStringList{"No editor"});
    EXPECT_FALSE(Form->Tree1->Roots().empty());
}

TEST_F(WindowTest, ControlsShowWhatTheEditorChanged)
{
    // Through "&Options..." and through the toolbar's edit button.
    for (const bool toolbar : {false, true}) {
        SCOPED_TRACE(toolbar);
        const bool bounds = Form->ClusteringTool1->ShowBounds();
        TForm1::EditorRunner() = [&](QDialog&) {
            Form->ClusteringTool1->SetMethod(toolbar ? cmHierarchical : cmQT);
            Form->ClusteringTool1->SetShowBounds(!bounds);
            Form->ClusteringTool1->SetColorEach(toolbar);
            Form->ClusteringTool1->Centroids()->SetVisible(!toolbar);
            Form->ClusteringTool1->Centers()->SetVisible(!toolbar);
            Form->ClusteringTool1->Execute();
        };
        if (toolbar)
            QTest::mouseClick(Control<TVornCommander>("VornCommander1")->ButtonEdit(),
                              Qt::LeftButton);
        else
            Click("Button1");
        EXPECT_EQ(Control<QListWidget>("LBMethod")->currentRow(), toolbar ? 1 : 2);
        EXPECT_EQ(Control<QCheckBox>("CBViewClusters")->isChecked(), !bounds);
        EXPECT_EQ(Control<QCheckBox>("CBColorize")->isChecked(), toolbar);
        EXPECT_EQ(Control<QCheckBox>("CBCentroid")->isChecked(), !toolbar);
        EXPECT_EQ(Control<QCheckBox>("CBCenters")->isChecked(), !toolbar);
        // The tool keeps what the editor left, and the tree shows its result.
        EXPECT_EQ(Form->ClusteringTool1->Method(), toolbar ? cmHierarchical : cmQT);
        EXPECT_EQ(Form->ClusteringTool1->ShowBounds(), !bounds);
        EXPECT_EQ(Form->ClusteringTool1->ColorEach(), toolbar);
        ASSERT_FALSE(Form->Tree1->Roots().empty());
        EXPECT_EQ(Form->Tree1->Roots()[0]->Data<TCluster>(),
                  Form->ClusteringTool1->CurrentRoot()->Clusters(0));
    }
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join('\n').toStdString();
}

// The user picks a series in the options dialog's series box.
void PickToolSeries(TChartEditor& Editor, const QString& Title)
{
    Editor.show(); // the options dialog fills its series box when it shows
    auto* box = Editor.ToolForm()->findChild<QComboBox*>("CBSeries");
    ASSERT_NE(box, nullptr);
    const int i = box->findText(Title);
    ASSERT_GE(i, 0) << Title.toStdString();
    box->setCurrentIndex(i);
    emit box->activated(i);
}

TEST_F(WindowTest, AfterTheEditorTheBoxTheToolsSeriesAndTheTreeAgree)
{
    // The Series page: the 2D series hidden, the 3D one shown.
    Execute();
    TForm1::EditorRunner() = [&](QDialog& Dialog) {
        auto& editor = static_cast<TChartEditor&>(Dialog);
        for (int i = 0; i < editor.LBSeries->count(); ++i)
            editor.LBSeries->item(i)->setCheckState(i == 0 ? Qt::Unchecked : Qt::Checked);
    };
    Click("Button1");
    EXPECT_TRUE(Control<QCheckBox>("CB3D")->isChecked());
    EXPECT_TRUE(Form->Chart1->View3D());
    EXPECT_EQ(Form->ClusteringTool1->Series(), Form->Series2);
    EXPECT_TRUE(Form->Tree1->Shapes().empty()); // the 2D result went with the 2D series
    Execute();
    EXPECT_FALSE(Form->Tree1->Shapes().empty());

    // The tool's series box, with a run there: the window shows that series and its result.
    TForm1::EditorRunner() = [&](QDialog& Dialog) {
        auto& editor = static_cast<TChartEditor&>(Dialog);
        PickToolSeries(editor, "Series 2D");
        QTest::mouseClick(editor.ToolForm()->findChild<QPushButton*>("Button4"), Qt::LeftButton);
    };
    Click("Button1");
    WaitForWork(); // the run on the series chosen goes on when the box follows it
    EXPECT_FALSE(Control<QCheckBox>("CB3D")->isChecked());
    EXPECT_FALSE(Form->Chart1->View3D());
    EXPECT_TRUE(Form->Series1->Active());
    EXPECT_FALSE(Form->Series2->Active());
    EXPECT_EQ(Form->ClusteringTool1->Series(), Form->Series1);
    ASSERT_FALSE(Form->Tree1->Roots().empty());
    EXPECT_EQ(Form->Tree1->Roots()[0]->Data<TCluster>(),
              Form->ClusteringTool1->CurrentRoot()->Clusters(0));
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join('\n').toStdString();
}

TEST_F(WindowTest, NoSeriesForTheToolRepaintsAtOnceAndExecuteSaysSo)
{
    Execute();
    const QImage clustered = ChartImage();
    TForm1::EditorRunner() = [&](QDialog& Dialog) {
        ChartImage();
        PickToolSeries(static_cast<TChartEditor&>(Dialog), "(none)");
        // The hulls go at the next paint, while the editor is still open.
        EXPECT_TRUE(Form->Chart1->NeedsRepaint());
    };
    Click("Button1");
    EXPECT_EQ(Form->ClusteringTool1->Series(), nullptr);
    EXPECT_EQ(Status().toStdString(), TForm1::NoSeriesText);
    EXPECT_NE(ChartImage(), clustered);
    const QString status = Status();
    Execute();
    EXPECT_EQ(Messages, QStringList{TForm1::NoSeriesText});
    EXPECT_EQ(Status(), status); // no "0 msec." as if it had run
    // The 3D box binds the tool to a series again.
    ClickBox("CB3D");
    Messages.clear();
    Execute();
    EXPECT_TRUE(Messages.isEmpty());
    EXPECT_FALSE(Form->Tree1->Shapes().empty());
}

TEST_F(WindowTest, RecalculateInTheOptionsShowsItsRunInTheStatusBar)
{
    const QRegularExpression run("^\\d+ msec\\. Davies-Bouldin index: ");
    PickMethod(1);
    Execute();
    const QString before = Status();
    TForm1::EditorRunner() = [&](QDialog& Dialog) {
        auto& editor = static_cast<TChartEditor&>(Dialog);
        editor.show();
        auto* method = editor.ToolForm()->findChild<QComboBox*>("CBMethod");
        method->setCurrentIndex(0);
        emit method->activated(0);
        QTest::mouseClick(editor.ToolForm()->findChild<QPushButton*>("Button4"), Qt::LeftButton);
        WaitForWork();
        // Shown behind the editor.
        EXPECT_TRUE(run.match(Status()).hasMatch()) << Status().toStdString();
        EXPECT_NE(Status(), before);
    };
    Click("Button1");
    EXPECT_TRUE(run.match(Status()).hasMatch()) << Status().toStdString();
    const TClusterIndices indices = TBaseClustering::CalcIndices(
        Form->ClusteringTool1->Hierarchical()->Provider(), Form->ClusteringTool1->CurrentRoot());
    // As after "Execute !": the k-means seed follows the indices.
    const QString figures = QString::fromStdString(
        "Davies-Bouldin index: " + FormatFloat("0.000", indices.DaviesBouldin) +
        " Dunn index: " + FormatFloat("0.000", indices.Dunn));
    EXPECT_TRUE(QRegularExpression(QRegularExpression::escape(figures) + " Seed: \\d+$")
                    .match(Status())
                    .hasMatch())
        << Status().toStdString();
    EXPECT_EQ(Control<QListWidget>("LBMethod")->currentRow(), 0);
}

TEST_F(WindowTest, AToolDeletedInTheEditorIsForgottenAndOneAddedBackIsFollowed)
{
    Execute();
    const int tools = Form->Chart1->Tools().Count();
    const auto confirm = TChartEditor::SetConfirm([](QWidget*, const QString&) { return true; });
    TForm1::EditorRunner() = [](QDialog& Editor) {
        static_cast<TChartEditor&>(Editor).DeleteSelectedTool();
    };
    Click("Button1");
    TChartEditor::SetConfirm(confirm);
    EXPECT_EQ(Form->ClusteringTool1, nullptr);
    EXPECT_EQ(Form->Chart1->Tools().Count(), tools - 1);
    EXPECT_TRUE(Form->Tree1->Shapes().empty());
    // The status bar says so, and "Execute !" tells why it does nothing.
    EXPECT_EQ(Status().toStdString(), TForm1::NoToolText);
    Execute();
    EXPECT_EQ(Messages, QStringList{TForm1::NoToolText});
    ClickBox("CB3D");
    EXPECT_FALSE(ChartImage().isNull());
    ClickBox("CB3D");

    // A clustering tool added back from the gallery is the window's from then on.
    Messages.clear();
    ClickBox("CBCentroid");
    TVornCustomTool* added = nullptr;
    TForm1::EditorRunner() = [&](QDialog& Editor) {
        const TVornToolTypes& types = ChartToolTypes();
        for (std::size_t i = 0; i < types.size(); ++i)
            if (types[i]->ClassName == std::string("TClusteringTool"))
                added = static_cast<TChartEditor&>(Editor).AddTool(static_cast<int>(i));
    };
    Click("Button1");
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(Form->ClusteringTool1, added);
    EXPECT_EQ(Form->ClusteringTool1->Series(), Form->Series1);
    EXPECT_TRUE(Form->ClusteringTool1->Centroids()->Visible()); // the window's view settings
    EXPECT_TRUE(Status().isEmpty());
    Execute();
    EXPECT_FALSE(Form->Tree1->Shapes().empty());
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join('\n').toStdString();
    // It goes with the chart's own deletion as the first one did.
    delete added;
    EXPECT_EQ(Form->ClusteringTool1, nullptr);
    EXPECT_TRUE(Form->Tree1->Shapes().empty());
    EXPECT_EQ(Status().toStdString(), TForm1::NoToolText);
}

TEST_F(WindowTest, DeletedToolOrSeriesAreForgotten)
{
    Execute();
    delete Form->Series1;
    EXPECT_EQ(Form->Series1, nullptr);
    EXPECT_TRUE(Form->Tree1->Shapes().empty());
    EXPECT_EQ(Form->ClusteringTool1->Series(), nullptr);
    Execute(); // says why it does not run
    EXPECT_EQ(Messages, QStringList{TForm1::NoSeriesText});
    EXPECT_TRUE(Form->Tree1->Shapes().empty());
    ClickBox("CB3D");
    Execute();
    EXPECT_FALSE(Form->Tree1->Shapes().empty());

    Messages.clear();
    delete Form->ClusteringTool1;
    EXPECT_EQ(Form->ClusteringTool1, nullptr);
    EXPECT_TRUE(Form->Tree1->Shapes().empty());
    Execute();
    EXPECT_EQ(Messages, QStringList{TForm1::NoToolText});
    Messages.clear();
    PickMethod(1);
    PickDataSet(5);
    bool shown = false;
    TForm1::EditorRunner() = [&](QDialog&) { shown = true; };
    Click("Button1");
    EXPECT_TRUE(shown);
    EXPECT_FALSE(ChartImage().isNull());
    EXPECT_TRUE(Messages.isEmpty());
}

// Hears whether a component was freed.
class TFreeSpy : public TComponent {
public:
    // The spy has no owner, so it is not freed along with the window and can still be read
    // afterwards.
    explicit TFreeSpy(TComponent* Watched) : TComponent(nullptr)
    {
        // Asks Watched to announce its destruction, which arrives in Notification as opRemove.
        Watched->FreeNotification(this);
    }
    bool Freed = false;
    void Notification(TComponent* AComponent, TOperation Operation) override
    {
        TComponent::Notification(AComponent, Operation);
        // Once true, the flag stays true. The component is not compared, so a spy is meant for one
        // watched component.
        Freed |= Operation == opRemove;
    }
};

TEST_F(WindowTest, TheToolIsFreedWithTheWindow)
{
    Execute();
    TFreeSpy tool(Form->ClusteringTool1);
    TFreeSpy chart(Form->Chart1);
    // Destroys the window inside the test, while both spies are alive. The reset in TearDown then
    // finds an empty pointer and does nothing.
    Form.reset();
    EXPECT_TRUE(tool.Freed);
    EXPECT_TRUE(chart.Freed);
}

} // namespace
} // namespace vorn::test
