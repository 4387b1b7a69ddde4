// The outline layout: indent 19 + margin 5 per level, 1-pixel gaps, top 2, roots stacked
// under the previous root's shown subtree, room for the expand boxes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chart/tree/VornTree.h"

namespace vorn {
namespace {

constexpr int RootLeftWithBoxes = 5 + 2 * 4 + 4; // margin + box (size 4) + gap

TEST(TreeLayout, SmallTreePlacesEveryNode)
{
    //  R1 (expanded)
    //    A (expanded)
    //      A1
    //      A2
    //    B
    //  R2 (collapsed)
    //    C            hidden
    //  R3
    TTree tree;
    TTreeNodeShape* r1 = tree.AddRootNode("R1");
    TTreeNodeShape* a = r1->AddChildNode("A");
    TTreeNodeShape* a1 = a->AddChildNode("A1 with a longer text");
    TTreeNodeShape* a2 = a->AddChildNode("A2");
    TTreeNodeShape* b = r1->AddChildNode("B");
    TTreeNodeShape* r2 = tree.AddRootNode("R2");
    TTreeNodeShape* c = r2->AddChildNode("C");
    TTreeNodeShape* r3 = tree.AddRootNode("R3");
    a->SetExpanded(true);
    r1->SetExpanded(true);
    tree.Realign();

    const int step = r1->Height() + 1; // every node has the same font, so the same height
    ASSERT_GT(r1->Height(), 0);
    struct TRow {
        TTreeNodeShape* Node;
        int Level;
        int Row;
    };
    const std::vector<TRow> rows = {{r1, 0, 0}, {a, 1, 1},  {a1, 2, 2}, {a2, 2, 3},
                                    {b, 1, 4},  {r2, 0, 5}, {r3, 0, 6}};
    for (const TRow& r : rows) {
        SCOPED_TRACE(r.Node->Text());
        EXPECT_EQ(r.Node->X0(), RootLeftWithBoxes + 24 * r.Level);
        EXPECT_EQ(r.Node->Y0(), 2 + r.Row * step);
        EXPECT_EQ(r.Node->Y1(), r.Node->Y0() + r1->Height());
        EXPECT_TRUE(r.Node->Visible());
    }
    EXPECT_FALSE(c->Visible());
    EXPECT_GT(a1->Width(), a2->Width()); // AutoSize follows the text
    EXPECT_EQ(tree.Extent().Bottom, r3->Y1());
}

TEST(TreeLayout, CollapsedRootsStackAndExpandingOneShiftsTheRest)
{
    TTree tree;
    std::vector<TTreeNodeShape*> roots;
    for (int i = 0; i < 4; ++i)
        roots.push_back(tree.AddRootNode("root " + std::to_string(i)));
    roots[1]->AddChildNode("x");
    TTreeNodeShape* y = roots[1]->AddChildNode("y");
    y->AddChildNode("y1"); // y stays collapsed: y1 takes no room
    tree.Realign();
    const int h = roots[0]->Height();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(roots[i]->Y0(), 2 + i * (h + 1)) << i;

    roots[1]->SetExpanded(true); // relayouts at once
    EXPECT_FALSE(tree.LayoutDirty());
    EXPECT_EQ(roots[1]->Y0(), 2 + (h + 1));
    EXPECT_EQ(roots[1]->Children()[0]->Y0(), roots[1]->Y1() + 1);
    EXPECT_EQ(y->Y0(), roots[1]->Children()[0]->Y1() + 1);
    EXPECT_EQ(roots[2]->Y0(), 2 + 2 * (h + 1) + 2 * (h + 1)); // down by the two shown children
    EXPECT_EQ(roots[3]->Y0(), roots[2]->Y1() + 1);

    roots[1]->SetExpanded(false);
    EXPECT_EQ(roots[2]->Y0(), 2 + 2 * (h + 1));
}

TEST(TreeLayout, RootMarginLeavesRoomForBoxesOnlyWhenARootShowsOne)
{
    struct TCase {
        const char* Name;
        bool RootHasChild;
        bool ShowRootCross;
        TTreeShowCross RootCross;
        int ExpectedLeft;
    };
    const TCase cases[] = {
        {"no children", false, true, scAuto, 5},
        {"children", true, true, scAuto, RootLeftWithBoxes},
        {"root boxes hidden", true, false, scAuto, 5},
        {"box forced", false, true, scAlways, RootLeftWithBoxes},
        {"box suppressed", true, true, scNever, 5},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTree tree;
        tree.SetShowRootCross(c.ShowRootCross);
        TTreeNodeShape* a = tree.AddRootNode("a");
        TTreeNodeShape* b = tree.AddRootNode("b");
        a->SetShowCross(c.RootCross);
        if (c.RootHasChild)
            a->AddChildNode("child");
        tree.Realign();
        EXPECT_EQ(a->X0(), c.ExpectedLeft);
        EXPECT_EQ(b->X0(), c.ExpectedLeft);
        EXPECT_EQ(tree.ShowsCross(*a), c.ExpectedLeft != 5);
        if (tree.ShowsCross(*a)) {
            const TRect box = tree.CrossBoxRect(*a);
            EXPECT_GE(box.Left, 5);
            EXPECT_LT(box.Right, a->X0());
        }
    }
}

TEST(TreeLayout, NodesOffAutomaticPositionKeepTheirEdge)
{
    TTree tree;
    TTreeNodeShape* a = tree.AddRootNode("a");
    TTreeNodeShape* b = tree.AddRootNode("b");
    TTreeNodeShape* c = tree.AddRootNode("c");
    b->AutoPosition().SetTop(false);
    b->AutoPosition().SetLeft(false);
    b->SetY0(100);
    b->SetX0(60);
    tree.Realign();
    EXPECT_EQ(a->Y0(), 2);
    EXPECT_EQ(b->Y0(), 100);
    EXPECT_EQ(b->X0(), 60);
    EXPECT_EQ(c->Y0(), b->Y1() + 1); // the next one continues below it
    EXPECT_EQ(c->X0(), 60);          // a root's left edge is the previous root's
}

TEST(TreeLayout, DeepChainExpandsAndLaysOut)
{
    // A merge tree can be as deep as it has points.
    TTree tree;
    TTreeNodeShape* n = tree.AddRootNode("0");
    TTreeNodeShape* root = n;
    for (int i = 1; i < 20000; ++i)
        n = n->AddChildNode(std::to_string(i));
    for (TTreeNodeShape* p = n->Parent(); p; p = p->Parent()) // from the bottom up
        p->SetExpanded(true);
    EXPECT_TRUE(n->Visible());
    EXPECT_EQ(n->X0() - root->X0(), 19999 * 24);
    EXPECT_EQ(n->Y0(), 2 + 19999 * (root->Height() + 1));
}

} // namespace
} // namespace vorn
