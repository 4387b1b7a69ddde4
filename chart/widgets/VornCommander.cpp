/*
 * Builds a toolbar that controls one chart: it picks what a left drag does, switches 3D, and
 * resets, edits, prints, copies or saves the chart. SetPanel binds a chart by hanging a drag tool
 * on it, asking for word of its removal and chaining onto its view-change handler; Unbind takes
 * all three back. The mode buttons set FMode, which the drag tool reads at each press and move to
 * decide which view values to change. Changes of chart, view or mode end in UpdateControls, which
 * brings the buttons and the hint text in line with the current state.
 */
#include "chart/widgets/VornCommander.h"

#include <QButtonGroup>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QToolButton>

#include <algorithm>
#include <cmath>

#include "chart/chart/VornChart.h"
#include "chart/chart/VornViewFit.h"
#include "chart/panel/VornView3D.h"
#include "chart/series/VornTools.h"
#include "chart/widgets/VornExport.h"
#include "platform/widgets/VornControls.h"

namespace vorn {

namespace {

// Angles stay within one turn.
double Turn(double Degrees)
{
    // fmod keeps the sign of its first argument, so a negative angle needs a turn added: 370 gives
    // 10, while -30 stays -30 here and becomes 330 below.
    const double D = std::fmod(Degrees, 360.0);
    return D < 0 ? D + 360 : D;
}

// A one-line text that never asks for more room than it gets: what does not fit ends in "…",
// and the tool tip always holds the whole text.
class TElidingLabel : public QLabel {
public:
    using QLabel::QLabel;

    // Sets text and tool tip together; a bare setText would leave the tool tip with the old text.
    void SetFullText(const QString& Text)
    {
        setText(Text);
        setToolTip(Text);
    }
    // Worked out from the current width at each call, so text() keeps the full string and a wider
    // label shows more of it again.
    QString ShownText() const
    {
        return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
    }

protected:
    // Replaces QLabel's own painting, which would clip a long text instead of ending it in an
    // ellipsis.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        style()->drawItemText(&painter, contentsRect(), static_cast<int>(alignment()), palette(),
                              isEnabled(), ShownText(), foregroundRole());
    }
};

} // namespace

// Takes the left drags on the chart in every mode but the normal one. Hidden from the chart
// editor: it is part of the toolbar, not a tool the user added.
class TVornCommander::TDragTool : public TVornCustomTool {
public:
    explicit TDragTool(TVornCommander& Owner) : TVornCustomTool(nullptr), FOwner(Owner)
    {
        SetShowInEditor(false);
    }

    // A drag begins only on a left press outside the normal mode; until then moves and releases
    // return early and CancelMouse is left alone. From the press to the release each event sets
    // CancelMouse, marking it as taken by this tool.
    void ChartMouseEvent(TChartMouseEvent Kind, TMouseButton Button, TShiftState, int X,
                         int Y) override
    {
        TCustomAxisPanel* Chart = ParentChart();
        if (!Chart)
            return;
        switch (Kind) {
        case cmeDown:
            if (Button != mbLeft || FOwner.Mode() == tcmNormal)
                return;
            Start(*Chart, X, Y);
            Chart->CancelMouse = true;
            break;
        case cmeMove:
            if (!FDragging)
                return;
            // Passes the whole distance from the press, not the step since the last move, because
            // Drag adds it to the values saved by Start.
            Drag(*Chart, X - FX, Y - FY);
            Chart->CancelMouse = true;
            break;
        case cmeUp:
            if (!FDragging)
                return;
            FDragging = false;
            Chart->CancelMouse = true;
            break;
        }
    }

private:
    // Saves the values for all modes, not just the current one: Drag asks for the mode anew at
    // each move, so a mode changed in mid-drag still finds its starting value.
    void Start(TCustomAxisPanel& Chart, int X, int Y)
    {
        const TView3DOptions& V = Chart.View3DOptions();
        FDragging = true;
        FX = X;
        FY = Y;
        FRotation = V.RotationFloat();
        FElevation = V.ElevationFloat();
        FHorizOffset = V.HorizOffsetFloat();
        FVertOffset = V.VertOffsetFloat();
        FZoom = V.ZoomFloat();
        FPercent = Chart.Chart3DPercent();
    }

    // Each drag works from the values at its start, so the chart follows the mouse exactly.
    void Drag(TCustomAxisPanel& Chart, int DX, int DY)
    {
        TView3DOptions& V = Chart.View3DOptions();
        switch (FOwner.Mode()) {
        case tcmRotate:
            // Rotation shows only off the orthogonal projection.
            V.SetOrthogonal(false);
            // Turn is applied to the sum, so dragging past a full circle wraps: a start of 350 and
            // 20 pixels to the right give 10.
            V.SetRotationFloat(Turn(FRotation + DX));
            V.SetElevationFloat(Turn(FElevation + DY));
            break;
        case tcmMove:
            V.SetHorizOffsetFloat(FHorizOffset + DX);
            V.SetVertOffsetFloat(FVertOffset + DY);
            break;
        // From a zoom of 100, 20 pixels up (DY = -20) give 120, and 150 pixels down would give -50
        // and are held at 1.
        case tcmZoom:
            // Up zooms in, one percent a pixel; never below one percent.
            V.SetZoomFloat(std::max(FZoom - DY, 1.0));
            break;
        case tcmDepth:
            // Held to 1..100: from 15, dragging 200 pixels right stops at 100 and 30 pixels left
            // stops at 1.
            Chart.SetChart3DPercent(std::clamp(FPercent + DX, 1, 100));
            break;
        case tcmNormal:
            break;
        }
    }

    TVornCommander& FOwner;
    bool FDragging = false;
    int FX = 0, FY = 0;
    double FRotation = 0, FElevation = 0, FHorizOffset = 0, FVertOffset = 0, FZoom = 100;
    int FPercent = 15;
};

// Hears of the chart going.
class TVornCommander::TLink : public TComponent {
public:
    explicit TLink(TVornCommander& Owner) : TComponent(nullptr), FOwner(Owner) {}
    // FPanel must be null before UpdateControls runs, which would otherwise ask the departing
    // chart for its 3D state. It also makes a later Unbind return at once instead of reaching for
    // that chart.
    void Notification(TComponent* AComponent, TOperation Operation) override
    {
        TComponent::Notification(AComponent, Operation);
        if (Operation == opRemove && AComponent == FOwner.FPanel) {
            // The chart lets go of the drag tool and its handlers itself.
            FOwner.FPanel = nullptr;
            FOwner.FPreviousViewChanged = nullptr;
            FOwner.UpdateControls();
        }
    }

private:
    TVornCommander& FOwner;
};

TVornCommander::TVornCommander(QWidget* Parent)
    : QWidget(Parent), FTool(std::make_unique<TDragTool>(*this)),
      FLink(std::make_unique<TLink>(*this))
{
    setObjectName(QStringLiteral("VornCommander"));
    auto* Layout = new QHBoxLayout(this);
    Layout->setContentsMargins(2, 2, 2, 2);
    Layout->setSpacing(2);
    // Buttons join the layout as they are made, so the order of the calls is their order on the
    // toolbar.
    auto Make = [&](const char* Name, const QString& Caption, const QString& Hint) {
        auto* B = new QToolButton(this);
        B->setObjectName(QString::fromLatin1(Name));
        B->setText(Caption);
        B->setToolTip(Hint);
        B->setAutoRaise(true);
        Layout->addWidget(B);
        return B;
    };

    FModes = new QButtonGroup(this);
    FModes->setExclusive(true);
    const struct {
        TCommanderMode Mode;
        const char* Name;
        const char* Caption;
        const char* Hint;
    } Modes[] = {{tcmNormal, "ButtonNormal", "Normal", "Normal"},
                 {tcmRotate, "ButtonRotate", "Rotate", "Rotate"},
                 {tcmMove, "ButtonMove", "Move", "Move"},
                 {tcmZoom, "ButtonZoom", "Zoom", "Zoom"},
                 {tcmDepth, "ButtonDepth", "Depth", "3D depth"}};
    for (const auto& M : Modes) {
        QToolButton* B = Make(M.Name, QString::fromLatin1(M.Caption), QString::fromLatin1(M.Hint));
        B->setCheckable(true);
        // The mode doubles as the button's id in the group, which is how SetMode and ModeButton
        // find the button again.
        FModes->addButton(B, M.Mode);
        // A copy for the lambda to hold by value: the click comes long after M and the local table
        // have gone.
        const TCommanderMode Mode = M.Mode;
        OnClick(B, this, [this, Mode] { SetMode(Mode); });
    }
    // Marked directly rather than through SetMode, which would reach UpdateControls before the
    // other buttons and the label exist.
    FModes->button(tcmNormal)->setChecked(true);

    FButton3D = Make("Button3D", QStringLiteral("3D"), QStringLiteral("View in 3D"));
    FButton3D->setCheckable(true);
    // A checkable button has already toggled when its click is reported, so isChecked() is the
    // state the user wants.
    OnClick(FButton3D, this, [this] {
        if (FPanel)
            FPanel->SetView3D(FButton3D->isChecked());
    });
    FButtonResetView = Make("ButtonResetView", QStringLiteral("Reset"),
                            QStringLiteral("Reset the zoom, rotation, offset and depth"));
    OnClick(FButtonResetView, this, [this] { ResetView(); });
    FButtonEdit = Make("ButtonEdit", QStringLiteral("Edit..."), QStringLiteral("Edit the chart"));
    OnClick(FButtonEdit, this, [this] { EditChart(); });
    FButtonPrint =
        Make("ButtonPrint", QStringLiteral("Print..."), QStringLiteral("Print the chart"));
    OnClick(FButtonPrint, this, [this] { Print(); });
    FButtonCopy = Make("ButtonCopy", QStringLiteral("Copy"),
                       QStringLiteral("Copy the chart to the clipboard as a picture"));
    OnClick(FButtonCopy, this, [this] { CopyToClipboard(); });
    FButtonSave =
        Make("ButtonSave", QStringLiteral("Save..."), QStringLiteral("Save the chart to a file"));
    OnClick(FButtonSave, this, [this] { Save(); });

    FLabel = new TElidingLabel(this);
    FLabel->setObjectName(QStringLiteral("LabelMode"));
    // The text takes the room left over; it never widens the window.
    FLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    Layout->addSpacing(8);
    Layout->addWidget(FLabel, 1);
    // Has to follow the making of the mode group, the buttons and the label, since it uses them
    // all.
    UpdateControls();
}

// Detaches while the tool, the link and the child widgets still exist. Otherwise the chart would
// keep a view-change handler that calls into a destroyed commander.
TVornCommander::~TVornCommander()
{
    SetPanel(nullptr);
}

// The normal mode leaves the switch for the last return, so its text is also the fallback.
QString TVornCommander::ModeText(TCommanderMode Mode)
{
    switch (Mode) {
    case tcmRotate:
        return QStringLiteral("Drag to rotate the 3D view");
    case tcmMove:
        return QStringLiteral("Drag to move the chart");
    case tcmZoom:
        return QStringLiteral("Drag up to zoom in, down to zoom out");
    case tcmDepth:
        return QStringLiteral("Drag sideways to change the 3D depth");
    case tcmNormal:
        break;
    }
    return QStringLiteral("Drag to zoom, right-drag to scroll");
}

QString TVornCommander::ShownModeText() const
{
    // The cast holds because the constructor makes FLabel a TElidingLabel; UpdateControls relies
    // on the same.
    return static_cast<const TElidingLabel*>(FLabel)->ShownText();
}

// Unbind must come before the assignment, as it works on the old chart through FPanel and then
// clears it. Null detaches and leaves the toolbar without a chart.
void TVornCommander::SetPanel(TCustomAxisPanel* Value)
{
    if (Value == FPanel)
        return;
    Unbind();
    FPanel = Value;
    Bind();
    UpdateControls();
}

// Expects a chart not yet bound. Run twice on the same one, it would save the commander's own
// handler as the previous one, and ViewChanged would call itself without end.
void TVornCommander::Bind()
{
    if (!FPanel)
        return;
    FPanel->FreeNotification(FLink.get());
    FTool->SetParentChart(FPanel);
    // Whoever listened before still hears of the view changes.
    FPreviousViewChanged = FPanel->OnViewChanged;
    FPanel->OnViewChanged = [this] { ViewChanged(); };
}

// Undoes Bind and may be called with no chart bound. The saved handler goes back to the chart
// before the commander's copy is cleared.
void TVornCommander::Unbind()
{
    if (!FPanel)
        return;
    FPanel->OnViewChanged = FPreviousViewChanged;
    FPreviousViewChanged = nullptr;
    FTool->SetParentChart(nullptr);
    FPanel->RemoveFreeNotification(FLink.get());
    FPanel = nullptr;
}

// The earlier listener runs first, so the controls also show whatever it changes in the view.
void TVornCommander::ViewChanged()
{
    if (FPreviousViewChanged)
        FPreviousViewChanged();
    UpdateControls();
}

// Safe to call with no chart: Bound is tested before View3D() is asked for, and the hint text is
// then empty.
void TVornCommander::UpdateControls()
{
    const bool Bound = FPanel != nullptr;
    for (QAbstractButton* B : FModes->buttons())
        B->setEnabled(Bound);
    for (QToolButton* B : {FButton3D, FButtonEdit, FButtonPrint, FButtonCopy, FButtonSave})
        B->setEnabled(Bound);
    // Setting the mark from code runs no click handler of a button.
    FButton3D->setChecked(Bound && FPanel->View3D());
    static_cast<TElidingLabel*>(FLabel)->SetFullText(Bound ? ModeText(FMode) : QString());
}

// Serves both a click, where the button is already checked, and a call from code, where checking
// it unchecks the others through the exclusive group. The chart itself is not touched; the drag
// tool picks up FMode at its next event.
void TVornCommander::SetMode(TCommanderMode Value)
{
    FMode = Value;
    if (QAbstractButton* B = FModes->button(Value); B && !B->isChecked())
        B->setChecked(true);
    UpdateControls();
}

QAbstractButton* TVornCommander::ModeButton(TCommanderMode Mode) const
{
    return FModes->button(Mode);
}

void TVornCommander::CopyToClipboard()
{
    if (FPanel)
        CopyChartToClipboard(*FPanel);
}

// Saves under a known name, with no dialog and without changing the remembered folder.
void TVornCommander::SaveToFile(const QString& FileName)
{
    if (FPanel)
        SaveChartToFile(*FPanel, FileName);
}

void TVornCommander::Save()
{
    if (!FPanel)
        return;
    const QString Name = QFileDialog::getSaveFileName(this, QStringLiteral("Save chart"),
                                                      ChartDialogPath(QStringLiteral("chart.png")),
                                                      ChartFileFilters());
    // An empty name means the dialog was cancelled, so neither the folder nor a file is touched.
    if (Name.isEmpty())
        return;
    RememberChartDialogFolder(Name);
    SaveToFile(Name);
}

void TVornCommander::Print()
{
    if (FPanel)
        PrintChartDialog(this, *FPanel);
}

// A handler in OnResetView replaces the built-in reset entirely. Without one, the zoom is undone
// and the 3D options are overwritten from a default-made set; the depth percentage is set apart
// because it belongs to the chart, not to those options. The fitting comes last, so that it starts
// from the restored values.
void TVornCommander::ResetView()
{
    if (!FPanel)
        return;
    if (OnResetView) {
        OnResetView(*FPanel);
        return;
    }
    FPanel->UndoZoom();
    const TView3DOptions defaults(nullptr);
    FPanel->View3DOptions().Assign(defaults);
    FPanel->SetChart3DPercent(TCustomVornPanel::DefaultChart3DPercent);
    FitView3D(*FPanel);
}

// The editor is supplied from outside through OnEditChart; with no handler set, the call does
// nothing.
void TVornCommander::EditChart()
{
    if (FPanel && OnEditChart)
        OnEditChart(*FPanel);
}

} // namespace vorn
