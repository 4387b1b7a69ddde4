// Opening a node of the cluster tree whose children are made as it opens: a k-means cluster
// of many points, then painting the tree.
#include <QApplication>
#include <QImage>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "chart/tree/VornTree.h"
#include "platform/core/SysUtils.h"

using namespace vorn;

namespace {

// A point's text as the window writes it ("0: 1.23 4.56"), from its coordinates.
std::string PointText(int I)
{
    return IntToStr(0) + ": " + FormatFloat("#.00", (I % 9973) * 0.0005) + " " +
           FormatFloat("#.00", (I % 7919) * 0.0006);
}

// Each child's text made as the child is made (1), or when it is first shown (2), as the
// window does; 0 is one fixed text for every child.
void BM_OpenANodeOfManyPoints(benchmark::State& State)
{
    const int n = static_cast<int>(State.range(0));
    const int texts = static_cast<int>(State.range(1));
    for (auto _ : State) {
        TTree tree(nullptr);
        tree.OnFillChildren = [n, texts](TTreeNodeShape* Node) {
            for (int i = 0; i < n; ++i) {
                if (texts == 0) {
                    Node->AddChildNode("0: 1.23 4.56");
                } else if (texts == 1) {
                    Node->AddChildNode(PointText(i));
                } else {
                    Node->AddChildNode(std::string())->SetTextPending(true);
                }
            }
        };
        // Some number of the node's own, as the window formats its point.
        tree.OnNodeText = [](const TTreeNodeShape* Node) {
            return PointText(static_cast<int>(reinterpret_cast<std::uintptr_t>(Node) / 64 % 99991));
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
    ->ArgsProduct({{10000, 200000, 1000000}, {0, 1, 2}})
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
