// The tree diagram: nodes and connections owned by the tree, the selection, settings and text
// measuring.
#include "chart/tree/VornTree.h"

#include <QGuiApplication>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "chart/tree/VornTreeSupport.h"

namespace vorn {

const TEnumInfo PanningModeInfo{"TPanningMode", {"pmNone", "pmHorizontal", "pmVertical", "pmBoth"}};
const TEnumInfo TreeShowCrossInfo{"TTreeShowCross", {"scAuto", "scAlways", "scNever"}};

using namespace TreeSupport;

// ---- TCustomTree ------------------------------------------------------------------------

TCustomTree::TCustomTree(TComponent* AOwner) : TCustomVornPanelExtended(AOwner)
{
    FSelected.FTree = this;
    ResetLists();
    SetColor(clWindow);
    MarkStartValues();
    // The handlers are connected after the setup above. Changes to the page or the default border
    // only repaint, while the scroll bar and the cross box share a handler that also marks the
    // layout dirty.
    auto layoutChanged = [this] { SettingChanged(); };
    FPage.OnChange = [this] { Repaint(); };
    FVertScrollBar.OnChange = layoutChanged;
    FCrossBox.OnChange = layoutChanged;
    FDefaultFormat.Border().OnChange = [this](TGraphicsObject*) { Repaint(); };
}

// Frees through FreeAll rather than ClearNodes, so destruction raises no tree events, sets no
// offsets and asks for no repaint.
TCustomTree::~TCustomTree()
{
    FreeAll();
}

// Keeps the metrics of one font, keyed by name, size and style. The returned reference holds until
// a call with a different font replaces them, so use it at once. Text alternating between two
// fonts rebuilds the metrics on every call.
const QFontMetrics& TCustomTree::MetricsFor(const TFont& Font)
{
    // A whole tree usually shares one font: its metrics are kept.
    if (!FMetrics || Font.Name() != FMetricsName || Font.Size() != FMetricsSize ||
        Font.Style() != FMetricsStyle) {
        // Built before the key fields change: if this throws, the old metrics still match the old
        // key.
        FMetrics = MetricsOf(Font);
        FMetricsName = Font.Name();
        FMetricsSize = Font.Size();
        FMetricsStyle = Font.Style();
        FMetricsHeight = FMetrics->height();
    }
    return *FMetrics;
}

TTreeTextSize TCustomTree::MeasureText(const TFont& Font, const std::string& Text)
{
    // QFontMetrics needs a running QGuiApplication, so without one the size is estimated from the
    // font and the text.
    if (!QGuiApplication::instance())
        return EstimateText(Font, Text);
    return MeasureWith(MetricsFor(Font), Text);
}

int TCustomTree::MeasureTextHeight(const TFont& Font)
{
    if (!QGuiApplication::instance())
        return EstimateText(Font, std::string()).Height;
    // Called for its side effect: it brings FMetricsHeight up to date for this font, and the
    // returned metrics are not needed here.
    MetricsFor(Font);
    return FMetricsHeight;
}

// Empties the lists in dependency order: the selection, roots and rows hold plain pointers to
// nodes and go before FShapes, which owns them. The styles go last because nodes point to them
// through FStyle. FClearing silences Repaint and the unselect event meanwhile.
void TCustomTree::FreeAll() noexcept
{
    FClearing = true;
    FFocusedShape = nullptr;
    FSelected.FItems.clear();
    FConnections.clear();
    FRoots.clear();
    FRows.clear();
    FShapes.clear();
    FStyles.clear();
    FClearing = false;
}

void TCustomTree::ResetLists()
{
    // Swapping with an empty temporary gives back the memory too, where clear() would keep the
    // capacity of a once large tree. The reserves below then start again from InitialCapacity.
    std::vector<std::unique_ptr<TTreeNodeShape>>().swap(FShapes);
    std::vector<TTreeNodeShape*>().swap(FRoots);
    std::vector<std::unique_ptr<TTreeConnection>>().swap(FConnections);
    std::vector<TTreeNodeShape*>().swap(FRows);
    FRowsOrdered = false;
    FOwnConnectionPens = 0;
    // Only after the nodes are gone, since their FStyle points into this list.
    FStyles.clear();
    FShapes.reserve(InitialCapacity);
    FRoots.reserve(InitialCapacity);
    FConnections.reserve(InitialCapacity);
}

const TClassInfo& TCustomTree::StaticClassInfo()
{
    static const TClassInfo info = [] {
        // Get is generic over the tree's constness, so one lambda serves reading and writing.
        auto object = [](std::string Name, auto Get) {
            TPropInfo p;
            p.Name = std::move(Name);
            p.Kind = TPropKind::Object;
            // The cast is unchecked: the property may only be used on a TCustomTree or a class
            // derived from it. The pointer it yields refers to a member of the tree, so the caller
            // must not free it.
            p.Object = [Get](TPersistent& o) -> TPersistent* {
                return Get(static_cast<TCustomTree&>(o));
            };
            p.ConstObject = [Get](const TPersistent& o) -> const TPersistent* {
                return Get(static_cast<const TCustomTree&>(o));
            };
            return p;
        };
        std::vector<TPropInfo> props =
            TPropertyList<TCustomTree>()
                .Enumeration<TPanningMode>("AllowPanning", PanningModeInfo,
                                           &TCustomTree::AllowPanning,
                                           &TCustomTree::SetAllowPanning, DefaultAllowPanning)
                .Enumeration<TMouseButton>(
                    "ScrollMouseButton", PanelMouseButtonInfo, &TCustomTree::ScrollMouseButton,
                    &TCustomTree::SetScrollMouseButton, DefaultScrollMouseButton)
                .Boolean("SingleSelection", &TCustomTree::SingleSelection,
                         &TCustomTree::SetSingleSelection, DefaultSingleSelection)
                .Boolean("ShowRootCross", &TCustomTree::ShowRootCross,
                         &TCustomTree::SetShowRootCross, DefaultShowRootCross);
        props.push_back(object("Page", [](auto& t) { return &t.FPage; }));
        props.push_back(object("VertScrollBar", [](auto& t) { return &t.FVertScrollBar; }));
        props.push_back(object("CrossBox", [](auto& t) { return &t.FCrossBox; }));
        props.push_back(object("Selected", [](auto& t) { return &t.FSelected; }));
        props.push_back(object("DefaultFormat", [](auto& t) { return &t.FDefaultFormat; }));
        return TClassInfo("TCustomTree", &TCustomVornPanelExtended::StaticClassInfo(),
                          std::move(props));
    }();
    return info;
}

const TClassInfo& TTree::StaticClassInfo()
{
    static const TClassInfo info("TTree", &TCustomTree::StaticClassInfo(), {});
    return info;
}

// A request made while repainting is off or the tree is being cleared is dropped, not remembered;
// ClearNodes therefore calls Invalidate itself when it ends.
void TCustomTree::Repaint()
{
    if (FAutoRepaint && !FClearing)
        Invalidate();
}

void TCustomTree::SettingChanged()
{
    // Set even when Repaint drops the request, so the need for a new layout is not lost.
    FLayoutDirty = true;
    Repaint();
}

void TCustomTree::SetAllowPanning(TPanningMode Value)
{
    FAllowPanning = Value;
}

void TCustomTree::SetScrollMouseButton(TMouseButton Value)
{
    FScrollMouseButton = Value;
}

void TCustomTree::SetSingleSelection(bool Value)
{
    if (!StoreChanged(FSingleSelection, Value))
        return;
    // Keeps the earliest selected node.
    if (Value)
        while (FSelected.Count() > 1)
            UnselectShape(FSelected.FItems.back(), true);
}

void TCustomTree::SetShowRootCross(bool Value)
{
    if (StoreChanged(FShowRootCross, Value))
        SettingChanged();
}

// ---- nodes ------------------------------------------------------------------------------

void TCustomTree::ClearNodes()
{
    const bool savedRepaint = FAutoRepaint;
    FClearing = true;
    FAutoRepaint = false;
    // Lets SelectShape notice that an event handler cleared the tree while it was running.
    ++FGeneration;
    // Shared by the normal and the failing path, so neither leaves the tree marked as clearing or
    // its repainting switched off. Invalidate is called directly and thus works even when
    // FAutoRepaint was off before.
    auto finish = [&] {
        FClearing = false;
        FAutoRepaint = savedRepaint;
        FLayoutDirty = true;
        FDrag = TDrag::None;
        Invalidate();
    };
    FFocusedShape = nullptr;
    FRows.clear();
    try {
        // Destroys the nodes first to last while FShapes keeps its length; the list itself is
        // emptied afterwards.
        for (auto& n : FShapes)
            n.reset();
        FShapes.clear();
        FRoots.clear();
        FSelected.FItems.clear(); // nodes are gone: no unselect events
        for (auto& c : FConnections)
            c.reset();
        FConnections.clear();
        ResetLists();
        SetOffsets(0, 0); // last: it notifies the host, which may fail
    } catch (...) {
        finish();
        // The caller sees the failure of SetOffsets, but by then the nodes and connections are
        // gone and the lists are ready for new ones.
        throw;
    }
    finish();
}

TTreeNodeShape* TCustomTree::AddRootNode(const std::string& Text)
{
    // AddNode marks the layout dirty but asks for no repaint, so code that calls it directly has
    // to do so itself.
    TTreeNodeShape* n = AddNode(Text, 0, 0, nullptr);
    Repaint();
    return n;
}

TTreeNodeShape* TCustomTree::AddNode(const std::string& Text, int X, int Y, TTreeNodeShape* Parent)
{
    // The node and, for a child, its connection are created and checked before any list changes,
    // so a class that yields nothing leaves the tree as it was.
    std::unique_ptr<TTreeNodeShape> owned = FDefaultFormat.NodeClass()();
    if (!owned)
        throw Exception("The node class of the tree created no node");
    std::unique_ptr<TTreeConnection> connection;
    if (Parent) {
        connection = FDefaultFormat.ConnectionClass()();
        if (!connection)
            throw Exception("The connection class of the tree created no connection");
    }
    // The font, brush and connection pen of DefaultFormat as they are now, shared with the
    // nodes made before while it is unchanged; the border is shared with DefaultFormat's.
    const TTreeNodeStyle& style = CurrentStyle();
    TTreeNodeShape* n = owned.get();
    // The index is the node's position in FShapes, so it is taken before the push: the fourth node
    // gets 3.
    n->FIndex = static_cast<std::uint32_t>(FShapes.size());
    FShapes.push_back(std::move(owned));
    n->FStyle = &style;
    n->FX0 = X;
    n->FY0 = Y;
    n->FText = Text;
    // Measured only once the style and the text are in place.
    n->Measure();
    if (Parent) {
        n->FParent = Parent;
        Parent->Extras().Children.push_back(n);
        // A child starts hidden when its parent is collapsed or is itself hidden, for instance
        // below a collapsed grandparent.
        n->FVisible = Parent->FVisible && Parent->FExpanded;
        if (connection->HasOwnBorder())
            ++FOwnConnectionPens; // from its class, before it joined the tree
        connection->FFromShape = Parent;
        connection->FToShape = n;
        connection->Assign(FDefaultFormat.Connection());
        FConnections.push_back(std::move(connection));
    } else {
        n->FVisible = true;
        FRoots.push_back(n);
    }
    FLayoutDirty = true;
    // Raised last, when the node is already linked to its parent or listed as a root.
    if (OnNewShape)
        OnNewShape(n);
    return n;
}

// Compares the default format with the newest style only, so changing it from A to B and back to A
// while adding nodes makes three styles. Each style is a separate heap object, so references held
// by nodes survive the growth of FStyles.
const TTreeNodeStyle& TCustomTree::CurrentStyle()
{
    const TTreeDefaultFormat& f = FDefaultFormat;
    const TChartPen& pen = f.Connection().Border();
    if (!FStyles.empty()) {
        const TTreeNodeStyle& last = *FStyles.back();
        if (SameFont(last.Font, f.Font()) && SameBrush(last.Brush, f.Brush()) &&
            SamePen(last.ConnectionPen, pen))
            return last;
    }
    auto style = std::make_unique<TTreeNodeStyle>();
    style->Tree = this;
    style->Font.Assign(f.Font());
    style->Brush.Assign(f.Brush());
    style->ConnectionPen.Assign(pen);
    // Measured once here for all nodes that share the style.
    style->TextHeight = MeasureTextHeight(style->Font);
    FStyles.push_back(std::move(style));
    return *FStyles.back();
}

void TCustomTree::ExpandedChanged(TTreeNodeShape& Node)
{
    FLayoutDirty = true;
    // With repainting on, the tree is realigned before the event is raised; otherwise the dirty
    // flag set above is what remains.
    if (FAutoRepaint && !FClearing)
        Realign();
    if (OnExpandedChanged)
        OnExpandedChanged(&Node);
    Repaint();
}

// ---- selection --------------------------------------------------------------------------

void TCustomTree::SelectShape(TTreeNodeShape* Node)
{
    // Selecting a selected node again raises no event and keeps its place in the order.
    if (Node->FSelected)
        return;
    if (FSingleSelection) {
        const unsigned generation = FGeneration;
        FSelected.Clear();
        if (generation != FGeneration)
            return; // an unselect handler cleared the tree: Node is gone
    }
    Node->FSelected = true;
    // Appending keeps FItems in the order of selection, which SetSingleSelection relies on to keep
    // the earliest node.
    FSelected.FItems.push_back(Node);
    if (FSelected.ScrollToView())
        ScrollIntoView(*Node);
    if (OnSelectShape)
        OnSelectShape(Node);
    Repaint();
}

void TCustomTree::UnselectShape(TTreeNodeShape* Node, bool Notify)
{
    auto& items = FSelected.FItems;
    auto it = std::find(items.begin(), items.end(), Node);
    if (it == items.end())
        return;
    // The list and the node's flag change together and before the event, so a handler sees the
    // node as unselected and may select it again. Node is not touched after the handler returns.
    items.erase(it);
    Node->FSelected = false;
    if (Notify && !FClearing && OnUnSelectShape)
        OnUnSelectShape(Node);
    Repaint();
}

} // namespace vorn
