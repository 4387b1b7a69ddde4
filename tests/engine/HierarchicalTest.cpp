#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <sstream>
#include <utility>

#include "engine/VornPointArrayProvider.h"
#include "tests/engine/EngineTestSupport.h"

namespace vorn {
namespace {

using test::ChildIndices;
using test::TVectorProvider;

// The shape of a tree: leaves as their point index, merged nodes as (left right).
std::string Shape(const TCluster* Node)
{
    if (Node->Count() == 0)
        return std::to_string(Node->Data()->Index);
    std::string s = "(";
    for (int i = 0; i < Node->Count(); ++i) {
        if (i > 0)
            s += ' ';
        s += Shape(Node->Clusters(i));
    }
    s += ')';
    return s;
}

std::string TopShape(const TCluster* Root)
{
    std::string s;
    for (int i = 0; i < Root->Count(); ++i) {
        if (i > 0)
            s += ' ';
        s += Shape(Root->Clusters(i));
    }
    return s;
}

TEST(Hierarchical, MergesTheClosestPairAndCentresOnTheMidpoint)
{
    TVectorProvider provider = TVectorProvider::Line({0, 1, 3});
    THierarchicalClustering h(&provider);
    h.SetNumClusters(1);
    TCluster* root = h.Execute();
    ASSERT_EQ(root->Count(), 1);
    EXPECT_EQ(TopShape(root), "((0 1) 2)");
    const TCluster* top = root->Clusters(0);
    EXPECT_EQ(top->Clusters(0)->Data()->X, 0.5);
    EXPECT_EQ(top->Data()->X, 1.75); // the midpoint of 0.5 and 3, not the mean of the points
    EXPECT_EQ(top->Data()->Index, -1);
    EXPECT_EQ(root->Data()->X, 1.75);
    EXPECT_EQ(h.Count(), 1);

    // Three points and NumClusters 5: exactly one merge.
    h.SetNumClusters(5);
    h.Execute();
    EXPECT_EQ(TopShape(h.Root()), "(0 1) 2");
    EXPECT_EQ(h.Count(), 2);
    EXPECT_EQ(h.Root()->Data()->X, (0.5 + 3) / 2);
}

TEST(Hierarchical, EdgeCases)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        std::vector<double> X;
        int NumClusters;
        TLinkageMethod Linkage;
        const char* Shape;
    };
    const Case cases[] = {
        {{7}, 1, lmNone, "0"},                    // nothing to merge
        {{0, 1, 10, 11}, 3, lmNone, "(0 1) 2 3"}, // equal pairs: the lower one first
        {{0, 1, 10, 11}, 2, lmNone, "(0 1) (2 3)"},
        {{10, 11, 0, 1}, 3, lmSingle, "(0 1) 2 3"},
        {{0, 1, inf}, 1, lmNone, "(0 1) 2"}, // no usable distance left: stop early
        {{0, 1, inf, inf}, 1, lmAverage, "(0 1) 2 3"},
        // Complete linkage: after (1 2) row 0 loses its minimum (1.2 to point 1) to the merged
        // node, now 2 away, and must be rescanned to find 1.5 to point 3.
        {{0, 1.2, 2, -1.5}, 2, lmComplete, "(0 3) (1 2)"},
        {{0, 1.2, 2, -1.5}, 2, lmSingle, "(0 (1 2)) 3"},
    };
    for (const Case& c : cases) {
        TVectorProvider provider = TVectorProvider::Line(c.X);
        THierarchicalClustering h(&provider);
        h.SetNumClusters(c.NumClusters);
        h.SetLinkage(c.Linkage);
        h.Execute();
        EXPECT_EQ(TopShape(h.Root()), c.Shape);
        EXPECT_EQ(h.Count(), h.Root()->Count());
    }
    TVectorProvider one = TVectorProvider::Line({7});
    THierarchicalClustering h(&one);
    h.Execute();
    EXPECT_EQ(h.Root()->Data()->X, 7);
}

// Records the distances measured before the first merge computes its centre, by rows.
class TMatrixSpy : public TVectorProvider {
public:
    using TVectorProvider::TVectorProvider;
    std::vector<std::vector<float>> Rows;
    bool Merged = false;
    float PointDistance(PClusterPoint A, PClusterPoint B) override
    {
        const float d = TVectorProvider::PointDistance(A, B);
        if (!Merged) {
            // Row A->Index, in the order of B: a row is filled before the next one starts.
            if (Rows.empty() || A->Index != static_cast<int>(Rows.size()) - 1)
                Rows.resize(static_cast<std::size_t>(A->Index) + 1);
            if (B->Index == A->Index + 1 + static_cast<int>(Rows.back().size()))
                Rows.back().push_back(d);
            else
                Rows.back().push_back(-1); // out of order
        }
        return d;
    }
    void CalcCenter(TCluster* Cluster) override
    {
        if (!Merged)
            Rows.resize(static_cast<std::size_t>(PointCount()));
        Merged = true;
        TVectorProvider::CalcCenter(Cluster);
    }
};

TEST(Hierarchical, TheFirstMatrixHoldsTheUpperTriangleByRows)
{
    TMatrixSpy provider(TVectorProvider::Line({0, 1, 3, 7}).Points());
    THierarchicalClustering h(&provider);
    h.Execute();
    // Row i holds the distances to nodes i + 1 …; clusters 1 and 3 meet at entry 1 of row 1.
    EXPECT_EQ(provider.Rows, (std::vector<std::vector<float>>{{1, 3, 7}, {2, 6}, {4}, {}}));
}

// A plain model of the merge, written from the rules rather than the data structure: all
// distances between the current top-level nodes are recomputed for every merge (the lower
// position first), and each row's minimum is kept as the node it points to. A row forgets
// its minimum (and is rescanned for the earliest smallest entry) when that node leaves or is
// replaced by a larger distance; a new smaller distance takes over; an equal one does not.
class TReferenceMerge {
public:
    TReferenceMerge(TClusterProvider& Provider, TLinkageMethod Linkage, int NumClusters)
        : FProvider(Provider), FDistance(&Provider), FRoot(true), FNumClusters(NumClusters)
    {
        FDistance.SetLinkage(Linkage);
        FRoot.SetData(Provider.NewData(nullptr));
    }

    TCluster& Run()
    {
        const int n = FProvider.PointCount();
        for (int p = 0; p < n; ++p)
            FNodes.push_back(FRoot.AddCluster(FProvider.PointData(p), false));
        FRows.assign(static_cast<std::size_t>(n), {});
        for (int i = 0; i < n; ++i)
            Rescan(i);
        do {
            float best = VornNoDistance;
            int p = -1, q = -1;
            for (int i = 0; i < Size(); ++i)
                if (best > FRows[i].Value) {
                    best = FRows[i].Value;
                    p = i;
                    q = Position(FRows[i].Target);
                }
            if (p < 0)
                break;
            TCluster* a = FNodes[p];
            TCluster* b = FNodes[q];
            auto* c = new TCluster(true);
            c->SetData(FProvider.NewData(nullptr));
            c->Add(a);
            c->Add(b);
            FProvider.CalcCenter(c);
            FRoot.SetItems(p, c);
            FRoot.Delete(q);
            FNodes[p] = c;
            FNodes.erase(FNodes.begin() + q);
            FRows.erase(FRows.begin() + q);
            for (int i = 0; i < q; ++i)
                FRows[i].Dirty = FRows[i].Target == b;
            Rescan(p);
            for (int k = 0; k < p; ++k) {
                TRow& row = FRows[k];
                if (row.Dirty)
                    continue;
                const float d = Distance(k, p);
                if (!(d >= row.Value)) {
                    row.Value = d;
                    row.Target = c;
                } else if (row.Target == a) {
                    row.Dirty = true;
                }
            }
            for (int i = 0; i < q; ++i)
                if (FRows[i].Dirty)
                    Rescan(i);
        } while (Size() > FNumClusters);
        FProvider.CalcCenter(&FRoot);
        return FRoot;
    }

private:
    struct TRow {
        float Value = VornNoDistance;
        const TCluster* Target = nullptr;
        bool Dirty = false;
    };
    int Size() const { return static_cast<int>(FNodes.size()); }
    int Position(const TCluster* Node) const
    {
        return static_cast<int>(std::find(FNodes.begin(), FNodes.end(), Node) - FNodes.begin());
    }
    float Distance(int I, int J) { return FDistance.ClusterDistance(FNodes[I], FNodes[J]); }
    void Rescan(int I)
    {
        TRow row;
        for (int j = I + 1; j < Size(); ++j) {
            const float d = Distance(I, j);
            if (!(d >= row.Value)) {
                row.Value = d;
                row.Target = FNodes[j];
            }
        }
        FRows[I] = row;
    }

    TClusterProvider& FProvider;
    TKMeansClustering FDistance; // any algorithm object measures ClusterDistance
    TCluster FRoot;
    int FNumClusters;
    std::vector<TCluster*> FNodes;
    std::vector<TRow> FRows;
};

// Trees equal in shape, leaves and every centre, bit for bit.
void ExpectSameTree(const TCluster* A, const TCluster* B, const std::string& Where)
{
    ASSERT_EQ(A->Count(), B->Count()) << Where;
    ASSERT_EQ(A->Data()->Index, B->Data()->Index) << Where;
    // As bits: a centre of NaN coordinates equals itself.
    ASSERT_EQ(std::bit_cast<std::uint64_t>(A->Data()->X),
              std::bit_cast<std::uint64_t>(B->Data()->X))
        << Where;
    ASSERT_EQ(std::bit_cast<std::uint64_t>(A->Data()->Y),
              std::bit_cast<std::uint64_t>(B->Data()->Y))
        << Where;
    for (int i = 0; i < A->Count(); ++i)
        ExpectSameTree(A->Clusters(i), B->Clusters(i), Where);
}

// Runs H down to K clusters and expects the plain model's tree and every point once; returns
// the root, and the case's description in Where.
TCluster* ExpectPlainModelTree(THierarchicalClustering& H, TVectorProvider& Provider,
                               TLinkageMethod Linkage, int K, int Run, int N, std::string& Where)
{
    H.SetLinkage(Linkage);
    H.SetNumClusters(K);
    TCluster* root = H.Execute();
    TReferenceMerge reference(Provider, Linkage, K);
    std::ostringstream where;
    where << "run " << Run << " n " << N << " linkage " << Linkage << " k " << K;
    Where = where.str();
    ExpectSameTree(root, &reference.Run(), Where);
    EXPECT_TRUE(test::EachPointOnce(root, N)) << Where;
    return root;
}

TEST(Hierarchical, MatchesAPlainModelOnRandomAndTiedData)
{
    RandSeed(2024);
    const TLinkageMethod linkages[] = {lmNone, lmSingle, lmComplete, lmAverage, lmWard};
    for (int run = 0; run < 100; ++run) {
        const int n = 2 + Random(45);
        // Every other run on a coarse grid, so equal distances abound; every third with a
        // skewed metric, so the order of ClusterDistance's arguments shows in the tree.
        TVectorProvider provider(test::RandomPoints(n, run % 2 ? 1.0 : 0));
        if (run % 3 == 0)
            provider.Skew = 0.3L;
        for (TLinkageMethod linkage : linkages) {
            const int k = Random(6);
            THierarchicalClustering h(&provider);
            std::string where;
            TCluster* root = ExpectPlainModelTree(h, provider, linkage, k, run, n, where);
            if (::testing::Test::HasFailure())
                return;
            // n leaves, n − k merged nodes of two children each below k top-level nodes.
            // (at least one merge happens, even when k ≥ n)
            ASSERT_EQ(root->Count(), std::max(1, std::min(k, n - 1))) << where;
            std::function<int(const TCluster*)> merged = [&](const TCluster* c) {
                if (c->Count() == 0)
                    return 0;
                EXPECT_EQ(c->Count(), 2);
                return 1 + merged(c->Clusters(0)) + merged(c->Clusters(1));
            };
            int merges = 0;
            for (int i = 0; i < root->Count(); ++i)
                merges += merged(root->Clusters(i));
            ASSERT_EQ(merges, n - root->Count()) << where;
        }
    }
}

// Rows long enough for the vector scans, with entries that decide a row's minimum in unusual
// ways: NaN (taken by a scan, then replaced by whatever comes next; never the closest pair),
// infinity and values at or above the no-distance mark (never taken), zeros and many ties.
TEST(Hierarchical, RowMinimaWithNaNInfinityAndTiesMatchThePlainModel)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float values[] = {1, 2, 2, 3, 0, nan, inf, VornNoDistance, 3.4e38f, 0.5f};
    for (int run = 0; run < 24; ++run) {
        const int n = 17 + run * 3;
        TVectorProvider provider(test::RandomPoints(n, run % 2 ? 1.0 : 0));
        // Symmetric, so each unordered pair has one value whichever way it is asked.
        const int salt = run * 7 + 1;
        const int kinds = run % 3 == 0 ? 5 : 10; // some runs without NaN and the far values
        provider.Table = [&values, salt, kinds](int A, int B) {
            const int lo = std::min(A, B), hi = std::max(A, B);
            return values[static_cast<unsigned>(lo * 31 + hi * 17 + salt) % kinds];
        };
        for (TLinkageMethod linkage : {lmNone, lmSingle, lmComplete, lmAverage, lmWard}) {
            for (int k : {1, 4}) {
                THierarchicalClustering h(&provider);
                std::string where;
                ExpectPlainModelTree(h, provider, linkage, k, run, n, where);
                if (::testing::Test::HasFailure())
                    return;
            }
        }
    }
}

// Ward's joined centres: whatever sums the run hands the provider base, each centre must be
// the one a walk over the joined node's children gives, from 0 in child order, bit for bit.
// Coordinates of very different sizes make the sums depend on their order, and −0 and
// 3D points check the signs of zeros and the third coordinate.
class TWalkedCentreProvider : public TVectorProvider {
public:
    using TVectorProvider::TVectorProvider;
    void CalcCenter(TCluster* Cluster) override
    {
        double x = 0, y = 0, z = 0;
        const int n = Cluster->Count();
        for (int i = 0; i < n; ++i) {
            x += Cluster->Clusters(i)->Data()->X;
            y += Cluster->Clusters(i)->Data()->Y;
            z += Cluster->Clusters(i)->Data()->Z;
        }
        TVectorProvider::CalcCenter(Cluster);
        ++Centres;
        const TClusterPoint& c = *Cluster->Data();
        if (n > 0 && (std::bit_cast<std::uint64_t>(c.X) != std::bit_cast<std::uint64_t>(x / n) ||
                      std::bit_cast<std::uint64_t>(c.Y) != std::bit_cast<std::uint64_t>(y / n) ||
                      std::bit_cast<std::uint64_t>(c.Z) != std::bit_cast<std::uint64_t>(z / n)))
            ++Wrong;
    }
    long Centres = 0;
    long Wrong = 0;
};

// The point array provider measuring every pair of records (Mode 0: it does not say that it
// follows the squares), choosing each pair on the squares but measuring it (Mode 1: not the
// plain Euclidean distance either), or as it is (Mode 2: the squares' roots are the distances,
// and Ward's joined centres and distances are made in the run).
class TChoiceProvider : public TPointArrayProvider {
public:
    TChoiceProvider(const std::vector<TClusterPoint>& Points, bool Spatial, int Mode) : FMode(Mode)
    {
        BeginPoints(Spatial, Points.size());
        for (const TClusterPoint& p : Points)
            AddPoint(p.X, p.Y, p.Z);
    }
    TSquaredOrder SquaredOrder() const override
    {
        return FMode == 0 ? sqNone : TPointArrayProvider::SquaredOrder();
    }
    int EuclideanDimensions() const override
    {
        return FMode == 2 ? TPointArrayProvider::EuclideanDimensions() : 0;
    }

private:
    int FMode;
};

TEST(Hierarchical, SingleAndWardOnSquaresAndRootsGiveTheSameTrees)
{
    // Grids full of equal distances (ties decided by the exact Singles), random data, 3D,
    // duplicates, points so far out that their squares overflow, and a few NaN coordinates
    // (a row walked past NaN takes whatever entry comes next).
    std::mt19937 g(29);
    for (int run = 0; run < 9; ++run) {
        const int n = 150 + 60 * run;
        const bool spatial = run % 4 == 2;
        std::vector<TClusterPoint> points(static_cast<std::size_t>(n));
        for (TClusterPoint& p : points) {
            const double grid = run % 2 ? 0.25 : 0.005;
            const int cells = run % 2 ? 30 : 1000;
            p.X = static_cast<double>(g() % cells) * grid;
            p.Y = static_cast<double>(g() % cells) * grid;
            p.Z = spatial ? static_cast<double>(g() % 5) * 0.5 : 0;
            if (run == 3 && g() % 40 == 0)
                p.X = 1e200;
            if (run == 5 && g() % 3 == 0)
                p = points[0];
            if (run == 8 && g() % 60 == 0)
                p.Y = std::numeric_limits<double>::quiet_NaN();
        }
        for (auto [linkage, metric] :
             {std::pair{lmSingle, dmEuclidean}, std::pair{lmSingle, dmSquaredEuclidean},
              std::pair{lmWard, dmEuclidean}}) {
            std::vector<std::unique_ptr<TChoiceProvider>> providers;
            std::vector<std::unique_ptr<THierarchicalClustering>> runs;
            for (int mode = 0; mode < 3; ++mode) {
                providers.push_back(std::make_unique<TChoiceProvider>(points, spatial, mode));
                providers.back()->SetDistanceMethod(metric);
                runs.push_back(std::make_unique<THierarchicalClustering>(providers.back().get()));
                runs.back()->SetLinkage(linkage);
                runs.back()->SetNumClusters(1 + run % 3);
                runs.back()->Execute();
                if (mode > 0)
                    ExpectSameTree(runs.back()->Root(), runs[0]->Root(),
                                   "run " + std::to_string(run) + " linkage " +
                                       std::to_string(linkage) + " metric " +
                                       std::to_string(metric) + " mode " + std::to_string(mode));
            }
        }
    }
}

TEST(Hierarchical, WardJoinedCentresAreTheChildWalksMeans)
{
    const double values[] = {-0.0, 0.0, 1e16, -1e16, 1.0, 0.1, -3.0, 1e-300, 2.5e15};
    std::mt19937 g(11);
    for (int run = 0; run < 12; ++run) {
        const int n = 20 + run * 5;
        std::vector<TClusterPoint> points(static_cast<std::size_t>(n));
        for (TClusterPoint& p : points) {
            p.X = values[g() % 9];
            p.Y = values[g() % 9];
            p.Z = run % 2 ? values[g() % 9] : (g() % 2 ? -0.0 : 0.0);
        }
        TWalkedCentreProvider provider(points);
        THierarchicalClustering h(&provider);
        h.SetLinkage(lmWard);
        h.SetNumClusters(1 + run % 3);
        h.Execute();
        EXPECT_GT(provider.Centres, n) << "run " << run;
        EXPECT_EQ(provider.Wrong, 0) << "run " << run;
    }
}

TEST(Hierarchical, RunningOutOfMemoryMidRunNamesTheInputsCount)
{
    // The run fails after some merges, when fewer top-level nodes than points are left.
    struct TFailing : TVectorProvider {
        using TVectorProvider::TVectorProvider;
        float PointDistance(PClusterPoint A, PClusterPoint B) override
        {
            if (Distances > 20 * 19 / 2 + 60)
                throw std::bad_alloc();
            return TVectorProvider::PointDistance(A, B);
        }
    };
    std::vector<double> x;
    for (int i = 0; i < 20; ++i)
        x.push_back(i * i);
    TFailing provider(TVectorProvider::Line(x).Points());
    THierarchicalClustering h(&provider);
    h.SetNumClusters(1);
    try {
        h.Execute();
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Not enough memory to cluster 20 points");
    }
    EXPECT_EQ(h.Root()->Count(), 0);
}

} // namespace
} // namespace vorn
