// The quality indices of a result's top-level clusters: Davies-Bouldin and Dunn.
#include "engine/VornBaseClustering.h"
#include "engine/VornExtremeValue.h"
#include "engine/VornIndicesPass.h"
#include "engine/VornProcessor.h"
#include "engine/VornSilhouetteSums.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#if defined(__SSE2__)
#include <immintrin.h>
#endif
#if defined(_OPENMP)
#include <omp.h>
#endif

namespace vorn {
namespace {

// The closest member of other clusters seen so far by one cluster: the first smallest
// distance in the order the pairs are visited, NaN skipped.
struct TNearest {
    bool Any = false;
    float Value = 0;

    // Takes the next run of distances; returns their least (NaN skipped, +infinity when
    // there is no other).
    float Add(const float* D, std::size_t Count)
    {
        float least = ExtremeValue<false>(D, Count, std::numeric_limits<float>::infinity());
        if (least == std::numeric_limits<float>::infinity()) {
            // Only NaN and +infinity: +infinity counts when there is one.
            if (std::all_of(D, D + Count, [](float V) { return std::isnan(V); }))
                return least;
        } else if (least == 0) {
            least = *std::find(D, D + Count, 0.0f); // +0 or -0, whichever comes first
        }
        Take(least);
        return least;
    }
    // Takes a distance, or the result of a later run, that comes after those seen.
    void Take(float V)
    {
        if (!Any || V < Value) {
            Value = V;
            Any = true;
        }
    }
};

// Whether Sum, the sum in double of Count floats whose least is Least, took no rounding, so
// that it is the same in any order. Every float from a normal, positive Least up is a multiple
// of Least's last place u, and so is every partial sum; below 2^53·u each of them is a double,
// so each addition is exact. A rounded addition would have reached 2^53·u, and a later partial
// sum cannot fall below it (the terms are not negative and rounding keeps the order), so a sum
// below 2^53·u had none. Zero, subnormal, negative, infinite and NaN terms fail the test.
bool ExactInAnyOrder(float Least, double Sum)
{
    if (!(Least >= std::numeric_limits<float>::min()) ||
        Least == std::numeric_limits<float>::infinity())
        return false;
    int exponent = 0;
    std::frexp(Least, &exponent); // Least = f · 2^exponent, 1/2 ≤ f < 1: u = 2^(exponent − 24)
    return Sum >= 0 && Sum < std::ldexp(1.0, exponent - 24 + 53);
}

#if defined(__SSE2__) && defined(__GNUC__)
// Four sums side by side in the lanes of each of Vectors vectors: four distances of each run
// are turned into one vector per step, and each lane still adds its own run's squares in
// order. With Plain, the lanes of Plains also add the distances themselves, each in order.
template <int Vectors, bool Plain>
[[gnu::target("avx2")]] void AddSquaresInLanes(const float* const* Rows, double* Sums,
                                               double* Plains, std::size_t Count)
{
    __m256d sum[Vectors];
    __m256d plain[Vectors];
    for (int v = 0; v < Vectors; ++v) {
        sum[v] = _mm256_loadu_pd(Sums + 4 * v);
        if constexpr (Plain)
            plain[v] = _mm256_loadu_pd(Plains + 4 * v);
    }
    std::size_t k = 0;
    for (; k + 4 <= Count; k += 4) {
        __m128 r[Vectors][4];
        for (int v = 0; v < Vectors; ++v) {
            for (int c = 0; c < 4; ++c)
                r[v][c] = _mm_loadu_ps(Rows[4 * v + c] + k);
            _MM_TRANSPOSE4_PS(r[v][0], r[v][1], r[v][2], r[v][3]);
        }
        for (int step = 0; step < 4; ++step)
            for (int v = 0; v < Vectors; ++v) {
                const __m256d d = _mm256_cvtps_pd(r[v][step]);
                sum[v] = _mm256_add_pd(sum[v], _mm256_mul_pd(d, d));
                if constexpr (Plain)
                    plain[v] = _mm256_add_pd(plain[v], d);
            }
    }
    for (int v = 0; v < Vectors; ++v) {
        _mm256_storeu_pd(Sums + 4 * v, sum[v]);
        if constexpr (Plain)
            _mm256_storeu_pd(Plains + 4 * v, plain[v]);
    }
    for (; k < Count; ++k)
        for (int c = 0; c < 4 * Vectors; ++c) {
            const double d = Rows[c][k];
            Sums[c] += d * d;
            if constexpr (Plain)
                Plains[c] += d;
        }
}
#endif

// *Sums[c] += d² for each distance d of run c in order, up to eight sums side by side: each
// sum is its own chain of additions in its own order, and the chains hide one another's
// latency. With Plains, *Plains[c] += d as well, in the same order.
// Runs of different lengths share their common length, then the ones left go on.
constexpr int MaxRuns = 8;

template <bool Plain>
void AddSquares(const float* const* Rows, const std::size_t* Lengths, double* const* Sums,
                double* const* Plains, int Count)
{
    const float* row[MaxRuns] = {};
    std::size_t left[MaxRuns] = {};
    double sum[MaxRuns] = {};
    double plain[MaxRuns] = {};
    int slot[MaxRuns] = {};
    int active = 0;
    for (int c = 0; c < Count; ++c)
        if (Lengths[c] > 0) {
            row[active] = Rows[c];
            left[active] = Lengths[c];
            sum[active] = *Sums[c];
            if constexpr (Plain)
                plain[active] = *Plains[c];
            slot[active] = c;
            ++active;
        }
    // Runs From … From + Runs − 1 for Length steps, one loop for each count up to four.
    auto scalar = [&](int From, int Runs, std::size_t Length) {
        const float* const* r = row + From;
        double* t = sum + From;
        double* u = plain + From;
        auto step = [&](int C, std::size_t K) {
            const double d = r[C][K];
            t[C] += d * d;
            if constexpr (Plain)
                u[C] += d;
        };
        switch (Runs) {
        case 4:
            for (std::size_t k = 0; k < Length; ++k) {
                step(0, k);
                step(1, k);
                step(2, k);
                step(3, k);
            }
            break;
        case 3:
            for (std::size_t k = 0; k < Length; ++k) {
                step(0, k);
                step(1, k);
                step(2, k);
            }
            break;
        case 2:
            for (std::size_t k = 0; k < Length; ++k) {
                step(0, k);
                step(1, k);
            }
            break;
        default:
            for (std::size_t k = 0; k < Length; ++k)
                step(0, k);
            break;
        }
    };
    while (active > 0) {
        std::size_t common = left[0];
        for (int c = 1; c < active; ++c)
            common = std::min(common, left[c]);
#if defined(__SSE2__) && defined(__GNUC__)
        if (active >= 4 && ProcessorHasAVX2()) {
            if (active == 4) {
                AddSquaresInLanes<1, Plain>(row, sum, plain, common);
            } else {
                // Lanes beyond the runs read the first run again and are dropped.
                const float* lanes[MaxRuns];
                double laneSums[MaxRuns];
                double lanePlains[MaxRuns];
                for (int c = 0; c < MaxRuns; ++c) {
                    lanes[c] = row[c < active ? c : 0];
                    laneSums[c] = sum[c < active ? c : 0];
                    lanePlains[c] = plain[c < active ? c : 0];
                }
                AddSquaresInLanes<2, Plain>(lanes, laneSums, lanePlains, common);
                std::copy(laneSums, laneSums + active, sum);
                std::copy(lanePlains, lanePlains + active, plain);
            }
        } else
#endif
        {
            // The chains are independent, so they may run four at a time.
            for (int c = 0; c < active; c += 4)
                scalar(c, std::min(4, active - c), common);
        }
        // Drop the runs that ended, keeping the others in their places' order.
        int kept = 0;
        for (int c = 0; c < active; ++c) {
            row[c] += common;
            left[c] -= common;
            if (left[c] == 0) {
                *Sums[slot[c]] = sum[c];
                if constexpr (Plain)
                    *Plains[slot[c]] = plain[c];
                continue;
            }
            row[kept] = row[c];
            left[kept] = left[c];
            sum[kept] = sum[c];
            plain[kept] = plain[c];
            slot[kept] = slot[c];
            ++kept;
        }
        active = kept;
    }
}

// The records through which each cluster takes part in a pair: its children's, or its own
// when it has none. They are measured through whole copies laid out cluster by cluster (the
// index too, so the provider sees equal records): a cluster's records then lie side by side in
// the cache instead of spread over every point's.
struct TMembers {
    std::vector<TClusterPoint> Copies;
    std::vector<std::vector<PClusterPoint>> Of; // per cluster
    std::size_t Total = 0;                      // members of all clusters
    std::size_t Largest = 0;                    // members of the largest cluster
};

void GatherMembers(const TCluster* Root, TMembers& M)
{
    const int n = Root->Count();
    for (int i = 0; i < n; ++i)
        M.Total += static_cast<std::size_t>(std::max(Root->Clusters(i)->Count(), 1));
    M.Copies.reserve(M.Total); // the members' pointers below stay valid
    M.Of.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const TCluster* c = Root->Clusters(i);
        std::vector<PClusterPoint>& m = M.Of[i];
        auto add = [&](PClusterPoint Record) {
            if (Record == nullptr) { // nothing to copy; the provider gets what it gave
                m.push_back(nullptr);
                return;
            }
            M.Copies.push_back(*Record);
            m.push_back(&M.Copies.back());
        };
        if (c->Count() == 0)
            add(c->Data());
        for (int k = 0; k < c->Count(); ++k)
            add(c->Clusters(k)->Data());
        M.Largest = std::max(M.Largest, m.size());
    }
}

// One cluster's separations in progress on one thread: each member a of cluster I in turn
// measures the members of each of the given other clusters j, one row each; the (I, j) sums
// take their rows in pair order (a, then b), and the closest pairs are met in the same order.
struct TSeparations {
    int I = -1;
    std::vector<int> Others;
    std::vector<int> Summed; // the others with which both have children: only they add sums
    std::vector<float*> Row;
    std::vector<double> Sums;
    std::vector<TNearest> Nearest;
    std::vector<float> Least; // the least distance of the latest row to each other
    std::vector<float> Rows;  // Block members' rows, Total floats apart

    void Begin(int Cluster, const TCluster* Root, const TMembers& M, std::size_t Block,
               const int* With, int WithCount)
    {
        const int n = Root->Count();
        I = Cluster;
        Rows.resize(Block * M.Total);
        Row.assign(static_cast<std::size_t>(n), nullptr);
        Sums.assign(static_cast<std::size_t>(n), 0);
        Nearest.assign(static_cast<std::size_t>(n), TNearest{});
        Least.assign(static_cast<std::size_t>(n), 0);
        Others.clear();
        Summed.clear();
        std::size_t offset = 0;
        for (int w = 0; w < WithCount; ++w) {
            const int j = With[w];
            Others.push_back(j);
            Row[j] = Rows.data() + offset;
            offset += M.Of[j].size();
            if (Root->Clusters(I)->Count() > 0 && Root->Clusters(j)->Count() > 0)
                Summed.push_back(j);
        }
    }
};

// What each cluster contributes, measured on its own share of the work, then folded in
// cluster order, so the result does not depend on how the clusters were spread over threads.
struct TShares {
    std::vector<double> Spread;    // root mean square distance of the members to the centre
    std::vector<double> Worst;     // the worst (spread + spread) / separation ratio
    std::vector<float> Widest;     // the widest pair of members (Dunn)
    std::vector<TNearest> Closest; // the closest member of another cluster

    explicit TShares(int N)
        : Spread(static_cast<std::size_t>(N)), Worst(static_cast<std::size_t>(N)),
          Widest(static_cast<std::size_t>(N)), Closest(static_cast<std::size_t>(N))
    {
    }
};

// The indices' progress in rows of distances, told to the caller's callback by whichever
// thread gets there (one at a time), and its answer to stop. Without a callback: one test.
// Counts are in Scale parts of a row, so that a thread may count the part of a row it
// measured.
class TRowProgress {
public:
    TRowProgress(const TClusteringProgress* Progress, std::int64_t Total, std::int64_t Scale)
        : FProgress(Progress && Progress->Step ? Progress : nullptr), FTotal(Total), FScale(Scale)
    {
    }
    std::int64_t Scale() const { return FScale; }
    // Count more parts of rows done; false once the run is asked to stop.
    bool Rows(std::int64_t Count)
    {
        if (!FProgress)
            return true;
        if (FStop.load(std::memory_order_relaxed))
            return false;
        const std::int64_t done = FDone.fetch_add(Count, std::memory_order_relaxed) + Count;
        std::unique_lock<std::mutex> lock(FTelling, std::try_to_lock);
        if (lock.owns_lock() &&
            !FProgress->Step(FProgress->Context, std::min(done, FTotal * FScale) / FScale, FTotal))
            FStop.store(true, std::memory_order_relaxed);
        return !FStop.load(std::memory_order_relaxed);
    }
    bool Stopped() const { return FStop.load(std::memory_order_relaxed); }
    // All rows done (the counts on the way are those of the blocks begun).
    void Finish()
    {
        if (FProgress)
            FProgress->Step(FProgress->Context, FTotal, FTotal);
    }

private:
    const TClusteringProgress* FProgress;
    std::int64_t FTotal;
    std::int64_t FScale;
    std::atomic<std::int64_t> FDone{0};
    std::atomic<bool> FStop{false};
    std::mutex FTelling;
};

// The mean of a node's children's records, summed in child order.
TClusterPoint UnplacedMean(const TCluster* Node)
{
    double x = 0, y = 0, z = 0;
    const int n = Node->Count();
    for (int k = 0; k < n; ++k)
        if (const PClusterPoint p = Node->Clusters(k)->Data()) {
            x += p->X;
            y += p->Y;
            z += p->Z;
        }
    return TClusterPoint{x / n, y / n, z / n, -1};
}

// Cluster I's spread: the root mean square of its members' distances to its centre, the
// squares summed in child order. D holds Largest floats.
void MeasureSpread(TClusterProvider* Provider, const TCluster* Root, const TMembers& M, int I,
                   float* D, TShares& Shares)
{
    const TCluster* c = Root->Clusters(I);
    // The group of unplaced points keeps the record it was made with, at the origin, which is
    // no centre of its points: its spread is measured from their mean instead, or the index
    // would move with the origin.
    TClusterPoint mean;
    PClusterPoint centre = c->Data();
    if (c->Unclustered() && c->Count() > 0) {
        mean = UnplacedMean(c);
        centre = &mean;
    }
    double sum = 0;
    if (c->Count() > 0) {
        Provider->PointDistancesTo(M.Of[I], centre, D);
        for (int k = 0; k < c->Count(); ++k)
            sum += static_cast<double>(D[k]) * D[k];
    }
    Shares.Spread[I] = std::sqrt(sum / c->Count()); // 0/0 is NaN
}

// The widest pair of cluster I's members whose first member lies in From … To − 1 (the
// largest distance of their rows to the later members), from Wide on. D holds Largest floats.
float WidestOfRows(TClusterProvider* Provider, const TMembers& M, int I, int From, int To, float* D,
                   float Wide, TRowProgress& Progress)
{
    const int m = static_cast<int>(M.Of[I].size());
    for (int a = From; a < To && a + 1 < m; ++a) {
        if (((a - From) & 255) == 255 && !Progress.Rows(256 * Progress.Scale()))
            return Wide;
        const std::size_t count = static_cast<std::size_t>(m - a - 1);
        Provider->PointDistances(M.Of[I][a], {M.Of[I].data() + a + 1, count}, D);
        Wide = ExtremeValue<true>(D, count, Wide);
    }
    Progress.Rows(((To - From) & 255) * Progress.Scale());
    return Wide;
}

// Where each cluster's members lie among the silhouette's positions, when the pass feeds its
// sums: none for the unplaced group, whose rows it leaves out.
struct TFeed {
    TSilhouetteRows* Rows = nullptr;
    std::vector<int> Base;                             // per cluster: its first position, or −1
    const std::vector<std::vector<int>>* Of = nullptr; // per cluster: each member's position

    TFeed(TSilhouetteRows* Feed, const TCluster* Root,
          const std::vector<std::vector<int>>* Positions)
        : Rows(Feed), Of(Positions)
    {
        if (!Feed)
            return;
        Base.resize(static_cast<std::size_t>(Root->Count()));
        for (int i = 0; i < Root->Count(); ++i)
            Base[i] = Root->Clusters(i)->Unclustered() ? -1 : Feed->Start[i];
    }
    bool Has(int I, int J) const { return Rows && Base[I] >= 0 && Base[J] >= 0; }
    // Member's sum for cluster J.
    double* Sum(int I, std::size_t Member, int J) const
    {
        return Rows->Sums.data() + static_cast<std::size_t>((*Of)[I][Member]) * Rows->K + J;
    }
};

// The separations of one group of clusters (one, or two side by side on one thread, so that
// their sums fill the vectors' lanes together), each against all others or one cluster against
// a few. A few members at a time share each stretch of the other clusters' records while it is
// at hand in the cache. One per thread: it keeps its buffers from group to group.
class TSeparationPass {
public:
    TSeparationPass(TClusterProvider* Provider, const TCluster* Root, const TMembers& M, int Side,
                    const TFeed& Feed)
        : FProvider(Provider), FRoot(Root), FM(M), FFeed(Feed), FSide(Side),
          FBlock(4 / static_cast<std::size_t>(Side))
    {
        for (int j = 0; j < Root->Count(); ++j)
            FAll.push_back(j);
    }

    // Clusters Side × Group on against all others: their worst ratios and closest other
    // members into Shares.
    void Run(int Group, TShares& Shares, TRowProgress& Progress)
    {
        const int n = FRoot->Count();
        const int firstCluster = Group * FSide;
        const int count = std::min(FSide, n - firstCluster);
        for (int s = 0; s < count; ++s) {
            const int i = firstCluster + s;
            FOthers[s].clear();
            for (const int j : FAll)
                if (j != i)
                    FOthers[s].push_back(j);
        }
        if (!Measure(firstCluster, count, Progress, n - 1))
            return;
        for (int s = 0; s < count; ++s)
            Finish(FState[s].I, FState[s].Sums.data(), FState[s].Nearest.data(), Shares);
    }

    // Cluster I against the clusters With: their sums and closest pairs into row I of the
    // tables, N entries a row. False when stopped.
    bool RunPairs(int I, const std::vector<int>& With, double* Sums, TNearest* Nearest,
                  TRowProgress& Progress)
    {
        FOthers[0] = With;
        if (!Measure(I, 1, Progress, static_cast<std::int64_t>(With.size())))
            return false;
        const std::size_t row = static_cast<std::size_t>(I) * FRoot->Count();
        for (const int j : With) {
            Sums[row + j] = FState[0].Sums[j];
            Nearest[row + j] = FState[0].Nearest[j];
        }
        return true;
    }

    // The cluster's worst ratio over the others and its closest member of another cluster,
    // from its sums and closest pairs with each (indexed by cluster).
    void Finish(int I, const double* Sums, const TNearest* Nearest, TShares& Shares) const
    {
        const TCluster* ci = FRoot->Clusters(I);
        double worstRatio = 0;
        TNearest near;
        for (int j = 0; j < FRoot->Count(); ++j) {
            if (j == I)
                continue;
            const TCluster* cj = FRoot->Clusters(j);
            const bool both = ci->Count() > 0 && cj->Count() > 0;
            if (Nearest[j].Any)
                near.Take(Nearest[j].Value);
            // A member-less side has no pairs: 0/0, NaN, which never becomes the worst.
            const double pairs = static_cast<double>(ci->Count()) * cj->Count();
            const double separation = std::sqrt((both ? Sums[j] : 0.0) / pairs);
            const double r = (Shares.Spread[j] + Shares.Spread[I]) / separation;
            if (r > worstRatio)
                worstRatio = r;
        }
        Shares.Worst[I] = worstRatio;
        Shares.Closest[I] = near;
    }

private:
    static constexpr std::size_t Stretch = 1024;

    // Clusters First … First + Count − 1 against their others (FOthers), block by block;
    // each member's row counts Parts parts. False when stopped.
    bool Measure(int First, int Count, TRowProgress& Progress, std::int64_t Parts)
    {
        std::size_t steps = 0;
        for (int s = 0; s < Count; ++s) {
            FState[s].Begin(First + s, FRoot, FM, FBlock, FOthers[s].data(),
                            static_cast<int>(FOthers[s].size()));
            steps = std::max(steps, FM.Of[First + s].size());
        }
        for (std::size_t first = 0; first < steps; first += FBlock) {
            if (!Progress.Rows(static_cast<std::int64_t>(FBlock) * Count * Parts))
                return false;
            MeasureBlock(Count, first);
            if (FFeed.Rows)
                FoldBlock<true>(Count, first);
            else
                FoldBlock<false>(Count, first);
        }
        return true;
    }

    // The rows of the block of members from First: their distances to every other cluster's.
    void MeasureBlock(int Count, std::size_t First)
    {
        for (int s = 0; s < Count; ++s) {
            TSeparations& st = FState[s];
            const std::vector<PClusterPoint>& mi = FM.Of[st.I];
            if (First >= mi.size())
                continue;
            const std::size_t taken = std::min(FBlock, mi.size() - First);
            for (const int j : st.Others) {
                const std::vector<PClusterPoint>& mj = FM.Of[j];
                for (std::size_t b = 0; b < mj.size(); b += Stretch) {
                    const std::size_t length = std::min(Stretch, mj.size() - b);
                    for (std::size_t k = 0; k < taken; ++k)
                        FProvider->PointDistances(mi[First + k], {mj.data() + b, length},
                                                  st.Row[j] + k * FM.Total + b);
                }
            }
        }
    }

    // Each member's rows in turn, Shift floats into its buffer: the closest pairs, then the
    // sums in pair order, the clusters' runs together. With Plain, each row's own sum of its
    // distances to each cluster too, for the silhouette.
    template <bool Plain> void FoldBlock(int Count, std::size_t First)
    {
        for (std::size_t k = 0; k < FBlock; ++k) {
            const std::size_t shift = k * FM.Total;
            FRunRows.clear();
            FRunLengths.clear();
            FRunHomes.clear();
            FRunPlains.clear();
            for (int s = 0; s < Count; ++s) {
                TSeparations& st = FState[s];
                if (First + k >= FM.Of[st.I].size())
                    continue;
                for (const int j : st.Others)
                    st.Least[j] = st.Nearest[j].Add(st.Row[j] + shift, FM.Of[j].size());
                for (const int j : st.Summed) {
                    FRunRows.push_back(st.Row[j] + shift);
                    FRunLengths.push_back(FM.Of[j].size());
                    FRunHomes.push_back(&st.Sums[j]);
                    if constexpr (Plain)
                        FRunPlains.push_back(FFeed.Has(st.I, j) ? FFeed.Sum(st.I, First + k, j)
                                                                : &FUnused);
                }
            }
            for (std::size_t r = 0; r < FRunHomes.size(); r += MaxRuns)
                AddSquares<Plain>(
                    FRunRows.data() + r, FRunLengths.data() + r, FRunHomes.data() + r,
                    Plain ? FRunPlains.data() + r : nullptr,
                    static_cast<int>(std::min<std::size_t>(MaxRuns, FRunHomes.size() - r)));
            if constexpr (Plain)
                CheckPlainSums(Count, First + k);
        }
    }

    // The rows' own sums were added in the members' order; the silhouette adds them in row
    // order. Where the sum was exact it is the same; elsewhere it is measured again in row
    // order.
    void CheckPlainSums(int Count, std::size_t Member)
    {
        const TSilhouetteRows& rows = *FFeed.Rows;
        for (int s = 0; s < Count; ++s) {
            const TSeparations& st = FState[s];
            if (Member >= FM.Of[st.I].size())
                continue;
            for (const int j : st.Summed) {
                if (!FFeed.Has(st.I, j))
                    continue;
                double* const home = FFeed.Sum(st.I, Member, j);
                if (ExactInAnyOrder(st.Least[j], *home))
                    continue;
                const auto size = static_cast<std::size_t>(rows.Size[j]);
                FAgain.resize(std::max(FAgain.size(), size));
                const int position = (*FFeed.Of)[st.I][Member];
                FProvider->PointDistances(rows.Points[position],
                                          {rows.Points.data() + rows.Start[j], size},
                                          FAgain.data());
                double sum = 0;
                for (std::size_t b = 0; b < size; ++b)
                    sum += FAgain[b];
                *home = sum;
            }
        }
    }

    TClusterProvider* FProvider;
    const TCluster* FRoot;
    const TMembers& FM;
    const TFeed& FFeed;
    int FSide;
    std::size_t FBlock;
    std::vector<int> FAll;
    std::vector<int> FOthers[2];
    TSeparations FState[2];
    std::vector<const float*> FRunRows;
    std::vector<std::size_t> FRunLengths;
    std::vector<double*> FRunHomes;
    std::vector<double*> FRunPlains;
    std::vector<float> FAgain;
    double FUnused = 0; // where the sums the silhouette has no place for go
};

// The shares folded in cluster order.
TClusterIndices FoldShares(const TShares& Shares, int N)
{
    TClusterIndices result;
    double sumOfWorst = 0;
    TNearest nearest;
    float wide = 0;
    for (int i = 0; i < N; ++i) {
        sumOfWorst += Shares.Worst[i];
        if (Shares.Widest[i] > wide)
            wide = Shares.Widest[i];
        if (Shares.Closest[i].Any)
            nearest.Take(Shares.Closest[i].Value);
    }
    result.DaviesBouldin = sumOfWorst / N;
    // Dunn: the closest members of two clusters over the widest cluster, NaN ignored.
    if (N >= 2 && nearest.Any && wide > 0)
        result.Dunn = static_cast<double>(nearest.Value) / static_cast<double>(wide);
    return result;
}

// A failed allocation on a thread cannot leave a parallel part: the threads note it, skip
// what is left and it is raised once they are through.
class TFailure {
public:
    template <class F> void Guard(F&& Work)
    {
        if (Failed())
            return;
        try {
            Work();
        } catch (const std::bad_alloc&) {
#pragma omp atomic write
            FFailed = true;
        }
    }
    bool Failed()
    {
        bool f;
#pragma omp atomic read
        f = FFailed;
        return f;
    }

private:
    bool FFailed = false;
};

// Cluster I's within pairs on this thread: its widest pair, and with the feed the silhouette's
// sums of its rows among themselves (each pair measured once).
void MeasureWithin(TClusterProvider* Provider, const TMembers& M, const TFeed& Feed, int I,
                   float* D, TShares& Shares, TRowProgress& Progress)
{
    const int m = static_cast<int>(M.Of[I].size());
    if (Feed.Rows && Feed.Base[I] >= 0) {
        float wide = 0;
        const std::int64_t scale = Progress.Scale();
        SilhouetteSumsByPairs(*Provider, *Feed.Rows, Feed.Base[I], Feed.Base[I] + m, &wide,
                              [&](int Rows) { return Progress.Rows(Rows * scale); });
        Shares.Widest[I] = wide;
        return;
    }
    Shares.Widest[I] = WidestOfRows(Provider, M, I, 0, m, D, 0, Progress);
}

// The parallel form's pieces of work: a cluster against all others or against a few, or a
// stretch of a cluster's rows among its own members.
struct TTask {
    enum TKind : std::uint8_t { Separation, Pairs, Within } Kind;
    int Cluster;
    int From = 0; // Pairs: the group of others; Within: the first row
    int To = 0;   // Within: past the last row
    double Cost = 0;
};

// The pieces for a team of Team threads, the largest first. A few clusters against all others
// would leave most of the team idle, so then each cluster's others are split into groups (two
// or more, so that their sums still hide each other's latency); the within pairs are split into
// stretches of rows of about equal work.
std::vector<TTask> PlanTasks(const TCluster* Root, const TMembers& M, const TFeed& Feed, int Team,
                             std::vector<std::vector<int>>& Groups)
{
    const int n = Root->Count();
    std::vector<TTask> tasks;
    const std::int64_t pairs = static_cast<std::int64_t>(n) * (n - 1);
    const bool split = n > 1 && pairs <= 8 * static_cast<std::int64_t>(Team);
    double between = 0;
    if (split) {
        const int size =
            static_cast<int>(std::clamp<std::int64_t>((pairs + Team - 1) / Team, 2, MaxRuns));
        for (int i = 0; i < n; ++i) {
            std::vector<int> group;
            double members = 0;
            for (int j = 0; j < n; ++j) {
                if (j == i)
                    continue;
                group.push_back(j);
                members += static_cast<double>(M.Of[j].size());
                if (static_cast<int>(group.size()) == size || j == n - 1 ||
                    (j == n - 2 && i == n - 1)) {
                    const double cost = static_cast<double>(M.Of[i].size()) * members;
                    tasks.push_back({TTask::Pairs, i, static_cast<int>(Groups.size()), 0, cost});
                    between += cost;
                    Groups.push_back(std::move(group));
                    group.clear();
                    members = 0;
                }
            }
        }
    } else {
        for (int i = 0; i < n; ++i) {
            const double cost =
                static_cast<double>(M.Of[i].size()) * static_cast<double>(M.Total - M.Of[i].size());
            tasks.push_back({TTask::Separation, i, 0, 0, cost});
            between += cost;
        }
    }
    // The within pairs: with the feed each row measures its whole cluster (in whole groups of
    // the silhouette's rows), else only its later members.
    double within = 0;
    for (int i = 0; i < n; ++i) {
        const double m = static_cast<double>(M.Of[i].size());
        within += Feed.Rows && Feed.Base[i] >= 0 ? m * m : m * m / 2;
    }
    const double piece = std::max(65536.0, (between + within) / (16.0 * Team));
    for (int i = 0; i < n; ++i) {
        const int m = static_cast<int>(M.Of[i].size());
        if (m < 2)
            continue;
        const bool whole = Feed.Rows && Feed.Base[i] >= 0;
        for (int from = 0; from < m;) {
            int to = from;
            double cost = 0;
            while (to < m && cost < piece) {
                const int rows = whole ? std::min(SilhouetteGroup, m - to) : 1;
                cost += static_cast<double>(rows) * (whole ? m : m - to - 1);
                to += rows;
            }
            tasks.push_back({TTask::Within, i, from, to, cost});
            from = to;
        }
    }
    std::stable_sort(tasks.begin(), tasks.end(),
                     [](const TTask& A, const TTask& B) { return A.Cost > B.Cost; });
    return tasks;
}

int TeamSize()
{
#if defined(_OPENMP)
    return omp_get_max_threads();
#else
    return 1;
#endif
}

} // namespace

TClusterIndices MeasureIndices(TClusterProvider* AProvider, const TCluster* ARoot,
                               const TClusteringProgress* Progress, TSilhouetteRows* Feed,
                               const std::vector<std::vector<int>>* Positions)
{
    const int n = ARoot->Count();
    if (n == 0)
        return {};
    TMembers members;
    GatherMembers(ARoot, members);
    const TFeed feed(Feed, ARoot, Positions);
    TShares shares(n);
    // Rows: each member's within row and its separation row, in parts of one per other
    // cluster.
    const std::int64_t parts = std::max(n - 1, 1);
    TRowProgress rows(Progress, 2 * static_cast<std::int64_t>(members.Total), parts);
    // A thread pays off only with some half a million distances of its own: a team larger
    // than the work waits at its end for threads the machine's other work keeps from a core.
    const double distances = static_cast<double>(members.Total) * members.Total;
    const double threads = distances / (1 << 19);
    // The team is made first: it may shrink to the threads that can start.
    if (AProvider->ConcurrentDistances() && n > 1 && threads >= 2)
        StartThreadTeam();
    const int team = static_cast<int>(std::clamp(threads, 1.0, static_cast<double>(TeamSize())));
    const bool parallel = AProvider->ConcurrentDistances() && n > 1 && team > 1;
    TFailure failure;

    if (!parallel) {
        // One thread: each cluster's within pairs, then the clusters two by two against all
        // others, so that eight sums fill the lanes.
        std::vector<float> d(members.Largest);
        for (int i = 0; i < n && !rows.Stopped(); ++i) {
            MeasureSpread(AProvider, ARoot, members, i, d.data(), shares);
            MeasureWithin(AProvider, members, feed, i, d.data(), shares, rows);
        }
        TSeparationPass pass(AProvider, ARoot, members, 2, feed);
        for (int g = 0; g < (n + 1) / 2 && !rows.Stopped(); ++g)
            pass.Run(g, shares, rows);
    } else {
        std::vector<float> d(members.Largest);
        for (int i = 0; i < n; ++i)
            MeasureSpread(AProvider, ARoot, members, i, d.data(), shares);
        std::vector<std::vector<int>> groups;
        const std::vector<TTask> tasks = PlanTasks(ARoot, members, feed, team, groups);
        // The pairs' sums and closest pairs of the split form, and each within task's widest.
        const bool split = !groups.empty();
        const std::size_t table = split ? static_cast<std::size_t>(n) * n : 0;
        std::vector<double> pairSums(table);
        std::vector<TNearest> pairNearest(table);
        std::vector<float> widest(tasks.size(), 0.0f);
        const int count = static_cast<int>(tasks.size());
#pragma omp parallel num_threads(team)
        {
            std::vector<float> row;
            std::vector<float> group;
            std::unique_ptr<TSeparationPass> pass;
            failure.Guard([&] {
                row.resize(members.Largest);
                group.resize(static_cast<std::size_t>(SilhouetteGroup) * SilhouetteStretch);
                pass = std::make_unique<TSeparationPass>(AProvider, ARoot, members, 1, feed);
            });
#pragma omp for schedule(dynamic, 1)
            for (int t = 0; t < count; ++t) {
                if (rows.Stopped())
                    continue;
                const TTask& task = tasks[t];
                failure.Guard([&] {
                    const int i = task.Cluster;
                    if (task.Kind == TTask::Separation) {
                        pass->Run(i, shares, rows);
                    } else if (task.Kind == TTask::Pairs) {
                        pass->RunPairs(i, groups[task.From], pairSums.data(), pairNearest.data(),
                                       rows);
                    } else if (feed.Rows && feed.Base[i] >= 0) {
                        const int base = feed.Base[i];
                        const int m = static_cast<int>(members.Of[i].size());
                        float wide = 0;
                        for (int first = task.From; first < task.To; first += SilhouetteGroup) {
                            SilhouetteSumsOfGroup(*AProvider, *feed.Rows, base, base + m,
                                                  base + first, group.data(), &wide);
                            if (!rows.Rows(std::min(SilhouetteGroup, task.To - first) * parts))
                                break;
                        }
                        widest[t] = wide;
                    } else {
                        widest[t] = WidestOfRows(AProvider, members, i, task.From, task.To,
                                                 row.data(), 0, rows);
                    }
                });
            }
        }
        if (!failure.Failed() && !rows.Stopped()) {
            for (int t = 0; t < count; ++t)
                if (tasks[t].Kind == TTask::Within && widest[t] > shares.Widest[tasks[t].Cluster])
                    shares.Widest[tasks[t].Cluster] = widest[t];
            if (split) {
                const TSeparationPass pass(AProvider, ARoot, members, 1, feed);
                for (int i = 0; i < n; ++i)
                    pass.Finish(i, pairSums.data() + static_cast<std::size_t>(i) * n,
                                pairNearest.data() + static_cast<std::size_t>(i) * n, shares);
            }
        }
    }
    if (failure.Failed())
        throw std::bad_alloc();
    if (rows.Stopped())
        throw EClusteringCancelled();
    rows.Finish();
    return FoldShares(shares, n);
}

TClusterIndices TBaseClustering::CalcIndices(TClusterProvider* AProvider, const TCluster* ARoot,
                                             const TClusteringProgress* Progress)
{
    return MeasureIndices(AProvider, ARoot, Progress, nullptr, nullptr);
}

} // namespace vorn
