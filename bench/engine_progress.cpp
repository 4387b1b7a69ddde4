// What the progress callback costs: the same runs through the session without one, with one
// that only answers "go on", the check the engine makes at each pass, merge or cluster.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "engine/VornClusteringSession.h"
#include "platform/core/System.h"

using namespace vorn;

namespace {

std::vector<double> Rows(int N)
{
    RandSeed(11);
    std::vector<double> rows(static_cast<std::size_t>(N) * 2);
    for (double& v : rows)
        v = Random(100000) * 0.00005;
    return rows;
}

bool GoOn(void* Calls, std::int64_t, std::int64_t)
{
    ++*static_cast<std::int64_t*>(Calls);
    return true;
}

void BM_RunWithProgress(benchmark::State& State)
{
    const int n = static_cast<int>(State.range(0));
    const auto method = static_cast<TClusteringMethod>(State.range(1));
    const bool callback = State.range(2) != 0;
    const std::vector<double> rows = Rows(n);
    TClusteringSession s;
    s.SetPoints(rows.data(), static_cast<std::size_t>(n), 2);
    s.SetMethod(method);
    s.SetMaxIterations(30);
    std::int64_t calls = 0;
    if (callback)
        s.SetProgress({&GoOn, &calls});
    for (auto _ : State) {
        RandSeed(3);
        benchmark::DoNotOptimize(s.Execute());
    }
    State.counters["calls"] = static_cast<double>(calls) / static_cast<double>(State.iterations());
    State.SetLabel(callback ? "with a callback" : "without");
}
BENCHMARK(BM_RunWithProgress)
    ->ArgsProduct({{200000}, {cmKMeans}, {0, 1}})
    ->ArgsProduct({{4000}, {cmHierarchical}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
