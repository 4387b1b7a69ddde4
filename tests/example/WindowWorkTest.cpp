// "&Execute !" and the options dialog's "&Recalculate" on the worker thread, through the real
// window: the result equals the tool's own synchronous run for every method; a run cancelled,
// restarted or closed mid-way leaves nothing of itself behind.
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "chart/editor/VornChartEditor.h"
#include "dialogs/VornClusteringToolEditor.h"
#include "engine/VornCluster.h"
#include "example/VornTreeFill.h"
#include "example/WindowFixture.h"
#include "platform/core/System.h"

namespace vorn::test {
namespace {

// The whole tree as numbers: structure, every record bit for bit, the unplaced flag.
std::vector<double> TreeSignature(const TCluster* Node)
{
    std::vector<double> out;
    std::vector<const TCluster*> stack{Node};
    while (!stack.empty()) {
        const TCluster* n = stack.back();
        stack.pop_back();
        out.push_back(n->Count());
        out.push_back(n->Unclustered());
        if (const PClusterPoint d = n->Data()) {
            out.insert(out.end(), {d->X, d->Y, d->Z, static_cast<double>(d->Index)});
        }
        for (int i = n->Count() - 1; i >= 0; --i)
            stack.push_back(n->Clusters(i));
    }
    return out;
}

std::vector<TColor> Colours(const TChartSeries& S)
{
    std::vector<TColor> out;
    for (int i = 0; i < S.PointCount(); ++i)
        out.push_back(S.PointColor(i));
    return out;
}

class WindowWorkTest : public WindowTest {
protected:
    void UseRandomPoints(int Count)
    {
        PickDataSet(Control<QComboBox>("CBData")->count() - 1);
        Control<QLineEdit>("ERandom")->setText(QString::number(Count));
        Click("BRandom");
        QApplication::processEvents();
    }
    // "&Options...": Body runs while the chart editor shows the clustering tool's options
    // (shown, not modal: the test drives the event loop).
    void WithOptions(const std::function<void(TChartEditor&, TClusteringToolEditor&)>& Body)
    {
        TForm1::EditorRunner() = [&](QDialog& Dialog) {
            auto& editor = static_cast<TChartEditor&>(Dialog);
            editor.show();
            QApplication::setActiveWindow(&editor);
            auto* options = dynamic_cast<TClusteringToolEditor*>(editor.ToolForm());
            ASSERT_NE(options, nullptr);
            Body(editor, *options);
        };
        Click("Button1");
    }
    static void Recalculate(TClusteringToolEditor& Options)
    {
        QTest::mouseClick(Options.findChild<QPushButton*>("Button4"), Qt::LeftButton);
    }
    static void PickOption(TClusteringToolEditor& Options, const char* Name, int Index)
    {
        auto* box = Options.findChild<QComboBox*>(Name);
        box->setCurrentIndex(Index);
        emit box->activated(Index);
    }
    static bool ShowsRun(TClusteringToolEditor& Options)
    {
        return Options.findChild<QPushButton*>("BCancelRun")->isVisible() &&
               Options.findChild<QProgressBar*>("PBRun")->isVisible();
    }
};

TEST_F(WindowWorkTest, TheWorkersResultIsTheToolsOwnRunForEveryMethod)
{
    UseRandomPoints(600);
    for (const int method : {0, 1, 2}) {
        SCOPED_TRACE(method);
        PickMethod(method);
        TClusteringTool& tool = *Form->ClusteringTool1;
        tool.QTClustering()->SetMaxDiameter(60);
        const std::uint32_t seed = GetRandSeed();
        Execute();
        ASSERT_TRUE(Messages.isEmpty()) << Messages.join("\n").toStdString();
        const std::vector<double> async = TreeSignature(tool.CurrentRoot());
        const std::vector<TColor> asyncColours = Colours(*tool.Series());
        const std::uint32_t seedAfter = GetRandSeed();
        const std::string status = Status().toStdString();
        const int passes = tool.KMeans()->Passes();

        RandSeed(seed);
        tool.Execute();
        EXPECT_EQ(TreeSignature(tool.CurrentRoot()), async);
        EXPECT_EQ(tool.KMeans()->Passes(), passes);
        EXPECT_EQ(Colours(*tool.Series()), asyncColours);
        EXPECT_EQ(GetRandSeed(), seedAfter);
        // The indices of the status are those of the result.
        const TClusterIndices indices =
            TBaseClustering::CalcIndices(tool.Provider(), tool.CurrentRoot());
        EXPECT_NE(status.find(
                      "Davies-Bouldin index: " + FormatFloat("0.000", indices.DaviesBouldin) + " "),
                  std::string::npos)
            << status;
        EXPECT_EQ(Form->Tree1->Roots().size(),
                  static_cast<std::size_t>(tool.CurrentRoot()->Count()));
    }
}

TEST_F(WindowWorkTest, RecalculateRunsOnTheWorkerAsTheToolsOwnRunForEveryMethod)
{
    UseRandomPoints(600);
    const QRegularExpression status("^\\d+ msec\\. Davies-Bouldin index: ");
    TClusteringTool& tool = *Form->ClusteringTool1;
    tool.QTClustering()->SetMaxDiameter(60);
    for (const int method : {0, 1, 2}) {
        SCOPED_TRACE(method);
        std::uint32_t seed = 0;
        std::vector<double> async;
        WithOptions([&](TChartEditor&, TClusteringToolEditor& Options) {
            PickOption(Options, "CBMethod", method);
            seed = GetRandSeed();
            Recalculate(Options);
            EXPECT_TRUE(Form->Working());
            WaitForWork();
            ASSERT_TRUE(Messages.isEmpty()) << Messages.join("\n").toStdString();
            async = TreeSignature(tool.CurrentRoot());
            // Shown behind the editor as "Execute !" shows it; the dialog lists the clusters,
            // the tree waits for the editor to close.
            EXPECT_TRUE(status.match(Status()).hasMatch()) << Status().toStdString();
            EXPECT_EQ(Options.findChild<QListWidget*>("LBClusters")->count(),
                      tool.CurrentRoot()->Count());
            EXPECT_TRUE(Form->Tree1->Roots().empty());
            EXPECT_FALSE(ShowsRun(Options));
        });
        EXPECT_EQ(Form->Tree1->Roots().size(),
                  static_cast<std::size_t>(tool.CurrentRoot()->Count()));
        EXPECT_EQ(Control<QListWidget>("LBMethod")->currentRow(), method);
        RandSeed(seed);
        tool.Execute();
        EXPECT_EQ(TreeSignature(tool.CurrentRoot()), async);
    }
}

TEST_F(WindowWorkTest, DuringARecalculateTheOptionsShowItCancelItAndRestartIt)
{
    UseRandomPoints(5000);
    Execute(); // k-means: the result to keep
    TClusteringTool& tool = *Form->ClusteringTool1;
    const std::vector<double> before = TreeSignature(tool.KMeans()->Root());
    WithOptions([&](TChartEditor& Editor, TClusteringToolEditor& Options) {
        EXPECT_FALSE(ShowsRun(Options));
        // The textbook centroid linkage: long, and measured between all points.
        PickOption(Options, "CBMethod", 1);
        PickOption(Options, "CBLinkage", lmCentroid);
        QTest::mouseClick(Options.findChild<QCheckBox*>("CBAllPoints"), Qt::LeftButton, {},
                          QPoint(8, 8));
        ASSERT_EQ(tool.Hierarchical()->LinkagePoints(), lpAll);
        Recalculate(Options);
        ASSERT_TRUE(Form->Working());
        EXPECT_TRUE(ShowsRun(Options));
        // The dialog takes input meanwhile.
        Options.findChild<QTabWidget*>("PageControl1")->setCurrentIndex(2);
        const int listed = Options.findChild<QListWidget*>("LBClusters")->count();
        // Cancel: the result, the list and the settings stay.
        QTest::mouseClick(Options.findChild<QPushButton*>("BCancelRun"), Qt::LeftButton);
        EXPECT_FALSE(Form->Working());
        EXPECT_FALSE(ShowsRun(Options));
        WaitForWork();
        EXPECT_EQ(TreeSignature(tool.KMeans()->Root()), before);
        EXPECT_EQ(tool.Hierarchical()->Root()->Count(), 0);
        EXPECT_EQ(Options.findChild<QListWidget*>("LBClusters")->count(), listed);
        EXPECT_EQ(tool.Hierarchical()->LinkagePoints(), lpAll);
        EXPECT_EQ(tool.Linkage(), lmCentroid);

        // Esc stops a run and leaves the dialog open; without a run it closes it.
        Recalculate(Options);
        ASSERT_TRUE(ShowsRun(Options));
        QTest::keyClick(&Editor, Qt::Key_Escape);
        EXPECT_FALSE(Form->Working());
        EXPECT_FALSE(ShowsRun(Options));
        EXPECT_TRUE(Editor.isVisible());
        WaitForWork();
        EXPECT_EQ(TreeSignature(tool.KMeans()->Root()), before);
        EXPECT_EQ(tool.Hierarchical()->Root()->Count(), 0);

        // A second "&Recalculate" during a run starts it again with the settings of now.
        Recalculate(Options);
        PickOption(Options, "CBMethod", 0);
        tool.KMeans()->SetNumClusters(3);
        Recalculate(Options);
        EXPECT_TRUE(ShowsRun(Options));
        WaitForWork();
        EXPECT_EQ(tool.CurrentRoot()->Count(), 3);
        EXPECT_EQ(tool.Hierarchical()->Root()->Count(), 0); // the first run never arrived
        EXPECT_EQ(Options.findChild<QListWidget*>("LBClusters")->count(), 3);
        QTest::keyClick(&Editor, Qt::Key_Escape);
        EXPECT_FALSE(Editor.isVisible());
    });
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join("\n").toStdString();
    EXPECT_EQ(Form->Tree1->Roots().size(), 3u);
}

TEST_F(WindowWorkTest, ARecalculateGoesOnWhenTheOptionsCloseAndEndsWithTheWindow)
{
    UseRandomPoints(4000);
    PickMethod(1);
    TClusteringTool& tool = *Form->ClusteringTool1;
    WithOptions([&](TChartEditor&, TClusteringToolEditor& Options) { Recalculate(Options); });
    // The status bar shows the run now; its result comes as one of "Execute !".
    EXPECT_TRUE(Form->Working());
    EXPECT_TRUE(Control<QPushButton>("BCancel")->isVisible());
    WaitForWork();
    EXPECT_EQ(tool.CurrentRoot()->Count(), 5);
    EXPECT_EQ(Form->Tree1->Roots().size(), 5u);

    UseRandomPoints(6000);
    WithOptions([&](TChartEditor&, TClusteringToolEditor& Options) { Recalculate(Options); });
    ASSERT_TRUE(Form->Working());
    Form.reset(); // cancels and waits for the worker; the sanitizer build checks what is left
    SUCCEED();
}

TEST_F(WindowWorkTest, ACancelledRunLeavesTheResultAndTheStatus)
{
    UseRandomPoints(5000);
    Execute(); // k-means: the result to keep
    TClusteringTool& tool = *Form->ClusteringTool1;
    const std::vector<double> before = TreeSignature(tool.CurrentRoot());
    const std::size_t nodes = Form->Tree1->Shapes().size();

    PickMethod(1);
    Execute(); // a hierarchical result, and the method back to k-means
    PickMethod(0);
    const QString status = Status();
    Click("Button4");
    EXPECT_TRUE(Form->Working());
    EXPECT_TRUE(Control<QPushButton>("BCancel")->isVisible());
    Click("BCancel");
    EXPECT_FALSE(Form->Working());
    WaitForWork();
    EXPECT_EQ(TreeSignature(tool.CurrentRoot()), before);
    EXPECT_EQ(Status(), status);
    EXPECT_EQ(Form->Tree1->Shapes().size(), nodes);
    EXPECT_FALSE(Control<QPushButton>("BCancel")->isVisible());

    // Esc stops a run as the button does.
    Click("Button4");
    QTest::keyClick(Form.get(), Qt::Key_Escape);
    EXPECT_FALSE(Form->Working());
    WaitForWork();
    EXPECT_EQ(TreeSignature(tool.CurrentRoot()), before);
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join("\n").toStdString();
}

TEST_F(WindowWorkTest, ExecuteDuringARunStartsTheNewOneWithTheNewSettings)
{
    UseRandomPoints(4000);
    PickMethod(1);
    TClusteringTool& tool = *Form->ClusteringTool1;
    Click("Button4"); // hierarchical, to be left behind
    PickMethod(0);
    tool.KMeans()->SetNumClusters(3); // for the next run
    const std::uint32_t seed = GetRandSeed();
    Execute();
    EXPECT_EQ(tool.CurrentRoot()->Count(), 3);
    EXPECT_EQ(tool.Hierarchical()->Root()->Count(), 0); // the first run never arrived
    const std::vector<double> async = TreeSignature(tool.CurrentRoot());
    RandSeed(seed);
    tool.Execute();
    EXPECT_EQ(TreeSignature(tool.CurrentRoot()), async);
}

TEST_F(WindowWorkTest, NewDataCancelsTheRun)
{
    UseRandomPoints(4000);
    PickMethod(1);
    Click("Button4");
    UseRandomPoints(100);
    WaitForWork();
    EXPECT_EQ(Form->ClusteringTool1->CurrentRoot()->Count(), 0);
    EXPECT_TRUE(Form->Tree1->Roots().empty());
}

TEST_F(WindowWorkTest, ClosingTheWindowDuringARunEndsIt)
{
    UseRandomPoints(6000);
    PickMethod(1);
    Click("Button4");
    ASSERT_TRUE(Form->Working());
    Form.reset(); // cancels and waits for the worker; the sanitizer build checks what is left
    SUCCEED();
}

TEST_F(WindowWorkTest, ClosingDuringARunWithALargeTreeOpenEndsIt)
{
    // Nodes made as they open, one of them open with its points, the chart painted, and a
    // new run working: all of it goes with the window.
    UseRandomPoints(20000);
    Execute();
    TTreeNodeShape* first = Form->Tree1->Roots().front();
    Form->Tree1->SetFocusedShape(first);
    QTest::keyClick(TreeHost(), Qt::Key_Right);
    ASSERT_TRUE(first->Expanded());
    QTest::keyClick(TreeHost(), Qt::Key_End);
    ChartImage();
    PickMethod(1);
    Click("Button4");
    ASSERT_TRUE(Form->Working());
    Form.reset();
    SUCCEED();
}

TEST_F(WindowWorkTest, DuringARunTheWindowTakesInput)
{
    UseRandomPoints(6000);
    PickMethod(1);
    Click("Button4");
    ASSERT_TRUE(Form->Working());
    // Settings for the next run, a view switch, a repaint: all while the run works.
    PickMethod(0);
    ClickBox("CBViewClusters");
    ChartImage();
    EXPECT_TRUE(Form->Working());
    auto* bar = Control<QProgressBar>("PBProgress");
    EXPECT_TRUE(bar->isVisible());
    Form->CancelWork();
    WaitForWork();
    EXPECT_FALSE(bar->isVisible());
}

TEST_F(WindowWorkTest, ALargeRandomCloudIsDrawnOnTheWorkerAsTheWindowWouldDrawIt)
{
    UseRandomPoints(100);
    Execute();
    const std::uint32_t seed = GetRandSeed();
    Control<QLineEdit>("ERandom")->setText("250000");
    Click("BRandom");
    EXPECT_TRUE(Form->Working());
    EXPECT_EQ(Form->ClusteringTool1->CurrentRoot()->Count(), 0); // the old clusters go at once
    EXPECT_TRUE(Form->Tree1->Roots().empty());
    WaitForWork();
    ASSERT_TRUE(Messages.isEmpty()) << Messages.join("\n").toStdString();
    ASSERT_EQ(Form->Series1->PointCount(), 250000);
    ASSERT_EQ(Form->Series2->PointCount(), 250000);
    const std::vector<double> xs = Form->Series1->XValues().ValueArray();
    const std::vector<double> zs = Form->Series2->ZValues().ValueArray();
    const std::uint32_t after = GetRandSeed();

    RandSeed(seed);
    Form->LoadRandomData(); // the window's own drawing
    EXPECT_EQ(Form->Series1->XValues().ValueArray(), xs);
    EXPECT_EQ(Form->Series2->ZValues().ValueArray(), zs);
    EXPECT_EQ(GetRandSeed(), after);
}

TEST_F(WindowWorkTest, ALargeResultsTreeMakesANodesChildrenWhenItOpens)
{
    UseRandomPoints(20000);
    Execute();
    const TCluster* root = Form->ClusteringTool1->CurrentRoot();
    const auto& roots = Form->Tree1->Roots();
    ASSERT_EQ(static_cast<int>(roots.size()), root->Count());
    EXPECT_EQ(Form->Tree1->Shapes().size(), roots.size()); // nothing below the roots yet
    TTreeNodeShape* first = roots.front();
    EXPECT_TRUE(first->ChildrenPending());
    EXPECT_TRUE(Form->Tree1->ShowsCross(*first));
    // The keyboard opens it as the mouse would: its points are there, in child order.
    Form->Tree1->SetFocusedShape(first);
    QTest::keyClick(TreeHost(), Qt::Key_Right);
    ASSERT_TRUE(first->Expanded());
    const TCluster* cluster = first->Data<TCluster>();
    ASSERT_EQ(first->Count(), cluster->Count());
    for (int i = 0; i < first->Count(); i += 997) {
        EXPECT_EQ(first->Children()[i]->Data<TCluster>(), cluster->Clusters(i));
        EXPECT_TRUE(first->Children()[i]->Visible());
        EXPECT_FALSE(first->Children()[i]->ChildrenPending()); // points have no children
    }
    EXPECT_EQ(Form->Tree1->Shapes().size(), roots.size() + first->Count());
    ClickNode(first->Children()[0]);
    EXPECT_TRUE(Status().startsWith("CoVariance: ")) << Status().toStdString();
}

// A large result's biggest cluster opened with small slices, so that its points come in
// several turns of the event loop.
class WindowTreeFillTest : public WindowWorkTest {
protected:
    static constexpr int Slice = 500;
    void SetUp() override
    {
        WindowWorkTest::SetUp();
        UseRandomPoints(20000);
        Execute();
        Form->TreeFill()->SetSlice(Slice);
        for (TTreeNodeShape* r : Form->Tree1->Roots())
            if (!Node || r->Data<TCluster>()->Count() > Node->Data<TCluster>()->Count())
                Node = r;
        Cluster = Node->Data<TCluster>();
        ASSERT_GT(Cluster->Count(), 4 * Slice);
        Form->Tree1->SetFocusedShape(Node);
        QTest::keyClick(TreeHost(), Qt::Key_Right);
        ASSERT_TRUE(Node->Expanded());
        ASSERT_EQ(Node->Count(), Slice); // the first slice at once
        ASSERT_TRUE(Form->TreeFill()->Busy());
    }
    void FillToTheEnd()
    {
        for (int i = 0; i < 1000 && Form->TreeFill()->Busy(); ++i)
            QApplication::processEvents();
        ASSERT_FALSE(Form->TreeFill()->Busy());
    }
    // Every point once, in the cluster's order, with its data and the window's text.
    void ExpectEveryPoint() const
    {
        ASSERT_EQ(Node->Count(), Cluster->Count());
        EXPECT_FALSE(Node->ChildrenPending());
        for (int i = 0; i < Node->Count(); ++i) {
            const TTreeNodeShape& c = *Node->Children()[i];
            ASSERT_EQ(c.Data<TCluster>(), Cluster->Clusters(i)) << i;
            ASSERT_EQ(c.Visible(), Node->Expanded()) << i;
        }
        for (int i : {0, Slice - 1, Slice, Cluster->Count() - 1})
            EXPECT_EQ(Node->Children()[i]->Text(), Form->ClusterNodeText(Cluster->Clusters(i)));
    }
    TTreeNodeShape* Node = nullptr;
    const TCluster* Cluster = nullptr;
};

TEST_F(WindowTreeFillTest, TheRestComesFromTheEventLoopAndTheKeysClicksAndScrollRangeFollow)
{
    // End goes to the last point made so far; a click selects and reports as it always does.
    const bool last = Node == Form->Tree1->Roots().back();
    QTest::keyClick(TreeHost(), Qt::Key_End);
    EXPECT_EQ(Form->Tree1->FocusedShape(),
              last ? Node->Children().back() : Form->Tree1->Roots().back());
    ClickNode(Node->Children()[3]);
    EXPECT_TRUE(Node->Children()[3]->Selected());
    EXPECT_TRUE(Status().startsWith("CoVariance: ")) << Status().toStdString();
    ChartImage(); // the chart outlines the selected point while the rest is made
    EXPECT_LT(Node->Count(), Cluster->Count());

    FillToTheEnd();
    ExpectEveryPoint();
    EXPECT_TRUE(Node->Children()[3]->Selected());
    const TTreeNodeShape* lastPoint = Node->Children().back();
    // The scroll range reaches the last point, which End shows.
    EXPECT_GE(Form->Tree1->VertScrollMax(), lastPoint->Y1());
    QTest::keyClick(TreeHost(), Qt::Key_End);
    EXPECT_EQ(Form->Tree1->FocusedShape(), last ? lastPoint : Form->Tree1->Roots().back());
    // Placed as the whole layout places them.
    const int y = lastPoint->Y0();
    Form->Tree1->InvalidateLayout();
    Form->Tree1->Realign();
    EXPECT_EQ(lastPoint->Y0(), y);
}

TEST_F(WindowTreeFillTest, ACollapseStopsTheFillingAndOpeningAgainResumesIt)
{
    QTest::keyClick(TreeHost(), Qt::Key_Left);
    ASSERT_FALSE(Node->Expanded());
    FillToTheEnd();
    const int made = Node->Count();
    EXPECT_LT(made, Cluster->Count());
    EXPECT_TRUE(Node->ChildrenPending());
    EXPECT_TRUE(Form->Tree1->ShowsCross(*Node));

    QTest::keyClick(TreeHost(), Qt::Key_Right);
    ASSERT_TRUE(Node->Expanded());
    EXPECT_EQ(Node->Count(), std::min(Cluster->Count(), made + Slice));
    FillToTheEnd();
    ExpectEveryPoint();
}

TEST_F(WindowTreeFillTest, ANewResultTheEditorOrClosingDropsTheRest)
{
    // A new result empties the tree: the old nodes are never touched again (the sanitizer
    // build checks it) and the new tree's nodes wait for their opening.
    Execute();
    FillToTheEnd();
    for (TTreeNodeShape* r : Form->Tree1->Roots())
        EXPECT_TRUE(r->ChildrenPending());

    // Opened again, then the editor, which empties the tree while it shows.
    TTreeNodeShape* root = Form->Tree1->Roots().front();
    Form->Tree1->SetFocusedShape(root);
    QTest::keyClick(TreeHost(), Qt::Key_Right);
    WithOptions([&](TChartEditor&, TClusteringToolEditor&) {
        QApplication::processEvents();
        EXPECT_FALSE(Form->TreeFill()->Busy());
    });
    FillToTheEnd();

    // Opened again and the window closed part way.
    ASSERT_FALSE(Form->Tree1->Roots().empty());
    root = Form->Tree1->Roots().front();
    Form->Tree1->SetFocusedShape(root);
    QTest::keyClick(TreeHost(), Qt::Key_Right);
    Form.reset();
    QApplication::processEvents();
    SUCCEED();
}

} // namespace
} // namespace vorn::test
