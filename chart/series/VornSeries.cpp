#include "chart/series/VornSeries.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numeric>
#include <vector>

#include "chart/canvas/VornCanvas.h"
#include "chart/chart/VornChart.h"
#include "chart/panel/VornProcs.h"
#include "chart/series/VornAxis.h"
#include "chart/series/VornPointer.h"
#include "platform/core/SysUtils.h"

namespace vorn {

const TEnumInfo ChartListOrderInfo{"TChartListOrder", {"loNone", "loAscending", "loDescending"}};

// ---------------------------------------------------------------- TChartValueList

TChartValueList::TChartValueList(TChartSeries* AOwner, std::string AName)
    : FOwner(AOwner), FName(std::move(AName))
{
}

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

void TChartValueList::Recalc() const
{
    double mn = 0, mx = 0, total = 0, totalAbs = 0;
    const double* v = FValues.data();
    if (FCount > 0) {
        mn = mx = v[0];
        for (int i = 0; i < FCount; ++i) {
            const double x = v[i];
            if (x < mn)
                mn = x;
            if (x > mx)
                mx = x;
            total += x;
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
        return t + 1;
    case loDescending:
        if (V <= v[t])
            return FCount;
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

void TChartValueList::MakeRoom(int Index)
{
    if (static_cast<std::size_t>(FCount) >= FValues.size())
        FValues.resize(FValues.size() + static_cast<std::size_t>(std::max(1, ValueCapacityStep)));
    double* v = FValues.data();
    std::copy_backward(v + Index, v + FCount, v + FCount + 1);
}

int TChartValueList::AddValue(double Value)
{
    FPendingValue = Value;
    const int index = PlaceOf(Value);
    MakeRoom(index);
    FValues[static_cast<std::size_t>(index)] = Value;
    ++FCount;
    FDirty = true;
    return index;
}

void TChartValueList::ResetValues()
{
    TChartValues().swap(FValues);
    FCount = 0;
    FDirty = true;
}

void TChartValueList::InsertValue(int Index, double Value)
{
    // An index outside 0 … Count would write past the values: keep it inside.
    Index = std::clamp(Index, 0, FCount);
    MakeRoom(Index);
    FValues[static_cast<std::size_t>(Index)] = Value;
    ++FCount;
    FDirty = true;
}

void TChartValueList::SetValue(int Index, double Value)
{
    if (Index < 0 || Index >= FCount)
        throw ERangeError(Format("Value index %d out of range", Index));
    FValues[static_cast<std::size_t>(Index)] = Value;
    FDirty = true;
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
    FXValues = &NewValueList("X");
    FXValues->SetOrder(loAscending);
    FYValues = &NewValueList("Y");
}

TChartSeries::~TChartSeries()
{
    // Tell the watchers (a series tool) while this is still a series.
    BeginDestroy();
    ClearData();
    if (TCustomAxisPanel* chart = ParentChart()) {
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
    if (FColorUpdates > 0)
        FColorsChanged = true;
    else
        InvalidateChart();
}

void TChartSeries::EndColorUpdate()
{
    if (FColorUpdates == 0 || --FColorUpdates > 0 || !FColorsChanged)
        return;
    FColorsChanged = false;
    InvalidateChart();
}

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
    FXValues->SetPendingValue(X);
    FYValues->SetPendingValue(Y);
    if (OnBeforeAdd && !OnBeforeAdd(this))
        return -1;
    const int before = FXValues->Count();
    const int index = FXValues->AddValue(FXValues->PendingValue());
    FYValues->InsertValue(index, Y);
    for (int i = 2; i < FValueLists.Count(); ++i) {
        TChartValueList& list = FValueLists[i];
        list.InsertValue(index, list.PendingValue());
    }
    const auto at = static_cast<std::size_t>(index);
    if (FColorList) {
        FColorList->resize(static_cast<std::size_t>(before), clDefault);
        FColorList->insert(FColorList->begin() + static_cast<std::ptrdiff_t>(at), Color);
    } else if (Color != clDefault) {
        FColorList = std::make_unique<TColorList>(static_cast<std::size_t>(before), clDefault);
        FColorList->insert(FColorList->begin() + static_cast<std::ptrdiff_t>(at), Color);
    }
    if (!Label.empty() || !FLabels.empty()) {
        FLabels.resize(static_cast<std::size_t>(before));
        FLabels.insert(FLabels.begin() + static_cast<std::ptrdiff_t>(at), Label);
    }
    if (FBatchLevel == 0)
        PointAdded(index);
    return index;
}

void TChartSeries::ClearData()
{
    FFirstVisible = -1;
    FLastVisible = -1;
    for (int i = 0; i < FValueLists.Count(); ++i)
        FValueLists[i].ResetValues();
    FColorList.reset();
    TLabelsList().swap(FLabels);
}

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

namespace {

// Tells, in a flat drawing, the pointers that would change no pixel: those whose square,
// with a pixel of outline around it, already shows nothing but the colour they draw in.
class TCoveredPixels {
public:
    explicit TCoveredPixels(const QImage* Image) : FImage(Image) {}

    // The canvas's pen and brush as the pointer left them: skipping is exact only for one
    // opaque solid colour (an outline of another colour or width, a pattern, a mode other
    // than copying or a translucent pointer disable it).
    void Follow(const TSeriesPointer& Pointer, const TCanvas3D& Canvas)
    {
        const TBrush& b = Canvas.Brush();
        const TPen& p = Canvas.Pen();
        FFill = ToQColor(b.Color()).rgb() & 0xFFFFFF;
        const bool outline = p.Style() != psClear;
        const bool sameOutline = p.Style() == psSolid && p.Width() <= 1 &&
                                 (ToQColor(p.Color()).rgb() & 0xFFFFFF) == FFill;
        FOn = FImage && Pointer.Flat() && Canvas.Transparency() == 0 && b.Style() == bsSolid &&
              !b.Bitmap() && p.Mode() == pmCopy && (!outline || sameOutline);
    }

    bool Covered(int X, int Y, int HorizSize, int VertSize) const
    {
        if (!FOn)
            return false;
        const int x0 = std::max(X - HorizSize - 1, 0);
        const int x1 = std::min(X + HorizSize + 1, FImage->width() - 1);
        const int y0 = std::max(Y - VertSize - 1, 0);
        const int y1 = std::min(Y + VertSize + 1, FImage->height() - 1);
        for (int y = y0; y <= y1; ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(FImage->constScanLine(y));
            for (int x = x0; x <= x1; ++x)
                if (((line[x] ^ FFill) & 0xFFFFFF) != 0)
                    return false;
        }
        return true;
    }

private:
    const QImage* FImage;
    QRgb FFill = 0;
    bool FOn = false;
};

// Draws the points First … Last (or those listed in Order) with Pointer: the colour of each
// point resolved once, the canvas pen and brush changed only when the colour changes. Many
// points share the picture with smaller pointers without outline (PointerSizeFor); in 2D the
// pointers off the image and those that would change no pixel are skipped.
template <class DepthOf>
void DrawPointerPoints(const TChartSeries& Series, TSeriesPointer& Pointer, TCanvas3D& Canvas,
                       const int* Order, int Count, DepthOf SetDepth)
{
    TCustomAxisPanel* chart = Series.ParentChart();
    if (!chart || Count == 0)
        return;
    const bool is3D = chart->View3D();
    const TAxisScale& h = Series.HorizScale();
    const TAxisScale& v = Series.VertScale();
    const double* xs = Series.XValues().ValueArray().data();
    const double* ys = Series.YValues().ValueArray().data();
    const int hs = PointerSizeFor(Count, chart->Width(), chart->Height(), Pointer.HorizSize());
    const int vs = PointerSizeFor(Count, chart->Width(), chart->Height(), Pointer.VertSize());
    const bool dense = hs < Pointer.HorizSize() || vs < Pointer.VertSize();
    const TSeriesPointerStyle style = Pointer.Style();
    const QImage* image = is3D ? nullptr : Canvas.PaintedPixels();
    TCoveredPixels covered(image);
    // A shape reaches a pixel beyond its square at most (its outline), and its shadow and
    // emboss their offset further.
    const int reach =
        std::max(hs, vs) + 2 +
        std::max(std::abs(Pointer.Shadow().Size()), std::abs(Pointer.Emboss().Size()));
    // A dense cloud of flat, solid pointers: of the points that share a pixel only the last
    // drawn shows (the same shape over the same place), so only it is drawn.
    const bool lastOnly = dense && image && Pointer.Flat() && Pointer.Brush().Style() == bsSolid &&
                          !Pointer.Brush().Bitmap();
    std::vector<int> lastAt;
    auto pixelOf = [&](int x, int y) {
        return x < 0 || y < 0 || x >= image->width() || y >= image->height()
                   ? -1
                   : y * image->width() + x;
    };
    if (lastOnly) {
        lastAt.assign(static_cast<std::size_t>(image->width()) * image->height(), -1);
        for (int k = 0; k < Count; ++k) {
            const int i = Order ? Order[k] : k;
            const int p = pixelOf(h.ToPixel(xs[i]), v.ToPixel(ys[i]));
            if (p >= 0)
                lastAt[static_cast<std::size_t>(p)] = k;
        }
    }
    TColor last = clDefault;
    bool applied = false;
    for (int k = 0; k < Count; ++k) {
        const int i = Order ? Order[k] : k;
        const int x = h.ToPixel(xs[i]);
        const int y = v.ToPixel(ys[i]);
        if (image && (x < -reach || y < -reach || x - reach >= image->width() ||
                      y - reach >= image->height()))
            continue;
        if (lastOnly) {
            const int p = pixelOf(x, y);
            if (p >= 0 && lastAt[static_cast<std::size_t>(p)] != k)
                continue;
        }
        const TColor c = Series.PointColor(i);
        if (!applied || c != last) {
            Pointer.ApplyToCanvas(Canvas, c);
            if (dense && Canvas.Pen().Style() != psClear)
                Canvas.Pen().SetStyle(psClear);
            covered.Follow(Pointer, Canvas);
            last = c;
            applied = true;
        }
        if (covered.Covered(x, y, hs, vs))
            continue;
        SetDepth(i);
        Pointer.DrawShape(Canvas, is3D, x, y, hs, vs, c, style);
    }
}

// Points every value list holds (lists filled one by one may differ for a moment).
int DrawableCount(const TChartSeries& Series)
{
    int n = Series.PointCount();
    for (int i = 0; i < Series.ValueLists().Count(); ++i)
        n = std::min(n, Series.ValueLists()[i].Count());
    return n;
}

} // namespace

void PointerMargins(const TSeriesPointer& Pointer, int& Left, int& Right, int& Top, int& Bottom)
{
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
    BeginDestroy();
}

const TClassInfo& TCustomSeries::StaticClassInfo()
{
    static const TClassInfo info("TCustomSeries", &TCustomLineSeries::StaticClassInfo(),
                                 PointerProperty());
    return info;
}

void TCustomSeries::DrawAllValues(TCanvas3D& Canvas)
{
    if (!Pointer().Visible())
        return;
    DrawPointerPoints(*this, Pointer(), Canvas, nullptr, DrawableCount(*this), [](int) {});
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
    FZValues->SetPendingValue(Z);
    return AddPoint(X, Y, Label, Color);
}

void TCustom3DSeries::SetTimesZOrder(int Value)
{
    Value = std::max(0, Value);
    if (StoreChanged(FTimesZOrder, Value))
        InvalidateChart();
}

bool TCustom3DSeries::DepthRange(double& Min, double& Max) const
{
    return ValueRange(*FZValues, Min, Max);
}

TPoint3DSeries::TPoint3DSeries(TComponent* AOwner) : TSeriesWithPointer(AOwner) {}

TPoint3DSeries::~TPoint3DSeries()
{
    BeginDestroy();
}

const TClassInfo& TPoint3DSeries::StaticClassInfo()
{
    static const TClassInfo info("TPoint3DSeries", &TCustom3DSeries::StaticClassInfo(),
                                 PointerProperty());
    return info;
}

void TPoint3DSeries::DrawAllValues(TCanvas3D& Canvas)
{
    TCustomAxisPanel* chart = ParentChart();
    if (!Pointer().Visible() || !chart)
        return;
    const int n = DrawableCount(*this);
    if (n == 0)
        return;
    const TAxisScale& depth = DepthScale();
    const double* zs = ZValues().ValueArray().data();
    const int saveStart = StartZ();
    const int saveEnd = EndZ();
    // Each point is a box of the pointer's width around its own depth.
    const int half = Pointer().HorizSize();
    auto setDepth = [&](int i) {
        const int z = depth.ToPixel(zs[i]);
        SetDepthRange(z - half, z + half);
    };
    if (chart->View3D()) {
        // Far points first, so that nearer ones cover them.
        FDrawOrder.resize(static_cast<std::size_t>(n));
        std::iota(FDrawOrder.begin(), FDrawOrder.end(), 0);
        auto key = [zs](int i) { return zs[i] == zs[i] ? zs[i] : -HUGE_VAL; }; // NaN last
        std::stable_sort(FDrawOrder.begin(), FDrawOrder.end(),
                         [&](int a, int b) { return key(a) > key(b); });
        if (depth.Inverted)
            std::reverse(FDrawOrder.begin(), FDrawOrder.end());
        DrawPointerPoints(*this, Pointer(), Canvas, FDrawOrder.data(), n, setDepth);
    } else {
        DrawPointerPoints(*this, Pointer(), Canvas, nullptr, n, setDepth);
    }
    SetDepthRange(saveStart, saveEnd);
}

} // namespace vorn
