// The example's main window: a chart of the iris or random points in 2D or 3D, the clustering
// tool bound to it, the tree of the clusters beside it and the controls that drive them.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/VornClusteringSession.h"
#include "platform/core/Classes.h"
#include "platform/graphics/Types.h"

class QAction;
class QDialog;
class QMenu;
class QLabel;
class QProgressBar;
class QPushButton;
class QShortcut;
class QTimer;

namespace Ui {
class TForm1;
}

namespace vorn {

class TBackgroundWork;
class TChart;
class TChartSeries;
class TCluster;
class TClusteringTool;
class TClusteringToolEditor;
class TCustomAxisPanel;
class TCustomTree;
struct TClusterIndices;
class TPoint3DSeries;
class TPointSeries;
class TTree;
class TView3DOptions;
class TViewMenu;
class TTreeNodeShape;
class TVornGDIPlus;
class TVornCustomTool;
class TVornOpenGL;
class TImportDialog;
struct TFileData;

class TTreeFill;

class TForm1 : public QMainWindow {
public:
    explicit TForm1(QWidget* Parent = nullptr);
    ~TForm1() override;

    // The window's components; each turns null when it is freed elsewhere (the chart editor
    // may delete the tool or a series).
    TChart* Chart1 = nullptr;
    TPointSeries* Series1 = nullptr;
    TPoint3DSeries* Series2 = nullptr;
    TTree* Tree1 = nullptr;
    TVornOpenGL* VornOpenGL1 = nullptr;
    TVornGDIPlus* VornGDIPlus1 = nullptr;
    TClusteringTool* ClusteringTool1 = nullptr;

    // The owner of every component above: freed with the window.
    TComponent& Components() const;

    // Data sets.
    void LoadIrisData(int Mapping);
    void LoadRandomData();
    // The axes name the columns they show.
    void SetAxisTitles(const std::string& X, const std::string& Y, const std::string& Z);
    void CBDataChange();
    void BRandomClick();

    // Start-up, shut-down and the handlers.
    void FormCreate();
    void FormDestroy();
    void Button4Click();
    void Button1Click();
    void LBMethodClick();
    void CB3DClick();
    // The chart's view changed: a View3D the "3D" box does not show is ticked into it.
    void Chart1ViewChanged();
    void CheckBox2Click();
    void CBViewClustersClick();
    void CBColorizeClick();
    void CBCentroidClick();
    void CBCentersClick();
    void Chart1MouseDown(TCustomAxisPanel* Sender, TMouseButton Button, TShiftState Shift, int X,
                         int Y);
    void Chart1MouseWheel(TCustomAxisPanel* Sender, TShiftState Shift, int WheelDelta, int X, int Y,
                          bool& Handled);
    void Chart1Enter();
    void Chart1Exit();
    void Chart1AfterDraw();
    // View ▸ Reset view and the toolbar's button: the zoom of the axes undone, rotation,
    // offsets and depth back to the start, the 3D box fitted inside the chart.
    void ResetView();
    TViewMenu* ViewMenu() const { return FViewMenu.get(); }

    // Long work on the worker thread ("&Execute !", the exact indices): whether some runs,
    // and its cancel (the status bar's Cancel button and Esc), which leaves the result and
    // the settings as they were.
    bool Working() const;
    void CancelWork();
    // The exact indices of a result whose status gives them on a sample.
    void ExactIndicesClick();

    // The status text while the chart has no clustering tool, and while the tool has no series.
    static const char* const NoToolText;
    static const char* const NoSeriesText;

    // The series the tool is bound to: the 3D one while "3D" is ticked.
    TChartSeries* CurrentSeries() const;

    // The cluster tree.
    void RefreshClusterTree();
    void FillClusterTree(const TCluster* Root, bool CountPrefix);
    void AddClusterNodes(TTreeNodeShape* Node, const TCluster* Cluster);
    // Above this many points the tree makes a cluster's nodes when it is opened.
    static constexpr std::size_t LazyTreePoints = 10000;
    // A node whose children come when it opens (Tree1FillChildren).
    void AddPendingNode(TTreeNodeShape* Node, const TCluster* Cluster);
    void Tree1FillChildren(TTreeNodeShape* Node);
    // Makes the children of a large node in slices (null without a tree); tests set its slice.
    TTreeFill* TreeFill() const { return FTreeFill.get(); }
    std::string Tree1NodeText(const TTreeNodeShape* Node) const;
    std::string ClusterNodeText(const TCluster* Cluster) const;
    void Tree1ClickShape(TTreeNodeShape* Sender, TMouseButton Button, TShiftState Shift, int X,
                         int Y);
    void Tree1ClickBackground(TCustomTree* Sender, TMouseButton Button, TShiftState Shift, int X,
                              int Y);

    // How "&Options..." shows the chart editor; tests replace it to avoid a modal loop.
    // Returns after the editor closed.
    using TEditorRunner = std::function<void(QDialog& Editor)>;
    static TEditorRunner& EditorRunner();

    // The user's own files (MainFormFile.cpp): Open asks for a file, OpenFile shows the import
    // dialog for it and reads it; a file that cannot be read changes nothing.
    void OpenClick();
    void OpenFile(const std::string& Path);
    // The program's arguments: the first that is not an option is opened.
    void OpenArguments(const QStringList& Arguments);
    // Saves the current result as CSV (row, the input's columns, cluster) or, for a name
    // ending in .json, as the batch front-end's JSON report.
    void SaveResultsClick();
    void SaveResults(const std::string& Path);
    void ExportPictureClick();
    void AboutClick();
    // The file data set shown, or null for iris and random points.
    const TFileData* CurrentFile() const;
    // The files of Open Recent, newest first.
    std::vector<std::string> RecentFiles() const;
    static constexpr int MaxRecentFiles = 8;
    // The text the chart shows when hovering point Index of the current series.
    std::string PointTipText(int Index) const;

    // How the import dialog and the file choosers run; tests replace them. The import runner
    // answers whether the user accepted; a chooser gives an empty name for Cancel.
    using TImportRunner = std::function<bool(TImportDialog& Dialog)>;
    static TImportRunner& ImportRunner();
    using TFileChooser =
        std::function<std::string(QWidget* Parent, bool Save, const std::string& Filter)>;
    static TFileChooser& FileChooser();

protected:
    void changeEvent(QEvent* Event) override;
    void dragEnterEvent(QDragEnterEvent* Event) override;
    void dropEvent(QDropEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    class TFormComponents;
    friend class TFormComponents;

    // What the chart editor may change, taken before it opens.
    struct TEditorStart {
        bool Series1Active = false;
        bool Series2Active = false;
        const TChartSeries* ToolSeries = nullptr;
    };

    void CreateComponents();
    // The menu bar (MainFormMenus.cpp).
    void CreateMenus();
    void FillRecentMenu();
    void AddRecentFile(const std::string& Path);
    // A file read whole: its choices kept, its entry in the data set list, shown.
    void ShowFile(const std::shared_ptr<TFileData>& Data);
    // Shows a file data set: both series, the title, the axes and the status bar.
    void LoadFileData(const TFileData& Data);
    // Back to the built-in data's look: the stored caption, the 2D series sorted by X.
    void LeaveFileData();
    void ConnectHandlers();
    // Sizes, tab order and the first focus beyond what the stored layout gives.
    void ArrangeControls();
    // Takes a clustering tool of the chart as the window's own when it has none (the editor's
    // gallery adds one); the window's controls then show it.
    void FollowChartTool();
    // The window's controls show the tool's method and view settings.
    void ShowToolSettings();
    // A component of the window is about to go.
    void ComponentRemoved(TComponent* AComponent);
    void ShowStatus(const std::string& Text);
    // Shows the chart editor for Chart (none when null) on Tool's page, with the tree empty
    // meanwhile; EditorClosed runs afterwards, also when showing it failed.
    void RunChartEditor(TCustomAxisPanel* Chart, TVornCustomTool* Tool);
    // Empties the tree and the tool's result, which refer to the points just replaced.
    void ClearClusters();
    // The same without cancelling the worker's current work.
    void DiscardClusters();
    // After the chart editor closed (or failed): the window follows the series the user chose
    // or left shown there, the controls follow the tool, the tree its result.
    void EditorClosed(const TEditorStart& Start);
    // The count of random points in ERandom; raises before anything changed.
    int RandomCount() const;
    // "&Randomize" above this many points draws the clouds on the worker.
    static constexpr int BackgroundRandomPoints = 200000;
    void StartRandomData(int Count);

    // The run of "&Execute !" and of the options dialog's "&Recalculate" (MainFormRun.cpp):
    // Editor, when given, is the dialog that asked for it and shows the run too.
    struct TRunStart;
    void StartRun(TClusteringToolEditor* Editor);
    // The options dialog's "&Recalculate" of Tool: true when the worker took the run.
    bool StartRecalculate(TClusteringToolEditor& Editor, TClusteringTool& Tool);
    void CreateWorkDisplay();
    void ShowWorking(bool Working);
    void ShowProgress();
    void WorkIdle();
    void AdoptRun(const TRunStart& Start, int Run, TCluster& Result,
                  TClusteringSession::TRunFigures Figures, std::uint32_t Clustering,
                  std::uint32_t SeedAfter);
    void ShowIndices(const TClusterIndices& Indices, int Sample, std::uint32_t Measuring);

    std::unique_ptr<Ui::TForm1> ui;
    QMenu* FRecentMenu = nullptr;
    // The stored caption; a file's name goes before it.
    QString FCaption;
    // The files opened, each an entry of the data set list between iris and "Random".
    std::vector<std::shared_ptr<TFileData>> FFiles;
    // The seed the last k-means run drew from.
    std::uint32_t FRunSeed = 0;
    // " Seed: N" after the indices of a k-means run, else empty.
    std::string FShownSeed;
    std::unique_ptr<TFormComponents> FComponents;
    std::unique_ptr<TViewMenu> FViewMenu;
    // The 3D view as the window started, for ResetView.
    std::unique_ptr<TView3DOptions> FStartView;
    int FStartDepth = 0;
    // Read by ClusterNodeText during a fill and for the texts made as nodes are shown.
    bool FCountPrefix = false;
    bool FDestroying = false;
    bool FFirstActivation = true;
    std::unique_ptr<TBackgroundWork> FWork;
    std::unique_ptr<TTreeFill> FTreeFill;
    QLabel* FProgressText = nullptr;
    QProgressBar* FProgressBar = nullptr;
    QPushButton* FCancelButton = nullptr;
    QShortcut* FEscape = nullptr;
    QTimer* FProgressTimer = nullptr;
    QAction* FExactIndices = nullptr;
    int FRunNumber = 0;
    // The run whose result the tool shows (0: none of the worker's) and its time.
    int FShownRun = 0;
    std::string FShownClustering;
    // The options dialog whose "&Recalculate" the current work runs (null for other work, or
    // once the dialog is gone).
    QPointer<TClusteringToolEditor> FRunEditor;
    // The series the current work clusters (null for other work); compared, never read.
    const TChartSeries* FRunSeries = nullptr;
    // The chart editor is open (RunChartEditor): the tree stays empty meanwhile.
    bool FEditorOpen = false;
};

} // namespace vorn
