// The widget host: real clicks through Qt reach the tree, and the scroll bar follows the
// tree's settings.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>
#include <QTest>

#include <stdexcept>
#include <string>
#include <vector>

#include "chart/tree/VornTree.h"
#include "chart/widgets/VornTreeWidget.h"
#include "platform/widgets/VornControls.h"
#include "tests/tree/TreeFixture.h"

namespace vorn {
namespace {

// Only the type changes: the tree's client coordinates are used directly as widget coordinates,
// with no offset between them.
QPoint ToQt(const TPoint& P)
{
    return QPoint(P.X, P.Y);
}

// Follows one session in order: a click selects the root, a click on its box expands it, and a
// double click then reaches the child. Each step relies on the state left by the one before.
TEST(TreeWidget, ClicksReachTheTreeAndTheBoxExpands)
{
    TTree tree;
    TTreeNodeShape* root = tree.AddRootNode("Cluster");
    TTreeNodeShape* point = root->AddChildNode("Point");
    TTreeNodeShape* clicked = nullptr;
    tree.OnClickShape = [&](TTreeNodeShape* S, TMouseButton, TShiftState, int, int) {
        clicked = S;
    };
    TVornTreeWidget widget;
    widget.SetTree(&tree);
    widget.resize(261, 200);
    widget.show();
    // An assertion that ends the test, because the size checks and clicks below mean nothing if
    // the window never appears.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    EXPECT_EQ(tree.Width(), 261); // no scroll bar: the client is the whole widget
    EXPECT_EQ(tree.Height(), 200);

    // Brings the node positions up to date before the click point is computed from them.
    tree.Realign();
    QTest::mouseClick(&widget, Qt::LeftButton, {}, ToQt(test::CenterOf(tree, *root)));
    EXPECT_EQ(clicked, root);
    EXPECT_EQ(tree.Selected().FirstSelected(), root);
    EXPECT_TRUE(widget.hasFocus() || !QApplication::focusWindow()); // focus needs an active window

    // Taken after the layout and aimed at the middle of the box, so that the click toggles the
    // node instead of hitting its text.
    const TRect box = tree.CrossBoxRect(*root);
    QTest::mouseClick(&widget, Qt::LeftButton, {},
                      QPoint((box.Left + box.Right) / 2, (box.Top + box.Bottom) / 2));
    EXPECT_TRUE(root->Expanded());
    int doubleClicks = 0;
    tree.OnDblClickShape = [&](TTreeNodeShape*, TMouseButton, TShiftState, int, int) {
        ++doubleClicks;
    };
    // Depends on the expansion above, since the child of a collapsed root is not on display. The
    // handler must run once for the whole double click, and the selection moves from the root to
    // the child.
    QTest::mouseDClick(&widget, Qt::LeftButton, {}, ToQt(test::CenterOf(tree, *point)));
    EXPECT_EQ(doubleClicks, 1);
    EXPECT_EQ(tree.Selected().FirstSelected(), point);

    // Unlike update(), repaint() paints before it returns, so the image can be examined on the
    // next line.
    widget.repaint();
    ASSERT_FALSE(widget.Image().isNull());
    EXPECT_EQ(widget.Image().size(), QSize(261, 200));
}

TEST(TreeWidget, ScrollBarFollowsTheSettingsAndScrollsTheTree)
{
    TTree tree;
    // A fixed, visible bar makes the expected range depend on the 1058 set here and not on how
    // tall 60 nodes turn out to be.
    tree.VertScrollBar().SetAutomatic(false);
    tree.VertScrollBar().SetMax(1058);
    tree.VertScrollBar().SetVisible(true);
    for (int i = 0; i < 60; ++i)
        tree.AddRootNode(std::to_string(i));
    TVornTreeWidget widget;
    widget.SetTree(&tree);
    widget.resize(200, 150);
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    widget.repaint();

    QScrollBar* bar = widget.VertScrollBar();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_LT(tree.Width(), 200); // the bar takes its column
    // Qt's maximum is the last start position, not the end of the content: 1058 - 150 = 908, and a
    // page of 150 starting there ends exactly at 1058.
    EXPECT_EQ(bar->maximum(), 1058 - 150);
    // Both directions are tested with different values: the bar moves the tree to 300, then the
    // tree moves the bar to 120. A missing link would leave the other side at its old value.
    bar->setValue(300);
    EXPECT_EQ(tree.VertOffset(), 300);
    tree.SetVertOffset(120);
    EXPECT_EQ(bar->value(), 120);
}

TEST(TreeWidget, HandlerErrorsAreReportedAndTheTreeOutlivesNothing)
{
    // Held by pointer so that the tree can be freed while the widget is still alive.
    auto tree = std::make_unique<TTree>();
    TTreeNodeShape* root = tree->AddRootNode("root");
    tree->OnClickShape = [](TTreeNodeShape*, TMouseButton, TShiftState, int, int) {
        throw Exception("handler failed");
    };
    TVornTreeWidget widget;
    std::string reported;
    widget.OnException = [&](const std::exception& E) { reported = E.what(); };
    widget.SetTree(tree.get());
    widget.resize(100, 100);
    widget.show();
    tree->Realign();
    // The handler throws inside Qt's event delivery, which exceptions must not cross. The host has
    // to catch it there and pass it to OnException.
    QTest::mouseClick(&widget, Qt::LeftButton, {}, ToQt(test::CenterOf(*tree, *root)));
    EXPECT_EQ(reported, "handler failed");

    tree.reset(); // the host lets go of a freed tree
    EXPECT_EQ(widget.Tree(), nullptr);
    // Painting and clicking without a tree have no result to compare; the test passes if both
    // simply return.
    widget.repaint();
    QTest::mouseClick(&widget, Qt::LeftButton, {}, QPoint(10, 10));
}

// Without its own handler the host reports through the controls' reporter, and an exception of
// no standard type is reported too instead of leaving the event handler.
TEST(TreeWidget, ErrorsWithoutAHandlerGoToTheSharedReporter)
{
    TTree tree;
    TTreeNodeShape* root = tree.AddRootNode("root");
    // Captured by reference, so flipping it between the two clicks changes what the same handler
    // throws.
    bool standard = true;
    tree.OnClickShape = [&](TTreeNodeShape*, TMouseButton, TShiftState, int, int) {
        if (standard)
            throw Exception("handler failed");
        throw 42;
    };
    std::vector<QString> reported;
    // The reporter is shared by the whole program and this one refers to a local vector, so the
    // previous one is kept and put back before the test ends.
    const TExceptionReporter previous = SetExceptionReporter(
        [&](QWidget*, const QString& Message) { reported.push_back(Message); });
    {
        TVornTreeWidget widget;
        widget.SetTree(&tree);
        widget.resize(100, 100);
        widget.show();
        tree.Realign();
        const QPoint at = ToQt(test::CenterOf(tree, *root));
        QTest::mouseClick(&widget, Qt::LeftButton, {}, at);
        standard = false;
        QTest::mouseClick(&widget, Qt::LeftButton, {}, at);
    }
    SetExceptionReporter(previous);
    // The int thrown second carries no text, so a fixed message stands in for it.
    EXPECT_EQ(reported, (std::vector<QString>{"handler failed", "Unknown error"}));
}

TEST(TreeWidget, AHostFreedFirstLeavesNoLinkInTheTree)
{
    TTree tree;
    {
        TVornTreeWidget widget;
        widget.SetTree(&tree);
        // Shows that the link existed, without which the checks for its absence below would prove
        // nothing.
        ASSERT_TRUE(tree.OnScroll);
    }
    EXPECT_FALSE(tree.OnScroll);
    EXPECT_FALSE(tree.OnInvalidate);
    tree.SetVertOffset(10); // would reach the freed host
}

} // namespace
} // namespace vorn
