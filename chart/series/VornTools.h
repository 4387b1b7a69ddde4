// Chart elements and chart tools: the element base every series and tool derives from, the
// tool and series-tool bases the chart calls back while it paints and on user input, the
// chart's list of tools, and the global list of registered tool classes.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Classes.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Types.h"

namespace vorn {

class TChartBrush;
class TChartPen;
class TCustomAxisPanel;
class TChartSeries;
class TVornCustomTool;

// The moments of painting at which the chart calls its tools (codes fixed by streaming and
// by the tools that test them).
enum TToolChartEvent {
    tceAfterDraw = 0,        // everything is drawn; before the canvas reset and OnAfterDraw
    tceBeforeDrawSeries = 1, // just before the series
    tceBeforeDraw = 2,       // drawing begins, after the panel background
    tceBeforeDrawAxes = 3,   // just before the axes
    tceAfterDrawSeries = 4,  // just after the series
    tceMouseLeave = 5        // the mouse left the chart
};

enum TChartMouseEvent { cmeDown = 0, cmeMove = 1, cmeUp = 2 };
enum TChartKeyEvent { ckeDown = 0, ckeUp = 1, ckePress = 2 };
enum TChartDragEvent { cdeDragOver = 0, cdeDragDrop = 1, cdeEndDrag = 2 };
enum TChartMouseWheel { cmwDown = 0, cmwWheel = 1, cmwUp = 2 };

// A component that belongs to one chart, carries a brush and a pen, can be switched off and
// makes its chart repaint when it changes.
class TCustomChartElement : public TComponent {
public:
    explicit TCustomChartElement(TComponent* AOwner);
    ~TCustomChartElement() override;

    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
    static const TClassInfo& StaticClassInfo();

    static constexpr bool DefaultActive = true;
    static constexpr bool DefaultShowInEditor = true;

    // An inactive element is neither drawn nor called back.
    bool Active() const { return FActive; }
    virtual void SetActive(bool Value);
    // Fill and outline; owned, their changes repaint the chart.
    TChartBrush& Brush() { return *FBrush; }
    const TChartBrush& Brush() const { return *FBrush; }
    TChartPen& Pen() { return *FPen; }
    const TChartPen& Pen() const { return *FPen; }
    // Copies the given pen's settings into Pen.
    virtual void SetPen(const TChartPen& Value);
    // The chart the element belongs to; null while unattached. Not owned.
    TCustomAxisPanel* ParentChart() const { return FParentChart; }
    virtual void SetParentChart(TCustomAxisPanel* Value);
    // Listed in the chart editor.
    bool ShowInEditor() const { return FShowInEditor; }
    void SetShowInEditor(bool Value) { FShowInEditor = Value; }

    // From another element: Active, Brush, Pen and Tag; anything else as TPersistent does.
    void Assign(const TPersistent& Source) override;
    // Asks the parent chart (if any) for a later repaint.
    void InvalidateChart();
    // The change handler of Brush and Pen.
    virtual void StyleChanged(TGraphicsObject* Sender);
    // Class name of the element's options dialog; empty for none.
    virtual std::string EditorClassName() const { return {}; }

    // Published-property accessors for the brush and pen blocks of the stream.
    const TChartBrush* BrushObject() const { return FBrush.get(); }
    TChartBrush* BrushObject() { return FBrush.get(); }
    const TChartPen* PenObject() const { return FPen.get(); }
    TChartPen* PenObject() { return FPen.get(); }

protected:
    // Stores Value and repaints only when Field differs from it.
    template <class V> void ChangeSetting(V& Field, const V& Value)
    {
        if (StoreChanged(Field, Value))
            InvalidateChart();
    }
    void ChangeFlag(bool& Field, bool Value) { ChangeSetting(Field, Value); }
    // Lets a derived destructor drop the chart reference without the virtual setter.
    void ForgetParentChart() { FParentChart = nullptr; }

private:
    bool FActive = DefaultActive;
    std::unique_ptr<TChartBrush> FBrush;
    TCustomAxisPanel* FParentChart = nullptr;
    std::unique_ptr<TChartPen> FPen;
    bool FShowInEditor = DefaultShowInEditor;
};

// A chart element the chart calls back at fixed points of its painting and on user input.
class TVornCustomTool : public TCustomChartElement {
public:
    explicit TVornCustomTool(TComponent* AOwner);
    // Leaves its chart's Tools (that chart is invalidated).
    ~TVornCustomTool() override;

    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
    static const TClassInfo& StaticClassInfo();

    // Moves the tool between charts' Tools lists; only a move to none invalidates.
    void SetParentChart(TCustomAxisPanel* Value) override;

    virtual void ToolEvent(TToolChartEvent Event);
    // Mouse: a tool that takes the input sets the chart's CancelMouse, which stops the broadcast.
    virtual void ChartMouseEvent(TChartMouseEvent Kind, TMouseButton Button, TShiftState Shift,
                                 int X, int Y);
    // Drag and drop over the chart: Source is what is dragged; Accept may be changed.
    virtual void ChartDragEvent(TChartDragEvent Kind, TComponent* Source, int X, int Y,
                                bool& Accept);
    virtual void ChartKeyEvent(TChartKeyEvent Kind, int& Key, TShiftState Shift);
    // A general notification with one value (used by tools that follow another component).
    virtual void ChartNotify(std::intptr_t Value);
    // Mouse wheel: a tool that takes the wheel sets the chart's CancelMouse.
    virtual void ChartMouseWheel(TChartMouseWheel Kind, int WheelDelta, int X, int Y);
    // Short and long names shown in the tools gallery.
    virtual std::string ToolDescription() const { return {}; }
    virtual std::string ToolLongDescription() const { return {}; }
};

// A tool bound to one series, which it watches for destruction.
class TVornCustomToolSeries : public TVornCustomTool {
public:
    explicit TVornCustomToolSeries(TComponent* AOwner);
    ~TVornCustomToolSeries() override;

    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
    static const TClassInfo& StaticClassInfo();

    std::string EditorClassName() const override { return "TSeriesToolEditor"; }
    // Not owned; null by default. Does not repaint.
    TChartSeries* Series() const { return FSeries; }
    virtual void SetSeries(TChartSeries* Value);
    // A series being removed is dropped through the virtual SetSeries(nullptr).
    void Notification(TComponent* AComponent, TOperation Operation) override;
    // Series, then the element part.
    void Assign(const TPersistent& Source) override;

private:
    TChartSeries* FSeries = nullptr;
};

// The tools attached to one chart, in attach order. Does not own them, except that Clear
// frees every tool.
class TChartTools {
public:
    TChartTools() = default;
    ~TChartTools() = default;
    TChartTools(const TChartTools&) = delete;
    TChartTools& operator=(const TChartTools&) = delete;

    int Count() const { return static_cast<int>(FItems.size()); }
    TVornCustomTool* Items(int Index) const { return FItems[static_cast<std::size_t>(Index)]; }
    TVornCustomTool* operator[](int Index) const { return Items(Index); }
    int IndexOf(const TVornCustomTool* Tool) const;
    // Attaches Tool to Chart (through the tool's ParentChart).
    void Add(TVornCustomTool* Tool);
    // Frees every tool.
    void Clear();

    auto begin() const { return FItems.begin(); }
    auto end() const { return FItems.end(); }

private:
    friend class TVornCustomTool;
    friend class TCustomAxisPanel;
    void Append(TVornCustomTool* Tool) { FItems.push_back(Tool); }
    void Remove(TVornCustomTool* Tool);

    std::vector<TVornCustomTool*> FItems;
    TCustomAxisPanel* FChart = nullptr;
};

// One tool class: its streaming name and how to create one.
struct TVornToolClass {
    std::string ClassName;
    // new T(Owner); the two Create forms below are the way to call it.
    std::function<TVornCustomTool*(TComponent* Owner)> New;

    // A tool owned by Owner, which alone frees it.
    TVornCustomTool& Create(TComponent& Owner) const { return *New(&Owner); }
    // A tool without an owner: the caller holds it.
    std::unique_ptr<TVornCustomTool> Create(std::nullptr_t) const
    {
        return std::unique_ptr<TVornCustomTool>(New(nullptr));
    }
};

// The one TVornToolClass of a tool type T (T::StaticClassInfo() gives its name).
template <class T> const TVornToolClass* ChartToolClass()
{
    static const TVornToolClass info{
        T::StaticClassInfo().ClassName(),
        [](TComponent* Owner) -> TVornCustomTool* { return new T(Owner); }};
    return &info;
}

using TVornToolTypes = std::vector<const TVornToolClass*>;

// The registered tool classes, in registration order (made on first use).
TVornToolTypes& ChartToolTypes();
// Adds each class not yet present, registering it by name for streaming as well.
void RegisterChartTools(std::initializer_list<const TVornToolClass*> Classes);
// Removes each given class when present; the streaming registration stays.
void UnregisterChartTools(std::initializer_list<const TVornToolClass*> Classes);
// The registered class of a name, or null.
const TVornToolClass* FindChartToolClass(const std::string& ClassName);

} // namespace vorn
