// Painting into an image: the selection highlight, node frames, expand boxes, connections and
// the view offsets.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cstdlib>

#include "chart/tree/VornTree.h"

namespace vorn {
namespace {

// Renders the tree into an image and judges it by its pixels, either by counting a colour within a
// rectangle or by probing single points. Node and box rectangles come from the layout and are used
// directly as image coordinates, which holds only while the view is neither scrolled nor zoomed.
// Each test changes one setting and renders again, since an image already taken does not follow
// the tree. Rgb turns a TColor into the form that QImage::pixel returns, so the two can be
// compared exactly.
QRgb Rgb(TColor C)
{
    return ToQColor(C).rgb();
}

// Counts exact matches only. The rectangle is clipped to the image, so one that reaches outside is
// not an error but simply counts fewer pixels.
int CountColor(const QImage& Image, const TRect& R, TColor Color)
{
    int n = 0;
    for (int y = std::max(0, R.Top); y < std::min(Image.height(), R.Bottom); ++y)
        for (int x = std::max(0, R.Left); x < std::min(Image.width(), R.Right); ++x)
            n += Image.pixel(x, y) == Rgb(Color);
    return n;
}

// Text is smoothed: pixels close to a colour.
int CountNear(const QImage& Image, const TRect& R, TColor Color)
{
    const QColor c = ToQColor(Color);
    int n = 0;
    for (int y = std::max(0, R.Top); y < std::min(Image.height(), R.Bottom); ++y)
        for (int x = std::max(0, R.Left); x < std::min(Image.width(), R.Right); ++x) {
            const QColor p = Image.pixelColor(x, y);
            // Adds up the differences of the three channels. Against black, a grey of 30 gives 90
            // and counts, while a grey of 50 gives 150 and does not.
            n += std::abs(p.red() - c.red()) + std::abs(p.green() - c.green()) +
                     std::abs(p.blue() - c.blue()) <
                 120;
        }
    return n;
}

class TreePaint : public ::testing::Test {
protected:
    // Realign comes last so that the tests can read node bounds before their first Render.
    void SetUp() override
    {
        Root = Tree.AddRootNode("Root node");
        Child = Root->AddChildNode("Child");
        Other = Tree.AddRootNode("Other");
        Root->SetExpanded(true);
        Tree.Realign();
    }
    QImage Render() { return Tree.Render(200, 120); }

    TTree Tree;
    TTreeNodeShape* Root = nullptr;
    TTreeNodeShape* Child = nullptr;
    TTreeNodeShape* Other = nullptr;
};

TEST_F(TreePaint, SelectedNodeIsHighlightedAndGreyedWithoutFocus)
{
    // If the two colours were equal, the counts below could not tell a focused tree from an
    // unfocused one.
    ASSERT_NE(Rgb(clHighlight), Rgb(clInactiveCaption));
    Child->SetSelected(true);
    QImage image = Render();
    EXPECT_EQ(CountColor(image, Child->Bounds(), clHighlight), 0);
    EXPECT_GT(CountColor(image, Child->Bounds(), clInactiveCaption), Child->Width());

    Tree.FocusChanged(true);
    image = Render();
    const int highlighted = CountColor(image, Child->Bounds(), clHighlight);
    EXPECT_GT(highlighted, Child->Width());
    EXPECT_GT(CountNear(image, Child->Bounds(), clHighlightText), 0); // the text
    EXPECT_EQ(CountColor(image, Root->Bounds(), clHighlight), 0);
    // The whole image holds no more highlighted pixels than the child's own bounds, so nothing is
    // highlighted elsewhere.
    EXPECT_EQ(CountColor(image, TRect{0, 0, 200, 120}, clHighlight), highlighted);
}

TEST_F(TreePaint, NodesHaveAFrameUnlessTheDefaultBorderIsHidden)
{
    const TRect leftEdge{Other->X0(), Other->Y0(), Other->X0() + 1, Other->Y1()};
    QImage image = Render();
    // The strip is one pixel wide, so a count equal to the height means that every row of the edge
    // is black.
    EXPECT_EQ(CountColor(image, leftEdge, clBlack), Other->Height());

    Tree.DefaultFormat().Border().SetVisible(false);
    image = Render();
    EXPECT_EQ(CountColor(image, leftEdge, clBlack), 0);
    EXPECT_EQ(CountColor(image, leftEdge, clWhite), Other->Height());
    // the text is still there
    EXPECT_GT(CountNear(image, Other->Bounds(), clBlack), 0);
}

TEST_F(TreePaint, BoxesAndConnectionsAreDrawn)
{
    QImage image = Render();
    const TRect box = Tree.CrossBoxRect(*Root);
    // The centre lies on the bar that minus and plus share. Two pixels below the box's top, only
    // the upright of a plus is black.
    const int cx = (box.Left + box.Right) / 2, cy = (box.Top + box.Bottom) / 2;
    EXPECT_EQ(image.pixel(box.Left, cy), Rgb(clGray));     // grey border
    EXPECT_EQ(image.pixel(cx, cy), Rgb(clBlack));          // the sign
    EXPECT_NE(image.pixel(cx, box.Top + 2), Rgb(clBlack)); // expanded: a minus, no upright
    Root->SetExpanded(false);
    image = Render();
    EXPECT_EQ(image.pixel(cx, box.Top + 2), Rgb(clBlack)); // collapsed: a plus

    // The connection reaches the child's left edge along its middle row.
    Root->SetExpanded(true);
    image = Render();
    // Y1 is the first row below the node, hence the - 1: a node with Y0 10 and Y1 25 covers rows
    // 10 to 24, and its middle is 17.
    const int y = (Child->Y0() + Child->Y1() - 1) / 2;
    EXPECT_EQ(image.pixel(Child->X0() - 1, y), Rgb(clGray));
    EXPECT_EQ(image.pixel(Root->X0() + 8, Root->Y1() + 1), Rgb(clGray)); // down from the parent
}

TEST_F(TreePaint, ViewOffsetsScrollTheDrawing)
{
    Tree.FocusChanged(true);
    Tree.VertScrollBar().SetAutomatic(false);
    Other->SetSelected(true);
    const QImage before = Render();
    Tree.SetOffsets(4, 10);
    const QImage after = Render();
    const TRect r = Other->Bounds();
    // The same rectangle moved 4 left and 10 up must hold as many highlighted pixels as before the
    // scroll.
    EXPECT_EQ(
        CountColor(after, TRect{r.Left - 4, r.Top - 10, r.Right - 4, r.Bottom - 10}, clHighlight),
        CountColor(before, r, clHighlight));
}

TEST_F(TreePaint, ZoomScalesTheDrawing)
{
    Tree.FocusChanged(true);
    Other->SetSelected(true);
    const int plain = CountColor(Render(), TRect{0, 0, 200, 120}, clHighlight);
    Tree.Zoom().SetPercent(200);
    const int zoomed = CountColor(Render(), TRect{0, 0, 200, 120}, clHighlight);
    // Doubling both sides gives four times the area. The tolerance accepts anything from three to
    // five times the plain count.
    EXPECT_NEAR(zoomed, 4 * plain, plain); // twice as wide and high (text covers some)
    // A zoom of zero is refused with an exception, and the earlier 200 percent stays in force.
    EXPECT_THROW(Tree.Zoom().SetPercent(0), Exception);
    EXPECT_EQ(Tree.Zoom().Percent(), 200);
}

} // namespace
} // namespace vorn
