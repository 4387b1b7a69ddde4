// Opening a node of the cluster tree whose children are made as it opens: a k-means cluster
// of many points, then painting the tree.
#include <QApplication>
#include <QImage>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "chart/tree/VornTree.h"

using namespace vorn;

namespace {

void BM_OpenANodeOfManyPoints(benchmark::State& State)
{
    const int n = static_cast<int>(State.range(0));
    for (auto _ : State) {
        TTree tree(nullptr);
        tree.OnFillChildren = [n](TTreeNodeShape* Node) {
            for (int i = 0; i < n; ++i)
                Node->AddChildNode("0: 1.23 4.56");
        };
        TTreeNodeShape* root = tree.AddRootNode("200000: 1.10 3.89");
        root->SetChildrenPending(true);
        const auto t0 = std::chrono::steady_clock::now();
        root->SetExpanded(true);
        benchmark::DoNotOptimize(tree.Render(261, 400));
        State.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    State.SetItemsProcessed(State.iterations() * n);
}
BENCHMARK(BM_OpenANodeOfManyPoints)
    ->Arg(10000)
    ->Arg(200000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
