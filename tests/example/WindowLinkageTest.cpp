// The textbook linkages from the window: "All points" in the options the window opens, then
// "Execute !" builds the tree between all points, and the tree view shows it.
#include <QCheckBox>
#include <QComboBox>

#include "chart/editor/VornChartEditor.h"
#include "dialogs/VornClusteringToolEditor.h"
#include "tests/example/WindowFixture.h"

namespace vorn::test {
namespace {

TEST_F(WindowTest, OptionsChooseTheLinkageBetweenAllPoints)
{
    PickMethod(1); // Hierarchical
    TForm1::EditorRunner() = [&](QDialog& Editor) {
        auto* editor = dynamic_cast<TChartEditor*>(&Editor);
        ASSERT_NE(editor, nullptr);
        QWidget* options = editor->ToolForm();
        ASSERT_NE(options, nullptr);
        auto* all = options->findChild<QCheckBox*>("CBAllPoints");
        auto* linkage = options->findChild<QComboBox*>("CBLinkage");
        ASSERT_NE(all, nullptr);
        ASSERT_NE(linkage, nullptr);
        EXPECT_TRUE(all->isEnabled());
        all->click();
        linkage->setCurrentIndex(lmWard);
        emit linkage->activated(lmWard); // the user's choice
    };
    Click("Button1");
    const THierarchicalClustering* h = Form->ClusteringTool1->Hierarchical();
    EXPECT_EQ(h->LinkagePoints(), lpAll);
    EXPECT_EQ(Form->ClusteringTool1->Linkage(), lmWard);

    Execute();
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join('\n').toStdString();
    const int points = Form->ClusteringTool1->Provider()->PointCount();
    ASSERT_GT(points, 1);
    EXPECT_EQ(static_cast<int>(h->Merges().size()), points - 1);
    const TCluster* root = Form->ClusteringTool1->CurrentRoot();
    ASSERT_EQ(root->Count(), h->NumClusters());
    ASSERT_FALSE(Form->Tree1->Roots().empty());
    EXPECT_EQ(Form->Tree1->Roots()[0]->Data<TCluster>(), root->Clusters(0));
}

} // namespace
} // namespace vorn::test
