// Layout of the tree diagram: the outline placement of the nodes, hit tests and scrolling a node
// into view.
#include "chart/tree/VornTree.h"

#include <algorithm>
#include <typeinfo>
#include <utility>
#include <vector>

#include "chart/tree/VornTreeSupport.h"

namespace vorn {

using namespace TreeSupport;

// ---- TTreeExplorerAlignChild ------------------------------------------------------------

int TTreeExplorerAlignChild::RootLeft(const TCustomTree& Tree) const
{
    for (const TTreeNodeShape* r : Tree.Roots())
        if (Tree.ShowsCross(*r))
            return Margin + 2 * Tree.CrossBox().Size() + 4;
    return Margin;
}

TRect TTreeExplorerAlignChild::AlignTree(TCustomTree& Tree)
{
    // The outline is the shown nodes in pre-order, each one below the bottom of the one
    // before; this gives the sibling and root rules at once.
    TRect extent{0, 0, 0, 0};
    bool any = false;
    int bottom = Top - VertGap; // bottom of the last placed node
    int rootLeft = RootLeft(Tree);
    ForEachShown(Tree.Roots(), [&](TTreeNodeShape* n) {
        const int left = n->Parent() ? ChildLeft(*n->Parent()) : rootLeft;
        const TTreeAutoPosition& automatic = std::as_const(*n).AutoPosition();
        PlaceNode(*n, automatic.Left() ? left : n->X0(),
                  automatic.Top() ? bottom + VertGap : n->Y0());
        if (!n->Parent())
            rootLeft = n->X0();
        bottom = n->Y1();
        // Widths not yet measured count as none here; the tree measures them only when
        // a sideways limit needs the exact right edge.
        if (!any) {
            extent = TRect{n->X0(), n->Y0(), n->KnownX1(), n->Y1()};
            any = true;
        } else {
            extent.Left = std::min(extent.Left, n->X0());
            extent.Top = std::min(extent.Top, n->Y0());
            extent.Right = std::max(extent.Right, n->KnownX1());
            extent.Bottom = std::max(extent.Bottom, n->Y1());
        }
    });
    return extent;
}

// ---- layout and geometry ----------------------------------------------------------------

void TCustomTree::Realign()
{
    if (FAligning)
        return;
    if (FLayoutDirty && FAppendable) {
        PlaceAppended();
        FLayoutDirty = false;
    } else if (FLayoutDirty) {
        FAligning = true;
        try {
            FExtent = FDefaultFormat.ChildManager().AlignTree(*this);
            FExtentExact = false;
        } catch (...) {
            FAligning = false;
            throw;
        }
        FAligning = false;
        FLayoutDirty = false;
        UpdateRows();
        // Only the outline's own placement is known to put a new last child below the rows.
        FAppendable = typeid(FDefaultFormat.ChildManager()) == typeid(TTreeExplorerAlignChild) &&
                      !FRows.empty();
    }
    // Also after a resize, which changes no position but the page of the bar.
    if (FVertScrollBar.Automatic()) {
        const int max = FExtent.Bottom + TTreeExplorerAlignChild::Top;
        const int page = VisibleTreeRect().Height();
        FVertScrollBar.SetAuto(max, max > page);
        // Only the vertical offset is the bar's; a zoom may look beyond the nodes sideways.
        int h = HorizOffset(), v = VertOffset();
        ClampOffsets(h, v);
        SetOffsets(HorizOffset(), v);
    }
}

void TCustomTree::UpdateRows()
{
    FRows.clear();
    FRowsOrdered = true;
    const TTreeNodeShape* previous = nullptr;
    ForEachShown(FRoots, [&](TTreeNodeShape* n) {
        if (n->Y1() < n->Y0() ||
            (previous && (n->Y0() < previous->Y0() || n->Y1() < previous->Y1())))
            FRowsOrdered = false;
        FRows.push_back(n);
        previous = n;
    });
}

bool TCustomTree::AppendsAfterRows(const TTreeNodeShape& Parent) const
{
    // The child comes right after the last shown row when that row is Parent or inside its
    // subtree: nothing shown follows Parent's subtree then. A deep last row is not followed
    // far; the whole layout runs instead.
    const TTreeNodeShape* last = FAppended.empty() ? FRows.back() : FAppended.back();
    for (int depth = 0; last && depth < 64; ++depth, last = last->Parent())
        if (last == &Parent)
            return true;
    return false;
}

void TCustomTree::PlaceAppended()
{
    // As the outline places them: each below the one before, at its parent's child column.
    const TTreeExplorerAlignChild& align = FDefaultFormat.ChildManager();
    const TTreeNodeShape* previous = FRows.back();
    for (TTreeNodeShape* n : FAppended) {
        const TTreeAutoPosition& automatic = std::as_const(*n).AutoPosition();
        n->Place(automatic.Left() ? align.ChildLeft(*n->Parent()) : n->X0(),
                 automatic.Top() ? previous->Y1() + TTreeExplorerAlignChild::VertGap : n->Y0());
        FExtent.Left = std::min(FExtent.Left, n->X0());
        FExtent.Top = std::min(FExtent.Top, n->Y0());
        FExtent.Right = std::max(FExtent.Right, n->KnownX1());
        FExtent.Bottom = std::max(FExtent.Bottom, n->Y1());
        if (n->Y1() < n->Y0() || n->Y0() < previous->Y0() || n->Y1() < previous->Y1())
            FRowsOrdered = false;
        FRows.push_back(n);
        previous = n;
    }
    FAppended.clear();
    FExtentExact = false;
}

std::pair<std::size_t, std::size_t> TCustomTree::RowsIn(int Top, int Bottom) const
{
    // Room for an expand box above or below its row.
    const int m = FCrossBox.Size() + 4;
    const auto first = std::partition_point(FRows.begin(), FRows.end(),
                                            [&](const auto* n) { return n->Y1() + m <= Top; });
    const auto last = std::partition_point(first, FRows.end(),
                                           [&](const auto* n) { return n->Y0() - m < Bottom; });
    return {static_cast<std::size_t>(first - FRows.begin()),
            static_cast<std::size_t>(last - FRows.begin())};
}

bool TCustomTree::UniformConnections() const
{
    if (FOwnConnectionPens > 0)
        return false;
    if (FStyles.empty())
        return true;
    const TChartPen& pen = FStyles.front()->ConnectionPen;
    if (pen.Style() != psSolid || pen.SmallDots() || pen.Mode() != pmCopy)
        return false;
    return std::all_of(FStyles.begin(), FStyles.end(),
                       [&pen](const auto& s) { return SamePen(s->ConnectionPen, pen); });
}

int TCustomTree::UniformConnectionWidth() const
{
    return FStyles.empty() ? 0 : std::max(0, FStyles.front()->ConnectionPen.Width());
}

TTreeConnection* TCustomTree::ConnectionTo(const TTreeNodeShape& Node) const
{
    // One connection per child, in the order the nodes were made.
    const auto rootsBefore = std::partition_point(
        FRoots.begin(), FRoots.end(), [&](const auto* r) { return r->FIndex < Node.FIndex; });
    const std::size_t i = Node.FIndex - static_cast<std::size_t>(rootsBefore - FRoots.begin());
    if (i < FConnections.size() && FConnections[i]->ToShape() == &Node)
        return FConnections[i].get();
    for (const auto& c : FConnections)
        if (c->ToShape() == &Node)
            return c.get();
    return nullptr;
}

bool TCustomTree::ShowsCross(const TTreeNodeShape& Node) const
{
    if (!FCrossBox.Visible() || (!Node.Parent() && !FShowRootCross))
        return false;
    switch (Node.ShowCross()) {
    case scAlways:
        return true;
    case scNever:
        return false;
    case scAuto:
        break;
    }
    return Node.HasChildren();
}

TRect TCustomTree::CrossBoxRect(const TTreeNodeShape& Node) const
{
    const int s = FCrossBox.Size();
    const int cx = Node.X0() - s - 4;
    const int cy = MiddleY(Node);
    return TRect{cx - s, cy - s, cx + s + 1, cy + s + 1};
}

TRect TCustomTree::Extent() const
{
    if (!FExtentExact) {
        bool any = false;
        for (const auto& n : FShapes)
            if (n->Visible()) {
                FExtent.Right = any ? std::max(FExtent.Right, n->X1()) : n->X1();
                any = true;
            }
        FExtentExact = true;
    }
    return FExtent;
}

template <class F> TTreeNodeShape* TCustomTree::LatestAt(int Y, F&& Hit) const
{
    if (RowsOrdered()) {
        TTreeNodeShape* found = nullptr;
        const auto [first, last] = RowsIn(Y, Y + 1);
        for (std::size_t i = first; i < last; ++i)
            if ((!found || FRows[i]->FIndex > found->FIndex) && Hit(*FRows[i]))
                found = FRows[i];
        return found;
    }
    for (auto it = FShapes.rbegin(); it != FShapes.rend(); ++it)
        if (Hit(**it))
            return it->get();
    return nullptr;
}

TTreeNodeShape* TCustomTree::ShapeAt(int X, int Y) const
{
    // Rows first, so that only a node on the row measures its text.
    return LatestAt(Y, [X, Y](const TTreeNodeShape& n) {
        return n.Visible() && Y >= n.Y0() && Y < n.Y1() && X >= n.X0() && Inside(n.Bounds(), X, Y);
    });
}

TTreeNodeShape* TCustomTree::CrossBoxAt(int X, int Y) const
{
    return LatestAt(Y, [this, X, Y](const TTreeNodeShape& n) {
        return n.Visible() && ShowsCross(n) && Inside(CrossBoxRect(n), X, Y);
    });
}

TTreeConnection* TCustomTree::ConnectionAt(int X, int Y) const
{
    const int s = FCrossBox.Size();
    auto hit = [s, X, Y](const TTreeConnection& c) {
        const TTreeNodeShape* from = c.FromShape();
        const TTreeNodeShape* to = c.ToShape();
        if (!to->Visible() || !c.Border().Visible())
            return false;
        const int x = ConnectionX(*from, s);
        const int y = MiddleY(*to);
        const int tol = c.Border().Width() / 2;
        return NearSegment(X, Y, x, from->Y1(), x, y, tol) ||
               NearSegment(X, Y, x, y, to->X0() - 1, y, tol);
    };
    if (RowsOrdered() && UniformConnections()) {
        // The last made of the connections hit wins, as below.
        const int margin = UniformConnectionWidth() + 4;
        TTreeConnection* found = nullptr;
        ForConnectionsIn(Y - margin, Y + margin + 1, [&](TTreeConnection* c) {
            if (c && (!found || c->ToShape()->FIndex > found->ToShape()->FIndex) && hit(*c))
                found = c;
        });
        return found;
    }
    for (auto it = FConnections.rbegin(); it != FConnections.rend(); ++it)
        if (hit(**it))
            return it->get();
    return nullptr;
}

void TCustomTree::ClampOffsets(int& Horiz, int& Vert) const
{
    const TRect view = VisibleTreeRect();
    // The known right edge is a lower bound: only an offset beyond it needs the exact one.
    int maxH = std::max(0, FExtent.Right + TTreeExplorerAlignChild::Margin - view.Width());
    if (Horiz > maxH && !FExtentExact)
        maxH = std::max(0, Extent().Right + TTreeExplorerAlignChild::Margin - view.Width());
    Horiz = std::clamp(Horiz, 0, maxH);
    const int minV = FVertScrollBar.Min();
    const int maxV = std::max(minV, VertScrollMax() - view.Height());
    Vert = std::clamp(Vert, minV, maxV);
}

int TCustomTree::VertScrollMax() const
{
    if (FVertScrollBar.Automatic())
        return FVertScrollBar.Max();
    return std::max(FVertScrollBar.Max(), FExtent.Bottom + TTreeExplorerAlignChild::Top);
}

void TCustomTree::ScrollIntoView(const TTreeNodeShape& Node)
{
    Realign();
    const TRect view = VisibleTreeRect();
    int h = HorizOffset(), v = VertOffset();
    if (Node.Y1() > view.Bottom)
        v += Node.Y1() - view.Bottom;
    if (Node.Y0() < v)
        v = Node.Y0();
    if (Node.X0() < h || Node.X0() >= view.Right)
        h = Node.X0();
    // The view never leaves the range the scroll bar shows (sideways, a zoom may look beyond
    // the nodes).
    int sideways = h;
    ClampOffsets(sideways, v);
    SetOffsets(h, v);
}

} // namespace vorn
