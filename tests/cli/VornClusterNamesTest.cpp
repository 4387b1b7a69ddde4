// Command-line names come from the enumerations' streaming tables.
#include <gtest/gtest.h>

#include "cli/VornClusterNames.h"
#include "engine/VornBaseClustering.h"
#include "engine/VornPointLinkage.h"
#include "platform/core/SysUtils.h"
#include "tool/VornClusteringTool.h"
#include "tool/VornSeriesProvider.h"

namespace {

using namespace vorn;

// Checks both directions of the enumeration name tables: CommandNames joins a table's names with
// '|', and ParseCommandName turns one such name back into its value or throws an Exception that
// lists the accepted names.
TEST(ClusterNames, EveryMemberHasItsCommandName)
{
    EXPECT_EQ(CommandNames(ClusteringMethodInfo), "kmeans|hierarchical|qt");
    EXPECT_EQ(CommandNames(DistanceMethodInfo),
              "euclidean|squared-euclidean|manhattan|minkowski|sorensen|chebyshev");
    EXPECT_EQ(CommandNames(LinkageMethodInfo),
              "none|single|complete|average|ward|weighted|centroid|median");
    EXPECT_EQ(CommandNames(LinkagePointsInfo), "members|all");
}

TEST(ClusterNames, ParsingGivesTheOrdinalOrNamesTheChoices)
{
    EXPECT_EQ(ParseCommandName(DistanceMethodInfo, "--distance", "squared-euclidean"),
              dmSquaredEuclidean);
    EXPECT_EQ(ParseCommandName(ClusteringMethodInfo, "--method", "qt"), cmQT);
    try {
        // Matching respects case: 'ward' is in the linkage table, but 'Ward' has to be refused.
        ParseCommandName(LinkageMethodInfo, "--linkage", "Ward");
        // Reached only if nothing was thrown, so a silently accepted name cannot pass.
        FAIL() << "accepted";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "unknown value 'Ward' for --linkage (expected "
                               "none|single|complete|average|ward|weighted|centroid|median)");
    }
}

} // namespace
