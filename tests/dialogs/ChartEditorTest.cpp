// The chart editor: its pages, the hosted options dialog and deleting a tool that a window
// still refers to.
#include <QTest>

#include "DialogFixture.h"
#include "chart/editor/VornChartEditor.h"
#include "chart/editor/VornSeriesToolEditor.h"
#include "chart/series/VornTools.h"

namespace vorn {

namespace {

// A tool whose options dialog nobody registered.
class TOrphanTool : public TVornCustomTool {
public:
    using TVornCustomTool::TVornCustomTool;
    std::string EditorClassName() const override { return "TNoSuchEditor"; }
    std::string ToolDescription() const override { return "Orphan"; }
};

// Answers the editor's confirmation question with yes for the length of a test, so that deleting a
// tool does not wait for a user.
class ChartEditorTest : public DialogFixture {
protected:
    ChartEditorTest()
    {
        // SetConfirm hands back the handler it replaces. It is kept because the setting is static
        // and would otherwise leak into later tests.
        OldConfirm = TChartEditor::SetConfirm([](QWidget*, const QString&) { return true; });
    }
    ~ChartEditorTest() override { TChartEditor::SetConfirm(std::move(OldConfirm)); }
    TChartEditor::TConfirm OldConfirm;
};

} // namespace

TEST_F(ChartEditorTest, OpensOnTheToolsPageWithTheOptionsDialogEmbedded)
{
    bool seen = false;
    // Set up before EditChartTool, which runs the dialog; the checks execute while it is open. The
    // seen flag keeps the test from passing when no dialog appeared.
    WhenModal<TChartEditor>([&](TChartEditor& e) {
        seen = true;
        EXPECT_EQ(e.PageControl->currentWidget(), e.TabTools);
        EXPECT_EQ(e.SelectedTool(), Tool.Get());
        auto* form = dynamic_cast<TClusteringToolEditor*>(e.ToolForm());
        // Inside the lambda a failed ASSERT returns from the lambda alone, so the test body goes
        // on.
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->parentWidget(), e.ToolOptions);
        EXPECT_FALSE(form->isWindow()); // borderless, inside the page
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(form->Tag(), Tool.Get());
        EXPECT_EQ(form->geometry(), e.ToolOptions->rect());
        // Shown means loaded from the tool.
        EXPECT_EQ(TEditorControls(form).CBSeries->currentIndex(), 1);
    });
    EXPECT_TRUE(EditChartTool(nullptr, Chart.get(), Tool.Get()));
    EXPECT_TRUE(seen);
    // Without a chart there is nothing to edit, and the call reports false.
    EXPECT_FALSE(EditChartTool(nullptr, nullptr, Tool.Get()));
}

TEST_F(ChartEditorTest, PagesListSeriesAndToolsWithTheirActiveState)
{
    // Done before the editor is built, so the list has one inactive series to show as unchecked.
    Series3D->SetActive(false);
    TChartEditor editor(nullptr, Chart.get());
    ASSERT_EQ(editor.LBSeries->count(), 2);
    EXPECT_EQ(editor.LBSeries->item(0)->text(), "Flowers 2D");
    EXPECT_EQ(editor.LBSeries->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(editor.LBSeries->item(1)->checkState(), Qt::Unchecked);
    // Ticking the item changes the series at once, without a separate apply step.
    editor.LBSeries->item(1)->setCheckState(Qt::Checked);
    EXPECT_TRUE(Series3D->Active());

    ASSERT_EQ(editor.LBTools->count(), 1);
    EXPECT_EQ(editor.LBTools->item(0)->text(), "Clustering");
    editor.LBTools->item(0)->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(Tool->Active());
}

TEST_F(ChartEditorTest, GalleryAddsAToolOwnedByTheChart)
{
    TChartEditor editor(nullptr, Chart.get());
    editor.show();
    const auto& types = ChartToolTypes();
    // AddTool takes a position in ChartToolTypes. Searching for the class keeps the test
    // independent of the registration order.
    const auto it = std::find(types.begin(), types.end(), ChartToolClass<TClusteringTool>());
    ASSERT_NE(it, types.end());
    TVornCustomTool* added = editor.AddTool(static_cast<int>(it - types.begin()));
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->Owner(), Chart.get());
    EXPECT_EQ(Chart->Tools().Count(), 2);
    EXPECT_EQ(editor.SelectedTool(), added);
    EXPECT_NE(dynamic_cast<TClusteringToolEditor*>(editor.ToolForm()), nullptr);
    // The new tool is the selected one, so this removes it and leaves the fixture's tool.
    editor.DeleteSelectedTool();
    EXPECT_EQ(Chart->Tools().Count(), 1);
    // One more, left to the chart, which frees it when it goes.
    ASSERT_NE(editor.AddTool(static_cast<int>(it - types.begin())), nullptr);
    EXPECT_EQ(Chart->Tools().Count(), 2);
}

TEST_F(ChartEditorTest, DeletingTheToolLeavesTheWindowWorking)
{
    // The window's own reference, and one of the dialog.
    TVornComponentRef<TClusteringTool> windowRef(Tool.Get());
    bool told = false;
    // The callback runs when the tool is freed, which lets the test tell a real deletion from a
    // mere removal from the list.
    windowRef.SetOnFreed([&](TComponent*) { told = true; });
    // The tool has run with its bounds shown before it is deleted, so the later painting takes
    // place on a chart it has already worked on.
    Fill(EightGroups());
    Tool->SetShowBounds(true);
    Tool->Execute();
    {
        TChartEditor editor(nullptr, Chart.get());
        editor.show();
        editor.SelectTool(Tool.Get());
        ASSERT_NE(editor.ToolForm(), nullptr);
        // A click on the button takes the user's path, including the confirmation that the fixture
        // answers.
        QTest::mouseClick(editor.BDeleteTool, Qt::LeftButton);
        EXPECT_EQ(editor.ToolForm(), nullptr);
        EXPECT_EQ(editor.LBTools->count(), 0);
        EXPECT_FALSE(editor.BDeleteTool->isEnabled());
        editor.reject();
    }
    // Checked after the editor is gone, so its own cleanup is covered too. References to the tool
    // turn to null by themselves and leave no dangling pointer.
    EXPECT_TRUE(told);
    EXPECT_EQ(windowRef.Get(), nullptr);
    EXPECT_EQ(Tool.Get(), nullptr);
    EXPECT_EQ(Chart->Tools().Count(), 0);
    EXPECT_EQ(Form->ComponentCount(), 0);
    // The window goes on: the chart paints and the series can be re-filled.
    const QImage image = Chart->Render(400, 300);
    EXPECT_FALSE(image.isNull());
    Fill(EightGroups());
}

TEST_F(ChartEditorTest, AToolWithoutAnOwnerIsNotDeleted)
{
    // With no owner, the unique_ptr alone frees this tool; a deletion by the editor would free it
    // twice. It is declared before the editor and so outlives it.
    auto loose = std::make_unique<TClusteringTool>(nullptr);
    loose->SetParentChart(Chart.get());
    TChartEditor editor(nullptr, Chart.get());
    editor.SelectTool(loose.get());
    EXPECT_FALSE(editor.BDeleteTool->isEnabled());
    // Called directly, past the disabled button, to show that the method refuses as well. Both
    // tools, the fixture's and this one, remain.
    editor.DeleteSelectedTool();
    EXPECT_EQ(Chart->Tools().Count(), 2);
}

TEST_F(ChartEditorTest, AnUnregisteredOptionsDialogIsAClearError)
{
    // Not a leak: Form is passed as owner and frees the tool.
    auto* orphan = new TOrphanTool(Form.get());
    orphan->SetParentChart(Chart.get());
    TChartEditor editor(nullptr, Chart.get());
    editor.SelectTool(orphan);
    EXPECT_EQ(editor.ToolForm(), nullptr);
    // Fatal on purpose, since the next line reads the first message. The failure is reported as a
    // message and leaves the editor usable.
    ASSERT_EQ(Messages.size(), 1);
    EXPECT_EQ(Messages[0], "Class TNoSuchEditor not found");
    // The other tool's dialog still opens.
    editor.SelectTool(Tool.Get());
    EXPECT_NE(editor.ToolForm(), nullptr);
}

TEST_F(ChartEditorTest, APlainSeriesToolGetsTheBaseDialog)
{
    auto* plain = new TVornCustomToolSeries(Form.get());
    plain->SetParentChart(Chart.get());
    TChartEditor editor(nullptr, Chart.get());
    editor.show();
    editor.SelectTool(plain);
    auto* form = dynamic_cast<TSeriesToolEditor*>(editor.ToolForm());
    ASSERT_NE(form, nullptr);
    // Found by object name, so renaming the combo box would break this lookup.
    auto* combo = form->findChild<QComboBox*>("CBSeries");
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->currentIndex(), 0); // "(none)"
    // Entry 0 stands for no series, which shifts the series by one: entry 1 is Series2D and entry
    // 2 is Series3D.
    Choose(combo, 2);
    EXPECT_EQ(plain->Series(), Series3D.get());
    // A series gone since the list was filled is not bound: the list is filled again.
    Chart->RemoveSeries(Series2D.get());
    Choose(combo, 1);
    EXPECT_EQ(plain->Series(), Series3D.get());
    // What remains is "(none)" and Series3D, down from three entries.
    EXPECT_EQ(combo->count(), 2);
}

} // namespace vorn
