// Convex hull, centroid, area and extents of screen points.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>

#include "chart/canvas/VornCanvas.h"

namespace vorn {
namespace {

// Checks the polygon helpers on small shapes whose results can be worked out by hand, plus random
// clouds for the hull. ConvexHull rewrites its array in place and returns whether it could, so the
// tests hand it a copy wherever the input is needed again. Within the search bound, the point with
// the smallest Y comes last, the larger X winning a tie, and the corners run in the direction that
// Turn counts as positive. The other tests cover centroid, area, bounding rectangles and pixel
// rounding, including empty and far-out input.
struct THullCase {
    const char* Name;
    TPointArray Input;
    // Compared element by element, so a correct hull that merely starts at another corner fails
    // too.
    TPointArray Expected;
};

class ConvexHullExamples : public ::testing::TestWithParam<THullCase> {};

TEST_P(ConvexHullExamples, GivesTheCornersInOrderWithThePivotLast)
{
    TPointArray P = GetParam().Input;
    EXPECT_TRUE(TVornCanvas::ConvexHull(P));
    EXPECT_EQ(P, GetParam().Expected);
}

// The first four cases share one 10 by 10 square. Its pivot is (10, 0), which ties with (0, 0) on
// the smallest Y and wins by its larger X, so it closes each of those lists. Name becomes part of
// the test's name and must therefore be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Square, ConvexHullExamples,
    ::testing::Values(THullCase{"Corners",
                                {{0, 0}, {10, 0}, {10, 10}, {0, 10}},
                                {{10, 10}, {0, 10}, {0, 0}, {10, 0}}},
                      THullCase{"CentreRemoved",
                                {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {5, 5}},
                                {{10, 10}, {0, 10}, {0, 0}, {10, 0}}},
                      THullCase{"LeftEdgePointRemoved",
                                {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 5}},
                                {{10, 10}, {0, 10}, {0, 0}, {10, 0}}},
                      // Same key as (0,0), sorted last, and the last sorted point is never tested.
                      THullCase{"BottomEdgePointKeptLast",
                                {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {5, 0}},
                                {{10, 10}, {0, 10}, {0, 0}, {5, 0}, {10, 0}}},
                      // Nothing lies above the search's starting bound of 10000000, so point 0
                      // stays the pivot.
                      THullCase{"AllBeyondTheSearchBound",
                                {{0, 20000000}, {10, 20000000}, {10, 20000010}, {0, 20000010}},
                                {{10, 20000000}, {10, 20000010}, {0, 20000010}, {0, 20000000}}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST(ConvexHull, LeavesThreePointsAsTheyAreAndRefusesFewer)
{
    // (5, 5) lies on the line between the other two, yet it stays: three points are accepted
    // without dropping any.
    TPointArray Collinear{{0, 0}, {5, 5}, {10, 10}};
    EXPECT_TRUE(TVornCanvas::ConvexHull(Collinear));
    EXPECT_EQ(Collinear, (TPointArray{{0, 0}, {5, 5}, {10, 10}}));

    TPointArray Two{{3, 4}, {0, 0}};
    EXPECT_FALSE(TVornCanvas::ConvexHull(Two));
    EXPECT_EQ(Two, (TPointArray{{3, 4}, {0, 0}}));

    TPointArray None;
    EXPECT_FALSE(TVornCanvas::ConvexHull(None));
    EXPECT_TRUE(None.empty());
}

// Turn of A → B → C; positive along a hull's turning direction (Y downward).
std::int64_t Turn(const TPoint& A, const TPoint& B, const TPoint& C)
{
    // Widened before subtracting, so that neither differences nor products overflow int. For (10,
    // 10), (0, 10), (0, 0) it gives (-10)(-10) - (-10)(0) = 100, a positive turn.
    return (std::int64_t(B.X) - A.X) * (std::int64_t(C.Y) - A.Y) -
           (std::int64_t(C.X) - A.X) * (std::int64_t(B.Y) - A.Y);
}

TEST(ConvexHull, EnclosesEveryPointOfARandomCloud)
{
    // The fixed seed makes a failing round repeatable.
    std::mt19937 Gen(20261220);
    std::uniform_int_distribution<int> Coord(-5000, 5000);
    for (int Round = 0; Round < 50; ++Round) {
        // Sizes run from 4 to 347. Three points would come back in their given order, which may
        // turn the wrong way and fail the checks below.
        TPointArray Cloud(static_cast<std::size_t>(4 + Round * 7));
        for (TPoint& P : Cloud)
            P = TPoint{Coord(Gen), Coord(Gen)};
        TPointArray Hull = Cloud;
        ASSERT_TRUE(TVornCanvas::ConvexHull(Hull));
        ASSERT_GE(Hull.size(), 3u);
        // A positive shoelace sum, and no point of the cloud outside any edge.
        std::int64_t Twice = 0;
        for (std::size_t i = 0; i < Hull.size(); ++i) {
            const TPoint& A = Hull[i];
            // The modulo adds the closing edge from the last corner back to the first.
            const TPoint& B = Hull[(i + 1) % Hull.size()];
            // Adds up to twice the signed area: 200 for the 10 by 10 square. A hull collapsed onto
            // a line would pass each Turn check with 0, but it leaves this sum at 0.
            Twice += std::int64_t(B.Y) * A.X - std::int64_t(B.X) * A.Y;
            for (const TPoint& P : Cloud)
                ASSERT_GE(Turn(A, B, P), 0) << "round " << Round << ", edge " << i;
        }
        EXPECT_GT(Twice, 0);
    }
}

TEST(PolygonCentroid, OfASquareInBothTurningDirections)
{
    // Walking the square backwards flips the sign of its shoelace sum. Dividing by the unsigned
    // area would then give (-5, -5).
    const TPointArray Square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const TPointArray Reversed{{0, 10}, {10, 10}, {10, 0}, {0, 0}};
    for (const TPointArray* P : {&Square, &Reversed}) {
        const TSinglePoint C = PolygonCentroid(*P);
        EXPECT_FLOAT_EQ(C.X, 5);
        EXPECT_FLOAT_EQ(C.Y, 5);
    }
}

TEST(PolygonCentroid, OfFewPoints)
{
    TSinglePoint C{7, 8};
    PolygonCentroid(TPointArray{}, C);
    EXPECT_FLOAT_EQ(C.X, 7); // untouched
    EXPECT_FLOAT_EQ(C.Y, 8);

    PolygonCentroid(TPointArray{{4, -2}}, C);
    EXPECT_FLOAT_EQ(C.X, 4);
    EXPECT_FLOAT_EQ(C.Y, -2);

    // Two points enclose no area, so the midpoint is expected: (3 / 2, 4 / 2).
    PolygonCentroid(TPointArray{{0, 0}, {3, 4}}, C);
    EXPECT_FLOAT_EQ(C.X, 1.5f);
    EXPECT_FLOAT_EQ(C.Y, 2);

    // A triangle in either direction: the mean of its corners.
    for (const TPointArray& T :
         {TPointArray{{0, 0}, {9, 0}, {0, 6}}, TPointArray{{0, 6}, {9, 0}, {0, 0}}}) {
        PolygonCentroid(T, C);
        EXPECT_FLOAT_EQ(C.X, 3);
        EXPECT_FLOAT_EQ(C.Y, 2);
    }
}

TEST(PolygonCentroid, OfADegeneratePolygonIsScaledBySixthInsteadOfFailing)
{
    // Zero area: the sums are all zero, so the result is (0, 0) rather than NaN.
    TSinglePoint C{1, 1};
    // C starts at (1, 1) so that the zeros must have been written. The mean of these corners would
    // be (4, 4), so three points get no averaging shortcut.
    PolygonCentroid(TPointArray{{2, 2}, {4, 4}, {6, 6}}, C);
    EXPECT_FLOAT_EQ(C.X, 0);
    EXPECT_FLOAT_EQ(C.Y, 0);
}

TEST(PolygonArea, IsPositiveInBothDirections)
{
    EXPECT_DOUBLE_EQ(PolygonArea({{0, 0}, {10, 0}, {10, 10}, {0, 10}}), 100);
    EXPECT_DOUBLE_EQ(PolygonArea({{0, 10}, {10, 10}, {10, 0}, {0, 0}}), 100);
    EXPECT_DOUBLE_EQ(PolygonArea({{0, 0}, {9, 0}, {0, 6}}), 27);
    EXPECT_DOUBLE_EQ(PolygonArea({}), 0);
    // Far coordinates whose products do not fit in 32 bits.
    EXPECT_DOUBLE_EQ(PolygonArea({{0, 0}, {100000, 0}, {100000, 100000}, {0, 100000}}), 1e10);
}

TEST(PointsExtent, WidensFromTheFirstPointWithInclusiveCorners)
{
    const TPointArray P{{5, 7}, {1, 9}, {8, 2}, {3, 3}};
    // The second argument is the index of the last point to include, not a count, so -1 means
    // none.
    EXPECT_EQ(PointsExtent(P, -1), (TRect{0, 0, 0, 0}));
    EXPECT_EQ(PointsExtent(P, 0), (TRect{5, 7, 5, 7}));
    EXPECT_EQ(PointsExtent(P, 3), (TRect{1, 2, 8, 9}));
    // Indexes 0 and 1 only: X spans 1 to 5 and Y spans 7 to 9.
    EXPECT_EQ(PointsExtent(P, 1), (TRect{1, 7, 5, 9}));
    // A High beyond the array stops at its last point.
    EXPECT_EQ(PointsExtent(P, 10), (TRect{1, 2, 8, 9}));
    EXPECT_EQ(PointsExtent(TPointArray{}, 2), (TRect{0, 0, 0, 0}));
}

TEST(PolygonRect, HasExclusiveCorners)
{
    EXPECT_EQ(PolygonRect(TPointArray{{5, 7}}, 1), (TRect{5, 7, 6, 8}));
    // Here the argument is a count. The largest coordinates are 8 and 9, and one is added to each
    // for the exclusive corner.
    EXPECT_EQ(PolygonRect(TPointArray{{5, 7}, {1, 9}, {8, 2}}, 3), (TRect{1, 2, 9, 10}));
    // Only the first Count points count; point 0 is read even for a count below 1.
    EXPECT_EQ(PolygonRect(TPointArray{{5, 7}, {100, 100}}, 1), (TRect{5, 7, 6, 8}));
    EXPECT_EQ(PolygonRect(TPointArray{{5, 7}}, 0), (TRect{5, 7, 6, 8}));
    // Without a point 0 to read, the result is all zeros, not a rectangle one pixel wide.
    EXPECT_EQ(PolygonRect(TPointArray{}, 0), (TRect{0, 0, 0, 0}));
}

TEST(RoundPixel, RoundsHalvesToEvenAndStaysDefinedFarOut)
{
    EXPECT_EQ(RoundPixel(0.5), 0);
    EXPECT_EQ(RoundPixel(1.5), 2);
    EXPECT_EQ(RoundPixel(2.5), 2);
    EXPECT_EQ(RoundPixel(-0.5), 0);
    EXPECT_EQ(RoundPixel(-1.5), -2);
    // Just above the tie, the nearest integer wins again; evenness decides exact halves only.
    EXPECT_EQ(RoundPixel(0.5000001), 1);
    EXPECT_EQ(RoundPixel(std::numeric_limits<double>::quiet_NaN()), 0);
    // Only the sign and a minimum size are required far out, so the exact limit may change without
    // breaking this.
    EXPECT_GT(RoundPixel(std::numeric_limits<double>::infinity()), 1 << 27);
    EXPECT_LT(RoundPixel(-1e300), -(1 << 27));
}

} // namespace
} // namespace vorn
