// What the tool draws to explain its clusters: the clipping to the plot area, the markers'
// contrast outline, the legend and its place, the picked cluster's outline in 3D.
#include <gtest/gtest.h>

#include <algorithm>

#include "chart/canvas/VornCanvas.h"
#include "chart/panel/VornView3D.h"
#include "tool/ToolFixture.h"

namespace vorn {
namespace {

// The size of each painted image. The pixel scans below use it as their bounds, so it has to match
// what Paint renders.
constexpr int W = 400, H = 300;

class ClusterOverlay : public ::testing::Test, public ToolFixture {
protected:
    // Both series get the same points, but the tool works on the one that suits the view. The
    // ASSERT inside ends only this helper: when it fails, the calling test still runs on.
    void Run(const std::vector<TXYZ>& Points, int Clusters, bool ThreeD)
    {
        Fill(Points);
        Chart->SetView3D(ThreeD);
        // The cast gives both arms of the conditional the base pointer type.
        Tool->SetSeries(ThreeD ? static_cast<TChartSeries*>(Series3D.get()) : Series2D.get());
        // Hierarchical: the same clusters whatever the generator's state.
        Tool->SetMethod(cmHierarchical);
        Tool->Hierarchical()->SetNumClusters(Clusters);
        ASSERT_EQ(Tool->Execute()->Count(), Clusters);
    }
    // In RGB32 each pixel reads back with full alpha, as qRgb gives it, so whole pixel values can
    // be compared with ==.
    QImage Paint() { return Chart->Render(W, H).convertToFormat(QImage::Format_RGB32); }
};

TEST_F(ClusterOverlay, EverythingTheToolDrawsStaysInsideThePlotAreaOfAZoomedChart)
{
    Run(FiveGroups(), 5, false);
    Tool->Centers()->SetVisible(true);
    Tool->Centroids()->SetVisible(true);
    Tool->SetShowLabels(true);
    Tool->SetShowLegend(true);
    Tool->SetColorEach(false);
    // Zoomed so that the second group straddles the lower left corner of the axes.
    Chart->BottomAxis().SetMinMax(10.05, 25);
    // The second group has coordinates 10 and 10.1, so a minimum of 10.05 cuts between its points
    // on both axes. The group at 20 is wholly in range; those at 0, 30 and 40 are outside.
    Chart->LeftAxis().SetMinMax(10.05, 25);
    // The picture without the tool is taken after the axes are set, so the two paintings differ
    // only by what the tool draws.
    Tool->SetActive(false);
    const QImage plain = Paint();
    Tool->SetActive(true);
    const QImage drawn = Paint();
    const TRect r = Chart->ChartRect();
    int changed = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if (plain.pixel(x, y) != drawn.pixel(x, y)) {
                ++changed;
                // Right and Bottom are exclusive. ASSERT stops at the first stray pixel instead of
                // reporting each one.
                ASSERT_TRUE(x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom)
                    << "drawn at " << x << "," << y;
            }
    // Without this the test would also pass if the tool drew nothing.
    EXPECT_GT(changed, 0);
}

TEST_F(ClusterOverlay, MarkersHaveAContrastOutline)
{
    Run({{0, 0, 0}, {10, 0, 0}, {5, 10, 0}}, 1, false);
    // With the bounds off, none of their lines can be mistaken for the marker's outline.
    Tool->SetShowBounds(false);
    Tool->SetColorEach(false);
    Tool->Centers()->SetVisible(true);
    const QImage image = Paint();
    TClusterPoint c;
    Tool->ClusterData(Tool->CurrentRoot()->Clusters(0), c);
    const int x = Series2D->XValueToScreen(c.X), y = Series2D->YValueToScreen(c.Y);
    EXPECT_EQ(image.pixel(x, y), qRgb(255, 0, 0));
    // A dark ring round the red disc on the white wall, on every side, and the wall beyond.
    const int size = Tool->Centers()->HorizSize();
    // Looks at three pixels outwards, which leaves room for rounding. To the right these are size
    // - 1, size and size + 1 from the centre. Disc and wall both have a high red value, so one
    // below 80 can only be the outline.
    auto darkNear = [&](int X, int Y, int DX, int DY) {
        for (int k = 0; k < 3; ++k)
            if (qRed(image.pixel(X + k * DX, Y + k * DY)) < 80)
                return true;
        return false;
    };
    EXPECT_TRUE(darkNear(x + size - 1, y, 1, 0));
    EXPECT_TRUE(darkNear(x - size, y, -1, 0));
    EXPECT_TRUE(darkNear(x, y + size - 1, 0, 1));
    EXPECT_TRUE(darkNear(x, y - size, 0, -1));
    EXPECT_GT(qRed(image.pixel(x + size + 4, y)), 100);
}

TEST_F(ClusterOverlay, LegendListsEachClusterAndGoesWhereItHidesTheFewestPoints)
{
    // A grid over all but the lower left quarter, which is left free.
    std::vector<TXYZ> pts;
    // 121 grid places less the 25 with x and y both below 5 leave 96 points.
    for (int x = 0; x <= 10; ++x)
        for (int y = 0; y <= 10; ++y)
            if (x >= 5 || y >= 5)
                pts.push_back({double(x), double(y), 0});
    Run(pts, 2, false);
    Tool->SetShowLegend(true);
    const QImage image = Paint();
    const TRect legend = Tool->LegendRect();
    const TRect area = Chart->ChartRect();
    EXPECT_LT(legend.Left, (area.Left + area.Right) / 2);
    // Screen Y grows downwards, so a larger Top means the lower half.
    EXPECT_GT(legend.Top, (area.Top + area.Bottom) / 2);
    for (int i = 0; i < Series2D->PointCount(); ++i) {
        const int x = Series2D->XScreenPos(i), y = Series2D->YScreenPos(i);
        // Only a point's centre has to be clear of the legend.
        EXPECT_FALSE(x >= legend.Left && x < legend.Right && y >= legend.Top && y < legend.Bottom)
            << "point " << i << " under the legend";
    }
    // Each line: the cluster's colour, number and size.
    const TCluster* root = Tool->CurrentRoot();
    int total = 0;
    for (int i = 0; i < root->Count(); ++i) {
        std::vector<int> leaves;
        LeafIndices(root->Clusters(i), leaves);
        total += static_cast<int>(leaves.size());
        EXPECT_EQ(TClusteringTool::LegendText(root, i),
                  "Cluster " + std::to_string(i) + " (" + std::to_string(leaves.size()) + ")");
    }
    // The sizes add up to the point count, so the legend lines leave no point out.
    EXPECT_EQ(total, Series2D->PointCount());
    const TColor first = Chart->ClusterColor(0);
    bool swatch = false;
    // A TColor holds red in its lowest byte, then green, then blue. The search covers the legend's
    // first 20 columns and ends at the first match.
    for (int y = legend.Top; y < legend.Bottom && !swatch; ++y)
        for (int x = legend.Left; x < legend.Left + 20 && !swatch; ++x)
            swatch = image.pixel(x, y) == qRgb(first & 0xFF, (first >> 8) & 0xFF, first >> 16);
    EXPECT_TRUE(swatch);
}

TEST_F(ClusterOverlay, UnplacedPointsHaveTheirOwnLegendLine)
{
    // The first three points are at most about 0.14 apart, within the diameter of 0.5. The fourth
    // is alone, fewer than the minimum count of 2, so it goes to the last node as unplaced.
    Fill({{0, 0, 0}, {0.1, 0, 0}, {0, 0.1, 0}, {5, 5, 0}});
    Tool->SetSeries(Series2D.get());
    Tool->SetMethod(cmQT);
    Tool->QTClustering()->SetMaxDiameter(0.5);
    Tool->QTClustering()->SetMinCount(2);
    const TCluster* root = Tool->Execute();
    ASSERT_EQ(root->Count(), 2);
    EXPECT_EQ(TClusteringTool::LegendText(root, 0), "Cluster 0 (3)");
    EXPECT_EQ(TClusteringTool::LegendText(root, 1), "Unplaced (1)");
    EXPECT_EQ(Series2D->StoredColor(3), UnplacedPointColor);
}

TEST_F(ClusterOverlay, PickedClusterIsOutlinedAtItsPointsProjectedPlaces)
{
    Run(FiveGroups(), 5, true);
    Chart->View3DOptions().SetOrthogonal(false);
    Chart->View3DOptions().SetRotation(330);
    Chart->View3DOptions().SetElevation(340);
    // A group away from the middle one, which sits at the centre of the rotation.
    const TCluster* picked = nullptr;
    // The groups start at x = 0, 10, 20, 30 and 40, so only the first passes the test below 5. One
    // leaf is enough to tell, as each cluster is taken to be a whole group.
    for (int i = 0; i < Tool->CurrentRoot()->Count() && !picked; ++i) {
        std::vector<int> leaves;
        LeafIndices(Tool->CurrentRoot()->Clusters(i), leaves);
        if (Series3D->XValues()[leaves[0]] < 5)
            picked = Tool->CurrentRoot()->Clusters(i);
    }
    ASSERT_NE(picked, nullptr);
    QImage outlined;
    // The handler runs within Render and holds references to this test's locals, so it is removed
    // before they go out of scope. That also leaves the next painting without the outline.
    Chart->OnAfterDraw = [&](TCustomAxisPanel*) { Tool->OutlineCluster(picked); };
    outlined = Paint();
    Chart->OnAfterDraw = nullptr;
    const QImage plain = Paint();

    TPointArray projected, flat;
    Tool->ProjectedPoints(picked, projected);
    Tool->ClusterPoints(picked, flat);
    const TCanvas3D& canvas = Chart->Canvas();
    std::vector<int> leaves;
    LeafIndices(picked, leaves);
    // Entry k of the projected points belongs to leaf k. This pairing has to be checked before
    // ConvexHull reduces the array to its corners.
    ASSERT_EQ(projected.size(), leaves.size());
    ASSERT_GT(leaves.size(), 1u);
    bool moved = false;
    for (std::size_t k = 0; k < leaves.size(); ++k) {
        const int i = leaves[k];
        const TPoint expected =
            canvas.ProjectPoint(Series3D->XScreenPos(i), Series3D->YScreenPos(i),
                                Chart->DepthAxis().ValueToScreen(Series3D->ZValues()[i]));
        EXPECT_EQ(projected[k].X, expected.X);
        EXPECT_EQ(projected[k].Y, expected.Y);
        moved = moved || projected[k].X != flat[k].X || projected[k].Y != flat[k].Y;
    }
    EXPECT_TRUE(moved); // the flat places are elsewhere in this view
    // The black outline passes through the projected corners of the group.
    TVornCanvas::ConvexHull(projected);
    int dark = 0;
    // A corner counts only if it is dark and differs from the plain picture, so something dark
    // already there is not taken for the outline.
    for (const TPoint& p : projected)
        if (qRed(outlined.pixel(p.X, p.Y)) < 60 &&
            outlined.pixel(p.X, p.Y) != plain.pixel(p.X, p.Y))
            ++dark;
    EXPECT_GE(dark, 1);
}

} // namespace
} // namespace vorn
