/*
 * Checks how a value list places, stores and sums its numbers: sorted or plain insertion, growth
 * of the array in steps, statistics worked out on demand, and insert positions outside the list.
 * The lists are made without an owning series, so the tests see the list alone.
 */
#include <gtest/gtest.h>

#include <vector>

#include "chart/series/VornSeries.h"

namespace vorn {
namespace {

// The array can be longer than the list because it grows in steps, so only the first Count entries
// are real values.
std::vector<double> Values(const TChartValueList& L)
{
    return {L.ValueArray().begin(), L.ValueArray().begin() + L.Count()};
}

struct OrderCase {
    TChartListOrder Order;
    std::vector<double> Added;
    std::vector<int> Indices;
    std::vector<double> Stored;
};

class ValueListOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(ValueListOrder, PlacesEachValueAndReturnsItsIndex)
{
    const OrderCase& c = GetParam();
    TChartValueList list(nullptr, "X");
    list.SetOrder(c.Order);
    std::vector<int> indices;
    // Each index is the value's place at the moment it was added, and later values may shift it.
    // Descending with 1, 3, 2: 1 goes to 0, 3 goes before it at 0, 2 goes between them at 1, and
    // the list ends as 3, 2, 1.
    for (double v : c.Added)
        indices.push_back(list.AddValue(v));
    EXPECT_EQ(indices, c.Indices);
    EXPECT_EQ(Values(list), c.Stored);
}

INSTANTIATE_TEST_SUITE_P(Orders, ValueListOrder,
                         ::testing::Values(
                             // A second 2 goes after the first one.
                             OrderCase{loAscending, {3, 1, 2, 2}, {0, 0, 1, 2}, {1, 2, 2, 3}},
                             OrderCase{loNone, {3, 1, 2}, {0, 1, 2}, {3, 1, 2}},
                             OrderCase{loDescending, {1, 3, 2}, {0, 0, 1}, {3, 2, 1}},
                             OrderCase{loDescending, {2, 2, 5}, {0, 1, 0}, {5, 2, 2}},
                             OrderCase{loAscending, {5, 4, 3, 6}, {0, 0, 0, 3}, {3, 4, 5, 6}}));

TEST(ValueList, GrowsInStepsAndKeepsEveryValue)
{
    // The step is a global shared by all lists, so it is put back below. The checks in between are
    // EXPECT, which carry on after a failure and so reach that line.
    const int saved = ValueCapacityStep;
    ValueCapacityStep = 3;
    TChartValueList list(nullptr, "Y");
    list.SetOrder(loAscending);
    // Counting down into an ascending list puts each value at the front, so every add shifts all
    // earlier ones, also across a growth.
    for (int i = 10; i > 0; --i)
        list.AddValue(i);
    EXPECT_EQ(list.Count(), 10);
    EXPECT_EQ(list.ValueArray().size(), 12u); // four steps of three
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(list.ValueAt(i), i + 1);
    ValueCapacityStep = saved;

    list.ResetValues();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_TRUE(list.ValueArray().empty());
}

TEST(ValueList, StatisticsAreRecomputedAfterEachChange)
{
    TChartValueList list(nullptr, "X");
    EXPECT_EQ(list.MinValue(), 0);
    list.AddValue(-2);
    list.AddValue(5);
    EXPECT_TRUE(list.Dirty());
    // Reading a statistic recomputes the stale values and clears the flag.
    EXPECT_EQ(list.MinValue(), -2);
    EXPECT_FALSE(list.Dirty());
    EXPECT_EQ(list.MaxValue(), 5);
    EXPECT_EQ(list.Total(), 3);
    // The sum of absolute values: 2 + 5 = 7, where the plain total is -2 + 5 = 3.
    EXPECT_EQ(list.TotalABS(), 7);

    list.InsertValue(0, -10);
    EXPECT_TRUE(list.Dirty());
    EXPECT_EQ(list.MinValue(), -10);
    EXPECT_EQ(list.TotalABS(), 17);
    EXPECT_EQ(Values(list), (std::vector<double>{-10, -2, 5}));
}

TEST(ValueList, InsertOutsideTheValuesStaysInside)
{
    TChartValueList list(nullptr, "X");
    list.AddValue(1);
    // With one value stored, position 7 becomes the end. Position -3 then becomes 0, the front.
    list.InsertValue(7, 2);
    list.InsertValue(-3, 0);
    EXPECT_EQ(Values(list), (std::vector<double>{0, 1, 2}));
}

} // namespace
} // namespace vorn
