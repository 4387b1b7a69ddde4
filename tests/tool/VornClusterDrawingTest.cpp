// The tool's drawing over the chart, checked in the painted image.
#include <gtest/gtest.h>

#include <cmath>

#include "chart/canvas/VornCanvas.h"
#include "tool/ToolFixture.h"

namespace vorn {
namespace {

// Paints a small chart off screen with the clustering tool in different states and checks single
// pixels or compares two whole paintings. A test first fills the series and runs the tool, then
// changes what is shown and paints again. Expected positions are not fixed numbers: they come from
// the axes' own conversions and the canvas projection, read after a painting of the same size so
// that they match its layout. The tool, the series and the chart are shared by all steps within a
// test, so a setting stays in force until it is changed.
constexpr int W = 400, H = 300;

// The result has full alpha, as do pixels read from an RGB32 image, so the two can be compared as
// whole values.
QRgb Rgb(int R, int G, int B)
{
    return qRgb(R, G, B);
}

class ClusterDrawing : public ::testing::Test, public ToolFixture {
protected:
    // One k-means cluster over the given points of the 2D or 3D series.
    void OneCluster(const std::vector<TXYZ>& Points, bool ThreeD)
    {
        Fill(Points);
        Chart->SetView3D(ThreeD);
        // The cast gives the conditional the type TChartSeries*, to which the other pointer then
        // converts.
        Tool->SetSeries(ThreeD ? static_cast<TChartSeries*>(Series3D.get()) : Series2D.get());
        Tool->KMeans()->SetNumClusters(1);
        // A fatal assertion leaves only this helper, not the test that called it.
        ASSERT_EQ(Tool->Execute()->Count(), 1);
        // On a new tool the run has coloured the points. Switching ColorEach off resets them, so
        // the points keep their series colour in the paintings.
        Tool->SetColorEach(false);
    }
    QImage Paint() { return Chart->Render(W, H).convertToFormat(QImage::Format_RGB32); }
    TPoint Screen(const TChartSeries& S, int I) const { return {S.XScreenPos(I), S.YScreenPos(I)}; }
    // The pixels that differ between two paintings lie inside R.
    static void ExpectChangesInside(const QImage& A, const QImage& B, const TRect& R)
    {
        // Counting the changes keeps two identical paintings from passing: with nothing changed,
        // no pixel could lie outside R.
        int changed = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                if (A.pixel(x, y) != B.pixel(x, y)) {
                    ++changed;
                    EXPECT_TRUE(x >= R.Left && x <= R.Right && y >= R.Top && y <= R.Bottom)
                        << "changed pixel at " << x << "," << y;
                    // Stops at the first stray pixel instead of reporting thousands. HasFailure
                    // covers the whole test, so an earlier failure also ends the scan at the first
                    // changed pixel.
                    if (HasFailure())
                        return;
                }
        EXPECT_GT(changed, 0);
    }
};

TEST_F(ClusterDrawing, FlatBoundsAreTheHullFilledWhiteAtThreeQuartersTransparency)
{
    // At height 3 the triangle spans X from 1.5 to 8.5, so (5, 3) lies inside it.
    OneCluster({{0, 0, 0}, {10, 0, 0}, {5, 10, 0}, {5, 3, 0}}, false);
    // ShowBounds is the only setting that differs between the two paintings, so each changed pixel
    // belongs to the bounds.
    Tool->SetShowBounds(false);
    const QImage plain = Paint();
    Tool->SetShowBounds(true);
    const QImage bounds = Paint();

    TPointArray hull;
    Tool->ClusterPoints(Tool->CurrentRoot()->Clusters(0), hull);
    ASSERT_EQ(hull.size(), 4u);
    // Reduces the array in place, so the size must be checked before and after.
    TVornCanvas::ConvexHull(hull);
    EXPECT_EQ(hull.size(), 3u); // the inner point is not on the outline
    // The second argument is the last index, not the count. The extent is widened by a pixel on
    // each side below, so an outline straddling the hull's edge still counts as inside.
    TRect r = PointsExtent(hull, static_cast<int>(hull.size()) - 1);
    ExpectChangesInside(plain, bounds, TRect{r.Left - 1, r.Top - 1, r.Right + 1, r.Bottom + 1});

    // Inside the hull: a quarter white fill over three quarters of what was there.
    const TSinglePoint c = Tool->ClusterCentroid(Tool->CurrentRoot()->Clusters(0));
    const int cx = static_cast<int>(std::lrint(c.X)), cy = static_cast<int>(std::lrint(c.Y)) + 8;
    const QRgb before = plain.pixel(cx, cy), after = bounds.pixel(cx, cy);
    // A quarter of 255 rounds to an alpha of 64, which leaves 191 for the background. A channel of
    // 100 gives (19100 + 16320) / 255 = 138 after truncation; the tolerance of 1 allows for other
    // rounding.
    auto blend = [](int v) { return (v * 191 + 255 * 64) / 255; };
    EXPECT_NEAR(qRed(after), blend(qRed(before)), 1);
    EXPECT_NEAR(qGreen(after), blend(qGreen(before)), 1);
    EXPECT_NEAR(qBlue(after), blend(qBlue(before)), 1);

    // The tool's brush colour fills the bounds; transparency 0 makes them opaque.
    Tool->Brush().SetColor(clBlue);
    Tool->SetTransparency(0);
    EXPECT_EQ(Paint().pixel(cx, cy), Rgb(0, 0, 255));
}

TEST_F(ClusterDrawing, MarkersSitAtTheCentreAndTheOutlinesCentroid)
{
    struct Case {
        const char* Name;
        std::vector<TXYZ> Points;
    };
    // The segment and the single point enclose no area, so a centroid formula that divides by the
    // area would fail on them.
    const std::vector<Case> cases = {
        {"triangle", {{0, 0, 0}, {10, 0, 0}, {5, 10, 0}}},
        {"segment", {{0, 0, 0}, {10, 10, 0}}},
        {"single point", {{3, 4, 0}}},
    };
    for (const auto& c : cases) {
        OneCluster(c.Points, false);
        Tool->SetShowBounds(false);
        // Centre and centroid coincide in these cases, at (5, 10/3) for the triangle, so one
        // marker would hide the other if both were shown.
        Tool->Centroids()->SetVisible(true);
        Tool->Centers()->SetVisible(false);
        QImage image = Paint();
        // The outline's centroid is the mean of its corners for these shapes.
        double mx = 0, my = 0;
        const int n = static_cast<int>(c.Points.size());
        for (int i = 0; i < n; ++i) {
            mx += Screen(*Series2D, i).X;
            my += Screen(*Series2D, i).Y;
        }
        // The sums stay in floating point and are rounded once, after the division.
        const int gx = static_cast<int>(std::lrint(mx / n)),
                  gy = static_cast<int>(std::lrint(my / n));
        EXPECT_EQ(image.pixel(gx, gy), Rgb(0, 255, 0)) << c.Name;

        Tool->Centroids()->SetVisible(false);
        Tool->Centers()->SetVisible(true);
        image = Paint();
        TClusterPoint centre;
        Tool->ClusterData(Tool->CurrentRoot()->Clusters(0), centre);
        EXPECT_EQ(
            image.pixel(Series2D->XValueToScreen(centre.X), Series2D->YValueToScreen(centre.Y)),
            Rgb(255, 0, 0))
            << c.Name;
        Tool->Centers()->SetVisible(false);
    }
}

TEST_F(ClusterDrawing, NothingIsDrawnForUnplacedPointsOrByAnInactiveTool)
{
    Fill({{0, 0, 0}, {10, 0, 0}, {5, 10, 0}, {30, 30, 0}});
    Tool->SetSeries(Series2D.get());
    // With colouring on, each run could change the points' colours, and the paintings would differ
    // for a reason other than the tool's drawing.
    Tool->SetColorEach(false);
    Tool->Centers()->SetVisible(true);
    Tool->Centroids()->SetVisible(true);
    Tool->SetMethod(cmQT);
    // The closest two points are 10 apart, far beyond 0.5. The root's one child then holds all
    // four.
    Tool->QTClustering()->SetMaxDiameter(0.5); // no neighbours: everything unclustered
    ASSERT_EQ(Tool->Execute()->Count(), 1);
    ASSERT_TRUE(Tool->CurrentRoot()->Clusters(0)->Unclustered());
    const QImage unplaced = Paint();
    Tool->SetActive(false);
    const QImage inactive = Paint();
    EXPECT_EQ(unplaced, inactive);

    // The same points clustered by k-means are drawn, unless the tool is inactive.
    Tool->SetMethod(cmKMeans);
    Tool->KMeans()->SetNumClusters(1);
    Tool->Execute();
    EXPECT_EQ(Paint(), inactive);
    Tool->SetActive(true);
    EXPECT_NE(Paint(), inactive);
}

TEST_F(ClusterDrawing, ThreeDimensionalClustersAreBoxesWithTheCentroidInTheMiddle)
{
    // The upper limits come from different points: X from the second, Y from the third and Z from
    // the fourth. No single point is the box's far corner.
    OneCluster({{-10, -10, -10}, {-2, -4, -6}, {-6, -1, -3}, {-7, -8, -2}}, true);
    ASSERT_TRUE(Tool->Provider()->Is3D());
    Tool->SetShowBounds(false);
    const QImage plain = Paint();
    Tool->SetShowBounds(true);
    const QImage box = Paint();

    TClusteringTool::TClusterRange range;
    ASSERT_TRUE(Tool->ClusterRange(Tool->CurrentRoot()->Clusters(0), range));
    EXPECT_EQ(range.MinX, -10.0f);
    EXPECT_EQ(range.MaxX, -2.0f);
    EXPECT_EQ(range.MinY, -10.0f);
    EXPECT_EQ(range.MaxY, -1.0f);
    EXPECT_EQ(range.MinZ, -10.0f);
    EXPECT_EQ(range.MaxZ, -2.0f);

    const TCanvas3D& canvas = Chart->Canvas();
    const int x0 = Series3D->XValueToScreen(-10), x1 = Series3D->XValueToScreen(-2);
    const int y0 = Series3D->YValueToScreen(-10), y1 = Series3D->YValueToScreen(-1);
    const int z0 = Chart->DepthAxis().ValueToScreen(-10), z1 = Chart->DepthAxis().ValueToScreen(-2);
    TPointArray corners;
    for (int x : {x0, x1})
        for (int y : {y0, y1})
            for (int z : {z0, z1})
                corners.push_back(canvas.ProjectPoint(x, y, z));
    // Index 7 is the last of the eight corners, two per axis.
    const TRect r = PointsExtent(corners, 7);
    ExpectChangesInside(plain, box, TRect{r.Left - 1, r.Top - 1, r.Right + 1, r.Bottom + 1});
    // The front face is filled with the tool's brush (opaque here to see its colour).
    Tool->Brush().SetColor(clBlue);
    Tool->SetTransparency(0);
    const QImage opaque = Paint();
    const TPoint front = canvas.ProjectPoint((x0 + x1) / 2, (y0 + y1) / 2 + 3, z0);
    EXPECT_EQ(opaque.pixel(front.X, front.Y), Rgb(0, 0, 255));

    Tool->SetShowBounds(false);
    Tool->Centroids()->SetVisible(true);
    const QImage marker = Paint();
    // The box's middle is (-6, -5.5, -6), while the mean of the points is (-6.25, -5.75, -5.25).
    // In 3D the centroid follows the box, not the mean.
    const TPoint mid = canvas.ProjectPoint((x0 + x1) / 2, (y1 + y0) / 2, (z0 + z1) / 2);
    EXPECT_EQ(marker.pixel(mid.X, mid.Y), Rgb(0, 255, 0));
}

TEST_F(ClusterDrawing, ThreeDimensionalCentreMarkerSitsAtTheCentresPositionAndDepth)
{
    // The centre (3.25, 3.25, 3.25) lies far from the box's middle (5, 5, 5).
    OneCluster({{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {10, 10, 10}}, true);
    Tool->SetShowBounds(false);
    Tool->Centers()->SetVisible(true);
    const QImage image = Paint();
    TClusterPoint c;
    Tool->ClusterData(Tool->CurrentRoot()->Clusters(0), c);
    // The mean is 13 / 4, which is exact in binary, so no tolerance is needed.
    ASSERT_EQ(c.Z, 3.25);
    const TCanvas3D& canvas = Chart->Canvas();
    const int x = Series3D->XValueToScreen(c.X), y = Series3D->YValueToScreen(c.Y);
    const TPoint at = canvas.ProjectPoint(x, y, Chart->DepthAxis().ValueToScreen(c.Z));
    EXPECT_EQ(image.pixel(at.X, at.Y), Rgb(255, 0, 0));
    // Drawn at its own depth, not at the front or the back of the box.
    for (double z : {0.0, 10.0}) {
        const TPoint other = canvas.ProjectPoint(x, y, Chart->DepthAxis().ValueToScreen(z));
        EXPECT_NE(image.pixel(other.X, other.Y), Rgb(255, 0, 0)) << "depth " << z;
    }
}

} // namespace
} // namespace vorn
