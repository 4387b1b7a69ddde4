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

#include <sys/stat.h>

#include "chart/canvas/VornGLCanvas.h"
#include "chart/chart/VornChart.h"
#include "chart/chart/VornStartup.h"
#include "chart/panel/VornView3D.h"
#include "chart/series/VornSeries.h"
#include "cli/VornClusterNames.h"
#include "cli/VornClusterPicture.h"
#include "cli/VornClusterRange.h"
#include "cli/VornClusterReport.h"
#include "cli/VornClusterScores.h"
#include "cli/VornDataSets.h"
#include "cli/VornKMeansStarts.h"
#include "cli/VornMergeTree.h"
#include "cli/VornPointIndices.h"
#include "cli/VornPointTable.h"
#include "platform/core/NumberText.h"
#include "platform/core/SysUtils.h"
#include "platform/core/System.h"
#include "reader/VornCsvReader.h"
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

    void Row(const double* V, std::int64_t InputRow) override
    {
        // Rows left out for a gap: the ones after keep their input numbers apart.
        if (FInputRows.empty() && InputRow != FCount) {
            FInputRows.resize(static_cast<std::size_t>(FCount));
            for (std::int64_t i = 0; i < FCount; ++i)
                FInputRows[static_cast<std::size_t>(i)] = i;
        }
        if (!FInputRows.empty())
            FInputRows.push_back(InputRow);
        ++FCount;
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
            Row(v, i);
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
    // Each point's row in the input; empty while they are the same.
    const std::vector<std::int64_t>& InputRows() const { return FInputRows; }
    std::vector<std::string>& Notes() { return FNotes; }

private:
    bool FForce3D, FKeepInput;
    int FColumns = 2;
    std::vector<std::string> FNames;
    std::unique_ptr<TChartSeries> FSeries;
    TPoint3DSeries* F3D = nullptr; // FSeries when it is a 3D series
    std::vector<std::vector<double>> FInput;
    std::int64_t FCount = 0;
    std::vector<std::int64_t> FInputRows;
    std::vector<std::string> FNotes; // the reader's, for standard error
};

void ReadCsv(const TClusterOptions& O, TCsvSource& Source, const std::string& Name,
             TSeriesLoader& Loader)
{
    TCsvOptions csv;
    csv.Columns = O.Columns;
    csv.DecimalComma = O.DecimalComma;
    if (O.Delimiter) {
        csv.SeparatorGiven = true;
        csv.Separator = *O.Delimiter;
    }
    csv.Header = O.Header;
    csv.SkipMissing = O.SkipMissing;
    csv.MinColumns = 2;
    csv.MaxColumns = 3;
    TCsvReader reader(Source, Name, csv);
    reader.Read(Loader);
    Loader.Notes() = reader.Notes();
}

void LoadPoints(const TClusterOptions& O, std::istream& StdIn, TSeriesLoader& Loader)
{
    switch (O.Input) {
    case TInputKind::File: {
        std::error_code ec;
        if (std::filesystem::is_directory(O.FileName, ec))
            throw Exception("'" + O.FileName + "' is a directory, not a CSV file");
        errno = 0;
        const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(
            std::fopen(O.FileName.c_str(), "rb"), &std::fclose);
        if (!file) {
            const std::string reason = errno ? std::strerror(errno) : "cannot be read";
            throw Exception("cannot open '" + O.FileName + "': " + reason);
        }
        TCsvFileSource source(file.get());
        ReadCsv(O, source, O.FileName, Loader);
        return;
    }
    case TInputKind::StdIn: {
        const std::string name = "standard input";
        if (&StdIn != &std::cin) {
            TCsvStreamSource source(StdIn);
            ReadCsv(O, source, name, Loader);
            return;
        }
        // The process's own standard input: read through C's stdio, whose error flag tells a
        // failed read from the end of the data (the stream would see an end in both).
        struct stat st {};
        if (fstat(fileno(stdin), &st) == 0 && S_ISDIR(st.st_mode))
            throw Exception("standard input is a directory, not a CSV file");
        TCsvFileSource source(stdin);
        ReadCsv(O, source, name, Loader);
        return;
    }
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
// Returns the mean and the deviation used.
std::pair<double, double> Standardize(TChartValueList& List, const std::string& Name)
{
    const int n = List.Count();
    if (n == 0)
        return {0, 0};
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
    return {mean, deviation};
}

// The settings the run used, by their option names, as JSON values.
std::vector<std::pair<std::string, std::string>> RunSettings(const TClusterOptions& O,
                                                             const TClusteringTool& Tool)
{
    std::vector<std::pair<std::string, std::string>> s;
    auto text = [](const std::string& T) { return "\"" + T + "\""; };
    s.emplace_back("method", text(CommandName(ClusteringMethodInfo, Tool.Method())));
    s.emplace_back("distance", text(CommandName(DistanceMethodInfo, Tool.Distance())));
    if (Tool.Distance() == dmMinkowski)
        s.emplace_back("lambda", ShortestText(Tool.MinkowskiLambda()));
    switch (Tool.Method()) {
    case cmKMeans:
        s.emplace_back("clusters", std::to_string(Tool.KMeans()->NumClusters()));
        s.emplace_back("maxIterations", std::to_string(Tool.KMeans()->MaxIterations()));
        s.emplace_back("init", text(!O.Init                            ? "draws"
                                    : *O.Init == TKMeansInit::PlusPlus ? "kmeans++"
                                                                       : "random"));
        s.emplace_back("restarts", std::to_string(O.Restarts.value_or(1)));
        break;
    case cmHierarchical:
        s.emplace_back("linkage", text(CommandName(LinkageMethodInfo, Tool.Linkage())));
        s.emplace_back("clusters", std::to_string(Tool.Hierarchical()->NumClusters()));
        break;
    case cmQT:
        s.emplace_back("qtMinCount", std::to_string(Tool.QTClustering()->MinCount()));
        s.emplace_back("qtMaxDiameter", ShortestText(Tool.QTClustering()->MaxDiameter()));
        break;
    }
    s.emplace_back("standardize", O.Standardize ? "true" : "false");
    s.emplace_back("skipMissing", O.SkipMissing ? "true" : "false");
    return s;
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
    TClusterReport report;
    const bool keepInput = O.WithInput && O.Standardize;
    TSeriesLoader loader(O.Force3D, keepInput);
    LoadPoints(O, In, loader);
    std::vector<std::string> notes = loader.Notes();
    std::unique_ptr<TChartSeries> series = loader.Finish();
    const bool threeD = dynamic_cast<TCustom3DSeries*>(series.get()) != nullptr;
    const int count = series->PointCount();
    if (O.Standardize) {
        TChartValueList* lists[3] = {&series->XValues(), &series->YValues(), nullptr};
        if (loader.Columns() == 3)
            lists[2] = &static_cast<TCustom3DSeries&>(*series).ZValues();
        for (int i = 0; i < loader.Columns(); ++i) {
            const auto [mean, deviation] = Standardize(*lists[i], loader.ColumnName(i));
            report.Means.push_back(mean);
            report.Deviations.push_back(deviation);
        }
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
    if (O.ClustersRange) {
        if (tool.Method() == cmQT)
            throw Exception("--clusters with a range needs --method kmeans or hierarchical");
        const std::vector<TRangeRow> rows = RunClusterRange(tool, O, count);
        report.Seed = O.Seed;
        report.Settings = RunSettings(O, tool);
        for (auto& [name, value] : report.Settings)
            if (name == "clusters")
                value = '"' + std::to_string(O.ClustersRange->first) + ".." +
                        std::to_string(O.ClustersRange->second) + '"';
        for (int i = 0; i < loader.Columns(); ++i)
            report.ColumnNames.push_back(loader.ColumnName(i));
        if (!O.PngFile.empty())
            WriteRangeCurve(rows, O.PngFile, O.Width, O.Height);
        for (const std::string& note : notes)
            Err << "vorncluster: " << note << "\n";
        Err.flush();
        RangeReport(rows, O.Format, ProvenanceJson(report), Out);
        return;
    }
    TCluster* root =
        tool.Method() == cmKMeans && (O.Init || O.Restarts)
            ? RunKMeansStarts(tool, O.Init.value_or(TKMeansInit::Draws), O.Restarts.value_or(1))
            : tool.Execute();
    const auto stop = std::chrono::steady_clock::now();

    const TRowClusters rows = FindRowClusters(root, count);
    if (!rows.Missing.empty())
        notes.push_back("warning: " + std::to_string(rows.Missing.size()) + " of " +
                        std::to_string(count) +
                        " rows are in no cluster, as their distances are not finite");

    report.Root = root;
    report.Seed = O.Seed;
    report.Settings = RunSettings(O, tool);
    for (int i = 0; i < loader.Columns(); ++i)
        report.ColumnNames.push_back(loader.ColumnName(i));
    report.PointCount = count;
    report.Coordinates = threeD ? 3 : 2;
    report.Rows = &rows;
    if (!loader.InputRows().empty())
        report.InputRows = &loader.InputRows();
    report.ElapsedMs = std::chrono::duration<double, std::milli>(stop - start).count();
    // The indices measure every pair of points: only when they are reported.
    if (O.Format != TOutputFormat::Csv && !O.NoIndices) {
        const TClusterIndices indices = TBaseClustering::CalcIndices(tool.Provider(), root);
        report.HasIndices = true;
        report.DaviesBouldin = indices.DaviesBouldin;
        report.Dunn = indices.Dunn;
        report.Silhouette = Silhouette(*tool.Provider(), rows, root->Count());
        if (tool.Method() == cmHierarchical) {
            const TPointIndices points = PointIndices(*tool.Provider(), rows, root->Count());
            report.PointDaviesBouldin = points.DaviesBouldin;
            report.PointDunn = points.Dunn;
        }
    }
    if (tool.Method() == cmKMeans) {
        report.Inertia = Inertia(root);
        report.Passes = tool.KMeans()->Passes();
        report.Converged = tool.KMeans()->Converged();
        report.ClustersAsked = tool.KMeans()->NumClusters();
        if (root->Count() < *report.ClustersAsked)
            notes.push_back("warning: k-means ended with " + std::to_string(root->Count()) +
                            " of the " + std::to_string(*report.ClustersAsked) +
                            " clusters asked (a point drawn twice as a seed, or a cluster left "
                            "without points)");
        if (!*report.Converged)
            notes.push_back("warning: --max-iterations " +
                            std::to_string(tool.KMeans()->MaxIterations()) +
                            " stopped k-means before its points settled");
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

    if (tool.Method() == cmHierarchical &&
        (!O.LinkageMatrixFile.empty() || !O.NewickFile.empty())) {
        const std::vector<TMergeRow> merges = MergeRows(*tool.Hierarchical(), root, count);
        if (!O.LinkageMatrixFile.empty()) {
            WriteTextFile("--linkage-matrix", O.LinkageMatrixFile, LinkageMatrixText(merges));
            if (root->Count() > 1)
                notes.push_back("warning: --linkage-matrix holds " + std::to_string(merges.size()) +
                                " merges, the tree stopping at " + std::to_string(root->Count()) +
                                " clusters; a whole tree (n - 1 merges) needs --clusters 1");
        }
        if (!O.NewickFile.empty())
            WriteTextFile("--newick", O.NewickFile,
                          NewickText(merges, count,
                                     loader.InputRows().empty() ? nullptr : &loader.InputRows()));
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
        // The seed the run starts from, given or taken from the clock, goes into the JSON
        // report so that the run can be repeated with --seed.
        TClusterOptions run = options;
        if (!run.Seed)
            run.Seed = GetRandSeed();
        RandSeed(*run.Seed);
        // The report is written at the end, so a failure leaves standard output empty.
        RunClustering(run, In, Out, Err);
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
