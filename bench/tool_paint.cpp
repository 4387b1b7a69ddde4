// Painting a chart of many clustered points on one core: the series' pointers, the clusters'
// bounds and markers, as the window repaints after a zoom, a scroll or a tree click.
#include <QGuiApplication>
#include <QImage>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "chart/chart/VornChart.h"
#include "chart/series/VornSeries.h"
#include "platform/core/System.h"
#include "tool/VornClusteringTool.h"

using namespace vorn;

namespace {

// A chart of N random points in a few blobs, clustered once by k-means (few passes: the
// picture, not the clustering, is measured).
struct TPaintBench {
    explicit TPaintBench(int N)
    {
        RandSeed(7);
        std::vector<std::pair<double, double>> points(static_cast<std::size_t>(N));
        for (auto& p : points) {
            const int blob = Random(5);
            p = {blob * 2 + Random(10000) * 0.0003, (blob % 3) + Random(10000) * 0.0002};
        }
        // In ascending X, as the window adds random points (the series keeps them so).
        std::stable_sort(points.begin(), points.end(),
                         [](const auto& A, const auto& B) { return A.first < B.first; });
        Series = std::make_unique<TPointSeries>(nullptr);
        Series->BeginBatch();
        for (const auto& p : points)
            Series->AddPoint(p.first, p.second);
        Series->EndBatch();
        Chart.SetView3D(false);
        Chart.AddSeries(Series.get());
        Tool = std::make_unique<TClusteringTool>(nullptr);
        Tool->SetParentChart(&Chart);
        Tool->SetSeries(Series.get());
        Tool->KMeans()->SetMaxIterations(3);
        Tool->Execute();
    }
    ~TPaintBench() { Tool.reset(); }
    TChart Chart{nullptr};
    std::unique_ptr<TPointSeries> Series;
    std::unique_ptr<TClusteringTool> Tool;
};

void BM_PaintChart(benchmark::State& State)
{
    TPaintBench b(static_cast<int>(State.range(0)));
    b.Tool->SetShowBounds(State.range(1) != 0);
    b.Tool->Centroids()->SetVisible(State.range(1) != 0);
    QImage image(800, 600, QImage::Format_RGB32);
    b.Chart.SetBounds(800, 600);
    for (auto _ : State)
        b.Chart.PaintTo(image);
    State.SetLabel(State.range(1) ? "with bounds and centroids" : "points only");
    State.SetItemsProcessed(State.iterations() * State.range(0));
}
BENCHMARK(BM_PaintChart)
    ->ArgsProduct({{1000, 10000, 100000, 1000000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    MaskFPUExceptions();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
