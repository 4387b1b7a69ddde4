// Nodes of the tree diagram, their automatic placement and the connections between them.
#include "chart/tree/VornTree.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "chart/tree/VornTreeSupport.h"

namespace vorn {

namespace {

const TChartPen& StandalonePen()
{
    static const TChartPen Pen;
    return Pen;
}

} // namespace

using namespace TreeSupport;

// ---- TTreeAutoPosition ------------------------------------------------------------------

void TTreeAutoPosition::SetLeft(bool Value)
{
    if (!StoreChanged(FLeft, Value))
        return;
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

TTreeNodeShape::TTreeNodeShape()
{
    FAutoPosition.FOwner = this;
    FFont.OnChange = [this](TGraphicsObject*) {
        Measure();
        LayoutChanged();
    };
    FBrush.OnChange = [this](TGraphicsObject*) { Repaint(); };
}

TTreeNodeShape::~TTreeNodeShape() = default;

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
    if (FTree)
        FTree->Repaint();
}

void TTreeNodeShape::LayoutChanged()
{
    if (FTree) {
        FTree->InvalidateLayout();
        FTree->Repaint();
    }
}

void TTreeNodeShape::Measure()
{
    if (FTree) {
        // The height is the font's alone; the width waits until it is asked for.
        FTextHeight = FTree->MeasureTextHeight(FFont);
        FWidthPending = true;
    } else {
        const TTreeTextSize s = MeasureAlone(FFont, FText);
        FTextWidth = s.Width;
        FTextHeight = s.Height;
        FWidthPending = false;
    }
    UpdateFarEdges();
}

void TTreeNodeShape::MakeText() const
{
    FTextPending = false;
    if (FTree && FTree->OnNodeText)
        FText = FTree->OnNodeText(this);
}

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
    EnsureText();
    FWidthPending = false;
    FTextWidth = FTree ? FTree->MeasureText(FFont, FText).Width : MeasureAlone(FFont, FText).Width;
    if (FAutoSize)
        FX1 = FX0 + FTextWidth + 2 * TextPaddingX;
}

void TTreeNodeShape::UpdateFarEdges()
{
    if (FAutoSize) {
        if (!FWidthPending)
            FX1 = FX0 + FTextWidth + 2 * TextPaddingX;
        FY1 = FY0 + FTextHeight + 2 * TextPaddingY;
    }
}

void TTreeNodeShape::Place(int X, int Y)
{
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
    FTextPending = false;
    if (!StoreChanged(FText, Value))
        return;
    Measure();
    LayoutChanged();
}

int TTreeNodeShape::Level() const
{
    int l = 0;
    for (const TTreeNodeShape* p = FParent; p; p = p->FParent)
        ++l;
    return l;
}

TTreeNodeShape* TTreeNodeShape::AddChildNode(const std::string& Text)
{
    if (!FTree)
        throw Exception("Cannot add a child to a node that belongs to no tree");
    return FTree->AddNode(Text, FX0 + TTreeExplorerAlignChild::Indent, 1, this);
}

void TTreeNodeShape::SetChildrenPending(bool Value)
{
    if (FChildrenPending == Value || (Value && !FChildren.empty()))
        return;
    FChildrenPending = Value;
    Repaint(); // the expand box
}

void TTreeNodeShape::SetExpanded(bool Value)
{
    if (Value && FChildrenPending) {
        FChildrenPending = false;
        if (FTree && FTree->OnFillChildren)
            FTree->OnFillChildren(this);
    }
    if (!StoreChanged(FExpanded, Value))
        return;
    // Children follow: shown exactly while every ancestor is visible and expanded. Only
    // subtrees whose root changes are walked (the others are consistent already), and
    // iteratively, since a merge tree of many points can be as deep as it has points.
    const bool show = FVisible && FExpanded;
    std::vector<TTreeNodeShape*> stack;
    auto update = [&stack](TTreeNodeShape* Node, bool Show) {
        for (TTreeNodeShape* c : Node->FChildren)
            if (c->FVisible != Show) {
                c->FVisible = Show;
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
    if (FTree)
        FTree->ExpandedChanged(*this);
}

void TTreeNodeShape::SetSelected(bool Value)
{
    if (FSelected == Value)
        return;
    if (!FTree) {
        FSelected = Value;
        return;
    }
    if (Value)
        FTree->SelectShape(this);
    else
        FTree->UnselectShape(this, true);
}

void TTreeNodeShape::SetX0(int Value)
{
    if (!StoreChanged(FX0, Value))
        return;
    UpdateFarEdges();
    LayoutChanged(); // the children follow
}

void TTreeNodeShape::SetY0(int Value)
{
    if (!StoreChanged(FY0, Value))
        return;
    UpdateFarEdges();
    LayoutChanged();
}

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

void TTreeNodeShape::SetShowCross(TTreeShowCross Value)
{
    if (StoreChanged(FShowCross, Value))
        LayoutChanged();
}

const TChartPen& TTreeNodeShape::CurrentBorder() const
{
    if (FBorder)
        return *FBorder;
    return FTree ? FTree->DefaultFormat().Border() : StandalonePen();
}

TChartPen& TTreeNodeShape::Border()
{
    if (!FBorder) {
        auto own = std::make_unique<TChartPen>();
        own->Assign(CurrentBorder());
        own->OnChange = [this](TGraphicsObject*) { Repaint(); };
        FBorder = std::move(own);
    }
    return *FBorder;
}

// ---- TTreeConnection --------------------------------------------------------------------

TTreeConnection::TTreeConnection()
{
    FBorder.SetColor(clGray);
}

TTreeConnection::~TTreeConnection() = default;

void TTreeConnection::Assign(const TPersistent& Source)
{
    if (auto* c = dynamic_cast<const TTreeConnection*>(&Source)) {
        FBorder.Assign(c->FBorder);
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
