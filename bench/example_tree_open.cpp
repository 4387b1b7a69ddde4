// Opening a node of the cluster tree whose children are made as it opens: a k-means cluster
// of many points, then painting the tree.
#include <QApplication>
#include <QImage>

#include <malloc.h>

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

// Fills Tree's root with n children as it opens: every child with one fixed text (0), with its
// point's text made as it is made (1) or when it is first shown (2, what the window does).
TTreeNodeShape* AddManyPointsRoot(TTree& Tree, int N, int Texts)
{
    Tree.OnFillChildren = [N, Texts](TTreeNodeShape* Node) {
        for (int i = 0; i < N; ++i) {
            if (Texts == 0) {
                Node->AddChildNode("0: 1.23 4.56");
            } else if (Texts == 1) {
                Node->AddChildNode(PointText(i));
            } else {
                Node->AddChildNode(std::string())->SetTextPending(true);
            }
        }
    };
    // Some number of the node's own, as the window formats its point.
    Tree.OnNodeText = [](const TTreeNodeShape* Node) {
        return PointText(static_cast<int>(reinterpret_cast<std::uintptr_t>(Node) / 64 % 99991));
    };
    TTreeNodeShape* root = Tree.AddRootNode("200000: 1.10 3.89");
    root->SetChildrenPending(true);
    return root;
}

// Opening and the first painting. The memory of one iteration goes back to the system before
// the next, so each pays for first touching its pages, as a window opening such a node for the
// first time does.
void BM_OpenANodeOfManyPoints(benchmark::State& State)
{
    const int n = static_cast<int>(State.range(0));
    const int texts = static_cast<int>(State.range(1));
    for (auto _ : State) {
        {
            TTree tree(nullptr);
            TTreeNodeShape* root = AddManyPointsRoot(tree, n, texts);
            const auto t0 = std::chrono::steady_clock::now();
            root->SetExpanded(true);
            benchmark::DoNotOptimize(tree.Render(261, 400));
            State.SetIterationTime(
                std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        }
        malloc_trim(0);
    }
    State.SetItemsProcessed(State.iterations() * n);
}
BENCHMARK(BM_OpenANodeOfManyPoints)
    ->ArgsProduct({{10000, 200000, 1000000}, {0, 1, 2}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// A repaint of the open node scrolled to a child in the middle, a page further each time.
void BM_ScrollANodeOfManyPoints(benchmark::State& State)
{
    const int n = static_cast<int>(State.range(0));
    TTree tree(nullptr);
    TTreeNodeShape* root = AddManyPointsRoot(tree, n, 2);
    root->SetExpanded(true);
    tree.Render(261, 400);
    int child = n / 2;
    for (auto _ : State) {
        child = child + 30 < n ? child + 30 : n / 2;
        tree.ScrollIntoView(*root->Children()[static_cast<std::size_t>(child)]);
        benchmark::DoNotOptimize(tree.Render(261, 400));
    }
}
BENCHMARK(BM_ScrollANodeOfManyPoints)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);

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
