// The quality indices of a result's top-level clusters: Davies-Bouldin and Dunn.
#include "engine/VornBaseClustering.h"
#include "engine/VornProcessor.h"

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

// The smallest (Largest false) or the largest of Start and Count values, NaN skipped. Equal
// values have equal bits except the two zeros, so the value is the first extreme one unless it
// is a zero, which a caller that cares looks up.
template <bool Largest> float ExtremeValue(const float* D, std::size_t Count, float Start)
{
    std::size_t k = 0;
    float best = Start;
    auto better = [](float V, float Best) { return Largest ? V > Best : V < Best; };
#if defined(__SSE2__)
    // min(d, m) is d < m ? d : m and max(d, m) is d > m ? d : m, lane by lane, so a NaN d
    // leaves m.
    auto pick = [](__m128 V, __m128 Best) {
        return Largest ? _mm_max_ps(V, Best) : _mm_min_ps(V, Best);
    };
    // Four vectors side by side, so that each waits on its own chain only.
    __m128 m0 = _mm_set1_ps(best);
    __m128 m1 = m0;
    __m128 m2 = m0;
    __m128 m3 = m0;
    for (; k + 16 <= Count; k += 16) {
        m0 = pick(_mm_loadu_ps(D + k), m0);
        m1 = pick(_mm_loadu_ps(D + k + 4), m1);
        m2 = pick(_mm_loadu_ps(D + k + 8), m2);
        m3 = pick(_mm_loadu_ps(D + k + 12), m3);
    }
    for (; k + 4 <= Count; k += 4)
        m0 = pick(_mm_loadu_ps(D + k), m0);
    alignas(16) float lanes[16];
    _mm_store_ps(lanes, m0);
    _mm_store_ps(lanes + 4, m1);
    _mm_store_ps(lanes + 8, m2);
    _mm_store_ps(lanes + 12, m3);
    for (const float v : lanes)
        best = better(v, best) ? v : best;
#endif
    for (; k < Count; ++k)
        best = better(D[k], best) ? D[k] : best;
    return best;
}

// The closest member of other clusters seen so far by one cluster: the first smallest
// distance in the order the pairs are visited, NaN skipped.
struct TNearest {
    bool Any = false;
    float Value = 0;

    // Takes the next run of distances.
    void Add(const float* D, std::size_t Count)
    {
        float least = ExtremeValue<false>(D, Count, std::numeric_limits<float>::infinity());
        if (least == std::numeric_limits<float>::infinity()) {
            // Only NaN and +infinity: +infinity counts when there is one.
            if (std::all_of(D, D + Count, [](float V) { return std::isnan(V); }))
                return;
        } else if (least == 0) {
            least = *std::find(D, D + Count, 0.0f); // +0 or -0, whichever comes first
        }
        Take(least);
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

#if defined(__SSE2__) && defined(__GNUC__)
// Four sums side by side in the lanes of each of Vectors vectors: four distances of each run
// are turned into one vector per step, and each lane still adds its own run's squares in
// order.
template <int Vectors>
[[gnu::target("avx2")]] void AddSquaresInLanes(const float* const* Rows, double* Sums,
                                               std::size_t Count)
{
    __m256d sum[Vectors];
    for (int v = 0; v < Vectors; ++v)
        sum[v] = _mm256_loadu_pd(Sums + 4 * v);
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
            }
    }
    for (int v = 0; v < Vectors; ++v)
        _mm256_storeu_pd(Sums + 4 * v, sum[v]);
    for (; k < Count; ++k)
        for (int c = 0; c < 4 * Vectors; ++c)
            Sums[c] += static_cast<double>(Rows[c][k]) * Rows[c][k];
}
#endif

// *Sums[c] += d² for each distance d of run c in order, up to eight sums side by side: each
// sum is its own chain of additions in its own order, and the chains hide one another's
// latency.
// Runs of different lengths share their common length, then the ones left go on.
constexpr int MaxRuns = 8;

void AddSquares(const float* const* Rows, const std::size_t* Lengths, double* const* Sums,
                int Count)
{
    const float* row[MaxRuns] = {};
    std::size_t left[MaxRuns] = {};
    double sum[MaxRuns] = {};
    int slot[MaxRuns] = {};
    int active = 0;
    for (int c = 0; c < Count; ++c)
        if (Lengths[c] > 0) {
            row[active] = Rows[c];
            left[active] = Lengths[c];
            sum[active] = *Sums[c];
            slot[active] = c;
            ++active;
        }
    auto sq = [](float V) { return static_cast<double>(V) * V; };
    // Runs From … From + Runs − 1 for Length steps, one loop for each count up to four.
    auto scalar = [&](int From, int Runs, std::size_t Length) {
        const float* const* r = row + From;
        double* t = sum + From;
        switch (Runs) {
        case 4:
            for (std::size_t k = 0; k < Length; ++k) {
                t[0] += sq(r[0][k]);
                t[1] += sq(r[1][k]);
                t[2] += sq(r[2][k]);
                t[3] += sq(r[3][k]);
            }
            break;
        case 3:
            for (std::size_t k = 0; k < Length; ++k) {
                t[0] += sq(r[0][k]);
                t[1] += sq(r[1][k]);
                t[2] += sq(r[2][k]);
            }
            break;
        case 2:
            for (std::size_t k = 0; k < Length; ++k) {
                t[0] += sq(r[0][k]);
                t[1] += sq(r[1][k]);
            }
            break;
        default:
            for (std::size_t k = 0; k < Length; ++k)
                t[0] += sq(r[0][k]);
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
                AddSquaresInLanes<1>(row, sum, common);
            } else {
                // Lanes beyond the runs read the first run again and are dropped.
                const float* lanes[MaxRuns];
                double laneSums[MaxRuns];
                for (int c = 0; c < MaxRuns; ++c) {
                    lanes[c] = row[c < active ? c : 0];
                    laneSums[c] = sum[c < active ? c : 0];
                }
                AddSquaresInLanes<2>(lanes, laneSums, common);
                std::copy(laneSums, laneSums + active, sum);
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
                continue;
            }
            row[kept] = row[c];
            left[kept] = left[c];
            sum[kept] = sum[c];
            slot[kept] = slot[c];
            ++kept;
        }
        active = kept;
    }
}

// One cluster's separations in progress on one thread: each member a of cluster I in turn
// measures the members of every other cluster j, one row each; the (I, j) sums take their
// rows in pair order (a, then b), and the closest pairs are met in the same order.
struct TSeparations {
    int I = -1;
    std::vector<int> Others;
    std::vector<int> Summed; // the others with which both have children: only they add sums
    std::vector<float*> Row;
    std::vector<double> Sums;
    std::vector<TNearest> Nearest;
    std::vector<float> Rows; // Block members' rows, Total floats apart

    void Begin(int Cluster, const TCluster* Root, const std::vector<std::vector<PClusterPoint>>& M,
               std::size_t Block, std::size_t Total)
    {
        const int n = Root->Count();
        I = Cluster;
        Rows.resize(Block * Total);
        Row.assign(static_cast<std::size_t>(n), nullptr);
        Sums.assign(static_cast<std::size_t>(n), 0);
        Nearest.assign(static_cast<std::size_t>(n), TNearest{});
        Others.clear();
        Summed.clear();
        std::size_t offset = 0;
        for (int j = 0; j < n; ++j) {
            if (j == I)
                continue;
            Others.push_back(j);
            Row[j] = Rows.data() + offset;
            offset += M[j].size();
            if (Root->Clusters(I)->Count() > 0 && Root->Clusters(j)->Count() > 0)
                Summed.push_back(j);
        }
    }
};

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
class TRowProgress {
public:
    TRowProgress(const TClusteringProgress* Progress, std::int64_t Total)
        : FProgress(Progress && Progress->Step ? Progress : nullptr), FTotal(Total)
    {
    }
    // Count more rows done; false once the run is asked to stop.
    bool Rows(std::int64_t Count)
    {
        if (!FProgress)
            return true;
        if (FStop.load(std::memory_order_relaxed))
            return false;
        const std::int64_t done = FDone.fetch_add(Count, std::memory_order_relaxed) + Count;
        std::unique_lock<std::mutex> lock(FTelling, std::try_to_lock);
        if (lock.owns_lock() && !FProgress->Step(FProgress->Context, done, FTotal))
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

// Cluster I's spread and its widest pair, the sums in pair order. D holds Largest floats.
void MeasureSpread(TClusterProvider* Provider, const TCluster* Root, const TMembers& M, int I,
                   float* D, TShares& Shares, TRowProgress& Progress)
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
    float wide = 0;
    const int m = c->Count();
    for (int a = 0; a + 1 < m; ++a) {
        if ((a & 255) == 255 && !Progress.Rows(256))
            return;
        const std::size_t count = static_cast<std::size_t>(m - a - 1);
        Provider->PointDistances(M.Of[I][a], {M.Of[I].data() + a + 1, count}, D);
        wide = ExtremeValue<true>(D, count, wide);
    }
    Progress.Rows(m & 255);
    Shares.Widest[I] = wide;
}

// The separations of one group of clusters (one, or two side by side on one thread, so that
// their sums fill the vectors' lanes together). A few members at a time share each stretch of
// the other clusters' records while it is at hand in the cache. One per thread: it keeps its
// buffers from group to group.
class TSeparationPass {
public:
    TSeparationPass(TClusterProvider* Provider, const TCluster* Root, const TMembers& M, int Side)
        : FProvider(Provider), FRoot(Root), FM(M), FSide(Side),
          FBlock(4 / static_cast<std::size_t>(Side))
    {
    }

    // Clusters Side × Group on: their worst ratios and closest other members into Shares.
    void Run(int Group, TShares& Shares, TRowProgress& Progress)
    {
        const int n = FRoot->Count();
        const int firstCluster = Group * FSide;
        const int count = std::min(FSide, n - firstCluster);
        std::size_t steps = 0;
        for (int s = 0; s < count; ++s) {
            FState[s].Begin(firstCluster + s, FRoot, FM.Of, FBlock, FM.Total);
            steps = std::max(steps, FM.Of[firstCluster + s].size());
        }
        for (std::size_t first = 0; first < steps; first += FBlock) {
            if (!Progress.Rows(static_cast<std::int64_t>(FBlock) * count))
                return;
            MeasureBlock(count, first);
            FoldBlock(count, first);
        }
        for (int s = 0; s < count; ++s)
            Finish(FState[s], Shares);
    }

private:
    static constexpr std::size_t Stretch = 1024;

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
    // sums in pair order, the clusters' runs together.
    void FoldBlock(int Count, std::size_t First)
    {
        for (std::size_t k = 0; k < FBlock; ++k) {
            const std::size_t shift = k * FM.Total;
            FRunRows.clear();
            FRunLengths.clear();
            FRunHomes.clear();
            for (int s = 0; s < Count; ++s) {
                TSeparations& st = FState[s];
                if (First + k >= FM.Of[st.I].size())
                    continue;
                for (const int j : st.Others)
                    st.Nearest[j].Add(st.Row[j] + shift, FM.Of[j].size());
                for (const int j : st.Summed) {
                    FRunRows.push_back(st.Row[j] + shift);
                    FRunLengths.push_back(FM.Of[j].size());
                    FRunHomes.push_back(&st.Sums[j]);
                }
            }
            for (std::size_t r = 0; r < FRunHomes.size(); r += MaxRuns)
                AddSquares(FRunRows.data() + r, FRunLengths.data() + r, FRunHomes.data() + r,
                           static_cast<int>(std::min<std::size_t>(MaxRuns, FRunHomes.size() - r)));
        }
    }

    // The cluster's worst ratio over the others and its closest member of another cluster.
    void Finish(const TSeparations& St, TShares& Shares) const
    {
        const int i = St.I;
        const TCluster* ci = FRoot->Clusters(i);
        double worstRatio = 0;
        TNearest near;
        for (const int j : St.Others) {
            const TCluster* cj = FRoot->Clusters(j);
            const bool both = ci->Count() > 0 && cj->Count() > 0;
            if (St.Nearest[j].Any)
                near.Take(St.Nearest[j].Value);
            // A member-less side has no pairs: 0/0, NaN, which never becomes the worst.
            const double pairs = static_cast<double>(ci->Count()) * cj->Count();
            const double separation = std::sqrt((both ? St.Sums[j] : 0.0) / pairs);
            const double r = (Shares.Spread[j] + Shares.Spread[i]) / separation;
            if (r > worstRatio)
                worstRatio = r;
        }
        Shares.Worst[i] = worstRatio;
        Shares.Closest[i] = near;
    }

    TClusterProvider* FProvider;
    const TCluster* FRoot;
    const TMembers& FM;
    int FSide;
    std::size_t FBlock;
    TSeparations FState[2];
    std::vector<const float*> FRunRows;
    std::vector<std::size_t> FRunLengths;
    std::vector<double*> FRunHomes;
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

} // namespace

TClusterIndices TBaseClustering::CalcIndices(TClusterProvider* AProvider, const TCluster* ARoot,
                                             const TClusteringProgress* Progress)
{
    const int n = ARoot->Count();
    if (n == 0)
        return {};
    TMembers members;
    GatherMembers(ARoot, members);
    TShares shares(n);
    // Rows: each member's spread row and its separation row.
    TRowProgress rows(Progress, 2 * static_cast<std::int64_t>(members.Total));
    // Threads pay off only beyond a few hundred members.
    [[maybe_unused]] const bool parallel =
        AProvider->ConcurrentDistances() && n > 1 && members.Total > 256;

    if (parallel)
        StartThreadTeam();

    // A failed allocation on a thread cannot leave the parallel part: the threads note it,
    // skip what is left and it is raised once they are through.
    bool failed = false;
    auto fail = [&failed] {
#pragma omp atomic write
        failed = true;
    };
    auto hasFailed = [&failed] {
        bool f;
#pragma omp atomic read
        f = failed;
        return f;
    };
#pragma omp parallel if (parallel)
    {
        std::vector<float> d;
        try {
            d.resize(members.Largest);
        } catch (const std::bad_alloc&) {
            fail();
        }
#pragma omp for schedule(dynamic, 1)
        for (int i = 0; i < n; ++i) {
            if (hasFailed())
                continue;
            try {
                MeasureSpread(AProvider, ARoot, members, i, d.data(), shares, rows);
            } catch (const std::bad_alloc&) {
                fail();
            }
        }

        int team = 1;
#if defined(_OPENMP)
        team = omp_get_num_threads();
#endif
        const int side = team == 1 && n > 1 ? 2 : 1;
        std::unique_ptr<TSeparationPass> pass;
        try {
            pass = std::make_unique<TSeparationPass>(AProvider, ARoot, members, side);
        } catch (const std::bad_alloc&) {
            fail();
        }
        const int groups = (n + side - 1) / side;
#pragma omp for schedule(dynamic, 1)
        for (int g = 0; g < groups; ++g) {
            if (hasFailed())
                continue;
            try {
                pass->Run(g, shares, rows);
            } catch (const std::bad_alloc&) {
                fail();
            }
        }
    }
    if (failed)
        throw std::bad_alloc();
    if (rows.Stopped())
        throw EClusteringCancelled();
    rows.Finish();
    return FoldShares(shares, n);
}

} // namespace vorn
