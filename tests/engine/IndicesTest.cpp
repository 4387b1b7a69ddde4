// The quality indices against a plain pair-by-pair form of the same sums, on lopsided metrics
// full of ties, signed zeros, infinities and NaN.
#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "engine/VornClustering.h"

namespace vorn {
namespace {

// Distances between records by index from a table that need not be symmetric; a record
// without an index (a centre) is measured by the table's row and column of its X.
class TTableProvider : public TClusterProvider {
public:
    TTableProvider(int Count, bool Concurrent, std::mt19937& Gen)
        : FCount(Count), FConcurrent(Concurrent), FTable(static_cast<std::size_t>(Count * Count)),
          FPoints(static_cast<std::size_t>(Count))
    {
        const float inf = std::numeric_limits<float>::infinity();
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const float pool[] = {0.0f, -0.0f, inf, nan, 1, 2, 2, 3, 0.5f, 7, 1e-30f, 1e30f};
        const int kind = static_cast<int>(Gen() % 3);
        for (float& d : FTable) {
            const std::uint32_t r = Gen();
            if (kind == 0) // mostly ordinary values
                d = r % 16 == 0 ? pool[r / 16 % std::size(pool)]
                                : static_cast<float>(r % 1000) * 0.125f;
            else if (kind == 1) // a coarse pool: ties everywhere
                d = pool[r % std::size(pool)];
            else // ordinary, no specials
                d = std::ldexp(static_cast<float>(r % 4096), static_cast<int>(r >> 28) - 8);
        }
        for (int i = 0; i < Count; ++i)
            FPoints[static_cast<std::size_t>(i)] = {static_cast<double>(i), 0, 0, i};
    }
    float PointDistance(PClusterPoint A, PClusterPoint B) override
    {
        const int a = A->Index >= 0 ? A->Index : static_cast<int>(A->X) % FCount;
        const int b = B->Index >= 0 ? B->Index : static_cast<int>(B->X) % FCount;
        return FTable[static_cast<std::size_t>(a * FCount + b)];
    }
    PClusterPoint PointData(int Index) override
    {
        return &FPoints[static_cast<std::size_t>(Index)];
    }
    int PointCount() override { return FCount; }
    bool ConcurrentDistances() const override { return FConcurrent; }

private:
    int FCount;
    bool FConcurrent;
    std::vector<float> FTable;
    std::vector<TClusterPoint> FPoints;
};

// The indices pair by pair: the spreads, the sums over every ordered pair of clusters (the
// outer cluster's members outer), the widest pair within a cluster, and the first smallest
// distance between members of two clusters met in that order, NaN skipped.
TClusterIndices PlainIndices(TClusterProvider& P, const TCluster& Root)
{
    TClusterIndices r;
    const int n = Root.Count();
    if (n == 0)
        return r;
    auto members = [&](int i) {
        std::vector<PClusterPoint> m;
        const TCluster* c = Root.Clusters(i);
        if (c->Count() == 0)
            m.push_back(c->Data());
        for (int k = 0; k < c->Count(); ++k)
            m.push_back(c->Clusters(k)->Data());
        return m;
    };
    std::vector<double> spread(static_cast<std::size_t>(n));
    float wide = 0;
    for (int i = 0; i < n; ++i) {
        const TCluster* c = Root.Clusters(i);
        double s = 0;
        for (int k = 0; k < c->Count(); ++k) {
            const float d = P.PointDistance(c->Clusters(k)->Data(), c->Data());
            s += static_cast<double>(d) * d;
        }
        spread[static_cast<std::size_t>(i)] = std::sqrt(s / c->Count());
        const std::vector<PClusterPoint> m = members(i);
        for (int a = 0; a + 1 < c->Count(); ++a)
            for (int b = a + 1; b < c->Count(); ++b) {
                const float d =
                    P.PointDistance(m[static_cast<std::size_t>(a)], m[static_cast<std::size_t>(b)]);
                if (d > wide)
                    wide = d;
            }
    }
    double total = 0;
    bool any = false;
    float nearest = 0;
    for (int i = 0; i < n; ++i) {
        const TCluster* ci = Root.Clusters(i);
        double worst = 0;
        for (int j = 0; j < n; ++j) {
            if (j == i)
                continue;
            const TCluster* cj = Root.Clusters(j);
            const bool both = ci->Count() > 0 && cj->Count() > 0;
            double s = 0;
            for (const PClusterPoint a : members(i))
                for (const PClusterPoint b : members(j)) {
                    const float d = P.PointDistance(a, b);
                    if (both)
                        s += static_cast<double>(d) * d;
                    if (!std::isnan(d) && (!any || d < nearest)) {
                        nearest = d;
                        any = true;
                    }
                }
            const double sep =
                std::sqrt((both ? s : 0.0) / (static_cast<double>(ci->Count()) * cj->Count()));
            const double ratio =
                (spread[static_cast<std::size_t>(j)] + spread[static_cast<std::size_t>(i)]) / sep;
            if (ratio > worst)
                worst = ratio;
        }
        total += worst;
    }
    r.DaviesBouldin = total / n;
    if (n >= 2 && any && wide > 0)
        r.Dunn = static_cast<double>(nearest) / static_cast<double>(wide);
    return r;
}

// A root of up to eight clusters: some without children, most with up to 45 leaves (records
// may repeat), each with its own centre record.
void FillRoot(TCluster& Root, TClusterProvider& P, int Count, std::mt19937& Gen)
{
    const int clusters = static_cast<int>(Gen() % 9);
    for (int c = 0; c < clusters; ++c) {
        PClusterPoint centre = P.NewData(nullptr);
        centre->X = static_cast<double>(Gen() % static_cast<std::uint32_t>(Count));
        TCluster* node = Root.AddCluster(centre, true);
        if (Gen() % 7 == 0)
            continue;
        const int leaves = 1 + static_cast<int>(Gen() % 45);
        for (int k = 0; k < leaves; ++k)
            node->AddCluster(
                P.PointData(static_cast<int>(Gen() % static_cast<std::uint32_t>(Count))), false);
    }
}

std::uint64_t Bits(double V)
{
    return std::bit_cast<std::uint64_t>(V);
}

TEST(Indices, MatchThePairByPairSumsBitForBit)
{
    for (int round = 0; round < 3000; ++round) {
        std::mt19937 gen(static_cast<std::uint32_t>(round));
        const int count = 2 + static_cast<int>(gen() % 60);
        // Now and then a provider that lets the clusters spread over threads.
        TTableProvider provider(count, round % 4 == 0, gen);
        TCluster root(true);
        root.SetData(provider.NewData(nullptr));
        FillRoot(root, provider, count, gen);
        const TClusterIndices got = TBaseClustering::CalcIndices(&provider, &root);
        const TClusterIndices want = PlainIndices(provider, root);
        ASSERT_EQ(Bits(got.DaviesBouldin), Bits(want.DaviesBouldin))
            << "round " << round << ": " << got.DaviesBouldin << ", not " << want.DaviesBouldin;
        ASSERT_EQ(Bits(got.Dunn), Bits(want.Dunn))
            << "round " << round << ": " << got.Dunn << ", not " << want.Dunn;
    }
}

// Clusters of more than a thousand members (rows measured in stretches, members taken a few
// at a time, a last block that is not full).
TEST(Indices, LargeClustersMatchThePairByPairSums)
{
    for (const std::uint32_t seed : {1u, 2u, 3u}) {
        std::mt19937 gen(seed);
        const int count = 700;
        TTableProvider provider(count, seed == 2, gen);
        TCluster root(true);
        root.SetData(provider.NewData(nullptr));
        for (const int size : {2051, 1030, 7, 0, 1025}) {
            PClusterPoint centre = provider.NewData(nullptr);
            centre->X = static_cast<double>(gen() % count);
            TCluster* node = root.AddCluster(centre, true);
            for (int k = 0; k < size; ++k)
                node->AddCluster(provider.PointData(static_cast<int>(gen() % count)), false);
        }
        const TClusterIndices got = TBaseClustering::CalcIndices(&provider, &root);
        const TClusterIndices want = PlainIndices(provider, root);
        EXPECT_EQ(Bits(got.DaviesBouldin), Bits(want.DaviesBouldin)) << "seed " << seed;
        EXPECT_EQ(Bits(got.Dunn), Bits(want.Dunn)) << "seed " << seed;
    }
}

// On several threads the work is split by cluster (many clusters) or by cluster and a few of
// the others (few clusters), the within pairs by stretches of rows: the same bits either way.
TEST(Indices, EverySplitOverThreadsMatchesThePairByPairSums)
{
    struct TShape {
        int Clusters;
        int Size;
    };
    for (const TShape shape : {TShape{2, 1600}, TShape{3, 1200}, TShape{7, 500}, TShape{30, 120}})
        for (const std::uint32_t seed : {1u, 2u, 3u}) { // the provider's three kinds of table
            std::mt19937 gen(seed * 100 + static_cast<std::uint32_t>(shape.Clusters));
            const int count = 500;
            TTableProvider provider(count, true, gen);
            TCluster root(true);
            root.SetData(provider.NewData(nullptr));
            for (int c = 0; c < shape.Clusters; ++c) {
                PClusterPoint centre = provider.NewData(nullptr);
                centre->X = static_cast<double>(gen() % count);
                TCluster* node = root.AddCluster(centre, true);
                // Sizes from a third to the whole, one cluster without members.
                const int size = c == 1 && shape.Clusters > 2
                                     ? 0
                                     : shape.Size / 3 + static_cast<int>(gen() % shape.Size);
                for (int k = 0; k < size; ++k)
                    node->AddCluster(provider.PointData(static_cast<int>(gen() % count)), false);
            }
            const TClusterIndices got = TBaseClustering::CalcIndices(&provider, &root);
            const TClusterIndices want = PlainIndices(provider, root);
            EXPECT_EQ(Bits(got.DaviesBouldin), Bits(want.DaviesBouldin)) << shape.Clusters;
            EXPECT_EQ(Bits(got.Dunn), Bits(want.Dunn)) << shape.Clusters;
        }
}

// The first of two zeros decides the sign of a zero Dunn index, wherever in a long run of
// distances it lies and whichever cluster pair it belongs to.
TEST(Indices, TheFirstZeroBetweenClustersGivesDunnItsSign)
{
    for (const bool negativeFirst : {false, true})
        for (int at = 0; at < 40; ++at) {
            std::mt19937 gen(1);
            TTableProvider provider(60, false, gen);
            TCluster root(true);
            root.SetData(provider.NewData(nullptr));
            // Cluster 0: records 0-19; cluster 1: records 20-59 (rows of 40).
            TCluster* a = root.AddCluster(provider.NewData(nullptr), true);
            TCluster* b = root.AddCluster(provider.NewData(nullptr), true);
            for (int k = 0; k < 20; ++k)
                a->AddCluster(provider.PointData(k), false);
            for (int k = 20; k < 60; ++k)
                b->AddCluster(provider.PointData(k), false);
            struct TZeros : TClusterProvider {
                TClusterProvider* Inner;
                int At;
                bool NegativeFirst;
                float PointDistance(PClusterPoint A, PClusterPoint B) override
                {
                    if (A->Index == 3 && B->Index == 20 + At)
                        return NegativeFirst ? -0.0f : 0.0f;
                    if (A->Index == 3 && B->Index == 59)
                        return NegativeFirst ? 0.0f : -0.0f;
                    if (A->Index >= 0 && B->Index >= 0 && (A->Index < 20) != (B->Index < 20))
                        return 5;
                    return A->Index >= 0 && B->Index >= 0 ? 2.0f : 1.0f;
                }
                PClusterPoint PointData(int Index) override { return Inner->PointData(Index); }
                int PointCount() override { return Inner->PointCount(); }
            } zeros;
            zeros.Inner = &provider;
            zeros.At = at;
            zeros.NegativeFirst = negativeFirst;
            const TClusterIndices got = TBaseClustering::CalcIndices(&zeros, &root);
            const TClusterIndices want = PlainIndices(zeros, root);
            EXPECT_EQ(Bits(got.Dunn), Bits(want.Dunn)) << "zero at " << at;
            EXPECT_EQ(std::signbit(got.Dunn), negativeFirst) << "zero at " << at;
        }
}

TEST(Indices, RunningOutOfMemoryOnAnyThreadRaisesTheMemoryError)
{
    // Enough members for the indices to spread over threads; the measuring fails part way.
    class TFailing : public TClusterProvider {
    public:
        std::vector<TClusterPoint> Points;
        std::atomic<long> Calls{0};
        float PointDistance(PClusterPoint A, PClusterPoint B) override
        {
            if (++Calls == 5000)
                throw std::bad_alloc();
            return static_cast<float>(std::fabs(A->X - B->X));
        }
        PClusterPoint PointData(int Index) override
        {
            return &Points[static_cast<std::size_t>(Index)];
        }
        int PointCount() override { return static_cast<int>(Points.size()); }
        bool ConcurrentDistances() const override { return true; }
    };
    TFailing provider;
    for (int i = 0; i < 2000; ++i)
        provider.Points.push_back({static_cast<double>(i % 7) + (i % 2) * 100, 0, 0, i});
    TCluster root(true);
    for (int c = 0; c < 2; ++c) {
        TCluster* cluster = root.AddCluster(new TClusterPoint{c * 100.0, 0, 0, -1}, true);
        for (int i = c; i < 2000; i += 2)
            cluster->AddCluster(provider.PointData(i), false);
    }
    EXPECT_THROW(TBaseClustering::CalcIndices(&provider, &root), std::bad_alloc);
}

} // namespace
} // namespace vorn
