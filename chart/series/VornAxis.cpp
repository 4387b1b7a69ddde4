/*
 * Maps axis values to pixels and back, works out the visible range and picks the label texts and
 * their spacing. SetPositions supplies the pixel ends and CalcRange turns a series or fixed range
 * into FIMinimum, FIMaximum and FIScale; Labels reads that range, so it belongs after CalcRange.
 * The label step is kept in FIIncrement, which Labels writes although it is const and LabelValue
 * reads to clean up the text. Property setters only store the value and invalidate the parent
 * panel, leaving the calculated range alone until CalcRange runs again.
 */
#include "chart/series/VornAxis.h"

#include <algorithm>
#include <cmath>

#include "chart/canvas/VornCanvas.h"
#include "chart/panel/VornPanel.h"
#include "chart/series/VornSeries.h"
#include "platform/core/SysUtils.h"

namespace vorn {

const TEnumInfo AxisLabelStyleInfo{"TAxisLabelStyle",
                                   {"talAuto", "talNone", "talValue", "talMark", "talText"}};

TChartAxis::TChartAxis(TCustomVornPanel* AParent, TAxisKind AKind) : FParent(AParent), FKind(AKind)
{
    // Colours and style are set before the handlers are attached, so construction does not
    // invalidate the parent.
    FLabelsFont.SetColor(clBlack);
    FGridPen.SetColor(clGray);
    FGridPen.SetStyle(psDot);
    auto repaint = [this](TGraphicsObject*) { Changed(); };
    FLabelsFont.OnChange = repaint;
    FAxisPen.OnChange = repaint;
    FGridPen.OnChange = repaint;
}

TChartAxis::~TChartAxis()
{
    // The handlers hold a plain pointer to this axis; detaching them keeps a late change from
    // calling into an object being destroyed.
    FLabelsFont.OnChange = nullptr;
    FAxisPen.OnChange = nullptr;
    FGridPen.OnChange = nullptr;
}

const TClassInfo& TChartAxis::StaticClassInfo()
{
    static const TClassInfo info(
        "TChartAxis", &TPersistent::StaticClassInfo(),
        std::move(
            TPropertyList<TChartAxis>()
                .Boolean("Visible", &TChartAxis::Visible, &TChartAxis::SetVisible,
                         std::nullopt) // differs between the kinds of axis: always stored
                .Boolean("Automatic", &TChartAxis::Automatic, &TChartAxis::SetAutomatic,
                         DefaultAutomatic)
                .Double("Minimum", &TChartAxis::Minimum, &TChartAxis::SetMinimum, DefaultMinimum)
                .Double("Maximum", &TChartAxis::Maximum, &TChartAxis::SetMaximum, DefaultMaximum)
                .Boolean("Inverted", &TChartAxis::Inverted, &TChartAxis::SetInverted,
                         DefaultInverted)
                .Double("Increment", &TChartAxis::Increment, &TChartAxis::SetIncrement,
                        DefaultIncrement)
                .Enumeration("LabelStyle", AxisLabelStyleInfo, &TChartAxis::LabelStyle,
                             &TChartAxis::SetLabelStyle, std::optional(DefaultLabelStyle))
                .Boolean("LabelsVisible", &TChartAxis::LabelsVisible, &TChartAxis::SetLabelsVisible,
                         DefaultLabelsVisible)
                .Boolean("GridVisible", &TChartAxis::GridVisible, &TChartAxis::SetGridVisible,
                         DefaultGridVisible)
                .String("Title", &TChartAxis::Title, &TChartAxis::SetTitle, std::string())));
    return info;
}

void TChartAxis::Changed()
{
    if (FParent)
        FParent->Invalidate();
}

void TChartAxis::SetVisible(bool Value)
{
    if (StoreChanged(FVisible, Value))
        Changed();
}

void TChartAxis::SetAutomatic(bool Value)
{
    if (StoreChanged(FAutomatic, Value))
        Changed();
}

// Leaves FAutomatic alone: while it is true CalcRange ignores this value, which takes effect once
// the automatic range is switched off.
void TChartAxis::SetMinimum(double Value)
{
    if (StoreChanged(FMinimum, Value))
        Changed();
}

void TChartAxis::SetMaximum(double Value)
{
    if (StoreChanged(FMaximum, Value))
        Changed();
}

// Fixes the range and switches the automatic one off in a single step with one repaint. The ends
// may come in either order: (10, 0) is stored as 0 to 10.
void TChartAxis::SetMinMax(double Min, double Max)
{
    if (Min > Max)
        std::swap(Min, Max);
    // The same range again (a handler pinning it at every painting) repaints nothing.
    if (!FAutomatic && Min == FMinimum && Max == FMaximum)
        return;
    FAutomatic = false;
    FMinimum = Min;
    FMaximum = Max;
    Changed();
}

void TChartAxis::SetInverted(bool Value)
{
    if (StoreChanged(FInverted, Value))
        Changed();
}

// Zero leaves the choice of the step to ChooseIncrement. A rejected value raises before anything
// is stored, so the old step remains.
void TChartAxis::SetIncrement(double Value)
{
    // A negative or non-finite step would never reach the end of the axis.
    if (!(Value >= 0) || !std::isfinite(Value))
        throw Exception(Format("Axis increment must be zero or positive"));
    if (StoreChanged(FIncrement, Value))
        Changed();
}

void TChartAxis::SetLabelStyle(TAxisLabelStyle Value)
{
    if (StoreChanged(FLabelStyle, Value))
        Changed();
}

void TChartAxis::SetLabelsVisible(bool Value)
{
    if (StoreChanged(FLabelsVisible, Value))
        Changed();
}

void TChartAxis::SetGridVisible(bool Value)
{
    if (StoreChanged(FGridVisible, Value))
        Changed();
}

void TChartAxis::SetTitle(const std::string& Value)
{
    if (StoreChanged(FTitle, Value))
        Changed();
}

// Horizontal values grow from StartPos and vertical ones upward from EndPos. With positions 50 to
// 250, a range of 0 to 100 and 2 pixels per unit, 25 lands at 100 horizontally and at 200
// vertically; inverting swaps these two results. Depth gives a distance from 0 and ignores the
// positions.
int TAxisScale::ToPixel(double Value) const
{
    // A range of a single value has no scale, so it is placed in the middle of the axis.
    if (Maximum == Minimum)
        return (StartPos + EndPos) / 2;
    switch (Kind) {
    case akHorizontal: {
        const int d = RoundPixel((Value - Minimum) * PixelsPerUnit);
        return Inverted ? EndPos - d : StartPos + d;
    }
    case akVertical: {
        const int d = RoundPixel((Value - Minimum) * PixelsPerUnit);
        return Inverted ? StartPos + d : EndPos - d;
    }
    case akDepth:
        return Inverted ? RoundPixel((Maximum - Value) * PixelsPerUnit)
                        : RoundPixel((Value - Minimum) * PixelsPerUnit);
    }
    return 0;
}

// The reverse of ToPixel, exact only to the pixel because ToPixel rounds: in its horizontal
// example position 100 gives d = 50 and the value 25.
double TAxisScale::ToValue(int Position) const
{
    // Without a scale the division below is impossible, so Minimum stands for each position.
    if (PixelsPerUnit == 0)
        return Minimum;
    double d = 0;
    switch (Kind) {
    case akHorizontal:
        d = Inverted ? EndPos - Position : Position - StartPos;
        break;
    case akVertical:
        d = Inverted ? Position - StartPos : EndPos - Position;
        break;
    case akDepth:
        return Inverted ? Maximum - Position / PixelsPerUnit : Minimum + Position / PixelsPerUnit;
    }
    return Minimum + d / PixelsPerUnit;
}

void TChartAxis::SetPositions(int StartPos, int EndPos)
{
    FIStartPos = StartPos;
    // An end before the start is pulled up to it: (30, 10) becomes 30 to 30.
    FIEndPos = std::max(StartPos, EndPos);
}

void TValueRange::Include(double ALow, double AHigh)
{
    // Values that are not finite have no place on an axis.
    if (!std::isfinite(ALow) || !std::isfinite(AHigh))
        return;
    // Low and High mean nothing until Any is set, so the first finite pair replaces them instead
    // of being compared with them. Including 1 to 5 and then -2 to 3 gives -2 to 5.
    if (!Any) {
        Low = ALow;
        High = AHigh;
        Any = true;
    } else {
        Low = std::min(Low, ALow);
        High = std::max(High, AHigh);
    }
}

void TChartAxis::CalcRange(const TValueRange& SeriesValues, int LowMargin, int HighMargin)
{
    double lo = 0, hi = 0;
    bool any = false;
    if (FAutomatic) {
        lo = SeriesValues.Low;
        hi = SeriesValues.High;
        any = SeriesValues.Any;
    } else {
        lo = FMinimum;
        hi = FMaximum;
        any = true;
        // A fixed range is shown exactly as given; margins widen only an automatic one.
        LowMargin = HighMargin = 0;
    }
    const int size = IAxisSize();
    if (any && hi > lo && size > 0) {
        // Widen the range so that the margins stay free in pixels.
        int room = size - LowMargin - HighMargin;
        // Margins that would use up the whole axis are dropped, which keeps perUnit positive.
        if (room < 1) {
            room = size;
            LowMargin = HighMargin = 0;
        }
        // With 200 pixels, values 0 to 100 and margins of 10 each, room is 180 and perUnit 1.8.
        // The range grows by about 5.56 at both ends, and FIScale comes out as 1.8 again.
        const double perUnit = room / (hi - lo);
        FIMinimum = lo - LowMargin / perUnit;
        FIMaximum = hi + HighMargin / perUnit;
    } else {
        FIMinimum = lo;
        FIMaximum = hi;
    }
    // A scale of 0 marks a range without extent and avoids dividing by zero.
    FIScale = FIMaximum > FIMinimum ? size / (FIMaximum - FIMinimum) : 0;
}

std::string TChartAxis::LabelValue(double Value) const
{
    // Multiples of a decimal step carry binary noise; the step's own scale removes it.
    if (FIIncrement > 0 && std::fabs(Value) < FIIncrement * 1e-9)
        Value = 0;
    return FloatToStr(Value);
}

// Gives the step between labels, or 0 when none can be found. A range of 100 on 300 pixels with
// labels of 40 has room for 7, so raw is about 14.3, unit is 10 and the step becomes 20.
double TChartAxis::ChooseIncrement(double Range, int Room, int LabelSize) const
{
    // A step set by the user is kept unless it cuts the range into more than 10000 parts; then the
    // automatic choice takes over.
    if (FIncrement > 0 && Range / FIncrement <= 10000)
        return FIncrement;
    const int count = std::max(1, Room / std::max(1, LabelSize));
    const double raw = Range / count;
    if (!(raw > 0) || !std::isfinite(raw))
        return 0;
    const double unit = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * unit >= raw * (1 - 1e-12))
            return m * unit;
    return 10 * unit;
}

// Only a horizontal axis can show point labels, and only while its series is active and has some;
// otherwise Labels falls back to numbers.
bool TChartAxis::UsesPointLabels() const
{
    if (FKind != akHorizontal || FLabelStyle == talValue || FLabelStyle == talNone)
        return false;
    return FPointLabels && FPointLabels->Active() && !FPointLabels->Labels().empty();
}

std::vector<TChartAxis::TAxisLabel> TChartAxis::Labels(const TCanvas3D& Canvas) const
{
    std::vector<TAxisLabel> result;
    if (FLabelStyle == talNone || !FLabelsVisible)
        return result;
    // Texts are measured in the font the canvas has now, so the caller selects the label font
    // first, as LabelsSize does.
    const int textHeight = Canvas.TextHeight("0");
    if (UsesPointLabels()) {
        // Each point's label at its position, skipping those that would overlap.
        const TChartSeries* s = FPointLabels;
        int lastEnd = INT32_MIN;
        for (int p = 0; p < s->PointCount(); ++p) {
            const std::string text = s->PointLabel(p);
            if (text.empty())
                continue;
            const int pos = ValueToScreen(s->XValues().ValueAt(p));
            const int w = Canvas.TextWidth(text);
            // A 40 pixel label at 100 ends at 120 and sets lastEnd to 124. One of the same width
            // at 140 would start at 120 and is skipped; at 150 it starts at 130 and is kept.
            if (pos - w / 2 <= lastEnd)
                continue;
            lastEnd = pos + w / 2 + 4;
            result.push_back({pos, text});
        }
        return result;
    }
    if (FIMaximum == FIMinimum) {
        // One value (or none): a single label in the middle.
        result.push_back({ValueToScreen(FIMinimum), LabelValue(FIMinimum)});
        return result;
    }
    const double range = FIMaximum - FIMinimum;
    const int room = std::abs(IAxisSize());
    int labelSize = textHeight + 8;
    if (FKind != akVertical) {
        // The widest label depends on the step: try a short one, widen while they overlap.
        labelSize = std::max(labelSize, Canvas.TextWidth("0000") + 12);
        // A wider label calls for a larger step, which in turn changes the texts, so this is
        // repeated, at most four times. FIIncrement is set before LabelValue is called because
        // that reads it.
        for (int pass = 0; pass < 4; ++pass) {
            FIIncrement = ChooseIncrement(range, room, labelSize);
            if (!(FIIncrement > 0))
                break;
            // The first and last multiples of the step inside the range stand in for the widest
            // label.
            const double a = std::ceil(FIMinimum / FIIncrement - 1e-9) * FIIncrement;
            const double b = std::floor(FIMaximum / FIIncrement + 1e-9) * FIIncrement;
            const int w =
                std::max(Canvas.TextWidth(LabelValue(a)), Canvas.TextWidth(LabelValue(b))) + 12;
            if (w <= labelSize)
                break;
            labelSize = w;
        }
    }
    // Needed after the loop too, since its last pass may have widened labelSize; for a vertical
    // axis this is the first choice of the step.
    FIIncrement = ChooseIncrement(range, room, labelSize);
    if (!(FIIncrement > 0))
        return result;
    // Labels sit on multiples of the step: a range of 3 to 17 with step 5 starts at 1 * 5 and
    // gives 5, 10 and 15. The tolerance keeps an end that misses a multiple only by rounding.
    const double first = std::ceil(FIMinimum / FIIncrement - 1e-9);
    for (int k = 0; k < 1000; ++k) {
        // Multiplying afresh for each label keeps rounding errors from adding up along the axis.
        const double v = (first + k) * FIIncrement;
        if (v > FIMaximum + FIIncrement * 1e-9)
            break;
        result.push_back({ValueToScreen(v), LabelValue(v)});
    }
    return result;
}

// Gives the widest label for a vertical axis and the text height for the others, or 0 when no
// labels show. The canvas font is replaced for measuring and put back afterwards.
int TChartAxis::LabelsSize(TCanvas3D& Canvas) const
{
    if (!FVisible || !FLabelsVisible || FLabelStyle == talNone)
        return 0;
    TFont save;
    save.Assign(Canvas.Font());
    Canvas.Font().Assign(FLabelsFont);
    int size = 0;
    if (FKind == akVertical) {
        for (const TAxisLabel& l : Labels(Canvas))
            size = std::max(size, Canvas.TextWidth(l.Text));
    } else {
        size = Canvas.TextHeight("0");
    }
    Canvas.Font().Assign(save);
    return size;
}

// Hiding goes through SetVisible, which can invalidate the parent, so a parent passed here must
// already be able to take that call.
TChartDepthAxis::TChartDepthAxis(TCustomVornPanel* AParent) : TChartAxis(AParent, akDepth)
{
    // Shown only when asked for.
    SetVisible(false);
}

const TClassInfo& TChartDepthAxis::StaticClassInfo()
{
    static const TClassInfo info("TChartDepthAxis", &TChartAxis::StaticClassInfo(),
                                 TPropertyList<TChartDepthAxis>());
    return info;
}

} // namespace vorn
