// The clustering tool's speed: the metric in the innermost loop, whole runs through the tool,
// colouring, and the drawing of the clusters over a chart.
#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "chart/chart/VornChart.h"
#include "chart/series/VornSeries.h"
#include "platform/core/System.h"
#include "tool/VornClusteringTool.h"

using namespace vorn;

namespace {

// A chart with one series of N random points (as the example draws them) and a tool on it.
struct TBench {
    // Builds the series completely before the chart or the tool sees it, so no benchmark times the
    // filling. Only one of the two branches runs, and each draws its own stream from the same
    // seed.
    explicit TBench(int N, bool ThreeD)
    {
        // Reseeding for each instance gives the same points for the same N and dimension, so runs
        // of different methods compare like with like.
        RandSeed(2024);
        if (ThreeD) {
            auto s = std::make_unique<TPoint3DSeries>(nullptr);
            s->BeginBatch();
            for (int i = 0; i < N; ++i)
                s->AddPoint3D(Random(1000) * 0.005, Random(1000) * 0.005, Random(1000) * 0.005);
            s->EndBatch();
            // The move to the base pointer comes last, because the add calls need the concrete
            // series type.
            Series = std::move(s);
        } else {
            auto s = std::make_unique<TPointSeries>(nullptr);
            s->BeginBatch();
            for (int i = 0; i < N; ++i)
                s->AddPoint(Random(1000) * 0.005, Random(1000) * 0.005);
            s->EndBatch();
            Series = std::move(s);
        }
        Chart.SetView3D(ThreeD);
        Chart.AddSeries(Series.get());
        Tool = std::make_unique<TClusteringTool>(nullptr);
        Tool->SetParentChart(&Chart);
        Tool->SetSeries(Series.get());
    }
    // The tool goes first. The members then die in reverse order of declaration, the series before
    // the chart, so the tool never outlives the two objects it was pointed at.
    ~TBench() { Tool.reset(); }
    TChart Chart{nullptr};
    std::unique_ptr<TChartSeries> Series;
    std::unique_ptr<TClusteringTool> Tool;
};

// All pairs of 1000 points under one metric: the cost of PointDistance itself.
void BM_PointDistance(benchmark::State& State)
{
    const auto method = static_cast<TDistanceMethod>(State.range(0));
    TBench b(1000, State.range(1) != 0);
    TSeriesProvider& p = *b.Tool->Provider();
    p.SetDistanceMethod(method);
    const int n = p.PointCount();
    for (auto _ : State) {
        float sum = 0;
        for (int i = 0; i < n; ++i) {
            const PClusterPoint a = p.PointData(i);
            // Starting at i + 1 visits each unordered pair once: 1000 points give 1000 × 999 / 2 =
            // 499,500 distances per iteration.
            for (int j = i + 1; j < n; ++j)
                sum += p.PointDistance(a, p.PointData(j));
        }
        // Nothing else reads the sum, so without this the optimiser could drop the loop being
        // timed.
        benchmark::DoNotOptimize(sum);
    }
    // The iteration count is 64-bit and stands first, so the whole product is computed in 64 bits.
    // The reported rate is distances per second.
    State.SetItemsProcessed(State.iterations() * n * (n - 1) / 2);
    State.SetLabel(DistanceMethodInfo.Names[method] + (State.range(1) ? " 3D" : " 2D"));
}
BENCHMARK(BM_PointDistance)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// Times Execute alone: the points are built before the loop and ColorEach is off.
void BM_ExecuteKMeans(benchmark::State& State)
{
    TBench b(static_cast<int>(State.range(0)), false);
    b.Tool->SetColorEach(false);
    b.Tool->KMeans()->SetNumClusters(8);
    for (auto _ : State) {
        // Each iteration starts from the same random state, so the average is over equal work.
        RandSeed(7);
        benchmark::DoNotOptimize(b.Tool->Execute());
    }
}
BENCHMARK(BM_ExecuteKMeans)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ExecuteHierarchical(benchmark::State& State)
{
    TBench b(static_cast<int>(State.range(0)), false);
    b.Tool->SetColorEach(false);
    b.Tool->SetMethod(cmHierarchical);
    // A target of one cluster leaves no early stop: joining 1000 points two clusters at a time
    // takes 999 merges.
    b.Tool->Hierarchical()->SetNumClusters(1);
    b.Tool->SetLinkage(static_cast<TLinkageMethod>(State.range(1)));
    for (auto _ : State)
        benchmark::DoNotOptimize(b.Tool->Execute());
    State.SetLabel(LinkageMethodInfo.Names[static_cast<std::size_t>(State.range(1))]);
}
BENCHMARK(BM_ExecuteHierarchical)
    ->ArgsProduct({{1000, 2000}, {lmNone, lmSingle, lmWard}})
    ->Unit(benchmark::kMillisecond);

void BM_ExecuteQT(benchmark::State& State)
{
    TBench b(static_cast<int>(State.range(0)), false);
    b.Tool->SetColorEach(false);
    b.Tool->SetMethod(cmQT);
    // The coordinates run from 0 to 4.995, so this limit is about a tenth of either axis.
    b.Tool->QTClustering()->SetMaxDiameter(0.5);
    for (auto _ : State)
        benchmark::DoNotOptimize(b.Tool->Execute());
}
BENCHMARK(BM_ExecuteQT)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_ColorClusters(benchmark::State& State)
{
    TBench b(static_cast<int>(State.range(0)), false);
    b.Tool->SetColorEach(false);
    // The clusters are made once, outside the timing; the loop then colours the same root again
    // and again.
    b.Tool->Execute();
    for (auto _ : State)
        b.Tool->ColorClusters(b.Tool->CurrentRoot());
    State.SetItemsProcessed(State.iterations() * State.range(0));
}
BENCHMARK(BM_ColorClusters)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// One painting of the chart with the clusters' bounds and markers, 2D and 3D; the painting
// without the tool is the baseline to subtract.
void BM_PaintWithClusters(benchmark::State& State)
{
    const bool threeD = State.range(1) != 0;
    TBench b(static_cast<int>(State.range(0)), threeD);
    // The baseline runs this too, so whatever clustering leaves on the series is painted in both
    // cases and the difference is what the active tool adds.
    b.Tool->Execute();
    b.Tool->Centers()->SetVisible(true);
    b.Tool->Centroids()->SetVisible(true);
    b.Tool->SetActive(State.range(2) != 0);
    QImage image(800, 600, QImage::Format_RGB32);
    // The bounds match the image, so the chart is laid out for exactly the pixels it paints.
    b.Chart.SetBounds(800, 600);
    for (auto _ : State)
        b.Chart.PaintTo(image);
    State.SetLabel(std::string(threeD ? "3D" : "2D") +
                   (State.range(2) ? " with tool" : " baseline"));
}
BENCHMARK(BM_PaintWithClusters)
    ->ArgsProduct({{2000}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Qt reads this variable when the application object is constructed, so it has to be set
    // before that. A value already in the environment wins.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Qt removes the arguments it knows from argc and argv, which leaves the benchmark library to
    // judge only the rest.
    QGuiApplication app(argc, argv);
    MaskFPUExceptions();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
