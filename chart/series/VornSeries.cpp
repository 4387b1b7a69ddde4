/*
 * Stores a series' points as parallel lists that share one index: the X list picks the place by
 * its order, and the Y list, further lists, colours and labels open a slot at that same index.
 * Each change to a list only marks its statistics dirty, and the range queries that feed the axes
 * recompute them on the next read. Outside a batch each added point is reported at once, while
 * inside one the notice waits for the outermost EndBatch. Screen positions come from axis scales,
 * which must have been handed in through SetScales before they mean anything.
 */
#include "chart/series/VornSeries.h"

#include <algorithm>
#include <vector>

#include "chart/canvas/VornCanvas.h"
#include "chart/chart/VornChart.h"
#include "chart/panel/VornProcs.h"
#include "chart/series/VornAxis.h"
#include "chart/series/VornPointer.h"
#include "platform/core/SysUtils.h"

namespace vorn {

// The names stand in the same order as the enumeration's values, so a change to one needs the same
// change to the other.
const TEnumInfo ChartListOrderInfo{"TChartListOrder", {"loNone", "loAscending", "loDescending"}};

// ---------------------------------------------------------------- TChartValueList

TChartValueList::TChartValueList(TChartSeries* AOwner, std::string AName)
    : FOwner(AOwner), FName(std::move(AName))
{
}

// The info is a function-local static, built on the first call. Asking for the parent's info
// inside the initialiser makes sure the parent is built first, whatever order source files are
// initialised in.
const TClassInfo& TChartValueList::StaticClassInfo()
{
    static const TClassInfo info(
        "TChartValueList", &TPersistent::StaticClassInfo(),
        std::move(
            TPropertyList<TChartValueList>()
                .String("Name", &TChartValueList::Name, &TChartValueList::SetName, std::nullopt)
                .Enumeration("Order", ChartListOrderInfo, &TChartValueList::Order,
                             &TChartValueList::SetOrder, std::optional<TChartListOrder>())
                .Boolean("DateTime", &TChartValueList::DateTime, &TChartValueList::SetDateTime,
                         DefaultDateTime)
                .String("ValueSource", &TChartValueList::ValueSource,
                        &TChartValueList::SetValueSource, DefaultValueSource)));
    return info;
}

// Computes all four statistics in one pass and clears the dirty flag, so reading minimum, maximum
// and both totals after a change costs a single scan. It is const because it writes only the
// mutable cache fields.
void TChartValueList::Recalc() const
{
    double mn = 0, mx = 0, total = 0, totalAbs = 0;
    const double* v = FValues.data();
    // An empty list leaves all four at 0, so a minimum of 0 does not prove that a value exists;
    // ValueRange checks the count for that reason.
    if (FCount > 0) {
        // Both extremes start from the first value and not from 0, otherwise the list 5, 8 would
        // report a minimum of 0.
        mn = mx = v[0];
        for (int i = 0; i < FCount; ++i) {
            const double x = v[i];
            if (x < mn)
                mn = x;
            if (x > mx)
                mx = x;
            total += x;
            // Sums magnitudes: for 3, -4 the total is -1 and the absolute total is 7.
            totalAbs += x < 0 ? -x : x;
        }
    }
    FMin = mn;
    FMax = mx;
    FTotal = total;
    FTotalABS = totalAbs;
    FDirty = false;
}

double TChartValueList::MinValue() const
{
    if (FDirty)
        Recalc();
    return FMin;
}

double TChartValueList::MaxValue() const
{
    if (FDirty)
        Recalc();
    return FMax;
}

double TChartValueList::Total() const
{
    if (FDirty)
        Recalc();
    return FTotal;
}

double TChartValueList::TotalABS() const
{
    if (FDirty)
        Recalc();
    return FTotalABS;
}

// Finds the insertion index by walking back from the end, so values that arrive already in order
// cost one comparison. It relies on the list being in order already; neither SetOrder nor SetValue
// sorts what is stored.
int TChartValueList::PlaceOf(double V) const
{
    if (FCount == 0)
        return 0;
    const double* v = FValues.data();
    int t = FCount - 1;
    switch (FOrder) {
    case loAscending:
        if (V >= v[t])
            return FCount;
        // After the values equal to V: they keep their insertion order.
        while (t >= 0 && v[t] > V)
            --t;
        // With 1, 3, 3, 7 and V = 3 the walk passes 7, stops at the second 3 and returns 3. If
        // every value is greater, t ends at -1 and the result is 0.
        return t + 1;
    case loDescending:
        if (V <= v[t])
            return FCount;
        // The strict comparison again puts a new value after its equals: 9, 5, 5, 2 with V = 5
        // gives index 3.
        while (t >= 0 && V > v[t])
            --t;
        return t + 1;
    case loNone:
        break;
    }
    return FCount;
}

namespace {

// The extent of a list's values; false and Min, Max untouched for an empty list.
bool ValueRange(const TChartValueList& List, double& Min, double& Max)
{
    if (List.Count() == 0)
        return false;
    Min = List.MinValue();
    Max = List.MaxValue();
    return true;
}

} // namespace

// Opens a gap at Index for a value the caller then writes. Index must lie in 0 to FCount, and
// FCount must still be the old count, because callers raise it only after the store.
void TChartValueList::MakeRoom(int Index)
{
    // The vector's size serves as capacity and FCount as the real length. The max keeps growth at
    // one slot or more even if the global step is set to 0 or below.
    if (static_cast<std::size_t>(FCount) >= FValues.size())
        FValues.resize(FValues.size() + static_cast<std::size_t>(std::max(1, ValueCapacityStep)));
    // The pointer is taken after the resize, which may have moved the array.
    double* v = FValues.data();
    // Copying from the back keeps the overlapping ranges intact: with 3 values and Index 1, slot 2
    // moves to 3 before slot 1 moves to 2.
    std::copy_backward(v + Index, v + FCount, v + FCount + 1);
}

// Every path that alters the values ends here; skipping it would leave stale statistics and let a
// drawing order derived from the old values pass as current.
void TChartValueList::Changed()
{
    FDirty = true;
    ++FChanges;
}

int TChartValueList::AddValue(double Value)
{
    FPendingValue = Value;
    const int index = PlaceOf(Value);
    MakeRoom(index);
    FValues[static_cast<std::size_t>(index)] = Value;
    ++FCount;
    Changed();
    return index;
}

void TChartValueList::ResetValues()
{
    // Swapping with an empty temporary gives the memory back, which clear() alone would not do.
    TChartValues().swap(FValues);
    FCount = 0;
    Changed();
}

void TChartValueList::InsertValue(int Index, double Value)
{
    // An index outside 0 … Count would write past the values: keep it inside.
    Index = std::clamp(Index, 0, FCount);
    MakeRoom(Index);
    FValues[static_cast<std::size_t>(Index)] = Value;
    ++FCount;
    Changed();
}

void TChartValueList::SetValue(int Index, double Value)
{
    // The check is against FCount and not the vector's size, since the spare slots behind the last
    // value hold no points.
    if (Index < 0 || Index >= FCount)
        throw ERangeError(Format("Value index %d out of range", Index));
    FValues[static_cast<std::size_t>(Index)] = Value;
    Changed();
}

TChartValueList& TChartValueLists::Add(std::unique_ptr<TChartValueList> List)
{
    FItems.push_back(std::move(List));
    return *FItems.back();
}

// ---------------------------------------------------------------- TCustomChartSeries

TCustomChartSeries::TCustomChartSeries(TComponent* AOwner) : TCustomChartElement(AOwner) {}

TCustomChartSeries::~TCustomChartSeries() = default;

const TClassInfo& TCustomChartSeries::StaticClassInfo()
{
    static const TClassInfo info(
        "TCustomChartSeries", &TCustomChartElement::StaticClassInfo(),
        std::move(TPropertyList<TCustomChartSeries>()
                      .String("Title", &TCustomChartSeries::Title, &TCustomChartSeries::SetTitle,
                              DefaultTitle)
                      .Boolean("ShowInLegend", &TCustomChartSeries::ShowInLegend,
                               &TCustomChartSeries::SetShowInLegend, DefaultShowInLegend)));
    return info;
}

void TCustomChartSeries::SetTitle(const std::string& Value)
{
    if (StoreChanged(FTitle, Value))
        InvalidateChart();
}

// ---------------------------------------------------------------- TChartSeries

TChartSeries::TChartSeries(TComponent* AOwner) : TCustomChartSeries(AOwner)
{
    // Creation order fixes the indexes: X becomes list 0 and Y list 1, and AddPoint treats
    // everything from 2 on as an extra dimension.
    FXValues = &NewValueList("X");
    FXValues->SetOrder(loAscending);
    FYValues = &NewValueList("Y");
}

TChartSeries::~TChartSeries()
{
    // Tell the watchers (a series tool) while this is still a series.
    BeginDestroy();
    // ClearData is used in place of ClearPoints so that no OnClearValues handler runs on a series
    // being destroyed.
    ClearData();
    if (TCustomAxisPanel* chart = ParentChart()) {
        // The chart is held in a local variable because the series forgets its parent before the
        // chart is asked to repaint.
        chart->DetachSeries(this);
        ForgetParentChart();
        if (!chart->Destroying())
            chart->Invalidate();
    }
}

const TClassInfo& TChartSeries::StaticClassInfo()
{
    static const TClassInfo info(
        "TChartSeries", &TCustomChartSeries::StaticClassInfo(),
        std::move(
            TPropertyList<TChartSeries>()
                .Boolean("ColorEachPoint", &TChartSeries::ColorEachPoint,
                         &TChartSeries::SetColorEachPoint, DefaultColorEachPoint)
                .Color("SeriesColor", &TChartSeries::OwnColor, &TChartSeries::SetSeriesColor,
                       DefaultSeriesColor)
                .Object("XValues", &TChartSeries::XValuesObject, &TChartSeries::XValuesObject)
                .Object("YValues", &TChartSeries::YValuesObject, &TChartSeries::YValuesObject)));
    return info;
}

TChartValueList& TChartSeries::NewValueList(const std::string& Name)
{
    return FValueLists.Add(std::make_unique<TChartValueList>(this, Name));
}

// Leaves the old chart before joining the new one, and stores the new parent in between, so
// ParentChart() already answers with the new chart while InsertSeries runs. Setting the same chart
// again does nothing, which avoids a second entry; null only detaches.
void TChartSeries::SetParentChart(TCustomAxisPanel* Value)
{
    TCustomAxisPanel* old = ParentChart();
    if (Value == old)
        return;
    if (old) {
        old->DetachSeries(this);
        old->Invalidate();
    }
    TCustomChartSeries::SetParentChart(Value);
    if (Value) {
        Value->InsertSeries(this);
        Value->Invalidate();
    }
}

void TChartSeries::SetActive(bool Value)
{
    if (Value == Active())
        return;
    TCustomChartSeries::SetActive(Value);
    BroadcastSeriesEvent(seChangeActive);
}

std::string TChartSeries::PointLabel(int Index) const
{
    if (Index < 0 || static_cast<std::size_t>(Index) >= FLabels.size())
        return {};
    return FLabels[static_cast<std::size_t>(Index)];
}

void TChartSeries::BeginBatch()
{
    ++FBatchLevel;
}

// Only the outermost end reports: with two BeginBatch calls open, the first EndBatch lowers the
// level to 1 and stays silent. An unmatched call is ignored, so the level cannot go negative. The
// notice is sent even if the batch added nothing.
void TChartSeries::EndBatch()
{
    if (FBatchLevel == 0)
        return;
    if (--FBatchLevel == 0) {
        NotifyDependents();
        BroadcastSeriesEvent(seDataChanged);
    }
}

void TChartSeries::SetSeriesColor(TColor Value)
{
    // The automatic colour written back while unset keeps it automatic.
    if (FColor == clDefault && Value == FAutoColor)
        return;
    if (!StoreChanged(FColor, Value))
        return;
    // Going back to clDefault hands the choice to the chart, which picks an automatic colour anew;
    // without a chart the earlier one stays.
    if (FColor == clDefault && ParentChart())
        FAutoColor = ParentChart()->FreeSeriesColor(this);
    InvalidateChart();
}

TColor TChartSeries::StoredColor(int Index) const
{
    if (!FColorList || Index < 0 || static_cast<std::size_t>(Index) >= FColorList->size())
        return clDefault;
    return (*FColorList)[static_cast<std::size_t>(Index)];
}

void TChartSeries::SetPointColor(int Index, TColor Color)
{
    // Without a list every point already reads as clDefault, so no list is made. This test comes
    // before the range check, so such a call does not throw even for a bad index.
    if (!FColorList && Color == clDefault)
        return;
    // A write past the points would corrupt the list: refuse it before anything changes.
    if (Index < 0 || Index >= PointCount())
        throw ERangeError(Format("Point index %d out of range (%d points)", Index, PointCount()));
    if (!FColorList)
        FColorList =
            std::make_unique<TColorList>(static_cast<std::size_t>(PointCount()), clDefault);
    else if (FColorList->size() < static_cast<std::size_t>(PointCount()))
        FColorList->resize(static_cast<std::size_t>(PointCount()), clDefault);
    (*FColorList)[static_cast<std::size_t>(Index)] = Color;
    // Inside a colour bracket the change is only remembered, and EndColorUpdate does the repaint.
    if (FColorUpdates > 0)
        FColorsChanged = true;
    else
        InvalidateChart();
}

void TChartSeries::EndColorUpdate()
{
    // The order of the tests matters: the level is lowered only if it is above 0, and the changed
    // flag counts only once the level has reached 0.
    if (FColorUpdates == 0 || --FColorUpdates > 0 || !FColorsChanged)
        return;
    FColorsChanged = false;
    InvalidateChart();
}

// The point's own stored colour wins, then the series colour, and with ColorEachPoint on the
// palette entry for the index, taken from the chart if there is one.
TColor TChartSeries::PointColor(int Index) const
{
    const TColor c = StoredColor(Index);
    if (c != clDefault)
        return c;
    if (!FColorEachPoint)
        return SeriesColor();
    if (ParentChart())
        return ParentChart()->PaletteColor(Index);
    return DefaultPaletteColor(Index);
}

// OnAfterAdd and the dependents are told even when the series is inactive; only the repaint
// depends on Active. AddPoint skips this whole method inside a batch, so OnAfterAdd does not fire
// there.
void TChartSeries::PointAdded(int Index)
{
    if (OnAfterAdd)
        OnAfterAdd(this, Index);
    NotifyDependents();
    if (Active())
        InvalidateChart();
}

void TChartSeries::NotifyDependents()
{
    // No series here takes its data from another one.
}

int TChartSeries::AddPoint(double X, double Y, const std::string& Label, TColor Color)
{
    // The pending values are set before OnBeforeAdd so that the handler can inspect the point. A
    // veto returns before any list has changed, so the lists stay equally long.
    FXValues->SetPendingValue(X);
    FYValues->SetPendingValue(Y);
    if (OnBeforeAdd && !OnBeforeAdd(this))
        return -1;
    const int before = FXValues->Count();
    // X goes first because its order decides the index the other lists must follow. It is read
    // back from the pending value, so a handler may have replaced it.
    const int index = FXValues->AddValue(FXValues->PendingValue());
    FYValues->InsertValue(index, Y);
    // Extra dimensions such as Z take whatever their pending value is, so it must be set before
    // this call; AddPoint3D does that.
    for (int i = 2; i < FValueLists.Count(); ++i) {
        TChartValueList& list = FValueLists[i];
        list.InsertValue(index, list.PendingValue());
    }
    const auto at = static_cast<std::size_t>(index);
    if (FColorList) {
        // The list is first brought to the old point count, because it may be shorter than the
        // points. Inserting then gives one entry per point and moves later colours along with
        // their points.
        FColorList->resize(static_cast<std::size_t>(before), clDefault);
        FColorList->insert(FColorList->begin() + static_cast<std::ptrdiff_t>(at), Color);
    } else if (Color != clDefault) {
        FColorList = std::make_unique<TColorList>(static_cast<std::size_t>(before), clDefault);
        FColorList->insert(FColorList->begin() + static_cast<std::ptrdiff_t>(at), Color);
    }
    // Labels start with the first non-empty one. Adding "A" at index 1 to three unlabelled points
    // first makes three empty labels, then inserts, giving "", "A", "", "". From then on empty
    // labels are stored too.
    if (!Label.empty() || !FLabels.empty()) {
        FLabels.resize(static_cast<std::size_t>(before));
        FLabels.insert(FLabels.begin() + static_cast<std::ptrdiff_t>(at), Label);
    }
    if (FBatchLevel == 0)
        PointAdded(index);
    return index;
}

// Empties every list together, since clearing just one would break the shared index. Pending
// values survive this.
void TChartSeries::ClearData()
{
    FFirstVisible = -1;
    FLastVisible = -1;
    for (int i = 0; i < FValueLists.Count(); ++i)
        FValueLists[i].ResetValues();
    FColorList.reset();
    TLabelsList().swap(FLabels);
}

// OnClearValues runs after the data is gone, so a handler sees a point count of 0.
void TChartSeries::ClearPoints()
{
    ClearData();
    if (OnClearValues)
        OnClearValues(this);
    NotifyDependents();
    if (Active() && ParentChart() && !ParentChart()->Destroying())
        InvalidateChart();
}

void TChartSeries::SetScales(const TAxisScale& Horiz, const TAxisScale& Vert,
                             const TAxisScale& Depth)
{
    FHorizScale = Horiz;
    FVertScale = Vert;
    FDepthScale = Depth;
}

// Goes through the virtual XValueToScreen, so a series that overrides the conversion changes its
// point positions too. Index is not checked and must be below the point count.
int TChartSeries::XScreenPos(int Index) const
{
    return XValueToScreen(FXValues->ValueAt(Index));
}

int TChartSeries::XValueToScreen(double Value) const
{
    return FHorizScale.ToPixel(Value);
}

int TChartSeries::YScreenPos(int Index) const
{
    return YValueToScreen(FYValues->ValueAt(Index));
}

int TChartSeries::YValueToScreen(double Value) const
{
    return FVertScale.ToPixel(Value);
}

void TChartSeries::SetDepthRange(int AStartZ, int AEndZ)
{
    FStartZ = AStartZ;
    FEndZ = AEndZ;
    // Integer division drops the half: a range of 3 to 8 has its middle at 5.
    FMiddleZ = (AStartZ + AEndZ) / 2;
}

void TChartSeries::CalcMargins(int& Left, int& Right, int& Top, int& Bottom) const
{
    Left = Right = Top = Bottom = 0;
}

bool TChartSeries::HorizRange(double& Min, double& Max) const
{
    return ValueRange(*FXValues, Min, Max);
}

bool TChartSeries::VertRange(double& Min, double& Max) const
{
    return ValueRange(*FYValues, Min, Max);
}

void TChartSeries::DrawAllValues(TCanvas3D& /*Canvas*/) {}

// Does nothing without a chart, so a detached series can change its data or active state freely.
void TChartSeries::BroadcastSeriesEvent(TChartSeriesEvent Event)
{
    if (ParentChart())
        ParentChart()->BroadcastSeriesEvent(this, Event);
}

// ---------------------------------------------------------------- line and point series

TCustomLineSeries::TCustomLineSeries(TComponent* AOwner) : TChartSeries(AOwner) {}

const TClassInfo& TCustomLineSeries::StaticClassInfo()
{
    static const TClassInfo info("TCustomLineSeries", &TChartSeries::StaticClassInfo(),
                                 TPropertyList<TCustomLineSeries>());
    return info;
}

void PointerMargins(const TSeriesPointer& Pointer, int& Left, int& Right, int& Top, int& Bottom)
{
    // All four start at 0, so the result does not depend on what the caller's variables held.
    Left = Right = Top = Bottom = 0;
    Pointer.CalcHorizMargins(Left, Right);
    Pointer.CalcVerticalMargins(Top, Bottom);
}

void SetPointerChart(TSeriesPointer& Pointer, TCustomAxisPanel* Chart)
{
    Pointer.SetParentChart(Chart);
}

TCustomSeries::TCustomSeries(TComponent* AOwner) : TSeriesWithPointer(AOwner) {}

TCustomSeries::~TCustomSeries()
{
    // Called here as well as in ~TChartSeries because the pointer member is destroyed between the
    // two; at this stage it still exists.
    BeginDestroy();
}

const TClassInfo& TCustomSeries::StaticClassInfo()
{
    static const TClassInfo info("TCustomSeries", &TCustomLineSeries::StaticClassInfo(),
                                 PointerProperty());
    return info;
}

TPointSeries::TPointSeries(TComponent* AOwner) : TCustomSeries(AOwner) {}

TPointSeries::~TPointSeries()
{
    BeginDestroy();
}

const TClassInfo& TPointSeries::StaticClassInfo()
{
    static const TClassInfo info("TPointSeries", &TCustomSeries::StaticClassInfo(),
                                 TPropertyList<TPointSeries>());
    return info;
}

// ---------------------------------------------------------------- 3D series

TCustom3DSeries::TCustom3DSeries(TComponent* AOwner) : TChartSeries(AOwner)
{
    // The base constructor made X ascending. With no order each point is appended, so indexes
    // follow the order of adding whatever X is.
    XValues().SetOrder(loNone);
    FZValues = &NewValueList("Z");
}

const TClassInfo& TCustom3DSeries::StaticClassInfo()
{
    static const TClassInfo info(
        "TCustom3DSeries", &TChartSeries::StaticClassInfo(),
        std::move(TPropertyList<TCustom3DSeries>()
                      .Integer("TimesZOrder", &TCustom3DSeries::TimesZOrder,
                               &TCustom3DSeries::SetTimesZOrder, DefaultTimesZOrder)
                      .Object("ZValues", &TCustom3DSeries::ZValuesObject,
                              &TCustom3DSeries::ZValuesObject)));
    return info;
}

int TCustom3DSeries::AddPoint3D(double X, double Y, double Z, const std::string& Label,
                                TColor Color)
{
    // The pending Z is how the third coordinate reaches AddPoint, which has no parameter for it.
    // It stays set afterwards: a plain AddPoint following a Z of 5 stores 5 again unless a handler
    // changes it.
    FZValues->SetPendingValue(Z);
    return AddPoint(X, Y, Label, Color);
}

void TCustom3DSeries::SetTimesZOrder(int Value)
{
    // Negative values become 0, so ExtraZRows never reports fewer than no extra rows.
    Value = std::max(0, Value);
    if (StoreChanged(FTimesZOrder, Value))
        InvalidateChart();
}

// The third axis' counterpart of HorizRange and VertRange: an empty series returns false and
// leaves Min and Max as they were.
bool TCustom3DSeries::DepthRange(double& Min, double& Max) const
{
    return ValueRange(*FZValues, Min, Max);
}

TPoint3DSeries::TPoint3DSeries(TComponent* AOwner) : TSeriesWithPointer(AOwner) {}

TPoint3DSeries::~TPoint3DSeries()
{
    // As in TCustomSeries, this runs while the pointer and the drawing-order data still exist;
    // both are gone before the base destructors' bodies run.
    BeginDestroy();
}

const TClassInfo& TPoint3DSeries::StaticClassInfo()
{
    static const TClassInfo info("TPoint3DSeries", &TCustom3DSeries::StaticClassInfo(),
                                 PointerProperty());
    return info;
}

} // namespace vorn
