// The series provider: loading and reloading the cache, metric selection, records and centres,
// screen points.
#include "tool/VornSeriesProvider.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "chart/series/VornSeries.h"
#include "tool/ToolFixture.h"

namespace vorn {
namespace {

TEST(SeriesProvider, LoadsTwoAndThreeDimensionalSeries)
{
    TPointSeries flat(nullptr);
    flat.XValues().SetOrder(loNone);
    flat.AddPoint(3, 4);
    flat.AddPoint(0, 0);
    TSeriesProvider p;
    EXPECT_EQ(p.Forms().Distance, DistanceMetric(dmEuclidean).Forms2D.Distance);
    p.SetSeries(&flat);
    EXPECT_FALSE(p.Is3D());
    ASSERT_EQ(p.Points().size(), 2u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(p.PointData(i)->Index, i);
        EXPECT_EQ(p.PointData(i)->Z, 0);
    }
    EXPECT_EQ(p.PointData(0)->X, 3);
    EXPECT_EQ(p.PointDistance(p.PointData(0), p.PointData(1)), 5.0f);

    TPoint3DSeries deep(nullptr);
    deep.AddPoint3D(0, 0, 0);
    deep.AddPoint3D(1, 2, 2);
    p.SetSeries(&deep);
    EXPECT_TRUE(p.Is3D());
    EXPECT_EQ(p.PointData(1)->Z, 2);
    struct Case {
        TDistanceMethod Method;
        float Expected;
    };
    const Case cases[] = {{dmEuclidean, 3},
                          {dmSquaredEuclidean, 9},
                          {dmManhattan, 5},
                          {dmChebyshev, 2},
                          {dmSorensen, 1.0f}};
    for (const auto& c : cases) {
        p.SetDistanceMethod(c.Method);
        EXPECT_EQ(p.Forms().Distance, DistanceMetric(c.Method).Forms3D.Distance)
            << DistanceMethodInfo.Names[c.Method];
        EXPECT_EQ(p.PointDistance(p.PointData(0), p.PointData(1)), c.Expected)
            << DistanceMethodInfo.Names[c.Method];
    }
    // Minkowski is computed by PointDistance with the lambda in force.
    p.SetDistanceMethod(dmMinkowski);
    p.SetLambda(1);
    p.SetInvLambda(1);
    EXPECT_EQ(p.PointDistance(p.PointData(0), p.PointData(1)), 5.0f);
    // The kernel follows the shape at the next load.
    p.SetDistanceMethod(dmManhattan);
    p.SetSeries(&flat);
    EXPECT_EQ(p.Forms().Distance, DistanceMetric(dmManhattan).Forms2D.Distance);
}

// The pair form against PointDistance on every metric, flat and deep, bit for bit: runs of
// every length up to a few vectors with each odd pair (NaN, infinity, overflow, equal points,
// distances too small or too large for the vector test) at every position beside plain pairs.
TEST(SeriesProvider, PointDistancePairsEqualsPointDistanceOnEveryMetric)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const TClusterPoint odd[][2] = {
        {{1.25, -0.5, 2, -1}, {1.25, -0.5, 2, -1}},           // equal
        {{1.25, -0.5, 2, -1}, {1.25, -0.5, -2, -1}},          // equal in 2D only
        {{nan, 0, 0, -1}, {1, 1, 1, -1}},                     // NaN
        {{inf, 0, 0, -1}, {1, 1, 1, -1}},                     // infinity
        {{-inf, 0, 0, -1}, {inf, 0, 0, -1}},                  // infinity less infinity
        {{1e300, -1e300, 1e300, -1}, {-1e300, 1e300, 0, -1}}, // squares overflow
        {{1e30, 1e30, 0, -1}, {-1e30, 0, 0, -1}},             // beyond the float range
        {{0, 0, 0, -1}, {1e-40, 0, 1e-40, -1}},               // a denormal float
        {{0, 0, 0, -1}, {1e-50, -1e-50, 0, -1}},              // below every float
        {{0, 0, 0, -1}, {1 + 0x1p-24, 0x1p-28, 0, -1}},       // a float midpoint in double only
        {{-3, 2, 1, -1}, {3, -2, -1, -1}},                    // a zero Sorensen denominator
    };
    std::vector<TClusterPoint> plainA, plainB;
    for (int k = 0; k < 11; ++k) {
        plainA.push_back({0.5 * k, 3 - 0.25 * k, 1 + 0.125 * k, k});
        plainB.push_back({1.0 / (k + 1), 0.75 * k, -0.5 * k, k});
    }
    TPointSeries flat(nullptr);
    flat.AddPoint(0, 0);
    TPoint3DSeries deep(nullptr);
    deep.AddPoint3D(0, 0, 0);
    TSeriesProvider p;
    for (TChartSeries* series :
         {static_cast<TChartSeries*>(&flat), static_cast<TChartSeries*>(&deep)})
        for (int method = dmEuclidean; method <= dmChebyshev; ++method) {
            p.SetDistanceMethod(static_cast<TDistanceMethod>(method));
            p.SetLambda(3);
            p.SetInvLambda(1.0f / 3);
            p.SetSeries(series);
            const std::string name =
                std::string(DistanceMethodInfo.Names[method]) + (p.Is3D() ? " 3D" : " 2D");
            for (const auto& pair : odd)
                for (std::size_t length = 1; length <= plainA.size(); ++length)
                    for (std::size_t at = 0; at < length; ++at) {
                        std::vector<PClusterPoint> a, b;
                        for (std::size_t k = 0; k < length; ++k) {
                            a.push_back(&plainA[k]);
                            b.push_back(&plainB[k]);
                        }
                        a[at] = const_cast<PClusterPoint>(&pair[0]);
                        b[at] = const_cast<PClusterPoint>(&pair[1]);
                        std::vector<float> got(length + 1, -7.0f);
                        p.PointDistancePairs(a, b, got.data());
                        EXPECT_EQ(got[length], -7.0f) << name; // nothing past the pairs
                        for (std::size_t k = 0; k < length; ++k) {
                            const float want = p.PointDistance(a[k], b[k]);
                            if (std::isnan(want))
                                EXPECT_TRUE(std::isnan(got[k])) << name << " at " << k;
                            else
                                EXPECT_EQ(std::bit_cast<std::uint32_t>(got[k]),
                                          std::bit_cast<std::uint32_t>(want))
                                    << name << " at " << k << " of " << length;
                        }
                    }
        }
}

TEST(SeriesProvider, ReloadsOnlyWhenTheCountChanged)
{
    TPointSeries s(nullptr);
    s.XValues().SetOrder(loNone);
    s.AddPoint(1, 1);
    s.AddPoint(2, 2);
    TSeriesProvider p;
    EXPECT_EQ(p.PointCount(), 0);
    p.SetSeries(&s);
    EXPECT_EQ(p.PointCount(), 2);

    // A value changes, the count stays: the old value is served.
    s.XValues().SetValue(0, 7);
    EXPECT_EQ(p.PointCount(), 2);
    EXPECT_EQ(p.PointData(0)->X, 1);
    // A new point: reloaded, with the changed value.
    s.AddPoint(3, 3);
    EXPECT_EQ(p.PointCount(), 3);
    EXPECT_EQ(p.PointData(0)->X, 7);
    // After ClearCache the next count reloads.
    s.XValues().SetValue(0, 8);
    p.ClearCache();
    EXPECT_EQ(p.PointCount(), 3);
    EXPECT_EQ(p.PointData(0)->X, 8);

    // Without a series: 0, and the cache is left alone.
    p.SetSeries(nullptr);
    EXPECT_EQ(p.PointCount(), 0);
    EXPECT_EQ(p.Points().size(), 3u);
    // Setting the current series again does not reload.
    p.SetSeries(&s);
    s.XValues().SetValue(0, 9);
    p.SetSeries(&s);
    EXPECT_EQ(p.PointData(0)->X, 8);
}

TEST(SeriesProvider, ListsShorterThanTheSeriesReadAsZero)
{
    TPoint3DSeries s(nullptr);
    s.AddPoint3D(1, 2, 3);
    s.AddPoint3D(4, 5, 6);
    s.YValues().ResetValues(); // the points stay, their Y values are gone
    s.ZValues().ResetValues();
    TSeriesProvider p;
    p.SetSeries(&s);
    ASSERT_EQ(p.PointCount(), 2);
    EXPECT_EQ(p.PointData(1)->X, 4);
    EXPECT_EQ(p.PointData(1)->Y, 0);
    EXPECT_EQ(p.PointData(1)->Z, 0);
}

TEST(SeriesProvider, NewDataAndCalcCenter)
{
    TPointSeries s(nullptr);
    s.XValues().SetOrder(loNone);
    for (int i = 0; i < 6; ++i)
        s.AddPoint(i + 0.5, -i);
    TSeriesProvider p;
    p.SetSeries(&s);

    std::unique_ptr<TClusterPoint> empty(p.NewData(nullptr));
    EXPECT_EQ(empty->X, 0);
    EXPECT_EQ(empty->Y, 0);
    EXPECT_EQ(empty->Z, 0);
    EXPECT_EQ(empty->Index, -1);
    std::unique_ptr<TClusterPoint> copy(p.NewData(p.PointData(5)));
    EXPECT_EQ(copy->X, 5.5);
    EXPECT_EQ(copy->Y, -5);
    EXPECT_EQ(copy->Index, -1);
    EXPECT_EQ(p.PointData(5)->Index, 5);

    TCluster node(true);
    node.SetData(p.NewData(nullptr));
    node.Data()->X = 99; // an earlier centre plays no part
    node.Data()->Index = 7;
    p.CalcCenter(&node);
    EXPECT_EQ(node.Data()->X, 0);
    TClusterPoint a{1, 1, 0, 0}, b{3, 5, 0, 1};
    node.AddCluster(&a, false);
    node.AddCluster(&b, false);
    p.CalcCenter(&node);
    EXPECT_EQ(node.Data()->X, 2);
    EXPECT_EQ(node.Data()->Y, 3);
    EXPECT_EQ(node.Data()->Z, 0);
    EXPECT_EQ(node.Data()->Index, 7);
    // Members count once each: a merged node gets the midpoint of its two children.
    TCluster merged(true);
    merged.SetData(p.NewData(nullptr));
    merged.AddCluster(p.NewData(&a), true); // centre of a one-point cluster
    TCluster* big = merged.AddCluster(p.NewData(nullptr), true);
    for (int i = 0; i < 3; ++i)
        big->AddCluster(p.PointData(i), false);
    big->Data()->X = 9;
    big->Data()->Y = 9;
    p.CalcCenter(&merged);
    EXPECT_EQ(merged.Data()->X, 5);
    EXPECT_EQ(merged.Data()->Y, 5);
}

TEST(SeriesProvider, ScreenPointsOfLeavesDepthFirst)
{
    ToolFixture f;
    f.Fill({{0, 0, 0}, {4, 1, 0}, {2, 3, 0}, {5, 5, 0}});
    f.Chart->Render(300, 200); // lays out the axes
    TSeriesProvider p;
    p.SetSeries(f.Series2D.get());
    auto at = [&](int i) { return TPoint{f.Series2D->XScreenPos(i), f.Series2D->YScreenPos(i)}; };
    TCluster root(true);
    root.SetData(p.NewData(nullptr));
    TCluster* a = root.AddCluster(p.NewData(nullptr), true);
    a->AddCluster(p.PointData(3), false);
    TCluster* inner = a->AddCluster(p.NewData(nullptr), true);
    inner->AddCluster(p.PointData(1), false);
    inner->AddCluster(p.PointData(0), false);
    TCluster* leaf = root.AddCluster(p.PointData(2), false);

    TPointArray pts;
    p.AddScreenPoints(leaf, pts);
    EXPECT_EQ(pts, (TPointArray{at(2)}));
    pts.clear();
    p.AddScreenPoints(&root, pts);
    EXPECT_EQ(pts, (TPointArray{at(3), at(1), at(0), at(2)}));
    p.AddScreenPoints(nullptr, pts);
    EXPECT_EQ(pts.size(), 4u);
    // A stale tree over a series that lost points adds only the points that still exist.
    f.Series2D->ClearPoints();
    f.Series2D->AddPoint(1, 1);
    pts.clear();
    p.AddScreenPoints(&root, pts);
    EXPECT_EQ(pts.size(), 1u);
}

} // namespace
} // namespace vorn
