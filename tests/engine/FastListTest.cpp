/*
 * Checks the growable pointer and float lists, and the distance rows with their cached minimum,
 * against exact expected values. The pointer and float lists are filled in step, so one table of
 * capacities covers both. The row test compares a minimum kept up while entries are added with one
 * found by a later scan. Ownership is checked too: the pointer list leaves its items alone, while
 * the list of rows deletes them, as a count of live rows shows.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/VornClustering.h"

namespace vorn {
namespace {

TEST(FastList, GrowsByTheFixedRule)
{
    // After the n-th Add the capacity is ...
    const std::vector<std::pair<int, int>> steps = {{1, 4},   {4, 4},    {5, 8},     {9, 12},
                                                    {13, 28}, {29, 44},  {45, 60},   {61, 76},
                                                    {77, 95}, {96, 118}, {119, 147}, {148, 183}};
    // From 5 on, each n in the table is one past the previous capacity, so that Add must grow the
    // list. The steps are 4 up to 8, then 16 (12 to 28), and from 76 a quarter rounded down: 76 +
    // 19 = 95, 95 + 23 = 118.
    TFastList list;
    TFastListSingle singles;
    EXPECT_EQ(list.Capacity(), 0);
    EXPECT_EQ(list.List(), nullptr);
    EXPECT_EQ(singles.Capacity(), 0);
    int added = 0;
    int dummy = 0;
    for (auto [n, capacity] : steps) {
        while (added < n) {
            list.Add(&dummy);
            singles.Add(static_cast<float>(added));
            ++added;
        }
        EXPECT_EQ(list.Capacity(), capacity) << "after add " << n;
        EXPECT_EQ(singles.Capacity(), capacity) << "after add " << n;
        EXPECT_EQ(list.Count(), n);
    }
    for (int i = 0; i < added; ++i)
        ASSERT_EQ(singles.Items(i), static_cast<float>(i)); // growth keeps the contents
}

TEST(FastList, DeleteKeepsOrderAndNeverFreesItems)
{
    int a = 1, b = 2, c = 3;
    TFastList list;
    list.Add(&a);
    list.Add(&b);
    list.Add(&c);
    list.Delete(2); // the last: nothing moves
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Items(0), &a);
    EXPECT_EQ(list.Items(1), &b);
    // Back to three items, so that deleting the first has two to move down.
    list.Add(&c);
    list.Delete(0);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Items(0), &b);
    EXPECT_EQ(list.Items(1), &c);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Capacity(), 0);
    EXPECT_EQ(list.List(), nullptr);
    EXPECT_EQ(a + b + c, 6); // the items are untouched (and, under ASan, never freed)

    TFastListSingle singles;
    for (float v : {1.f, 2.f, 3.f, 4.f})
        singles.Add(v);
    singles.Delete(1);
    EXPECT_EQ(std::vector<float>(singles.List(), singles.List() + singles.Count()),
              (std::vector<float>{1, 3, 4}));
}

TEST(FastList, NegativeCapacityIsARangeError)
{
    TFastList list;
    EXPECT_THROW(list.SetCapacity(-1), ERangeError);
    EXPECT_EQ(list.Capacity(), 0);
}

TEST(Matrix, UpdateMinKeepsTheEarliestAndLetsNaNIn)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        std::vector<float> Row;
        float Min; // NaN: expect NaN
        int Index;
    };
    // The expected results follow from taking v whenever !(v >= minimum), starting at
    // VornNoDistance with index -1. A tie keeps the earlier entry, and -0 ties with 0.
    const std::vector<Case> cases = {
        {{}, VornNoDistance, -1},
        {{2, 1, 1}, 1, 1},
        {{3, nan, 1}, 1, 2}, // NaN replaces the minimum, then anything replaces NaN
        {{3, 1, nan}, nan, 2},
        {{VornNoDistance, std::numeric_limits<float>::infinity()}, VornNoDistance, -1},
        {{0, -0.0f, 0}, 0, 0},
    };
    for (const Case& c : cases) {
        TMatrix filled;
        TMatrix built;
        for (float v : c.Row) {
            filled.Add(v);
            built.AddEntry(v);
        }
        // The dirty mark makes UpdateMin scan the row again; built gets no such call, so its
        // minimum must come from AddEntry alone.
        filled.SetMinDirty(true);
        filled.UpdateMin();
        EXPECT_FALSE(filled.MinDirty());
        for (const TMatrix* m : {&filled, &built}) {
            // NaN compares unequal even to itself, so EXPECT_EQ could not confirm it.
            if (std::isnan(c.Min))
                EXPECT_TRUE(std::isnan(m->MinValue()));
            else
                EXPECT_EQ(m->MinValue(), c.Min);
            EXPECT_EQ(m->MinIndex(), c.Index);
        }
    }
    EXPECT_EQ(VornNoDistance, 3.3999999521443642e38f);
    EXPECT_EQ(static_cast<double>(VornMinPositiveSingle), 1.401298464324817e-45);
}

// A row that counts its own destruction.
struct TCountedRow : TMatrix {
    // Shared by all instances, so every check relies on earlier rows being gone.
    static inline int Alive = 0;
    TCountedRow() { ++Alive; }
    ~TCountedRow() override { --Alive; }
};

TEST(Matrix, ListFreesItsRowsWhenClearedOrDestroyed)
{
    {
        TMatrixList rows;
        for (int i = 0; i < 5; ++i)
            rows.Add(new TCountedRow);
        EXPECT_EQ(TCountedRow::Alive, 5);
        rows.Free(2); // a single row goes: freed, its slot deleted
        EXPECT_EQ(TCountedRow::Alive, 4);
        rows.Clear();
        EXPECT_EQ(TCountedRow::Alive, 0);
        EXPECT_EQ(rows.Capacity(), 0);
        // Left in the list on purpose: the end of the scope must free it without a Clear.
        rows.Add(new TCountedRow);
    }
    EXPECT_EQ(TCountedRow::Alive, 0);
    // Destroyed through its base, the list still frees its rows.
    TFastSlots<TMatrix*>* list = new TMatrixList;
    list->Add(new TCountedRow);
    delete list;
    EXPECT_EQ(TCountedRow::Alive, 0);
}

} // namespace
} // namespace vorn
