// A node of many children made as it opens: the texts out of view are measured only when
// asked for, and the sizes, the sideways limit, the keys, hits and painting are what they
// would be had every text been measured at once.
#include <QFontMetrics>
#include <QImage>
#include <Qt>

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "chart/tree/VornTree.h"

namespace vorn {
namespace {

constexpr int Children = 30000;

// Lengths vary, and the widest text is far down, out of every view.
std::string ChildText(int I)
{
    if (I == Children - 7)
        return "the widest text of the whole node, far below the first page";
    return std::to_string(I) + ": " + std::to_string(I % 97) + ".25 " + std::to_string(I % 13);
}

int TextWidth(const TTreeNodeShape& Node)
{
    QImage device(1, 1, QImage::Format_RGB32);
    const QFontMetrics m(Node.Font().ToQFont(), &device);
    return m.horizontalAdvance(QString::fromStdString(Node.Text()));
}

class TreeLargeNode : public ::testing::Test {
protected:
    void SetUp() override
    {
        Tree.SetBounds(261, 400);
        Tree.OnFillChildren = [](TTreeNodeShape* Node) {
            for (int i = 0; i < Children; ++i)
                Node->AddChildNode(ChildText(i));
        };
        Root = Tree.AddRootNode("30000: 1.10 3.89");
        Root->SetChildrenPending(true);
        Tree.SetFocusedShape(Root);
        Tree.KeyDown(Qt::Key_Right, 0); // opens it
        ASSERT_TRUE(Root->Expanded());
        ASSERT_EQ(Root->Count(), Children);
        Tree.Render(261, 400);
    }

    TTree Tree{nullptr};
    TTreeNodeShape* Root = nullptr;
};

TEST_F(TreeLargeNode, EverySizeAndTheExtentAreTheMeasuredOnes)
{
    // Asked in a scattered order, so that nodes painted and never painted are both met.
    for (int i : {0, 1, 5, 40, 999, 12345, Children - 7, Children - 1}) {
        const TTreeNodeShape& c = *Root->Children()[i];
        EXPECT_EQ(c.Width(), TextWidth(c) + 2 * TTreeNodeShape::TextPaddingX) << i;
        EXPECT_EQ(c.X1(), c.X0() + c.Width()) << i;
        EXPECT_EQ(c.Bounds().Right, c.X1()) << i;
    }
    const TTreeNodeShape& widest = *Root->Children()[Children - 7];
    EXPECT_EQ(Tree.Extent().Right, widest.X1());

    // Turning AutoSize off keeps the text's size; a new text is measured again.
    TTreeNodeShape& fixed = *Root->Children()[20000];
    const int width = TextWidth(fixed) + 2 * TTreeNodeShape::TextPaddingX;
    fixed.SetAutoSize(false);
    EXPECT_EQ(fixed.Width(), width);
    TTreeNodeShape& renamed = *Root->Children()[20001];
    renamed.SetText("x");
    EXPECT_EQ(renamed.Width(), TextWidth(renamed) + 2 * TTreeNodeShape::TextPaddingX);
}

TEST_F(TreeLargeNode, PanningSidewaysReachesTheWidestTextNeverPainted)
{
    const TTreeNodeShape& widest = *Root->Children()[Children - 7];
    Tree.SetAllowPanning(pmBoth);
    Tree.SetScrollMouseButton(mbRight);
    Tree.MouseDown(mbRight, 0, 250, 390); // dragged far to the left: the view goes right
    Tree.MouseMove(ssRight, -20000, 390);
    Tree.MouseUp(mbRight, 0, -20000, 390);
    const int view = Tree.VisibleTreeRect().Width();
    EXPECT_EQ(Tree.HorizOffset(), widest.X1() + TTreeExplorerAlignChild::Margin - view);
    EXPECT_GT(Tree.HorizOffset(), 0);
}

TEST_F(TreeLargeNode, KeysWalkTheChildrenAndTheEndIsShownAndHit)
{
    Tree.KeyDown(Qt::Key_Right, 0); // into the first child
    EXPECT_EQ(Tree.FocusedShape(), Root->Children()[0]);
    Tree.KeyDown(Qt::Key_Down, 0);
    EXPECT_EQ(Tree.FocusedShape(), Root->Children()[1]);
    Tree.KeyDown(Qt::Key_End, 0);
    TTreeNodeShape* last = Root->Children().back();
    ASSERT_EQ(Tree.FocusedShape(), last);
    Tree.KeyDown(Qt::Key_Up, 0);
    EXPECT_EQ(Tree.FocusedShape(), Root->Children()[Children - 2]);
    Tree.KeyDown(Qt::Key_Down, 0);
    ASSERT_EQ(Tree.FocusedShape(), last);

    // Scrolled into view: painted where it is, and a press there selects it.
    Tree.Render(261, 400);
    const TPoint p =
        Tree.TreeToClient((last->X0() + last->X1()) / 2, (last->Y0() + last->Y1()) / 2);
    ASSERT_GE(p.Y, 0);
    ASSERT_LT(p.Y, 400);
    EXPECT_EQ(Tree.ShapeAt(last->X0() + 1, last->Y0() + 1), last);
    EXPECT_EQ(Tree.ShapeAt(last->X1(), last->Y0() + 1), nullptr); // just right of it
    Tree.MouseDown(mbLeft, 0, p.X, p.Y);
    Tree.MouseUp(mbLeft, 0, p.X, p.Y);
    EXPECT_TRUE(last->Selected());

    // Closing and opening again keeps the children and their sizes.
    Tree.SetFocusedShape(Root);
    Tree.KeyDown(Qt::Key_Left, 0);
    EXPECT_FALSE(last->Visible());
    Tree.KeyDown(Qt::Key_Right, 0);
    EXPECT_EQ(Root->Count(), Children);
    EXPECT_EQ(last->Width(), TextWidth(*last) + 2 * TTreeNodeShape::TextPaddingX);
}

TEST(TreeLargeNodeTexts, TextsMadeWhenShownPaintAndMeasureAsTextsGivenAtOnce)
{
    // The same node of many children twice: texts given as the children are made, and texts
    // made by OnNodeText only for the children painted, measured or read.
    // Each child's data is its number, as the window's is its cluster.
    static const std::vector<int> numbers = [] {
        std::vector<int> v(Children);
        std::iota(v.begin(), v.end(), 0);
        return v;
    }();
    auto open = [](TTree& Tree, bool Pending) {
        Tree.SetBounds(261, 400);
        Tree.OnFillChildren = [Pending](TTreeNodeShape* Node) {
            for (int i = 0; i < Children; ++i) {
                TTreeNodeShape* child = Node->AddChildNode(Pending ? std::string() : ChildText(i));
                child->SetData(&numbers[static_cast<std::size_t>(i)]);
                child->SetTextPending(Pending);
            }
        };
        TTreeNodeShape* root = Tree.AddRootNode("30000: 1.10 3.89");
        root->SetChildrenPending(true);
        root->SetExpanded(true);
        return root;
    };
    TTree given(nullptr), pending(nullptr);
    TTreeNodeShape* givenRoot = open(given, false);
    int made = 0;
    pending.OnNodeText = [&made](const TTreeNodeShape* Node) {
        ++made;
        return ChildText(*Node->Data<int>());
    };
    TTreeNodeShape* pendingRoot = open(pending, true);
    EXPECT_EQ(made, 0);
    EXPECT_EQ(pending.Render(261, 400), given.Render(261, 400));
    EXPECT_GT(made, 0);
    EXPECT_LT(made, 100); // the children in view
    for (int i : {3, 17000, Children - 7}) {
        const TTreeNodeShape& p = *pendingRoot->Children()[i];
        const TTreeNodeShape& g = *givenRoot->Children()[i];
        EXPECT_EQ(p.Width(), g.Width()) << i;
        EXPECT_EQ(p.Text(), ChildText(i)) << i;
        EXPECT_FALSE(p.TextPending()) << i;
    }
    // The sideways extent measures every child, and so makes every text, once.
    EXPECT_EQ(pending.Extent(), given.Extent());
    EXPECT_EQ(made, Children);
    // A text set by the program is the node's own; pending again, it is asked for again.
    TTreeNodeShape& n = *pendingRoot->Children()[5];
    n.SetText("own");
    EXPECT_EQ(n.Text(), "own");
    n.SetTextPending(true);
    EXPECT_EQ(n.Text(), ChildText(5));
    EXPECT_EQ(n.Width(), givenRoot->Children()[5]->Width());
}

TEST(TreeLargeNodeView, APageOfAnOrderedOutlinePaintsAndHitsAsTheWholeTreeWalked)
{
    // The same node of many children twice, and in the second a last root placed by hand
    // above the others, far to the right: its rows are out of order, so that tree paints and
    // hit-tests by walking every node and connection. Two children are open, one with a long
    // list whose lines run through the pages looked at, one with a child of its own brush.
    // Enough children for lines far longer than a page; the walked tree is slow to hit-test.
    constexpr int Kids = 3000;
    auto make = [](TTree& Tree, bool Walked) {
        Tree.SetBounds(261, 400);
        Tree.Selected().SetScrollToView(false);
        TTreeNodeShape* root = Tree.AddRootNode("30000: 1.10 3.89");
        for (int i = 0; i < Kids; ++i)
            root->AddChildNode(ChildText(i));
        TTreeNodeShape* many = root->Children()[1500];
        for (int i = 0; i < 200; ++i)
            many->AddChildNode("grandchild " + std::to_string(i));
        TTreeNodeShape* few = root->Children()[1510];
        few->AddChildNode("one")->AddChildNode("deeper");
        few->AddChildNode("two")->Brush().SetColor(clYellow);
        few->Children()[0]->SetExpanded(true);
        few->SetExpanded(true);
        many->SetExpanded(true);
        root->SetExpanded(true);
        root->Children()[1512]->SetSelected(true);
        if (Walked) {
            TTreeNodeShape* stray = Tree.AddRootNode("stray");
            stray->AutoPosition().SetTop(false);
            stray->AutoPosition().SetLeft(false);
            stray->SetX0(100000);
            stray->SetY0(3);
        }
        return root;
    };
    TTree ordered(nullptr), walked(nullptr);
    TTreeNodeShape* orderedRoot = make(ordered, false);
    TTreeNodeShape* walkedRoot = make(walked, true);
    auto name = [](const auto* Found) { return Found ? Found->Text() : std::string("-"); };
    auto connection = [](const TTreeConnection* Found) {
        return Found ? Found->ToShape()->Text() : std::string("-");
    };
    // Pages: the top, inside the long list, where the long list ends and the short one opens,
    // and the end.
    for (int child : {0, 1500, 1507, Kids - 1}) {
        ordered.ScrollIntoView(*orderedRoot->Children()[child]);
        walked.ScrollIntoView(*walkedRoot->Children()[child]);
        if (child == 1500) { // halfway down the grandchildren
            ordered.SetOffsets(0, ordered.VertOffset() + 1500);
            walked.SetOffsets(0, walked.VertOffset() + 1500);
        }
        ASSERT_EQ(ordered.VertOffset(), walked.VertOffset()) << child;
        EXPECT_EQ(ordered.Render(261, 400), walked.Render(261, 400)) << child;
        // The columns of the lines, boxes and left edges of three levels, and beside them.
        for (int y = 0; y < 400; y += 3)
            for (int x : {10, 24, 25, 26, 29, 33, 37, 41, 45, 48, 49, 50,
                          53, 57, 61, 65, 72, 73, 74, 77, 85, 89, 120}) {
                const TPoint a = ordered.ClientToTree(x, y);
                const TPoint b = walked.ClientToTree(x, y);
                ASSERT_EQ(name(ordered.ShapeAt(a.X, a.Y)), name(walked.ShapeAt(b.X, b.Y)))
                    << child << " " << x << " " << y;
                ASSERT_EQ(name(ordered.CrossBoxAt(a.X, a.Y)), name(walked.CrossBoxAt(b.X, b.Y)))
                    << child << " " << x << " " << y;
                ASSERT_EQ(connection(ordered.ConnectionAt(a.X, a.Y)),
                          connection(walked.ConnectionAt(b.X, b.Y)))
                    << child << " " << x << " " << y;
            }
    }
}

} // namespace
} // namespace vorn
