#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "tests/engine/EngineTestSupport.h"

namespace vorn {
namespace {

using test::TVectorProvider;

// A node that counts its own destruction.
struct TCountedNode : TCluster {
    static inline int Alive = 0;
    explicit TCountedNode(bool AOwnsData) : TCluster(AOwnsData) { ++Alive; }
    ~TCountedNode() override { --Alive; }
};

TEST(Cluster, FreesItsSubtreeAndOwnedRecordsButNeverPointRecords)
{
    TVectorProvider provider = TVectorProvider::Line({1, 2, 3, 4});
    {
        // Depth three: root, cluster, cluster, leaves.
        TCluster root(true);
        root.SetData(provider.NewData(nullptr));
        auto* outer = new TCountedNode(true);
        outer->SetData(provider.NewData(nullptr));
        root.Add(outer);
        auto* inner = new TCountedNode(true);
        inner->SetData(provider.NewData(provider.PointData(0)));
        outer->Add(inner);
        for (int i = 0; i < 4; ++i) {
            auto* leaf = new TCountedNode(false);
            leaf->SetData(provider.PointData(i));
            (i < 2 ? inner : outer)->Add(leaf);
        }
        EXPECT_EQ(TCountedNode::Alive, 6);
        root.Clear();
        EXPECT_EQ(TCountedNode::Alive, 0);
        ASSERT_NE(root.Data(), nullptr); // clearing keeps the node's own record
        EXPECT_EQ(root.Data()->Index, -1);
        EXPECT_EQ(root.Count(), 0);

        root.AddCluster(provider.NewData(nullptr), true)->AddCluster(provider.PointData(3), false);
    } // the root and everything below go; ASan reports any leak or wrong free
    EXPECT_EQ(provider.Points()[3].X, 4); // the point records live on

    // Freed through its base class, a node still frees its children.
    TFastSlots<TCluster*>* node = new TCluster(false);
    node->Add(new TCountedNode(false));
    delete node;
    EXPECT_EQ(TCountedNode::Alive, 0);
}

// A chain of merges as deep as a million points (each node a leaf and the rest of the chain)
// goes without a stack frame per level, and every node and owned record with it.
TEST(Cluster, FreesAChainFarDeeperThanTheStack)
{
    TVectorProvider provider = TVectorProvider::Line({1});
    {
        TCluster root(true);
        TCluster* node = &root;
        for (int depth = 0; depth < 1'000'000; ++depth) {
            auto* leaf = new TCountedNode(false);
            leaf->SetData(provider.PointData(0));
            node->Add(leaf);
            auto* next = new TCountedNode(true);
            next->SetData(provider.NewData(nullptr));
            node->Add(next);
            node = next;
        }
        EXPECT_EQ(TCountedNode::Alive, 2'000'000);
    }
    EXPECT_EQ(TCountedNode::Alive, 0);
}

TEST(Cluster, AddClusterAppendsANodeWithTheGivenRecord)
{
    TVectorProvider provider = TVectorProvider::Line({5});
    TCluster root(false);
    TCluster* leaf = root.AddCluster(provider.PointData(0), false);
    ASSERT_EQ(root.Count(), 1);
    EXPECT_EQ(root.Clusters(0), leaf);
    EXPECT_EQ(leaf->Data(), provider.PointData(0));
    EXPECT_FALSE(leaf->OwnsData());
    EXPECT_FALSE(leaf->Unclustered());
    EXPECT_FALSE(TBaseClustering::IsUnclustered(leaf));
    leaf->SetUnclustered(true);
    EXPECT_TRUE(TBaseClustering::IsUnclustered(leaf));
}

TEST(Provider, NewDataAndCalcCenter)
{
    TVectorProvider provider({{1, 2, 7, 0}, {3, 4, 9, 0}});
    std::unique_ptr<TClusterPoint> blank(provider.NewData(nullptr));
    EXPECT_EQ(blank->X, 0);
    EXPECT_EQ(blank->Y, 0);
    EXPECT_EQ(blank->Z, 0);
    EXPECT_EQ(blank->Index, -1);
    std::unique_ptr<TClusterPoint> copy(provider.NewData(provider.PointData(1)));
    EXPECT_EQ(copy->X, 3);
    EXPECT_EQ(copy->Y, 4);
    EXPECT_EQ(copy->Z, 9);
    EXPECT_EQ(copy->Index, -1);

    TCluster cluster(true);
    cluster.SetData(provider.NewData(provider.PointData(1))); // whatever it held before
    provider.CalcCenter(&cluster);
    EXPECT_EQ(cluster.Data()->X, 0);
    EXPECT_EQ(cluster.Data()->Y, 0);
    EXPECT_EQ(cluster.Data()->Z, 0);
    cluster.AddCluster(provider.PointData(0), false);
    cluster.AddCluster(provider.PointData(1), false);
    provider.CalcCenter(&cluster);
    EXPECT_EQ(cluster.Data()->X, 2);
    EXPECT_EQ(cluster.Data()->Y, 3);
    EXPECT_EQ(cluster.Data()->Z, 8);
    EXPECT_EQ(cluster.Data()->Index, -1);
}

TEST(Provider, CalcCenterTakesOfferedSumsOnlyForTheirClusterAndCount)
{
    TVectorProvider provider({{1, 2, 7, 0}, {3, 4, 9, 0}});
    TCluster a(true), b(true);
    a.SetData(provider.NewData(nullptr));
    b.SetData(provider.NewData(nullptr));
    for (TCluster* c : {&a, &b}) {
        c->AddCluster(provider.PointData(0), false);
        c->AddCluster(provider.PointData(1), false);
    }
    {
        const TChildSumsOffer offer(&a, 2, {10, 20, 30});
        provider.CalcCenter(&a); // the offered sums, halved
        provider.CalcCenter(&b); // no offer for b: its children
        EXPECT_EQ(a.Data()->X, 5);
        EXPECT_EQ(a.Data()->Z, 15);
        EXPECT_EQ(b.Data()->X, 2);
        {
            // An inner offer for b; a's stays, and a count that is not a's any more is not
            // taken.
            const TChildSumsOffer inner(&b, 2, {2, 2, 2});
            provider.CalcCenter(&b);
            EXPECT_EQ(b.Data()->X, 1);
            a.AddCluster(provider.PointData(0), false);
            provider.CalcCenter(&a);
            EXPECT_EQ(a.Data()->X, 5.0 / 3);
            a.Free(2);
        }
        provider.CalcCenter(&b);
        EXPECT_EQ(b.Data()->X, 2);
    }
    provider.CalcCenter(&a); // the offer has gone with its scope
    EXPECT_EQ(a.Data()->X, 2);
    EXPECT_EQ(a.Data()->Index, -1);
}

// The base's batch forms ask PointDistance pair by pair, in order and with the arguments in
// the form's order; the pair form stops at the shorter span.
TEST(Provider, BatchFormsAskThePairsInOrder)
{
    struct TRecording : TClusterProvider {
        std::vector<std::pair<int, int>> Asked;
        std::vector<TClusterPoint> Points{{0, 0, 0, 0}, {3, 4, 0, 1}, {6, 8, 0, 2}, {0, 1, 0, 3}};
        float PointDistance(PClusterPoint A, PClusterPoint B) override
        {
            Asked.emplace_back(A->Index, B->Index);
            return static_cast<float>(10 * A->Index + B->Index);
        }
        PClusterPoint PointData(int Index) override { return &Points[Index]; }
        int PointCount() override { return static_cast<int>(Points.size()); }
    } provider;
    const std::vector<PClusterPoint> a{provider.PointData(2), provider.PointData(0),
                                       provider.PointData(3)};
    const std::vector<PClusterPoint> b{provider.PointData(1), provider.PointData(1),
                                       provider.PointData(2), provider.PointData(0)};
    std::vector<float> result(4, -1.0f);
    provider.PointDistancePairs(a, b, result.data());
    EXPECT_EQ(provider.Asked, (std::vector<std::pair<int, int>>{{2, 1}, {0, 1}, {3, 2}}));
    EXPECT_EQ(result, (std::vector<float>{21, 1, 32, -1}));

    provider.Asked.clear();
    provider.PointDistancePairs(b, a, result.data());
    EXPECT_EQ(provider.Asked, (std::vector<std::pair<int, int>>{{1, 2}, {1, 0}, {2, 3}}));
    provider.Asked.clear();
    provider.PointDistancePairs({}, b, result.data());
    EXPECT_TRUE(provider.Asked.empty());
}

} // namespace
} // namespace vorn
