// Statistics of one node: covariance, correlation and the sum of squares about its centre.
#include <gtest/gtest.h>

#include <cmath>

#include "tool/ToolFixture.h"

namespace vorn {
namespace {

class ClusterStats : public ::testing::Test, public ToolFixture {
protected:
    // One cluster node over all points of the series, its centre computed.
    std::unique_ptr<TCluster> NodeOver(const std::vector<TXYZ>& Points, bool ThreeD = false)
    {
        Fill(Points);
        Tool->SetSeries(ThreeD ? static_cast<TChartSeries*>(Series3D.get()) : Series2D.get());
        Tool->Clear(); // the points were replaced: the cache must be read again
        TSeriesProvider& p = *Tool->Provider();
        p.PointCount();
        auto node = std::make_unique<TCluster>(true);
        node->SetData(p.NewData(nullptr));
        for (int i = 0; i < static_cast<int>(Points.size()); ++i)
            node->AddCluster(p.PointData(i), false);
        p.CalcCenter(node.get());
        return node;
    }
    TClusterStats Stats(const TCluster* Node)
    {
        TClusterStats s;
        Tool->CalcStats(Node, s);
        return s;
    }
};

TEST_F(ClusterStats, CovarianceAndCorrelationExamples)
{
    struct Case {
        const char* Name;
        std::vector<TXYZ> Points;
        double Covariance, Correlation;
    };
    const std::vector<Case> cases = {
        {"rising pair", {{1, 2, 0}, {3, 4, 0}}, 2, 1},
        {"uncorrelated", {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}}, 0, 0},
        {"constant Y", {{1, 5, 0}, {2, 5, 0}, {3, 5, 0}}, 0, 1},
        {"falling line", {{0, 0, 0}, {1, -1, 0}, {2, -2, 0}}, -2, -1},
        // Constant coordinates that are not integral leave rounding noise in the sums.
        {"one point", {{0.38, 2.85, 0}}, 0, 1},
        {"constant non-integral X", {{0.38, 1, 0}, {0.38, 2.5, 0}, {0.38, -3.7, 0}}, 0, 1},
        {"constant non-integral Y", {{0.1, 2.85, 0}, {0.7, 2.85, 0}, {1.3, 2.85, 0}}, 0, 1},
    };
    for (const auto& c : cases) {
        const auto node = NodeOver(c.Points);
        const TClusterStats s = Stats(node.get());
        EXPECT_NEAR(s.Covariance, c.Covariance, 1e-12) << c.Name;
        EXPECT_NEAR(s.Correlation, c.Correlation, 1e-12) << c.Name;
    }
}

TEST_F(ClusterStats, CorrelationStaysWithinItsRange)
{
    // Nearly collinear points with fractions: the quotient may round beyond 1.
    const auto node = NodeOver({{0.1, 0.3, 0}, {0.2, 0.6, 0}, {0.3, 0.9, 0}, {0.7, 2.1, 0}});
    const TClusterStats s = Stats(node.get());
    EXPECT_LE(s.Correlation, 1.0);
    EXPECT_NEAR(s.Correlation, 1.0, 1e-12);
    const auto falling = NodeOver({{0.1, -0.3, 0}, {0.2, -0.6, 0}, {0.3, -0.9, 0}});
    EXPECT_GE(Stats(falling.get()).Correlation, -1.0);
}

TEST_F(ClusterStats, SumSquaresAboutTheCentreUnderTheMetric)
{
    const auto node = NodeOver({{0, 0, 0}, {4, 0, 0}}); // centre (2, 0)
    EXPECT_DOUBLE_EQ(Stats(node.get()).SumSquares, 8);
    Tool->SetDistance(dmSquaredEuclidean);
    EXPECT_DOUBLE_EQ(Stats(node.get()).SumSquares, 32);
    Tool->SetDistance(dmEuclidean);
    // A leaf gives zeros.
    const TClusterStats leaf = Stats(node->Clusters(0));
    EXPECT_EQ(leaf.Covariance, 0);
    EXPECT_EQ(leaf.Correlation, 0);
    EXPECT_EQ(leaf.SumSquares, 0);
}

TEST_F(ClusterStats, NestedClustersCountEveryPointOnceAndZIsIgnored)
{
    const std::vector<TXYZ> pts = {{1, 2, 9}, {3, 4, -9}, {5, 5, 3}, {6, 9, 0}};
    const auto flat = NodeOver(pts);
    const TClusterStats expected = Stats(flat.get());
    TClusterPoint centre = *flat->Data();

    // The same points in a tree of depth three, over the 3D series.
    NodeOver(pts, true);
    TSeriesProvider& p = *Tool->Provider();
    TCluster root(true);
    root.SetData(p.NewData(&centre));
    root.Data()->Z = 0; // the 2D figure's reference
    TCluster* a = root.AddCluster(p.NewData(nullptr), true);
    TCluster* inner = a->AddCluster(p.NewData(nullptr), true);
    inner->AddCluster(p.PointData(0), false);
    inner->AddCluster(p.PointData(1), false);
    a->AddCluster(p.PointData(2), false);
    root.AddCluster(p.PointData(3), false);
    const TClusterStats s = Stats(&root);
    EXPECT_DOUBLE_EQ(s.Covariance, expected.Covariance);
    EXPECT_DOUBLE_EQ(s.Correlation, expected.Correlation);
    EXPECT_GT(s.SumSquares, expected.SumSquares); // Z now enters the distances
}

} // namespace
} // namespace vorn
