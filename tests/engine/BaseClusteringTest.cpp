/*
 * Checks the k-means, hierarchical and QT algorithms through the base class they share, mostly on
 * points along a line so that expected distances can be worked out by hand. MakeCluster builds
 * small cluster trees directly, so ClusterDistance and CalcIndices are tested without running an
 * algorithm. Other tests call Execute with no points, or with providers that claim more points
 * than memory can hold and return null records. The two death tests lower the address-space limit
 * in a child process and report back through its exit code and stderr.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>

#include "tests/engine/EngineTestSupport.h"

namespace vorn {
namespace {

using test::TVectorProvider;

// A cluster node under Owner with the given leaves and its centre computed.
TCluster* MakeCluster(TCluster& Owner, TClusterProvider& Provider,
                      std::initializer_list<int> Points)
{
    // A record made by NewData is added with true, the provider's own point records below with
    // false.
    TCluster* c = Owner.AddCluster(Provider.NewData(nullptr), true);
    for (int p : Points)
        c->AddCluster(Provider.PointData(p), false);
    // The centre comes from the leaves, so this has to follow the loop that adds them.
    Provider.CalcCenter(c);
    return c;
}

TEST(BaseClustering, ExecuteWithoutPointsLeavesAnEmptyRoot)
{
    TVectorProvider provider;
    TKMeansClustering kmeans(&provider);
    THierarchicalClustering hierarchical(&provider);
    TQTClustering qt(&provider);
    // The list's type is spelled out because the three pointers have different types, from which a
    // plain braced list could not be deduced.
    for (TBaseClustering* algorithm :
         std::initializer_list<TBaseClustering*>{&kmeans, &hierarchical, &qt}) {
        // Taken before the run, to show afterwards that Execute kept the root's own record instead
        // of replacing it.
        PClusterPoint record = algorithm->Root()->Data();
        EXPECT_EQ(algorithm->Execute(), algorithm->Root());
        EXPECT_EQ(algorithm->Root()->Count(), 0);
        EXPECT_EQ(algorithm->Count(), 0);
        EXPECT_EQ(algorithm->Root()->Data(), record);
        EXPECT_EQ(record->Index, -1);
    }
    EXPECT_THROW(TKMeansClustering(nullptr), Exception);
}

TEST(BaseClustering, PublishedPropertiesAndDefaults)
{
    TVectorProvider provider;
    TKMeansClustering kmeans(&provider);
    THierarchicalClustering hierarchical(&provider);
    TQTClustering qt(&provider);
    EXPECT_EQ(kmeans.ClassName(), "TKMeansClustering");
    EXPECT_EQ(hierarchical.ClassName(), "THierarchicalClustering");
    EXPECT_EQ(qt.ClassName(), "TQTClustering");
    EXPECT_EQ(kmeans.ClassInfo().Parent()->ClassName(), "TBaseClustering");
    EXPECT_EQ(kmeans.NumClusters(), 5);
    EXPECT_EQ(kmeans.MaxIterations(), 1000);
    EXPECT_EQ(hierarchical.NumClusters(), 5);
    EXPECT_EQ(qt.MinCount(), 1);
    EXPECT_EQ(qt.MaxDiameter(), 1.0);
    EXPECT_EQ(kmeans.Linkage(), lmNone);

    struct Case {
        const TPersistent* Object;
        const char* Name;
        // Empty for a property without a default, which is therefore written whatever its value.
        std::optional<TPropValue> Default;
    };
    const Case cases[] = {
        {&kmeans, "NumClusters", TPropValue(std::int64_t{5})},
        {&kmeans, "MaxIterations", TPropValue(std::int64_t{1000})},
        {&hierarchical, "NumClusters", TPropValue(std::int64_t{5})},
        {&qt, "MinCount", TPropValue(std::int64_t{1})},
        {&qt, "MaxDiameter", std::nullopt}, // always stored
    };
    for (const Case& c : cases) {
        const TPropInfo* p = c.Object->ClassInfo().FindProperty(c.Name);
        // ASSERT rather than EXPECT, since the next line reads through the pointer.
        ASSERT_NE(p, nullptr) << c.Name;
        EXPECT_EQ(p->Default, c.Default) << c.Name;
    }
    // Only values that differ from their defaults are written, and they read back.
    kmeans.SetNumClusters(3);
    qt.SetMaxDiameter(0.25);
    TKMeansClustering kmeans2(&provider);
    TQTClustering qt2(&provider);
    ReadProperties(kmeans2, WriteProperties(kmeans));
    ReadProperties(qt2, WriteProperties(qt));
    EXPECT_EQ(kmeans2.NumClusters(), 3);
    // Still at its default in kmeans, so the text leaves it out and kmeans2 keeps the value from
    // its constructor.
    EXPECT_EQ(kmeans2.MaxIterations(), 1000);
    EXPECT_EQ(qt2.MaxDiameter(), 0.25);
    EXPECT_EQ(WriteProperties(hierarchical), "");
    // A fresh object still has MaxDiameter at 1.0, yet the name appears in the text because the
    // property has no default to compare with.
    EXPECT_NE(WriteProperties(TQTClustering(&provider)).find("MaxDiameter"), std::string::npos);
}

TEST(BaseClustering, CalcPointDistancesFillsTheUpperTriangle)
{
    TVectorProvider provider = TVectorProvider::Line({0, 1, 3});
    TQTClustering algorithm(&provider);
    algorithm.Execute();
    EXPECT_TRUE(algorithm.PointDistances().empty()); // released after a run
    algorithm.CalcPointDistances();
    // A 3 x 3 table stored row by row, with the pair (i, j) at 3 * i + j: 0-1 gives 1, 0-3 gives 3
    // and 1-3 gives 2. The diagonal and the lower half stay 0, so a reader must put the smaller
    // index first.
    EXPECT_EQ(algorithm.PointDistances(), (std::vector<float>{0, 1, 3, 0, 0, 2, 0, 0, 0}));
}

// Members are initialised in the order they are declared, so Provider and Owner must stay above
// the nodes built from them.
struct TLinkageFixture : ::testing::Test {
    // Clusters {0, 2} (centre 1) and {10, 12} (centre 11), a leaf at 4 and one at 20.
    TVectorProvider Provider = TVectorProvider::Line({0, 2, 10, 12, 4, 20});
    TKMeansClustering Algorithm{&Provider};
    TCluster Owner{false};
    // The lists hold point indices, not positions: points 0 and 1 lie at 0 and 2.
    TCluster* Left = MakeCluster(Owner, Provider, {0, 1});
    TCluster* Right = MakeCluster(Owner, Provider, {2, 3});
    TCluster* Leaf4 = Owner.AddCluster(Provider.PointData(4), false);
    TCluster* Leaf20 = Owner.AddCluster(Provider.PointData(5), false);

    // Sets the linkage on every call, because the one Algorithm keeps whatever the previous case
    // chose.
    float Distance(TLinkageMethod Linkage, TCluster* A, TCluster* B)
    {
        Algorithm.SetLinkage(Linkage);
        return Algorithm.ClusterDistance(A, B);
    }
};

TEST_F(TLinkageFixture, EachLinkageOverTheDirectChildren)
{
    // The nodes are named by pointers to members and looked up in the running fixture with
    // this->*, so the table can list them by name.
    struct Case {
        TLinkageMethod Linkage;
        TCluster* TLinkageFixture::*A;
        TCluster* TLinkageFixture::*B;
        float Expected;
    };
    using F = TLinkageFixture;
    // Single takes the closest pair of children and Complete the farthest: for Left and Right, 10
    // - 2 = 8 and 12 - 0 = 12. A leaf stands for itself, so Left to Leaf4 gives 4 - 2 = 2 and 4 -
    // 0 = 4.
    const Case cases[] = {
        {lmNone, &F::Left, &F::Right, 10}, // the centres, whatever the children
        {lmSingle, &F::Left, &F::Right, 8},
        {lmComplete, &F::Left, &F::Right, 12},
        {lmAverage, &F::Left, &F::Right, 10}, // (10 + 12 + 8 + 10) / 4
        {lmSingle, &F::Left, &F::Leaf4, 2},
        {lmComplete, &F::Leaf4, &F::Left, 4},
        {lmAverage, &F::Leaf20, &F::Left, 19}, // (20 + 18) / 2
        {lmWard, &F::Leaf4, &F::Leaf20, 16},   // two leaves: the plain distance
        {lmSingle, &F::Leaf4, &F::Leaf20, 16},
        // {0, 2, 4} about 2: 8; minus 1 + 1 of the cluster and 0 of the leaf
        {lmWard, &F::Left, &F::Leaf4, 6},
        // {0, 2, 10, 12} about 6: 36 + 16 + 16 + 36 = 104; minus 2 + 2
        {lmWard, &F::Left, &F::Right, 100},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Distance(c.Linkage, this->*c.A, this->*c.B), c.Expected)
            << "linkage " << c.Linkage;
}

TEST_F(TLinkageFixture, WardLeavesBothNodesIntact)
{
    // Both the pointer and the X value are kept, since a record changed in place would still pass
    // the pointer check.
    const PClusterPoint centre = Left->Data();
    const double x = centre->X;
    Distance(lmWard, Left, Leaf4);
    // The leaf now comes first, so both argument orders are covered.
    Distance(lmWard, Leaf4, Right);
    // Stops here on a wrong count, as the next lines index both children.
    ASSERT_EQ(Left->Count(), 2);
    EXPECT_EQ(Left->Clusters(0)->Data(), Provider.PointData(0));
    EXPECT_EQ(Left->Clusters(1)->Data(), Provider.PointData(1));
    EXPECT_EQ(Left->Data(), centre);
    EXPECT_EQ(centre->X, x);
    EXPECT_EQ(Leaf4->Count(), 0);
    EXPECT_EQ(Leaf4->Data(), Provider.PointData(4));
    EXPECT_EQ(Right->Count(), 2);
}

// All pairs are 0 apart, yet the result is the smallest positive float and not 0, so code that
// compares a Complete distance with exactly zero will not find a match here.
TEST_F(TLinkageFixture, CompleteOverZeroDistancesIsTheSmallestSingle)
{
    TVectorProvider same = TVectorProvider::Line({3, 3, 3});
    TCluster owner(false);
    TCluster* a = MakeCluster(owner, same, {0, 1});
    TCluster* b = owner.AddCluster(same.PointData(2), false);
    TKMeansClustering algorithm(&same);
    algorithm.SetLinkage(lmComplete);
    EXPECT_EQ(algorithm.ClusterDistance(a, b), std::numeric_limits<float>::denorm_min());
}

TEST(ClusterDistance, AverageSumsInSingleInPairOrder)
{
    // Four leaves a0, a1 | b0, b1; the Single running sum depends on the order of the pairs:
    // A outer: 2^24 + 1 + 2 + 0 = 2^24 + 2; B outer: 2^24 + 2 + 1 + 0 = 2^24 + 4.
    TVectorProvider provider = TVectorProvider::Line({0, 0, 0, 0});
    // Replaces the distances by a table over point indices. Sorting i and j makes it symmetric, so
    // only the order of summing can differ between the two calls below.
    provider.Table = [](int i, int j) -> float {
        const int lo = std::min(i, j), hi = std::max(i, j);
        if (lo == 0 && hi == 2)
            return 16777216.0f;
        if (lo == 0 && hi == 3)
            return 1;
        if (lo == 1 && hi == 2)
            return 2;
        return 0;
    };
    TCluster owner(false);
    TCluster* a = MakeCluster(owner, provider, {0, 1});
    TCluster* b = MakeCluster(owner, provider, {2, 3});
    TKMeansClustering algorithm(&provider);
    algorithm.SetLinkage(lmAverage);
    // From 2^24 on, floats are 2 apart. Adding 1 first is a tie that rounds back to 2^24, and
    // adding 2 then gives 16777218, a quarter of which is 4194304.5. In the other order 2^24 + 2 +
    // 1 is a tie that rounds up to 16777220, which gives 4194305.
    EXPECT_EQ(algorithm.ClusterDistance(a, b), 4194304.5f);
    EXPECT_EQ(algorithm.ClusterDistance(b, a), 4194305.0f);
}

TEST(CalcIndices, WorkedExampleAndDegenerateRoots)
{
    TVectorProvider provider = TVectorProvider::Line({0, 2, 10, 12, 100});
    TCluster root(true);
    root.SetData(provider.NewData(nullptr));
    // With no cluster, or with one and so no pair to compare, both indices are 0 rather than a
    // division by zero.
    TClusterIndices empty = TBaseClustering::CalcIndices(&provider, &root);
    EXPECT_EQ(empty.DaviesBouldin, 0);
    EXPECT_EQ(empty.Dunn, 0);

    MakeCluster(root, provider, {0, 1});
    TClusterIndices one = TBaseClustering::CalcIndices(&provider, &root);
    EXPECT_EQ(one.DaviesBouldin, 0);
    EXPECT_EQ(one.Dunn, 0);

    MakeCluster(root, provider, {2, 3});
    TClusterIndices two = TBaseClustering::CalcIndices(&provider, &root);
    // Spreads 1 and 1 (root-mean-square), separation sqrt((100 + 144 + 64 + 100) / 4).
    EXPECT_DOUBLE_EQ(two.DaviesBouldin, 2 / std::sqrt(102.0));
    // Each of the two clusters has the worst ratio (1 + 1) / 10.0995, so their mean is the same
    // 0.198.
    EXPECT_NEAR(two.DaviesBouldin, 0.198, 5e-4);
    EXPECT_EQ(two.Dunn, 4); // closest members 8 apart, widest cluster 2

    // A node without children (like an unplaced-points node with its centre at 0) counts in
    // N with a NaN spread that never becomes a worst ratio; it takes part in Dunn with its
    // own record.
    TCluster* lone = root.AddCluster(provider.NewData(provider.PointData(4)), true);
    TClusterIndices three = TBaseClustering::CalcIndices(&provider, &root);
    // Two ratios of 0.198 are summed but divided by three nodes, which gives about 0.132.
    EXPECT_DOUBLE_EQ(three.DaviesBouldin, 2 * (2 / std::sqrt(102.0)) / 3);
    EXPECT_EQ(three.Dunn, 4);
    lone->Data()->X = 13; // now its record is 1 from the second cluster's member 12
    // The closest separation is now 13 - 12 = 1 and the widest cluster is still 2. The indices are
    // worked out anew on each call, so the edited record counts at once.
    EXPECT_EQ(TBaseClustering::CalcIndices(&provider, &root).Dunn, 0.5);
}

TEST(CalcIndices, DunnIsZeroWithoutAWidthOrASeparation)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    TVectorProvider provider = TVectorProvider::Line({0, 5, 9});
    TCluster root(true);
    root.SetData(provider.NewData(nullptr));
    root.AddCluster(provider.PointData(0), false);
    root.AddCluster(provider.PointData(1), false);
    root.AddCluster(provider.PointData(2), false);
    // Singletons have no width.
    EXPECT_EQ(TBaseClustering::CalcIndices(&provider, &root).Dunn, 0);
    // Every distance unordered: no separation is found.
    TCluster pairs(true);
    pairs.SetData(provider.NewData(nullptr));
    MakeCluster(pairs, provider, {0, 1});
    MakeCluster(pairs, provider, {2});
    // Points 0 and 1 keep a width of 5, so the 0 below comes from the missing separation alone.
    // Comparisons with NaN are false, so no cross distance can become the minimum.
    provider.Table = [nan](int i, int j) {
        return (i == 0 && j == 1) || (i == 1 && j == 0) ? 5.0f : nan;
    };
    const TClusterIndices r = TBaseClustering::CalcIndices(&provider, &pairs);
    EXPECT_EQ(r.Dunn, 0);
}

} // namespace
} // namespace vorn

namespace vorn {
namespace {

// Claims more points than any working table could hold; reading one would crash.
class THugeProvider : public TClusterProvider {
public:
    float PointDistance(PClusterPoint, PClusterPoint) override { return 0; }
    PClusterPoint PointData(int) override { return nullptr; }
    // Fits a 32-bit int, but its square does not, so the size of the working data has to be
    // computed in a wider type.
    int PointCount() override { return 2000000000; }
};

TEST(BaseClustering, WorkingDataThatCannotFitFailsBeforeAnythingIsBuilt)
{
    THugeProvider provider;
    TKMeansClustering kmeans(&provider);
    kmeans.SetNumClusters(1000);
    THierarchicalClustering hierarchical(&provider);
    TQTClustering qt(&provider);
    for (TBaseClustering* algorithm :
         std::initializer_list<TBaseClustering*>{&kmeans, &hierarchical, &qt}) {
        try {
            algorithm->Execute();
            // Reached only when Execute returns. The failure is recorded and the loop goes on to
            // the other algorithms.
            ADD_FAILURE() << algorithm->ClassName() << " did not fail";
        } catch (const Exception& e) {
            EXPECT_NE(e.Message().find("Not enough memory to cluster 2000000000 points"),
                      std::string::npos)
                << e.Message();
        }
        // After the refusal the algorithm holds neither clusters nor distances, so nothing half
        // built is left behind.
        EXPECT_EQ(algorithm->Root()->Count(), 0);
        EXPECT_TRUE(algorithm->PointDistances().empty());
    }
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool AddressSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang reports the sanitizer through __has_feature. The test is nested because a compiler without
// that macro could not parse the call in the same condition.
constexpr bool AddressSanitized = true;
#else
constexpr bool AddressSanitized = false;
#endif
#else
constexpr bool AddressSanitized = false;
#endif

// Claims points without handing any out: a run must refuse before it reads one.
class TClaimingProvider : public THugeProvider {
public:
    // The triangle has 20000 * 19999 / 2 = 199990000 floats of 4 bytes, about 763 MB when counted
    // in units of 2^20 bytes.
    int PointCount() override { return 20000; }
};

TEST(BaseClusteringDeathTest, WorkingDataBeyondTheAddressSpaceLimitFailsBeforeAnythingIsBuilt)
{
    if (AddressSanitized)
        GTEST_SKIP() << "the address sanitizer maps its shadow beyond any address-space limit";
    // The threadsafe style starts the test program afresh for the child, so the lowered limit
    // applies there and not to the tests that follow.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The triangle of 20000 points (asked for: by default a run keeps none) takes about
    // 760 MB, the limit leaves 64 MB.
    auto run = [] {
        // The first field of statm is the total size of the process in pages.
        unsigned long long pages = 0;
        std::FILE* statm = std::fopen("/proc/self/statm", "r");
        // Exit code 3 marks a failed setup, apart from 1 for a wrong result.
        if (!statm || std::fscanf(statm, "%llu", &pages) != 1)
            std::_Exit(3);
        std::fclose(statm);
        // The limit is the present size, at 4096 bytes a page, plus 64 MB. It must be measured in
        // the child, just before the run.
        const rlimit limit{pages * 4096ull + (64ull << 20), RLIM_INFINITY};
        if (setrlimit(RLIMIT_AS, &limit) != 0)
            std::_Exit(3);
        TClaimingProvider provider;
        THierarchicalClustering hierarchical(&provider);
        hierarchical.SetTrianglePoints(1 << 30);
        try {
            hierarchical.Execute();
        } catch (const Exception& e) {
            // EXPECT_EXIT matches its pattern against stderr, so the message has to be printed
            // there.
            std::fprintf(stderr, "%s\n", e.Message().c_str());
            std::_Exit(hierarchical.Root()->Count() == 0 ? 0 : 1);
        }
        // Execute returned without an exception, which is a failure here.
        std::_Exit(1);
    };
    EXPECT_EXIT(
        run(), testing::ExitedWithCode(0),
        "Not enough memory to cluster 20000 points \\(7[6-9][0-9] MB needed, [0-9]+ MB left "
        "to this process\\)");
}

// Lets the engine measure on several threads.
class TConcurrentLine : public TVectorProvider {
public:
    using TVectorProvider::TVectorProvider;
    bool ConcurrentDistances() const override { return true; }
};

TEST(BaseClusteringDeathTest, ThreadsThatCannotStartUnderAMemoryLimitLeaveFewerOrOne)
{
    if (AddressSanitized)
        GTEST_SKIP() << "the address sanitizer maps its shadow beyond any address-space limit";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Room for the points, not for a team of threads' stacks: the run goes on with what it
    // can start, on the calling thread alone if need be.
    auto run = [] {
        std::vector<double> x;
        for (int i = 0; i < 3000; ++i)
            x.push_back(i % 97);
        // Built before the size is read, so the points are already counted and the extra room is
        // left to the run. The values repeat every 97, so many points coincide.
        TConcurrentLine provider(TVectorProvider::Line(x).Points());
        unsigned long long pages = 0;
        std::FILE* statm = std::fopen("/proc/self/statm", "r");
        if (!statm || std::fscanf(statm, "%llu", &pages) != 1)
            std::_Exit(3);
        std::fclose(statm);
        // At the common 8 MB default stack, 12 MB has room for one further thread but not two.
        const rlimit limit{pages * 4096ull + (12ull << 20), RLIM_INFINITY};
        if (setrlimit(RLIMIT_AS, &limit) != 0)
            std::_Exit(3);
        TKMeansClustering kmeans(&provider);
        kmeans.SetNumClusters(20);
        RandSeed(1);
        // Not wrapped in a try: an exception leaving Execute keeps the child from ending with code
        // 0, and so fails the test.
        kmeans.Execute();
        std::fprintf(stderr, "%d clusters\n", kmeans.Root()->Count());
        std::_Exit(0);
    };
    // Any number of clusters passes, since what counts is that the run finishes under the limit.
    EXPECT_EXIT(run(), testing::ExitedWithCode(0), "[0-9]+ clusters");
}

} // namespace
} // namespace vorn
