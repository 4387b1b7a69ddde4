#include "cli/VornClusterRun.h"

#include <QGuiApplication>
#include <QString>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <new>

#include "chart/canvas/VornGLCanvas.h"
#include "chart/chart/VornChart.h"
#include "chart/chart/VornStartup.h"
#include "chart/panel/VornView3D.h"
#include "chart/series/VornSeries.h"
#include "cli/VornClusterPicture.h"
#include "cli/VornClusterReport.h"
#include "engine/VornClusterScores.h"
#include "cli/VornDataSets.h"
#include "cli/VornPointTable.h"
#include "platform/core/SysUtils.h"
#include "platform/core/System.h"
#include "tool/VornClusteringTool.h"

namespace vorn {

namespace {

// Painting text needs a GUI application; a batch run has no display.
std::unique_ptr<QGuiApplication> MakeGuiApplication(bool OpenGL)
{
    if (QGuiApplication::instance())
        return nullptr;
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    // OpenGL needs the display when there is one; headless stays the fallback.
    if (OpenGL && std::getenv("DISPLAY") && (!platform || std::strcmp(platform, "offscreen") == 0))
        setenv("QT_QPA_PLATFORM", "xcb;offscreen", 1);
    else if (!platform)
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
    Chart.View3DOptions().SetZoom(64);
    Chart.View3DOptions().SetPerspective(90);
    Chart.SetChart3DPercent(100);
    Chart.LeftWall().SetAutoHide(true);
    Chart.RightWall().SetAutoHide(true);
    Chart.RightWall().SetVisible(true);
    Chart.DepthAxis().SetVisible(true);
}

// Puts the rows straight into a new series, in input order so that a leaf's index is its row.
class TSeriesLoader : public TCsvRowSink {
public:
    TSeriesLoader(bool Force3D, bool KeepInput) : FForce3D(Force3D), FKeepInput(KeepInput) {}

    void Layout(int Columns, const std::vector<std::string>& Names) override
    {
        FColumns = Columns;
        FNames = Names;
        if (Columns == 3 || FForce3D) {
            auto s = std::make_unique<TPoint3DSeries>(nullptr);
            F3D = s.get();
            FSeries = std::move(s);
        } else {
            auto s = std::make_unique<TPointSeries>(nullptr);
            s->XValues().SetOrder(loNone);
            FSeries = std::move(s);
        }
        FSeries->BeginBatch();
        FInput.resize(FKeepInput ? static_cast<std::size_t>(Columns) : 0);
    }

    void Row(const double* V) override
    {
        if (F3D)
            F3D->AddPoint3D(V[0], V[1], FColumns == 3 ? V[2] : 0.0);
        else
            FSeries->AddPoint(V[0], V[1]);
        for (std::size_t i = 0; i < FInput.size(); ++i)
            FInput[i].push_back(V[i]);
    }

    void Load(const TPointTable& Table)
    {
        Layout(Table.Columns, Table.Names);
        for (int i = 0; i < Table.Count(); ++i) {
            const auto k = static_cast<std::size_t>(i);
            const double v[3] = {Table.X[k], Table.Y[k], Table.Z.empty() ? 0.0 : Table.Z[k]};
            Row(v);
        }
    }

    std::unique_ptr<TChartSeries> Finish()
    {
        FSeries->EndBatch();
        return std::move(FSeries);
    }

    int Columns() const { return FColumns; }
    const std::vector<std::string>& Names() const { return FNames; }
    // The header name of column I, or X, Y, Z without a header.
    std::string ColumnName(int I) const
    {
        static const char* const letters[3] = {"X", "Y", "Z"};
        const auto k = static_cast<std::size_t>(I);
        return k < FNames.size() ? FNames[k] : letters[I];
    }
    // The input values as read, kept only when asked for.
    const std::vector<std::vector<double>>& Input() const { return FInput; }

private:
    bool FForce3D, FKeepInput;
    int FColumns = 2;
    std::vector<std::string> FNames;
    std::unique_ptr<TChartSeries> FSeries;
    TPoint3DSeries* F3D = nullptr; // FSeries when it is a 3D series
    std::vector<std::vector<double>> FInput;
};

void LoadPoints(const TClusterOptions& O, std::istream& StdIn, TSeriesLoader& Loader)
{
    TCsvSettings csv;
    csv.Columns = O.Columns;
    csv.DecimalComma = O.DecimalComma;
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
        ReadCsvRows(in, O.FileName, csv, Loader);
        return;
    }
    case TInputKind::StdIn:
        ReadCsvRows(StdIn, "standard input", csv, Loader);
        return;
    case TInputKind::Iris:
        Loader.Load(IrisPoints(O.IrisMapping, O.Force3D));
        return;
    case TInputKind::Random:
        Loader.Load(RandomPoints(O.RandomCount, O.Force3D));
        return;
    case TInputKind::None:
        break;
    }
    throw Exception("no input");
}

// Each list shifted to mean 0 and divided by its standard deviation (over all n values); a
// constant list becomes 0.
void Standardize(TChartValueList& List, const std::string& Name)
{
    const int n = List.Count();
    if (n == 0)
        return;
    double sum = 0;
    for (int i = 0; i < n; ++i)
        sum += List.ValueAt(i);
    const double mean = sum / n;
    double squares = 0;
    for (int i = 0; i < n; ++i) {
        const double d = List.ValueAt(i) - mean;
        squares += d * d;
    }
    const double deviation = std::sqrt(squares / n);
    if (!std::isfinite(mean) || !std::isfinite(deviation))
        throw Exception("--standardize: the values of column " + Name +
                        " are too large to standardize");
    for (int i = 0; i < n; ++i)
        List.SetValue(i, deviation > 0 ? (List.ValueAt(i) - mean) / deviation : 0.0);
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

int Fail(std::ostream& Err, const std::string& Message)
{
    Err << "vorncluster: " << Message << "\n";
    Err.flush();
    return 2;
}

} // namespace

TVornUnits ClusterUnits()
{
    return {{"VornClusteringTool", RegisterClusteringTool, UnregisterClusteringTool}};
}

void StartClusterProcess()
{
    // Once per process: the units end when the process does, and a test that runs the
    // front-end again keeps the generator it seeded.
    static const TVornStartup startup(ClusterUnits());
}

void RunClustering(const TClusterOptions& O, std::istream& In, std::ostream& Out, std::ostream& Err)
{
    std::vector<std::string> notes;
    const bool keepInput = O.WithInput && O.Standardize;
    TSeriesLoader loader(O.Force3D, keepInput);
    LoadPoints(O, In, loader);
    std::unique_ptr<TChartSeries> series = loader.Finish();
    const bool threeD = dynamic_cast<TCustom3DSeries*>(series.get()) != nullptr;
    const int count = series->PointCount();
    if (O.Standardize) {
        TChartValueList* lists[3] = {&series->XValues(), &series->YValues(), nullptr};
        if (loader.Columns() == 3)
            lists[2] = &static_cast<TCustom3DSeries&>(*series).ZValues();
        for (int i = 0; i < loader.Columns(); ++i)
            Standardize(*lists[i], loader.ColumnName(i));
    }

    std::unique_ptr<QGuiApplication> app;
    if (!O.PngFile.empty()) {
        app = MakeGuiApplication(O.OpenGL);
        std::string why;
        if (O.OpenGL && !GLCanvasAvailable(&why))
            throw Exception("--opengl: OpenGL rendering is not available: " + why);
    }

    TChart chart(nullptr);
    StyleLikeTheExample(chart);
    chart.SetView3D(threeD);
    chart.AddSeries(series.get());
    TClusteringTool tool(nullptr);
    // Only the picture shows the point colours: without one the run stores none (a colour
    // per point and a walk over the tree saved).
    if (O.PngFile.empty())
        tool.SetColorEach(false);
    // The fill goes first among the chart's tools, so that the tool's markers come over it.
    std::unique_ptr<TVornCustomTool> fill;
    if (!O.PngFile.empty() && O.Fill == TFillStyle::Clusters && !O.NoBounds) {
        fill = MakeClusterFillTool(tool);
        fill->SetParentChart(&chart);
    }
    tool.SetName("ClusteringTool1");
    tool.SetParentChart(&chart);
    tool.SetSeries(series.get());
    ApplySettings(tool, O);
    if (fill)
        tool.SetShowBounds(false);
    for (const std::string& note : UnusedSettings(O, tool.Method()))
        notes.push_back(note);

    const auto start = std::chrono::steady_clock::now();
    TCluster* root = tool.Execute();
    const auto stop = std::chrono::steady_clock::now();

    const TRowClusters rows = FindRowClusters(root, count);
    if (!rows.Missing.empty())
        notes.push_back("warning: " + std::to_string(rows.Missing.size()) + " of " +
                        std::to_string(count) +
                        " rows are in no cluster, as their distances are not finite");

    TClusterReport report;
    report.Root = root;
    report.PointCount = count;
    report.Coordinates = threeD ? 3 : 2;
    report.Rows = &rows;
    report.ElapsedMs = std::chrono::duration<double, std::milli>(stop - start).count();
    // The indices measure every pair of points: only when they are reported.
    if (O.Format != TOutputFormat::Csv && !O.NoIndices) {
        const TClusterIndices indices = TBaseClustering::CalcIndices(tool.Provider(), root);
        report.HasIndices = true;
        report.DaviesBouldin = indices.DaviesBouldin;
        report.Dunn = indices.Dunn;
        report.Silhouette = Silhouette(*tool.Provider(), rows, root->Count());
    }
    if (tool.Method() == cmKMeans) {
        report.Inertia = Inertia(root);
        report.Passes = tool.KMeans()->Passes();
    }
    if (O.WithInput) {
        for (int i = 0; i < loader.Columns(); ++i)
            report.InputNames.push_back(loader.ColumnName(i));
        if (keepInput) {
            for (const auto& column : loader.Input())
                report.InputColumns.push_back(column.data());
        } else {
            report.InputColumns = {series->XValues().ValueArray().data(),
                                   series->YValues().ValueArray().data()};
            if (loader.Columns() == 3)
                report.InputColumns.push_back(
                    static_cast<TCustom3DSeries&>(*series).ZValues().ValueArray().data());
        }
    }

    if (!O.PngFile.empty())
        WriteClusterPicture(chart, *series, O, loader.Names(), rows);

    for (const std::string& note : notes)
        Err << "vorncluster: " << note << "\n";
    Err.flush();
    switch (O.Format) {
    case TOutputFormat::Json:
        JsonReport(report, Out);
        break;
    case TOutputFormat::Csv:
        CsvReport(report, Out);
        break;
    case TOutputFormat::Text:
        TextReport(report, Out);
        break;
    }
}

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
        // The report is written at the end, so a failure leaves standard output empty.
        RunClustering(options, In, Out, Err);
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
