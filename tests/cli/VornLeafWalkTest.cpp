// The front-end's walk over a result tree meets the leaves that the engine's walk meets, in
// the same order.
#include <gtest/gtest.h>

#include <vector>

#include "engine/VornLeafWalk.h"

namespace {

using namespace vorn;

std::vector<const TCluster*> Walked(const TCluster* Node)
{
    std::vector<const TCluster*> seen;
    WalkLeaves(Node, [&](const TCluster* Leaf) { seen.push_back(Leaf); });
    return seen;
}

std::vector<const TCluster*> EngineWalked(const TCluster* Node)
{
    std::vector<const TCluster*> seen;
    ForEachLeaf(Node, [&](const TCluster* Leaf) { seen.push_back(Leaf); });
    return seen;
}

TEST(LeafWalk, MeetsTheLeavesInTheEngineOrder)
{
    // root: leaf, (leaf, (leaf, leaf), empty inner node), deep chain, leaf.
    TCluster root(false);
    root.AddCluster(nullptr, false);
    TCluster* mixed = root.AddCluster(nullptr, false);
    mixed->AddCluster(nullptr, false);
    TCluster* pair = mixed->AddCluster(nullptr, false);
    pair->AddCluster(nullptr, false);
    pair->AddCluster(nullptr, false);
    mixed->AddCluster(nullptr, false);
    TCluster* chain = root.AddCluster(nullptr, false);
    for (int i = 0; i < 1000; ++i)
        chain = chain->AddCluster(nullptr, false);
    root.AddCluster(nullptr, false);

    const auto seen = Walked(&root);
    EXPECT_EQ(seen.size(), 7u);
    EXPECT_EQ(seen, EngineWalked(&root));
    EXPECT_EQ(seen[5], chain);
}

TEST(LeafWalk, ANodeWithoutChildrenIsItsOwnLeafAndNullHasNone)
{
    TCluster alone(false);
    EXPECT_EQ(Walked(&alone), std::vector<const TCluster*>{&alone});
    EXPECT_TRUE(Walked(nullptr).empty());
}

} // namespace
