// The chart editor: a modal dialog for one chart with a "Series" page (each series with its
// title and active state, which can be switched) and a "Tools" page (each tool with its active
// state, a gallery that adds a tool of a registered class, deleting a tool, and the selected
// tool's options form, created by its EditorClassName and embedded in the page).
//
// Deleting: the editor frees a tool with delete, and only a tool that belongs to an owner
// component (the tools the gallery adds belong to the chart). Whoever keeps a reference to a
// tool learns of its end through free notification (TVornComponentRef), never by a dangling
// pointer. Series are listed and switched on or off here, never freed.
#pragma once

#include <QDialog>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>

#include <functional>

#include "chart/editor/VornComponentRef.h"

namespace vorn {

class TCustomAxisPanel;
class TVornCustomTool;
class TVornForm;

class TChartEditor : public QDialog {
public:
    TChartEditor(QWidget* Owner, TCustomAxisPanel* Chart);
    ~TChartEditor() override;

    TCustomAxisPanel* Chart() const { return FChart.Get(); }

    // Shows the tools page with Tool selected (and its options form embedded).
    void SelectTool(TVornCustomTool* Tool);
    // The tool selected on the tools page, or null.
    TVornCustomTool* SelectedTool() const;
    // The embedded options form of the selected tool, or null.
    TVornForm* ToolForm() const { return FToolForm; }

    // Adds a tool of the registered class at position Index of ChartToolTypes, owned by the
    // chart, and selects it.
    TVornCustomTool* AddTool(int Index);
    // Frees the selected tool (when it has an owner); its options form goes first.
    void DeleteSelectedTool();

    // Asked before a tool is deleted; the default asks the user. Tests replace it.
    using TConfirm = std::function<bool(QWidget* Parent, const QString& Question)>;
    static TConfirm SetConfirm(TConfirm Confirm);

    QTabWidget* PageControl = nullptr;
    QWidget* TabSeries = nullptr;
    QWidget* TabTools = nullptr;
    QListWidget* LBSeries = nullptr;
    QListWidget* LBTools = nullptr;
    QPushButton* BAddTool = nullptr;
    QPushButton* BDeleteTool = nullptr;
    // "Close", the default button; Escape closes too.
    QPushButton* BClose = nullptr;
    // The page area the options form fills.
    QWidget* ToolOptions = nullptr;

private:
    void FillSeries();
    void FillTools();
    void ShowToolForm();
    void FreeToolForm();
    void EnableToolButtons();
    // Close and the tools page's buttons take accelerators that no shown, enabled control of
    // the embedded options form uses (so they may move as the form's pages change).
    void AvoidFormAccelerators();
    void ScheduleAccelerators();
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void SeriesItemChanged(QListWidgetItem* Item);
    void ToolItemChanged(QListWidgetItem* Item);
    void BAddToolClick();
    bool ToolStillThere(const TVornCustomTool* Tool) const;

    TVornComponentRef<TCustomAxisPanel> FChart;
    TVornForm* FToolForm = nullptr;
    bool FFilling = false;
    bool FAcceleratorsPending = false;
};

// Opens the chart editor on the series page. Answers false (and shows nothing) without a chart.
bool EditChart(QWidget* Owner, TCustomAxisPanel* Chart);
// Opens the chart editor on the tools page with Tool selected and its options form shown.
// Answers false (and shows nothing) without a chart.
bool EditChartTool(QWidget* Owner, TCustomAxisPanel* Chart, TVornCustomTool* Tool);

// The registry entries of this room's own forms ("TSeriesToolEditor"); a program calls it
// once at start-up (calling it again changes nothing).
void RegisterChartEditorForms();

} // namespace vorn
