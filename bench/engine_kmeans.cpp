// K-means with 5 clusters on the example's random data: time per run and per pass.
#include "bench/engine_BenchSupport.h"

namespace vorn::bench {
namespace {

void KMeansRun(benchmark::State& State)
{
    const int n = static_cast<int>(State.range(0));
    TArrayProvider provider(ExamplePoints(n));
    TKMeansClustering kmeans(&provider);
    kmeans.SetNumClusters(5);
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
BENCHMARK(KMeansRun)->Arg(10000)->Arg(100000)->Arg(1000000)->UseRealTime()->Unit(
    benchmark::kMillisecond);

// One pass alone (MaxIterations 1): seeding, every point joins a cluster, centres.
void KMeansFirstPass(benchmark::State& State)
{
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
    State.counters["distances"] =
        benchmark::Counter(static_cast<double>(provider.Distances - before),
                           benchmark::Counter::kAvgIterations);
    State.counters["DaviesBouldin"] = indices.DaviesBouldin;
    State.counters["Dunn"] = indices.Dunn;
}
BENCHMARK(KMeansIndices)
    ->Arg(2000)
    ->Arg(10000)
    ->Arg(50000)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vorn::bench

BENCHMARK_MAIN();
