// The linkages over all points against a plain O(n³) Lance–Williams model: every merge the
// engine reports must join two clusters that the model, replaying the same merges, finds at
// the smallest distance left, at the height the model measures. On data without ties that is
// the one true history; on grids and duplicates it accepts any order a tie allows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/engine/EngineTestSupport.h"

namespace vorn {
namespace {

using test::TVectorProvider;

class TEuclideanProvider : public TVectorProvider {
public:
    using TVectorProvider::TVectorProvider;
    int EuclideanDimensions() const override { return 3; }
};

// The model: the distances between the live clusters, updated by the Lance–Williams formula
// of the method after each merge. Single, complete, average and weighted start from the
// provider's (Single) distances; Ward, centroid and median from the Euclidean distances of
// the points in Double.
class TLanceWilliams {
public:
    TLanceWilliams(TVectorProvider& Provider, TLinkageMethod Linkage) : FLinkage(Linkage)
    {
        const int n = Provider.PointCount();
        FD.assign(static_cast<std::size_t>(n), std::vector<double>(static_cast<std::size_t>(n)));
        for (int i = 0; i < n; ++i) {
            FLive.push_back(i);
            FLabel.push_back(i);
            FSize.push_back(1);
            for (int j = 0; j < n; ++j) {
                const TClusterPoint& a = Provider.Points()[static_cast<std::size_t>(i)];
                const TClusterPoint& b = Provider.Points()[static_cast<std::size_t>(j)];
                if (LinkageNeedsEuclidean(Linkage))
                    FD[i][j] = std::sqrt((a.X - b.X) * (a.X - b.X) + (a.Y - b.Y) * (a.Y - b.Y) +
                                         (a.Z - b.Z) * (a.Z - b.Z));
                else
                    FD[i][j] = Provider.PointDistance(Provider.PointData(i), Provider.PointData(j));
            }
        }
        FNext = n;
    }

    // The smallest distance between two live clusters.
    double Smallest() const
    {
        double best = std::numeric_limits<double>::infinity();
        for (std::size_t x = 0; x < FLive.size(); ++x)
            for (std::size_t y = x + 1; y < FLive.size(); ++y)
                best = std::min(best, FD[FLive[x]][FLive[y]]);
        return best;
    }
    // The distance between the clusters labelled A and B (scipy's numbering).
    double Between(int A, int B) const { return FD[Slot(A)][Slot(B)]; }

    // Joins the clusters labelled A and B.
    void Merge(int A, int B)
    {
        const int i = Slot(A);
        const int j = Slot(B);
        const double ni = FSize[i], nj = FSize[j], dij = FD[i][j];
        for (const int k : FLive) {
            if (k == i || k == j)
                continue;
            const double nk = FSize[k], dki = FD[k][i], dkj = FD[k][j];
            double d = 0;
            switch (FLinkage) {
            case lmSingle:
                d = std::min(dki, dkj);
                break;
            case lmComplete:
                d = std::max(dki, dkj);
                break;
            case lmAverage:
                d = (ni * dki + nj * dkj) / (ni + nj);
                break;
            case lmWeighted:
                d = (dki + dkj) / 2;
                break;
            case lmWard:
                d = std::sqrt(((ni + nk) * dki * dki + (nj + nk) * dkj * dkj - nk * dij * dij) /
                              (ni + nj + nk));
                break;
            case lmCentroid:
                d = std::sqrt(std::max(0.0, (ni * dki * dki + nj * dkj * dkj) / (ni + nj) -
                                                ni * nj * dij * dij / ((ni + nj) * (ni + nj))));
                break;
            case lmMedian:
                d = std::sqrt(std::max(0.0, dki * dki / 2 + dkj * dkj / 2 - dij * dij / 4));
                break;
            case lmNone:
                break;
            }
            FD[i][k] = FD[k][i] = d;
        }
        FSize[i] = ni + nj;
        FLabel[i] = FNext++;
        FLive.erase(std::find(FLive.begin(), FLive.end(), j));
    }
    std::size_t Live() const { return FLive.size(); }

private:
    int Slot(int Label) const
    {
        for (const int s : FLive)
            if (FLabel[s] == Label)
                return s;
        ADD_FAILURE() << "cluster " << Label << " is not live";
        return FLive.front();
    }

    TLinkageMethod FLinkage;
    std::vector<std::vector<double>> FD;
    std::vector<int> FLive, FLabel;
    std::vector<double> FSize;
    int FNext = 0;
};

bool Near(double A, double B)
{
    return std::abs(A - B) <= 1e-6 * std::max(1.0, std::abs(B));
}

// Replays History in the model; each merge must be one the model could make next.
void ExpectModelHistory(TVectorProvider& Provider, TLinkageMethod Linkage,
                        const std::vector<TMergeStep>& History)
{
    TLanceWilliams model(Provider, Linkage);
    const int n = Provider.PointCount();
    ASSERT_EQ(static_cast<int>(History.size()), n - 1);
    for (std::size_t s = 0; s < History.size(); ++s) {
        const TMergeStep& m = History[s];
        ASSERT_LT(m.A, m.B);
        ASSERT_LT(m.B, n + static_cast<int>(s));
        const double smallest = model.Smallest();
        EXPECT_TRUE(Near(m.Height, smallest))
            << LinkageMethodInfo.Names[Linkage] << " merge " << s << ": height " << m.Height
            << ", the smallest distance left is " << smallest;
        EXPECT_TRUE(Near(model.Between(m.A, m.B), m.Height))
            << LinkageMethodInfo.Names[Linkage] << " merge " << s << " joins " << m.A << " and "
            << m.B << " at " << model.Between(m.A, m.B) << ", reported " << m.Height;
        model.Merge(m.A, m.B);
        if (testing::Test::HasFailure())
            return;
    }
}

std::vector<TMergeStep> History(TVectorProvider& Provider, TLinkageMethod Linkage)
{
    std::vector<PClusterPoint> records;
    for (int i = 0; i < Provider.PointCount(); ++i)
        records.push_back(Provider.PointData(i));
    return PointLinkage(Provider, records, Linkage, 3);
}

constexpr TLinkageMethod AllPointLinkages[] = {lmSingle, lmComplete, lmAverage, lmWeighted,
                                               lmWard,   lmCentroid, lmMedian};

std::vector<TClusterPoint> Points3D(int N, double Grid)
{
    std::vector<TClusterPoint> p = test::RandomPoints(N, Grid);
    for (auto& q : p)
        q.Z = Grid > 0 ? std::nearbyint(Random(1000) * 0.005 / Grid) * Grid : Random(1000) * 0.005;
    return p;
}

TEST(PointLinkage, EveryMethodFollowsTheLanceWilliamsModel)
{
    // Random points, points on a coarse grid (many equal distances) and duplicated points.
    RandSeed(29);
    std::vector<std::pair<std::string, std::vector<TClusterPoint>>> sets;
    sets.emplace_back("random", Points3D(60, 0));
    sets.emplace_back("grid", Points3D(60, 1.0));
    std::vector<TClusterPoint> dup = Points3D(20, 0);
    for (int i = 0; i < 20; ++i)
        dup.push_back(dup[static_cast<std::size_t>(i * 7 % 20)]);
    sets.emplace_back("duplicates", dup);
    std::vector<TClusterPoint> lattice;
    for (int x = 0; x < 6; ++x)
        for (int y = 0; y < 6; ++y)
            lattice.push_back({double(x), double(y), 0, 0});
    sets.emplace_back("lattice", lattice);
    // Enough points that the centre methods close up their dead slots on the way.
    sets.emplace_back("random 300", Points3D(300, 0));
    for (auto& [name, points] : sets) {
        for (const TLinkageMethod linkage : AllPointLinkages) {
            SCOPED_TRACE(name + " " + LinkageMethodInfo.Names[linkage]);
            TEuclideanProvider provider(points);
            ExpectModelHistory(provider, linkage, History(provider, linkage));
            if (HasFailure())
                return;
        }
    }
}

TEST(PointLinkage, HeightsAreSortedExceptForTheCentreMethods)
{
    RandSeed(7);
    TEuclideanProvider provider(Points3D(80, 0));
    for (const TLinkageMethod linkage : AllPointLinkages) {
        const std::vector<TMergeStep> h = History(provider, linkage);
        const bool sorted = std::is_sorted(h.begin(), h.end(),
                                           [](auto& a, auto& b) { return a.Height < b.Height; });
        if (linkage != lmCentroid && linkage != lmMedian) {
            EXPECT_TRUE(sorted) << LinkageMethodInfo.Names[linkage];
        }
        EXPECT_EQ(h.back().Size, 80);
    }
}

TEST(PointLinkage, PairsWithoutADistanceNeverJoin)
{
    // Point 2 measures NaN to everything; the other four still join each other.
    std::vector<TClusterPoint> p = {
        {0, 0, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 0}, {3, 0, 0, 0}, {7, 0, 0, 0}};
    p[2].X = std::numeric_limits<double>::quiet_NaN();
    for (const TLinkageMethod linkage : AllPointLinkages) {
        TEuclideanProvider provider(p);
        const std::vector<TMergeStep> h = History(provider, linkage);
        ASSERT_EQ(h.size(), 3u) << LinkageMethodInfo.Names[linkage];
        for (const TMergeStep& m : h) {
            EXPECT_NE(m.A, 2);
            EXPECT_NE(m.B, 2);
            EXPECT_TRUE(std::isfinite(m.Height));
        }
    }
}

// The point indices of each top-level cluster, as sets.
std::set<std::set<int>> Partition(const TCluster* Root)
{
    std::set<std::set<int>> out;
    for (int i = 0; i < Root->Count(); ++i) {
        std::vector<int> l = test::Leaves(Root->Clusters(i));
        out.insert(std::set<int>(l.begin(), l.end()));
    }
    return out;
}

// The partition after the first Merges merges of a history.
std::set<std::set<int>> Cut(const std::vector<TMergeStep>& H, int N, int Merges)
{
    std::vector<std::set<int>> c(static_cast<std::size_t>(N));
    for (int i = 0; i < N; ++i)
        c[i] = {i};
    std::set<int> top;
    for (int i = 0; i < N; ++i)
        top.insert(i);
    for (int s = 0; s < Merges; ++s) {
        std::set<int> u = c[H[s].A];
        u.insert(c[H[s].B].begin(), c[H[s].B].end());
        c.push_back(u);
        top.erase(H[s].A);
        top.erase(H[s].B);
        top.insert(N + s);
    }
    std::set<std::set<int>> out;
    for (int t : top)
        out.insert(c[t]);
    return out;
}

TEST(PointLinkage, TheTreeHoldsTheFirstMergesInTheEnginesOrder)
{
    RandSeed(3);
    TEuclideanProvider provider(Points3D(40, 0));
    THierarchicalClustering h(&provider);
    h.SetLinkagePoints(lpAll);
    for (const TLinkageMethod linkage : AllPointLinkages) {
        SCOPED_TRACE(LinkageMethodInfo.Names[linkage]);
        h.SetLinkage(linkage);
        for (const int k : {1, 4, 39, 60}) {
            h.SetNumClusters(k);
            TCluster* root = h.Execute();
            const int expected = std::max(1, std::min(k, 39)); // one merge at least
            ASSERT_EQ(root->Count(), expected);
            EXPECT_EQ(h.Count(), expected);
            ASSERT_EQ(h.Merges().size(), 39u);
            EXPECT_TRUE(test::EachPointOnce(root, 40));
            EXPECT_EQ(Partition(root), Cut(h.Merges(), 40, 40 - expected));
            // Top-level nodes and each node's two parts in the order of their lowest points;
            // a merged node's record is the midpoint of its parts'.
            int last = -1;
            for (int i = 0; i < root->Count(); ++i) {
                const std::vector<int> l = test::Leaves(root->Clusters(i));
                const int lowest = *std::min_element(l.begin(), l.end());
                EXPECT_GT(lowest, last);
                EXPECT_EQ(l.front(), lowest);
                last = lowest;
            }
            if (k == 1) {
                const TCluster* top = root->Clusters(0);
                ASSERT_EQ(top->Count(), 2);
                EXPECT_EQ(top->Data()->X,
                          (top->Clusters(0)->Data()->X + top->Clusters(1)->Data()->X) / 2);
                EXPECT_EQ(top->Data()->Index, -1);
            }
        }
    }
}

TEST(PointLinkage, SmallRunsAndTheSetting)
{
    TEuclideanProvider one({{1, 2, 3, 0}});
    THierarchicalClustering h(&one);
    h.SetLinkagePoints(lpAll);
    h.SetLinkage(lmWard);
    EXPECT_EQ(h.Execute()->Count(), 1);
    EXPECT_TRUE(h.Merges().empty());

    TEuclideanProvider two({{0, 0, 0, 0}, {3, 4, 0, 0}});
    THierarchicalClustering h2(&two);
    h2.SetLinkagePoints(lpAll);
    h2.SetLinkage(lmSingle);
    EXPECT_EQ(h2.Execute()->Count(), 1);
    ASSERT_EQ(h2.Merges().size(), 1u);
    EXPECT_EQ(h2.Merges()[0].Height, 5);
    EXPECT_EQ(h2.Merges()[0].Size, 2);

    // The default is not streamed; the other value is, and reads back.
    EXPECT_EQ(WriteProperties(THierarchicalClustering(&two)), "");
    const std::string text = WriteProperties(h2);
    EXPECT_NE(text.find("LinkagePoints = lpAll"), std::string::npos);
    THierarchicalClustering back(&two);
    ReadProperties(back, text);
    EXPECT_EQ(back.LinkagePoints(), lpAll);

    // lmNone measures the centres either way: the same tree with both settings.
    RandSeed(5);
    TEuclideanProvider many(Points3D(30, 0));
    THierarchicalClustering a(&many), b(&many);
    b.SetLinkagePoints(lpAll);
    a.SetNumClusters(3);
    b.SetNumClusters(3);
    EXPECT_EQ(Partition(a.Execute()), Partition(b.Execute()));
    EXPECT_TRUE(b.Merges().empty());
}

TEST(PointLinkage, RefusesWhatItCannotMeasureAndKeepsTheLastResult)
{
    RandSeed(11);
    TEuclideanProvider euclidean(Points3D(10, 0));
    TVectorProvider other(euclidean.Points()); // says nothing of its geometry
    THierarchicalClustering h(&euclidean);
    h.SetNumClusters(3);
    ASSERT_EQ(h.Execute()->Count(), 3);
    for (const TLinkageMethod linkage : {lmWeighted, lmCentroid, lmMedian}) {
        h.SetLinkage(linkage);
        try {
            h.Execute();
            ADD_FAILURE() << "between members, " << LinkageMethodInfo.Names[linkage] << " ran";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), "The " + LinkageMethodInfo.Names[linkage].substr(2) +
                                       " linkage is measured between all points, not between "
                                       "direct members");
        }
        EXPECT_EQ(h.Root()->Count(), 3);
    }
    THierarchicalClustering o(&other);
    o.SetLinkagePoints(lpAll);
    o.SetNumClusters(2);
    o.SetLinkage(lmAverage); // any metric
    ASSERT_EQ(o.Execute()->Count(), 2);
    for (const TLinkageMethod linkage : {lmWard, lmCentroid, lmMedian}) {
        o.SetLinkage(linkage);
        try {
            o.Execute();
            ADD_FAILURE() << LinkageMethodInfo.Names[linkage] << " ran without Euclidean geometry";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), "The " + LinkageMethodInfo.Names[linkage].substr(2) +
                                       " linkage between all points needs the Euclidean distance");
        }
        EXPECT_EQ(o.Root()->Count(), 2);
    }
}

} // namespace
} // namespace vorn
