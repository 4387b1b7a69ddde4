#include "cli/VornClusterRun.h"

#include <QGuiApplication>
#include <QImage>
#include <QString>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>

#include "chart/canvas/VornCanvas.h"
#include "chart/chart/VornChart.h"
#include "chart/panel/VornView3D.h"
#include "chart/series/VornSeries.h"
#include "cli/VornClusterReport.h"
#include "cli/VornDataSets.h"
#include "platform/core/SysUtils.h"
#include "platform/core/System.h"
#include "tool/VornClusteringTool.h"

namespace vorn {

namespace {

// Takes the tool out of the chart tool classes when the process ends.
struct TToolRegistration {
    TToolRegistration() { RegisterClusteringTool(); }
    ~TToolRegistration() { UnregisterClusteringTool(); }
};

// Painting text needs a GUI application; a batch run has no display.
std::unique_ptr<QGuiApplication> MakeGuiApplication()
{
    if (QGuiApplication::instance())
        return nullptr;
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Standard error carries only the front-end's own message; Qt's notes about the
    // headless environment would break that.
    qInstallMessageHandler([](QtMsgType Type, const QMessageLogContext&, const QString& Text) {
        if (Type == QtCriticalMsg || Type == QtFatalMsg)
            std::fprintf(stderr, "vorncluster: %s\n", Text.toLocal8Bit().constData());
    });
    static int argc = 1;
    static char name[] = "vorncluster";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QGuiApplication>(argc, argv);
}

// The chart settings of the example window: its title, no legend, the eight-colour palette for
// the clusters, value labels, and its 3D view (perspective, full depth, walls that hide).
void StyleLikeTheExample(TChart& Chart)
{
    Chart.Title().SetText("Clustering");
    Chart.Legend().SetVisible(false);
    Chart.SetColorPaletteIndex(4);
    Chart.BottomAxis().SetLabelStyle(talValue);
    Chart.View3DOptions().SetOrthogonal(false);
    Chart.View3DOptions().SetZoom(70);
    Chart.View3DOptions().SetPerspective(90);
    Chart.SetChart3DPercent(100);
    Chart.LeftWall().SetAutoHide(true);
    Chart.RightWall().SetAutoHide(true);
    Chart.RightWall().SetVisible(true);
    Chart.DepthAxis().SetVisible(true);
}

std::unique_ptr<TChartSeries> MakeSeries(const TPointTable& Points, bool ThreeD)
{
    std::unique_ptr<TChartSeries> series;
    const int n = Points.Count();
    if (ThreeD) {
        auto s = std::make_unique<TPoint3DSeries>(nullptr);
        s->BeginBatch();
        for (int i = 0; i < n; ++i) {
            const auto k = static_cast<std::size_t>(i);
            s->AddPoint3D(Points.X[k], Points.Y[k], Points.Z.empty() ? 0.0 : Points.Z[k]);
        }
        s->EndBatch();
        series = std::move(s);
    } else {
        auto s = std::make_unique<TPointSeries>(nullptr);
        // Input order, so that a leaf's index is its input row.
        s->XValues().SetOrder(loNone);
        s->BeginBatch();
        for (int i = 0; i < n; ++i) {
            const auto k = static_cast<std::size_t>(i);
            s->AddPoint(Points.X[k], Points.Y[k]);
        }
        s->EndBatch();
        series = std::move(s);
    }
    return series;
}

void ApplySettings(TClusteringTool& Tool, const TClusterOptions& O)
{
    if (O.Method)
        Tool.SetMethod(*O.Method);
    if (O.Distance)
        Tool.SetDistance(*O.Distance);
    if (O.Linkage)
        Tool.SetLinkage(*O.Linkage);
    if (O.Clusters) {
        if (Tool.Method() == cmHierarchical)
            Tool.Hierarchical()->SetNumClusters(*O.Clusters);
        else
            Tool.KMeans()->SetNumClusters(*O.Clusters);
    }
    if (O.MaxIterations)
        Tool.KMeans()->SetMaxIterations(*O.MaxIterations);
    if (O.Lambda) {
        // A tiny lambda is zero once it is a Single: say which option brought it in.
        try {
            Tool.SetMinkowskiLambda(*O.Lambda);
        } catch (const Exception& e) {
            throw Exception("--lambda " + O.LambdaText + ": " + e.Message());
        }
    }
    if (O.QTMinCount)
        Tool.QTClustering()->SetMinCount(*O.QTMinCount);
    if (O.QTMaxDiameter)
        Tool.QTClustering()->SetMaxDiameter(*O.QTMaxDiameter);
    Tool.Centers()->SetVisible(O.Centers);
    Tool.Centroids()->SetVisible(O.Centroids);
    Tool.SetShowBounds(!O.NoBounds);
}

TPointTable LoadPoints(const TClusterOptions& O, std::istream& StdIn)
{
    switch (O.Input) {
    case TInputKind::File: {
        std::error_code ec;
        if (std::filesystem::is_directory(O.FileName, ec))
            throw Exception("'" + O.FileName + "' is a directory, not a CSV file");
        errno = 0;
        std::ifstream in(O.FileName, std::ios::binary);
        if (!in) {
            const std::string reason = errno ? std::strerror(errno) : "cannot be read";
            throw Exception("cannot open '" + O.FileName + "': " + reason);
        }
        return ReadPointsCsv(in, O.FileName);
    }
    case TInputKind::StdIn:
        return ReadPointsCsv(StdIn, "standard input");
    case TInputKind::Iris:
        return IrisPoints(O.IrisMapping, O.Force3D);
    case TInputKind::Random:
        return RandomPoints(O.RandomCount, O.Force3D);
    case TInputKind::None:
        break;
    }
    throw Exception("no input");
}

int Fail(std::ostream& Err, const std::string& Message)
{
    Err << "vorncluster: " << Message << "\n";
    Err.flush();
    return 2;
}

} // namespace

void StartClusterProcess()
{
    MaskFPUExceptions();
    Randomize();
    static TToolRegistration registration;
}

std::string RunClustering(const TPointTable& Points, const TClusterOptions& O)
{
    const bool threeD = Points.Columns == 3 || O.Force3D;
    std::unique_ptr<QGuiApplication> app;
    if (!O.PngFile.empty())
        app = MakeGuiApplication();

    TChart chart(nullptr);
    StyleLikeTheExample(chart);
    chart.SetView3D(threeD);
    std::unique_ptr<TChartSeries> series = MakeSeries(Points, threeD);
    chart.AddSeries(series.get());
    TClusteringTool tool(nullptr);
    tool.SetName("ClusteringTool1");
    tool.SetParentChart(&chart);
    tool.SetSeries(series.get());
    ApplySettings(tool, O);

    const auto start = std::chrono::steady_clock::now();
    TCluster* root = tool.Execute();
    const auto stop = std::chrono::steady_clock::now();

    TClusterReport report;
    report.Root = root;
    report.PointCount = Points.Count();
    report.ElapsedMs = std::chrono::duration<double, std::milli>(stop - start).count();
    // The indices measure every pair of points in different clusters: only when reported.
    if (O.Format != TOutputFormat::Csv) {
        const TClusterIndices indices = TBaseClustering::CalcIndices(tool.Provider(), root);
        report.DaviesBouldin = indices.DaviesBouldin;
        report.Dunn = indices.Dunn;
    }

    if (!O.PngFile.empty()) {
        chart.SetCanvas(std::make_unique<TGDIPlusCanvas>());
        const QImage image = chart.Render(O.Width, O.Height);
        if (image.isNull() || !image.save(QString::fromStdString(O.PngFile), "PNG"))
            throw Exception("cannot write the picture to '" + O.PngFile + "'");
    }

    switch (O.Format) {
    case TOutputFormat::Json:
        return JsonReport(report);
    case TOutputFormat::Csv:
        return CsvReport(report);
    case TOutputFormat::Text:
        break;
    }
    return TextReport(report);
}

} // namespace vorn

namespace vorn {

int ClusterMain(const std::vector<std::string>& Args, std::istream& In, std::ostream& Out,
                std::ostream& Err)
{
    try {
        StartClusterProcess();
        const TClusterOptions options = ParseClusterOptions(Args);
        if (options.Help) {
            Out << ClusterHelpText();
            Out.flush();
            return 0;
        }
        if (options.Seed)
            RandSeed(*options.Seed);
        const TPointTable points = LoadPoints(options, In);
        // Everything is written at the end, so a failure leaves standard output empty.
        const std::string text = RunClustering(points, options);
        Out.write(text.data(), static_cast<std::streamsize>(text.size()));
        Out.flush();
        if (!Out)
            return Fail(Err, "cannot write the output");
        return 0;
    } catch (const std::bad_alloc&) {
        return Fail(Err, "out of memory: the input is too large to cluster");
    } catch (const std::exception& e) {
        return Fail(Err, e.what());
    }
}

} // namespace vorn
