// Nodes of the tree diagram, their automatic placement and the connections between them.
#include "chart/tree/VornTree.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "chart/tree/VornTreeSupport.h"

namespace vorn {

namespace {

// Nodes and connections draw with shared styles and get objects of their own when a caller asks
// for a changeable one. Rarely needed node data sits in TExtras, made on first write, and the
// shared constants here answer reads until then. Text and width are worked out late, tracked by
// FTextPending and FWidthPending, while the height is kept up to date because the outline stacks
// nodes by it. Setters store a value, refresh the far edges where needed and tell the tree, which
// places the nodes later.
const TChartPen& StandalonePen()
{
    static const TChartPen Pen;
    return Pen;
}

// What a node or connection without a tree draws with.
const TTreeNodeStyle& StandaloneStyle()
{
    static const TTreeNodeStyle Style = [] {
        TTreeNodeStyle s;
        s.ConnectionPen.SetColor(clGray);
        return s;
    }();
    return Style;
}

// Lets Children() return a reference for a node without extras, so walking over leaves allocates
// nothing.
const std::vector<TTreeNodeShape*>& NoChildren()
{
    static const std::vector<TTreeNodeShape*> None;
    return None;
}

const TTreeAutoPosition& DefaultAutoPosition()
{
    static const TTreeAutoPosition Position;
    return Position;
}

} // namespace

using namespace TreeSupport;

// ---- TTreeAutoPosition ------------------------------------------------------------------

void TTreeAutoPosition::SetLeft(bool Value)
{
    if (!StoreChanged(FLeft, Value))
        return;
    // Extras() sets the owner; a position without one just stores the flag.
    if (FOwner)
        FOwner->LayoutChanged();
}

void TTreeAutoPosition::SetTop(bool Value)
{
    if (!StoreChanged(FTop, Value))
        return;
    if (FOwner)
        FOwner->LayoutChanged();
}

// ---- TTreeNodeShape ---------------------------------------------------------------------

TTreeNodeShape::TTreeNodeShape() = default;

TTreeNodeShape::~TTreeNodeShape() = default;

// Call this for writing only, since it allocates on first use. The position gets a pointer back to
// its node here, so that changing a flag can invalidate the layout.
TTreeNodeShape::TExtras& TTreeNodeShape::Extras()
{
    if (!FExtras) {
        FExtras = std::make_unique<TExtras>();
        FExtras->AutoPosition.FOwner = this;
    }
    return *FExtras;
}

// Having extras is not enough to use their height: a node that has them just for a brush still
// takes the height of its style. With neither extras nor a style the height is 0.
int TTreeNodeShape::TextHeight() const
{
    if (FExtras && (FExtras->Font || !FStyle))
        return FExtras->TextHeight;
    return FStyle ? FStyle->TextHeight : 0;
}

const std::vector<TTreeNodeShape*>& TTreeNodeShape::Children() const
{
    return FExtras ? FExtras->Children : NoChildren();
}

// Allocates extras even if the caller just reads; the layout goes through std::as_const to avoid
// that.
TTreeAutoPosition& TTreeNodeShape::AutoPosition()
{
    return Extras().AutoPosition;
}

const TTreeAutoPosition& TTreeNodeShape::AutoPosition() const
{
    return FExtras ? FExtras->AutoPosition : DefaultAutoPosition();
}

const TBrush& TTreeNodeShape::Brush() const
{
    if (FExtras && FExtras->Brush)
        return *FExtras->Brush;
    return (FStyle ? *FStyle : StandaloneStyle()).Brush;
}

// The first call on a non-const node copies the brush in use, and from then on the node no longer
// follows its style's brush.
TBrush& TTreeNodeShape::Brush()
{
    if (!FExtras || !FExtras->Brush) {
        auto own = std::make_unique<TBrush>();
        // Copy before OnChange is set, so that the copying itself causes no repaint.
        own->Assign(std::as_const(*this).Brush());
        own->OnChange = [this](TGraphicsObject*) { Repaint(); };
        Extras().Brush = std::move(own);
    }
    return *FExtras->Brush;
}

const TFont& TTreeNodeShape::Font() const
{
    if (FExtras && FExtras->Font)
        return *FExtras->Font;
    return (FStyle ? *FStyle : StandaloneStyle()).Font;
}

TFont& TTreeNodeShape::Font()
{
    if (!FExtras || !FExtras->Font) {
        auto own = std::make_unique<TFont>();
        own->Assign(std::as_const(*this).Font());
        // Unlike a brush, a font changes the size of the node, so it is measured again and the
        // layout is redone.
        own->OnChange = [this](TGraphicsObject*) {
            Measure();
            LayoutChanged();
        };
        // Read the height before the font is installed, because TextHeight() then switches to the
        // value in the extras. With a style height of 16, 16 is carried over; the copied font is
        // equal, so nothing needs measuring.
        const int height = TextHeight();
        Extras().Font = std::move(own);
        FExtras->TextHeight = height;
    }
    return *FExtras->Font;
}

const TClassInfo& TTreeNodeShape::StaticClassInfo()
{
    static const TClassInfo info(
        "TTreeNodeShape", &TPersistent::StaticClassInfo(),
        TPropertyList<TTreeNodeShape>()
            .String("Text", &TTreeNodeShape::Text, &TTreeNodeShape::SetText, DefaultText)
            .Boolean("Expanded", &TTreeNodeShape::Expanded, &TTreeNodeShape::SetExpanded,
                     DefaultExpanded)
            .Boolean("AutoSize", &TTreeNodeShape::AutoSize, &TTreeNodeShape::SetAutoSize,
                     DefaultAutoSize)
            .Enumeration<TTreeShowCross>("ShowCross", TreeShowCrossInfo, &TTreeNodeShape::ShowCross,
                                         &TTreeNodeShape::SetShowCross, DefaultShowCross));
    return info;
}

void TTreeNodeShape::Repaint()
{
    if (TCustomTree* tree = Tree())
        tree->Repaint();
}

void TTreeNodeShape::LayoutChanged()
{
    if (TCustomTree* tree = Tree()) {
        tree->InvalidateLayout();
        tree->Repaint();
    }
}

// In a tree the width is just marked as pending. Without a tree both sizes are measured at once,
// and the height goes into the extras because TextHeight() looks there when there is no style.
void TTreeNodeShape::Measure()
{
    if (TCustomTree* tree = Tree()) {
        // The height is the font's alone (the style's, measured once for all its nodes); the
        // width waits until it is asked for.
        if (FExtras && FExtras->Font)
            FExtras->TextHeight = tree->MeasureTextHeight(*FExtras->Font);
        FWidthPending = true;
    } else {
        const TTreeTextSize s = MeasureAlone(std::as_const(*this).Font(), FText);
        FTextWidth = s.Width;
        Extras().TextHeight = s.Height;
        FWidthPending = false;
    }
    UpdateFarEdges();
}

void TTreeNodeShape::MakeText() const
{
    // Cleared before the handler runs, so the text no longer counts as pending if the handler
    // looks at this node. Without a handler the old text stays.
    FTextPending = false;
    TCustomTree* tree = Tree();
    if (tree && tree->OnNodeText)
        FText = tree->OnNodeText(this);
}

// The layout is not invalidated, since neither the rows nor the child columns depend on a node's
// width.
void TTreeNodeShape::SetTextPending(bool Value)
{
    if (FTextPending == Value)
        return;
    FTextPending = Value;
    // The width follows the text to come; the height is the font's alone.
    if (Value && FAutoSize)
        FWidthPending = true;
    if (FVisible)
        Repaint();
}

void TTreeNodeShape::MeasureWidth() const
{
    // The text must be there first: OnNodeText may supply it, and the width is measured from it.
    EnsureText();
    FWidthPending = false;
    TCustomTree* tree = Tree();
    FTextWidth = tree ? tree->MeasureText(Font(), FText).Width : MeasureAlone(Font(), FText).Width;
    if (FAutoSize)
        FX1 = FX0 + FTextWidth + 2 * TextPaddingX;
}

// Does nothing for a fixed size. While the width is pending FX1 keeps its old value until
// MeasureWidth sets it, but the bottom edge is updated at once.
void TTreeNodeShape::UpdateFarEdges()
{
    if (FAutoSize) {
        if (!FWidthPending)
            FX1 = FX0 + FTextWidth + 2 * TextPaddingX;
        FY1 = FY0 + TextHeight() + 2 * TextPaddingY;
    }
}

void TTreeNodeShape::Place(int X, int Y)
{
    // A fixed size moves as a whole, so the shift must be taken before FX0 and FY0 change: a node
    // from 10 to 60 placed at 30 ends at 80. The layout calls this, so it must not invalidate the
    // layout again.
    if (!FAutoSize) {
        FX1 += X - FX0;
        FY1 += Y - FY0;
    }
    FX0 = X;
    FY0 = Y;
    UpdateFarEdges();
}

void TTreeNodeShape::SetText(const std::string& Value)
{
    // Cleared even when the text is equal, so that a text set directly is not replaced by one from
    // OnNodeText.
    FTextPending = false;
    if (!StoreChanged(FText, Value))
        return;
    Measure();
    LayoutChanged();
}

// A root has level 0. The parents are walked on each call, so the cost grows with the depth.
int TTreeNodeShape::Level() const
{
    int l = 0;
    for (const TTreeNodeShape* p = FParent; p; p = p->FParent)
        ++l;
    return l;
}

TTreeNodeShape* TTreeNodeShape::AddChildNode(const std::string& Text)
{
    TCustomTree* tree = Tree();
    if (!tree)
        throw Exception("Cannot add a child to a node that belongs to no tree");
    return tree->AddNode(Text, FX0 + TTreeExplorerAlignChild::Indent, 1, this);
}

// A node that already has children refuses to become pending.
void TTreeNodeShape::SetChildrenPending(bool Value)
{
    if (FChildrenPending == Value || (Value && Count() > 0))
        return;
    FChildrenPending = Value;
    Repaint(); // the expand box
}

void TTreeNodeShape::SetExpanded(bool Value)
{
    // The children are filled in before the new state is stored, so the walk below reaches them
    // too. The flag is cleared first, so a handler that expands this node does not start a second
    // fill.
    if (Value && FChildrenPending) {
        FChildrenPending = false;
        TCustomTree* tree = Tree();
        if (tree && tree->OnFillChildren)
            tree->OnFillChildren(this);
    }
    if (!StoreChanged(FExpanded, Value))
        return;
    // Children follow: shown exactly while every ancestor is visible and expanded. Only
    // subtrees whose root changes are walked (the others are consistent already), and
    // iteratively, since a merge tree of many points can be as deep as it has points.
    const bool show = FVisible && FExpanded;
    std::vector<TTreeNodeShape*> stack;
    auto update = [&stack](TTreeNodeShape* Node, bool Show) {
        for (TTreeNodeShape* c : Node->Children())
            if (c->FVisible != Show) {
                c->FVisible = Show;
                // The children of a collapsed node are hidden already. Collapsing A above an
                // expanded B and a collapsed C hides both, but just B is pushed to have its own
                // children hidden.
                if (c->FExpanded)
                    stack.push_back(c);
            }
    };
    update(this, show);
    while (!stack.empty()) {
        TTreeNodeShape* n = stack.back();
        stack.pop_back();
        update(n, n->FVisible); // expanded: children share the parent's visibility
    }
    // Told last, when the visibility of the whole subtree is consistent.
    if (TCustomTree* tree = Tree())
        tree->ExpandedChanged(*this);
}

void TTreeNodeShape::SetSelected(bool Value)
{
    if (FSelected == Value)
        return;
    // With a tree the change goes through it, so that its selection list and the node agree.
    TCustomTree* tree = Tree();
    if (!tree) {
        FSelected = Value;
        return;
    }
    if (Value)
        tree->SelectShape(this);
    else
        tree->UnselectShape(this, true);
}

// An auto-sized node moves its right edge along; a fixed one keeps FX1 and so changes its width,
// unlike in Place(). The value lasts only while automatic left placement is off, since the layout
// otherwise sets the column again.
void TTreeNodeShape::SetX0(int Value)
{
    if (!StoreChanged(FX0, Value))
        return;
    UpdateFarEdges();
    LayoutChanged(); // the children follow
}

// As with SetX0, the next layout replaces this value while automatic top placement is on.
void TTreeNodeShape::SetY0(int Value)
{
    if (!StoreChanged(FY0, Value))
        return;
    UpdateFarEdges();
    LayoutChanged();
}

// Fixing one edge ends automatic sizing for both, even when the value is unchanged; the bottom
// edge then stays where it is.
void TTreeNodeShape::SetX1(int Value)
{
    FAutoSize = false;
    if (StoreChanged(FX1, Value))
        LayoutChanged();
}

void TTreeNodeShape::SetY1(int Value)
{
    FAutoSize = false;
    if (StoreChanged(FY1, Value))
        LayoutChanged();
}

void TTreeNodeShape::SetAutoSize(bool Value)
{
    EnsureWidth(); // a fixed size starts from the text's
    if (!StoreChanged(FAutoSize, Value))
        return;
    UpdateFarEdges();
    LayoutChanged();
}

// A layout change and not just a repaint, because a box on a root moves the roots to the right.
void TTreeNodeShape::SetShowCross(TTreeShowCross Value)
{
    if (StoreChanged(FShowCross, Value))
        LayoutChanged();
}

// Looks for the node's own pen, then the tree's default, then the standalone one. Nothing is
// copied, so nodes without their own pen follow changes to the default.
const TChartPen& TTreeNodeShape::CurrentBorder() const
{
    if (FExtras && FExtras->Border)
        return *FExtras->Border;
    const TCustomTree* tree = Tree();
    return tree ? tree->DefaultFormat().Border() : StandalonePen();
}

TChartPen& TTreeNodeShape::Border()
{
    if (!HasOwnBorder()) {
        auto own = std::make_unique<TChartPen>();
        own->Assign(CurrentBorder());
        // A repaint is enough: the pen's width plays no part in the size of the node.
        own->OnChange = [this](TGraphicsObject*) { Repaint(); };
        Extras().Border = std::move(own);
    }
    return *FExtras->Border;
}

// ---- TTreeConnection --------------------------------------------------------------------

TTreeConnection::TTreeConnection() = default;

TTreeConnection::~TTreeConnection() = default;

// The shared pen comes from the style of the child, not of the parent.
const TChartPen& TTreeConnection::Border() const
{
    if (FBorder)
        return *FBorder;
    const TTreeNodeStyle* style = FToShape ? FToShape->FStyle : nullptr;
    return (style ? *style : StandaloneStyle()).ConnectionPen;
}

TChartPen& TTreeConnection::Border()
{
    // The copy is made once per connection, so the tree counts it once. A count above zero makes
    // UniformConnections() false, and ConnectionAt() then tests the connections one by one.
    if (!FBorder) {
        auto own = std::make_unique<TChartPen>();
        own->Assign(std::as_const(*this).Border());
        own->OnChange = [this](TGraphicsObject*) {
            // The tree is looked up at the time of the change, so the handler also works for a
            // connection that had no tree when the pen was made.
            if (TCustomTree* tree = FToShape ? FToShape->Tree() : nullptr)
                tree->Repaint();
        };
        FBorder = std::move(own);
        if (TCustomTree* tree = FToShape ? FToShape->Tree() : nullptr)
            ++tree->FOwnConnectionPens; // it may now draw unlike the others
    }
    return *FBorder;
}

// Copies the pen alone; the nodes at both ends stay the same. A source of another type goes to the
// base class.
void TTreeConnection::Assign(const TPersistent& Source)
{
    if (auto* c = dynamic_cast<const TTreeConnection*>(&Source)) {
        // A pen equal to the one shared stays shared.
        if (FBorder || !TreeSupport::SamePen(std::as_const(*this).Border(), c->Border()))
            Border().Assign(c->Border());
        return;
    }
    TPersistent::Assign(Source);
}

const TClassInfo& TTreeConnection::StaticClassInfo()
{
    static const TClassInfo info("TTreeConnection", &TPersistent::StaticClassInfo(), {});
    return info;
}

} // namespace vorn
