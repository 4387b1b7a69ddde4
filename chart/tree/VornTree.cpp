#include "chart/tree/VornTree.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinterInfo>
#include <QScreen>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "chart/canvas/VornCanvas.h"
#include "platform/core/SysUtils.h"

namespace vorn {

const TEnumInfo PanningModeInfo{"TPanningMode", {"pmNone", "pmHorizontal", "pmVertical", "pmBoth"}};
const TEnumInfo TreeShowCrossInfo{"TTreeShowCross", {"scAuto", "scAlways", "scNever"}};

namespace {

// Text size in the pixels of an image, which is what the nodes are painted on.
TTreeTextSize MeasureWith(const QFontMetrics& Metrics, const std::string& Text)
{
    return TTreeTextSize{Metrics.horizontalAdvance(QString::fromStdString(Text)), Metrics.height()};
}

std::unique_ptr<QFontMetrics> MetricsOf(const TFont& Font)
{
    QImage device(1, 1, QImage::Format_RGB32);
    return std::make_unique<QFontMetrics>(Font.ToQFont(), &device);
}

// Without an application there is no font database: a rough estimate instead.
TTreeTextSize EstimateText(const TFont& Font, const std::string& Text)
{
    return TTreeTextSize{static_cast<int>(Text.size()) * Font.Size(), 2 * Font.Size()};
}

bool Inside(const TRect& R, int X, int Y)
{
    return X >= R.Left && X < R.Right && Y >= R.Top && Y < R.Bottom;
}

bool Intersects(const TRect& A, const TRect& B)
{
    return A.Left < B.Right && B.Left < A.Right && A.Top < B.Bottom && B.Top < A.Bottom;
}

// Distance test of a point against an axis-parallel segment.
bool NearSegment(int X, int Y, int X0, int Y0, int X1, int Y1, int Tolerance)
{
    const int L = std::min(X0, X1) - Tolerance, R = std::max(X0, X1) + Tolerance;
    const int T = std::min(Y0, Y1) - Tolerance, B = std::max(Y0, Y1) + Tolerance;
    return X >= L && X <= R && Y >= T && Y <= B;
}

// Middle row of a node, where its connection arrives and its box sits.
int MiddleY(const TTreeNodeShape& Node)
{
    return (Node.Y0() + Node.Y1() - 1) / 2;
}

// Column where the connections to a node's children leave it.
int ConnectionX(const TTreeNodeShape& Parent, int CrossSize)
{
    return Parent.X0() + CrossSize + 4;
}

void SetFontTo(TFont& Dest, const TFont& Source, TColor Color)
{
    if (Dest.Name() != Source.Name())
        Dest.SetName(Source.Name());
    if (Dest.Size() != Source.Size())
        Dest.SetSize(Source.Size());
    if (Dest.Style() != Source.Style())
        Dest.SetStyle(Source.Style());
    if (Dest.Color() != Color)
        Dest.SetColor(Color);
}

void SetPenTo(TPen& Dest, const TPen& Source)
{
    if (Dest.Color() != Source.Color())
        Dest.SetColor(Source.Color());
    if (Dest.Width() != Source.Width())
        Dest.SetWidth(Source.Width());
    if (Dest.Style() != Source.Style())
        Dest.SetStyle(Source.Style());
    if (Dest.Mode() != Source.Mode())
        Dest.SetMode(Source.Mode());
}

const TChartPen& StandalonePen()
{
    static const TChartPen Pen;
    return Pen;
}

} // namespace

// ---- TTreeAutoPosition ------------------------------------------------------------------

void TTreeAutoPosition::SetLeft(bool Value)
{
    if (FLeft != Value) {
        FLeft = Value;
        if (FOwner)
            FOwner->LayoutChanged();
    }
}

void TTreeAutoPosition::SetTop(bool Value)
{
    if (FTop != Value) {
        FTop = Value;
        if (FOwner)
            FOwner->LayoutChanged();
    }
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
    TTreeTextSize s;
    if (FTree)
        s = FTree->MeasureText(FFont, FText);
    else if (QGuiApplication::instance())
        s = MeasureWith(*MetricsOf(FFont), FText);
    else
        s = EstimateText(FFont, FText);
    FTextWidth = s.Width;
    FTextHeight = s.Height;
    UpdateFarEdges();
}

void TTreeNodeShape::UpdateFarEdges()
{
    if (FAutoSize) {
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
    if (FText == Value)
        return;
    FText = Value;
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

void TTreeNodeShape::SetExpanded(bool Value)
{
    if (FExpanded == Value)
        return;
    FExpanded = Value;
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
    if (FX0 == Value)
        return;
    FX0 = Value;
    UpdateFarEdges();
    LayoutChanged(); // the children follow
}

void TTreeNodeShape::SetY0(int Value)
{
    if (FY0 == Value)
        return;
    FY0 = Value;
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
    if (FAutoSize == Value)
        return;
    FAutoSize = Value;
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
    std::vector<TTreeNodeShape*> stack;
    for (TTreeNodeShape* root : Tree.Roots()) {
        stack.push_back(root);
        while (!stack.empty()) {
            TTreeNodeShape* n = stack.back();
            stack.pop_back();
            const int left = n->Parent() ? ChildLeft(*n->Parent()) : rootLeft;
            PlaceNode(*n, n->AutoPosition().Left() ? left : n->X0(),
                      n->AutoPosition().Top() ? bottom + VertGap : n->Y0());
            if (!n->Parent())
                rootLeft = n->X0();
            bottom = n->Y1();
            if (!any) {
                extent = n->Bounds();
                any = true;
            } else {
                extent.Left = std::min(extent.Left, n->X0());
                extent.Top = std::min(extent.Top, n->Y0());
                extent.Right = std::max(extent.Right, n->X1());
                extent.Bottom = std::max(extent.Bottom, n->Y1());
            }
            if (n->Expanded())
                for (auto it = n->Children().rbegin(); it != n->Children().rend(); ++it)
                    stack.push_back(*it);
        }
    }
    return extent;
}

// ---- TTreeDefaultFormat -----------------------------------------------------------------

TTreeDefaultFormat::TTreeDefaultFormat()
    : FConnection(std::make_unique<TTreeConnection>()),
      FNodeClass([] { return std::make_unique<TTreeNodeShape>(); }),
      FConnectionClass([] { return std::make_unique<TTreeConnection>(); }),
      FChildManager(std::make_unique<TTreeExplorerAlignChild>())
{
    FBrush.SetColor(clWhite);
    FFont.SetColor(clWindowText);
}

TTreeDefaultFormat::~TTreeDefaultFormat() = default;

void TTreeDefaultFormat::SetNodeClass(TTreeNodeShapeClass Value)
{
    FNodeClass = Value ? std::move(Value) : [] { return std::make_unique<TTreeNodeShape>(); };
}

void TTreeDefaultFormat::SetConnectionClass(TTreeConnectionClass Value)
{
    FConnectionClass =
        Value ? std::move(Value) : [] { return std::make_unique<TTreeConnection>(); };
}

void TTreeDefaultFormat::SetChildManager(std::unique_ptr<TTreeExplorerAlignChild> Value)
{
    FChildManager = Value ? std::move(Value) : std::make_unique<TTreeExplorerAlignChild>();
}

const TClassInfo& TTreeDefaultFormat::StaticClassInfo()
{
    static const TClassInfo info = [] {
        std::vector<TPropInfo> props;
        TPropInfo border;
        border.Name = "Border";
        border.Kind = TPropKind::Object;
        border.Object = [](TPersistent& o) -> TPersistent* {
            return &static_cast<TTreeDefaultFormat&>(o).FBorder;
        };
        border.ConstObject = [](const TPersistent& o) -> const TPersistent* {
            return &static_cast<const TTreeDefaultFormat&>(o).FBorder;
        };
        props.push_back(std::move(border));
        return TClassInfo("TTreeDefaultFormat", &TPersistent::StaticClassInfo(), std::move(props));
    }();
    return info;
}

// ---- TSelectedShapeList -----------------------------------------------------------------

void TSelectedShapeList::Clear()
{
    if (FTree) {
        while (!FItems.empty())
            FTree->UnselectShape(FItems.back(), true);
    } else {
        FItems.clear();
    }
}

const TClassInfo& TSelectedShapeList::StaticClassInfo()
{
    static const TClassInfo info("TSelectedShapeList", &TPersistent::StaticClassInfo(),
                                 TPropertyList<TSelectedShapeList>().Boolean(
                                     "ScrollToView", &TSelectedShapeList::ScrollToView,
                                     &TSelectedShapeList::SetScrollToView, DefaultScrollToView));
    return info;
}

// ---- TTreePage --------------------------------------------------------------------------

void TTreePage::Resolve() const
{
    if (FResolved || !FUsePrinter)
        return;
    FResolved = true;
    // The default printer's page in its own pixels, converted to screen pixels.
    if (!QGuiApplication::instance()) {
        FUsePrinter = false;
        return;
    }
    const QPrinterInfo printer = QPrinterInfo::defaultPrinter();
    if (printer.isNull()) {
        FUsePrinter = false;
        return;
    }
    const QPageSize size = printer.defaultPageSize();
    const QList<int> resolutions = printer.supportedResolutions();
    const int printerDpi = resolutions.isEmpty() ? 300 : resolutions.front();
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double screenDpi = screen ? screen->logicalDotsPerInch() : 96.0;
    if (!size.isValid() || printerDpi <= 0 || screenDpi <= 0) {
        FUsePrinter = false;
        return;
    }
    const QSize px = size.sizePixels(printerDpi);
    FWidth = static_cast<int>(std::nearbyint(px.width() * screenDpi / printerDpi));
    FHeight = static_cast<int>(std::nearbyint(px.height() * screenDpi / printerDpi));
}

int TTreePage::Width() const
{
    Resolve();
    return FWidth;
}

int TTreePage::Height() const
{
    Resolve();
    return FHeight;
}

bool TTreePage::UsePrinter() const
{
    Resolve();
    return FUsePrinter;
}

void TTreePage::Changed()
{
    if (OnChange)
        OnChange();
}

void TTreePage::SetWidth(int Value)
{
    if (Value < 1)
        throw Exception(Format("Page width must be greater than zero, not %d", Value));
    Resolve(); // keeps the printer's height
    FWidth = Value;
    FUsePrinter = false;
    Changed();
}

void TTreePage::SetHeight(int Value)
{
    if (Value < 1)
        throw Exception(Format("Page height must be greater than zero, not %d", Value));
    Resolve();
    FHeight = Value;
    FUsePrinter = false;
    Changed();
}

void TTreePage::SetUsePrinter(bool Value)
{
    if (Value == FUsePrinter && (FResolved || !Value))
        return;
    FUsePrinter = Value;
    FResolved = false;
    Changed();
}

const TClassInfo& TTreePage::StaticClassInfo()
{
    static const TClassInfo info(
        "TTreePage", &TPersistent::StaticClassInfo(),
        TPropertyList<TTreePage>()
            .Integer("Width", &TTreePage::Width, &TTreePage::SetWidth, std::nullopt)
            .Integer("Height", &TTreePage::Height, &TTreePage::SetHeight, std::nullopt)
            // Always stored and read last: the size setters turn it off.
            .Boolean("UsePrinter", &TTreePage::UsePrinter, &TTreePage::SetUsePrinter,
                     std::nullopt));
    return info;
}

// ---- TTreeScrollBar ---------------------------------------------------------------------

void TTreeScrollBar::Changed()
{
    if (OnChange)
        OnChange();
}

void TTreeScrollBar::SetAutomatic(bool Value)
{
    if (StoreChanged(FAutomatic, Value))
        Changed();
}

void TTreeScrollBar::SetMin(int Value)
{
    if (StoreChanged(FMin, Value))
        Changed();
}

void TTreeScrollBar::SetMax(int Value)
{
    if (StoreChanged(FMax, Value))
        Changed();
}

void TTreeScrollBar::SetVisible(bool Value)
{
    if (FAutomatic || FVisible == Value)
        return;
    FVisible = Value;
    Changed();
}

void TTreeScrollBar::SetAuto(int Max, bool Visible)
{
    FMax = Max;
    FVisible = Visible;
}

const TClassInfo& TTreeScrollBar::StaticClassInfo()
{
    // Automatic comes first: a stored Visible only holds once Automatic is off.
    static const TClassInfo info(
        "TTreeScrollBar", &TPersistent::StaticClassInfo(),
        TPropertyList<TTreeScrollBar>()
            .Boolean("Automatic", &TTreeScrollBar::Automatic, &TTreeScrollBar::SetAutomatic,
                     DefaultAutomatic)
            .Integer("Min", &TTreeScrollBar::Min, &TTreeScrollBar::SetMin, DefaultMin)
            .Integer("Max", &TTreeScrollBar::Max, &TTreeScrollBar::SetMax, DefaultMax)
            .Boolean("Visible", &TTreeScrollBar::Visible, &TTreeScrollBar::SetVisible,
                     DefaultVisible));
    return info;
}

// ---- TTreeCrossBox ----------------------------------------------------------------------

void TTreeCrossBox::SetSize(int Value)
{
    if (Value < 1 || Value > MaxSize)
        throw Exception(Format("Cross box size must be between %d and %d", 1, MaxSize));
    if (FSize != Value) {
        FSize = Value;
        if (OnChange)
            OnChange();
    }
}

void TTreeCrossBox::SetVisible(bool Value)
{
    if (FVisible != Value) {
        FVisible = Value;
        if (OnChange)
            OnChange();
    }
}

const TClassInfo& TTreeCrossBox::StaticClassInfo()
{
    static const TClassInfo info(
        "TTreeCrossBox", &TPersistent::StaticClassInfo(),
        TPropertyList<TTreeCrossBox>()
            .Integer("Size", &TTreeCrossBox::Size, &TTreeCrossBox::SetSize, DefaultSize)
            .Boolean("Visible", &TTreeCrossBox::Visible, &TTreeCrossBox::SetVisible,
                     DefaultVisible));
    return info;
}

// ---- TCustomTree ------------------------------------------------------------------------

TCustomTree::TCustomTree(TComponent* AOwner) : TCustomVornPanelExtended(AOwner)
{
    FSelected.FTree = this;
    ResetLists();
    SetColor(clWindow);
    MarkStartValues();
    auto layoutChanged = [this] { SettingChanged(); };
    FPage.OnChange = [this] { Repaint(); };
    FVertScrollBar.OnChange = layoutChanged;
    FCrossBox.OnChange = layoutChanged;
    FDefaultFormat.Border().OnChange = [this](TGraphicsObject*) { Repaint(); };
}

TCustomTree::~TCustomTree()
{
    FreeAll();
}

TTreeTextSize TCustomTree::MeasureText(const TFont& Font, const std::string& Text)
{
    if (!QGuiApplication::instance())
        return EstimateText(Font, Text);
    // A whole tree usually shares one font: its metrics are kept.
    if (!FMetrics || Font.Name() != FMetricsName || Font.Size() != FMetricsSize ||
        Font.Style() != FMetricsStyle) {
        FMetrics = MetricsOf(Font);
        FMetricsName = Font.Name();
        FMetricsSize = Font.Size();
        FMetricsStyle = Font.Style();
    }
    return MeasureWith(*FMetrics, Text);
}

void TCustomTree::FreeAll() noexcept
{
    FClearing = true;
    FSelected.FItems.clear();
    FConnections.clear();
    FRoots.clear();
    FShapes.clear();
    FClearing = false;
}

void TCustomTree::ResetLists()
{
    std::vector<std::unique_ptr<TTreeNodeShape>>().swap(FShapes);
    std::vector<TTreeNodeShape*>().swap(FRoots);
    std::vector<std::unique_ptr<TTreeConnection>>().swap(FConnections);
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

void TCustomTree::Repaint()
{
    if (FAutoRepaint && !FClearing)
        Invalidate();
}

void TCustomTree::SettingChanged()
{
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
    if (FSingleSelection == Value)
        return;
    FSingleSelection = Value;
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
    ++FGeneration;
    auto finish = [&] {
        FClearing = false;
        FAutoRepaint = savedRepaint;
        FLayoutDirty = true;
        FDrag = TDrag::None;
        Invalidate();
    };
    try {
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
        throw;
    }
    finish();
}

TTreeNodeShape* TCustomTree::AddRootNode(const std::string& Text)
{
    TTreeNodeShape* n = AddNode(Text, 0, 0, nullptr);
    Repaint();
    return n;
}

TTreeNodeShape* TCustomTree::AddNode(const std::string& Text, int X, int Y, TTreeNodeShape* Parent)
{
    std::unique_ptr<TTreeNodeShape> owned = FDefaultFormat.NodeClass()();
    if (!owned)
        throw Exception("The node class of the tree created no node");
    std::unique_ptr<TTreeConnection> connection;
    if (Parent) {
        connection = FDefaultFormat.ConnectionClass()();
        if (!connection)
            throw Exception("The connection class of the tree created no connection");
    }
    TTreeNodeShape* n = owned.get();
    FShapes.push_back(std::move(owned));
    // Defaults from DefaultFormat, taken before the node knows its tree so that they
    // repaint nothing; the border stays shared.
    n->FFont.Assign(FDefaultFormat.Font());
    n->FBrush.Assign(FDefaultFormat.Brush());
    n->FTree = this;
    n->FX0 = X;
    n->FY0 = Y;
    n->FText = Text;
    n->Measure();
    if (Parent) {
        n->FParent = Parent;
        Parent->FChildren.push_back(n);
        n->FVisible = Parent->FVisible && Parent->FExpanded;
        connection->Assign(FDefaultFormat.Connection());
        connection->FFromShape = Parent;
        connection->FToShape = n;
        connection->Border().OnChange = [this](TGraphicsObject*) { Repaint(); };
        FConnections.push_back(std::move(connection));
    } else {
        n->FVisible = true;
        FRoots.push_back(n);
    }
    FLayoutDirty = true;
    if (OnNewShape)
        OnNewShape(n);
    return n;
}

void TCustomTree::ExpandedChanged(TTreeNodeShape& Node)
{
    FLayoutDirty = true;
    if (FAutoRepaint && !FClearing)
        Realign();
    if (OnExpandedChanged)
        OnExpandedChanged(&Node);
    Repaint();
}

// ---- selection --------------------------------------------------------------------------

void TCustomTree::SelectShape(TTreeNodeShape* Node)
{
    if (Node->FSelected)
        return;
    if (FSingleSelection) {
        const unsigned generation = FGeneration;
        FSelected.Clear();
        if (generation != FGeneration)
            return; // an unselect handler cleared the tree: Node is gone
    }
    Node->FSelected = true;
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
    items.erase(it);
    Node->FSelected = false;
    if (Notify && !FClearing && OnUnSelectShape)
        OnUnSelectShape(Node);
    Repaint();
}

// ---- layout and geometry ----------------------------------------------------------------

void TCustomTree::Realign()
{
    if (FAligning)
        return;
    if (FLayoutDirty) {
        FAligning = true;
        try {
            FExtent = FDefaultFormat.ChildManager().AlignTree(*this);
        } catch (...) {
            FAligning = false;
            throw;
        }
        FAligning = false;
        FLayoutDirty = false;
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
    return Node.Count() > 0;
}

TRect TCustomTree::CrossBoxRect(const TTreeNodeShape& Node) const
{
    const int s = FCrossBox.Size();
    const int cx = Node.X0() - s - 4;
    const int cy = MiddleY(Node);
    return TRect{cx - s, cy - s, cx + s + 1, cy + s + 1};
}

TTreeNodeShape* TCustomTree::ShapeAt(int X, int Y) const
{
    // A later node wins over an earlier one at the same place.
    for (auto it = FShapes.rbegin(); it != FShapes.rend(); ++it) {
        TTreeNodeShape* n = it->get();
        if (n->Visible() && Inside(n->Bounds(), X, Y))
            return n;
    }
    return nullptr;
}

TTreeNodeShape* TCustomTree::CrossBoxAt(int X, int Y) const
{
    for (auto it = FShapes.rbegin(); it != FShapes.rend(); ++it) {
        TTreeNodeShape* n = it->get();
        if (n->Visible() && ShowsCross(*n) && Inside(CrossBoxRect(*n), X, Y))
            return n;
    }
    return nullptr;
}

TTreeConnection* TCustomTree::ConnectionAt(int X, int Y) const
{
    const int s = FCrossBox.Size();
    for (auto it = FConnections.rbegin(); it != FConnections.rend(); ++it) {
        TTreeConnection* c = it->get();
        const TTreeNodeShape* from = c->FromShape();
        const TTreeNodeShape* to = c->ToShape();
        if (!to->Visible() || !c->Border().Visible())
            continue;
        const int x = ConnectionX(*from, s);
        const int y = MiddleY(*to);
        const int tol = c->Border().Width() / 2;
        if (NearSegment(X, Y, x, from->Y1(), x, y, tol) ||
            NearSegment(X, Y, x, y, to->X0() - 1, y, tol))
            return c;
    }
    return nullptr;
}

void TCustomTree::ClampOffsets(int& Horiz, int& Vert) const
{
    const TRect view = VisibleTreeRect();
    const int maxH = std::max(0, FExtent.Right + TTreeExplorerAlignChild::Margin - view.Width());
    Horiz = std::clamp(Horiz, 0, maxH);
    const int minV = FVertScrollBar.Min();
    const int maxV = std::max(minV, FVertScrollBar.Max() - view.Height());
    Vert = std::clamp(Vert, minV, maxV);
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
    if (Node.X0() < h)
        h = Node.X0();
    else if (Node.X0() >= view.Right)
        h = Node.X0();
    // The view never leaves the range the scroll bar shows (sideways, a zoom may look beyond
    // the nodes).
    int sideways = h;
    ClampOffsets(sideways, v);
    SetOffsets(h, v);
}

// ---- input ------------------------------------------------------------------------------

void TCustomTree::ClickShape(TTreeNodeShape* Node, TMouseButton Button, TShiftState Shift, int X,
                             int Y)
{
    const unsigned generation = FGeneration;
    if (OnClickShape)
        OnClickShape(Node, Button, Shift, X, Y);
    if (generation == FGeneration && Node->OnClick)
        Node->OnClick(Node, Button, Shift, X, Y);
}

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
            ClickShape(node, Button, Shift, X, Y);
            if (generation != FGeneration)
                return; // a handler cleared the tree
            if (!FSingleSelection && (Shift & ssCtrl))
                node->SetSelected(!node->Selected());
            else if (!node->Selected()) {
                if (!FSingleSelection)
                    FSelected.Clear();
                if (generation == FGeneration) // an unselect handler may have cleared the tree
                    SelectShape(node);
            }
            return;
        }
        if (TTreeNodeShape* box = CrossBoxAt(p.X, p.Y)) {
            box->Toggle();
            return;
        }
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
    if (FDrag == TDrag::None || Button != FDragButton)
        return;
    const TDrag drag = FDrag;
    FDrag = TDrag::None;
    if (drag != TDrag::Zoom)
        return;
    Invalidate(); // the rubber band goes
    constexpr int MinDrag = 4;
    const int dx = X - FDragStart.X, dy = Y - FDragStart.Y;
    if (dx < -MinDrag && dy < -MinDrag) {
        Zoom().SetPercent(100);
        SetOffsets(0, 0);
        return;
    }
    if (dx <= MinDrag || dy <= MinDrag)
        return;
    const TPoint topLeft = ClientToTree(FDragStart.X, FDragStart.Y);
    const TPoint bottomRight = ClientToTree(X, Y);
    const double w = std::max(1, bottomRight.X - topLeft.X);
    const double h = std::max(1, bottomRight.Y - topLeft.Y);
    const double percent = std::min(Width() * 100.0 / w, Height() * 100.0 / h);
    Zoom().SetPercent(
        std::clamp(static_cast<int>(percent), TVornZoom::MinPercent, TVornZoom::MaxPercent));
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
    if (generation == FGeneration && Button == mbLeft)
        node->Toggle();
}

bool TCustomTree::MouseWheel(TShiftState Shift, int WheelDelta, int X, int Y)
{
    if (TCustomVornPanelExtended::MouseWheel(Shift, WheelDelta, X, Y))
        return true;
    Realign();
    int h = HorizOffset();
    int v = VertOffset() - static_cast<int>(static_cast<long long>(WheelDelta) * WheelStep / 120);
    ClampOffsets(h, v);
    if (h == HorizOffset() && v == VertOffset())
        return false;
    SetOffsets(h, v);
    return true;
}

// ---- painting ---------------------------------------------------------------------------

void TCustomTree::Draw(const TRect& Rect)
{
    FillBackground(Rect);
    PaintTree(Canvas().ReferenceCanvas(), Rect);
}

void TCustomTree::PaintTree(TCanvas& Canvas, const TRect& Rect)
{
    Realign();
    if (Zoom().Percent() == 100) {
        Canvas.SetClipRect(Rect);
        DrawDiagram(Canvas, Rect.Width(), Rect.Height(), HorizOffset() - Rect.Left,
                    VertOffset() - Rect.Top);
        Canvas.ClearClipRect();
    } else {
        // Drawn at its own size, then scaled onto the target.
        const TRect view = VisibleTreeRect();
        QImage image(std::max(1, view.Width()), std::max(1, view.Height()), QImage::Format_RGB32);
        if (!image.isNull()) {
            TCanvas c(&image);
            c.BeginPaint();
            c.Brush().SetStyle(bsSolid);
            c.Brush().SetColor(Color());
            c.FillRect(TRect{0, 0, image.width(), image.height()});
            DrawDiagram(c, image.width(), image.height(), view.Left, view.Top);
            c.EndPaint();
            Canvas.CopyRect(Rect, image, TRect{0, 0, image.width(), image.height()});
        }
    }
    if (FDrag == TDrag::Zoom) {
        Canvas.Pen().SetColor(clBlack);
        Canvas.Pen().SetWidth(1);
        Canvas.Pen().SetStyle(psDot);
        Canvas.Brush().SetStyle(bsClear);
        Canvas.Rectangle(FDragStart.X, FDragStart.Y, FDragCurrent.X, FDragCurrent.Y);
        Canvas.Pen().SetStyle(psSolid);
        Canvas.Brush().SetStyle(bsSolid);
    }
}

void TCustomTree::DrawDiagram(TCanvas& Canvas, int Width, int Height, int OriginX, int OriginY)
{
    // Tree pixels (x, y) land on (x − OriginX, y − OriginY); only what meets the view is drawn.
    const TRect view{OriginX, OriginY, OriginX + Width, OriginY + Height};
    const int s = FCrossBox.Size();
    const bool focused = Focused();

    for (const auto& c : FConnections) {
        const TTreeNodeShape& from = *c->FromShape();
        const TTreeNodeShape& to = *c->ToShape();
        const TChartPen& pen = c->Border();
        if (!to.Visible() || !pen.Visible())
            continue;
        const int x = ConnectionX(from, s);
        const int y = MiddleY(to);
        if (!Intersects(TRect{x, from.Y1(), to.X0() + 1, y + 1}, view))
            continue;
        SetPenTo(Canvas.Pen(), pen);
        Canvas.MoveTo(x - OriginX, from.Y1() - OriginY);
        Canvas.LineTo(x - OriginX, y - OriginY);
        Canvas.LineTo(to.X0() - OriginX, y - OriginY);
    }

    Canvas.SetBackMode(bkTransparent);
    for (const auto& owned : FShapes) {
        const TTreeNodeShape& n = *owned;
        if (!n.Visible())
            continue;
        if (ShowsCross(n)) {
            const TRect b = CrossBoxRect(n);
            if (Intersects(b, view)) {
                Canvas.Pen().SetColor(clGray);
                Canvas.Pen().SetWidth(1);
                Canvas.Pen().SetStyle(psSolid);
                Canvas.Brush().SetStyle(bsSolid);
                Canvas.Brush().SetColor(clWhite);
                Canvas.Rectangle(b.Left - OriginX, b.Top - OriginY, b.Right - OriginX,
                                 b.Bottom - OriginY);
                const int cx = (b.Left + b.Right) / 2 - OriginX;
                const int cy = (b.Top + b.Bottom) / 2 - OriginY;
                const int arm = std::max(0, s - 2);
                Canvas.Pen().SetColor(clBlack);
                Canvas.MoveTo(cx - arm, cy);
                Canvas.LineTo(cx + arm + 1, cy);
                if (!n.Expanded()) {
                    Canvas.MoveTo(cx, cy - arm);
                    Canvas.LineTo(cx, cy + arm + 1);
                }
            }
        }
        const TRect r = n.Bounds();
        if (!Intersects(r, view))
            continue;
        const TRect d{r.Left - OriginX, r.Top - OriginY, r.Right - OriginX, r.Bottom - OriginY};
        TColor textColor = n.Font().Color();
        if (n.Selected()) {
            Canvas.Brush().SetStyle(bsSolid);
            Canvas.Brush().SetColor(focused ? clHighlight : clInactiveCaption);
            Canvas.FillRect(d);
            textColor = focused ? clHighlightText : clInactiveCaptionText;
        } else if (n.Brush().Style() != bsClear) {
            Canvas.Brush().SetStyle(n.Brush().Style());
            Canvas.Brush().SetColor(n.Brush().Color());
            Canvas.FillRect(d);
        }
        const TChartPen& border = n.CurrentBorder();
        if (border.Visible()) {
            SetPenTo(Canvas.Pen(), border);
            Canvas.Brush().SetStyle(bsClear);
            Canvas.Rectangle(d);
        }
        SetFontTo(Canvas.Font(), n.Font(), textColor);
        Canvas.TextOut(d.Left + TTreeNodeShape::TextPaddingX, d.Top + TTreeNodeShape::TextPaddingY,
                       n.Text());
    }
    Canvas.Brush().SetStyle(bsSolid);
}

} // namespace vorn
