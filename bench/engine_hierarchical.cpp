// Hierarchical clustering down to 5 clusters on the example's random data, every linkage.
#include <cstdlib>
#include <string>

#include "bench/engine_BenchSupport.h"

namespace vorn::bench {

void Hierarchical(benchmark::State& State)
{
    ResetPeakMemory();
    const int n = static_cast<int>(State.range(0));
    const auto linkage = static_cast<TLinkageMethod>(State.range(1));
    TArrayProvider provider(ExamplePoints(n));
    THierarchicalClustering h(&provider);
    h.SetNumClusters(5);
    h.SetLinkage(linkage);
    for (auto _ : State)
        h.Execute();
    State.SetLabel(LinkageMethodInfo.Names[linkage]);
    State.counters["triangle_MB"] =
        static_cast<double>(n) * (n - 1) / 2 * sizeof(float) / (1024.0 * 1024.0);
    State.counters["peak_MB"] = PeakMegabytes();
}
BENCHMARK(Hierarchical)
    ->ArgsProduct({{2000}, {lmNone, lmSingle, lmComplete, lmAverage, lmWard}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(Hierarchical)
    ->ArgsProduct({{5000}, {lmNone, lmSingle, lmComplete, lmAverage, lmWard}})
    ->Unit(benchmark::kMillisecond);

} // namespace vorn::bench

// n = 10,000 and 20,000 (1.5 GB of triangle) run only with VORN_BENCH_LARGE=1.
int main(int argc, char** argv)
{
    const char* large = std::getenv("VORN_BENCH_LARGE");
    if (large != nullptr && std::string(large) == "1")
        benchmark::RegisterBenchmark("Hierarchical", vorn::bench::Hierarchical)
            ->ArgsProduct(
                {{10000, 20000},
                 {vorn::lmNone, vorn::lmSingle, vorn::lmComplete, vorn::lmAverage, vorn::lmWard}})
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
