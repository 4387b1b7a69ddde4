// The window while "Execute !" works: the longest wait of its event loop (the largest gap
// between two ticks of a 10 ms timer) during k-means on 1,000,000 points and hierarchical
// clustering on 20,000, and how soon a cancelled run's thread ends.
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "chart/chart/VornStartup.h"
#include "chart/tree/VornTree.h"
#include "engine/VornCluster.h"
#include "engine/VornClusteringSession.h"
#include "example/BackgroundWork.h"
#include "example/ExampleUnits.h"
#include "example/MainForm.h"
#include "platform/core/System.h"
#include "tool/VornClusteringTool.h"

using namespace vorn;

namespace {

// Runs the event loop until Done, ticking a 10 ms timer; the longest gap between ticks.
template <class F> double LongestGap(F&& Done)
{
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0, longest = 0;
    QTimer tick;
    tick.setInterval(10);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    tick.start();
    while (!Done())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    longest = std::max(longest, clock.elapsed() - last);
    return static_cast<double>(longest);
}

// The window with N random points and the method chosen, "Execute !" pressed; the longest
// gap of the event loop until the result arrives.
void BM_WindowEventLoopDuringARun(benchmark::State& State)
{
    const int n = static_cast<int>(State.range(0));
    const auto method = static_cast<TClusteringMethod>(State.range(1));
    TForm1 form;
    form.findChild<QLineEdit*>("ERandom")->setText(QString::number(n));
    form.LoadRandomData();
    form.ClusteringTool1->SetMethod(method);
    form.ClusteringTool1->KMeans()->SetMaxIterations(20);
    QApplication::processEvents();
    double worst = 0;
    for (auto _ : State) {
        form.ClusteringTool1->Clear();
        form.findChild<QPushButton*>("Button4")->click();
        // Until the clustering's result is in the tool (the indices may still be working).
        const double gap = LongestGap(
            [&] { return form.ClusteringTool1->CurrentRoot()->Count() > 0 || !form.Working(); });
        worst = std::max(worst, gap);
        form.CancelWork(); // the indices of a million points are not measured here
    }
    State.counters["longest_gap_ms"] = worst;
    State.SetLabel(method == cmKMeans ? "k-means" : "hierarchical");
}
BENCHMARK(BM_WindowEventLoopDuringARun)
    ->Args({1000000, cmKMeans})
    ->Args({20000, cmHierarchical})
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

// A run stopped while it works: the time from Cancel to the end of its thread. Range 2 is a
// hierarchical linkage measured between all points (lmNone: the engine's own).
void BM_CancelTakesEffect(benchmark::State& State)
{
    const int n = static_cast<int>(State.range(0));
    const auto method = static_cast<TClusteringMethod>(State.range(1));
    const auto allPoints = static_cast<TLinkageMethod>(State.range(2));
    RandSeed(5);
    std::vector<double> rows(static_cast<std::size_t>(n) * 2);
    for (double& v : rows)
        v = Random(100000) * 0.00005;
    double worst = 0;
    for (auto _ : State) {
        TBackgroundWork work;
        bool idle = false;
        work.OnIdle = [&] { idle = true; };
        work.Start([&](TWorkContext& Context) {
            TClusteringSession s;
            s.SetPoints(rows.data(), static_cast<std::size_t>(n), 2);
            s.SetMethod(method);
            s.SetMaxIterations(100000);
            if (allPoints != lmNone) {
                s.SetLinkage(allPoints);
                s.Hierarchical().SetLinkagePoints(lpAll);
            }
            struct TStop {
                static bool Step(void* C, std::int64_t D, std::int64_t T)
                {
                    return static_cast<TWorkContext*>(C)->Report(D, T, "");
                }
            };
            s.SetProgress({&TStop::Step, &Context});
            s.Execute();
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        QElapsedTimer clock;
        clock.start();
        work.Cancel();
        while (!idle)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 1);
        worst = std::max(worst, static_cast<double>(clock.elapsed()));
    }
    State.counters["cancel_ms"] = worst;
}
BENCHMARK(BM_CancelTakesEffect)
    ->Args({1000000, cmKMeans, lmNone})
    ->Args({20000, cmHierarchical, lmNone})
    ->Args({100000, cmHierarchical, lmCentroid})
    ->Args({16000, cmHierarchical, lmComplete})
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

// Closing the window with N random points: after a k-means result (range 1 = 0) or while the
// run works (1): the time the window's destruction takes.
void BM_WindowCloses(benchmark::State& State)
{
    const int n = static_cast<int>(State.range(0));
    const bool running = State.range(1) != 0;
    for (auto _ : State) {
        State.PauseTiming();
        auto form = std::make_unique<TForm1>();
        form->findChild<QLineEdit*>("ERandom")->setText(QString::number(n));
        form->LoadRandomData();
        form->ClusteringTool1->KMeans()->SetMaxIterations(20);
        QApplication::processEvents();
        form->findChild<QPushButton*>("Button4")->click();
        if (running) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        } else {
            LongestGap([&] {
                return form->ClusteringTool1->CurrentRoot()->Count() > 0 || !form->Working();
            });
            form->CancelWork();
            // The largest cluster's points open in the tree, as a user looking at it has them.
            TTreeNodeShape* largest = nullptr;
            for (TTreeNodeShape* root : form->Tree1->Roots())
                if (!largest ||
                    root->Data<TCluster>()->Count() > largest->Data<TCluster>()->Count())
                    largest = root;
            if (largest)
                largest->SetExpanded(true);
            QApplication::processEvents();
        }
        State.ResumeTiming();
        form.reset();
    }
    State.SetLabel(running ? "during a run" : "after a result");
}
BENCHMARK(BM_WindowCloses)
    ->Args({1000000, 0})
    ->Args({1000000, 1})
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    TVornStartup startup(ExampleUnits());
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
