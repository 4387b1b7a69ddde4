// What the progress callback costs: the same runs through the session without one, with one
// that only answers "go on", the check the engine makes at each pass, merge or cluster. And
// how soon a cancel takes effect in the hierarchical linkages over all points: the longest
// stretch between two checks of a whole run, and the time from a stop asked a quarter of the
// way through a run to the run's end.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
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

// Runs S for State, without a callback or with one that only answers "go on".
void TimeRuns(benchmark::State& State, TClusteringSession& S, bool Callback, std::string Label)
{
    std::int64_t calls = 0;
    if (Callback)
        S.SetProgress({&GoOn, &calls});
    for (auto _ : State) {
        RandSeed(3);
        benchmark::DoNotOptimize(S.Execute());
    }
    State.counters["calls"] = static_cast<double>(calls) / static_cast<double>(State.iterations());
    State.SetLabel(Label + (Callback ? "with a callback" : "without"));
}

void BM_RunWithProgress(benchmark::State& State)
{
    const int n = static_cast<int>(State.range(0));
    const std::vector<double> rows = Rows(n);
    TClusteringSession s;
    s.SetPoints(rows.data(), static_cast<std::size_t>(n), 2);
    s.SetMethod(static_cast<TClusteringMethod>(State.range(1)));
    s.SetMaxIterations(30);
    TimeRuns(State, s, State.range(2) != 0, "");
}
BENCHMARK(BM_RunWithProgress)
    ->ArgsProduct({{200000}, {cmKMeans}, {0, 1}})
    ->ArgsProduct({{4000}, {cmHierarchical}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// Hierarchical clustering of Rows under Linkage measured between all points.
void AllPoints(TClusteringSession& S, const std::vector<double>& Rows, TLinkageMethod Linkage)
{
    S.SetPoints(Rows.data(), Rows.size() / 2, 2);
    S.SetMethod(cmHierarchical);
    S.SetLinkage(Linkage);
    S.Hierarchical().SetLinkagePoints(lpAll);
}

void BM_AllPointsWithProgress(benchmark::State& State)
{
    const auto linkage = static_cast<TLinkageMethod>(State.range(1));
    const std::vector<double> rows = Rows(static_cast<int>(State.range(0)));
    TClusteringSession s;
    AllPoints(s, rows, linkage);
    TimeRuns(State, s, State.range(2) != 0, std::string(LinkageMethodInfo.Names[linkage]) + " ");
}
BENCHMARK(BM_AllPointsWithProgress)
    ->ArgsProduct({{5000},
                   {lmSingle, lmComplete, lmAverage, lmWeighted, lmWard, lmCentroid, lmMedian},
                   {0, 1}})
    ->Unit(benchmark::kMillisecond);

using TClock = std::chrono::steady_clock;

double Milliseconds(TClock::duration D)
{
    return std::chrono::duration<double, std::milli>(D).count();
}

// Goes on until StopAt; keeps the longest time between two calls.
struct TGapWatch {
    TClock::time_point Last;
    TClock::time_point StopAt = TClock::time_point::max();
    TClock::duration Longest{};

    static bool Step(void* Self, std::int64_t, std::int64_t)
    {
        auto* w = static_cast<TGapWatch*>(Self);
        const TClock::time_point now = TClock::now();
        w->Longest = std::max(w->Longest, now - w->Last);
        w->Last = now;
        return now < w->StopAt;
    }
};

// One whole run (its longest stretch without a check, the start and the tree after the last
// merge included), then one stopped a quarter of the way (the first run's time, which may
// include the triangle's first page faults): the manual time is the cancel's latency.
void BM_AllPointsCancel(benchmark::State& State)
{
    const auto linkage = static_cast<TLinkageMethod>(State.range(1));
    const std::vector<double> rows = Rows(static_cast<int>(State.range(0)));
    TClusteringSession s;
    AllPoints(s, rows, linkage);
    double run = 0, gap = 0, worst = 0;
    for (auto _ : State) {
        TGapWatch whole;
        s.SetProgress({&TGapWatch::Step, &whole});
        const TClock::time_point t0 = TClock::now();
        whole.Last = t0;
        s.Execute();
        const TClock::time_point t1 = TClock::now();
        run = Milliseconds(t1 - t0);
        gap = std::max(gap, Milliseconds(std::max(whole.Longest, t1 - whole.Last)));

        TGapWatch part;
        part.Last = TClock::now();
        part.StopAt = part.Last + (t1 - t0) / 4;
        s.SetProgress({&TGapWatch::Step, &part});
        bool cancelled = false;
        try {
            s.Execute();
        } catch (const EClusteringCancelled&) {
            cancelled = true;
        }
        const double latency = Milliseconds(TClock::now() - part.StopAt);
        worst = std::max(worst, latency);
        State.SetIterationTime(latency / 1000);
        if (!cancelled)
            State.SkipWithError("the run ended before the stop");
    }
    State.counters["run_ms"] = run;
    State.counters["max_gap_ms"] = gap;
    State.counters["cancel_ms"] = worst;
    State.SetLabel(LinkageMethodInfo.Names[linkage]);
}
// The triangle's linkages at 10,000 points (0.4 GB of Doubles), the others at 20,000.
BENCHMARK(BM_AllPointsCancel)
    ->ArgsProduct({{20000}, {lmSingle, lmWard, lmCentroid, lmMedian}})
    ->ArgsProduct({{10000}, {lmComplete, lmAverage, lmWeighted}})
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
