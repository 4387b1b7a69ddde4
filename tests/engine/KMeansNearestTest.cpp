#include <gtest/gtest.h>

#include <span>
#include <vector>

#include "engine/VornClustering.h"
#include "engine/VornPointArrayProvider.h"
#include "platform/core/System.h"

namespace vorn {
namespace {

// The rule a pass uses, asked from outside a run: a one-pass run's membership, for any run of
// the records (here starting at an odd place), with few centres and with many.
TEST(KMeansNearest, AgreesWithAPassWhereverTheRecordsStart)
{
    TPointArrayProvider provider;
    provider.SetDistanceMethod(dmManhattan);
    RandSeed(3);
    provider.BeginPoints(true, 3000);
    for (int i = 0; i < 3000; ++i)
        provider.AddPoint(Random(1000) * 0.01, Random(1000) * 0.01, Random(1000) * 0.01);
    for (const int k : {5, 40}) {
        TKMeansClustering kmeans(&provider);
        kmeans.SetNumClusters(k);
        kmeans.SetMaxIterations(1);
        RandSeed(11);
        kmeans.Execute();
        std::vector<int> expected(3000, -1);
        std::vector<PClusterPoint> centres;
        // The seeds, as the run drew them: the centres of the pass.
        RandSeed(11);
        std::vector<TClusterPoint> seeds;
        for (int c = 0; c < k; ++c)
            seeds.push_back(*provider.PointData(Random(3000)));
        for (TClusterPoint& s : seeds)
            centres.push_back(&s);
        // The clusters left empty are removed: the others keep their order.
        for (int c = 0; c < kmeans.Root()->Count(); ++c) {
            const TCluster* cluster = kmeans.Root()->Clusters(c);
            for (int i = 0; i < cluster->Count(); ++i)
                expected[static_cast<std::size_t>(cluster->Clusters(i)->Data()->Index)] = c;
        }
        std::vector<PClusterPoint> records;
        for (int i = 0; i < 3000; ++i)
            records.push_back(provider.PointData(i));
        std::vector<int> all(records.size()), late(records.size() - 777);
        TKMeansClustering::NearestCentres(&provider, records, centres, all.data());
        TKMeansClustering::NearestCentres(&provider, std::span(records).subspan(777), centres,
                                          late.data());
        EXPECT_EQ(late, std::vector<int>(all.begin() + 777, all.end())) << k;
        // Seed positions to result positions: the seeds that won points, in order.
        std::vector<int> position(static_cast<std::size_t>(k), -1);
        for (const int c : all)
            position[static_cast<std::size_t>(c)] = 0;
        int next = 0;
        for (int& p : position)
            if (p == 0)
                p = next++;
        for (int& c : all)
            c = position[static_cast<std::size_t>(c)];
        EXPECT_EQ(all, expected) << k;
    }
}

TEST(KMeansNearest, TiesGoToTheLowerPositionAndUnreachedPointsToNone)
{
    TPointArrayProvider provider;
    provider.BeginPoints(false);
    provider.AddPoint(1, 0);
    provider.AddPoint(1e300, 0); // every distance is an infinity
    TClusterPoint a{0, 0, 0, -1}, b{2, 0, 0, -1};
    std::vector<PClusterPoint> centres{&b, &a};
    std::vector<PClusterPoint> records{provider.PointData(0), provider.PointData(1)};
    std::vector<int> nearest(2);
    TKMeansClustering::NearestCentres(&provider, records, centres, nearest.data());
    EXPECT_EQ(nearest, (std::vector<int>{0, -1}));
    TKMeansClustering::NearestCentres(&provider, records, {}, nearest.data());
    EXPECT_EQ(nearest, (std::vector<int>{-1, -1}));
}

} // namespace
} // namespace vorn
