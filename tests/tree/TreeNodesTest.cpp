// The node model: lists, adding, clearing, the shared border, visibility and Data.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "chart/tree/VornTree.h"
#include "tests/tree/TreeFixture.h"

namespace vorn {
namespace {

TEST(TreeNodes, AddingRecordsParentsListsConnectionsAndInitialPositions)
{
    TTree tree;
    std::vector<TTreeNodeShape*> created;
    // Called once per node made, for roots and children alike; the last check compares its order
    // with the order of the Add calls.
    tree.OnNewShape = [&](TTreeNodeShape* s) { created.push_back(s); };

    TTreeNodeShape* root = tree.AddRootNode("root");
    root->SetX0(30); // the child starts from its parent's current X0
    TTreeNodeShape* child = root->AddChildNode("child");
    TTreeNodeShape* grandchild = child->AddChildNode("grandchild");
    TTreeNodeShape* root2 = tree.AddRootNode("second");

    // No Realign has run, so these are the starting positions, not the outline's. Each child
    // starts 19 right of its parent and the first child one below it: 30, then 49, then 68. A new
    // root starts at 0 whatever the earlier root's X0 is.
    EXPECT_EQ(root->X0(), 30);
    EXPECT_EQ(root->Y0(), 0);
    EXPECT_EQ(child->X0(), 30 + 19);
    EXPECT_EQ(child->Y0(), 1);
    EXPECT_EQ(grandchild->X0(), 30 + 19 + 19);
    EXPECT_EQ(root2->X0(), 0);
    EXPECT_EQ(child->Text(), "child");

    ASSERT_EQ(tree.Shapes().size(), 4u);
    EXPECT_EQ(tree.Shapes()[2].get(), grandchild); // creation order
    EXPECT_EQ(tree.Roots(), (std::vector<TTreeNodeShape*>{root, root2}));
    EXPECT_EQ(child->Parent(), root);
    EXPECT_EQ(root->Children(), std::vector<TTreeNodeShape*>{child});
    EXPECT_EQ(grandchild->Level(), 2);
    // One connection per parent and child pair, in the order the children were made: four nodes,
    // two of them roots, leave two. Roots have none.
    ASSERT_EQ(tree.Connections().size(), 2u);
    EXPECT_EQ(tree.Connections()[0]->FromShape(), root);
    EXPECT_EQ(tree.Connections()[0]->ToShape(), child);
    EXPECT_EQ(tree.Connections()[1]->FromShape(), child);
    EXPECT_EQ(created, (std::vector<TTreeNodeShape*>{root, child, grandchild, root2}));
}

// A node shows only when every ancestor is expanded. Expanded is each node's own state and
// survives the closing of a node above it, so opening the root again brings the deeper levels
// back.
TEST(TreeNodes, NewNodesAreCollapsedAndChildrenOfCollapsedNodesHidden)
{
    TTree tree;
    TTreeNodeShape* root = tree.AddRootNode("root");
    TTreeNodeShape* a = root->AddChildNode("a");
    TTreeNodeShape* a1 = a->AddChildNode("a1");
    EXPECT_FALSE(root->Expanded());
    EXPECT_TRUE(root->Visible());
    EXPECT_FALSE(a->Visible());

    a->SetExpanded(true); // its parent is still collapsed
    EXPECT_FALSE(a1->Visible());
    root->SetExpanded(true);
    EXPECT_TRUE(a->Visible());
    EXPECT_TRUE(a1->Visible());
    // A child added to an expanded parent that is itself hidden stays hidden.
    root->SetExpanded(false);
    // The node a is still expanded here and only the root is closed, so looking at the direct
    // parent alone would wrongly show a2.
    TTreeNodeShape* a2 = a->AddChildNode("a2");
    EXPECT_FALSE(a1->Visible());
    EXPECT_FALSE(a2->Visible());
    root->SetExpanded(true);
    EXPECT_TRUE(a2->Visible());
}

TEST(TreeNodes, RootRepaintsAndChildDoesNot)
{
    TTree tree;
    TTreeNodeShape* root = tree.AddRootNode("root");
    tree.Render(100, 100);
    // Render clears the repaint mark. Without this check a mark left over from adding the root
    // could be taken for the child's.
    ASSERT_FALSE(tree.NeedsRepaint());
    // The root is still collapsed, so the new child is hidden; only this case is covered, not a
    // child added in view.
    root->AddChildNode("child");
    EXPECT_FALSE(tree.NeedsRepaint());
    tree.AddRootNode("second");
    EXPECT_TRUE(tree.NeedsRepaint());
}

TEST(TreeNodes, ClearNodesEmptiesEverythingQuietlyAndRepaints)
{
    TTree tree;
    EXPECT_EQ(tree.Selected().FirstSelected(), nullptr);
    for (int i = 0; i < 150; ++i)
        tree.AddRootNode(std::to_string(i))->AddChildNode("c");
    // Shapes are in creation order, each root followed by its child, so index 4 is the third root,
    // "2".
    tree.Shapes()[4]->SetSelected(true);
    ASSERT_NE(tree.Selected().FirstSelected(), nullptr);
    // Offsets other than zero, so that the zeros checked after clearing come from ClearNodes.
    tree.SetOffsets(7, 9);
    int unselected = 0;
    // Attached after the selection was made, so it counts only what ClearNodes raises: the
    // selection is dropped without an event.
    tree.OnUnSelectShape = [&](TTreeNodeShape*) { ++unselected; };
    // Clears the repaint mark, so the one found at the end was set by ClearNodes.
    tree.Render(100, 100);

    tree.ClearNodes();

    EXPECT_EQ(tree.Selected().FirstSelected(), nullptr);
    EXPECT_EQ(tree.Selected().Count(), 0);
    EXPECT_EQ(unselected, 0);
    EXPECT_TRUE(tree.Shapes().empty());
    EXPECT_TRUE(tree.Roots().empty());
    EXPECT_TRUE(tree.Connections().empty());
    // Emptying a vector keeps its storage, so the empty lists above say nothing of capacity;
    // ClearNodes has to bring it back to the initial size as well.
    EXPECT_EQ(tree.Shapes().capacity(), TCustomTree::InitialCapacity);
    EXPECT_EQ(tree.Roots().capacity(), TCustomTree::InitialCapacity);
    EXPECT_EQ(tree.Connections().capacity(), TCustomTree::InitialCapacity);
    EXPECT_EQ(tree.HorizOffset(), 0);
    EXPECT_EQ(tree.VertOffset(), 0);
    EXPECT_FALSE(tree.Clearing());
    EXPECT_TRUE(tree.AutoRepaint());
    EXPECT_TRUE(tree.NeedsRepaint());
}

// ClearNodes resets the scroll offset while the clearing mark is on, and that raises OnScroll. A
// handler that throws there must not leave the tree marked as clearing, its redraw state changed
// or its lists half emptied.
TEST(TreeNodes, ClearNodesEndsTheClearingMarkAndRepaintsWhenAStepFails)
{
    TTree tree;
    for (int i = 0; i < 150; ++i)
        tree.AddRootNode("a")->AddChildNode("b");
    // False is not the default, so a ClearNodes that simply switched AutoRepaint on at its end
    // would fail the check below.
    tree.SetAutoRepaint(false); // the caller's redraw state comes back
    tree.Render(50, 50);
    // The offset must differ from zero or the reset would have nothing to scroll, and it is set
    // before the handler is attached, since the handler throws on every call.
    tree.SetVertOffset(30);
    bool clearingSeen = false;
    tree.OnScroll = [&](TCustomVornPanelExtended*) {
        clearingSeen = tree.Clearing();
        throw std::runtime_error("scroll handler failed");
    };

    EXPECT_THROW(tree.ClearNodes(), std::runtime_error);

    // Also proves that the handler ran, so the exception came from the middle of the clearing.
    EXPECT_TRUE(clearingSeen);
    EXPECT_FALSE(tree.Clearing());
    EXPECT_FALSE(tree.AutoRepaint());
    EXPECT_TRUE(tree.NeedsRepaint());
    EXPECT_TRUE(tree.Shapes().empty());
    EXPECT_EQ(tree.Selected().FirstSelected(), nullptr);
    EXPECT_EQ(tree.Shapes().capacity(), TCustomTree::InitialCapacity);
    EXPECT_EQ(tree.Connections().capacity(), TCustomTree::InitialCapacity);
}

TEST(TreeNodes, BorderIsSharedUntilANodeTouchesItsOwn)
{
    TTree tree;
    TTreeNodeShape* a = tree.AddRootNode("a");
    TTreeNodeShape* b = tree.AddRootNode("b");
    // The const overload of Border() returns the shared pen; the same call through a non-const
    // node makes a copy. Code that only reads should go through a const reference or
    // CurrentBorder().
    const TTreeNodeShape& constA = *a;

    EXPECT_EQ(&constA.Border(), &tree.DefaultFormat().Border()); // reading const: no copy
    tree.Render(100, 100);                                       // painting: no copy
    EXPECT_FALSE(a->HasOwnBorder());

    tree.DefaultFormat().Border().SetColor(clRed);
    TChartPen& own = b->Border(); // first read: b's own copy of the shared pen
    EXPECT_TRUE(b->HasOwnBorder());
    EXPECT_NE(&own, &tree.DefaultFormat().Border());
    EXPECT_EQ(own.Color(), clRed);

    tree.DefaultFormat().Border().SetVisible(false);
    EXPECT_FALSE(a->CurrentBorder().Visible()); // still shared
    // The copy was taken while the shared pen was visible, and later changes to the shared pen
    // don't reach it.
    EXPECT_TRUE(b->CurrentBorder().Visible());  // has its own
    own.SetColor(clBlue);
    EXPECT_EQ(tree.DefaultFormat().Border().Color(), clRed);

    // Assigning a pen that differs only in visibility still repaints.
    tree.DefaultFormat().Border().SetVisible(true);
    tree.Render(100, 100);
    // A copy equal to the shared pen in all but visibility, so the repaint can come from that
    // difference alone.
    TChartPen hidden;
    hidden.Assign(tree.DefaultFormat().Border());
    hidden.SetVisible(false);
    tree.DefaultFormat().Border().Assign(hidden);
    EXPECT_FALSE(a->CurrentBorder().Visible());
    EXPECT_TRUE(tree.NeedsRepaint());
}

TEST(TreeNodes, FontBrushAndConnectionPenAreTheDefaultFormatsAsTheNodeWasMade)
{
    // The node a is made before the default format changes and keeps the old style; b and c, made
    // after, take the new one.
    TTree tree;
    TTreeNodeShape* a = tree.AddRootNode("a");
    tree.DefaultFormat().Font().SetSize(14);
    tree.DefaultFormat().Brush().SetColor(clYellow);
    tree.DefaultFormat().Connection().Border().SetColor(clRed);
    TTreeNodeShape* b = a->AddChildNode("b");
    TTreeNodeShape* c = a->AddChildNode("c");
    // Read through const references, as the non-const Font() and Brush() would give each node its
    // own copy and break the sharing checked below.
    const TTreeNodeShape &constA = *a, &constB = *b, &constC = *c;
    a->SetExpanded(true);
    tree.Render(200, 200);

    // A later change of the default format restyles only the nodes made after it.
    EXPECT_EQ(constA.Font().Size(), TFont::DefaultSize);
    EXPECT_EQ(constA.Brush().Color(), clWhite);
    EXPECT_EQ(constB.Font().Size(), 14);
    EXPECT_EQ(constB.Brush().Color(), clYellow);
    EXPECT_GT(b->Height(), a->Height());
    EXPECT_EQ(&constB.Font(), &constC.Font()); // shared, not copied
    const TTreeConnection& toB = *tree.Connections()[0];
    EXPECT_EQ(toB.Border().Color(), clRed);
    EXPECT_FALSE(toB.HasOwnBorder());

    // The mutable accessors give a node or connection its own copy, which repaints and
    // relayouts as it changes, and leaves the others as they are.
    TFont& own = a->Font();
    EXPECT_NE(&own, &constB.Font());
    EXPECT_EQ(own.Size(), TFont::DefaultSize);
    // Taking the copy changes nothing on screen, so only the SetSize that follows asks for a
    // repaint.
    EXPECT_FALSE(tree.NeedsRepaint());
    own.SetSize(20);
    EXPECT_TRUE(tree.NeedsRepaint());
    tree.Render(200, 200);
    EXPECT_GT(a->Height(), b->Height());
    EXPECT_EQ(constB.Font().Size(), 14);
    c->Brush().SetColor(clLime);
    EXPECT_TRUE(tree.NeedsRepaint());
    EXPECT_EQ(constB.Brush().Color(), clYellow);
    tree.Render(200, 200);
    // The second connection, from a to c, gets its own pen here; the first still reads the shared
    // red one.
    tree.Connections()[1]->Border().SetColor(clBlue);
    EXPECT_TRUE(tree.NeedsRepaint());
    EXPECT_EQ(toB.Border().Color(), clRed);

    // An event set and then emptied holds nothing.
    b->OnClick = [](TTreeNodeShape*, TMouseButton, TShiftState, int, int) {};
    EXPECT_TRUE(b->OnClick);
    b->OnClick = TClickShapeEvent();
    EXPECT_FALSE(b->OnClick);
}

TEST(TreeNodes, DataIsKeptWithItsTypeAndNeverFreed)
{
    struct TPayload {
        int Value = 42;
    } payload;
    // A distinct type with no relation to TPayload: Data checks the type asked for against the one
    // stored and answers null on a mismatch.
    struct TOther {};
    TTree tree;
    TTreeNodeShape* n = tree.AddRootNode("n");
    EXPECT_FALSE(n->HasData());
    EXPECT_EQ(n->Data<TPayload>(), nullptr);
    n->SetData(&payload);
    EXPECT_TRUE(n->HasData());
    EXPECT_EQ(n->Data<TPayload>(), &payload);
    EXPECT_EQ(n->Data<TOther>(), nullptr); // asked as another type: nothing
    const TPayload* readOnly = &payload;
    n->SetData(readOnly); // a const reference goes in as it is
    EXPECT_EQ(n->Data<TPayload>(), readOnly);
    n->ClearData();
    EXPECT_EQ(n->Data<TPayload>(), nullptr);
    n->SetData(&payload);
    tree.ClearNodes(); // the payload lives on the stack: freeing it would crash
    EXPECT_EQ(payload.Value, 42);
}

TEST(TreeNodes, NodeAndConnectionClassesMakeTheNewObjects)
{
    struct TMyNode : TTreeNodeShape {
        int Marker = 7;
    };
    TTree tree;
    tree.DefaultFormat().SetNodeClass([] { return std::make_unique<TMyNode>(); });
    // Set before the child is added, as a connection takes its pen when it is made.
    tree.DefaultFormat().Connection().Border().SetColor(clRed);
    TTreeNodeShape* n = tree.AddRootNode("n");
    n->AddChildNode("c");
    ASSERT_NE(dynamic_cast<TMyNode*>(n), nullptr);
    EXPECT_EQ(tree.Connections()[0]->Border().Color(), clRed); // from the template

    // A node class that returns null makes AddRootNode throw before the lists change: the count
    // stays at 2, n and its child.
    tree.DefaultFormat().SetNodeClass([] { return std::unique_ptr<TTreeNodeShape>(); });
    EXPECT_THROW(tree.AddRootNode("x"), Exception);
    EXPECT_EQ(tree.Shapes().size(), 2u);
}

TEST(TreeNodes, SingleSelectionKeepsAtMostOneNode)
{
    TTree tree;
    TTreeNodeShape* a = tree.AddRootNode("a");
    TTreeNodeShape* b = tree.AddRootNode("b");
    std::vector<std::string> events;
    tree.OnSelectShape = [&](TTreeNodeShape* s) { events.push_back("+" + s->Text()); };
    tree.OnUnSelectShape = [&](TTreeNodeShape* s) { events.push_back("-" + s->Text()); };
    a->SetSelected(true);
    b->SetSelected(true);
    EXPECT_FALSE(a->Selected());
    EXPECT_EQ(tree.Selected().FirstSelected(), b);
    // The old node is unselected before the new one is selected, so a handler never sees two
    // selected in single mode.
    EXPECT_EQ(events, (std::vector<std::string>{"+a", "-a", "+b"}));

    tree.SetSingleSelection(false);
    a->SetSelected(true);
    EXPECT_EQ(tree.Selected().Count(), 2);
    // Earliest means selected first, not made first: b was selected before a, so b stays although
    // a is the older node.
    tree.SetSingleSelection(true); // keeps the earliest
    EXPECT_EQ(tree.Selected().List(), std::vector<TTreeNodeShape*>{b});
}

} // namespace
} // namespace vorn
