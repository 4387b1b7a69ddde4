// The window for a keyboard user and a small screen: the cluster tree's keys and focus, the tab
// order, the first focus, the minimum size, the chart editor's keys, and the tree's scroll range.
#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QScrollBar>
#include <QTabWidget>
#include <QToolButton>

#include <map>

#include "chart/editor/VornChartEditor.h"
#include "chart/widgets/VornCommander.h"
#include "dialogs/VornClusteringToolEditor.h"
#include "example/ExampleApplication.h"
#include "tests/example/WindowFixture.h"

namespace vorn::test {
namespace {

void Key(Qt::Key K)
{
    QTest::keyClick(QApplication::focusWidget(), K);
    QApplication::processEvents();
}

TEST_F(WindowTest, TreeScrollRangeReachesTheLastNode)
{
    Execute();
    TTree& tree = *Form->Tree1;
    for (TTreeNodeShape* r : tree.Roots())
        r->SetExpanded(true);
    ChartImage();
    TreeHost()->repaint();
    const TTreeNodeShape* last = tree.Shapes().back().get();
    ASSERT_GT(last->Y1(), 1058); // beyond the stored range
    QScrollBar* bar = TreeHost()->VertScrollBar();
    bar->setValue(bar->maximum());
    QApplication::processEvents();
    EXPECT_GE(tree.VertOffset() + tree.VisibleTreeRect().Height(), last->Y1());
    EXPECT_EQ(tree.VertScrollBar().Max(), 1058); // the stored setting stays as it was read
}

TEST_F(WindowTest, TreeTakesTheKeyboardLikeTheMouse)
{
    Execute();
    TTree& tree = *Form->Tree1;
    const QImage unfocused = TreeHost()->grab().toImage();
    TreeHost()->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    ASSERT_TRUE(TreeHost()->hasFocus());
    // The focus shows, before any node has it.
    EXPECT_NE(TreeHost()->grab().toImage(), unfocused);

    TTreeNodeShape* root = tree.Roots()[0];
    Key(Qt::Key_Down);
    EXPECT_EQ(tree.FocusedShape(), root);
    EXPECT_EQ(tree.Selected().FirstSelected(), nullptr); // moving is not choosing
    Key(Qt::Key_Right);
    EXPECT_TRUE(root->Expanded());
    Key(Qt::Key_Right);
    TTreeNodeShape* point = root->Children().front();
    EXPECT_EQ(tree.FocusedShape(), point);
    const QImage plain = ChartImage();
    Key(Qt::Key_Return);
    // As a click: the statistics of a point, the node selected and circled on the chart.
    EXPECT_EQ(Status(), "CoVariance: 0 Correlation: 0 Sum of Squares: 0");
    EXPECT_EQ(tree.Selected().FirstSelected(), point);
    EXPECT_NE(ChartImage(), plain);
    Key(Qt::Key_Down);
    EXPECT_EQ(tree.FocusedShape(), root->Children()[1]);
    Key(Qt::Key_Left);
    EXPECT_EQ(tree.FocusedShape(), root);
    Key(Qt::Key_Left);
    EXPECT_FALSE(root->Expanded());
    Key(Qt::Key_Space);
    EXPECT_EQ(tree.Selected().FirstSelected(), root);
    EXPECT_EQ(Status().left(12), "CoVariance: ");
    EXPECT_NE(Status(), "CoVariance: 0 Correlation: 0 Sum of Squares: 0");
    Key(Qt::Key_End);
    EXPECT_EQ(tree.FocusedShape(), tree.Roots().back());
    Key(Qt::Key_Up);
    Key(Qt::Key_Home);
    EXPECT_EQ(tree.FocusedShape(), root);
    // The node with the focus has its frame: focused and not, the tree looks different.
    const QImage focused = TreeHost()->grab().toImage();
    Control<QPushButton>("Button4")->setFocus();
    QApplication::processEvents();
    EXPECT_NE(TreeHost()->grab().toImage(), focused);
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join('\n').toStdString();
}

TEST_F(WindowTest, TabFollowsTheVisualOrderFromAVisibleFirstFocus)
{
    QWidget* first = QApplication::focusWidget();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->objectName(), "CBData");
    // Drawn with the keyboard's focus frame, as after a Tab.
    QApplication::processEvents();
    EXPECT_TRUE(Form->testAttribute(Qt::WA_KeyboardFocusChange));
    QStringList order;
    auto* commander = Control<TVornCommander>("VornCommander1");
    for (int i = 0; i < 40; ++i) {
        QWidget* w = QApplication::focusWidget();
        const QString name =
            commander->isAncestorOf(w) ? QStringLiteral("toolbar") : w->objectName();
        if (order.isEmpty() || order.back() != name)
            order << name;
        if (name == "Tree1")
            break;
        Key(Qt::Key_Tab);
    }
    EXPECT_EQ(order, QStringList({"CBData", "CB3D", "LBMethod", "Button4", "Button1", "CheckBox2",
                                  "CBViewClusters", "CBCentroid", "CBCenters", "CBColorize",
                                  "toolbar", "Chart1", "Tree1"}));
}

TEST_F(WindowTest, MinimumSizeKeepsEveryControlAndTheChartAndTree)
{
    Form->resize(200, 180);
    QApplication::processEvents();
    const QWidget* panel = Control<QWidget>("Panel1");
    const QWidget* view = Control<QGroupBox>("GroupBox2");
    EXPECT_GE(panel->width(), view->geometry().right() + 1);
    EXPECT_GE(Form->width(), view->geometry().right() + 1);
    EXPECT_GE(ChartHost()->width(), 160);
    EXPECT_GE(ChartHost()->height(), 120);
    EXPECT_GT(TreeHost()->width(), 0);
    EXPECT_GE(TreeHost()->height(), 120);
    EXPECT_EQ(Form->minimumSize(), Form->size());
    // The stored size is above the minimum.
    Form->resize(795, 567);
    QApplication::processEvents();
    EXPECT_EQ(Form->size(), QSize(795, 567));
}

TEST_F(WindowTest, IconAndName)
{
    EXPECT_FALSE(Form->windowIcon().isNull());
    EXPECT_FALSE(ExampleIcon().pixmap(32).isNull());
    EXPECT_EQ(Form->windowTitle(), TExampleApplication::DisplayName);
}

// The letter a caption's "&" marks, lower case.
QChar Accelerator(const QString& Caption)
{
    const int i = Caption.indexOf(QLatin1Char('&'));
    return i >= 0 && i + 1 < Caption.size() ? Caption[i + 1].toLower() : QChar();
}

// How many shown, enabled controls of Dialog Alt+Letter reaches.
int Reached(QWidget* Dialog, QChar Letter)
{
    int n = 0;
    for (QAbstractButton* b : Dialog->findChildren<QAbstractButton*>())
        n += b->isVisible() && b->isEnabled() && Accelerator(b->text()) == Letter;
    for (QLabel* l : Dialog->findChildren<QLabel*>())
        n += l->isVisible() && l->isEnabled() && l->buddy() && Accelerator(l->text()) == Letter;
    return n;
}

TEST_F(WindowTest, ChartEditorClosesWithEnterAndEscapeFromAnyControl)
{
    Form->ClusteringTool1->SetDistance(dmMinkowski);
    Form->ClusteringTool1->SetMethod(cmHierarchical);
    int runs = 0;
    TForm1::EditorRunner() = [&](QDialog& Dialog) {
        auto& editor = static_cast<TChartEditor&>(Dialog);
        ++runs;
        editor.show();
        QApplication::setActiveWindow(&editor);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&editor));
        EXPECT_TRUE(editor.BClose->isDefault());
        EXPECT_FALSE(editor.BAddTool->autoDefault());
        auto* form = editor.ToolForm();
        ASSERT_NE(form, nullptr);
        auto* pages = form->findChild<QTabWidget*>("PageControl1");
        // On every page of the options, whatever it enables, and on the series page: Close has
        // an accelerator, the editor's own buttons' letters reach them alone, and so do Alt+D
        // and Alt+A. (The options' own "B&rush..." and "&Recalculate" share R, as their layout
        // gives them.)
        const auto noClash = [&](const char* Where) {
            QApplication::processEvents();
            EXPECT_FALSE(Accelerator(editor.BClose->text()).isNull()) << Where;
            for (QPushButton* b : {editor.BClose, editor.BAddTool, editor.BDeleteTool}) {
                const QChar c = Accelerator(b->text());
                if (!c.isNull()) {
                    EXPECT_EQ(Reached(&editor, c), 1) << Where << " Alt+" << c.toLatin1();
                }
            }
            EXPECT_LE(Reached(&editor, QLatin1Char('d')), 1) << Where;
            EXPECT_LE(Reached(&editor, QLatin1Char('a')), 1) << Where;
        };
        for (int page = 0; page < pages->count(); ++page) {
            pages->setCurrentIndex(page);
            noClash(pages->tabText(page).toLatin1().constData());
        }
        pages->setCurrentWidget(form->findChild<QWidget*>("TabCalculate"));
        auto* distance = form->findChild<QComboBox*>("CBDistance");
        distance->setCurrentIndex(0);
        emit distance->activated(0); // Lambda off
        noClash("Calculate, Euclidean");
        distance->setCurrentIndex(3);
        emit distance->activated(3);
        noClash("Calculate, Minkowski");
        editor.PageControl->setCurrentWidget(editor.TabSeries);
        noClash("Series");
        EXPECT_EQ(editor.BClose->text(), "&Close");
        editor.PageControl->setCurrentWidget(editor.TabTools);
        QApplication::processEvents();
        // Escape closes from every control that takes the focus, also inside the options.
        std::vector<QWidget*> controls;
        for (QWidget* w : editor.findChildren<QWidget*>())
            if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) &&
                !w->focusProxy())
                controls.push_back(w);
        ASSERT_GT(controls.size(), 8u);
        for (QWidget* w : controls) {
            editor.show();
            QApplication::setActiveWindow(&editor);
            w->setFocus();
            QTest::keyClick(w, Qt::Key_Escape);
            EXPECT_FALSE(editor.isVisible()) << w->objectName().toStdString();
        }
        // Enter on the first focus closes too, and opens no gallery.
        editor.show();
        QApplication::setActiveWindow(&editor);
        editor.BClose->setFocus();
        editor.LBTools->setFocus();
        QTest::keyClick(editor.LBTools, Qt::Key_Return);
        EXPECT_FALSE(editor.isVisible());
        EXPECT_EQ(editor.result(), QDialog::Rejected);
        // Enter in an edit of the options finishes the edit and leaves the editor open.
        editor.show();
        QApplication::setActiveWindow(&editor);
        auto* count = form->findChild<QLineEdit*>("ECount");
        count->setFocus();
        QTest::keyClick(count, Qt::Key_Return);
        EXPECT_TRUE(editor.isVisible());
        count->setText("x");
        QTest::keyClick(count, Qt::Key_Return);
        EXPECT_EQ(Messages, QStringList{"'x' is not a valid integer value"});
        EXPECT_TRUE(editor.isVisible());
        Messages.clear();
        editor.hide();
    };
    Click("Button1");
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join('\n').toStdString();
}

} // namespace
} // namespace vorn::test
