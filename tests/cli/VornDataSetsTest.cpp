// The front-end's data sets are the shared data unit's flowers and clouds.
#include <gtest/gtest.h>

#include <vector>

#include "cli/VornDataSets.h"
#include "data/VornDataSets.h"
#include "platform/core/System.h"

namespace {

using namespace vorn;

// Compares what the front-end's data set functions return with the shared data unit they draw on,
// number for number. The flower test reads the measures straight from the shared table through the
// mapping. The cloud test replays the random generator from one seed, so it depends on both sides
// drawing the same numbers in the same order.
TEST(CliDataSets, IrisViewsAreTheSharedFlowersUnderTheirMapping)
{
    for (int mapping : {0, 1, 2, 3, 4, 9})
        for (bool threeD : {false, true}) {
            const TPointTable t = IrisPoints(mapping, threeD);
            const TIrisMapping m = IrisMapping(mapping);
            ASSERT_EQ(t.Columns, threeD ? 3 : 2);
            ASSERT_EQ(t.Count(), 150);
            // The flat view leaves Z empty instead of filling it with zeros.
            ASSERT_EQ(t.Z.size(), threeD ? 150u : 0u);
            for (int i = 0; i < 150; ++i) {
                const TIrisFlower& f = IrisFlowers()[i];
                ASSERT_EQ(t.X[i], f.Measures[m.X]) << mapping << " " << i;
                ASSERT_EQ(t.Y[i], f.Measures[m.Y]) << mapping << " " << i;
                if (threeD) {
                    ASSERT_EQ(t.Z[i], f.Measures[m.Z]) << mapping << " " << i;
                }
            }
        }
}

TEST(CliDataSets, RandomPointsAreOneOfTheSharedCloudsAndBothAreDrawn)
{
    const int n = 7;
    // The same seed is set again before each RandomPoints call below, which makes the clouds
    // comparable.
    RandSeed(31);
    std::vector<double> flat, deep;
    DrawRandomClouds(
        n,
        [&](double X, double Y) {
            flat.insert(flat.end(), {X, Y});
        },
        [&](double X, double Y, double Z) {
            deep.insert(deep.end(), {X, Y, Z});
        });
    // The draw that follows both clouds marks where the generator stands; a call that drew just
    // the wanted cloud would give another number here.
    const int next = Random(1000000);
    for (bool threeD : {false, true}) {
        RandSeed(31);
        const TPointTable t = RandomPoints(n, threeD);
        EXPECT_EQ(Random(1000000), next) << threeD; // the generator moved past both clouds
        ASSERT_EQ(t.Count(), n);
        const int dims = threeD ? 3 : 2;
        const std::vector<double>& cloud = threeD ? deep : flat;
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(t.X[i], cloud[i * dims]);
            EXPECT_EQ(t.Y[i], cloud[i * dims + 1]);
            if (threeD) {
                EXPECT_EQ(t.Z[i], cloud[i * dims + 2]);
            }
        }
    }
}

} // namespace
