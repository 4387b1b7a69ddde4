// Feeds arbitrary text to the property-text reader of a chart, a clustering tool on that chart
// and each clustering algorithm. Whatever a read accepted must write, read back into a fresh
// object and write again to the same text; then the objects must run, give their indices and
// paint a small picture of the result without a fault. A rejected text must raise the reader's
// own error, naming the line.
#include <QGuiApplication>
#include <QImage>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "chart/chart/VornChart.h"
#include "chart/series/VornSeries.h"
#include "engine/VornClustering.h"
#include "platform/core/Classes.h"
#include "platform/core/System.h"
#include "tool/VornClusteringTool.h"
#include "tool/VornSeriesProvider.h"

using namespace vorn;

namespace {

// More centres than this are legal but only make a run slow, not different.
constexpr int MaxCentres = 4096;

[[noreturn]] void Fail(const char* What, const std::string& Detail)
{
    std::fprintf(stderr, "property-text fuzz: %s\n%s\n", What, Detail.c_str());
    std::abort();
}

// Reads the text; a refusal must be the reader's error naming its line.
void ReadInto(TPersistent& Object, std::string_view Text)
{
    try {
        ReadProperties(Object, Text);
    } catch (const EReadError& E) {
        if (E.Message().rfind("Line ", 0) != 0)
            Fail("a read error that names no line:", E.Message());
    }
}

// Write, read into a fresh object, write again: the two texts must be the same.
void CheckRoundTrip(const TPersistent& Read, TPersistent& Fresh)
{
    const std::string First = WriteProperties(Read);
    try {
        ReadProperties(Fresh, First);
    } catch (const Exception& E) {
        Fail("written text does not read back:", E.Message() + "\n--- text ---\n" + First);
    }
    const std::string Second = WriteProperties(Fresh);
    if (First != Second)
        Fail("write -> read -> write changed the text:",
             "--- first ---\n" + First + "--- second ---\n" + Second);
}

// Runs one algorithm and measures its result. Refusals (no memory for the run, a negative
// count) are the engine's own errors and fine.
void RunAndMeasure(TBaseClustering& Algorithm)
{
    try {
        TCluster* Root = Algorithm.Execute();
        TBaseClustering::CalcIndices(Algorithm.Provider(), Root);
    } catch (const Exception&) {
    }
}

bool SmallEnough(const TKMeansClustering& KMeans)
{
    return KMeans.NumClusters() <= MaxCentres;
}

// Three loose groups, a repeated point and a negative corner, in 3D.
struct TSample {
    double X, Y, Z;
};
constexpr TSample Points[] = {
    {1, 1, 1}, {1.2, 0.9, 1.1}, {0.8, 1.1, 0.9}, {1, 1, 1},
    {5, 5, 2}, {5.3, 4.8, 2.2}, {4.9, 5.1, 1.8}, {5.1, 5.2, 2.1},
    {9, 1, 3}, {9.2, 1.3, 3.3}, {8.7, 0.8, 2.9}, {-3, -2.5, -1},
    {0, 0, 0}, {2.5, 7.5, 0.5}, {7.5, 2.5, 2.5}, {3.3, 3.3, 3.3},
};

struct TScene {
    TScene()
    {
        Chart = std::make_unique<TChart>(nullptr);
        Series2D = std::make_unique<TPointSeries>(nullptr);
        Series2D->XValues().SetOrder(loNone);
        Series3D = std::make_unique<TPoint3DSeries>(nullptr);
        for (const TSample& P : Points) {
            Series2D->AddPoint(P.X, P.Y);
            Series3D->AddPoint3D(P.X, P.Y, P.Z);
        }
        Chart->AddSeries(Series2D.get());
        Chart->AddSeries(Series3D.get());
    }
    ~TScene()
    {
        Tool.reset();
        Series3D.reset();
        Series2D.reset();
        Chart.reset();
    }
    std::unique_ptr<TChart> Chart;
    std::unique_ptr<TPointSeries> Series2D;
    std::unique_ptr<TPoint3DSeries> Series3D;
    std::unique_ptr<TClusteringTool> Tool;
};

void FuzzChartAndTool(std::string_view Text)
{
    TScene Scene;
    ReadInto(*Scene.Chart, Text);
    {
        TChart Fresh(nullptr);
        CheckRoundTrip(*Scene.Chart, Fresh);
    }

    Scene.Tool = std::make_unique<TClusteringTool>(nullptr);
    TClusteringTool& Tool = *Scene.Tool;
    Tool.SetParentChart(Scene.Chart.get());
    Tool.SetSeries(Scene.Series2D.get());
    ReadInto(Tool, Text);
    {
        TClusteringTool Fresh(nullptr);
        CheckRoundTrip(Tool, Fresh);
    }
    if (!SmallEnough(*Tool.KMeans()))
        return;

    // The flat drawing with the 2D series, the boxes with the 3D one.
    for (TChartSeries* Series : {static_cast<TChartSeries*>(Scene.Series2D.get()),
                                 static_cast<TChartSeries*>(Scene.Series3D.get())}) {
        Tool.SetSeries(Series);
        RandSeed(1);
        try {
            TCluster* Root = Tool.Execute();
            TBaseClustering::CalcIndices(Tool.Provider(), Root);
        } catch (const Exception&) {
        }
        Scene.Chart->Render(96, 72);
    }
}

void FuzzAlgorithms(std::string_view Text)
{
    TPointSeries Series(nullptr);
    Series.XValues().SetOrder(loNone);
    for (const TSample& P : Points)
        Series.AddPoint(P.X, P.Y);
    TSeriesProvider Provider;
    Provider.SetSeries(&Series);
    {
        TKMeansClustering KMeans(&Provider);
        ReadInto(KMeans, Text);
        TKMeansClustering Fresh(&Provider);
        CheckRoundTrip(KMeans, Fresh);
        RandSeed(1);
        if (SmallEnough(KMeans))
            RunAndMeasure(KMeans);
    }
    {
        THierarchicalClustering Hierarchical(&Provider);
        ReadInto(Hierarchical, Text);
        THierarchicalClustering Fresh(&Provider);
        CheckRoundTrip(Hierarchical, Fresh);
        RunAndMeasure(Hierarchical);
    }
    {
        TQTClustering QT(&Provider);
        ReadInto(QT, Text);
        TQTClustering Fresh(&Provider);
        CheckRoundTrip(QT, Fresh);
        RunAndMeasure(QT);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Painting text needs a GUI application; the fuzzer has no display. The application gets
    // an argument list of its own, so that it takes none of the fuzzer's flags.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int Argc = 1;
    static char Name[] = "fuzz_properties";
    static char* Argv[] = {Name, nullptr};
    static QGuiApplication App(Argc, Argv);
    MaskFPUExceptions();
    RegisterClusteringTool();
    // The first font use loads fontconfig's caches once; do it before any input is measured.
    TScene Warm;
    Warm.Chart->Render(32, 24);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    const std::string_view Text(reinterpret_cast<const char*>(Data), Size);
    FuzzChartAndTool(Text);
    FuzzAlgorithms(Text);
    return 0;
}
