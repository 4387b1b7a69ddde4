// "&Execute !" and the options dialog's "&Recalculate" on a worker thread: the points and
// settings are copied when the button is pressed, the clustering and then the indices run on
// the copy, the result goes into the tool in one step on the window's thread as soon as the
// clustering ends, the indices follow in the status bar. Progress, Cancel and Esc in the
// status bar, and in the dialog for its own run.
#include "example/MainForm.h"

#include <QAction>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <QTimer>

#include <chrono>
#include <memory>

#include "chart/chart/VornChart.h"
#include "chart/tree/VornTree.h"
#include "dialogs/VornClusteringToolEditor.h"
#include "engine/VornSampledIndices.h"
#include "example/BackgroundWork.h"
#include "platform/core/SysUtils.h"
#include "platform/core/System.h"
#include "platform/widgets/VornControls.h"
#include "tool/VornClusteringTool.h"
#include "ui_MainForm.h"

namespace vorn {

namespace {

// The engine's progress callback on the worker, told to the window's progress display.
struct TRunProgress {
    TWorkContext* Context = nullptr;
    const TClusteringSession* Session = nullptr;
    bool Indices = false;

    static bool Step(void* Self, std::int64_t Done, std::int64_t Total)
    {
        auto* p = static_cast<TRunProgress*>(Self);
        if (p->Indices)
            return p->Context->Report(Done, Total, "Indices: %1 of %2 rows");
        switch (p->Session->Method()) {
        case cmKMeans:
            // The passes have no known end: no total.
            return p->Context->Report(Done, 0, "K-means pass %1: %3 points moved",
                                      p->Session->KMeans().Moves());
        case cmHierarchical:
            return p->Context->Report(Done, Total, "Hierarchical: %1 of %2 merges");
        default:
            return p->Context->Report(Done, Total, "Quality threshold: %1 of %2 points placed");
        }
    }
};

std::uint32_t MillisecondsSince(std::chrono::steady_clock::time_point Start)
{
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now() - Start)
                                          .count());
}

std::string FormatIndices(const TClusterIndices& Indices)
{
    return "Davies-Bouldin index: " + FormatFloat("0.000", Indices.DaviesBouldin) +
           " Dunn index: " + FormatFloat("0.000", Indices.Dunn);
}

} // namespace

// What a run copies when it starts, and where its result goes back to.
struct TForm1::TRunStart {
    std::unique_ptr<TClusteringSession> Session; // the worker's, with copies of both
    TClusteringMethod Method = cmKMeans;
    const TChartSeries* Series = nullptr;
    // The tool's records the result's leaves are made to refer to; checked, never read, on
    // the worker.
    PClusterPoint Records = nullptr;
    std::size_t Count = 0;
    std::uint32_t Seed = 0;
};

void TForm1::CreateWorkDisplay()
{
    FWork = std::make_unique<TBackgroundWork>();
    FWork->OnIdle = [this] { WorkIdle(); };
    FWork->OnFailed = [this](std::exception_ptr Error) {
        try {
            std::rethrow_exception(Error);
        } catch (const std::exception& E) {
            ShowException(this, E);
        }
    };
    FProgressText = new QLabel(ui->StatusBar1);
    FProgressText->setObjectName("LProgress");
    FProgressBar = new QProgressBar(ui->StatusBar1);
    FProgressBar->setObjectName("PBProgress");
    FProgressBar->setMaximumWidth(160);
    FProgressBar->setTextVisible(false);
    FCancelButton = new QPushButton("Cancel", ui->StatusBar1);
    FCancelButton->setObjectName("BCancel");
    FCancelButton->setFocusPolicy(Qt::NoFocus); // the chart and the tree keep the keyboard
    ui->StatusBar1->addPermanentWidget(FProgressText);
    ui->StatusBar1->addPermanentWidget(FProgressBar);
    ui->StatusBar1->addPermanentWidget(FCancelButton);
    connect(FCancelButton, &QPushButton::clicked, this, [this] { CancelWork(); });
    // Esc is taken only while something runs: otherwise it stays the controls' own.
    FEscape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    FEscape->setContext(Qt::WindowShortcut);
    connect(FEscape, &QShortcut::activated, this, [this] { CancelWork(); });
    FProgressTimer = new QTimer(this);
    FProgressTimer->setInterval(200);
    connect(FProgressTimer, &QTimer::timeout, this, [this] { ShowProgress(); });
    // The exact indices of a result measured on a sample: the status bar's menu.
    FExactIndices = new QAction("&Exact indices", ui->StatusBar1);
    FExactIndices->setObjectName("AExactIndices");
    FExactIndices->setEnabled(false);
    ui->StatusBar1->addAction(FExactIndices);
    ui->StatusBar1->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(FExactIndices, &QAction::triggered, this,
            [this] { Guarded(this, [this] { ExactIndicesClick(); }); });
    ShowWorking(false);
}

void TForm1::ShowWorking(bool Working)
{
    // Every new piece of work, and the end of one, ends the dialog's display of its run; a
    // run for the dialog shows there again once it started.
    if (FRunEditor)
        FRunEditor->ShowRunning(false);
    FRunEditor = nullptr;
    FRunSeries = nullptr;
    FProgressText->setVisible(Working);
    FProgressBar->setVisible(Working);
    FCancelButton->setVisible(Working);
    FEscape->setEnabled(Working);
    if (Working) {
        FProgressText->setText("Starting");
        FProgressBar->setRange(0, 0);
        FProgressTimer->start();
    } else {
        FProgressTimer->stop();
    }
}

void TForm1::ShowProgress()
{
    double fraction = 0;
    std::string text;
    if (!FWork->Progress(fraction, text))
        return;
    if (!text.empty())
        FProgressText->setText(QString::fromStdString(text));
    if (fraction < 0) {
        FProgressBar->setRange(0, 0); // busy, no known end
    } else {
        FProgressBar->setRange(0, 1000);
        FProgressBar->setValue(static_cast<int>(fraction * 1000));
    }
    if (FRunEditor)
        FRunEditor->ShowRunProgress(fraction, FProgressText->text());
}

bool TForm1::Working() const
{
    return FWork && FWork->Busy();
}

void TForm1::CancelWork()
{
    if (!Working())
        return;
    FWork->Cancel();
    ShowWorking(false);
}

void TForm1::WorkIdle()
{
    ShowWorking(false);
}

void TForm1::Button4Click()
{
    StartRun(nullptr);
}

bool TForm1::StartRecalculate(TClusteringToolEditor& Editor, TClusteringTool& Tool)
{
    // Another tool of the chart, or one without a series, runs in the dialog as before.
    if (&Tool != ClusteringTool1 || !Tool.Series())
        return false;
    StartRun(&Editor);
    return true;
}

void TForm1::StartRun(TClusteringToolEditor* Editor)
{
    if (!ClusteringTool1)
        throw Exception(NoToolText);
    if (!ClusteringTool1->Series())
        throw Exception(NoSeriesText);
    // The points as the tool's own run would read them, and its settings refused before
    // anything starts, with the messages a run gives.
    TSeriesProvider& provider = *ClusteringTool1->Provider();
    provider.SetSeries(ClusteringTool1->Series());
    const int n = provider.PointCount();
    ClusteringTool1->Session().Validate();

    auto start = std::make_shared<TRunStart>();
    start->Session = std::make_unique<TClusteringSession>();
    start->Session->CopySettings(ClusteringTool1->Session());
    TPointArrayProvider& copy = start->Session->Provider();
    copy.BeginPoints(provider.Is3D(), static_cast<std::size_t>(n));
    for (const TClusterPoint& p : provider.Points())
        copy.AddPoint(p.X, p.Y, p.Z);
    start->Session->PointsChanged();
    start->Method = ClusteringTool1->Method();
    start->Series = ClusteringTool1->Series();
    start->Records = n > 0 ? provider.PointData(0) : nullptr;
    start->Count = static_cast<std::size_t>(n);
    // A fixed seed is where k-means starts the generator; else where the window's stands.
    start->Seed = ClusteringTool1->FixedSeed() && start->Method == cmKMeans
                      ? ClusteringTool1->Seed()
                      : GetRandSeed();
    const int run = ++FRunNumber;

    FWork->Start([this, start, run](TWorkContext& Context) {
        // The worker draws and rounds as the window's thread would.
        MaskFPUExceptions();
        RandSeed(start->Seed);
        TClusteringSession& session = *start->Session;
        TRunProgress progress{&Context, &session, false};
        session.SetProgress({&TRunProgress::Step, &progress});

        const auto t0 = std::chrono::steady_clock::now();
        session.Execute();
        const std::uint32_t clustering = MillisecondsSince(t0);
        const std::uint32_t seedAfter = GetRandSeed();
        std::shared_ptr<TCluster> result = TClusteringSession::CopyResult(
            *session.Root(), session.Provider().Points().data(), start->Records, start->Count);
        auto figures = std::make_shared<TClusteringSession::TRunFigures>(session.RunFigures());
        Context.Deliver([this, start, run, result, figures, clustering, seedAfter] {
            AdoptRun(*start, run, *result, std::move(*figures), clustering, seedAfter);
        });

        progress.Indices = true;
        const auto t1 = std::chrono::steady_clock::now();
        int sampled = 0;
        const TClusterIndices indices =
            SampledIndices(&session.Provider(), session.Root(), IndexSampleSize, IndexSampleSeed,
                           &session.Progress(), sampled);
        const std::uint32_t measuring = MillisecondsSince(t1);
        const bool sample = static_cast<std::size_t>(sampled) < start->Count;
        Context.Deliver([this, run, indices, measuring, sample] {
            if (run == FShownRun)
                ShowIndices(indices, sample ? IndexSampleSize : 0, measuring);
        });
    });
    ShowWorking(true);
    FRunSeries = start->Series;
    if (Editor) {
        FRunEditor = Editor;
        Editor->ShowRunning(true);
    }
}

void TForm1::AdoptRun(const TRunStart& Start, int Run, TCluster& Result,
                      TClusteringSession::TRunFigures Figures, std::uint32_t Clustering,
                      std::uint32_t SeedAfter)
{
    // The points the result refers to are still the tool's (a change of data cancels the run,
    // so this holds but for a tool or series replaced elsewhere).
    TClusteringTool* tool = ClusteringTool1;
    if (!tool || tool->Series() != Start.Series ||
        tool->Provider()->Points().size() != Start.Count ||
        (Start.Count > 0 && tool->Provider()->PointData(0) != Start.Records))
        return;
    if (Tree1)
        Tree1->ClearNodes(); // its nodes refer to the result replaced now
    tool->Session().AdoptResult(Start.Method, Result, std::move(Figures));
    if (tool->ColorEach() && tool->Method() == Start.Method)
        tool->ColorClusters(tool->CurrentRoot());
    if (Chart1)
        Chart1->Invalidate();
    // The window's generator goes on as after its own run, unless it drew meanwhile.
    if (GetRandSeed() == Start.Seed)
        RandSeed(SeedAfter);
    FShownRun = Run;
    FShownClustering = IntToStr(Clustering) + " msec. ";
    // k-means draws its seeds from the generator: the seed repeats the run.
    FRunSeed = Start.Seed;
    FShownSeed = Start.Method == cmKMeans ? " Seed: " + std::to_string(Start.Seed) : std::string();
    FExactIndices->setEnabled(false);
    ShowStatus(FShownClustering + "Computing the indices...");
    // While the chart editor is open the tree stays empty (the editor may drop the result);
    // the dialog that asked for the run lists the new clusters.
    if (!FEditorOpen)
        RefreshClusterTree();
    if (FRunEditor && FRunEditor->ClusteringTool() == tool)
        FRunEditor->RefreshClusterList();
}

void TForm1::ShowIndices(const TClusterIndices& Indices, int Sample, std::uint32_t Measuring)
{
    if (Sample == 0) {
        ShowStatus(FShownClustering + FormatIndices(Indices) + FShownSeed);
        return;
    }
    ShowStatus(FShownClustering + FormatIndices(Indices) + " on a sample of " +
               QLocale().toString(Sample).toStdString() + " (" + IntToStr(Measuring) +
               " msec.; the exact figures: right-click here)" + FShownSeed);
    FExactIndices->setEnabled(true);
}

void TForm1::ExactIndicesClick()
{
    TClusteringTool* tool = ClusteringTool1;
    if (!tool || FShownRun == 0)
        return;
    // The result and its points, copied as a run copies them.
    auto start = std::make_shared<TRunStart>();
    start->Session = std::make_unique<TClusteringSession>();
    start->Session->CopySettings(tool->Session());
    TPointArrayProvider& copy = start->Session->Provider();
    const TSeriesProvider& provider = *tool->Provider();
    copy.BeginPoints(provider.Is3D(), provider.Points().size());
    for (const TClusterPoint& p : provider.Points())
        copy.AddPoint(p.X, p.Y, p.Z);
    start->Session->PointsChanged();
    std::shared_ptr<TCluster> tree = TClusteringSession::CopyResult(
        *tool->CurrentRoot(), provider.Points().data(),
        copy.Points().empty() ? nullptr : copy.PointData(0), copy.Points().size());
    const int run = FShownRun;
    FWork->Start([this, start, tree, run](TWorkContext& Context) {
        MaskFPUExceptions();
        TRunProgress progress{&Context, start->Session.get(), true};
        const TClusteringProgress callback{&TRunProgress::Step, &progress};
        const auto t0 = std::chrono::steady_clock::now();
        const TClusterIndices indices =
            TBaseClustering::CalcIndices(&start->Session->Provider(), tree.get(), &callback);
        const std::uint32_t measuring = MillisecondsSince(t0);
        Context.Deliver([this, run, indices, measuring] {
            if (run != FShownRun)
                return;
            ShowStatus(FShownClustering + FormatIndices(indices) + " (exact, " +
                       IntToStr(measuring) + " msec.)" + FShownSeed);
            FExactIndices->setEnabled(false);
        });
    });
    ShowWorking(true);
}

} // namespace vorn
