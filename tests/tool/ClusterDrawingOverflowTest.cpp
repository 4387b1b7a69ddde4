// Clusters of data so small that an axis scale is infinite sit at the far end of the screen
// range; their markers and boxes must still be placed without overflowing int.
#include <gtest/gtest.h>

#include <climits>

#include "chart/panel/VornView3D.h"
#include "platform/core/System.h"
#include "tool/ToolFixture.h"

namespace vorn {
namespace {

// Subnormal coordinates: the span of each axis is so small that its scale overflows, so every
// value above the minimum lands at the far position.
constexpr double Tiny = 1e-323;

class ClusterDrawingOverflowTest : public ::testing::Test, public ToolFixture {
protected:
    ClusterDrawingOverflowTest()
    {
        Chart->SetView3D(true);
        Chart->View3DOptions().SetOrthogonal(false);
        Chart->View3DOptions().SetPerspective(90);
        Chart->SetChart3DPercent(100);
        Tool->Centers()->SetVisible(true);
        Tool->Centroids()->SetVisible(true);
        // Every distance is 0 as a float: two of the three points merge, by position.
        Tool->SetMethod(cmHierarchical);
        Tool->Hierarchical()->SetNumClusters(2);
    }
};

TEST_F(ClusterDrawingOverflowTest, BoxAndMarkersOfAFarClusterIn3D)
{
    Fill({{-Tiny, -Tiny, -Tiny}, {0, 0, 0}, {0, 0, 0}});
    Tool->SetSeries(Series3D.get());
    const TCluster* Root = Tool->Execute();
    ASSERT_EQ(Root->Count(), 2);
    Chart->Render(400, 300);
    // The cluster ranges are floats, in which every coordinate is 0, above the axis minimum:
    // each box lies at the far depth, and so does the centroid marker, with no sum that
    // wrapped around.
    TClusteringTool::TClusterRange R;
    ASSERT_TRUE(Tool->ClusterRange(Root->Clusters(1), R));
    ASSERT_EQ(R.MinZ, R.MaxZ);
    const int FarDepth = Chart->DepthAxis().ValueToScreen(R.MaxZ);
    EXPECT_GT(FarDepth, 1000000);
    EXPECT_EQ(Tool->Centroids()->PointerZ(), FarDepth);
}

TEST_F(ClusterDrawingOverflowTest, SubnormalAndHugeDataPaintInEveryView)
{
    const std::vector<TXYZ> Data[] = {
        {{1e-310, 0, 0}, {-1e-310, 1e-323, 0}},
        {{0, 0, 0}, {Tiny, Tiny, Tiny}, {Tiny, -Tiny, Tiny}, {-Tiny, Tiny, 0}},
        {{1e308, -1e308, 1e308}, {-1e308, 1e308, -1e308}, {0, 0, 0}},
    };
    for (const auto& Points : Data) {
        for (const bool Orthogonal : {false, true}) {
            for (TChartSeries* Series : {static_cast<TChartSeries*>(Series2D.get()),
                                         static_cast<TChartSeries*>(Series3D.get())}) {
                SCOPED_TRACE(Points.size());
                Chart->View3DOptions().SetOrthogonal(Orthogonal);
                Fill(Points);
                Tool->SetSeries(Series);
                for (const TClusteringMethod Method : {cmKMeans, cmHierarchical}) {
                    Tool->SetMethod(Method);
                    RandSeed(3);
                    Tool->Execute();
                    EXPECT_FALSE(Chart->Render(200, 150).isNull());
                }
            }
        }
    }
}

TEST_F(ClusterDrawingOverflowTest, MarkersOfTheLargestSizeAndOffsetPaint)
{
    // Stored settings may give a marker any positive size and its shadow and emboss any offset.
    for (TSeriesPointer* Marker : {Tool->Centers(), Tool->Centroids()}) {
        Marker->SetSize(INT_MAX);
        Marker->Shadow().SetVisible(true);
        Marker->Shadow().SetSize(INT_MAX);
        Marker->Emboss().SetVisible(true);
        Marker->Emboss().SetSize(INT_MIN);
    }
    Fill(FiveGroups());
    for (const bool Orthogonal : {false, true}) {
        for (TChartSeries* Series : {static_cast<TChartSeries*>(Series2D.get()),
                                     static_cast<TChartSeries*>(Series3D.get())}) {
            Chart->View3DOptions().SetOrthogonal(Orthogonal);
            Tool->SetSeries(Series);
            RandSeed(3);
            Tool->Execute();
            EXPECT_FALSE(Chart->Render(200, 150).isNull());
        }
    }
}

} // namespace
} // namespace vorn
