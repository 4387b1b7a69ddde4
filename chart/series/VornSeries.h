// Series and their value lists: the storage of a series' points (one Double list per
// dimension, colours and labels made on demand), adding, clearing and colouring points, the
// batch bracket and the conversion of values to screen positions through the chart's axes.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "chart/series/VornAxis.h"
#include "chart/series/VornPointer.h"
#include "chart/series/VornTools.h"
#include "platform/core/Classes.h"
#include "platform/graphics/Graphics.h"

namespace vorn {

class TChartSeries;
class TChartAxis;
class TCanvas3D;

enum TChartListOrder { loNone, loAscending, loDescending };
extern const TEnumInfo ChartListOrderInfo;

using TChartValue = double;
using TChartValues = std::vector<TChartValue>;
using TColorList = std::vector<TColor>;
using TLabelsList = std::vector<std::string>;

// A full value list grows its array by this many slots at a time.
inline int ValueCapacityStep = 1000;

// One dimension of a series. Owned by its series.
class TChartValueList : public TPersistent {
public:
    TChartValueList(TChartSeries* AOwner, std::string AName);
    ~TChartValueList() override = default;
    TChartValueList(const TChartValueList&) = delete;
    TChartValueList& operator=(const TChartValueList&) = delete;

    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
    static const TClassInfo& StaticClassInfo();

    static constexpr bool DefaultDateTime = false;
    static constexpr const char* DefaultValueSource = "";

    std::string Name() const { return FName; }
    void SetName(const std::string& Value) { FName = Value; }
    // Where a newly added value is placed.
    TChartListOrder Order() const { return FOrder; }
    void SetOrder(TChartListOrder Value) { FOrder = Value; }
    bool DateTime() const { return FDateTime; }
    void SetDateTime(bool Value) { FDateTime = Value; }
    std::string ValueSource() const { return FValueSource; }
    void SetValueSource(const std::string& Value) { FValueSource = Value; }

    int Count() const { return FCount; }
    // The values at 0 … Count − 1; its size (the capacity) may exceed Count.
    const TChartValues& ValueArray() const { return FValues; }
    // The value the next AddPoint stores in this list.
    double PendingValue() const { return FPendingValue; }
    void SetPendingValue(double Value) { FPendingValue = Value; }
    // Set by every change; the next read of the statistics below recomputes them.
    bool Dirty() const { return FDirty; }
    void SetDirty(bool Value) { FDirty = Value; }
    // Counts every store, insertion and reset, so that what is derived from the values (a
    // drawing order) can tell whether it is still current.
    unsigned long long Changes() const { return FChanges; }
    double MinValue() const;
    double MaxValue() const;
    double Total() const;
    double TotalABS() const;

    // Stores Value at the place its Order gives; returns that index.
    virtual int AddValue(double Value);
    // Count 0, the array released.
    virtual void ResetValues();
    // Stores Value at Index, moving later values up.
    virtual void InsertValue(int Index, double Value);
    // No bounds check: callers keep Index below Count.
    double ValueAt(int Index) const { return FValues[static_cast<std::size_t>(Index)]; }
    double operator[](int Index) const { return ValueAt(Index); }
    // Overwrites the value at Index (no reordering).
    void SetValue(int Index, double Value);

    TChartSeries* Owner() const { return FOwner; }

private:
    // The place of V by Order.
    int PlaceOf(double V) const;
    void Changed();
    void MakeRoom(int Index);
    void Recalc() const;

    TChartSeries* FOwner;
    std::string FName;
    TChartListOrder FOrder = loNone;
    bool FDateTime = DefaultDateTime;
    std::string FValueSource = DefaultValueSource;
    TChartValues FValues;
    int FCount = 0;
    double FPendingValue = 0;
    unsigned long long FChanges = 0;
    mutable bool FDirty = true;
    mutable double FMin = 0;
    mutable double FMax = 0;
    mutable double FTotal = 0;
    mutable double FTotalABS = 0;
};

// Every dimension of a series, in creation order (0 X, 1 Y, 2 Z). Owns its lists.
class TChartValueLists {
public:
    int Count() const { return static_cast<int>(FItems.size()); }
    TChartValueList& Items(int Index) const { return *FItems[static_cast<std::size_t>(Index)]; }
    TChartValueList& operator[](int Index) const { return Items(Index); }
    TChartValueList& Add(std::unique_ptr<TChartValueList> List);

private:
    std::vector<std::unique_ptr<TChartValueList>> FItems;
};

// Codes of the series events the chart broadcasts to its listeners.
enum TChartSeriesEvent {
    seAdd = 0,
    seRemove = 1,
    seChangeTitle = 2,
    seChangeColor = 3,
    seSwap = 4,
    seChangeActive = 5, // the series was switched on or off
    seDataChanged = 6   // the series' data changed (end of a batch)
};

struct TVornSeriesEvent {
    TChartSeries* Series = nullptr;
    TChartSeriesEvent Event = seDataChanged;
};

// A chart element shown in the legend with a title.
class TCustomChartSeries : public TCustomChartElement {
public:
    explicit TCustomChartSeries(TComponent* AOwner);
    ~TCustomChartSeries() override;

    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
    static const TClassInfo& StaticClassInfo();

    static constexpr const char* DefaultTitle = "";
    static constexpr bool DefaultShowInLegend = true;

    std::string Title() const { return FTitle; }
    void SetTitle(const std::string& Value);
    // The title, or the component name when the title is empty.
    std::string DisplayName() const { return FTitle.empty() ? Name() : FTitle; }
    bool ShowInLegend() const { return FShowInLegend; }
    void SetShowInLegend(bool Value) { ChangeFlag(FShowInLegend, Value); }

private:
    std::string FTitle = DefaultTitle;
    bool FShowInLegend = DefaultShowInLegend;
};

// The base of series with X and Y value lists.
class TChartSeries : public TCustomChartSeries {
public:
    explicit TChartSeries(TComponent* AOwner);
    // Removes every point as ClearPoints does and leaves the chart.
    ~TChartSeries() override;

    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
    static const TClassInfo& StaticClassInfo();

    static constexpr bool DefaultColorEachPoint = false;
    static constexpr TColor DefaultSeriesColor = clDefault;

    // Joining a chart puts the series in its series list (and picks its automatic colour).
    void SetParentChart(TCustomAxisPanel* Value) override;
    // Stores, repaints and tells the chart's listeners (code 5) when it changed.
    void SetActive(bool Value) override;

    TChartValueLists& ValueLists() { return FValueLists; }
    const TChartValueLists& ValueLists() const { return FValueLists; }
    TChartValueList& XValues() const { return *FXValues; }
    TChartValueList& YValues() const { return *FYValues; }
    const TChartValueList* XValuesObject() const { return FXValues; }
    TChartValueList* XValuesObject() { return FXValues; }
    const TChartValueList* YValuesObject() const { return FYValues; }
    TChartValueList* YValuesObject() { return FYValues; }

    // One stored colour per point; null until a point gets a colour other than clDefault.
    const TColorList* ColorList() const { return FColorList.get(); }
    // One label per point; empty while every added label is empty.
    const TLabelsList& Labels() const { return FLabels; }
    // The label of point Index, or empty.
    std::string PointLabel(int Index) const;

    int BatchLevel() const { return FBatchLevel; }
    void BeginBatch();
    void EndBatch();
    // Point colours set between these repaint the chart once, at the outermost end (and not
    // at all when none changed). Brackets nest.
    void BeginColorUpdate() { ++FColorUpdates; }
    void EndColorUpdate();

    // Points without a stored colour take palette colours instead of the series colour.
    bool ColorEachPoint() const { return FColorEachPoint; }
    void SetColorEachPoint(bool Value) { ChangeFlag(FColorEachPoint, Value); }
    // The own colour when set, else the automatic colour the chart gave the series.
    TColor SeriesColor() const { return FColor != clDefault ? FColor : FAutoColor; }
    void SetSeriesColor(TColor Value);
    // The own colour only (clDefault when unset).
    TColor OwnColor() const { return FColor; }
    TColor AutoColor() const { return FAutoColor; }
    void SetAutoColor(TColor Value) { FAutoColor = Value; }

    // The ColorList entry, or clDefault without one or beyond its length.
    TColor StoredColor(int Index) const;
    // Stores a colour and repaints; clDefault without a colour list changes nothing.
    void SetPointColor(int Index, TColor Color);

    // Events.
    std::function<bool(TChartSeries* Sender)> OnBeforeAdd; // false vetoes the point
    std::function<void(TChartSeries* Sender, int ValueIndex)> OnAfterAdd;
    std::function<void(TChartSeries* Sender)> OnClearValues;

    // Virtual operations (in this order).
    virtual TColor PointColor(int Index) const;
    virtual void PointAdded(int Index);
    virtual void NotifyDependents();
    // Index of the new point, or −1 when OnBeforeAdd vetoed it.
    virtual int AddPoint(double X, double Y, const std::string& Label = {},
                         TColor Color = clDefault);
    virtual void ClearPoints();
    virtual int PointCount() const { return FXValues->Count(); }
    virtual int XScreenPos(int Index) const;
    virtual int XValueToScreen(double Value) const;
    virtual int YScreenPos(int Index) const;
    virtual int YValueToScreen(double Value) const;

    // The mappings of the chart's bottom, left and depth axes as its last layout left them;
    // the chart hands them over when it lays out and when the series joins or leaves it
    // (empty mappings, placing everything at 0, without a chart).
    const TAxisScale& HorizScale() const { return FHorizScale; }
    const TAxisScale& VertScale() const { return FVertScale; }
    const TAxisScale& DepthScale() const { return FDepthScale; }
    void SetScales(const TAxisScale& Horiz, const TAxisScale& Vert, const TAxisScale& Depth);

    // Layout and drawing, called by the chart during painting.
    // Z order: the row of the chart's 3D box the series stands in (set by the chart).
    int ZOrder() const { return FZOrder; }
    void SetZOrder(int Value) { FZOrder = Value; }
    // How many rows the series needs beyond its own (0 for a flat series).
    virtual int ExtraZRows() const { return 0; }
    // The series' own depth range in the chart's 3D box, set by the chart's layout.
    int StartZ() const { return FStartZ; }
    int MiddleZ() const { return FMiddleZ; }
    int EndZ() const { return FEndZ; }
    void SetDepthRange(int AStartZ, int AEndZ);
    // Margins (in pixels) the axes must leave around the values.
    virtual void CalcMargins(int& Left, int& Right, int& Top, int& Bottom) const;
    // The value range on each axis (false for an empty series).
    virtual bool HorizRange(double& Min, double& Max) const;
    virtual bool VertRange(double& Min, double& Max) const;
    // Every prepare step before the frame is drawn.
    virtual void PrepareForDraw() {}
    // Draws every point.
    virtual void DrawAllValues(TCanvas3D& Canvas);

protected:
    TChartValueList& NewValueList(const std::string& Name);
    // Does ClearPoints' work on the lists and colours (no events, no repaint).
    void ClearData();
    // Asks the chart to tell its listeners.
    void BroadcastSeriesEvent(TChartSeriesEvent Event);

private:
    TChartValueLists FValueLists;
    TChartValueList* FXValues;
    TChartValueList* FYValues;
    std::unique_ptr<TColorList> FColorList;
    TLabelsList FLabels;
    int FBatchLevel = 0;
    int FColorUpdates = 0;
    TAxisScale FHorizScale;
    TAxisScale FVertScale;
    TAxisScale FDepthScale{akDepth};
    bool FColorsChanged = false;
    bool FColorEachPoint = DefaultColorEachPoint;
    TColor FColor = DefaultSeriesColor;
    TColor FAutoColor = clDefault;
    int FFirstVisible = -1;
    int FLastVisible = -1;
    int FZOrder = 0;
    int FStartZ = 0;
    int FMiddleZ = 0;
    int FEndZ = 0;
};

// Series drawn with a connecting line (not drawn by this library) and a pointer.
class TCustomLineSeries : public TChartSeries {
public:
    explicit TCustomLineSeries(TComponent* AOwner);
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
    static const TClassInfo& StaticClassInfo();
};

// The room a pointer's shape takes beyond a point on each side.
void PointerMargins(const TSeriesPointer& Pointer, int& Left, int& Right, int& Top, int& Bottom);
// Makes Chart the pointer's parent chart.
void SetPointerChart(TSeriesPointer& Pointer, TCustomAxisPanel* Chart);

// The pointer a series draws its points with, shared by the 2D and the 3D point series:
// owned by the series, following it to its chart, its shape's room kept in the margins, and
// streamed as the block "Pointer".
template <class Base> class TSeriesWithPointer : public Base {
public:
    explicit TSeriesWithPointer(TComponent* AOwner)
        : Base(AOwner), FPointer(std::make_unique<TSeriesPointer>(this))
    {
    }

    TSeriesPointer& Pointer() { return *FPointer; }
    const TSeriesPointer& Pointer() const { return *FPointer; }
    const TSeriesPointer* PointerObject() const { return FPointer.get(); }
    TSeriesPointer* PointerObject() { return FPointer.get(); }

    void SetParentChart(TCustomAxisPanel* Value) override
    {
        Base::SetParentChart(Value);
        SetPointerChart(*FPointer, Value);
    }
    void CalcMargins(int& Left, int& Right, int& Top, int& Bottom) const override
    {
        PointerMargins(*FPointer, Left, Right, Top, Bottom);
    }

protected:
    // The "Pointer" declaration of the stream, for the series' own property list.
    static std::vector<TPropInfo> PointerProperty()
    {
        return TPropertyList<TSeriesWithPointer>().Object(
            "Pointer", &TSeriesWithPointer::PointerObject, &TSeriesWithPointer::PointerObject);
    }

private:
    std::unique_ptr<TSeriesPointer> FPointer;
};

// A series that draws each point with its pointer.
class TCustomSeries : public TSeriesWithPointer<TCustomLineSeries> {
public:
    explicit TCustomSeries(TComponent* AOwner);
    ~TCustomSeries() override;
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
    static const TClassInfo& StaticClassInfo();

    void DrawAllValues(TCanvas3D& Canvas) override;
};

// Holds a series' colour bracket open for a scope.
class TSeriesColorUpdate {
public:
    explicit TSeriesColorUpdate(TChartSeries& Series) : FSeries(Series)
    {
        FSeries.BeginColorUpdate();
    }
    ~TSeriesColorUpdate() { FSeries.EndColorUpdate(); }
    TSeriesColorUpdate(const TSeriesColorUpdate&) = delete;
    TSeriesColorUpdate& operator=(const TSeriesColorUpdate&) = delete;

private:
    TChartSeries& FSeries;
};

// Two-dimensional point series: X ascending, Y in insertion order.
class TPointSeries : public TCustomSeries {
public:
    explicit TPointSeries(TComponent* AOwner);
    ~TPointSeries() override;
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
    static const TClassInfo& StaticClassInfo();
};

// The base of series with a third, Z, value list (every list in insertion order).
class TCustom3DSeries : public TChartSeries {
public:
    explicit TCustom3DSeries(TComponent* AOwner);
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
    static const TClassInfo& StaticClassInfo();

    TChartValueList& ZValues() const { return *FZValues; }
    const TChartValueList* ZValuesObject() const { return FZValues; }
    TChartValueList* ZValuesObject() { return FZValues; }
    // Full form: stores Z as the pending Z value, then AddPoint.
    virtual int AddPoint3D(double X, double Y, double Z, const std::string& Label,
                           TColor Color = clDefault);
    // Short form: empty label, clDefault.
    int AddPoint3D(double X, double Y, double Z) { return AddPoint3D(X, Y, Z, {}, clDefault); }
    // Rows of the 3D box the series spans (its Z order times this, plus its own).
    static constexpr int DefaultTimesZOrder = 3;
    int TimesZOrder() const { return FTimesZOrder; }
    void SetTimesZOrder(int Value);
    int ExtraZRows() const override { return FTimesZOrder; }
    virtual bool DepthRange(double& Min, double& Max) const;

private:
    TChartValueList* FZValues;
    int FTimesZOrder = DefaultTimesZOrder;
};

// Three-dimensional point series: each point drawn with its pointer at its depth.
class TPoint3DSeries : public TSeriesWithPointer<TCustom3DSeries> {
public:
    explicit TPoint3DSeries(TComponent* AOwner);
    ~TPoint3DSeries() override;
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
    static const TClassInfo& StaticClassInfo();

    void DrawAllValues(TCanvas3D& Canvas) override;

private:
    // Puts the first Count points in their painting order in 3D, unless it is current.
    void SortByDepth(int Count);

    // The painting order in 3D, kept while the depths and the depth axis' direction stay.
    std::vector<int> FDrawOrder;
    unsigned long long FOrderChanges = 0;
    bool FOrderInverted = false;
    std::vector<TPoint> FScreen; // projected positions of the smallest pointers
};

} // namespace vorn
