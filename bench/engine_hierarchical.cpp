// Hierarchical clustering down to 5 clusters on the example's random data, every linkage.
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/engine_BenchSupport.h"

namespace vorn::bench {

void Run(benchmark::State& State, bool Triangle)
{
    ResetPeakMemory();
    const int n = static_cast<int>(State.range(0));
    const auto linkage = static_cast<TLinkageMethod>(State.range(1));
    TArrayProvider provider(ExamplePoints(n));
    THierarchicalClustering h(&provider);
    h.SetNumClusters(5);
    h.SetLinkage(linkage);
    if (Triangle)
        h.SetTrianglePoints(1 << 30); // where it fits
    for (auto _ : State)
        h.Execute();
    State.SetLabel(LinkageMethodInfo.Names[linkage]);
    State.counters["triangle_MB"] =
        static_cast<double>(n) * (n - 1) / 2 * sizeof(float) / (1024.0 * 1024.0);
    State.counters["peak_MB"] = PeakMegabytes();
}

// The run's own choice of form (without the triangle).
void Hierarchical(benchmark::State& State)
{
    Run(State, false);
}

// With the triangle of distances wherever it fits in memory.
void HierarchicalTriangle(benchmark::State& State)
{
    Run(State, true);
}

BENCHMARK(Hierarchical)
    ->ArgsProduct({{2000, 5000}, {lmNone, lmSingle, lmComplete, lmAverage, lmWard}})
    ->Unit(benchmark::kMillisecond);

BENCHMARK(HierarchicalTriangle)
    ->ArgsProduct({{2000, 5000}, {lmNone, lmSingle, lmComplete, lmAverage, lmWard}})
    ->Unit(benchmark::kMillisecond);

} // namespace vorn::bench

// n = 10,000, 20,000 and 100,000 (10,000 and 20,000 with the triangle) run only with
// VORN_BENCH_LARGE=1, once each.
int main(int argc, char** argv)
{
    const char* large = std::getenv("VORN_BENCH_LARGE");
    if (large != nullptr && std::string(large) == "1") {
        const std::vector<long> linkages{vorn::lmNone, vorn::lmSingle, vorn::lmComplete,
                                         vorn::lmAverage, vorn::lmWard};
        benchmark::RegisterBenchmark("Hierarchical", vorn::bench::Hierarchical)
            ->ArgsProduct({{10000, 20000, 100000}, linkages})
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("HierarchicalTriangle", vorn::bench::HierarchicalTriangle)
            ->ArgsProduct({{10000, 20000}, linkages})
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
