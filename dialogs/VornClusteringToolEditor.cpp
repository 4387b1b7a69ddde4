#include "dialogs/VornClusteringToolEditor.h"

#include "ui_VornClusteringToolEditor.h"

#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>

#include <cmath>
#include <cstdint>
#include <limits>

#include "chart/editor/VornBrushEditor.h"
#include "chart/editor/VornChartEditor.h"
#include "chart/editor/VornItemLink.h"
#include "chart/editor/VornPointerEditor.h"
#include "platform/core/SysUtils.h"
#include "platform/widgets/VornControls.h"
#include "platform/widgets/VornEditCheck.h"
#include "tool/VornClusteringTool.h"

namespace vorn {

namespace {

std::string Text(const QLineEdit* Edit)
{
    return Edit->text().toStdString();
}

QString QText(const std::string& S)
{
    return QString::fromStdString(S);
}

// A number typed or shown in an edit. Stored settings may hold an infinite or undefined value,
// which the edit shows as "INF", "-INF" or "NAN": those texts read back as the same value.
double EditFloat(const std::string& S)
{
    const QString t = QText(S).trimmed();
    if (t.compare(QLatin1String("INF"), Qt::CaseInsensitive) == 0 ||
        t.compare(QLatin1String("+INF"), Qt::CaseInsensitive) == 0)
        return std::numeric_limits<double>::infinity();
    if (t.compare(QLatin1String("-INF"), Qt::CaseInsensitive) == 0)
        return -std::numeric_limits<double>::infinity();
    if (t.compare(QLatin1String("NAN"), Qt::CaseInsensitive) == 0)
        return std::numeric_limits<double>::quiet_NaN();
    return StrToFloat(S);
}

// The exponents a user may type. Above the top, the powers of large differences leave even the
// extended range ((2^128)^100 is 2^12800, the range ends at 2^16384) and everything becomes one
// cluster; below the bottom, a sum of three powers raised to 1 / lambda (3^10 at 0.1) leaves the
// Single range for differences of everyday size. Negative exponents give an infinite term for
// every equal coordinate.
constexpr double MinTypedLambda = 0.1;
constexpr double MaxTypedLambda = 100;

} // namespace

TClusteringToolEditor::TRecalculated& TClusteringToolEditor::OnRecalculated()
{
    static TRecalculated handler;
    return handler;
}

TClusteringToolEditor::TRecalculateHost& TClusteringToolEditor::RecalculateHost()
{
    static TRecalculateHost host;
    return host;
}

TClusteringToolEditor::TClusteringToolEditor(QWidget* Owner)
    : TSeriesToolEditor(Owner, TStoredLayout{}), ui(std::make_unique<Ui::TClusteringToolEditor>())
{
    ui->setupUi(this);
    BindSeriesControls(ui->Label1, ui->CBSeries);
    SetAccelerators(this);
    ui->UDDepth->SetMin(1);
    ui->UDDepth->SetMax(9999);
    ui->UDDepth->SetPosition(1);
    ui->UDDepth->SetAssociate(ui->EDepth);
    // The stored width shows two digits of a count.
    FitEditWidth(ui->ECount, WidestCountText());

    OnChange(ui->CBMethod, this, [this] { CBMethodChange(); });
    OnChange(ui->CBDistance, this, [this] { CBDistanceChange(); });
    OnChange(ui->CBLinkage, this, [this] { CBLinkageChange(); });
    OnCheckedChange(ui->ECount, this, [this] { ECountChange(); });
    OnCheckedChange(ui->ELambda, this, [this] { ELambdaChange(); });
    OnCheckedChange(ui->EQTMin, this, [this] { EQTMinChange(); });
    OnCheckedChange(ui->EQTMax, this, [this] { EQTMaxChange(); });
    OnChange(ui->TBTransp, this, [this] { TBTranspChange(); });
    OnClick(ui->CBColorEach, this, [this] { CBColorEachClick(); });
    OnClick(ui->CBBounds, this, [this] { CBBoundsClick(); });
    OnClick(ui->CBAllPoints, this, [this] { CBAllPointsClick(); });
    OnClick(ui->CBFixedSeed, this, [this] { CBFixedSeedClick(); });
    OnCheckedChange(ui->ESeed, this, [this] { ESeedChange(); });
    OnClick(ui->Button4, this, [this] { Button4Click(); });
    OnClick(ui->BCentroids, this, [this] { BCentroidsClick(); });
    OnClick(ui->BCenters, this, [this] { BCentersClick(); });
    OnClick(ui->Button1, this, [this] { Button1Click(); });
    OnClick(ui->LBClusters, this, [this] { LBClustersClick(); });
    // A window's run beside "&Recalculate": its progress and its cancel, shown while it works.
    FRunBar = new QProgressBar(ui->Panel2);
    FRunBar->setObjectName("PBRun");
    FRunBar->setGeometry(100, 10, 100, 21);
    FCancelRun = new QPushButton("Cancel", ui->Panel2);
    FCancelRun->setObjectName("BCancelRun");
    FCancelRun->setGeometry(206, 8, 75, 25);
    OnClick(FCancelRun, this, [this] { CancelRunClick(); });
    // Esc is the run's while it works; otherwise it closes the dialog as always.
    FEscape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    FEscape->setContext(Qt::WindowShortcut);
    connect(FEscape, &QShortcut::activated, this, [this] { CancelRunClick(); });
    ShowRunning(false);
    FormCreate();
}

TClusteringToolEditor::~TClusteringToolEditor()
{
    // The controls outlive this part of the form while Qt frees them: none of their signals may
    // reach a handler any more.
    for (QObject* child : findChildren<QObject*>())
        QObject::disconnect(child, nullptr, this, nullptr);
}

TClusteringTool* TClusteringToolEditor::ClusteringTool() const
{
    // The cast also gives null when Tag holds some other kind of object.
    return dynamic_cast<TClusteringTool*>(Tag());
}

void TClusteringToolEditor::FormCreate()
{
    ui->PageControl1->setCurrentWidget(ui->TabView);
}

void TClusteringToolEditor::FormShow()
{
    TSeriesToolEditor::FormShow();
    TClusteringTool* tool = ClusteringTool();
    if (!tool)
        return;
    // Selecting from code runs no change handler of a drop-down list.
    ui->CBMethod->setCurrentIndex(static_cast<int>(tool->Method()));
    ui->CBDistance->setCurrentIndex(static_cast<int>(tool->Distance()));
    ui->CBLinkage->setCurrentIndex(static_cast<int>(tool->Linkage()));
    // Check marks and texts set here run their handlers, which write the same values back.
    ui->CBColorEach->setChecked(tool->ColorEach());
    ui->CBBounds->setChecked(tool->ShowBounds());
    ui->CBAllPoints->setChecked(tool->Hierarchical()->LinkagePoints() == lpAll);
    ui->ESeed->setText(QString::number(tool->Seed()));
    ui->CBFixedSeed->setChecked(tool->FixedSeed());
    ui->ESeed->setEnabled(tool->FixedSeed());
    ui->BBorder->LinkPen(&tool->Pen());
    ShowNumClusters();
    ui->ELambda->setText(QText(FloatToStr(tool->MinkowskiLambda())));
    ui->EQTMin->setText(QText(IntToStr(tool->QTClustering()->MinCount())));
    ui->EQTMax->setText(QText(FloatToStr(tool->QTClustering()->MaxDiameter())));
    ui->TBTransp->setValue(tool->Transparency());
    EnableMethodControls();
    EnableDistanceControls();
    RefreshClusterList();
}

void TClusteringToolEditor::SeriesChanged()
{
    // The tool dropped its result with its old series: its drawing goes at once too.
    if (TClusteringTool* tool = ClusteringTool())
        tool->InvalidateChart();
    RefreshClusterList();
}

// The list items hold addresses of clusters in the tool's tree, so they go together with the tool.
// The tool itself is not touched here.
void TClusteringToolEditor::TagFreed()
{
    ui->BBorder->LinkPen(nullptr);
    ui->LBClusters->clear();
    ui->Memo1->clear();
}

void TClusteringToolEditor::ShowNumClusters()
{
    TClusteringTool* tool = ClusteringTool();
    const bool count = tool->Method() != cmQT;
    ui->ECount->setEnabled(count);
    if (count) {
        ui->ECount->setText(QText(IntToStr(tool->NumClusters())));
    }
}

void TClusteringToolEditor::EnableMethodControls()
{
    const TClusteringMethod method = ClusteringTool()->Method();
    const bool depth = method == cmHierarchical;
    ui->CBAllPoints->setEnabled(depth);
    ui->EDepth->setEnabled(depth);
    ui->UDDepth->setEnabled(depth);
    ui->LDepth->setEnabled(depth);
    const bool qt = method == cmQT;
    ui->EQTMin->setEnabled(qt);
    ui->EQTMax->setEnabled(qt);
}

void TClusteringToolEditor::EnableDistanceControls()
{
    const bool lambda = ClusteringTool()->Distance() == dmMinkowski;
    ui->LLambda->setEnabled(lambda);
    ui->ELambda->setEnabled(lambda);
}

void TClusteringToolEditor::CBMethodChange()
{
    TClusteringTool* tool = ClusteringTool();
    // An index of −1 means that nothing is selected and must not be cast to an enum value.
    if (!tool || ui->CBMethod->currentIndex() < 0)
        return;
    // The method is set first because the calls below read it back from the tool. ShowNumClusters
    // also sets the text of ECount, whose handler picks the engine by the method; in the other
    // order the dialog would show the old method's count.
    tool->SetMethod(static_cast<TClusteringMethod>(ui->CBMethod->currentIndex()));
    EnableMethodControls();
    ShowNumClusters();
    RefreshClusterList();
}

void TClusteringToolEditor::CBDistanceChange()
{
    TClusteringTool* tool = ClusteringTool();
    if (!tool || ui->CBDistance->currentIndex() < 0)
        return;
    tool->SetDistance(static_cast<TDistanceMethod>(ui->CBDistance->currentIndex()));
    EnableDistanceControls();
}

void TClusteringToolEditor::CBLinkageChange()
{
    TClusteringTool* tool = ClusteringTool();
    if (!tool || ui->CBLinkage->currentIndex() < 0)
        return;
    tool->SetLinkage(static_cast<TLinkageMethod>(ui->CBLinkage->currentIndex()));
}

void TClusteringToolEditor::CBAllPointsClick()
{
    TClusteringTool* tool = ClusteringTool();
    if (!tool)
        return;
    tool->Hierarchical()->SetLinkagePoints(ui->CBAllPoints->isChecked() ? lpAll : lpMembers);
}

void TClusteringToolEditor::CBFixedSeedClick()
{
    TClusteringTool* tool = ClusteringTool();
    if (!tool)
        return;
    ui->ESeed->setEnabled(ui->CBFixedSeed->isChecked());
    tool->SetFixedSeed(ui->CBFixedSeed->isChecked());
}

void TClusteringToolEditor::ESeedChange()
{
    TClusteringTool* tool = ClusteringTool();
    if (!tool)
        return;
    // Any 32-bit seed, as the status bar shows it after a run.
    bool ok = false;
    const QString text = ui->ESeed->text().trimmed();
    const qulonglong seed = text.toULongLong(&ok);
    if (!ok || seed > 0xFFFFFFFFull || text.startsWith(QLatin1Char('+')))
        throw EConvertError("'" + text.toStdString() +
                            "' is not a valid seed: a whole number from 0 to 4294967295");
    tool->SetSeed(static_cast<std::uint32_t>(seed));
}

void TClusteringToolEditor::ECountChange()
{
    TClusteringTool* tool = ClusteringTool();
    if (!tool)
        return;
    tool->SetNumClusters(StrToInt(Text(ui->ECount)));
}

void TClusteringToolEditor::ELambdaChange()
{
    TClusteringTool* tool = ClusteringTool();
    if (!tool)
        return;
    const double lambda = EditFloat(Text(ui->ELambda));
    // Zero keeps the tool's own message.
    if (lambda != 0 && !(lambda >= MinTypedLambda && lambda <= MaxTypedLambda))
        throw Exception("Minkowski Lambda must be between " + FloatToStr(MinTypedLambda) + " and " +
                        FloatToStr(MaxTypedLambda));
    tool->SetMinkowskiLambda(static_cast<float>(lambda));
}

void TClusteringToolEditor::EQTMinChange()
{
    if (TClusteringTool* tool = ClusteringTool())
        tool->QTClustering()->SetMinCount(StrToInt(Text(ui->EQTMin)));
}

void TClusteringToolEditor::EQTMaxChange()
{
    if (TClusteringTool* tool = ClusteringTool())
        tool->QTClustering()->SetMaxDiameter(EditFloat(Text(ui->EQTMax)));
}

void TClusteringToolEditor::TBTranspChange()
{
    if (TClusteringTool* tool = ClusteringTool())
        tool->SetTransparency(ui->TBTransp->value());
}

void TClusteringToolEditor::CBColorEachClick()
{
    if (TClusteringTool* tool = ClusteringTool())
        tool->SetColorEach(ui->CBColorEach->isChecked());
}

void TClusteringToolEditor::CBBoundsClick()
{
    if (TClusteringTool* tool = ClusteringTool())
        tool->SetShowBounds(ui->CBBounds->isChecked());
}

void TClusteringToolEditor::Button4Click()
{
    TClusteringTool* tool = ClusteringTool();
    if (!tool)
        return;
    // A refused text in a field in use would make the run use the value before it.
    for (QLineEdit* edit : {ui->ECount, ui->ELambda, ui->EQTMin, ui->EQTMax})
        if (edit->isEnabled() && !CheckEdit(edit))
            return;
    // The window runs it on its worker and tells the result when it arrives.
    if (RecalculateHost().Start && RecalculateHost().Start(*this, *tool))
        return;
    const std::uint32_t t0 = GetTickCount();
    tool->Execute();
    const std::uint32_t elapsed = GetTickCount() - t0;
    // Without ColorEach no point colour changes, and nothing else would repaint the new bounds.
    tool->InvalidateChart();
    RefreshClusterList();
    if (OnRecalculated())
        OnRecalculated()(*tool, elapsed);
}

void TClusteringToolEditor::ShowRunning(bool Running)
{
    FRunBar->setVisible(Running);
    FCancelRun->setVisible(Running);
    FEscape->setEnabled(Running);
    if (Running) {
        FRunBar->setRange(0, 0);
        FRunBar->setToolTip(QString());
    }
}

bool TClusteringToolEditor::Running() const
{
    return FCancelRun->isVisibleTo(ui->Panel2);
}

void TClusteringToolEditor::ShowRunProgress(double Fraction, const QString& Text)
{
    if (Fraction < 0) {
        FRunBar->setRange(0, 0); // busy, no known end
    } else {
        FRunBar->setRange(0, 1000);
        FRunBar->setValue(static_cast<int>(Fraction * 1000));
    }
    FRunBar->setToolTip(Text); // the whole text; the window's status bar shows it too
}

void TClusteringToolEditor::CancelRunClick()
{
    if (Running() && RecalculateHost().Cancel)
        RecalculateHost().Cancel();
    ShowRunning(false);
}

void TClusteringToolEditor::BCentroidsClick()
{
    if (TClusteringTool* tool = ClusteringTool())
        EditPointer(this, *tool->Centroids());
}

void TClusteringToolEditor::BCentersClick()
{
    if (TClusteringTool* tool = ClusteringTool())
        EditPointer(this, *tool->Centers());
}

void TClusteringToolEditor::Button1Click()
{
    if (TClusteringTool* tool = ClusteringTool())
        EditChartBrush(this, tool->Brush());
}

void TClusteringToolEditor::RefreshClusterList()
{
    ui->Memo1->clear();
    ui->LBClusters->clear();
    TClusteringTool* tool = ClusteringTool();
    if (!tool)
        return;
    const TCluster* root = tool->CurrentRoot();
    for (int i = 0; i < root->Count(); ++i) {
        auto* item = new QListWidgetItem(QText(IntToStr(i)), ui->LBClusters);
        item->setData(Qt::UserRole, ItemLink(root->Clusters(i)));
    }
    if (ui->LBClusters->count() > 0) {
        ui->LBClusters->setCurrentRow(0);
        LBClustersClick();
    }
}

void TClusteringToolEditor::LBClustersClick()
{
    TClusteringTool* tool = ClusteringTool();
    const int row = ui->LBClusters->currentRow();
    if (!tool || row < 0)
        return;
    // The list may be older than the tool's result (a run or a series change elsewhere): an
    // item is used only while it still names the cluster at its position.
    const TCluster* root = tool->CurrentRoot();
    const TCluster* cluster =
        LinkedObject<const TCluster>(ui->LBClusters->item(row)->data(Qt::UserRole));
    if (row >= root->Count() || root->Clusters(row) != cluster) {
        RefreshClusterList();
        return;
    }
    TClusterPoint center;
    if (cluster->Data())
        tool->ClusterData(cluster, center);
    TClusterStats stats;
    tool->CalcStats(cluster, stats);
    const QStringList lines{
        QStringLiteral("Points: ") + QText(IntToStr(cluster->Count())),
        QStringLiteral("Center: ") + QText(FormatFloat("0.000", center.X)) + QLatin1Char(' ') +
            QText(FormatFloat("0.000", center.Y)),
        QStringLiteral("Covariance: ") + QText(FormatFloat("0.0000", stats.Covariance)),
        QStringLiteral("Correlation: ") + QText(FormatFloat("0.0000", stats.Correlation)),
        QStringLiteral("Sum of Squares: ") + QText(FormatFloat("0.0000", stats.SumSquares))};
    ui->Memo1->setPlainText(lines.join(QLatin1Char('\n')));
}

void RegisterClusteringToolEditor()
{
    RegisterChartEditorForms();
    RegisterFormClass("TClusteringToolEditor", [](QWidget* Owner) -> TVornForm* {
        return new TClusteringToolEditor(Owner);
    });
}

void UnregisterClusteringToolEditor()
{
    // Only this name is removed; the library's forms that were registered along with it are not
    // taken out here.
    UnregisterFormClass("TClusteringToolEditor");
}

} // namespace vorn
