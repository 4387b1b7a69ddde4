// The base options dialog of tools bound to a series: a top panel with "&Series:" and a flat
// drop-down listing "(none)" and the chart's series shown in editors. Choosing an item binds
// the tool to that series at once.
#pragma once

#include <QComboBox>
#include <QFrame>
#include <QLabel>

#include "chart/editor/VornForms.h"

namespace vorn {

class TChartSeries;
class TVornCustomToolSeries;

class TSeriesToolEditor : public TVornForm {
public:
    explicit TSeriesToolEditor(QWidget* Owner = nullptr);

    // The edited tool (the form's Tag), or null.
    TVornCustomToolSeries* Tool() const;

    // The text a series is listed by: its trimmed title, or its name when that is empty.
    static QString SeriesCaption(const TChartSeries* Series);

protected:
    // For derived forms whose stored layout holds the panel, the label and the drop-down
    // itself: nothing is built, and the form calls BindSeriesControls after its set-up.
    struct TStoredLayout {};
    TSeriesToolEditor(QWidget* Owner, TStoredLayout);
    void BindSeriesControls(QLabel* Label, QComboBox* Series);

    // Fills the drop-down from the tool's chart and selects the tool's series.
    void FormShow() override;
    // After the user bound the tool to another series (or none).
    virtual void SeriesChanged() {}

    QComboBox* CBSeries = nullptr;

private:
    void CBSeriesChange();
};

// The factory registered as "TSeriesToolEditor" (RegisterChartEditorForms does it).
void RegisterSeriesToolEditor();

} // namespace vorn
