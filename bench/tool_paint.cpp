// Painting a chart of many clustered points on one core: the series' pointers, the clusters'
// bounds and markers, as the window repaints after a zoom, a scroll or a tree click.
#include <QGuiApplication>
#include <QImage>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "chart/chart/VornChart.h"
#include "chart/chart/VornViewFit.h"
#include "chart/panel/VornView3D.h"
#include "chart/series/VornSeries.h"
#include "platform/core/System.h"
#include "tool/VornClusteringTool.h"

using namespace vorn;

namespace {

// A chart of N random points in a few blobs, clustered once by k-means (few passes: the
// picture, not the clustering, is measured). In 3D the points get a depth and the chart the
// window's 3D view: perspective, rotated, the box fitted to the chart.
struct TPaintBench {
    TPaintBench(int N, bool Is3D)
    {
        RandSeed(7);
        struct TXYZ {
            double X, Y, Z;
        };
        std::vector<TXYZ> points(static_cast<std::size_t>(N));
        for (auto& p : points) {
            const int blob = Random(5);
            p = {blob * 2 + Random(10000) * 0.0003, (blob % 3) + Random(10000) * 0.0002,
                 (blob % 2) + Random(10000) * 0.0001};
        }
        if (Is3D) {
            auto s = std::make_unique<TPoint3DSeries>(nullptr);
            s->BeginBatch();
            for (const auto& p : points)
                s->AddPoint3D(p.X, p.Y, p.Z);
            s->EndBatch();
            Series = std::move(s);
            Chart.SetView3D(true);
            Chart.SetChart3DPercent(55);
            Chart.View3DOptions().SetOrthogonal(false);
        } else {
            // In ascending X, as the window adds random points (the series keeps them so).
            std::stable_sort(points.begin(), points.end(),
                             [](const auto& A, const auto& B) { return A.X < B.X; });
            auto s = std::make_unique<TPointSeries>(nullptr);
            s->BeginBatch();
            for (const auto& p : points)
                s->AddPoint(p.X, p.Y);
            s->EndBatch();
            Series = std::move(s);
            Chart.SetView3D(false);
        }
        Chart.AddSeries(Series.get());
        Tool = std::make_unique<TClusteringTool>(nullptr);
        Tool->SetParentChart(&Chart);
        Tool->SetSeries(Series.get());
        Tool->KMeans()->SetMaxIterations(3);
        Tool->Execute();
        Chart.SetBounds(800, 600);
        if (Is3D)
            FitView3D(Chart);
    }
    ~TPaintBench() { Tool.reset(); }
    TChart Chart{nullptr};
    std::unique_ptr<TChartSeries> Series;
    std::unique_ptr<TClusteringTool> Tool;
};

void PaintChart(benchmark::State& State, bool Is3D)
{
    TPaintBench b(static_cast<int>(State.range(0)), Is3D);
    b.Tool->SetShowBounds(State.range(1) != 0);
    b.Tool->Centroids()->SetVisible(State.range(1) != 0);
    if (State.range(2) != 0)
        b.Chart.SetCanvas(std::make_unique<TGDIPlusCanvas>());
    QImage image(800, 600, QImage::Format_RGB32);
    b.Chart.PaintTo(image); // the first painting in 3D sorts the points by depth
    for (auto _ : State)
        b.Chart.PaintTo(image);
    State.SetLabel(std::string(State.range(1) ? "with bounds and centroids" : "points only") +
                   (State.range(2) ? ", smooth canvas" : ""));
    State.SetItemsProcessed(State.iterations() * State.range(0));
}

void BM_PaintChart(benchmark::State& State)
{
    PaintChart(State, false);
}
BENCHMARK(BM_PaintChart)
    ->ArgsProduct({{1000, 10000, 100000, 1000000}, {0, 1}, {0}})
    ->Unit(benchmark::kMillisecond);

// The window's 3D chart: a box per point, on the plain canvas and on the smooth one the
// window paints with.
void BM_PaintChart3D(benchmark::State& State)
{
    PaintChart(State, true);
}
BENCHMARK(BM_PaintChart3D)
    ->ArgsProduct({{1000, 10000, 100000, 1000000}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// The first painting after the depths changed (a new cloud, or the switch to 3D): the points
// are put in their painting order again.
void BM_FirstPaint3D(benchmark::State& State)
{
    TPaintBench b(static_cast<int>(State.range(0)), true);
    auto& series = static_cast<TPoint3DSeries&>(*b.Series);
    QImage image(800, 600, QImage::Format_RGB32);
    for (auto _ : State) {
        series.ZValues().SetValue(0, series.ZValues()[0]);
        b.Chart.PaintTo(image);
    }
    State.SetItemsProcessed(State.iterations() * State.range(0));
}
BENCHMARK(BM_FirstPaint3D)->Arg(1000000)->Unit(benchmark::kMillisecond);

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
