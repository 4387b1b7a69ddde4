#include <gtest/gtest.h>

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

} // namespace
} // namespace vorn
