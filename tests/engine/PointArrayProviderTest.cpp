// The session's point array provider: its records, and the forms it measures with.
#include "engine/VornPointArrayProvider.h"

#include <gtest/gtest.h>

#include <vector>

namespace vorn {
namespace {

// Uses 3-4-5 triangles, so the distances are exact in Single: (3, 4) to (0, 0) is 5, and after the
// second record moves, (3, 4) to (6, 8) is 5 again. The pointer taken before SetPoint must still
// be the first record afterwards, because callers hold records by address.
TEST(PointArrayProvider, RecordsKeepTheirPlaceAndIndex)
{
    TPointArrayProvider p;
    p.BeginPoints(false, 2);
    p.AddPoint(3, 4, 9); // Z does not count in 2D
    p.AddPoint(0, 0);
    ASSERT_EQ(p.PointCount(), 2);
    const PClusterPoint first = p.PointData(0);
    EXPECT_EQ(first->Z, 0);
    EXPECT_EQ(p.PointData(1)->Index, 1);
    EXPECT_EQ(p.PointDistance(first, p.PointData(1)), 5.0f);
    p.SetPoint(1, 6, 8);
    EXPECT_EQ(p.PointData(0), first);
    EXPECT_EQ(p.PointDistance(first, p.PointData(1)), 5.0f);
    p.ClearPoints();
    EXPECT_EQ(p.PointCount(), 0);
}

// The metric and the shape each choose the table's forms; every batch form agrees with the
// single distance.
TEST(PointArrayProvider, MeasuresWithTheTablesFormsOfItsMetricAndShape)
{
    // The same twelve numbers serve both shapes: six points of two coordinates, or four points of
    // three.
    const double rows[] = {0, 0, 0, 1, 2, 2, -1, 4, 0.5, 2, -3, 1};
    TPointArrayProvider p;
    for (const bool threeD : {false, true}) {
        p.SetPoints(rows, threeD ? 4 : 6, threeD ? 3 : 2);
        EXPECT_EQ(p.Is3D(), threeD);
        for (const TDistanceMetric& m : DistanceMetrics()) {
            p.SetDistanceMethod(m.Method);
            p.SetLambda(2.5f);
            // The exponent and its reciprocal are separate settings, so they are set as a pair,
            // here 2.5 and 0.4.
            p.SetInvLambda(1.0f / 2.5f);
            EXPECT_EQ(p.Forms().Distance, (threeD ? m.Forms3D : m.Forms2D).Distance) << m.Name;
            const int n = p.PointCount();
            std::vector<PClusterPoint> all;
            for (int i = 0; i < n; ++i)
                all.push_back(p.PointData(i));
            std::vector<float> forward(all.size()), reversed(all.size()), pairs(all.size());
            p.PointDistances(all[1], all, forward.data());
            p.PointDistancesTo(all, all[1], reversed.data());
            // Pairs each point with its mirror in the list, so index i is measured against n - 1 -
            // i.
            p.PointDistancePairs(all, std::vector<PClusterPoint>(all.rbegin(), all.rend()),
                                 pairs.data());
            for (int i = 0; i < n; ++i) {
                // Exact equality is meant: a batch form may not round differently from the single
                // one. The argument order matters too, since forward measures from all[1] and
                // reversed measures towards it.
                EXPECT_EQ(forward[i], p.PointDistance(all[1], all[i])) << m.Name;
                EXPECT_EQ(reversed[i], p.PointDistance(all[i], all[1])) << m.Name;
                EXPECT_EQ(pairs[i], p.PointDistance(all[i], all[n - 1 - i])) << m.Name;
            }
        }
    }
    // Minkowski with exponent 1 is Manhattan.
    p.SetDistanceMethod(dmMinkowski);
    p.SetLambda(1);
    p.SetInvLambda(1);
    // The provider still holds the 3D points of the last pass: (0, 0, 0) to (1, 2, 2) gives 1 + 2
    // + 2 = 5.
    EXPECT_EQ(p.PointDistance(p.PointData(0), p.PointData(1)), 5.0f);
}

} // namespace
} // namespace vorn
