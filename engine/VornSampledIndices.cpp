#include "engine/VornSampledIndices.h"

#include <algorithm>
#include <memory>
#include <numeric>
#include <random>
#include <vector>

namespace vorn {

TClusterIndices SampledIndices(TClusterProvider* Provider, const TCluster* Root, int Size,
                               std::uint32_t Seed, const TClusteringProgress* Progress,
                               int& Sampled)
{
    // Each top-level cluster's points, in leaf order; a cluster that is a lone point stays
    // whole (it has no members to sample).
    std::vector<std::vector<PClusterPoint>> members(static_cast<std::size_t>(Root->Count()));
    std::size_t total = 0;
    for (int i = 0; i < Root->Count(); ++i) {
        const TCluster* c = Root->Clusters(i);
        if (c->Count() == 0)
            continue;
        ForEachLeaf(c, [&](const TCluster* Leaf) { members[i].push_back(Leaf->Data()); });
        total += members[i].size();
    }
    if (Size <= 0 || total <= static_cast<std::size_t>(Size)) {
        Sampled = static_cast<int>(total);
        return TBaseClustering::CalcIndices(Provider, Root, Progress);
    }
    // Size distinct positions among all points (a partial shuffle), kept in their order.
    std::vector<std::uint32_t> order(total);
    std::iota(order.begin(), order.end(), 0u);
    std::mt19937 gen(Seed);
    for (std::size_t k = 0; k < static_cast<std::size_t>(Size); ++k) {
        std::uniform_int_distribution<std::size_t> pick(k, total - 1);
        std::swap(order[k], order[pick(gen)]);
    }
    order.resize(static_cast<std::size_t>(Size));
    std::sort(order.begin(), order.end());

    TCluster sample(false);
    std::size_t first = 0; // position of cluster i's first point among all
    auto next = order.begin();
    for (int i = 0; i < Root->Count(); ++i) {
        const TCluster* c = Root->Clusters(i);
        if (c->Count() == 0) {
            sample.AddCluster(c->Data(), false);
            continue;
        }
        TCluster* node = sample.AddCluster(Provider->NewData(c->Data()), true);
        node->SetUnclustered(c->Unclustered());
        const std::size_t end = first + members[i].size();
        for (; next != order.end() && *next < end; ++next)
            node->AddCluster(members[i][*next - first], false);
        first = end;
    }
    Sampled = Size;
    return TBaseClustering::CalcIndices(Provider, &sample, Progress);
}

} // namespace vorn
