/*
 * Ties tools to a chart and to a series, and keeps a global list of tool classes from which tools
 * can be created by name. A tool's parent pointer and its chart's tool list must agree, so
 * attaching, moving and detaching all go through SetParentChart, which edits the list as it
 * changes the pointer. Brush and pen changes arrive at StyleChanged and end as a repaint request
 * to the parent chart. Series tools hold a plain pointer, kept valid by free notifications.
 * Destructors undo these links, so deleting a tool is enough to detach it.
 */
#include "chart/series/VornTools.h"

#include <algorithm>

#include "chart/canvas/VornCanvas.h"
#include "chart/chart/VornChart.h"
#include "chart/series/VornSeries.h"

namespace vorn {

// ---------------------------------------------------------------- TCustomChartElement

TCustomChartElement::TCustomChartElement(TComponent* AOwner)
    : TComponent(AOwner), FBrush(std::make_unique<TChartBrush>()),
      FPen(std::make_unique<TChartPen>())
{
    // The handler calls the virtual StyleChanged, so a derived element can react to brush and pen
    // changes in its own way. It captures this, so it must not outlive the element.
    FBrush->OnChange = [this](TGraphicsObject* Sender) { StyleChanged(Sender); };
    FPen->OnChange = [this](TGraphicsObject* Sender) { StyleChanged(Sender); };
}

TCustomChartElement::~TCustomChartElement()
{
    // The brush and pen go before the chart reference; a change handler must not run on a
    // half-destroyed element.
    FPen->OnChange = nullptr;
    FBrush->OnChange = nullptr;
    FPen.reset();
    FBrush.reset();
    FParentChart = nullptr;
}

const TClassInfo& TCustomChartElement::StaticClassInfo()
{
    static const TClassInfo info(
        "TCustomChartElement", &TComponent::StaticClassInfo(),
        std::move(
            TPropertyList<TCustomChartElement>()
                .Boolean("Active", &TCustomChartElement::Active, &TCustomChartElement::SetActive,
                         DefaultActive)
                .Object("Brush", &TCustomChartElement::BrushObject,
                        &TCustomChartElement::BrushObject)
                .Object("Pen", &TCustomChartElement::PenObject, &TCustomChartElement::PenObject)
                .Boolean("ShowInEditor", &TCustomChartElement::ShowInEditor,
                         &TCustomChartElement::SetShowInEditor, DefaultShowInEditor)));
    return info;
}

void TCustomChartElement::SetActive(bool Value)
{
    ChangeFlag(FActive, Value);
}

void TCustomChartElement::SetPen(const TChartPen& Value)
{
    FPen->Assign(Value);
}

void TCustomChartElement::SetParentChart(TCustomAxisPanel* Value)
{
    FParentChart = Value;
}

void TCustomChartElement::Assign(const TPersistent& Source)
{
    // Active is written straight to the field, so a derived SetActive does not run here, while the
    // pen goes through the virtual SetPen. ShowInEditor keeps its present value.
    if (auto* e = dynamic_cast<const TCustomChartElement*>(&Source)) {
        if (e == this)
            return;
        FActive = e->FActive;
        FBrush->Assign(*e->FBrush);
        SetPen(*e->FPen);
        SetTag(e->Tag());
        return;
    }
    TComponent::Assign(Source);
}

void TCustomChartElement::InvalidateChart()
{
    if (FParentChart)
        FParentChart->Invalidate();
}

void TCustomChartElement::StyleChanged(TGraphicsObject* /*Sender*/)
{
    InvalidateChart();
}

// ---------------------------------------------------------------- TVornCustomTool

TVornCustomTool::TVornCustomTool(TComponent* AOwner) : TCustomChartElement(AOwner) {}

TVornCustomTool::~TVornCustomTool()
{
    // Base destructors do not dispatch virtually: leave the chart's Tools here.
    TVornCustomTool::SetParentChart(nullptr);
}

const TClassInfo& TVornCustomTool::StaticClassInfo()
{
    static const TClassInfo info("TVornCustomTool", &TCustomChartElement::StaticClassInfo(),
                                 TPropertyList<TVornCustomTool>());
    return info;
}

void TVornCustomTool::SetParentChart(TCustomAxisPanel* Value)
{
    TCustomAxisPanel* old = ParentChart();
    // Setting the same chart again changes nothing, so the tool keeps its place in the list and is
    // not entered twice.
    if (Value == old)
        return;
    if (old) {
        // Moving from chart A to chart B takes the tool out of A's list and puts it last in B's,
        // with no repaint of either. Setting null removes it from A and invalidates A.
        old->Tools().Remove(this);
        if (!Value)
            old->Invalidate();
    }
    TCustomChartElement::SetParentChart(Value);
    if (Value)
        Value->Tools().Append(this);
}

// The callbacks do nothing by default, so a tool overrides just those it needs.
void TVornCustomTool::ToolEvent(TToolChartEvent /*Event*/) {}
void TVornCustomTool::ChartMouseEvent(TChartMouseEvent, TMouseButton, TShiftState, int, int) {}
void TVornCustomTool::ChartDragEvent(TChartDragEvent, TComponent*, int, int, bool&) {}
void TVornCustomTool::ChartKeyEvent(TChartKeyEvent, int&, TShiftState) {}
void TVornCustomTool::ChartNotify(std::intptr_t) {}
void TVornCustomTool::ChartMouseWheel(TChartMouseWheel, int, int, int) {}

// ---------------------------------------------------------------- TVornCustomToolSeries

TVornCustomToolSeries::TVornCustomToolSeries(TComponent* AOwner) : TVornCustomTool(AOwner) {}

TVornCustomToolSeries::~TVornCustomToolSeries()
{
    // Stop watching the series; a derived tool's setter has already run out of reach.
    if (FSeries)
        FSeries->RemoveFreeNotification(this);
    FSeries = nullptr;
}

const TClassInfo& TVornCustomToolSeries::StaticClassInfo()
{
    static const TClassInfo info("TVornCustomToolSeries", &TVornCustomTool::StaticClassInfo(),
                                 TPropertyList<TVornCustomToolSeries>());
    return info;
}

void TVornCustomToolSeries::SetSeries(TChartSeries* Value)
{
    if (Value == FSeries)
        return;
    // The old series must be released before the pointer is overwritten, or it would keep this
    // tool on its notification list.
    if (FSeries)
        FSeries->RemoveFreeNotification(this);
    FSeries = Value;
    if (FSeries)
        FSeries->FreeNotification(this);
}

void TVornCustomToolSeries::Notification(TComponent* AComponent, TOperation Operation)
{
    TVornCustomTool::Notification(AComponent, Operation);
    // The null test matters because an unbound tool has a null FSeries, which a null AComponent
    // would match.
    if (Operation == opRemove && AComponent != nullptr && AComponent == FSeries)
        SetSeries(nullptr);
}

void TVornCustomToolSeries::Assign(const TPersistent& Source)
{
    // A source that is not a series tool leaves the present series in place.
    if (auto* t = dynamic_cast<const TVornCustomToolSeries*>(&Source))
        SetSeries(t->FSeries);
    TVornCustomTool::Assign(Source);
}

// ---------------------------------------------------------------- TChartTools

int TChartTools::IndexOf(const TVornCustomTool* Tool) const
{
    auto it = std::find(FItems.begin(), FItems.end(), Tool);
    return it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin());
}

void TChartTools::Add(TVornCustomTool* Tool)
{
    // The list is not touched here: SetParentChart appends the tool, after taking it out of any
    // other chart's list. Without a chart or a tool, nothing happens.
    if (Tool && FChart)
        Tool->SetParentChart(FChart);
}

void TChartTools::Remove(TVornCustomTool* Tool)
{
    auto it = std::find(FItems.begin(), FItems.end(), Tool);
    if (it != FItems.end())
        FItems.erase(it);
}

void TChartTools::Clear()
{
    // Each tool leaves the list in its destructor.
    while (!FItems.empty()) {
        // The last tool is read afresh on each pass, since a destructor changes the list.
        TVornCustomTool* t = FItems.back();
        delete t;
        // A tool whose parent pointer was already null does not remove itself when deleted. Its
        // entry is dropped here, otherwise the loop would meet the freed pointer again.
        if (!FItems.empty() && FItems.back() == t)
            FItems.pop_back();
    }
}

// ---------------------------------------------------------------- tool classes

TVornToolTypes& ChartToolTypes()
{
    // Being created on first call, the list is ready even for registrations made during static
    // initialisation.
    static TVornToolTypes types;
    return types;
}

void RegisterChartTools(std::initializer_list<const TVornToolClass*> Classes)
{
    TVornToolTypes& types = ChartToolTypes();
    for (const TVornToolClass* c : Classes) {
        // Duplicates are recognised by address, not by name. ChartToolClass returns the same
        // address for a given type, so registering that type twice adds one entry.
        if (!c || std::find(types.begin(), types.end(), c) != types.end())
            continue;
        // The factory keeps the pointer c, and unregistering does not withdraw it, so the class
        // record must live as long as the streaming registration. The static records from
        // ChartToolClass do.
        RegisterClass(c->ClassName, [c](TComponent* Owner) -> std::unique_ptr<TPersistent> {
            return std::unique_ptr<TPersistent>(c->New(Owner));
        });
        types.push_back(c);
    }
}

void UnregisterChartTools(std::initializer_list<const TVornToolClass*> Classes)
{
    TVornToolTypes& types = ChartToolTypes();
    for (const TVornToolClass* c : Classes) {
        auto it = std::find(types.begin(), types.end(), c);
        if (it != types.end())
            types.erase(it);
    }
}

const TVornToolClass* FindChartToolClass(const std::string& ClassName)
{
    // The match is exact and case-sensitive; if two records share a name, the one registered first
    // wins.
    for (const TVornToolClass* c : ChartToolTypes())
        if (c->ClassName == ClassName)
            return c;
    return nullptr;
}

} // namespace vorn
