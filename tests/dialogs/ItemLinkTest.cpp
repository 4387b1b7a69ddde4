// The typed links list and combo items keep to their series, tools and clusters.
#include <gtest/gtest.h>

#include "chart/editor/VornItemLink.h"
#include "chart/series/VornSeries.h"
#include "chart/series/VornTools.h"
#include "engine/VornCluster.h"

namespace {

using namespace vorn;

TEST(ItemLink, GivesBackTheObjectOnlyAsItsOwnType)
{
    TPointSeries series(nullptr);
    const QVariant link = ItemLink(static_cast<TChartSeries*>(&series));
    EXPECT_EQ(LinkedObject<TChartSeries>(link), &series);
    EXPECT_EQ(LinkedObject<const TChartSeries>(link), &series); // read-only use of a link
    // Another type, even a related one, reads nothing instead of a wrong object.
    EXPECT_EQ(LinkedObject<TPointSeries>(link), nullptr);
    EXPECT_EQ(LinkedObject<TVornCustomTool>(link), nullptr);
    EXPECT_EQ(LinkedObject<const TCluster>(link), nullptr);

    // A cluster list links its clusters read-only; a mutable reading gets nothing.
    TCluster cluster(false);
    const QVariant clusterLink = ItemLink<const TCluster>(&cluster);
    EXPECT_EQ(LinkedObject<const TCluster>(clusterLink), &cluster);
    EXPECT_EQ(LinkedObject<TCluster>(clusterLink), nullptr);
}

TEST(ItemLink, NoLinkAndNullLinksReadAsNull)
{
    EXPECT_EQ(LinkedObject<TChartSeries>(QVariant()), nullptr);
    EXPECT_EQ(LinkedObject<TChartSeries>(QVariant(42)), nullptr); // an integer is no link
    const QVariant none = ItemLink<TChartSeries>(nullptr);        // the "(none)" item
    EXPECT_TRUE(none.isValid());
    EXPECT_EQ(LinkedObject<TChartSeries>(none), nullptr);
}

} // namespace
