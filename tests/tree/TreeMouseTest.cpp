// Presses on the component: what each button does over a node, a box, a connection and the
// background, and the order of the events.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "chart/tree/VornTree.h"
#include "tests/tree/TreeFixture.h"

namespace vorn {
namespace {

using test::PressOn;
using test::PressOnBackground;
using test::PressOnBox;

// Feeds presses, moves and double clicks to a small tree and checks what comes back: events,
// selection, expansion, offsets and zoom. The fixture's handlers append to Log as they fire, so
// comparing the whole vector checks both which events came and in what order. Tests that need a
// prepared selection make it with a press and then clear Log. Tests that are not about focus call
// FocusChanged(true) first, which keeps the "focus" entry out of Log. Inside is a half-open test,
// so the Right and Bottom edges lie outside.
bool Inside(const TRect& R, int X, int Y)
{
    return X >= R.Left && X < R.Right && Y >= R.Top && Y < R.Bottom;
}

// Two roots, the first with two children; every event is logged with the selection as the
// handler saw it.
class TreeMouse : public ::testing::Test {
protected:
    // Both roots start collapsed, so A and B are hidden until a test expands R1.
    void SetUp() override
    {
        R1 = Tree.AddRootNode("R1");
        A = R1->AddChildNode("A");
        B = R1->AddChildNode("B");
        R2 = Tree.AddRootNode("R2");
        // Plays the host window: the focus is granted at once, so a second press finds the tree
        // focused and logs no further "focus".
        Tree.RequestFocus = [this] {
            Log.push_back("focus");
            Tree.FocusChanged(true);
        };
        // The selection is read while the handler runs, so the entry shows whether the event came
        // before or after the selection changed.
        Tree.OnClickShape = [this](TTreeNodeShape* S, TMouseButton Button, TShiftState, int, int) {
            Log.push_back("shape " + S->Text() + Btn(Button) + " sel=" + SelectedText());
        };
        Tree.OnClickBackground = [this](TCustomTree* S, TMouseButton Button, TShiftState, int,
                                        int) {
            EXPECT_EQ(S, &Tree);
            Log.push_back("background" + Btn(Button) + " sel=" + SelectedText());
        };
        Tree.OnSelectShape = [this](TTreeNodeShape* S) { Log.push_back("select " + S->Text()); };
    }

    static std::string Btn(TMouseButton B) { return B == mbLeft ? " left" : " right"; }
    std::string SelectedText() const
    {
        const TTreeNodeShape* s = Tree.Selected().FirstSelected();
        return s ? s->Text() : "none";
    }

    // The tree owns the nodes. The pointers below are borrowed and dangle once ClearNodes has run.
    TTree Tree;
    TTreeNodeShape* R1 = nullptr;
    TTreeNodeShape* A = nullptr;
    TTreeNodeShape* B = nullptr;
    TTreeNodeShape* R2 = nullptr;
    std::vector<std::string> Log;
};

TEST_F(TreeMouse, LeftPressOnANodeFiresClickBeforeSelectingAndTakesTheFocus)
{
    R2->OnClick = [this](TTreeNodeShape* S, TMouseButton, TShiftState, int, int) {
        Log.push_back("own click " + S->Text());
    };
    PressOn(Tree, *R2);
    // The tree-wide handler runs first, still with nothing selected, then the node's own OnClick,
    // and the select event comes last.
    EXPECT_EQ(Log, (std::vector<std::string>{"focus", "shape R2 left sel=none", "own click R2",
                                             "select R2"}));
    EXPECT_EQ(Tree.Selected().FirstSelected(), R2);

    Log.clear();
    PressOn(Tree, *R2); // already selected, already focused: no select event
    EXPECT_EQ(Log, (std::vector<std::string>{"shape R2 left sel=R2", "own click R2"}));
}

TEST_F(TreeMouse, LeftPressOnTheBackgroundClearsTheSelectionBeforeTheEvent)
{
    PressOn(Tree, *R1);
    Log.clear();
    PressOnBackground(Tree);
    // R1 is unselected here too, but the fixture sets no OnUnSelectShape, so only the background
    // entry appears.
    EXPECT_EQ(Log, std::vector<std::string>{"background left sel=none"});
    EXPECT_EQ(Tree.Selected().FirstSelected(), nullptr);
}

TEST_F(TreeMouse, RightPressOnANodeFiresBothEventsAndKeepsTheSelection)
{
    R2->OnClick = [this](TTreeNodeShape*, TMouseButton, TShiftState, int, int) {
        Log.push_back("own click"); // a left click only
    };
    PressOn(Tree, *R1);
    Log.clear();
    PressOn(Tree, *R2, mbRight);
    // One right press reports the node and then the background, and R1 is still selected in both.
    EXPECT_EQ(Log, (std::vector<std::string>{"shape R2 right sel=R1", "background right sel=R1"}));
    EXPECT_EQ(Tree.Selected().FirstSelected(), R1);

    Log.clear();
    PressOnBackground(Tree, mbRight); // a right press on nothing clears nothing either
    EXPECT_EQ(Log, std::vector<std::string>{"background right sel=R1"});
}

TEST_F(TreeMouse, ExpandBoxTogglesWithoutAClickEvent)
{
    // With the focus already taken, an empty Log below proves that neither a click nor a select
    // event fired.
    Tree.FocusChanged(true);
    ASSERT_TRUE(Tree.ShowsCross(*R1));
    EXPECT_FALSE(Tree.ShowsCross(*R2));
    PressOnBox(Tree, *R1);
    EXPECT_TRUE(R1->Expanded());
    EXPECT_TRUE(Log.empty());
    PressOnBox(Tree, *R1);
    EXPECT_FALSE(R1->Expanded());
    EXPECT_TRUE(Log.empty());
}

TEST_F(TreeMouse, ChildrenOfACollapsedNodeCannotBeHit)
{
    Tree.FocusChanged(true);
    R1->SetExpanded(true);
    Tree.Realign();
    // Taken while A is shown, because the point is needed after the collapse.
    const TPoint where = test::CenterOf(Tree, *A);
    R1->SetExpanded(false); // A keeps its last position but is hidden
    EXPECT_TRUE(Inside(A->Bounds(), where.X, where.Y));
    // R2 has moved up into A's old row. The point still misses it because A is indented, so its
    // centre lies to the right of R2.
    EXPECT_EQ(Tree.ShapeAt(where.X, where.Y), nullptr);

    // No MouseUp follows: the click event and the change of selection already happen on MouseDown.
    Tree.MouseDown(mbLeft, 0, where.X, where.Y);
    EXPECT_EQ(Tree.Selected().FirstSelected(), nullptr);
    EXPECT_EQ(Log, std::vector<std::string>{"background left sel=none"});

    R1->SetExpanded(true); // shown again, in creation order
    EXPECT_LT(A->Y0(), B->Y0());
    PressOn(Tree, *B);
    EXPECT_EQ(Tree.Selected().FirstSelected(), B);
}

TEST_F(TreeMouse, LaterNodeWinsWhereNodesOverlap)
{
    Tree.FocusChanged(true);
    Tree.Realign();
    // Without this the next Realign would stack R2 below R1 again.
    R2->AutoPosition().SetTop(false);
    R2->SetY0(R1->Y0()); // pinned onto R1
    Tree.Realign();
    // Both roots share the left edge and now the top, so the point one pixel in from R1's corner
    // lies in both nodes. R2 was added later and is the one found.
    EXPECT_EQ(Tree.ShapeAt(R1->X0() + 1, R1->Y0() + 1), R2);
}

TEST_F(TreeMouse, DoubleClickTogglesWithTheLeftButtonOnly)
{
    std::vector<std::string> dbl;
    Tree.OnDblClickShape = [&](TTreeNodeShape* S, TMouseButton, TShiftState, int, int) {
        dbl.push_back("tree " + S->Text());
    };
    R1->OnDblClick = [&](TTreeNodeShape* S, TMouseButton, TShiftState, int, int) {
        dbl.push_back("node " + S->Text());
    };
    Tree.Realign();
    const TPoint p = test::CenterOf(Tree, *R1);
    Tree.DoubleClick(mbRight, ssDouble, p.X, p.Y);
    EXPECT_FALSE(R1->Expanded());
    Tree.DoubleClick(mbLeft, ssDouble, p.X, p.Y);
    EXPECT_TRUE(R1->Expanded());
    // Each double click fires the tree's handler and then the node's, whichever the button. Only
    // the left one also changed Expanded.
    EXPECT_EQ(dbl, (std::vector<std::string>{"tree R1", "node R1", "tree R1", "node R1"}));
}

TEST_F(TreeMouse, HandlerThatClearsTheTreeEndsThePressSafely)
{
    // Replaces the fixture's logging handler. It frees R1 in the middle of the press, before R1's
    // own OnClick would have its turn.
    Tree.OnClickShape = [this](TTreeNodeShape*, TMouseButton, TShiftState, int, int) {
        Tree.ClearNodes();
    };
    R1->OnClick = [this](TTreeNodeShape*, TMouseButton, TShiftState, int, int) {
        Log.push_back("freed node's click");
    };
    PressOn(Tree, *R1);
    EXPECT_TRUE(Tree.Shapes().empty());
    EXPECT_EQ(Tree.Selected().FirstSelected(), nullptr);
    // Counted rather than compared with an empty Log, because this press also logs "focus".
    EXPECT_EQ(std::count(Log.begin(), Log.end(), "freed node's click"), 0);

    // Clearing from the unselect event of the previous selection: the pressed node is gone
    // before it could be selected.
    Tree.OnClickShape = nullptr;
    // In both selection modes a plain left press unselects the earlier node first, so the clearing
    // handler runs either way.
    for (const bool single : {true, false}) {
        SCOPED_TRACE(single);
        // Removes the handler left by the previous pass, which could otherwise clear the tree
        // during this pass's preparation.
        Tree.OnUnSelectShape = nullptr;
        Tree.SetSingleSelection(single);
        TTreeNodeShape* first = Tree.AddRootNode("first");
        TTreeNodeShape* second = Tree.AddRootNode("second");
        first->SetSelected(true);
        Tree.OnUnSelectShape = [this](TTreeNodeShape*) { Tree.ClearNodes(); };
        // The helper still sends MouseUp after the clearing, so the release is handled by an empty
        // tree.
        PressOn(Tree, *second);
        EXPECT_TRUE(Tree.Shapes().empty());
        EXPECT_EQ(Tree.Selected().Count(), 0);
    }
}

TEST_F(TreeMouse, PressesFollowTheViewOffsets)
{
    Tree.FocusChanged(true);
    Tree.VertScrollBar().SetAutomatic(false); // keeps the offset where it is set
    Tree.Realign();
    // The vertical offset is the distance between the two roots, so R2's top lands on the client
    // row that R1's top had.
    Tree.SetOffsets(3, R2->Y0() - R1->Y0());
    // R2 is now drawn where R1 was.
    const TPoint p = Tree.TreeToClient(R2->X0() + 2, R2->Y0() + 2);
    EXPECT_EQ(p.Y, R1->Y0() + 2);
    Tree.MouseDown(mbLeft, 0, p.X, p.Y);
    EXPECT_EQ(Tree.Selected().FirstSelected(), R2);
}

TEST_F(TreeMouse, PanningDragsTheViewInTheAllowedDirections)
{
    Tree.FocusChanged(true);
    Tree.VertScrollBar().SetAutomatic(false);
    R1->SetExpanded(true);
    Tree.SetBounds(30, 20); // smaller than the diagram
    Tree.Realign();
    struct TCase {
        TPanningMode Mode;
        int Horiz;
        int Vert;
    };
    // The drag goes from (45, 18) to (35, 6), 10 left and 12 up, so the offsets grow by 10 and 12.
    // Each mode lets through only its own directions.
    for (const TCase c : {TCase{pmBoth, 10, 12}, TCase{pmHorizontal, 10, 0},
                          TCase{pmVertical, 0, 12}, TCase{pmNone, 0, 0}}) {
        // Every case starts from zero, so the offsets of one do not add to the next.
        Tree.SetOffsets(0, 0);
        Tree.SetAllowPanning(c.Mode);
        Tree.MouseDown(mbRight, 0, 45, 18);
        Tree.MouseMove(ssRight, 35, 6);
        Tree.MouseUp(mbRight, 0, 35, 6);
        EXPECT_EQ(Tree.HorizOffset(), c.Horiz) << c.Mode;
        EXPECT_EQ(Tree.VertOffset(), c.Vert) << c.Mode;
    }
}

TEST_F(TreeMouse, DraggingARectangleOnTheBackgroundZoomsOntoIt)
{
    Tree.FocusChanged(true);
    Tree.SetBounds(200, 100);
    Tree.MouseDown(mbLeft, 0, 100, 50);
    Tree.MouseMove(ssLeft, 150, 75);
    Tree.MouseUp(mbLeft, 0, 150, 75); // a quarter of each side
    // The rectangle is 50 x 25 in a 200 x 100 client area: 200 / 50 = 4, hence 400 percent. Its
    // top left corner (100, 50) becomes the view offset.
    EXPECT_EQ(Tree.Zoom().Percent(), 400);
    EXPECT_EQ(Tree.HorizOffset(), 100);
    EXPECT_EQ(Tree.VertOffset(), 50);
    // Client x 40 is 40 / 4 = 10 tree pixels from the left of the view, which starts at 100.
    EXPECT_EQ(Tree.ClientToTree(40, 20).X, 110);
    Tree.Render(200, 100); // painting keeps the zoomed view
    EXPECT_EQ(Tree.HorizOffset(), 100);

    Tree.MouseDown(mbLeft, 0, 150, 75); // up and to the left: back to the whole diagram
    Tree.MouseMove(ssLeft, 100, 50);
    Tree.MouseUp(mbLeft, 0, 100, 50);
    EXPECT_EQ(Tree.Zoom().Percent(), 100);
    EXPECT_EQ(Tree.VertOffset(), 0);

    // The same drag that zoomed to 400 percent above must now leave the zoom alone.
    Tree.Zoom().SetAllow(false);
    Tree.MouseDown(mbLeft, 0, 100, 50);
    Tree.MouseMove(ssLeft, 150, 75);
    Tree.MouseUp(mbLeft, 0, 150, 75);
    EXPECT_EQ(Tree.Zoom().Percent(), 100);
}

} // namespace
} // namespace vorn
