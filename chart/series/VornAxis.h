// Chart axes: the range each axis shows (set by hand or covering the values of the active
// series on it), its pixel extent from the chart's last layout, the conversion of values to
// pixels, and the increments and labels drawn along it.
#pragma once

#include <string>
#include <vector>

#include "platform/core/Classes.h"
#include "platform/graphics/Graphics.h"

namespace vorn {

class TCustomVornPanel;
class TCanvas3D;
class TChartSeries;

// What the labels of an axis show: talAuto shows the points' labels when the series on the
// axis have any, else the values.
enum TAxisLabelStyle { talAuto, talNone, talValue, talMark, talText };
extern const TEnumInfo AxisLabelStyleInfo;

enum TAxisKind { akHorizontal, akVertical, akDepth };

// The values a chart's series spread over along an axis (the finite ones); empty while none.
struct TValueRange {
    bool Any = false;
    double Low = 0;
    double High = 0;
    // Widens the range to take in Low … High (a pair that is not finite is left out).
    void Include(double ALow, double AHigh);
};

// An axis's mapping between values and pixels as its layout left it: a small value the chart
// hands each of its series when it lays out, so that a series places its points without
// going back to the axes.
struct TAxisScale {
    TAxisKind Kind = akHorizontal;
    bool Inverted = false;
    double Minimum = 0;
    double Maximum = 0;
    double PixelsPerUnit = 0; // 0 while the range is empty
    int StartPos = 0;
    int EndPos = 0;

    // Pixel position of a value (linear, rounding halves to even): horizontal start + d,
    // vertical end − d, depth d alone, mirrored when Inverted; the centre when the range is
    // empty.
    int ToPixel(double Value) const;
    // The value at a pixel position (inverse of ToPixel, without rounding).
    double ToValue(int Position) const;
};

class TChartAxis : public TPersistent {
public:
    TChartAxis(TCustomVornPanel* AParent, TAxisKind AKind);
    ~TChartAxis() override;
    TChartAxis(const TChartAxis&) = delete;
    TChartAxis& operator=(const TChartAxis&) = delete;

    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
    static const TClassInfo& StaticClassInfo();

    TCustomVornPanel* ParentChart() const { return FParent; }
    TAxisKind Kind() const { return FKind; }
    bool Horizontal() const { return FKind == akHorizontal; }

    static constexpr bool DefaultAutomatic = true;
    static constexpr double DefaultMinimum = 0;
    static constexpr double DefaultMaximum = 0;
    static constexpr bool DefaultInverted = false;
    static constexpr double DefaultIncrement = 0;
    static constexpr TAxisLabelStyle DefaultLabelStyle = talAuto;
    static constexpr bool DefaultLabelsVisible = true;
    static constexpr bool DefaultGridVisible = true;

    // Settings (each repaints when it changes).
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);
    // True: the range covers the values of the active series on the axis.
    bool Automatic() const { return FAutomatic; }
    void SetAutomatic(bool Value);
    double Minimum() const { return FMinimum; }
    void SetMinimum(double Value);
    double Maximum() const { return FMaximum; }
    void SetMaximum(double Value);
    // A fixed range (Automatic off); Min above Max is swapped. Repaints only on a change.
    void SetMinMax(double Min, double Max);
    bool Inverted() const { return FInverted; }
    void SetInverted(bool Value);
    // The step between labels; 0 chooses one that fits.
    double Increment() const { return FIncrement; }
    void SetIncrement(double Value);
    TAxisLabelStyle LabelStyle() const { return FLabelStyle; }
    void SetLabelStyle(TAxisLabelStyle Value);
    bool LabelsVisible() const { return FLabelsVisible; }
    void SetLabelsVisible(bool Value);
    bool GridVisible() const { return FGridVisible; }
    void SetGridVisible(bool Value);
    std::string Title() const { return FTitle; }
    void SetTitle(const std::string& Value);
    TFont& LabelsFont() { return FLabelsFont; }
    TPen& AxisPen() { return FAxisPen; }
    TPen& GridPen() { return FGridPen; }

    // Layout results, valid from the chart's last layout on.
    double IMinimum() const { return FIMinimum; }
    double IMaximum() const { return FIMaximum; }
    int IStartPos() const { return FIStartPos; }
    int IEndPos() const { return FIEndPos; }
    int IAxisSize() const { return FIEndPos - FIStartPos; }
    // Pixels per value unit (0 while the range is empty).
    double IAxisScale() const { return FIScale; }
    // The increment used for the labels of the last layout.
    double IIncrement() const { return FIIncrement; }

    // The mapping of the last layout (with the present Inverted).
    TAxisScale Scale() const
    {
        return TAxisScale{FKind, FInverted, FIMinimum, FIMaximum, FIScale, FIStartPos, FIEndPos};
    }
    // Scale().ToPixel and Scale().ToValue.
    int ValueToScreen(double Value) const { return Scale().ToPixel(Value); }
    int CalcPosValue(double Value) const { return ValueToScreen(Value); }
    double ScreenToValue(int Position) const { return Scale().ToValue(Position); }

    // Layout: the pixel extent, then the range: an automatic one is the range of the series'
    // values the chart gathered, widened so that LowMargin and HighMargin pixels stay free at
    // the two ends.
    void SetPositions(int StartPos, int EndPos);
    void CalcRange(const TValueRange& SeriesValues, int LowMargin, int HighMargin);
    // Without series values.
    void CalcRange(int LowMargin, int HighMargin)
    {
        CalcRange(TValueRange{}, LowMargin, HighMargin);
    }
    // The text of a value label.
    std::string LabelValue(double Value) const;
    // The label positions and texts of the current layout.
    struct TAxisLabel {
        int Position;
        std::string Text;
    };
    // A horizontal axis shows the point labels of the series the chart handed it at its last
    // layout (its first active series with labels, or none) unless its style asks for values.
    std::vector<TAxisLabel> Labels(const TCanvas3D& Canvas) const;
    void SetPointLabels(const TChartSeries* Series) { FPointLabels = Series; }
    const TChartSeries* PointLabels() const { return FPointLabels; }
    // Room the labels need beside the axis (width for vertical, height otherwise).
    int LabelsSize(TCanvas3D& Canvas) const;

private:
    void Changed();
    double ChooseIncrement(double Range, int Room, int LabelSize) const;
    bool UsesPointLabels() const;

    TCustomVornPanel* FParent;
    const TChartSeries* FPointLabels = nullptr; // not owned; the chart clears it when it goes
    TAxisKind FKind;
    bool FVisible = true;
    bool FAutomatic = DefaultAutomatic;
    double FMinimum = DefaultMinimum;
    double FMaximum = DefaultMaximum;
    bool FInverted = DefaultInverted;
    double FIncrement = DefaultIncrement;
    TAxisLabelStyle FLabelStyle = DefaultLabelStyle;
    bool FLabelsVisible = DefaultLabelsVisible;
    bool FGridVisible = DefaultGridVisible;
    std::string FTitle;
    TFont FLabelsFont;
    TPen FAxisPen;
    TPen FGridPen;

    double FIMinimum = 0;
    double FIMaximum = 0;
    int FIStartPos = 0;
    int FIEndPos = 0;
    double FIScale = 0;
    mutable double FIIncrement = 0;
};

// The Z axis of a 3D chart: maps Z values into the depth 0 … Width3D of the chart's box.
class TChartDepthAxis : public TChartAxis {
public:
    explicit TChartDepthAxis(TCustomVornPanel* AParent);
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
    static const TClassInfo& StaticClassInfo();
};

} // namespace vorn
