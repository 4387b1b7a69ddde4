// The fast k-means and hierarchical runs against their literal forms (LiteralEngine.h) on
// generated runs: the same trees node for node and bit for bit, the same number of draws from
// the generator, and the same calls to the provider in the same order (Ward's sums of squares
// of merged nodes are kept by the fast run, so there only the trees are compared). The
// distances are compared as a multiset: the fast runs ask for them in batches.
// VORN_CROSSCHECK_RUNS sets the number of generated cases (default 1000).
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/VornClusterScores.h"
#include "engine/VornClustering.h"
#include "engine/VornPointArrayProvider.h"
#include "platform/core/SysUtils.h"
#include "platform/core/System.h"
#include "tests/engine/LiteralEngine.h"

namespace vorn {
namespace {

using literal::TLiteralHierarchical;
using literal::TLiteralKMeans;

// Skewed makes the order of the two arguments count, so a run that asks for d(B, A) in place of
// d(A, B) gets another value. Holed returns NaN for some pairs, which shows whether both forms
// treat unordered comparisons alike.
enum class TMetric { Euclidean, Skewed, Holed };

// The points of one case. Records the distances asked for as a multiset (the fast runs ask
// for a merge's or a pass's distances in batches, so their order may differ) and the centres
// computed as a sequence.
class TRecordingProvider : public TClusterProvider {
public:
    std::vector<TClusterPoint> Points;
    TMetric Metric = TMetric::Euclidean;
    // Whether the Euclidean metric says that it follows the squares, so that a run may
    // choose on them, and (Roots) that it is the plain Euclidean distance.
    bool Squares = false;
    bool Roots = false;
    std::uint64_t Distances = 0;
    std::uint64_t DistanceSum = 0;
    std::uint64_t CentreHash = 0;

    void Reset() { Distances = DistanceSum = CentreHash = 0; }
    bool SameCalls(const TRecordingProvider& Other) const
    {
        return Distances == Other.Distances && DistanceSum == Other.DistanceSum &&
               CentreHash == Other.CentreHash;
    }
    float PointDistance(PClusterPoint A, PClusterPoint B) override
    {
        const long double dx = static_cast<long double>(A->X) - B->X;
        const long double dy = static_cast<long double>(A->Y) - B->Y;
        const long double dz = static_cast<long double>(A->Z) - B->Z;
        long double d = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (Metric == TMetric::Skewed)
            d += dx / 2; // lopsided: d(A, B) − d(B, A) = A.X − B.X
        float result = static_cast<float>(d);
        if (Metric == TMetric::Holed && A->X + B->X == 3.0)
            result = std::numeric_limits<float>::quiet_NaN();
        std::uint64_t h = 1;
        Mix(h, *A);
        Mix(h, *B);
        Mix(h, std::bit_cast<std::uint32_t>(result));
        ++Distances;
        DistanceSum += h;
        return result;
    }
    PClusterPoint PointData(int Index) override { return &Points[static_cast<std::size_t>(Index)]; }
    TSquaredOrder SquaredOrder() const override
    {
        return Squares && Metric == TMetric::Euclidean ? sqSpatial : sqNone;
    }
    int EuclideanDimensions() const override { return Roots && SquaredOrder() != sqNone ? 3 : 0; }
    // Its centres are the base's, after the hash.
    bool CentresAreMeans() const override { return Roots; }
    void CalcCenter(TCluster* Cluster) override
    {
        Mix(CentreHash, 2);
        for (int i = 0; i < Cluster->Count(); ++i)
            Mix(CentreHash, *Cluster->Clusters(i)->Data());
        TClusterProvider::CalcCenter(Cluster);
    }
    int PointCount() override { return static_cast<int>(Points.size()); }

private:
    static void Mix(std::uint64_t& Hash, std::uint64_t V)
    {
        // Each value passes through the multiplication before the next one comes in, so the order
        // of values matters. Unsigned arithmetic wraps on overflow, which is well defined here.
        Hash = (Hash ^ V) * 0x100000001B3ull + 0x9E3779B97F4A7C15ull;
    }
    static void Mix(std::uint64_t& Hash, const TClusterPoint& P)
    {
        Mix(Hash, std::bit_cast<std::uint64_t>(P.X));
        Mix(Hash, std::bit_cast<std::uint64_t>(P.Y));
        Mix(Hash, std::bit_cast<std::uint64_t>(P.Z));
        // Goes through 32 bits first, so an index of −1 enters as 4294967295 and is not
        // sign-extended to 64 bits.
        Mix(Hash, static_cast<std::uint64_t>(static_cast<std::uint32_t>(P.Index)));
    }
};

// The first difference between two trees, empty when they agree.
std::string TreeDiff(const TCluster* A, const TCluster* B, const std::string& Path)
{
    // The counts must agree before the loop below may use one index for the children of both
    // nodes.
    if (A->Count() != B->Count())
        return Path + ": " + std::to_string(A->Count()) + " children, expected " +
               std::to_string(B->Count());
    const TClusterPoint& a = *A->Data();
    const TClusterPoint& b = *B->Data();
    // Comparing bits is stricter than ==: 0.0 and −0.0 count as different, while a NaN with the
    // same bits counts as equal, which == would deny.
    if (a.Index != b.Index ||
        std::bit_cast<std::uint64_t>(a.X) != std::bit_cast<std::uint64_t>(b.X) ||
        std::bit_cast<std::uint64_t>(a.Y) != std::bit_cast<std::uint64_t>(b.Y) ||
        std::bit_cast<std::uint64_t>(a.Z) != std::bit_cast<std::uint64_t>(b.Z) ||
        A->OwnsData() != B->OwnsData() || A->Unclustered() != B->Unclustered())
        return Path + ": the records differ";
    // Depth first, stopping at the first difference. The path names child positions, so "root/0/3"
    // is the fourth child of the root's first child.
    for (int i = 0; i < A->Count(); ++i) {
        std::string sub = TreeDiff(A->Clusters(i), B->Clusters(i), Path + "/" + std::to_string(i));
        if (!sub.empty())
            return sub;
    }
    return {};
}

// Cases are numbered from 0, so a value of 200 covers cases 0 to 199. To see case 57 again the
// value must be at least 58.
int CaseCount()
{
    const char* v = std::getenv("VORN_CROSSCHECK_RUNS");
    return v ? std::atoi(v) : 1000;
}

// Points of one of several kinds: the example's random data, coarse grids and duplicates full
// of ties, 3D grids, and points so far out that their distances overflow a Single.
std::string MakePoints(int Number, TRecordingProvider& Provider)
{
    // Everything follows from the case number, so both tests see the same points for the same
    // number. The sequence of mt19937 is fixed by the standard, and the plain remainder keeps the
    // results independent of the library, which the standard distributions would not.
    std::mt19937 g(static_cast<std::uint32_t>(Number) * 7919u + 17u);
    auto below = [&g](int N) { return static_cast<int>(g() % static_cast<std::uint32_t>(N)); };
    // Every ninth case has 0 to 4 points, which covers the empty input. Other multiples of ten
    // have up to 200 points and the rest up to 70. The ninth wins over the tenth: case 90 has at
    // most 4.
    const int n = Number % 9 == 0 ? below(5) : 1 + below(Number % 10 == 0 ? 200 : 70);
    const int kind = Number % 6;
    static const char* const kinds[] = {"random", "grid", "duplicates", "3d", "far", "line"};
    // Drawn for every kind, not just for the duplicates, so removing it for the others would
    // change their points.
    TClusterPoint pool[3];
    for (TClusterPoint& p : pool)
        p = {below(1000) * 0.005, below(1000) * 0.005, 0, -1};
    Provider.Points.clear();
    for (int i = 0; i < n; ++i) {
        TClusterPoint p;
        switch (kind) {
        case 0:
            p = {below(1000) * 0.005, below(1000) * 0.005, 0, -1};
            break;
        case 1:
            // Only 16 places exist, so with more than 16 points some must coincide.
            p = {static_cast<double>(below(4)), static_cast<double>(below(4)), 0, -1};
            break;
        case 2:
            p = pool[below(3)];
            break;
        case 3:
            p = {below(5) * 0.5, below(5) * 0.5, below(3) * 0.5, -1};
            break;
        case 4:
            // About one point in four lies at 1e200 or 2e200. Its distance to a near point does
            // not fit a Single, yet two points sharing the same far X are still a small distance
            // apart in Y.
            p = {below(4) ? static_cast<double>(below(4)) : 1e200 * (1 + below(2)),
                 static_cast<double>(below(4)), 0, -1};
            break;
        default:
            p = {static_cast<double>(below(7)), 0, 0, -1};
            break;
        }
        // Set last, because the assignments above leave −1. Afterwards Index equals the position
        // in Points, the only thing that tells duplicates apart.
        p.Index = i;
        Provider.Points.push_back(p);
    }
    // Both special metrics fall on odd cases only, so they meet the grid, 3D and line kinds. Case
    // 5 is a line with NaN, case 7 a skewed grid.
    Provider.Metric = Number % 4 == 3   ? TMetric::Skewed
                      : Number % 8 == 5 ? TMetric::Holed
                                        : TMetric::Euclidean;
    static const char* const metrics[] = {"", ", skewed", ", with NaN"};
    std::ostringstream name;
    name << "case " << Number << " (" << kinds[kind] << ", n " << n
         << metrics[static_cast<int>(Provider.Metric)] << ")";
    return name.str();
}

// Prints the first eight mismatches and counts the rest. ADD_FAILURE does not end the test, so the
// remaining cases still run.
struct TMismatches {
    int Count = 0;
    void Add(const std::string& What)
    {
        if (++Count <= 8)
            ADD_FAILURE() << What;
    }
};

// Without the triangle (Triangle false) rows are measured again where the triangle would be
// read, so only the trees and the centres are compared there, not the distances asked for.
void CheckHierarchical(bool Triangle)
{
    TRecordingProvider fastProvider, literalProvider;
    THierarchicalClustering fast(&fastProvider);
    fast.SetTrianglePoints(Triangle ? 1 << 30 : 0);
    TLiteralHierarchical literal(&literalProvider);
    TMismatches bad;
    int runs = 0;
    const int cases = CaseCount();
    for (int number = 0; number < cases; ++number) {
        fast.Root()->Clear();
        literal.Root()->Clear();
        const std::string name = MakePoints(number, fastProvider);
        literalProvider.Points = fastProvider.Points;
        literalProvider.Metric = fastProvider.Metric;
        // Two cases in three let the run choose pairs on the squares (the Euclidean ones), one
        // of them also take the roots of the squares.
        fastProvider.Squares = number % 3 != 0;
        fastProvider.Roots = number % 3 == 2;
        const std::string squares = fastProvider.EuclideanDimensions() != 0 ? ", roots"
                                    : fastProvider.SquaredOrder() != sqNone ? ", squares"
                                                                            : "";
        const int n = static_cast<int>(fastProvider.Points.size());
        std::mt19937 g(static_cast<std::uint32_t>(number) + 101u);
        for (int linkage = lmNone; linkage <= lmWard; ++linkage) {
            // Mostly down to a few clusters, where the long merge chains (and the renumbering
            // of the slots) are; −1, 0 and 1 all mean one top-level node.
            const int k = g() % 3 ? static_cast<int>(g() % 6) - 1
                                  : static_cast<int>(g() % static_cast<std::uint32_t>(n + 4)) - 1;
            fast.SetLinkage(static_cast<TLinkageMethod>(linkage));
            literal.SetLinkage(static_cast<TLinkageMethod>(linkage));
            fast.SetNumClusters(k);
            literal.NumClusters = k;
            fastProvider.Reset();
            literalProvider.Reset();
            fast.Execute();
            literal.Execute();
            ++runs;
            std::ostringstream where;
            where << name << squares << ", " << LinkageMethodInfo.Names[linkage] << ", NumClusters "
                  << k;
            std::string diff = TreeDiff(fast.Root(), literal.Root(), "root");
            if (diff.empty() && fast.Count() != literal.Count())
                diff = "Count " + std::to_string(fast.Count());
            if (diff.empty() && linkage != lmWard && Triangle &&
                !fastProvider.SameCalls(literalProvider))
                diff = "other calls to the provider (" + std::to_string(fastProvider.Distances) +
                       " distances against " + std::to_string(literalProvider.Distances) + ")";
            if (diff.empty() && linkage != lmWard && !Triangle &&
                fastProvider.CentreHash != literalProvider.CentreHash)
                diff = "other centres asked for";
            if (!diff.empty())
                bad.Add(where.str() + ": " + diff);
        }
    }
    EXPECT_EQ(bad.Count, 0) << "of " << runs << " runs";
}

TEST(LiteralCrossCheck, HierarchicalEveryLinkageAndClusterCount)
{
    CheckHierarchical(true);
}

TEST(LiteralCrossCheck, HierarchicalWithoutTheTriangle)
{
    CheckHierarchical(false);
}

TEST(LiteralCrossCheck, KMeansEveryClusterCount)
{
    TRecordingProvider fastProvider, literalProvider;
    TKMeansClustering fast(&fastProvider);
    TLiteralKMeans literal(&literalProvider);
    TMismatches bad;
    int runs = 0;
    // The 0 and −2 must act like 1 and make a single pass. The draw below takes a remainder of 7,
    // the length of this table, and has to change with it.
    static const int iterations[] = {1, 2, 3, 5, 1000, 0, -2};
    const int cases = CaseCount();
    for (int number = 0; number < cases; ++number) {
        fast.Root()->Clear();
        literal.Root()->Clear();
        const std::string name = MakePoints(number, fastProvider);
        literalProvider.Points = fastProvider.Points;
        literalProvider.Metric = fastProvider.Metric;
        const int n = static_cast<int>(fastProvider.Points.size());
        std::mt19937 g(static_cast<std::uint32_t>(number) + 202u);
        for (int run = 0; run < 3; ++run) {
            // −1 fails, 0 gives nothing, 1 one cluster, more than n leaves empty seeds.
            const int k = static_cast<int>(g() % static_cast<std::uint32_t>(n + 4)) - 1;
            const int maxIterations = iterations[g() % 7];
            fast.SetNumClusters(k);
            fast.SetMaxIterations(maxIterations);
            literal.NumClusters = k;
            literal.MaxIterations = maxIterations;
            const std::uint32_t seed = g();
            fastProvider.Reset();
            literalProvider.Reset();
            RandSeed(seed);
            // Only the range error is an accepted outcome, and both forms must agree on it. Any
            // other exception ends the test.
            bool fastFailed = false, literalFailed = false;
            try {
                fast.Execute();
            } catch (const ERangeError&) {
                fastFailed = true;
            }
            // Read before the generator is seeded again for the literal run. Equal seeds at the
            // start and equal states at the end mean that both runs drew equally often.
            const std::uint32_t fastDraws = GetRandSeed();
            RandSeed(seed);
            try {
                literal.Execute();
            } catch (const ERangeError&) {
                literalFailed = true;
            }
            ++runs;
            std::ostringstream where;
            where << name << ", NumClusters " << k << ", MaxIterations " << maxIterations;
            std::string diff;
            if (fastFailed != literalFailed)
                diff = fastFailed ? "the fast run failed" : "the fast run did not fail";
            else if (fastDraws != GetRandSeed())
                diff = "a different number of draws";
            // Also compared when both runs failed, so the trees they leave behind must agree too.
            if (diff.empty())
                diff = TreeDiff(fast.Root(), literal.Root(), "root");
            if (diff.empty() && fast.Count() != literal.Count())
                diff = "Count " + std::to_string(fast.Count());
            if (diff.empty() && fast.Passes() != literal.Passes)
                diff = std::to_string(fast.Passes()) + " passes, expected " +
                       std::to_string(literal.Passes);
            if (diff.empty() && !fastProvider.SameCalls(literalProvider))
                diff = "other calls to the provider (" + std::to_string(fastProvider.Distances) +
                       " distances against " + std::to_string(literalProvider.Distances) + ")";
            if (!diff.empty())
                bad.Add(where.str() + ": " + diff);
        }
    }
    EXPECT_EQ(bad.Count, 0) << "of " << runs << " runs";
}

// The generated point sets on the point array provider under every metric: a k-means run
// that keeps its members as lists, read flat and then given its leaves, against the run that
// makes its leaves as it goes: the same rows, inertia, passes and draws, then the same tree.
TEST(KMeansCrossCheck, LeavesOnDemandGiveTheTreeOfARunWithLeaves)
{
    TRecordingProvider made;
    TPointArrayProvider eagerProvider, lazyProvider;
    TKMeansClustering eager(&eagerProvider), lazy(&lazyProvider);
    lazy.SetLeavesOnDemand(true);
    TMismatches bad;
    int runs = 0;
    static const int iterations[] = {1, 2, 3, 5, 1000, 0, -2};
    const int metrics = static_cast<int>(DistanceMethodInfo.Names.size());
    const int cases = CaseCount();
    for (int number = 0; number < cases; ++number) {
        const std::string name = MakePoints(number, made);
        const bool threeD = std::any_of(made.Points.begin(), made.Points.end(),
                                        [](const TClusterPoint& P) { return P.Z != 0; });
        const auto metric = static_cast<TDistanceMethod>(number % metrics);
        for (TPointArrayProvider* p : {&eagerProvider, &lazyProvider}) {
            p->BeginPoints(threeD, made.Points.size());
            for (const TClusterPoint& r : made.Points)
                p->AddPoint(r.X, r.Y, r.Z);
            p->SetDistanceMethod(metric);
        }
        const int n = static_cast<int>(made.Points.size());
        std::mt19937 g(static_cast<std::uint32_t>(number) + 303u);
        for (int run = 0; run < 2; ++run) {
            const int k = static_cast<int>(g() % static_cast<std::uint32_t>(n + 4)) - 1;
            const int maxIterations = iterations[g() % 7];
            for (TKMeansClustering* c : {&eager, &lazy}) {
                c->SetNumClusters(k);
                c->SetMaxIterations(maxIterations);
            }
            const std::uint32_t seed = g();
            RandSeed(seed);
            bool eagerFailed = false, lazyFailed = false;
            try {
                eager.Execute();
            } catch (const ERangeError&) {
                eagerFailed = true;
            }
            const std::uint32_t eagerDraws = GetRandSeed();
            RandSeed(seed);
            try {
                lazy.Execute();
            } catch (const ERangeError&) {
                lazyFailed = true;
            }
            ++runs;
            std::ostringstream where;
            where << name << ", " << DistanceMethodInfo.Names[metric] << ", NumClusters " << k
                  << ", MaxIterations " << maxIterations;
            std::string diff;
            if (eagerFailed != lazyFailed)
                diff = lazyFailed ? "the lazy run failed" : "the lazy run did not fail";
            else if (eagerDraws != GetRandSeed())
                diff = "a different number of draws";
            else if (lazy.Passes() != eager.Passes())
                diff = std::to_string(lazy.Passes()) + " passes";
            else if (!lazyFailed && n > 0 && !lazy.LeavesPending())
                diff = "no leaves wait";
            if (diff.empty()) {
                const TRowClusters flat = FindRowClusters(lazy.Members(), lazyProvider, n);
                const TRowClusters tree = FindRowClusters(eager.Root(), n);
                const double inertia = Inertia(lazy.Root(), lazy.Members(), lazyProvider);
                if (flat.Cluster != tree.Cluster || flat.Missing != tree.Missing)
                    diff = "other rows";
                else if (std::bit_cast<std::uint64_t>(inertia) !=
                         std::bit_cast<std::uint64_t>(Inertia(eager.Root())))
                    diff = "another inertia";
            }
            if (diff.empty()) {
                lazy.MakeLeaves();
                diff = TreeDiff(lazy.Root(), eager.Root(), "root");
            }
            if (!diff.empty())
                bad.Add(where.str() + ": " + diff);
        }
    }
    EXPECT_EQ(bad.Count, 0) << "of " << runs << " runs";
}

} // namespace
} // namespace vorn

namespace vorn {
namespace {

// The session's point array provider (Euclidean, its vector batch forms) that may or may not
// let the engine spread its batches over threads; the results must not depend on it.
class TPureProvider : public TPointArrayProvider {
public:
    TPureProvider(const std::vector<TClusterPoint>& Points, bool Concurrent)
        : FConcurrent(Concurrent)
    {
        BeginPoints(false, Points.size());
        for (const TClusterPoint& p : Points)
            AddPoint(p.X, p.Y);
    }
    bool ConcurrentDistances() const override { return FConcurrent; }

private:
    bool FConcurrent;
};

// Quarter steps are exact in binary, so equal distances are equal to the last bit. A choice among
// them that depended on which thread finished first would change the tree.
std::vector<TClusterPoint> GridPoints(int N, std::uint32_t Seed)
{
    std::mt19937 g(Seed);
    std::vector<TClusterPoint> points(static_cast<std::size_t>(N));
    for (int i = 0; i < N; ++i) // a coarse grid: many equal distances
        points[static_cast<std::size_t>(i)] = {static_cast<double>(g() % 60) * 0.25,
                                               static_cast<double>(g() % 60) * 0.25, 0, i};
    return points;
}

TEST(ConcurrentDistances, TheSameTreesAndIndicesOnOneThreadOrMany)
{
    const std::vector<TClusterPoint> points = GridPoints(3000, 5);
    // The two differ only in the flag, and they are declared before the engines that hold their
    // addresses, so they outlive them.
    TPureProvider alone(points, false), shared(points, true);
    {
        TKMeansClustering a(&alone), b(&shared);
        a.SetNumClusters(7);
        b.SetNumClusters(7);
        RandSeed(11);
        a.Execute();
        // Seeded again so that both runs draw the same starting centres.
        RandSeed(11);
        b.Execute();
        EXPECT_EQ(TreeDiff(b.Root(), a.Root(), "k-means"), "");
        EXPECT_EQ(a.Passes(), b.Passes());
        const TClusterIndices x = TBaseClustering::CalcIndices(&alone, a.Root());
        const TClusterIndices y = TBaseClustering::CalcIndices(&shared, b.Root());
        EXPECT_EQ(std::bit_cast<std::uint64_t>(x.DaviesBouldin),
                  std::bit_cast<std::uint64_t>(y.DaviesBouldin));
        EXPECT_EQ(std::bit_cast<std::uint64_t>(x.Dunn), std::bit_cast<std::uint64_t>(y.Dunn));
    }
    // A prefix of the points, so each Index still matches its position.
    const std::vector<TClusterPoint> few(points.begin(), points.begin() + 1500);
    TPureProvider fewAlone(few, false), fewShared(few, true);
    for (int linkage = lmNone; linkage <= lmWard; ++linkage) {
        THierarchicalClustering a(&fewAlone), b(&fewShared);
        a.SetLinkage(static_cast<TLinkageMethod>(linkage));
        b.SetLinkage(static_cast<TLinkageMethod>(linkage));
        a.Execute();
        b.Execute();
        EXPECT_EQ(TreeDiff(b.Root(), a.Root(), "root"), "") << LinkageMethodInfo.Names[linkage];
    }
    TQTClustering a(&fewAlone), b(&fewShared);
    a.Execute();
    b.Execute();
    EXPECT_EQ(TreeDiff(b.Root(), a.Root(), "quality threshold"), "");
}

} // namespace
} // namespace vorn
