#include "cli/VornClusterRun.h"

#include <QGuiApplication>
#include <QSemaphore>
#include <QString>
#include <QThreadPool>

#include <algorithm>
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
#include "cli/VornClusterProgress.h"
#include "cli/VornClusterRange.h"
#include "cli/VornClusterReport.h"
#include "cli/VornDataSets.h"
#include "cli/VornKMeansStarts.h"
#include "cli/VornMergeTree.h"
#include "cli/VornPointIndices.h"
#include "cli/VornPointTable.h"
#include "engine/VornClusterScores.h"
#include "platform/core/NumberText.h"
#include "platform/core/SysUtils.h"
#include "platform/core/System.h"
#include "reader/VornCsvReader.h"
#include "tool/VornClusteringTool.h"

namespace vorn {

namespace {

// Painting text needs a GUI application; a batch run has no display.
// Qt paints long fills on its thread pool and waits for them; a pool thread that cannot start
// (under a memory limit, once the run took the room) would leave it waiting for ever. So the
// pool keeps one thread, started now, before the run, for the whole process.
void StartPaintingThread()
{
    QThreadPool* pool = QThreadPool::globalInstance();
    pool->setExpiryTimeout(-1);
    pool->setMaxThreadCount(1);
    static QSemaphore started;
    pool->start([] { started.release(); });
    if (!started.tryAcquire(1, 30000)) {
        pool->clear();
        throw Exception("cannot start a thread to paint the picture: not enough memory");
    }
}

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
    auto app = std::make_unique<QGuiApplication>(argc, argv);
    StartPaintingThread();
    return app;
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

// Puts the rows straight into the session's points, in input order so that a record's index
// is its row.
class TPointLoader : public TCsvRowSink {
public:
    TPointLoader(TPointArrayProvider& Points, bool Force3D, bool KeepInput)
        : FPoints(Points), FForce3D(Force3D), FKeepInput(KeepInput)
    {
    }

    void Layout(int Columns, const std::vector<std::string>& Names) override
    {
        FColumns = Columns;
        FNames = Names;
        FPoints.BeginPoints(Columns == 3 || FForce3D);
        FInput.resize(FKeepInput ? static_cast<std::size_t>(Columns) : 0);
    }

    void ExpectRows(std::int64_t Rows) override
    {
        // Room for every point at once: an array that grows copies itself, and for a moment
        // holds the old points beside the new. Only a hint: without the room, it grows.
        try {
            FPoints.BeginPoints(FPoints.Is3D(), static_cast<std::size_t>(Rows));
            for (std::vector<double>& column : FInput)
                column.reserve(static_cast<std::size_t>(Rows));
        } catch (const std::bad_alloc&) {
        }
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
        FPoints.AddPoint(V[0], V[1], FColumns == 3 ? V[2] : 0.0);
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
    TPointArrayProvider& FPoints;
    bool FForce3D, FKeepInput;
    int FColumns = 2;
    std::vector<std::string> FNames;
    std::vector<std::vector<double>> FInput;
    std::int64_t FCount = 0;
    std::vector<std::int64_t> FInputRows;
    std::vector<std::string> FNotes; // the reader's, for standard error
};

void ReadCsv(const TClusterOptions& O, TCsvSource& Source, const std::string& Name,
             TPointLoader& Loader)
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

void LoadPoints(const TClusterOptions& O, std::istream& StdIn, TPointLoader& Loader)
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

// Coordinate Axis (0 X, 1 Y, 2 Z) of every record shifted to mean 0 and divided by its standard
// deviation (over all n values); a constant coordinate becomes 0. The sums run on the values
// divided by a power of two near the largest magnitude, which changes no bit of an ordinary
// column and keeps the squares of a column near 1e-170 from underflowing and the sums of one
// near 1e300 from overflowing. Returns the mean and the deviation used, in the input's units.
std::pair<double, double> Standardize(TPointArrayProvider& Points, int Axis,
                                      const std::string& Name)
{
    const std::vector<TClusterPoint>& records = Points.Points();
    const auto n = static_cast<int>(records.size());
    if (n == 0)
        return {0, 0};
    auto value = [&](int I) {
        const TClusterPoint& p = records[static_cast<std::size_t>(I)];
        return Axis == 0 ? p.X : Axis == 1 ? p.Y : p.Z;
    };
    double largest = 0;
    for (int i = 0; i < n; ++i)
        largest = std::max(largest, std::fabs(value(i)));
    if (!std::isfinite(largest))
        throw Exception("--standardize: the values of column " + Name + " are not all finite");
    if (largest == 0)
        return {0, 0}; // every value is 0 already
    const int exponent = std::ilogb(largest);
    auto scaled = [&](int I) { return std::ldexp(value(I), -exponent); };
    double sum = 0;
    for (int i = 0; i < n; ++i)
        sum += scaled(i);
    const double mean = sum / n;
    double squares = 0;
    for (int i = 0; i < n; ++i) {
        const double d = scaled(i) - mean;
        squares += d * d;
    }
    const double deviation = std::sqrt(squares / n);
    for (int i = 0; i < n; ++i) {
        const TClusterPoint& p = records[static_cast<std::size_t>(i)];
        double c[3] = {p.X, p.Y, p.Z};
        c[Axis] = deviation > 0 ? (scaled(i) - mean) / deviation : 0.0;
        Points.SetPoint(i, c[0], c[1], c[2]);
    }
    return {std::ldexp(mean, exponent), std::ldexp(deviation, exponent)};
}

// The settings of the command line on a session; a setting not given keeps the session's.
void ApplySettings(TClusteringSession& Session, const TClusterOptions& O)
{
    if (O.Method)
        Session.SetMethod(*O.Method);
    if (O.Distance)
        Session.SetDistance(*O.Distance);
    if (O.Linkage)
        Session.SetLinkage(*O.Linkage);
    if (O.LinkagePoints)
        Session.Hierarchical().SetLinkagePoints(*O.LinkagePoints);
    if (O.Clusters)
        Session.SetNumClusters(*O.Clusters);
    if (O.MaxIterations)
        Session.SetMaxIterations(*O.MaxIterations);
    if (O.Lambda) {
        // A tiny lambda is zero once it is a Single: say which option brought it in.
        try {
            Session.SetMinkowskiLambda(*O.Lambda);
        } catch (const Exception& e) {
            throw Exception("--lambda " + O.LambdaText + ": " + e.Message());
        }
    }
    if (O.QTMinCount)
        Session.SetQTMinCount(*O.QTMinCount);
    if (O.QTMaxDiameter)
        Session.SetQTMaxDiameter(*O.QTMaxDiameter);
}

// A message for the terminal: its control bytes (a newline, an escape sequence out of an
// option value or a file name) written as \xHH, as the CSV reader writes a field's.
std::string Printable(const std::string& Message)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    s.reserve(Message.size());
    for (const char c : Message) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) {
            s += "\\x";
            s += digits[u >> 4];
            s += digits[u & 0xF];
        } else {
            s += c;
        }
    }
    return s;
}

// The chart of the picture: a series with the session's points (standardized when asked),
// the clustering tool on it with the picture's settings, and the fill when asked. The tool
// runs the clustering on its own session; the points are freed from the first once the
// series holds them.
struct TPictureRun {
    std::unique_ptr<QGuiApplication> App;
    TChart Chart{nullptr};
    std::unique_ptr<TChartSeries> Series;
    std::unique_ptr<TVornCustomTool> Fill;
    std::unique_ptr<TClusteringTool> Tool;

    TPictureRun(const TClusterOptions& O, TClusteringSession& Points)
    {
        App = MakeGuiApplication(O.OpenGL);
        std::string why;
        if (O.OpenGL && !GLCanvasAvailable(&why))
            throw Exception("--opengl: OpenGL rendering is not available: " + why);
        const bool threeD = Points.Is3D();
        if (threeD) {
            auto s = std::make_unique<TPoint3DSeries>(nullptr);
            s->BeginBatch();
            for (const TClusterPoint& p : Points.Provider().Points())
                s->AddPoint3D(p.X, p.Y, p.Z);
            Series = std::move(s);
        } else {
            auto s = std::make_unique<TPointSeries>(nullptr);
            s->XValues().SetOrder(loNone);
            s->BeginBatch();
            for (const TClusterPoint& p : Points.Provider().Points())
                s->AddPoint(p.X, p.Y);
            Series = std::move(s);
        }
        Series->EndBatch();
        Points.Provider().ClearPoints();
        Points.PointsChanged();
        StyleLikeTheExample(Chart);
        Chart.SetView3D(threeD);
        Chart.AddSeries(Series.get());
        Tool = std::make_unique<TClusteringTool>(nullptr);
        // The fill goes first among the chart's tools, so that the tool's markers come over it.
        if (O.Fill == TFillStyle::Clusters && !O.NoBounds) {
            Fill = MakeClusterFillTool(*Tool);
            Fill->SetParentChart(&Chart);
        }
        Tool->SetName("ClusteringTool1");
        Tool->SetParentChart(&Chart);
        Tool->SetSeries(Series.get());
    }

    ~TPictureRun()
    {
        Fill.reset();
        Tool.reset();
    }

    void ApplyPictureSettings(const TClusterOptions& O)
    {
        ApplySettings(Tool->Session(), O);
        Tool->Centers()->SetVisible(O.Centers);
        Tool->Centroids()->SetVisible(O.Centroids);
        Tool->SetShowBounds(!O.NoBounds && !Fill);
        Tool->SetShowLegend(O.Legend);
        Tool->SetShowLabels(O.Labels);
    }
};

int Fail(std::ostream& Err, const std::string& Message)
{
    Err << "vorncluster: " << Printable(Message) << "\n";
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

namespace {

// The figures the chosen report prints, and no others: the indices measure every pair of
// points, and the CSV report prints no figure.
void AddFigures(const TClusterOptions& O, TClusteringSession& Session, TClusterReport& Report)
{
    if (O.Format == TOutputFormat::Csv)
        return;
    if (!O.NoIndices) {
        Report.HasIndices = true;
        const TClusteringSession::TQuality quality = Session.Quality();
        Report.DaviesBouldin = quality.DaviesBouldin;
        Report.Dunn = quality.Dunn;
        Report.Silhouette = quality.Silhouette;
    }
    if (Session.Method() == cmHierarchical && !Session.Hierarchical().Merges().empty())
        Report.Merges = &Session.Hierarchical().Merges();
    if (Session.Method() == cmKMeans) {
        Report.Inertia = Session.Inertia();
        Report.Passes = Session.KMeans().Passes();
    }
    if (Session.Method() == cmHierarchical && !O.NoIndices) {
        const TPointIndices points =
            PointIndices(Session.Provider(), Session.Rows(), Report.Root->Count());
        Report.PointDaviesBouldin = points.DaviesBouldin;
        Report.PointDunn = points.Dunn;
    }
}

// What a k-means run says of itself: the JSON's clusters asked and found and whether it
// converged, and the warnings when it found fewer or was stopped.
void AddKMeansOutcome(TClusteringSession& Session, TClusterReport& Report,
                      std::vector<std::string>& Notes)
{
    if (Session.Method() != cmKMeans)
        return;
    const TKMeansClustering& kmeans = Session.KMeans();
    Report.Converged = kmeans.Converged();
    Report.ClustersAsked = kmeans.NumClusters();
    if (Report.Root->Count() < *Report.ClustersAsked)
        Notes.push_back("warning: k-means ended with " + std::to_string(Report.Root->Count()) +
                        " of the " + std::to_string(*Report.ClustersAsked) +
                        " clusters asked (a point drawn twice as a seed, or a cluster left "
                        "without points)");
    if (!kmeans.Converged())
        Notes.push_back("warning: --max-iterations " + std::to_string(kmeans.MaxIterations()) +
                        " stopped k-means before its points settled");
}

// The settings the run used, by their option names, as JSON values.
std::vector<std::pair<std::string, std::string>> RunSettings(const TClusterOptions& O,
                                                             const TClusteringSession& S)
{
    std::vector<std::pair<std::string, std::string>> s;
    auto text = [](const std::string& T) { return '"' + T + '"'; };
    s.emplace_back("method", text(CommandName(ClusteringMethodInfo, S.Method())));
    s.emplace_back("distance", text(CommandName(DistanceMethodInfo, S.Distance())));
    if (S.Distance() == dmMinkowski)
        s.emplace_back("lambda", ShortestText(S.MinkowskiLambda()));
    const std::string clusters = O.ClustersRange
                                     ? text(std::to_string(O.ClustersRange->first) + ".." +
                                            std::to_string(O.ClustersRange->second))
                                     : std::string();
    switch (S.Method()) {
    case cmKMeans:
        s.emplace_back("clusters",
                       O.ClustersRange ? clusters : std::to_string(S.KMeans().NumClusters()));
        s.emplace_back("maxIterations", std::to_string(S.MaxIterations()));
        s.emplace_back("init", text(!O.Init                            ? "draws"
                                    : *O.Init == TKMeansInit::PlusPlus ? "kmeans++"
                                                                       : "random"));
        s.emplace_back("restarts", std::to_string(O.Restarts.value_or(1)));
        break;
    case cmHierarchical:
        s.emplace_back("linkage", text(CommandName(LinkageMethodInfo, S.Linkage())));
        s.emplace_back("clusters",
                       O.ClustersRange ? clusters : std::to_string(S.Hierarchical().NumClusters()));
        break;
    case cmQT:
        s.emplace_back("qtMinCount", std::to_string(S.QTMinCount()));
        s.emplace_back("qtMaxDiameter", ShortestText(S.QTMaxDiameter()));
        break;
    }
    s.emplace_back("standardize", O.Standardize ? "true" : "false");
    s.emplace_back("skipMissing", O.SkipMissing ? "true" : "false");
    return s;
}

// The seed, the settings and the columns, for the JSON.
void AddProvenance(const TClusterOptions& O, const TClusteringSession& Session,
                   const TPointLoader& Loader, TClusterReport& Report)
{
    Report.Seed = O.Seed;
    Report.Settings = RunSettings(O, Session);
    for (int i = 0; i < Loader.Columns(); ++i)
        Report.ColumnNames.push_back(Loader.ColumnName(i));
}

// --linkage-matrix and --newick of a hierarchical run.
void WriteMergeTree(const TClusterOptions& O, TClusteringSession& Session, int Count,
                    const TPointLoader& Loader, std::vector<std::string>& Notes)
{
    if (Session.Method() != cmHierarchical || (O.LinkageMatrixFile.empty() && O.NewickFile.empty()))
        return;
    const TCluster* root = Session.Root();
    // A run over all points keeps its whole history; the tree of a run between members is
    // read back, down to where it stopped.
    const std::vector<TMergeStep>& history = Session.Hierarchical().Merges();
    std::vector<TMergeRow> merges;
    for (const TMergeStep& m : history)
        merges.push_back({m.A, m.B, m.Height, m.Size});
    if (history.empty())
        merges = MergeRows(Session.Hierarchical(), root, Count);
    if (!O.LinkageMatrixFile.empty()) {
        WriteTextFile("--linkage-matrix", O.LinkageMatrixFile, LinkageMatrixText(merges));
        if (history.empty() && root->Count() > 1)
            Notes.push_back("warning: --linkage-matrix holds " + std::to_string(merges.size()) +
                            " merges, the tree stopping at " + std::to_string(root->Count()) +
                            " clusters; a whole tree (n - 1 merges) needs --clusters 1");
    }
    if (!O.NewickFile.empty())
        WriteTextFile(
            "--newick", O.NewickFile,
            NewickText(merges, Count, Loader.InputRows().empty() ? nullptr : &Loader.InputRows()));
}

// --with-input: the columns as read (kept apart when --standardize changed the records), else
// the coordinates of the records themselves, one record apart.
void AddInput(const TPointLoader& Loader, const TClusteringSession& Session, TClusterReport& Report)
{
    for (int i = 0; i < Loader.Columns(); ++i)
        Report.InputNames.push_back(Loader.ColumnName(i));
    if (!Loader.Input().empty()) {
        for (const auto& column : Loader.Input())
            Report.InputColumns.push_back(column.data());
        return;
    }
    const TClusterPoint* first = Session.Provider().Points().data();
    Report.InputStride = sizeof(TClusterPoint) / sizeof(double);
    Report.InputColumns = {&first->X, &first->Y};
    if (Loader.Columns() == 3)
        Report.InputColumns.push_back(&first->Z);
}

void WriteReport(const TClusterOptions& O, const TClusterReport& Report, std::ostream& Out)
{
    switch (O.Format) {
    case TOutputFormat::Json:
        JsonReport(Report, Out);
        break;
    case TOutputFormat::Csv:
        CsvReport(Report, Out);
        break;
    case TOutputFormat::Text:
        TextReport(Report, Out);
        break;
    }
}

} // namespace

void RunClustering(const TClusterOptions& O, std::istream& In, std::ostream& Out, std::ostream& Err)
{
    // The points, read straight into a session's records.
    TClusteringSession points;
    TPointLoader loader(points.Provider(), O.Force3D, O.WithInput && O.Standardize);
    LoadPoints(O, In, loader);
    points.PointsChanged();
    const bool threeD = points.Is3D();
    const int count = points.PointCount();
    TClusterReport report;
    if (O.Standardize)
        for (int i = 0; i < loader.Columns(); ++i) {
            const auto [mean, deviation] = Standardize(points.Provider(), i, loader.ColumnName(i));
            report.Means.push_back(mean);
            report.Deviations.push_back(deviation);
        }
    std::vector<std::string> notes = loader.Notes();

    if (O.ClustersRange) {
        // One run per count on the session; the picture is the curve of the figures.
        ApplySettings(points, O);
        if (points.Method() == cmQT)
            throw Exception("--clusters with a range needs --method kmeans or hierarchical");
        for (const std::string& note : UnusedSettings(O, points.Method()))
            notes.push_back(note);
        const std::vector<TRangeRow> rows = RunClusterRange(points, O);
        AddProvenance(O, points, loader, report);
        if (!O.PngFile.empty()) {
            const std::unique_ptr<QGuiApplication> app = MakeGuiApplication(false);
            WriteRangeCurve(rows, O.PngFile, O.Width, O.Height);
        }
        for (const std::string& note : notes)
            Err << "vorncluster: " << note << "\n";
        Err.flush();
        RangeReport(rows, O.Format, ProvenanceJson(report), Out);
        return;
    }

    // Only the picture needs a chart: the reports run on the session alone.
    std::unique_ptr<TPictureRun> picture;
    if (!O.PngFile.empty()) {
        picture = std::make_unique<TPictureRun>(O, points);
        picture->ApplyPictureSettings(O);
    } else {
        ApplySettings(points, O);
        // Only the JSON report reads the tree: the others take labels, sizes and centres, so
        // a k-means result makes its leaves only for it.
        points.SetLeavesOnDemand(true);
    }
    TClusteringSession& session = picture ? picture->Tool->Session() : points;
    for (const std::string& note : UnusedSettings(O, session.Method()))
        notes.push_back(note);

    // The progress line lives until the figures are measured.
    std::unique_ptr<TProgressLine> progress;
    const bool terminal = &Err == &std::cerr && StandardErrorIsTerminal();
    if (O.Progress.value_or(terminal)) {
        progress = std::make_unique<TProgressLine>(Err, session, !O.Progress.has_value());
        session.SetProgress(progress->Callback());
    }
    const auto start = std::chrono::steady_clock::now();
    // The tool colours the points for the picture as it runs.
    auto execute = [&]() -> const TCluster* {
        if (picture)
            return picture->Tool->Execute();
        session.Run();
        return session.TopLevel();
    };
    const TCluster* root = session.Method() == cmKMeans && (O.Init || O.Restarts)
                               ? RunKMeansStarts(session, O.Init.value_or(TKMeansInit::Draws),
                                                 O.Restarts.value_or(1), execute)
                               : execute();
    const auto stop = std::chrono::steady_clock::now();
    if (progress)
        progress->SetIndices(true);

    const TRowClusters& rows = session.Rows();
    if (!rows.Missing.empty())
        notes.push_back("warning: " + std::to_string(rows.Missing.size()) + " of " +
                        std::to_string(count) +
                        " rows are in no cluster, as their distances are not finite");
    if (session.Method() == cmHierarchical && count > 1) {
        // A run stops early when no distance left is finite; the help promises a merge.
        const int asked = session.Hierarchical().NumClusters();
        const int expected = count > asked ? asked : count - 1;
        if (root->Count() == count)
            notes.push_back("warning: no two points were merged, as no distance between them is "
                            "finite; every point is a cluster of its own");
        else if (root->Count() > expected)
            notes.push_back("warning: the merging stopped at " + std::to_string(root->Count()) +
                            " clusters instead of " + std::to_string(expected) +
                            ", as no distance left between them is finite");
    }

    // The JSON writes every leaf: the tree is made now if it waited.
    report.Root = O.Format == TOutputFormat::Json ? session.Root() : root;
    report.Sizes = session.NodeSizes();
    report.PointCount = count;
    report.Coordinates = threeD ? 3 : 2;
    report.Rows = &rows;
    if (!loader.InputRows().empty())
        report.InputRows = &loader.InputRows();
    report.ElapsedMs = std::chrono::duration<double, std::milli>(stop - start).count();
    AddFigures(O, session, report);
    AddKMeansOutcome(session, report, notes);
    AddProvenance(O, session, loader, report);
    session.SetProgress({});
    progress.reset();
    if (O.WithInput)
        AddInput(loader, session, report);
    WriteMergeTree(O, session, count, loader, notes);

    if (picture)
        WriteClusterPicture(picture->Chart, *picture->Series, O, loader.Names(), rows);
    for (const std::string& note : notes)
        Err << "vorncluster: " << Printable(note) << "\n";
    Err.flush();
    WriteReport(O, report, Out);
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
