#include "example/MainForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QScreen>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

#include "chart/chart/VornChart.h"
#include "chart/chart/VornViewFit.h"
#include "chart/panel/VornRender.h"
#include "chart/panel/VornView3D.h"
#include "chart/series/VornSeries.h"
#include "chart/tree/VornTree.h"
#include "chart/widgets/VornCommander.h"
#include "dialogs/VornClusteringToolEditor.h"
#include "example/BackgroundWork.h"
#include "example/ExampleApplication.h"
#include "example/MainFormEditor.h"
#include "example/MainFormView.h"
#include "example/VornTreeFill.h"
#include "platform/core/SysUtils.h"
#include "platform/core/System.h"
#include "platform/widgets/VornControls.h"
#include "platform/widgets/VornEditCheck.h"
#include "tool/VornClusteringTool.h"
#include "ui_MainForm.h"

// The stored settings live in a static library: their resource is brought in by name.
static void InitFormResources()
{
    Q_INIT_RESOURCE(MainForm);
}

namespace vorn {

// The window as the owner of its components: it hears when one of them goes.
class TForm1::TFormComponents : public TComponent {
public:
    explicit TFormComponents(TForm1& Form) : TComponent(nullptr), FForm(Form) {}
    // Frees the components while this class's Notification still tells the window.
    ~TFormComponents() override { DestroyComponents(); }

    void Notification(TComponent* AComponent, TOperation Operation) override
    {
        TComponent::Notification(AComponent, Operation);
        if (Operation == opRemove)
            FForm.ComponentRemoved(AComponent);
    }

private:
    TForm1& FForm;
};

namespace {

// Reads the stored settings of one component of the window from its resource.
void ReadStored(TPersistent& Object, const char* Name)
{
    QFile f(QStringLiteral(":/vornexample/%1.txt").arg(QLatin1String(Name)));
    if (!f.open(QIODevice::ReadOnly))
        throw Exception(std::string("The stored settings of ") + Name + " are missing");
    ReadProperties(Object, f.readAll().toStdString());
}

} // namespace

const char* const TForm1::NoToolText =
    "The chart has no clustering tool: add one with \"Options...\" (Tools, Add)";
const char* const TForm1::NoSeriesText =
    "No series is chosen for the clustering tool: choose one with \"Options...\"";

TComponent& TForm1::Components() const
{
    return *FComponents;
}

TForm1::TEditorRunner& TForm1::EditorRunner()
{
    static TEditorRunner runner = [](QDialog& Editor) { Editor.exec(); };
    return runner;
}

TForm1::TForm1(QWidget* Parent) : QMainWindow(Parent), ui(std::make_unique<Ui::TForm1>())
{
    InitFormResources();
    ui->setupUi(this);
    FCaption = windowTitle();
    CreateComponents();
    CreateWorkDisplay();
    ConnectHandlers();
    CreateMenus();
    ui->Chart1->installEventFilter(this); // the points' tool tips
    ArrangeControls();
    setWindowIcon(ExampleIcon());
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect r = geometry();
        r.moveCenter(screen->availableGeometry().center());
        move(r.topLeft());
    }
    Guarded(this, [this] { FormCreate(); });
}

TForm1::~TForm1()
{
    FDestroying = true;
    // A run in progress stops first: nothing of it reaches the window any more.
    FWork.reset();
    FTreeFill.reset(); // the rest of a tree filling is dropped before the tree goes
    TClusteringToolEditor::RecalculateHost() = {};
    try {
        FormDestroy();
    } catch (...) {
        // Closing goes on.
    }
    ui->Chart1->OnException = nullptr;
    ui->Tree1->OnException = nullptr;
    FComponents.reset();
}

void TForm1::CreateComponents()
{
    FComponents = std::make_unique<TFormComponents>(*this);
    TComponent* owner = FComponents.get();

    Chart1 = new TChart(owner);
    Chart1->SetName("Chart1");
    ReadStored(*Chart1, "Chart1");

    Series1 = new TPointSeries(owner);
    Series1->SetName("Series1");
    ReadStored(*Series1, "Series1");
    Chart1->AddSeries(Series1);

    Series2 = new TPoint3DSeries(owner);
    Series2->SetName("Series2");
    ReadStored(*Series2, "Series2");
    Chart1->AddSeries(Series2);

    Tree1 = new TTree(owner);
    Tree1->SetName("Tree1");
    ReadStored(*Tree1, "Tree1");

    VornOpenGL1 = new TVornOpenGL(owner);
    VornOpenGL1->SetName("VornOpenGL1");
    ReadStored(*VornOpenGL1, "VornOpenGL1");
    VornOpenGL1->SetVornPanel(Chart1);

    VornGDIPlus1 = new TVornGDIPlus(owner);
    VornGDIPlus1->SetName("VornGDIPlus1");
    ReadStored(*VornGDIPlus1, "VornGDIPlus1");
    VornGDIPlus1->SetVornPanel(Chart1);

    ui->Chart1->SetChart(Chart1);
    ui->Tree1->SetTree(Tree1);
    // The stored layout prints the chart and the tree without margins.
    Chart1->SetPrintMargins(TRect{0, 0, 0, 0});
    Tree1->SetPrintMargins(TRect{0, 0, 0, 0});
    // Set before the toolbar binds, so that the toolbar passes the notification on to it.
    Chart1->OnViewChanged = [this] { Guarded(this, [this] { Chart1ViewChanged(); }); };
    ui->VornCommander1->SetPanel(Chart1);
}

void TForm1::ConnectHandlers()
{
    OnChange(ui->CBData, this, [this] { CBDataChange(); });
    OnClick(ui->CB3D, this, [this] { CB3DClick(); });
    OnClick(ui->BRandom, this, [this] { BRandomClick(); });
    // The count is read by "&Randomize"; a refused text is marked and told once when the user
    // is done with the field.
    OnCheckedChange(ui->ERandom, this, [this] { RandomCount(); });
    OnClick(ui->LBMethod, this, [this] { LBMethodClick(); });
    OnClick(ui->Button4, this, [this] { Button4Click(); });
    OnClick(ui->Button1, this, [this] { Button1Click(); });
    OnClick(ui->CheckBox2, this, [this] { CheckBox2Click(); });
    OnClick(ui->CBViewClusters, this, [this] { CBViewClustersClick(); });
    OnClick(ui->CBCentroid, this, [this] { CBCentroidClick(); });
    OnClick(ui->CBCenters, this, [this] { CBCentersClick(); });
    OnClick(ui->CBColorize, this, [this] { CBColorizeClick(); });
    // The toolbar's editor button keeps the tree empty while the editor is open, as
    // "&Options..." does.
    ui->VornCommander1->OnEditChart = [this](TCustomAxisPanel& Chart) {
        RunChartEditor(&Chart, nullptr);
    };
    FViewMenu = std::make_unique<TViewMenu>(
        *this, TViewMenuHandlers{[this](bool On) {
                                     if (ClusteringTool1)
                                         ClusteringTool1->SetShowLegend(On);
                                 },
                                 [this](bool On) {
                                     if (ClusteringTool1)
                                         ClusteringTool1->SetShowLabels(On);
                                 },
                                 [this] { ResetView(); }});
    ui->VornCommander1->OnResetView = [this](TCustomAxisPanel&) { ResetView(); };
    SetAccelerators(this);

    Chart1->OnAfterDraw = [this](TCustomAxisPanel*) { Chart1AfterDraw(); };
    Chart1->OnEnter = [this](TCustomVornPanel*) { Chart1Enter(); };
    Chart1->OnExit = [this](TCustomVornPanel*) { Chart1Exit(); };
    Chart1->OnMouseDown = [this](TCustomAxisPanel* Sender, TMouseButton Button, TShiftState Shift,
                                 int X, int Y) { Chart1MouseDown(Sender, Button, Shift, X, Y); };
    Chart1->OnMouseWheel = [this](TCustomAxisPanel* Sender, TShiftState Shift, int WheelDelta,
                                  int X, int Y, bool& Handled) {
        Chart1MouseWheel(Sender, Shift, WheelDelta, X, Y, Handled);
    };
    Tree1->OnClickShape = [this](TTreeNodeShape* Sender, TMouseButton Button, TShiftState Shift,
                                 int X, int Y) { Tree1ClickShape(Sender, Button, Shift, X, Y); };
    Tree1->OnFillChildren = [this](TTreeNodeShape* Node) { Tree1FillChildren(Node); };
    FTreeFill = std::make_unique<TTreeFill>(*Tree1);
    FTreeFill->OnFailed = [this](const std::string& Message) {
        ShowStatus("The cluster's points could not all be listed: " + Message);
    };
    Tree1->OnNodeText = [this](const TTreeNodeShape* Node) { return Tree1NodeText(Node); };
    Tree1->OnClickBackground = [this](TCustomTree* Sender, TMouseButton Button, TShiftState Shift,
                                      int X,
                                      int Y) { Tree1ClickBackground(Sender, Button, Shift, X, Y); };
    // Errors in the chart's and the tree's own events (painting, mouse) go where every other
    // handler's go.
    ui->Chart1->OnException = [this](const std::exception& E) { ShowException(this, E); };
    ui->Tree1->OnException = [this](const std::exception& E) { ShowException(this, E); };
}

void TForm1::ArrangeControls()
{
    // The group boxes are placed by hand: the panel is as wide as they reach, and the chart and
    // the tree keep room to show something, so the window's layout has a minimum size.
    int right = 0;
    for (QWidget* box : {static_cast<QWidget*>(ui->GroupBox1), static_cast<QWidget*>(ui->GroupBox3),
                         static_cast<QWidget*>(ui->GroupBox2)})
        right = std::max(right, box->geometry().right() + 1);
    ui->Panel1->setMinimumWidth(right + ui->GroupBox1->x());
    ui->Chart1->setMinimumSize(160, 120);
    ui->Tree1->setMinimumHeight(120);
    // The point count's edit shows the largest count whole.
    FitEditWidth(ui->ERandom, WidestCountText());

    // Tab follows the eye: the group boxes, then the toolbar, the chart and the tree.
    QWidget* previous = ui->CBColorize;
    for (QToolButton* b :
         ui->VornCommander1->findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (b->focusPolicy() == Qt::NoFocus)
            continue;
        setTabOrder(previous, b);
        previous = b;
    }
    setTabOrder(previous, ui->Chart1);
    setTabOrder(ui->Chart1, ui->Tree1);
    // The first control of the window has the focus at start-up (shown once the window is
    // active, changeEvent).
    ui->CBData->setFocus(Qt::TabFocusReason);

    // The options dialog's "&Recalculate" of the window's tool runs on the worker as
    // "Execute !" does, and shows in the status bar the same way.
    TClusteringToolEditor::RecalculateHost() = {
        [this](TClusteringToolEditor& Editor, TClusteringTool& Tool) {
            return StartRecalculate(Editor, Tool);
        },
        [this] { CancelWork(); }};
}

void TForm1::changeEvent(QEvent* Event)
{
    QMainWindow::changeEvent(Event);
    if (Event->type() != QEvent::ActivationChange || !isActiveWindow() || !FFirstActivation)
        return;
    FFirstActivation = false;
    // Activation gives the focus back without the keyboard's focus frame; the start-up focus
    // is meant to be seen, as if the user had tabbed there.
    QTimer::singleShot(0, this, [this] {
        QWidget* focus = focusWidget();
        if (focus && focus != ui->CBData)
            return; // the user moved on already
        ui->CBData->setFocus(Qt::TabFocusReason);
        setAttribute(Qt::WA_KeyboardFocusChange);
        ui->CBData->update();
    });
}

void TForm1::ComponentRemoved(TComponent* AComponent)
{
    // The tool's clusters go with the tool, and with the series it clusters: the tree must
    // not keep nodes that refer to them.
    bool clusters = false;
    if (AComponent == ClusteringTool1) {
        ClusteringTool1 = nullptr;
        clusters = true;
    } else if (AComponent == Series1) {
        Series1 = nullptr;
        clusters = true;
    } else if (AComponent == Series2) {
        Series2 = nullptr;
        clusters = true;
    } else if (AComponent == Chart1) {
        Chart1 = nullptr;
        clusters = true;
    } else if (AComponent == Tree1) {
        FTreeFill.reset();
        Tree1 = nullptr;
    } else if (AComponent == VornOpenGL1) {
        VornOpenGL1 = nullptr;
    } else if (AComponent == VornGDIPlus1) {
        VornGDIPlus1 = nullptr;
    }
    if (clusters && Tree1 && !Tree1->Destroying())
        Tree1->ClearNodes();
    if (AComponent != ClusteringTool1 && !ClusteringTool1 && !FDestroying) {
        // Another clustering tool of the chart takes the place of the one that went.
        if (Chart1 && AComponent != Chart1)
            FollowChartTool();
        if (!ClusteringTool1)
            ShowStatus(NoToolText);
    }
}

void TForm1::FollowChartTool()
{
    if (ClusteringTool1 || !Chart1)
        return;
    for (TVornCustomTool* t : Chart1->Tools()) {
        auto* tool = dynamic_cast<TClusteringTool*>(t);
        if (!tool || tool->Destroying())
            continue;
        ClusteringTool1 = tool;
        // The window hears when it goes, as it does for its own.
        tool->FreeNotification(FComponents.get());
        // The window's view settings apply to it; its method shows in the list.
        tool->SetShowBounds(ui->CBViewClusters->isChecked());
        tool->SetColorEach(ui->CBColorize->isChecked());
        tool->Centroids()->SetVisible(ui->CBCentroid->isChecked());
        tool->Centers()->SetVisible(ui->CBCenters->isChecked());
        if (tool->Series() != CurrentSeries())
            tool->SetSeries(CurrentSeries());
        ShowStatus(std::string());
        return;
    }
}

void TForm1::ShowStatus(const std::string& Text)
{
    ui->StatusBar1->showMessage(QString::fromStdString(Text));
}

void TForm1::FormCreate()
{
    Tree1->Zoom().SetAllow(false);
    Tree1->Page().SetUsePrinter(false);
    // Tree nodes are drawn without a frame.
    Tree1->DefaultFormat().Border().SetVisible(false);
    LoadIrisData(0);
    Chart1->BottomAxis().SetLabelStyle(talValue);
    Chart1->View3DOptions().SetPerspective(90);
    Chart1->SetChart3DPercent(100);
    Chart1->LeftWall().SetAutoHide(true);
    Series2->Pointer().SetDepth(4);
    // The wheel zooms (Chart1MouseWheel) instead of scrolling.
    Chart1->Panning().SetMouseWheel(pmwNone);

    ClusteringTool1 = new TClusteringTool(FComponents.get());
    ClusteringTool1->SetName("ClusteringTool1");
    ClusteringTool1->SetParentChart(Chart1);
    ClusteringTool1->SetSeries(Series1);

    // From code: runs no handler; the tool's method is k-means already.
    ui->LBMethod->setCurrentRow(0);

    FStartView = std::make_unique<TView3DOptions>(nullptr);
    FStartView->Assign(Chart1->View3DOptions());
    FStartDepth = Chart1->Chart3DPercent();
}

void TForm1::FormDestroy()
{
    delete ClusteringTool1; // ComponentRemoved empties the tree and the reference
}

TChartSeries* TForm1::CurrentSeries() const
{
    if (ui->CB3D->isChecked())
        return Series2;
    return Series1;
}

void TForm1::Button1Click()
{
    RunChartEditor(Chart1, ClusteringTool1);
}

void TForm1::RunChartEditor(TCustomAxisPanel* Chart, TVornCustomTool* Tool)
{
    // The editor may change the data, the series and the tool.
    CancelWork();
    if (Tree1)
        Tree1->ClearNodes();
    TEditorStart start;
    start.Series1Active = Series1 && Series1->Active();
    start.Series2Active = Series2 && Series2->Active();
    start.ToolSeries = ClusteringTool1 ? ClusteringTool1->Series() : nullptr;
    // A run the editor starts leaves the tree empty until the editor closes.
    FEditorOpen = true;
    try {
        if (Chart) {
            std::unique_ptr<QDialog> editor = CreateChartEditor(*Chart, Tool, this);
            EditorRunner()(*editor);
        }
    } catch (...) {
        FEditorOpen = false;
        EditorClosed(start);
        throw;
    }
    FEditorOpen = false;
    EditorClosed(start);
}

void TForm1::ShowToolSettings()
{
    // Marks set from code write the same values back.
    ui->LBMethod->setCurrentRow(static_cast<int>(ClusteringTool1->Method()));
    ui->CBViewClusters->setChecked(ClusteringTool1->ShowBounds());
    ui->CBColorize->setChecked(ClusteringTool1->ColorEach());
    ui->CBCentroid->setChecked(ClusteringTool1->Centroids()->Visible());
    ui->CBCenters->setChecked(ClusteringTool1->Centers()->Visible());
}

void TForm1::EditorClosed(const TEditorStart& Start)
{
    FollowChartTool();
    // The window shows one of its series and clusters that one: the series the user gave the
    // tool in the editor, else the one the user left as the only active one there.
    bool want3D = ui->CB3D->isChecked();
    const TChartSeries* toolSeries = ClusteringTool1 ? ClusteringTool1->Series() : nullptr;
    const bool shownChanged = (Series1 && Series1->Active() != Start.Series1Active) ||
                              (Series2 && Series2->Active() != Start.Series2Active);
    if (ClusteringTool1 && toolSeries != Start.ToolSeries && toolSeries &&
        (toolSeries == Series1 || toolSeries == Series2))
        want3D = toolSeries == Series2;
    else if (shownChanged && Series1 && Series2 && Series1->Active() != Series2->Active())
        want3D = Series2->Active();
    if (want3D != ui->CB3D->isChecked())
        ui->CB3D->setChecked(want3D); // CB3DClick: the series, the view and the tool follow
    else if (want3D ? (Series2 && !Series2->Active()) : (Series1 && !Series1->Active()))
        CB3DClick(); // the box stays, the series it names shows again
    // The editor may have changed the method and the view settings: the window's controls
    // show the tool as it is now.
    if (ClusteringTool1) {
        ShowToolSettings();
        if (!ClusteringTool1->Series())
            ShowStatus(NoSeriesText);
    } else {
        ShowStatus(NoToolText);
    }
    RefreshClusterTree();
}

void TForm1::LBMethodClick()
{
    const int row = ui->LBMethod->currentRow();
    if (!ClusteringTool1 || row < 0)
        return;
    ClusteringTool1->SetMethod(static_cast<TClusteringMethod>(row));
    RefreshClusterTree();
}

void TForm1::CB3DClick()
{
    // A clustering run on the series the tool goes on with (the one the user chose in the
    // options dialog before "&Recalculate") goes on; other work is of the other series.
    const bool checked = ui->CB3D->isChecked();
    if (!FRunSeries || FRunSeries != CurrentSeries())
        CancelWork();
    if (Series1)
        Series1->SetActive(!checked);
    if (Series2)
        Series2->SetActive(checked);
    if (Chart1)
        Chart1->SetView3D(checked);
    if (ClusteringTool1)
        ClusteringTool1->SetSeries(CurrentSeries());
    if (Tree1)
        Tree1->ClearNodes();
    // The whole box, its labels and points inside the chart.
    if (checked && Chart1)
        FitView3D(*Chart1);
}

void TForm1::ResetView()
{
    if (!Chart1)
        return;
    Chart1->UndoZoom();
    if (FStartView)
        Chart1->View3DOptions().Assign(*FStartView);
    Chart1->SetChart3DPercent(FStartDepth);
    FitView3D(*Chart1);
    Chart1->Invalidate();
}

void TForm1::Chart1ViewChanged()
{
    // View3D switched elsewhere (the toolbar's 3D button): ticking the box from code runs
    // CB3DClick, which sets View3D to what it already is, so nothing comes back here.
    if (Chart1 && ui->CB3D->isChecked() != Chart1->View3D())
        ui->CB3D->setChecked(Chart1->View3D());
}

void TForm1::CheckBox2Click()
{
    if (!VornOpenGL1)
        return;
    try {
        VornOpenGL1->SetActive(ui->CheckBox2->isChecked());
    } catch (...) {
        // Switching on failed and changed nothing: the box goes back to match.
        const QSignalBlocker quiet(ui->CheckBox2);
        ui->CheckBox2->setChecked(VornOpenGL1->Active());
        throw;
    }
}

void TForm1::CBViewClustersClick()
{
    if (ClusteringTool1)
        ClusteringTool1->SetShowBounds(ui->CBViewClusters->isChecked());
}

void TForm1::CBColorizeClick()
{
    if (ClusteringTool1)
        ClusteringTool1->SetColorEach(ui->CBColorize->isChecked());
}

void TForm1::CBCentroidClick()
{
    if (ClusteringTool1)
        ClusteringTool1->Centroids()->SetVisible(ui->CBCentroid->isChecked());
}

void TForm1::CBCentersClick()
{
    if (ClusteringTool1)
        ClusteringTool1->Centers()->SetVisible(ui->CBCenters->isChecked());
}

void TForm1::Chart1MouseDown(TCustomAxisPanel*, TMouseButton, TShiftState, int, int)
{
    Chart1->SetFocus();
}

void TForm1::Chart1MouseWheel(TCustomAxisPanel*, TShiftState, int WheelDelta, int, int,
                              bool& Handled)
{
    if (Chart1->Panning().MouseWheel() != pmwNone)
        return;
    TView3DOptions& options = Chart1->View3DOptions();
    const long double zoom = options.ZoomFloat();
    options.SetZoomFloat(static_cast<double>(zoom + WheelDelta * zoom * 0.0001L));
    Handled = true;
}

void TForm1::Chart1Enter()
{
    Chart1->Title().Font().SetStyle(fsBold);
}

void TForm1::Chart1Exit()
{
    Chart1->Title().Font().SetStyle(0);
}

void TForm1::Chart1AfterDraw()
{
    const TTreeNodeShape* node = Tree1 ? Tree1->Selected().FirstSelected() : nullptr;
    const TCluster* cluster = node ? node->Data<TCluster>() : nullptr;
    // At the points' projected places, inside the plot area.
    if (cluster && ClusteringTool1)
        ClusteringTool1->OutlineCluster(cluster);
}

} // namespace vorn
