// Settings of the component: defaults, the page, the scroll bar, scrolling a selection into
// view, and the property stream of the stored settings.
#include <gtest/gtest.h>

#include <string>

#include "chart/tree/VornTree.h"
#include "platform/core/Classes.h"

namespace vorn {
namespace {

// The tree has no nodes and no bounds here, so these are its starting values and not the outcome
// of a layout.
TEST(TreeSettings, Defaults)
{
    TTree tree;
    EXPECT_EQ(tree.AllowPanning(), pmBoth);
    EXPECT_EQ(tree.ScrollMouseButton(), mbRight);
    EXPECT_TRUE(tree.Zoom().Allow());
    EXPECT_EQ(tree.Zoom().Percent(), 100);
    EXPECT_TRUE(tree.VertScrollBar().Automatic());
    EXPECT_EQ(tree.VertScrollBar().Min(), 0);
    EXPECT_EQ(tree.VertScrollBar().Max(), 1000);
    EXPECT_FALSE(tree.VertScrollBar().Visible());
    EXPECT_TRUE(tree.SingleSelection());
    EXPECT_TRUE(tree.ShowRootCross());
    EXPECT_EQ(tree.CrossBox().Size(), 4);
    // A known width goes in first, because the starting one can depend on the machine's printer.
    // The 771 still standing after both throws shows that a refused size changes nothing.
    tree.Page().SetWidth(771);
    EXPECT_THROW(tree.Page().SetWidth(0), Exception);
    EXPECT_THROW(tree.Page().SetHeight(-5), Exception);
    EXPECT_EQ(tree.Page().Width(), 771);
    EXPECT_TRUE(tree.CrossBox().Visible());
    EXPECT_TRUE(tree.Selected().ScrollToView());
    EXPECT_TRUE(tree.DefaultFormat().Border().Visible());
}

TEST(TreeSettings, PageSizeComesFromThePrinterOrTheStoredSize)
{
    TTree tree;
    // This machine may or may not have a printer; either way the size is usable.
    if (tree.Page().UsePrinter()) {
        EXPECT_GT(tree.Page().Width(), 0);
        EXPECT_GT(tree.Page().Height(), 0);
    } else {
        EXPECT_EQ(tree.Page().Width(), TTreePage::DefaultWidth);
        EXPECT_EQ(tree.Page().Height(), TTreePage::DefaultHeight);
    }
    // Taken before the width changes, as its value depends on whether a printer was found. Setting
    // one dimension by hand ends printer mode, and the other dimension has to stay at what the
    // page had until then.
    const int height = tree.Page().Height();
    tree.Page().SetUsePrinter(true);
    tree.Page().SetWidth(771);
    EXPECT_FALSE(tree.Page().UsePrinter());
    EXPECT_EQ(tree.Page().Width(), 771);
    EXPECT_EQ(tree.Page().Height(), height);
    // Printer mode goes back on so that SetHeight is seen to end it by itself, not as a leftover
    // of SetWidth above.
    tree.Page().SetUsePrinter(true);
    tree.Page().SetHeight(1058);
    EXPECT_FALSE(tree.Page().UsePrinter());
    EXPECT_EQ(tree.Page().Height(), 1058);
}

TEST(TreeSettings, AutomaticScrollBarFollowsTheNodesAndIgnoresVisible)
{
    TTree tree;
    tree.SetBounds(100, 100);
    tree.VertScrollBar().SetVisible(true);
    EXPECT_FALSE(tree.VertScrollBar().Visible()); // no effect while Automatic
    // Thirty root nodes are far taller than the 100-pixel view, so the automatic bar has to appear
    // once Realign has laid them out.
    for (int i = 0; i < 30; ++i)
        tree.AddRootNode(std::to_string(i));
    tree.Realign();
    EXPECT_TRUE(tree.VertScrollBar().Visible());
    EXPECT_EQ(tree.VertScrollBar().Max(), tree.Extent().Bottom + 2);
    tree.SetBounds(100, 1000); // now everything fits
    tree.Realign();
    EXPECT_FALSE(tree.VertScrollBar().Visible());

    // From here the bar belongs to the caller: SetVisible and SetMax count, and the tree no longer
    // writes to the bar's settings.
    tree.VertScrollBar().SetAutomatic(false);
    tree.VertScrollBar().SetVisible(false);
    EXPECT_FALSE(tree.VertScrollBar().Visible());
    tree.VertScrollBar().SetMax(1058);
    // An empty tree has a different extent, so a Max still taken from the nodes would change in
    // this Realign; 1058 proves that it is not.
    tree.ClearNodes();
    tree.Realign();
    EXPECT_EQ(tree.VertScrollBar().Max(), 1058); // no longer set by the tree
}

TEST(TreeSettings, SelectingScrollsTheNodeIntoViewAndTheWheelScrolls)
{
    TTree tree;
    tree.SetBounds(100, 60);
    TTreeNodeShape* last = nullptr;
    for (int i = 0; i < 30; ++i)
        last = tree.AddRootNode(std::to_string(i));
    last->SetSelected(true);
    // The least scrolling that shows the node: with this offset its Y1 falls exactly on the lower
    // edge of the 60-pixel view.
    EXPECT_EQ(tree.VertOffset(), last->Y1() - 60);

    tree.Selected().SetScrollToView(false);
    // The first node lies far above the scrolled view, so an unchanged offset can only mean that
    // selecting no longer scrolls.
    tree.Shapes()[0]->SetSelected(true);
    EXPECT_EQ(tree.VertOffset(), last->Y1() - 60);

    // A fixed bar bounds the scrolling too, but never short of the nodes: its range reaches
    // the last shown node, and keeps its own end where that lies further.
    {
        TTree fixed;
        fixed.SetBounds(100, 60);
        fixed.VertScrollBar().SetAutomatic(false);
        fixed.VertScrollBar().SetMax(100);
        TTreeNodeShape* far = nullptr;
        for (int i = 0; i < 30; ++i)
            far = fixed.AddRootNode(std::to_string(i));
        far->SetSelected(true);
        EXPECT_EQ(fixed.VertScrollMax(), far->Y1() + TTreeExplorerAlignChild::Top);
        EXPECT_EQ(fixed.VertOffset(), far->Y1() - 60);
        EXPECT_EQ(fixed.VertScrollBar().Max(), 100); // the stored setting stays
        // With a single short node left the bar's own end of 100 is the further one, so the range
        // falls back to it.
        fixed.ClearNodes();
        fixed.AddRootNode("one");
        fixed.Realign();
        EXPECT_EQ(fixed.VertScrollMax(), 100);
        // Five notches down are meant to overshoot. The offset stops at the range less the view
        // height, 100 - 60 = 40, so the view never runs past the end.
        for (int i = 0; i < 5; ++i)
            fixed.MouseWheel(0, -120, 10, 10);
        EXPECT_EQ(fixed.VertOffset(), 100 - 60);
    }

    const int before = tree.VertOffset();
    EXPECT_TRUE(tree.MouseWheel(0, 120, 10, 10)); // one notch up
    EXPECT_EQ(tree.VertOffset(), before - TCustomTree::WheelStep);
    // More notches than the remaining offset needs, so the loop runs into the top and the offset
    // has to stop at 0 instead of going negative.
    for (int i = 0; i < 20; ++i)
        tree.MouseWheel(0, 120, 10, 10);
    EXPECT_EQ(tree.VertOffset(), 0);
    EXPECT_FALSE(tree.MouseWheel(0, 120, 10, 10)); // nothing left to scroll
}

TEST(TreeSettings, StoredSettingsStreamBackIntoAFreshTree)
{
    // The values differ from a fresh tree's, such as pmNone against pmBoth or 5 against 4, so a
    // setting lost on the way shows up as its default.
    TTree stored;
    stored.SetAllowPanning(pmNone);
    stored.Page().SetWidth(771);
    stored.Page().SetHeight(1058);
    stored.Page().SetUsePrinter(false);
    // Automatic goes off before Visible is set, because an automatic bar ignores SetVisible.
    stored.VertScrollBar().SetAutomatic(false);
    stored.VertScrollBar().SetMax(1058);
    stored.VertScrollBar().SetVisible(true);
    stored.Zoom().SetAllow(false);
    stored.DefaultFormat().Border().SetVisible(false);
    stored.CrossBox().SetSize(5);
    const std::string text = WriteProperties(stored);

    TTree tree;
    ReadProperties(tree, text);
    EXPECT_EQ(tree.AllowPanning(), pmNone);
    EXPECT_EQ(tree.Page().Width(), 771);
    EXPECT_EQ(tree.Page().Height(), 1058);
    EXPECT_FALSE(tree.Page().UsePrinter());
    EXPECT_FALSE(tree.VertScrollBar().Automatic());
    EXPECT_EQ(tree.VertScrollBar().Max(), 1058);
    // The fresh tree starts with an automatic bar, which stays hidden without nodes, so this also
    // depends on Automatic having been read back as false.
    EXPECT_TRUE(tree.VertScrollBar().Visible());
    EXPECT_FALSE(tree.Zoom().Allow());
    EXPECT_FALSE(tree.DefaultFormat().Border().Visible());
    EXPECT_EQ(tree.CrossBox().Size(), 5);
    // Writing the copy again must give the same text, which also covers stored properties that
    // have no check of their own above.
    EXPECT_EQ(WriteProperties(tree), text);
}

TEST(TreeSettings, BadValuesAreRefusedAndKept)
{
    TTree tree;
    // One value just below the allowed range and one just above it; the size of 4 has to survive
    // both.
    EXPECT_THROW(tree.CrossBox().SetSize(0), Exception);
    EXPECT_THROW(tree.CrossBox().SetSize(TTreeCrossBox::MaxSize + 1), Exception);
    EXPECT_EQ(tree.CrossBox().Size(), 4);
    tree.Page().SetWidth(771);
    EXPECT_THROW(tree.Page().SetWidth(0), Exception);
    EXPECT_THROW(tree.Page().SetHeight(-5), Exception);
    EXPECT_EQ(tree.Page().Width(), 771);
    // A child needs a tree to belong to, so the call throws, and the count of 0 shows that no
    // half-added child stays behind.
    TTreeNodeShape node; // part of no tree
    EXPECT_THROW(node.AddChildNode("x"), Exception);
    EXPECT_EQ(node.Count(), 0);
}

} // namespace
} // namespace vorn
