// Children made into an open node after the layout: those below every shown row are placed
// alone, the others relayout the whole tree; either way every node ends where the whole
// layout puts it.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "chart/tree/VornTree.h"

namespace vorn {
namespace {

using TPlaces = std::vector<std::tuple<int, int, int, bool>>;

TPlaces Places(const TCustomTree& Tree)
{
    TPlaces places;
    for (const auto& n : Tree.Shapes())
        places.emplace_back(n->X0(), n->Y0(), n->Y1(), n->Visible());
    return places;
}

// Two roots, the first with an open child of its own; Target names the node children are
// added to: the last root (0, below every row), the open child of the first root (1, above the
// second root) or the second root's last child opened (2, below every row, one level down).
struct TAppendCase {
    const char* Name;
    int Target;
};

class TreeAppend : public ::testing::TestWithParam<TAppendCase> {};

TEST_P(TreeAppend, ChildrenMadeAfterTheLayoutEndWhereTheWholeLayoutPutsThem)
{
    TTree tree(nullptr);
    tree.SetBounds(200, 300);
    TTreeNodeShape* first = tree.AddRootNode("first");
    TTreeNodeShape* inner = first->AddChildNode("inner");
    inner->AddChildNode("inner 0");
    first->AddChildNode("after inner");
    inner->SetExpanded(true);
    first->SetExpanded(true);
    TTreeNodeShape* second = tree.AddRootNode("second");
    second->AddChildNode("second 0");
    TTreeNodeShape* last = second->AddChildNode("second 1");
    last->AddChildNode("last 0");
    second->SetExpanded(true);
    last->SetExpanded(true);
    TTreeNodeShape* target = GetParam().Target == 0   ? second
                             : GetParam().Target == 1 ? inner
                                                      : last;

    for (int slice = 0; slice < 4; ++slice) {
        tree.Render(200, 300);
        for (int i = 0; i < 5; ++i)
            target->AddChildNode("new " + std::to_string(slice) + "." + std::to_string(i));
        tree.Realign();
        const TPlaces placed = Places(tree);
        const TRect extent = tree.Extent();
        tree.InvalidateLayout();
        tree.Realign();
        ASSERT_EQ(placed, Places(tree)) << slice;
        EXPECT_EQ(extent.Top, tree.Extent().Top);
        EXPECT_EQ(extent.Bottom, tree.Extent().Bottom);
        EXPECT_EQ(extent.Left, tree.Extent().Left);
    }
    // The rows a hit test and painting use are the new ones too.
    const TTreeNodeShape& newest = *target->Children().back();
    tree.Render(200, 300);
    tree.ScrollIntoView(newest);
    const TPoint p = tree.TreeToClient(newest.X0() + 1, newest.Y0() + 1);
    const TPoint back = tree.ClientToTree(p.X, p.Y);
    EXPECT_EQ(tree.ShapeAt(back.X, back.Y), &newest);
}

INSTANTIATE_TEST_SUITE_P(Targets, TreeAppend,
                         ::testing::Values(TAppendCase{"LastRoot", 0},
                                           TAppendCase{"AboveALaterRoot", 1},
                                           TAppendCase{"DeepLastNode", 2}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST(TreeAppendMore, ANodeWithChildrenMarkedPendingFillsAgainWhenItOpens)
{
    TTree tree(nullptr);
    int fills = 0;
    tree.OnFillChildren = [&fills](TTreeNodeShape* Node) {
        ++fills;
        Node->AddChildNode("more");
    };
    TTreeNodeShape* root = tree.AddRootNode("root");
    root->AddChildNode("made");
    root->SetChildrenPending(true);
    EXPECT_TRUE(root->ChildrenPending());
    root->SetExpanded(true);
    EXPECT_EQ(fills, 1);
    EXPECT_FALSE(root->ChildrenPending());
    ASSERT_EQ(root->Count(), 2);
    EXPECT_EQ(root->Children()[1]->Text(), "more");
    EXPECT_TRUE(root->Children()[1]->Visible());
}

} // namespace
} // namespace vorn
