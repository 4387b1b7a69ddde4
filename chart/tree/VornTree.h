// The tree diagram: nodes with a text in an outline layout, a connection from each parent to
// each child, expand/collapse boxes, a selection and the click events. Everything paints into
// an image through the panel's canvas; a widget host (chart/VornTreeWidget.h) shows it.
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "chart/canvas/VornCanvas.h"
#include "chart/panel/VornPanelExtended.h"
#include "platform/core/Classes.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Types.h"

class QFontMetrics;

namespace vorn {

class TCustomTree;
class TTreeNodeShape;
class TTreeConnection;

enum TPanningMode { pmNone, pmHorizontal, pmVertical, pmBoth };
enum TTreeShowCross { scAuto, scAlways, scNever };
extern const TEnumInfo PanningModeInfo;
extern const TEnumInfo TreeShowCrossInfo;

// A press on a node: Sender is the node, X and Y the press in the tree's client pixels.
using TClickShapeEvent = std::function<void(TTreeNodeShape* Sender, TMouseButton Button,
                                            TShiftState Shift, int X, int Y)>;
// A press that nothing in the diagram took.
using TTreeClick =
    std::function<void(TCustomTree* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TClickConnectionEvent = std::function<void(TTreeConnection* Sender, TMouseButton Button,
                                                 TShiftState Shift, int X, int Y)>;
using TTreeShapeEvent = std::function<void(TTreeNodeShape* Shape)>;

struct TTreeTextSize {
    int Width = 0;
    int Height = 0;
};

// Factories standing for the node and connection classes new nodes are made of.
using TTreeNodeShapeClass = std::function<std::unique_ptr<TTreeNodeShape>()>;
using TTreeConnectionClass = std::function<std::unique_ptr<TTreeConnection>()>;

// A node's click event. Most nodes never get one, so it holds nothing until it is set; it is set,
// tested and called as a plain function is.
class TTreeNodeEvent {
public:
    TTreeNodeEvent() = default;
    TTreeNodeEvent& operator=(TClickShapeEvent Value)
    {
        if (Value)
            FHandler = std::make_unique<TClickShapeEvent>(std::move(Value));
        else
            FHandler.reset();
        return *this;
    }
    explicit operator bool() const { return FHandler != nullptr; }
    void operator()(TTreeNodeShape* Sender, TMouseButton Button, TShiftState Shift, int X,
                    int Y) const
    {
        if (FHandler)
            (*FHandler)(Sender, Button, Shift, X, Y);
    }

private:
    std::unique_ptr<TClickShapeEvent> FHandler;
};

// What the nodes made while the tree's default format stays the same share: its font, brush
// and connection pen as they were, and the font's text height. The tree keeps one for each
// change of its default format, so a later change restyles only nodes made after it.
struct TTreeNodeStyle {
    TCustomTree* Tree = nullptr;
    TFont Font;
    TBrush Brush;
    TChartPen ConnectionPen;
    int TextHeight = 0;
};

// Which edges of a node the layout manager places.
class TTreeAutoPosition {
public:
    bool Left() const { return FLeft; }
    void SetLeft(bool Value);
    bool Top() const { return FTop; }
    void SetTop(bool Value);

private:
    friend class TTreeNodeShape;
    TTreeNodeShape* FOwner = nullptr;
    bool FLeft = true;
    bool FTop = true;
};

// One node. Created by the tree (AddRootNode / AddChildNode), owned by it and freed by
// ClearNodes or the tree's destruction.
class TTreeNodeShape : public TPersistent {
public:
    // An AutoSize node is its text's size plus this padding on each side.
    static constexpr int TextPaddingX = 2;
    static constexpr int TextPaddingY = 1;

    static constexpr const char* DefaultText = "";
    static constexpr bool DefaultExpanded = false;
    static constexpr bool DefaultAutoSize = true;
    static constexpr TTreeShowCross DefaultShowCross = scAuto;

    TTreeNodeShape();
    ~TTreeNodeShape() override;
    TTreeNodeShape(const TTreeNodeShape&) = delete;
    TTreeNodeShape& operator=(const TTreeNodeShape&) = delete;

    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
    static const TClassInfo& StaticClassInfo();

    TCustomTree* Tree() const { return FStyle ? FStyle->Tree : nullptr; }

    std::string Text() const
    {
        EnsureText();
        return FText;
    }
    void SetText(const std::string& Value);
    // A node whose text is made when first needed (painted, measured or read) by the tree's
    // OnNodeText: opening a node of many children makes only the texts that are shown.
    bool TextPending() const { return FTextPending; }
    void SetTextPending(bool Value);

    // Parent and children, in creation order.
    TTreeNodeShape* Parent() const { return FParent; }
    const std::vector<TTreeNodeShape*>& Children() const;
    int Count() const { return static_cast<int>(Children().size()); }
    int Level() const;
    // Creates a child with Text (initially at the parent's X0 + 19, 1) and returns it; does
    // not repaint. Raises an Exception for a node that belongs to no tree.
    TTreeNodeShape* AddChildNode(const std::string& Text);

    // A node whose children are made when it next opens (OnFillChildren of the tree): it
    // shows an expand box until then. On a node with children it means more are to come (a
    // filling stopped part way resumes when the node opens again).
    bool ChildrenPending() const { return FChildrenPending; }
    void SetChildrenPending(bool Value);
    // Whether the node has children, or will have when it opens.
    bool HasChildren() const { return Count() > 0 || FChildrenPending; }

    // Whether the children are shown.
    bool Expanded() const { return FExpanded; }
    void SetExpanded(bool Value);
    void Toggle() { SetExpanded(!FExpanded); }
    // A root is visible; a child exactly while its parent is visible and expanded.
    bool Visible() const { return FVisible; }

    bool Selected() const { return FSelected; }
    void SetSelected(bool Value);

    // Bounds in tree pixels: columns X0 … X1 − 1, rows Y0 … Y1 − 1.
    int X0() const { return FX0; }
    int Y0() const { return FY0; }
    int X1() const
    {
        EnsureWidth();
        return FX1;
    }
    int Y1() const { return FY1; }
    void SetX0(int Value);
    void SetY0(int Value);
    // Setting the far edges turns AutoSize off.
    void SetX1(int Value);
    void SetY1(int Value);
    int Width() const { return X1() - FX0; }
    int Height() const { return FY1 - FY0; }
    TRect Bounds() const { return TRect{FX0, FY0, X1(), FY1}; }
    // True: the size follows the text (text width and height of Font plus the padding).
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool Value);
    TTreeAutoPosition& AutoPosition();
    const TTreeAutoPosition& AutoPosition() const;

    TTreeShowCross ShowCross() const { return static_cast<TTreeShowCross>(FShowCross); }
    void SetShowCross(TTreeShowCross Value);

    // The application's reference, kept with its type: Data<T>() gives it back only as the
    // type it was set with (null for none or another type). The tree never reads, copies or
    // frees what it points to.
    template <class T> void SetData(const T* Value) { FData = Value; }
    void ClearData() { FData.reset(); }
    template <class T> const T* Data() const
    {
        const auto* held = std::any_cast<const T*>(&FData);
        return held ? *held : nullptr;
    }
    bool HasData() const { return FData.has_value(); }

    // The node's border pen. Until a node has a pen of its own it draws with the tree's
    // DefaultFormat border; this accessor gives it its own copy on first use. The const
    // overload and CurrentBorder() never copy.
    TChartPen& Border();
    const TChartPen& Border() const { return CurrentBorder(); }
    const TChartPen& CurrentBorder() const;
    bool HasOwnBorder() const { return FExtras && FExtras->Border; }

    // Brush and font: until a node has its own it shares the ones of the default format as
    // they were when it was made; the mutable accessors give it its own copy on first use, the
    // const ones never copy.
    TBrush& Brush();
    const TBrush& Brush() const;
    TFont& Font();
    const TFont& Font() const;

    // The node's own events, fired after the tree's.
    TTreeNodeEvent OnClick;
    TTreeNodeEvent OnDblClick;

private:
    friend class TCustomTree;
    friend class TTreeAutoPosition;
    friend class TTreeExplorerAlignChild;
    friend class TTreeConnection;

    void Repaint();
    void LayoutChanged();
    void Measure();
    // The text's width is measured when first asked for: opening a node of many children
    // measures only the ones that are painted or hit.
    void EnsureWidth() const
    {
        if (FWidthPending)
            MeasureWidth();
    }
    void MeasureWidth() const;
    void EnsureText() const
    {
        if (FTextPending)
            MakeText();
    }
    void MakeText() const;
    // The far column as far as it is known without measuring: a lower bound.
    int KnownX1() const { return FWidthPending ? FX0 : FX1; }
    void Place(int X, int Y);
    void UpdateFarEdges();

    // What only some nodes have: children, a pen, brush or font of their own, fixed edges.
    // A node of a million leaves stays small without it.
    struct TExtras {
        std::vector<TTreeNodeShape*> Children; // not owned: the tree owns every node
        std::unique_ptr<TChartPen> Border;     // null: the DefaultFormat border
        std::unique_ptr<TBrush> Brush;         // null: the style's
        std::unique_ptr<TFont> Font;           // null: the style's
        int TextHeight = 0;                    // of Font, or of a node without a tree
        TTreeAutoPosition AutoPosition;
    };
    TExtras& Extras();
    int TextHeight() const;

    const TTreeNodeStyle* FStyle = nullptr; // the tree's; null for a node without a tree
    TTreeNodeShape* FParent = nullptr;
    std::unique_ptr<TExtras> FExtras;
    mutable std::string FText = DefaultText;
    std::any FData; // a const T*, or empty
    int FX0 = 0, FY0 = 0, FY1 = 0;
    mutable int FX1 = 0;
    mutable int FTextWidth = 0;
    mutable bool FTextPending = false;
    mutable bool FWidthPending = false;
    bool FAutoSize = DefaultAutoSize;
    bool FExpanded = DefaultExpanded;
    bool FChildrenPending = false;
    bool FVisible = true;
    bool FSelected = false;
    std::uint8_t FShowCross = DefaultShowCross;
    std::uint32_t FIndex = 0; // place in the tree's Shapes, which is the painting order
};

// The line from a parent to one of its children.
class TTreeConnection : public TPersistent {
public:
    TTreeConnection();
    ~TTreeConnection() override;
    TTreeConnection(const TTreeConnection&) = delete;
    TTreeConnection& operator=(const TTreeConnection&) = delete;

    TTreeNodeShape* FromShape() const { return FFromShape; }
    TTreeNodeShape* ToShape() const { return FToShape; }
    // The line's pen. Until a connection has a pen of its own it shares the default format's
    // connection pen as it was when its child was made (grey for one that joins no nodes);
    // this accessor gives it its own copy on first use, the const overload never copies.
    TChartPen& Border();
    const TChartPen& Border() const;
    bool HasOwnBorder() const { return FBorder != nullptr; }
    // Copies the drawing settings (not the two ends).
    void Assign(const TPersistent& Source) override;

    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
    static const TClassInfo& StaticClassInfo();

private:
    friend class TCustomTree;
    TTreeNodeShape* FFromShape = nullptr;
    TTreeNodeShape* FToShape = nullptr;
    std::unique_ptr<TChartPen> FBorder; // null: the style's of FToShape
};

// The outline layout: every shown node below the previous one, children indented.
class TTreeExplorerAlignChild {
public:
    static constexpr int Indent = 19;
    static constexpr int Margin = 5;
    static constexpr int VertGap = 1;
    static constexpr int Top = 2;

    virtual ~TTreeExplorerAlignChild() = default;
    // Places every shown node whose position is automatic; returns the extent of the shown
    // nodes (their union, tree pixels; empty at the origin when nothing is shown).
    virtual TRect AlignTree(TCustomTree& Tree);
    // Left edge of a child of Parent.
    int ChildLeft(const TTreeNodeShape& Parent) const { return Parent.X0() + Indent + Margin; }
    // Left edge of the first root: the margin, plus room for an expand box when any root
    // shows one.
    int RootLeft(const TCustomTree& Tree) const;

protected:
    static void PlaceNode(TTreeNodeShape& Node, int X, int Y) { Node.Place(X, Y); }
};

// What new nodes start from.
class TTreeDefaultFormat : public TPersistent {
public:
    TTreeDefaultFormat();
    ~TTreeDefaultFormat() override;

    // The border shared by every node without a pen of its own.
    TChartPen& Border() { return FBorder; }
    const TChartPen& Border() const { return FBorder; }
    TBrush& Brush() { return FBrush; }
    TFont& Font() { return FFont; }
    const TBrush& Brush() const { return FBrush; }
    const TFont& Font() const { return FFont; }
    // Template of new connections.
    TTreeConnection& Connection() { return *FConnection; }
    const TTreeConnection& Connection() const { return *FConnection; }
    const TTreeNodeShapeClass& NodeClass() const { return FNodeClass; }
    void SetNodeClass(TTreeNodeShapeClass Value);
    const TTreeConnectionClass& ConnectionClass() const { return FConnectionClass; }
    void SetConnectionClass(TTreeConnectionClass Value);
    TTreeExplorerAlignChild& ChildManager() { return *FChildManager; }
    // Null restores the outline layout.
    void SetChildManager(std::unique_ptr<TTreeExplorerAlignChild> Value);

    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
    static const TClassInfo& StaticClassInfo();

private:
    TChartPen FBorder;
    TBrush FBrush;
    TFont FFont;
    std::unique_ptr<TTreeConnection> FConnection;
    TTreeNodeShapeClass FNodeClass;
    TTreeConnectionClass FConnectionClass;
    std::unique_ptr<TTreeExplorerAlignChild> FChildManager;
};

// The ordered list of selected nodes.
class TSelectedShapeList : public TPersistent {
public:
    int Count() const { return static_cast<int>(FItems.size()); }
    TTreeNodeShape* Items(int Index) const { return FItems.at(static_cast<std::size_t>(Index)); }
    const std::vector<TTreeNodeShape*>& List() const { return FItems; }
    // The first selected node, or null.
    TTreeNodeShape* FirstSelected() const { return FItems.empty() ? nullptr : FItems.front(); }
    // Unselects every node (with unselect events).
    void Clear();
    // Selecting a node scrolls it into view.
    static constexpr bool DefaultScrollToView = true;
    bool ScrollToView() const { return FScrollToView; }
    void SetScrollToView(bool Value) { FScrollToView = Value; }

    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
    static const TClassInfo& StaticClassInfo();

private:
    friend class TCustomTree;
    friend class TTreeNodeShape;
    TCustomTree* FTree = nullptr;
    std::vector<TTreeNodeShape*> FItems; // not owned
    bool FScrollToView = DefaultScrollToView;
};

// The page of the diagram in screen pixels, from the default printer while UsePrinter.
class TTreePage : public TPersistent {
public:
    // Used when no printer can be queried: A4 at 96 pixels per inch.
    static constexpr int DefaultWidth = 794;
    static constexpr int DefaultHeight = 1123;

    int Width() const;
    int Height() const;
    void SetWidth(int Value);  // sets UsePrinter False; below 1 raises an Exception
    void SetHeight(int Value); // the same
    // Reading it queries the printer once; it turns False when none can be queried.
    bool UsePrinter() const;
    void SetUsePrinter(bool Value);

    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
    static const TClassInfo& StaticClassInfo();
    std::function<void()> OnChange;

private:
    void Resolve() const;
    void Changed();

    mutable int FWidth = DefaultWidth;
    mutable int FHeight = DefaultHeight;
    mutable bool FUsePrinter = true;
    mutable bool FResolved = false;
};

// The vertical scroll bar a host shows beside the diagram. The offset runs from Min to
// max(Min, Max − client height).
class TTreeScrollBar : public TPersistent {
public:
    static constexpr bool DefaultAutomatic = true;
    static constexpr int DefaultMin = 0;
    static constexpr int DefaultMax = 1000;
    static constexpr bool DefaultVisible = false;

    // True: the tree sets Max and Visible from the extent of the shown nodes.
    bool Automatic() const { return FAutomatic; }
    void SetAutomatic(bool Value);
    int Min() const { return FMin; }
    void SetMin(int Value);
    int Max() const { return FMax; }
    void SetMax(int Value);
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value); // no effect while Automatic

    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
    static const TClassInfo& StaticClassInfo();
    std::function<void()> OnChange;

private:
    friend class TCustomTree;
    void SetAuto(int Max, bool Visible);
    void Changed();

    bool FAutomatic = DefaultAutomatic;
    int FMin = DefaultMin;
    int FMax = DefaultMax;
    bool FVisible = DefaultVisible;
};

// Expand/collapse boxes: a grey 1-pixel square of 2 × Size + 1 pixels with a black sign.
class TTreeCrossBox : public TPersistent {
public:
    static constexpr int MaxSize = 64;
    static constexpr int DefaultSize = 4;
    static constexpr bool DefaultVisible = true;
    int Size() const { return FSize; }
    // 1 … MaxSize; outside raises an Exception and keeps the size.
    void SetSize(int Value);
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);

    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
    static const TClassInfo& StaticClassInfo();
    std::function<void()> OnChange;

private:
    int FSize = DefaultSize;
    bool FVisible = DefaultVisible;
};

class TCustomTree : public TCustomVornPanelExtended {
public:
    explicit TCustomTree(TComponent* AOwner = nullptr);
    ~TCustomTree() override;

    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
    static const TClassInfo& StaticClassInfo();

    // Every node in creation order; the roots; one connection per child.
    const std::vector<std::unique_ptr<TTreeNodeShape>>& Shapes() const { return FShapes; }
    const std::vector<TTreeNodeShape*>& Roots() const { return FRoots; }
    const std::vector<std::unique_ptr<TTreeConnection>>& Connections() const
    {
        return FConnections;
    }
    static constexpr std::size_t InitialCapacity = 100;

    // Removes every node, connection and the selection (no unselect events), resets the
    // scroll offsets and the lists' capacity, and repaints, also when a step fails.
    void ClearNodes();
    bool Clearing() const { return FClearing; }
    // Changes with every ClearNodes: a node kept across event loop turns is still alive
    // while the generation it was seen in is.
    unsigned Generation() const { return FGeneration; }
    // Creates a root (initially at 0, 0) and repaints.
    TTreeNodeShape* AddRootNode(const std::string& Text);

    TSelectedShapeList& Selected() { return FSelected; }
    const TSelectedShapeList& Selected() const { return FSelected; }
    TTreeDefaultFormat& DefaultFormat() { return FDefaultFormat; }
    const TTreeDefaultFormat& DefaultFormat() const { return FDefaultFormat; }

    // Settings.
    static constexpr TPanningMode DefaultAllowPanning = pmBoth;
    static constexpr TMouseButton DefaultScrollMouseButton = mbRight;
    static constexpr bool DefaultSingleSelection = true;
    static constexpr bool DefaultShowRootCross = true;
    TPanningMode AllowPanning() const { return FAllowPanning; }
    void SetAllowPanning(TPanningMode Value);
    TMouseButton ScrollMouseButton() const { return FScrollMouseButton; }
    void SetScrollMouseButton(TMouseButton Value);
    TTreePage& Page() { return FPage; }
    const TTreePage& Page() const { return FPage; }
    TTreeScrollBar& VertScrollBar() { return FVertScrollBar; }
    const TTreeScrollBar& VertScrollBar() const { return FVertScrollBar; }
    TTreeCrossBox& CrossBox() { return FCrossBox; }
    const TTreeCrossBox& CrossBox() const { return FCrossBox; }
    bool SingleSelection() const { return FSingleSelection; }
    void SetSingleSelection(bool Value);
    bool ShowRootCross() const { return FShowRootCross; }
    void SetShowRootCross(bool Value);

    // Redrawing: while False, changes mark nothing for repaint.
    bool AutoRepaint() const { return FAutoRepaint; }
    void SetAutoRepaint(bool Value) { FAutoRepaint = Value; }
    // Invalidates, unless redrawing is suspended or the tree is clearing.
    void Repaint();

    // Layout. Expanding or collapsing relayouts at once (unless redrawing is suspended);
    // other changes mark it, and it runs before painting and hit-testing.
    void Realign();
    bool LayoutDirty() const { return FLayoutDirty; }
    void InvalidateLayout()
    {
        FLayoutDirty = true;
        FAppendable = false;
        FAppended.clear();
    }
    // Union of the shown nodes after the last layout.
    TRect Extent() const;

    // Whether Node shows an expand/collapse box, and where (tree pixels).
    bool ShowsCross(const TTreeNodeShape& Node) const;
    TRect CrossBoxRect(const TTreeNodeShape& Node) const;
    // Hit-testing in tree pixels, after a layout.
    TTreeNodeShape* ShapeAt(int X, int Y) const;
    TTreeNodeShape* CrossBoxAt(int X, int Y) const;
    TTreeConnection* ConnectionAt(int X, int Y) const;
    // Scrolls so that Node is inside the client area, as far as the vertical scroll range
    // allows.
    void ScrollIntoView(const TTreeNodeShape& Node);
    // The upper end of the vertical scroll range in force: VertScrollBar's Max, and with a
    // fixed range (not Automatic) at least the bottom of the shown nodes, so that a fixed
    // range never leaves nodes out of reach.
    int VertScrollMax() const;

    // The node the keyboard is on (drawn with a focus frame while the tree has the focus), or
    // null. Arrow keys move it through the shown nodes, Right and Left open and close, Enter
    // and Space select it as a left click does.
    TTreeNodeShape* FocusedShape() const { return FFocusedShape; }
    void SetFocusedShape(TTreeNodeShape* Node);

    // Events.
    TClickShapeEvent OnClickShape;
    TClickShapeEvent OnDblClickShape;
    TTreeClick OnClickBackground;
    TClickConnectionEvent OnClickConnection;
    TTreeShapeEvent OnNewShape;
    TTreeShapeEvent OnSelectShape;
    TTreeShapeEvent OnUnSelectShape;
    TTreeShapeEvent OnExpandedChanged;
    // A node with ChildrenPending is opening: add its children now (they are shown as it
    // opens).
    TTreeShapeEvent OnFillChildren;
    // The text of a node with TextPending, asked for once when it is first needed.
    std::function<std::string(const TTreeNodeShape* Node)> OnNodeText;

    // Input (client pixels).
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void DoubleClick(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    bool MouseWheel(TShiftState Shift, int WheelDelta, int X, int Y) override;
    void KeyDown(int Key, TShiftState Shift) override;
    // Pixels scrolled by one wheel notch (delta 120).
    static constexpr int WheelStep = 48;

    // Draws the diagram on Canvas into its client rectangle Rect (client pixels).
    void PaintTree(TCanvas& Canvas, const TRect& Rect);

protected:
    void Draw(const TRect& Rect) override;

private:
    friend class TTreeNodeShape;
    friend class TSelectedShapeList;
    friend class TTreeConnection;

    enum class TDrag { None, Pan, Zoom };

    TTreeNodeShape* AddNode(const std::string& Text, int X, int Y, TTreeNodeShape* Parent);
    // The style of a node made now: the last one while the default format is unchanged.
    const TTreeNodeStyle& CurrentStyle();
    void FreeAll() noexcept;
    void ResetLists();
    void ClickShape(TTreeNodeShape* Node, TMouseButton Button, TShiftState Shift, int X, int Y);
    // A left click on a shown node, from the mouse or the keyboard: the click events, then the
    // selection.
    void LeftClickShape(TTreeNodeShape* Node, TShiftState Shift, int X, int Y);
    // The shown nodes in outline order.
    std::vector<TTreeNodeShape*> ShownShapes() const;
    // After a layout: the shown nodes in outline order, and whether their top and bottom rows
    // never go up from one to the next, as the outline puts them.
    void UpdateRows();
    // Whether a shown child just made comes after every shown row, so that the layout can
    // place it alone; and that placement.
    bool AppendsAfterRows(const TTreeNodeShape& Parent) const;
    void PlaceAppended();
    bool RowsOrdered() const { return !FLayoutDirty && FRowsOrdered; }
    // The rows (indices into FRows) that may meet the band of tree rows [Top, Bottom), with
    // their expand boxes, given ordered rows.
    std::pair<std::size_t, std::size_t> RowsIn(int Top, int Bottom) const;
    // The latest made of the shown nodes for which Hit holds, among those that may meet row Y
    // (a later node wins over an earlier one at the same place).
    template <class F> TTreeNodeShape* LatestAt(int Y, F&& Hit) const;
    // Whether every connection draws with one solid, copying pen: then which ones meet a band
    // of rows is found from the rows alone.
    bool UniformConnections() const;
    int UniformConnectionWidth() const;
    // Calls Visit for every connection that may meet the band [Top, Bottom) (given ordered
    // rows and uniform connections): those to children in the band and, of a parent's children
    // below it, only the last (the others run down the same column through the band).
    template <class F> void ForConnectionsIn(int Top, int Bottom, F&& Visit) const;
    // The connection joining Node to its parent.
    TTreeConnection* ConnectionTo(const TTreeNodeShape& Node) const;
    void StartDrag(TMouseButton Button, int X, int Y);
    void SelectShape(TTreeNodeShape* Node);
    void UnselectShape(TTreeNodeShape* Node, bool Notify);
    void ExpandedChanged(TTreeNodeShape& Node);
    void ClampOffsets(int& Horiz, int& Vert) const;
    void DrawDiagram(TCanvas& Canvas, int Width, int Height, int OriginX, int OriginY);
    void SettingChanged();
    TTreeTextSize MeasureText(const TFont& Font, const std::string& Text);
    int MeasureTextHeight(const TFont& Font);
    const QFontMetrics& MetricsFor(const TFont& Font);
    int ExactExtentRight() const;

    std::vector<std::unique_ptr<TTreeNodeStyle>> FStyles; // the nodes' (outlive them)
    std::vector<std::unique_ptr<TTreeNodeShape>> FShapes;
    std::vector<TTreeNodeShape*> FRoots;
    std::vector<std::unique_ptr<TTreeConnection>> FConnections;
    std::vector<TTreeNodeShape*> FRows; // see UpdateRows
    bool FRowsOrdered = false;
    std::size_t FOwnConnectionPens = 0; // connections with a pen of their own
    TSelectedShapeList FSelected;
    TTreeDefaultFormat FDefaultFormat;
    TTreePage FPage;
    TTreeScrollBar FVertScrollBar;
    TTreeCrossBox FCrossBox;
    TPanningMode FAllowPanning = DefaultAllowPanning;
    TMouseButton FScrollMouseButton = DefaultScrollMouseButton;
    bool FSingleSelection = DefaultSingleSelection;
    bool FShowRootCross = DefaultShowRootCross;
    bool FAutoRepaint = true;
    bool FClearing = false;
    bool FLayoutDirty = true;
    // Since the last layout only shown children were made, each after every shown row (in
    // FAppended, in order): the layout places just them.
    bool FAppendable = false;
    std::vector<TTreeNodeShape*> FAppended;
    bool FAligning = false;
    // The layout's extent; its right edge is a lower bound until FExtentExact (the widths of
    // nodes never painted are measured only when a sideways limit needs them).
    mutable TRect FExtent;
    mutable bool FExtentExact = true;
    TTreeNodeShape* FFocusedShape = nullptr; // one of FShapes, or null
    // Bumped by every ClearNodes: an event handler that cleared the tree invalidates the
    // node a press was working on.
    unsigned FGeneration = 0;

    std::unique_ptr<QFontMetrics> FMetrics; // of the last font measured
    std::string FMetricsName;
    int FMetricsSize = -1;
    TFontStyles FMetricsStyle = 0;
    int FMetricsHeight = 0; // asked of the metrics once: every node of a fill needs it

    TDrag FDrag = TDrag::None;
    TMouseButton FDragButton = mbLeft;
    TPoint FDragStart;
    TPoint FDragOffsets;
    TPoint FDragCurrent;
};

// The published tree component.
class TTree : public TCustomTree {
public:
    explicit TTree(TComponent* AOwner = nullptr) : TCustomTree(AOwner) {}
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
    static const TClassInfo& StaticClassInfo();
};

} // namespace vorn
