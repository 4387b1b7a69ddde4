// Hierarchical clustering with the linkages over all points, down to 5 clusters, on the
// example's random data (Linkage), and the merge history alone (History). One case per
// process gives its own peak memory:
//     engine_linkages --benchmark_filter='^Linkage/20000/2$'
// The sizes come from VORN_LINKAGE_SIZES (comma separated, default 2000,5000).
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

#include "bench/engine_BenchSupport.h"

namespace vorn::bench {

// This process's own peak resident memory in MB (VmHWM). Unlike getrusage's maximum it does
// not start from the parent's size when a large process (the peer script) starts the benchmark.
double HighWaterMegabytes()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return PeakMegabytes();
}

void Linkage(benchmark::State& State)
{
    const int n = static_cast<int>(State.range(0));
    const auto linkage = static_cast<TLinkageMethod>(State.range(1));
    TArrayProvider provider(ExamplePoints(n));
    THierarchicalClustering h(&provider);
    h.SetNumClusters(5);
    h.SetLinkage(linkage);
    h.SetLinkagePoints(lpAll);
    const double before = HighWaterMegabytes();
    for (auto _ : State)
        h.Execute();
    State.SetLabel(LinkageMethodInfo.Names[linkage]);
    State.counters["peak_MB"] = HighWaterMegabytes();
    // What the run added to the process's peak (the points and the tree included).
    State.counters["working_MB"] = HighWaterMegabytes() - before;
}

// The merge history alone (what a linkage-matrix peer computes), without the tree.
void History(benchmark::State& State)
{
    const int n = static_cast<int>(State.range(0));
    const auto linkage = static_cast<TLinkageMethod>(State.range(1));
    TArrayProvider provider(ExamplePoints(n));
    std::vector<PClusterPoint> records;
    for (int i = 0; i < n; ++i)
        records.push_back(provider.PointData(i));
    const double before = HighWaterMegabytes();
    for (auto _ : State)
        benchmark::DoNotOptimize(PointLinkage(provider, records, linkage, 2));
    State.SetLabel(LinkageMethodInfo.Names[linkage]);
    State.counters["peak_MB"] = HighWaterMegabytes();
    State.counters["working_MB"] = HighWaterMegabytes() - before;
}

} // namespace vorn::bench

int main(int argc, char** argv)
{
    using TRun = void (*)(benchmark::State&);
    const std::pair<const char*, TRun> runs[] = {{"Linkage", vorn::bench::Linkage},
                                                 {"History", vorn::bench::History}};
    const char* sizes = std::getenv("VORN_LINKAGE_SIZES");
    std::stringstream list(sizes != nullptr ? sizes : "2000,5000");
    for (std::string item; std::getline(list, item, ',');) {
        const long n = std::stol(item);
        for (const vorn::TLinkageMethod m :
             {vorn::lmSingle, vorn::lmComplete, vorn::lmAverage, vorn::lmWeighted, vorn::lmWard,
              vorn::lmCentroid, vorn::lmMedian})
            for (const auto& [name, run] : runs)
                benchmark::RegisterBenchmark(name, run)
                    ->Args({n, m})
                    ->Iterations(n > 5000 ? 1 : 3)
                    ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
