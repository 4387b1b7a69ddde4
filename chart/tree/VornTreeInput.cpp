// Input of the tree diagram: clicks on nodes and expand boxes, dragging, panning, the wheel and
// the keyboard.
#include "chart/tree/VornTree.h"

#include <Qt>

#include <algorithm>
#include <cmath>
#include <vector>

#include "chart/tree/VornTreeSupport.h"

namespace vorn {

// Mouse, wheel and key events become clicks, selection, expansion, scrolling or zooming of the
// tree. The handlers that need node positions call Realign first, because hit tests and row
// lookups read the placed layout. A press is offered to nodes, expand boxes and connections before
// it starts a drag, and FDrag with its start point and offsets carries that drag through MouseMove
// to MouseUp. Event handlers may clear the tree, so code that still needs a node compares
// FGeneration with a copy taken before the call. Enter and Space reuse the left-click path.
void TCustomTree::ClickShape(TTreeNodeShape* Node, TMouseButton Button, TShiftState Shift, int X,
                             int Y)
{
    const unsigned generation = FGeneration;
    if (OnClickShape)
        OnClickShape(Node, Button, Shift, X, Y);
    // Test the generation before reading Node->OnClick: if the tree's handler cleared the tree,
    // Node no longer exists.
    if (generation == FGeneration && Node->OnClick)
        Node->OnClick(Node, Button, Shift, X, Y);
}

void TCustomTree::LeftClickShape(TTreeNodeShape* Node, TShiftState Shift, int X, int Y)
{
    const unsigned generation = FGeneration;
    // Set before the handlers run, so that no stale pointer is written back after one of them
    // clears the tree.
    FFocusedShape = Node;
    ClickShape(Node, mbLeft, Shift, X, Y);
    if (generation != FGeneration)
        return; // a handler cleared the tree
    // Ctrl toggles one node and keeps the others, but counts as a plain click under single
    // selection. A plain click on a node already selected leaves the whole selection as it is.
    if (!FSingleSelection && (Shift & ssCtrl))
        Node->SetSelected(!Node->Selected());
    else if (!Node->Selected()) {
        if (!FSingleSelection)
            FSelected.Clear();
        if (generation == FGeneration) // an unselect handler may have cleared the tree
            SelectShape(Node);
    }
    Repaint(); // the focus frame moved
}

// Panning wins when both actions use the same button. The start point is kept in client pixels and
// the offsets in tree units, so MouseMove has to scale between them. With neither action allowed
// FDrag stays None, and the later moves and the release are ignored.
void TCustomTree::StartDrag(TMouseButton Button, int X, int Y)
{
    FDrag = TDrag::None;
    if (Button == FScrollMouseButton && FAllowPanning != pmNone)
        FDrag = TDrag::Pan;
    else if (Button == Zoom().MouseButton() && Zoom().Allow())
        FDrag = TDrag::Zoom;
    FDragButton = Button;
    FDragStart = TPoint{X, Y};
    FDragCurrent = FDragStart;
    FDragOffsets = TPoint{HorizOffset(), VertOffset()};
}

void TCustomTree::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TCustomVornPanelExtended::MouseDown(Button, Shift, X, Y);
    if (!Focused())
        SetFocus();
    Realign();
    const TPoint p = ClientToTree(X, Y);
    const unsigned generation = FGeneration;
    TTreeNodeShape* node = ShapeAt(p.X, p.Y);
    if (Button == mbLeft) {
        if (node) {
            LeftClickShape(node, Shift, X, Y);
            return;
        }
        // Boxes are tried after nodes, so a node covering a box takes the press. A box press
        // neither changes the selection nor starts a drag.
        if (TTreeNodeShape* box = CrossBoxAt(p.X, p.Y)) {
            box->Toggle();
            return;
        }
        // A hit on a connection uses up the press even without a handler: the selection stays and
        // no drag starts.
        if (TTreeConnection* c = ConnectionAt(p.X, p.Y)) {
            if (OnClickConnection)
                OnClickConnection(c, Button, Shift, X, Y);
            return;
        }
        FSelected.Clear();
        StartDrag(Button, X, Y);
        if (OnClickBackground)
            OnClickBackground(this, Button, Shift, X, Y);
        return;
    }
    // No node takes a press of another button: the background hears of it too. The node's
    // own click event is a left click's.
    if (node && OnClickShape) {
        OnClickShape(node, Button, Shift, X, Y);
        if (generation != FGeneration)
            return;
    }
    StartDrag(Button, X, Y);
    if (OnClickBackground)
        OnClickBackground(this, Button, Shift, X, Y);
}

void TCustomTree::MouseMove(TShiftState Shift, int X, int Y)
{
    TCustomVornPanelExtended::MouseMove(Shift, X, Y);
    if (FDrag == TDrag::None)
        return;
    FDragCurrent = TPoint{X, Y};
    if (FDrag == TDrag::Zoom) {
        Invalidate(); // the rubber band follows
        return;
    }
    // Converts pixels to tree units. At 200 percent the scale is 0.5, so a drag 40 pixels to the
    // right lowers the horizontal offset by 20 and the nodes stay under the pointer. Counting from
    // the offsets at the press keeps rounding errors from adding up over many moves.
    const double scale = 100.0 / Zoom().Percent();
    int h = FDragOffsets.X, v = FDragOffsets.Y;
    if (FAllowPanning == pmHorizontal || FAllowPanning == pmBoth)
        h -= static_cast<int>(std::lrint((X - FDragStart.X) * scale));
    if (FAllowPanning == pmVertical || FAllowPanning == pmBoth)
        v -= static_cast<int>(std::lrint((Y - FDragStart.Y) * scale));
    ClampOffsets(h, v);
    SetOffsets(h, v);
}

void TCustomTree::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TCustomVornPanelExtended::MouseUp(Button, Shift, X, Y);
    // Releasing a button other than the one that began the drag leaves the drag running.
    if (FDrag == TDrag::None || Button != FDragButton)
        return;
    const TDrag drag = FDrag;
    FDrag = TDrag::None;
    if (drag != TDrag::Zoom)
        return;
    Invalidate(); // the rubber band goes
    constexpr int MinDrag = 4;
    const int dx = X - FDragStart.X, dy = Y - FDragStart.Y;
    // A drag up and to the left resets zoom and offsets. Both distances must exceed 4 pixels: -5
    // and -5 reset, -5 and -4 do nothing.
    if (dx < -MinDrag && dy < -MinDrag) {
        Zoom().SetPercent(100);
        SetOffsets(0, 0);
        return;
    }
    if (dx <= MinDrag || dy <= MinDrag)
        return;
    // Both corners must be converted before SetPercent, since the conversion depends on the
    // current zoom.
    const TPoint topLeft = ClientToTree(FDragStart.X, FDragStart.Y);
    const TPoint bottomRight = ClientToTree(X, Y);
    // At a high zoom a short drag can round to zero tree units; the minimum of 1 avoids a division
    // by zero.
    const double w = std::max(1, bottomRight.X - topLeft.X);
    const double h = std::max(1, bottomRight.Y - topLeft.Y);
    // The smaller ratio makes the whole rectangle fit. For an 800 by 600 view and a 200 by 300
    // rectangle the ratios are 400 and 200, so 200 percent is used.
    const double percent = std::min(Width() * 100.0 / w, Height() * 100.0 / h);
    Zoom().SetPercent(
        std::clamp(static_cast<int>(percent), TVornZoom::MinPercent, TVornZoom::MaxPercent));
    // Not clamped here, so the view may start to the right of where scrolling would stop.
    SetOffsets(topLeft.X, topLeft.Y);
}

void TCustomTree::DoubleClick(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TCustomVornPanelExtended::DoubleClick(Button, Shift, X, Y);
    Realign();
    const TPoint p = ClientToTree(X, Y);
    TTreeNodeShape* node = ShapeAt(p.X, p.Y);
    if (!node)
        return;
    const unsigned generation = FGeneration;
    if (OnDblClickShape)
        OnDblClickShape(node, Button, Shift, X, Y);
    if (generation != FGeneration)
        return;
    if (node->OnDblClick)
        node->OnDblClick(node, Button, Shift, X, Y);
    // Toggling comes last, so the handlers still see the node as it was before the double click.
    if (generation == FGeneration && Button == mbLeft)
        node->Toggle();
}

bool TCustomTree::MouseWheel(TShiftState Shift, int WheelDelta, int X, int Y)
{
    if (TCustomVornPanelExtended::MouseWheel(Shift, WheelDelta, X, Y))
        return true;
    Realign();
    int h = HorizOffset();
    // A delta of 120 moves up by WheelStep and -60 moves down by half of it. The product is taken
    // in 64 bits so that a large delta cannot overflow.
    int v = VertOffset() - static_cast<int>(static_cast<long long>(WheelDelta) * WheelStep / 120);
    ClampOffsets(h, v);
    // At the end of the range nothing moves, and false tells the caller that the wheel was not
    // used.
    if (h == HorizOffset() && v == VertOffset())
        return false;
    SetOffsets(h, v);
    return true;
}

std::vector<TTreeNodeShape*> TCustomTree::ShownShapes() const
{
    std::vector<TTreeNodeShape*> shown;
    TreeSupport::ForEachShown(FRoots, [&shown](TTreeNodeShape* n) { shown.push_back(n); });
    return shown;
}

// Null removes the focus without scrolling.
void TCustomTree::SetFocusedShape(TTreeNodeShape* Node)
{
    if (Node == FFocusedShape)
        return;
    FFocusedShape = Node;
    if (Node)
        ScrollIntoView(*Node);
    Repaint();
}

void TCustomTree::KeyDown(int Key, TShiftState Shift)
{
    TCustomVornPanelExtended::KeyDown(Key, Shift);
    Realign();
    // The keyboard starts from the focused node, else from the selected one.
    TTreeNodeShape* node = FFocusedShape;
    if (!node || !node->Visible())
        node = FSelected.FirstSelected();
    if (node && !node->Visible())
        node = nullptr;
    // The layout's rows are the shown nodes; a layout that could not run leaves them stale.
    std::vector<TTreeNodeShape*> walked;
    if (FLayoutDirty)
        walked = ShownShapes();
    const std::vector<TTreeNodeShape*>& shown = FLayoutDirty ? walked : FRows;
    if (shown.empty())
        return;
    auto at = shown.end();
    // With ordered rows a binary search finds the first row at the node's top, then equal tops are
    // stepped through. For tops 10, 30, 30, 50 and the second node at 30, the search gives index 1
    // and the loop moves to 2.
    if (node && RowsOrdered()) {
        // Rows go down the page: the node is among those that start where it does.
        at = std::partition_point(shown.begin(), shown.end(),
                                  [node](const auto* n) { return n->Y0() < node->Y0(); });
        while (at != shown.end() && *at != node && (*at)->Y0() == node->Y0())
            ++at;
        if (at != shown.end() && *at != node)
            at = shown.end();
    } else {
        at = std::find(shown.begin(), shown.end(), node);
    }
    // With no starting node i is -1, so Down gives index 0 and Up is raised to 0: both go to the
    // first row.
    const std::ptrdiff_t i = at == shown.end() ? -1 : at - shown.begin();
    const std::ptrdiff_t last = static_cast<std::ptrdiff_t>(shown.size()) - 1;
    switch (Key) {
    case Qt::Key_Down:
        SetFocusedShape(shown[static_cast<std::size_t>(std::min(i + 1, last))]);
        break;
    case Qt::Key_Up:
        SetFocusedShape(shown[static_cast<std::size_t>(std::max<std::ptrdiff_t>(i - 1, 0))]);
        break;
    case Qt::Key_Home:
        SetFocusedShape(shown.front());
        break;
    case Qt::Key_End:
        SetFocusedShape(shown.back());
        break;
    // Right on a closed node with children opens it and keeps the focus; the next press moves to
    // the first child.
    case Qt::Key_Right:
        if (!node)
            SetFocusedShape(shown.front());
        else if (node->HasChildren() && !node->Expanded())
            node->SetExpanded(true);
        else if (node->Count() > 0)
            SetFocusedShape(node->Children().front());
        break;
    case Qt::Key_Left:
        if (!node)
            SetFocusedShape(shown.front());
        else if (node->Expanded())
            node->SetExpanded(false);
        else if (node->Parent())
            SetFocusedShape(node->Parent());
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (!node) {
            SetFocusedShape(shown.front());
            break;
        }
        // Scroll before converting, because TreeToClient depends on the offsets. The click then
        // reports the middle of the node at its final place.
        ScrollIntoView(*node);
        {
            const TPoint p =
                TreeToClient((node->X0() + node->X1()) / 2, (node->Y0() + node->Y1()) / 2);
            LeftClickShape(node, Shift, p.X, p.Y);
        }
        break;
    default:
        break;
    }
}

} // namespace vorn
