// "&Execute !" on the worker thread, through the real window: the result equals the tool's own
// synchronous run for every method; a run cancelled, restarted or closed mid-way leaves
// nothing of itself behind.
#include <QApplication>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/VornCluster.h"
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

} // namespace
} // namespace vorn::test
