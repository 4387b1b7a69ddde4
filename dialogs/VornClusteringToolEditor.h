// The options dialog of the clustering tool: drawing options, the method with its distance,
// linkage and parameters, and the list of the current clusters with their figures. Every change
// goes to the tool at once; the chart editor hosts the dialog on its tools page.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "chart/editor/VornSeriesToolEditor.h"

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

    std::unique_ptr<Ui::TClusteringToolEditor> ui;
};

// Registers "TClusteringToolEditor" with the forms registry (and the library's own forms);
// the program calls it once at start-up, calling it again changes nothing.
void RegisterClusteringToolEditor();
// Takes the name out of the forms registry.
void UnregisterClusteringToolEditor();

} // namespace vorn
