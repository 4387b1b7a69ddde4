// Runs the engine and the independent model of ReferenceModel.h side by side on a few hundred
// random cases, many of them full of equal distances, and compares whole result trees (shape,
// order of children, leaf indices, every record bit for bit) and the quality indices.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/VornClustering.h"
#include "platform/core/SysUtils.h"
#include "platform/core/System.h"
#include "tests/engine/ReferenceModel.h"

namespace vorn {
namespace {

using namespace refmodel;

using TMetric = float (*)(const RefRecord&, const RefRecord&);

// Breaks the symmetry (d(A, B) − d(B, A) = A.X − B.X), so a result shows in which order each
// caller passed its records. It can go negative, which every algorithm must take as it comes.
float Skewed(const RefRecord& A, const RefRecord& B)
{
    // With A.X = 0, B.X = 2 and equal Y and Z, the root is 2 and dx / 2 is −1, so this order gives
    // 1 and the reverse gives 3.
    const long double dx = static_cast<long double>(A.X) - B.X;
    const long double dy = static_cast<long double>(A.Y) - B.Y;
    const long double dz = static_cast<long double>(A.Z) - B.Z;
    return static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz) + dx / 2);
}

// Euclidean with holes: no ordered distance between records whose X coordinates add up to 3,
// so the NaN rules of every comparison come into play (symmetric, centres included).
float Holed(const RefRecord& A, const RefRecord& B)
{
    // An exact comparison is enough because MakeCase pairs this metric with the grid, line and far
    // kinds, where many X values are small whole numbers: 1 and 2 have no distance, nor have 0 and
    // 3. The centre of points at 1 and 2 lies at 1.5, so it has no distance even to itself.
    return A.X + B.X == 3.0 ? std::numeric_limits<float>::quiet_NaN() : RefEuclidean(A, B);
}

RefRecord ToRef(const TClusterPoint& P)
{
    return {P.X, P.Y, P.Z, P.Index};
}

// The points of one case behind the engine's provider interface, measured by the same metric
// as the model and centred by the model's mean or the engine's.
class TCheckProvider : public TClusterProvider {
public:
    // Refilling the vector can move or drop the records that the leaves of an earlier tree still
    // point to. The caller has to clear such a tree first, as the tests do with Root()->Clear().
    void SetPoints(const std::vector<RefRecord>& Points)
    {
        FPoints.clear();
        for (const RefRecord& p : Points)
            FPoints.push_back({p.X, p.Y, p.Z, p.Index});
    }
    float PointDistance(PClusterPoint A, PClusterPoint B) override
    {
        // A and B are passed on in the order the engine gave them. Skewed depends on this to show
        // a caller that swaps its arguments.
        return Metric(ToRef(*A), ToRef(*B));
    }
    PClusterPoint PointData(int Index) override
    {
        // The address of the stored record itself, not of a copy: TreeDiff compares it with the
        // pointer each leaf holds. It stays good until the next SetPoints.
        return &FPoints[static_cast<std::size_t>(Index)];
    }
    int PointCount() override { return static_cast<int>(FPoints.size()); }
    void CalcCenter(TCluster* Cluster) override
    {
        if (!OwnCentres) {
            TClusterProvider::CalcCenter(Cluster);
            return;
        }
        // The mean is taken over the records of the direct children, not over the leaves below
        // them, so the centres of child clusters must be set before this is called.
        std::vector<RefRecord> members;
        for (int i = 0; i < Cluster->Count(); ++i)
            members.push_back(ToRef(*Cluster->Clusters(i)->Data()));
        const RefRecord m =
            RefMeanOf(members, [](const RefRecord& r) -> const RefRecord& { return r; });
        // Index is left alone, so a centre made by NewData keeps its −1, which TreeDiff demands of
        // a cluster.
        Cluster->Data()->X = m.X;
        Cluster->Data()->Y = m.Y;
        Cluster->Data()->Z = m.Z;
    }

    // Without centres of its own, runs may divide the child sums themselves.
    bool CentresAreMeans() const override { return !OwnCentres; }

    // IndicesDiff and the cluster distance test hand this same function to the model. The other
    // tests set it from the case's metric, which the model is given too, so both sides measure
    // alike.
    TMetric Metric = RefEuclidean;
    // False: the engine's own mean, so its trees also check the provider base.
    bool OwnCentres = true;

private:
    std::vector<TClusterPoint> FPoints;
};

bool SameBits(double A, double B)
{
    // Stricter than ==, which would call equal NaNs different and let 0 and −0 pass as the same.
    return std::bit_cast<std::uint64_t>(A) == std::bit_cast<std::uint64_t>(B);
}

std::string Show(double V)
{
    // Seventeen significant digits are enough to tell any two different doubles apart, so a
    // mismatch in the last bit still shows in the message.
    std::ostringstream s;
    s.precision(17);
    s << V;
    return s.str();
}

// The first difference between an engine tree and a model tree, empty when they agree.
std::string TreeDiff(const TCluster* E, const RefNode& M, TCheckProvider& Provider,
                     const std::string& Path, bool IsRoot = false)
{
    // Goes depth first and returns at the first difference, with a path such as root/2/0 for the
    // first child of the third child. The child counts are compared before anything else, because
    // the loop at the end uses one index for both sides.
    std::ostringstream out;
    if (E->Count() != static_cast<int>(M.Children.size())) {
        out << Path << ": " << E->Count() << " children, expected " << M.Children.size();
        return out.str();
    }
    if (E->Unclustered() != M.Unclustered)
        return Path + ": Unclustered flag differs";
    const PClusterPoint d = E->Data();
    if (!d)
        return Path + ": no record";
    if (d->Index != M.Data.Index) {
        out << Path << ": Index " << d->Index << ", expected " << M.Data.Index;
        return out.str();
    }
    const double got[] = {d->X, d->Y, d->Z};
    const double want[] = {M.Data.X, M.Data.Y, M.Data.Z};
    for (int c = 0; c < 3; ++c)
        if (!SameBits(got[c], want[c])) {
            out << Path << ": coordinate " << c << " is " << Show(got[c]) << ", expected "
                << Show(want[c]);
            return out.str();
        }
    // The root is held to the rule for clusters whatever index its record has. Below it, an index
    // of 0 or more marks a leaf.
    const bool leaf = !IsRoot && M.Data.Index >= 0;
    // The pointers are compared because equal values prove little here: in the duplicates kind
    // many points share their coordinates, and a copied record would look right.
    if (leaf && (E->OwnsData() || d != Provider.PointData(d->Index)))
        return Path + ": a leaf must refer to the provider's own record";
    if (!leaf && (!E->OwnsData() || d->Index != -1))
        return Path + ": a cluster must own a centre record";
    for (int i = 0; i < E->Count(); ++i) {
        std::string sub = TreeDiff(E->Clusters(i), *M.Children[static_cast<std::size_t>(i)],
                                   Provider, Path + "/" + std::to_string(i));
        if (!sub.empty())
            return sub;
    }
    return {};
}

std::string IndicesDiff(TCheckProvider& Provider, const TCluster* Root, const RefNode& Model,
                        bool WithDunn)
{
    // Each side works out the indices from its own tree, so this is called only once TreeDiff has
    // found the trees equal. Otherwise a wrong tree would be reported as a wrong index.
    const TClusterIndices e = TBaseClustering::CalcIndices(&Provider, Root);
    const RefIndices m = RefCalcIndices(Model, Provider.Metric);
    if (!SameBits(e.DaviesBouldin, m.DaviesBouldin))
        return "Davies-Bouldin " + Show(e.DaviesBouldin) + ", expected " + Show(m.DaviesBouldin);
    // The callers pass false for Skewed, so under that metric only Davies-Bouldin is compared.
    if (WithDunn && !SameBits(e.Dunn, m.Dunn))
        return "Dunn " + Show(e.Dunn) + ", expected " + Show(m.Dunn);
    return {};
}

// One random case: points of one of several kinds, most of them crowded with equal distances.
struct TCase {
    std::vector<RefRecord> Points;
    TMetric Metric = RefEuclidean;
    std::string Name;
};

TCase MakeCase(int Number)
{
    // The case depends on its number alone, so one named in a failure can be built again by
    // itself, and the three tree tests all see the same cases.
    std::mt19937 g(static_cast<std::uint32_t>(9000 + Number));
    // Plain remainders of mt19937 give the same cases with every standard library, which the
    // standard distributions do not promise. N must be above zero.
    auto below = [&g](int N) { return static_cast<int>(g() % static_cast<std::uint32_t>(N)); };
    TCase c;
    // Every seventh case has 0 to 5 points, which brings in the empty set and single points; the
    // others have 1 to 60.
    const int n = Number % 7 == 0 ? below(6) : 1 + below(60);
    const int kind = Number % 6;
    static const char* const kinds[] = {"uniform", "grid", "duplicates", "line", "3d grid", "far"};
    // Drawn for every kind, though only the duplicates use it. Leaving the draws out for the other
    // kinds would shift all the numbers after them and so change those cases.
    RefRecord pool[3];
    for (RefRecord& p : pool)
        p = {below(1000) * 0.005, below(1000) * 0.005, 0, -1};
    for (int i = 0; i < n; ++i) {
        RefRecord p;
        switch (kind) {
        case 0: // the example's random data
            p = {below(1000) * 0.005, below(1000) * 0.005, 0, -1};
            break;
        case 1:
            p = {static_cast<double>(below(4)), static_cast<double>(below(4)), 0, -1};
            break;
        case 2:
            p = pool[below(3)];
            break;
        case 3:
            p = {static_cast<double>(below(7)), 0, 0, -1};
            break;
        case 4:
            p = {below(5) * 0.5, below(5) * 0.5, below(3) * 0.5, -1};
            break;
        default: // some points so far out that their distances are infinite as Singles
            // About one point in four lands at 1e200 or 2e200. That is finite as a double, but a
            // distance to the near points is far above the largest float, about 3.4e38.
            p = {below(4) ? static_cast<double>(below(4)) : 1e200 * (1 + below(2)),
                 static_cast<double>(below(4)), 0, -1};
            break;
        }
        // Set after the switch because the points of each kind, those copied from the pool
        // included, arrive with −1. The index must equal the position, since PointData looks
        // records up by it.
        p.Index = i;
        c.Points.push_back(p);
    }
    const char* metric = "";
    // Of every eight numbers, 3 and 7 get the skewed metric, 5 gets the one with NaN and the other
    // five stay Euclidean. The special metrics thus fall on odd numbers only, which means the
    // grid, line and far kinds.
    if (Number % 4 == 3) {
        c.Metric = Skewed;
        metric = ", skewed";
    } else if (Number % 8 == 5) {
        c.Metric = Holed;
        metric = ", with NaN";
    }
    std::ostringstream name;
    name << "case " << Number << " (" << kinds[kind] << ", n " << n << metric << ")";
    c.Name = name.str();
    return c;
}

// A multiple of 84, the least common multiple of the cycles of 6 kinds, 7 sizes and 4 for the
// skewed metric, so each combination of these that can occur comes up five times.
constexpr int CaseCount = 420;

// Collects mismatches; the first few are reported in full.
struct TMismatches {
    int Count = 0;
    void Add(const std::string& What)
    {
        // The count goes on after the eighth report, so the check at the end of each test still
        // shows how widespread a failure is.
        if (++Count <= 8)
            ADD_FAILURE() << What;
    }
};

TEST(CrossCheck, KMeansTreesAndIndices)
{
    TCheckProvider provider;
    TKMeansClustering engine(&provider);
    RefKMeans model;
    TMismatches bad;
    int runs = 0;
    static const int iterations[] = {1, 2, 3, 4, 5, 1000, 0, -2};
    for (int number = 0; number < CaseCount; ++number) {
        const TCase c = MakeCase(number);
        // Must come before SetPoints, as the leaves of the last case point into the provider's old
        // records.
        engine.Root()->Clear();
        provider.SetPoints(c.Points);
        provider.Metric = c.Metric;
        // Odd numbers use the engine's own mean, so the skewed and NaN metrics, which have odd
        // numbers only, are run with that one.
        provider.OwnCentres = number % 2 == 0;
        std::mt19937 g(static_cast<std::uint32_t>(number));
        const int n = static_cast<int>(c.Points.size());
        // The tree is not cleared between these runs, so each Execute must also replace the result
        // of the one before.
        for (int run = 0; run < 3; ++run) {
            // Ranges from −1 to n + 2: a negative count, none, and more clusters than points all
            // occur, even when n is 0.
            const int k = static_cast<int>(g() % static_cast<std::uint32_t>(n + 4)) - 1;
            const int maxIt = iterations[g() % 8];
            engine.SetNumClusters(k);
            engine.SetMaxIterations(maxIt);
            model.NumClusters = k;
            model.MaxIterations = maxIt;
            const std::uint32_t seed = g();
            std::ostringstream where;
            where << c.Name << ", NumClusters " << k << ", MaxIterations " << maxIt;
            RandSeed(seed);
            bool failed = false;
            try {
                engine.Execute();
            } catch (const ERangeError&) {
                failed = true;
            }
            // Read before the generator is seeded again for the model. Both start from the same
            // seed, so they draw the same starting values as long as they ask in the same order.
            const std::uint32_t after = GetRandSeed();
            RandSeed(seed);
            const bool modelOk = model.Execute(c.Points, c.Metric);
            ++runs;
            // The two flags have opposite senses, so equal values mean disagreement: true and true
            // is an engine error where the model succeeded, false and false the reverse.
            if (failed == modelOk) {
                bad.Add(where.str() + ": the run " + (failed ? "failed" : "succeeded"));
                continue;
            }
            if (after != GetRandSeed())
                bad.Add(where.str() + ": a different number of draws");
            // Also done when both sides failed, since the tree left behind by the error has to
            // agree as well. Only the indices are skipped then.
            std::string diff = TreeDiff(engine.Root(), model.Root, provider, "root", true);
            if (diff.empty() && engine.Count() != n)
                diff = "Count " + std::to_string(engine.Count());
            if (diff.empty() && !failed)
                diff = IndicesDiff(provider, engine.Root(), model.Root, c.Metric != Skewed);
            if (!diff.empty())
                bad.Add(where.str() + ": " + diff);
        }
    }
    EXPECT_EQ(bad.Count, 0) << "of " << runs << " runs";
}

TEST(CrossCheck, HierarchicalTreesAndIndices)
{
    TCheckProvider provider;
    THierarchicalClustering engine(&provider);
    RefHierarchical model;
    TMismatches bad;
    int runs = 0;
    static const char* const names[] = {"lmNone", "lmSingle", "lmComplete", "lmAverage", "lmWard"};
    for (int number = 0; number < CaseCount; ++number) {
        const TCase c = MakeCase(number);
        engine.Root()->Clear();
        provider.SetPoints(c.Points);
        provider.Metric = c.Metric;
        provider.OwnCentres = number % 2 == 0;
        // Every other pair of cases with the triangle, the others measure rows again instead.
        engine.SetTrianglePoints(number / 2 % 2 ? 1 << 30 : 0);
        std::mt19937 g(static_cast<std::uint32_t>(number) + 77);
        const int n = static_cast<int>(c.Points.size());
        // Two times in three the cluster count is from −1 to 4, otherwise from −1 to n + 2.
        for (int linkage = lmNone; linkage <= lmWard; ++linkage) {
            // Mostly down to a few clusters, where the long merge chains are.
            const int k = g() % 3 ? static_cast<int>(g() % 6) - 1
                                  : static_cast<int>(g() % static_cast<std::uint32_t>(n + 4)) - 1;
            engine.SetLinkage(static_cast<TLinkageMethod>(linkage));
            engine.SetNumClusters(k);
            // The cast relies on both enums listing the linkages in the same order, as does the
            // names table above.
            model.Linkage = static_cast<RefLinkage>(linkage);
            model.NumClusters = k;
            engine.Execute();
            model.Execute(c.Points, c.Metric);
            ++runs;
            std::ostringstream where;
            where << c.Name << ", " << names[linkage] << ", NumClusters " << k;
            std::string diff = TreeDiff(engine.Root(), model.Root, provider, "root", true);
            if (diff.empty() && engine.Count() != model.Count)
                diff = "Count " + std::to_string(engine.Count()) + ", expected " +
                       std::to_string(model.Count);
            if (diff.empty())
                diff = IndicesDiff(provider, engine.Root(), model.Root, c.Metric != Skewed);
            if (!diff.empty())
                bad.Add(where.str() + ": " + diff);
        }
    }
    EXPECT_EQ(bad.Count, 0) << "of " << runs << " runs";
}

TEST(CrossCheck, QualityThresholdTreesAndIndices)
{
    TCheckProvider provider;
    TQTClustering engine(&provider);
    RefQT model;
    TMismatches bad;
    int runs = 0;
    for (int number = 0; number < CaseCount; ++number) {
        const TCase c = MakeCase(number);
        engine.Root()->Clear();
        provider.SetPoints(c.Points);
        provider.Metric = c.Metric;
        provider.OwnCentres = number % 2 == 0;
        std::mt19937 g(static_cast<std::uint32_t>(number) + 555);
        const int n = static_cast<int>(c.Points.size());
        for (int run = 0; run < 4; ++run) {
            // A diameter equal to some pair's distance, one a hair above it, a typical one,
            // and the degenerate ones.
            double diameter = 1.0;
            float pair = 0;
            if (n >= 2) {
                // b is a plus an offset of 1 to n − 1, wrapped round, so it is never a itself.
                // With n = 5, a = 3 and a draw of 3, b is 7 % 5 = 2. Below two points n − 1 would
                // be no valid divisor, and pair stays 0.
                const auto a = g() % static_cast<std::uint32_t>(n);
                const auto b = (a + 1 + g() % static_cast<std::uint32_t>(n - 1)) %
                               static_cast<std::uint32_t>(n);
                pair = c.Metric(c.Points[a], c.Points[b]);
            }
            switch (g() % 9) {
            case 0:
            case 1:
                // Widening a float to double is exact, so the limit equals a distance that really
                // occurs and shows whether the engine and the model treat a tie alike.
                diameter = pair;
                break;
            case 2:
                // Both arguments are floats, so this is the next float and not the next double:
                // the smallest limit above pair that a distance can equal.
                diameter = std::nextafter(pair, std::numeric_limits<float>::infinity());
                break;
            case 3:
            case 4:
                diameter = (g() % 1000) * 0.003;
                break;
            case 5:
                diameter = g() % 2 ? 0.0 : -1.0;
                break;
            case 6:
                diameter = std::numeric_limits<double>::infinity();
                break;
            case 7:
                diameter = std::numeric_limits<double>::quiet_NaN();
                break;
            default:
                diameter = 1e39; // beyond the no-distance mark
                break;
            }
            const int minCount = static_cast<int>(g() % 6) - 1;
            engine.SetMaxDiameter(diameter);
            engine.SetMinCount(minCount);
            model.MaxDiameter = diameter;
            model.MinCount = minCount;
            engine.Execute();
            model.Execute(c.Points, c.Metric);
            ++runs;
            std::ostringstream where;
            where << c.Name << ", MaxDiameter " << Show(diameter) << ", MinCount " << minCount;
            std::string diff = TreeDiff(engine.Root(), model.Root, provider, "root", true);
            // The count must cover all points, also those that a high MinCount or a small diameter
            // leaves unplaced.
            if (diff.empty() && engine.Count() != n)
                diff = "Count " + std::to_string(engine.Count());
            if (diff.empty() && !engine.PointDistances().empty())
                diff = "the distance table outlives the run";
            if (diff.empty())
                diff = IndicesDiff(provider, engine.Root(), model.Root, c.Metric != Skewed);
            if (!diff.empty())
                bad.Add(where.str() + ": " + diff);
        }
    }
    EXPECT_EQ(bad.Count, 0) << "of " << runs << " runs";
}

// The exact order the quicksort leaves, equal and unordered distances included, over whole
// lists and over sub-ranges.
TEST(CrossCheck, SortDistancesPermutations)
{
    TMismatches bad;
    for (int number = 0; number < 400; ++number) {
        std::mt19937 g(static_cast<std::uint32_t>(number) + 4242);
        const int n = 1 + static_cast<int>(g() % 70);
        // Two lists in three hold at most four different distances, sometimes only one, so ties
        // are everywhere; the third may hold up to 1000.
        const auto values = 1 + g() % (number % 3 ? 4 : 1000);
        std::vector<TDistanceEntry> e(static_cast<std::size_t>(n));
        std::vector<RefEntry> m(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            float d = static_cast<float>(g() % values);
            if (number % 5 == 4 && g() % 6 == 0)
                d = std::numeric_limits<float>::quiet_NaN();
            e[static_cast<std::size_t>(i)] = {i, d};
            m[static_cast<std::size_t>(i)] = {i, d};
        }
        // Every fourth list sorts only l to r, both included. With n = 10 and l = 4, r lies
        // between 4 and 9, so the range is never empty but may be a single entry.
        const int l = number % 4 == 3 ? static_cast<int>(g() % static_cast<std::uint32_t>(n)) : 0;
        const int r =
            number % 4 == 3 ? l + static_cast<int>(g() % static_cast<std::uint32_t>(n - l)) : n - 1;
        SortDistances(e, l, r);
        RefSortDistances(m, l, r);
        // Compares which entry stands where, not just that the distances ascend, so the order
        // among ties counts. It runs over the whole list, so entries outside l to r must not have
        // moved.
        for (int i = 0; i < n; ++i)
            if (e[static_cast<std::size_t>(i)].Index != m[static_cast<std::size_t>(i)].Index) {
                bad.Add("list " + std::to_string(number) + ", sorted " + std::to_string(l) +
                        " to " + std::to_string(r) + ": position " + std::to_string(i) + " holds " +
                        std::to_string(e[static_cast<std::size_t>(i)].Index) + ", expected " +
                        std::to_string(m[static_cast<std::size_t>(i)].Index));
                break;
            }
    }
    EXPECT_EQ(bad.Count, 0);
}

// Random node shapes on both sides: leaves, childless clusters with a record of their own,
// clusters of leaves and of clusters; an engine tree and a model tree built alike.
struct TShape {
    // Neither pointer owns its node. The nodes hang below the two owners given to MakeShape and go
    // with them.
    TCluster* Engine;
    RefNode* Model;
};

TShape MakeShape(std::mt19937& G, TCluster& EngineOwner, RefNode& ModelOwner,
                 TCheckProvider& Provider, int Points, int Depth)
{
    // Drawn even at depth 0, where the result is a leaf in any case. Points are picked with
    // repetition, so the same record may sit in several leaves and in both shapes.
    const auto kind = G() % 4;
    if (kind == 0 || Depth == 0) { // a leaf
        const int p = static_cast<int>(G() % static_cast<std::uint32_t>(Points));
        TCluster* e = EngineOwner.AddCluster(Provider.PointData(p), false);
        RefNode* m = ModelOwner.AddChild(ToRef(*Provider.PointData(p)));
        return {e, m};
    }
    TCluster* e = EngineOwner.AddCluster(Provider.NewData(nullptr), true);
    RefNode* m = ModelOwner.AddChild(RefRecord{});
    if (kind == 1) { // childless, with an arbitrary record
        // One draw is assigned to both sides, so the records agree bit for bit. Without children
        // there is no mean to take, and this record is all the node has.
        e->Data()->X = m->Data.X = (G() % 100) * 0.05;
        e->Data()->Y = m->Data.Y = (G() % 100) * 0.05;
        return {e, m};
    }
    const int children = 1 + static_cast<int>(G() % 4);
    // Kind 2 passes depth 0 and so gets leaves only; kind 3 passes one level less and may nest
    // further clusters.
    for (int i = 0; i < children; ++i)
        MakeShape(G, *e, *m, Provider, Points, kind == 3 ? Depth - 1 : 0);
    // Has to follow the loop: the centre is the mean of the children's records, and child clusters
    // get theirs at the end of their own call.
    Provider.CalcCenter(e);
    RefCenter(*m);
    return {e, m};
}

TEST(CrossCheck, ClusterDistanceOnRandomShapes)
{
    TCheckProvider provider;
    THierarchicalClustering engine(&provider);
    TMismatches bad;
    int pairs = 0;
    for (int number = 0; number < 300; ++number) {
        std::mt19937 g(static_cast<std::uint32_t>(number) + 31337);
        std::vector<RefRecord> points;
        const int n = 1 + static_cast<int>(g() % 12);
        for (int i = 0; i < n; ++i)
            points.push_back({number % 2 ? (g() % 1000) * 0.005 : static_cast<double>(g() % 4),
                              (g() % 1000) * 0.005, 0, i});
        provider.SetPoints(points);
        // The coordinates repeat every 2 numbers, the metrics every 3 and the centres every 4, so
        // 12 numbers go through all the combinations and 300 do so 25 times.
        provider.Metric = number % 3 == 2 ? Skewed : number % 3 == 1 ? Holed : RefEuclidean;
        provider.OwnCentres = number % 4 < 2;
        // Both shapes hang below one owner on each side. The owners have no record set, so only
        // the shapes are compared, and they go at the end of the pass, before SetPoints replaces
        // the points.
        TCluster engineOwner(true);
        RefNode modelOwner;
        const TShape a = MakeShape(g, engineOwner, modelOwner, provider, n, 2);
        const TShape b = MakeShape(g, engineOwner, modelOwner, provider, n, 2);
        for (int linkage = lmNone; linkage <= lmWard; ++linkage) {
            engine.SetLinkage(static_cast<TLinkageMethod>(linkage));
            // Called directly on the hand-built nodes, without a run, so it meets shapes that the
            // merges of Execute need not produce.
            const float e = engine.ClusterDistance(a.Engine, b.Engine);
            const float m = RefClusterDistance(static_cast<RefLinkage>(linkage), *a.Model, *b.Model,
                                               provider.Metric);
            ++pairs;
            if (std::bit_cast<std::uint32_t>(e) != std::bit_cast<std::uint32_t>(m))
                bad.Add("shape " + std::to_string(number) + ", linkage " + std::to_string(linkage) +
                        ": " + Show(e) + ", expected " + Show(m));
        }
        // Ward's joined node must leave both sides as they were.
        const std::string left = TreeDiff(a.Engine, *a.Model, provider, "A");
        const std::string right = TreeDiff(b.Engine, *b.Model, provider, "B");
        if (!left.empty() || !right.empty())
            bad.Add("shape " + std::to_string(number) + ": " + left + right);
    }
    EXPECT_EQ(bad.Count, 0) << "of " << pairs << " pairs";
}

} // namespace
} // namespace vorn
