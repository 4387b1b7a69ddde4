// K-means on the example's random data: time per run and per pass.
#include <memory>

#include "bench/engine_BenchSupport.h"
#include "engine/VornClusterScores.h"

namespace vorn::bench {
namespace {

void KMeansRun(benchmark::State& State)
{
    ResetPeakMemory();
    const int n = static_cast<int>(State.range(0));
    TArrayProvider provider(ExamplePoints(n));
    TKMeansClustering kmeans(&provider);
    kmeans.SetNumClusters(static_cast<int>(State.range(1)));
    long long passes = 0;
    for (auto _ : State) {
        RandSeed(7); // the same seeds every run
        kmeans.Execute();
        passes += kmeans.Passes();
    }
    State.counters["passes"] =
        benchmark::Counter(static_cast<double>(passes), benchmark::Counter::kAvgIterations);
    // Seconds per pass (the run's time over its passes).
    State.counters["per_pass"] = benchmark::Counter(
        static_cast<double>(passes), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    State.counters["clusters"] = kmeans.Root()->Count();
    State.counters["peak_MB"] = PeakMegabytes();
}
// KMeansRun/n/k: n points, k clusters.
BENCHMARK(KMeansRun)
    ->ArgsProduct({{10000, 100000, 1000000}, {3, 5, 10, 50}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The same runs keeping each cluster's points as a list of positions, without a leaf node
// per point (LeavesOnDemand, as the batch front-end's reports run): the passes alone, the
// leaves never made.
void KMeansRunLeavesOnDemand(benchmark::State& State)
{
    ResetPeakMemory();
    const int n = static_cast<int>(State.range(0));
    TArrayProvider provider(ExamplePoints(n));
    TKMeansClustering kmeans(&provider);
    kmeans.SetNumClusters(static_cast<int>(State.range(1)));
    kmeans.SetLeavesOnDemand(true);
    long long passes = 0;
    for (auto _ : State) {
        RandSeed(7);
        kmeans.Execute();
        passes += kmeans.Passes();
    }
    State.counters["passes"] =
        benchmark::Counter(static_cast<double>(passes), benchmark::Counter::kAvgIterations);
    State.counters["per_pass"] = benchmark::Counter(
        static_cast<double>(passes), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    State.counters["clusters"] = kmeans.Root()->Count();
    State.counters["peak_MB"] = PeakMegabytes();
}
BENCHMARK(KMeansRunLeavesOnDemand)
    ->ArgsProduct({{100000, 1000000}, {3, 10, 50}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The nearest-centre part of a pass alone: every point's nearest of k centres (the points
// a run seeds after RandSeed(7)) through the pass's own rule, in slices of 8192 points that
// run on every core unless OMP_NUM_THREADS=1; nothing settled. Beside KMeansRun's time per
// pass it shows the share that runs in parallel and how far it scales. Each slice has a
// provider of its own, as the rule's call makes a record in the provider it is given.
void KMeansNearest(benchmark::State& State)
{
    const int n = static_cast<int>(State.range(0));
    const int k = static_cast<int>(State.range(1));
    const std::vector<TClusterPoint> points = ExamplePoints(n);
    RandSeed(7);
    std::vector<TClusterPoint> centres;
    for (int c = 0; c < k; ++c)
        centres.push_back(points[static_cast<std::size_t>(Random(n))]);
    std::vector<PClusterPoint> centreRecords;
    for (TClusterPoint& c : centres)
        centreRecords.push_back(&c);
    constexpr int slice = 8192;
    struct TSlice {
        std::unique_ptr<TArrayProvider> Provider;
        std::vector<PClusterPoint> Records;
        std::vector<int> Nearest;
    };
    std::vector<TSlice> slices;
    for (int first = 0; first < n; first += slice) {
        const auto end = points.begin() + std::min(n, first + slice);
        TSlice s{std::make_unique<TArrayProvider>(
                     std::vector<TClusterPoint>(points.begin() + first, end)),
                 {},
                 {}};
        for (int p = 0; p < s.Provider->PointCount(); ++p)
            s.Records.push_back(s.Provider->PointData(p));
        s.Nearest.resize(s.Records.size());
        slices.push_back(std::move(s));
    }
    const int count = static_cast<int>(slices.size());
    for (auto _ : State) {
#pragma omp parallel for schedule(dynamic)
        for (int s = 0; s < count; ++s) {
            TSlice& part = slices[static_cast<std::size_t>(s)];
            TKMeansClustering::NearestCentres(part.Provider.get(), part.Records, centreRecords,
                                              part.Nearest.data());
        }
        benchmark::DoNotOptimize(slices.data());
    }
}
BENCHMARK(KMeansNearest)
    ->ArgsProduct({{100000, 1000000}, {3, 10, 50}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// One pass alone (MaxIterations 1): seeding, every point joins a cluster, centres.
void KMeansFirstPass(benchmark::State& State)
{
    ResetPeakMemory();
    const int n = static_cast<int>(State.range(0));
    TArrayProvider provider(ExamplePoints(n));
    TKMeansClustering kmeans(&provider);
    kmeans.SetNumClusters(5);
    kmeans.SetMaxIterations(1);
    for (auto _ : State) {
        RandSeed(7);
        kmeans.Execute();
    }
    State.counters["peak_MB"] = PeakMegabytes();
}
BENCHMARK(KMeansFirstPass)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The quality indices of a k-means result: every pair of members of two clusters (both
// orders) and of one cluster, n² less half the sum of the squared cluster sizes: about 0.9 n²
// distances for these five clusters (the distances counter).
void KMeansIndices(benchmark::State& State)
{
    const int n = static_cast<int>(State.range(0));
    TCountingProvider provider(ExamplePoints(n));
    TKMeansClustering kmeans(&provider);
    RandSeed(7);
    kmeans.Execute();
    TClusterIndices indices;
    const long long before = provider.Distances;
    for (auto _ : State)
        indices = TBaseClustering::CalcIndices(&provider, kmeans.Root());
    State.counters["distances"] = benchmark::Counter(
        static_cast<double>(provider.Distances - before), benchmark::Counter::kAvgIterations);
    State.counters["DaviesBouldin"] = indices.DaviesBouldin;
    State.counters["Dunn"] = indices.Dunn;
}
BENCHMARK(KMeansIndices)
    ->Arg(2000)
    ->Arg(10000)
    ->Arg(50000)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The silhouette of the same result (every pair of points once on one thread, from both
// sides on several), and the three scores together as the front-end asks for them (one pass:
// the silhouette's sums taken from the indices' distances).
void KMeansSilhouette(benchmark::State& State)
{
    const int n = static_cast<int>(State.range(0));
    TArrayProvider provider(ExamplePoints(n));
    TKMeansClustering kmeans(&provider);
    RandSeed(7);
    kmeans.Execute();
    const TRowClusters rows = FindRowClusters(kmeans.Root(), n);
    double silhouette = 0;
    for (auto _ : State)
        silhouette = Silhouette(provider, rows, kmeans.Root()->Count());
    State.counters["silhouette"] = silhouette;
}
BENCHMARK(KMeansSilhouette)
    ->Arg(2000)
    ->Arg(10000)
    ->Arg(50000)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void KMeansScores(benchmark::State& State)
{
    const int n = static_cast<int>(State.range(0));
    TArrayProvider provider(ExamplePoints(n));
    TKMeansClustering kmeans(&provider);
    RandSeed(7);
    kmeans.Execute();
    for (auto _ : State) {
        const TRowClusters rows = FindRowClusters(kmeans.Root(), n);
        benchmark::DoNotOptimize(IndicesAndSilhouette(provider, kmeans.Root(), rows));
    }
}
BENCHMARK(KMeansScores)->Arg(50000)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vorn::bench

BENCHMARK_MAIN();
