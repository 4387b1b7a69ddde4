// The options dialog of the clustering tool: drawing options, the method with its distance,
// linkage and parameters, and the list of the current clusters with their figures. Every change
// goes to the tool at once; the chart editor hosts the dialog on its tools page.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include <QString>

#include "chart/editor/VornSeriesToolEditor.h"

class QProgressBar;
class QPushButton;
class QShortcut;

namespace Ui {
class TClusteringToolEditor;
}

namespace vorn {

class TClusteringTool;

class TClusteringToolEditor : public TSeriesToolEditor {
public:
    explicit TClusteringToolEditor(QWidget* Owner = nullptr);
    ~TClusteringToolEditor() override;

    // The edited tool, from Tag (null without one, or once it is gone).
    TClusteringTool* ClusteringTool() const;

    // Refills the "Clusters" page from the tool's current result.
    void RefreshClusterList();

    // Hears every run of "&Recalculate", with its time in milliseconds, so that the window
    // behind the dialog can show the new run as its own "Execute" does.
    using TRecalculated = std::function<void(TClusteringTool& Tool, std::uint32_t Elapsed)>;
    static TRecalculated& OnRecalculated();

    // A window behind the dialog that runs "&Recalculate" on a worker of its own. Start takes
    // the run of Tool (true) or leaves it to the dialog's synchronous run (false); during the
    // run the window shows it here (ShowRunning, ShowRunProgress) and refills the cluster list
    // when the result arrives. Cancel stops the run: the dialog's "Cancel" button and Esc.
    struct TRecalculateHost {
        std::function<bool(TClusteringToolEditor& Editor, TClusteringTool& Tool)> Start;
        std::function<void()> Cancel;
    };
    static TRecalculateHost& RecalculateHost();

    // A run for this dialog works (a progress bar and "Cancel" beside "&Recalculate", and Esc
    // cancels it instead of closing the dialog) or no longer does.
    void ShowRunning(bool Running);
    bool Running() const;
    // The run's progress: Fraction 0 … 1 (negative: no known end) and its text.
    void ShowRunProgress(double Fraction, const QString& Text);

protected:
    void FormCreate() override;
    void FormShow() override;
    void SeriesChanged() override;
    void TagFreed() override;

private:
    void CBMethodChange();
    void CBDistanceChange();
    void CBLinkageChange();
    void CBAllPointsClick();
    void ECountChange();
    void CBFixedSeedClick();
    void ESeedChange();
    void ELambdaChange();
    void EQTMinChange();
    void EQTMaxChange();
    void TBTranspChange();
    void CBColorEachClick();
    void CBBoundsClick();
    void Button4Click();
    void BCentroidsClick();
    void BCentersClick();
    void Button1Click();
    void LBClustersClick();

    void EnableMethodControls();
    void EnableDistanceControls();
    void ShowNumClusters();
    void CancelRunClick();

    std::unique_ptr<Ui::TClusteringToolEditor> ui;
    QProgressBar* FRunBar = nullptr;
    QPushButton* FCancelRun = nullptr;
    QShortcut* FEscape = nullptr;
};

// Registers "TClusteringToolEditor" with the forms registry (and the library's own forms);
// the program calls it once at start-up, calling it again changes nothing.
void RegisterClusteringToolEditor();
// Takes the name out of the forms registry.
void UnregisterClusteringToolEditor();

} // namespace vorn
