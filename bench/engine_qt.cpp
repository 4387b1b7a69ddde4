// Quality-threshold clustering (MaxDiameter 1.0, MinCount 1) on the example's random data,
// beside its floor: the n² distances and the n sorts of the neighbour lists alone.
#include <algorithm>

#include "bench/engine_BenchSupport.h"

namespace vorn::bench {
namespace {

void QTClustering(benchmark::State& State)
{
    ResetPeakMemory();
    const int n = static_cast<int>(State.range(0));
    TArrayProvider provider(ExamplePoints(n));
    TQTClustering qt(&provider);
    qt.SetMaxDiameter(1.0);
    qt.SetMinCount(1);
    for (auto _ : State)
        qt.Execute();
    State.counters["clusters"] = qt.Root()->Count();
    State.counters["peak_MB"] = PeakMegabytes();
}
BENCHMARK(QTClustering)->Arg(2000)->Arg(5000)->Unit(benchmark::kMillisecond);

// The floor of the goal: the upper triangle of distances and n sorted lists of n entries
// (std::sort), with nothing else, on one thread (compare with OMP_NUM_THREADS=1).
void DistancesAndSorts(benchmark::State& State)
{
    const int n = static_cast<int>(State.range(0));
    TArrayProvider provider(ExamplePoints(n));
    std::vector<float> table(static_cast<std::size_t>(n) * n);
    std::vector<TDistanceEntry> list(static_cast<std::size_t>(n));
    std::vector<PClusterPoint> records(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        records[i] = provider.PointData(i);
    for (auto _ : State) {
        // The distances through the same batch form as the run, one thread.
        for (int i = 0; i + 1 < n; ++i)
            provider.PointDistances(records[i],
                                    {records.data() + i + 1, static_cast<std::size_t>(n - i - 1)},
                                    table.data() + static_cast<std::size_t>(i) * n + i + 1);
        for (int a = 0; a < n; ++a) {
            for (int i = 0; i < n; ++i)
                list[i] = {i, i < a   ? table[static_cast<std::size_t>(i) * n + a]
                              : i > a ? table[static_cast<std::size_t>(a) * n + i]
                                      : VornNoDistance};
            std::sort(list.begin(), list.end(),
                      [](auto x, auto y) { return x.Distance < y.Distance; });
        }
        benchmark::DoNotOptimize(list.data());
    }
}
BENCHMARK(DistancesAndSorts)->Arg(2000)->Arg(5000)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vorn::bench

BENCHMARK_MAIN();
