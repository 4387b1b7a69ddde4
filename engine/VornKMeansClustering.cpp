#include "engine/VornKMeansClustering.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <limits>
#include <memory>
#include <new>
#include <span>
#include <thread>
#include <utility>
#include <vector>

#ifdef _OPENMP
#include <omp.h>
#endif

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "engine/VornProcessor.h"
#include "engine/VornThreads.h"
#include "platform/core/SysUtils.h"
#include "platform/core/System.h"

namespace vorn {

const TClassInfo& TKMeansClustering::StaticClassInfo()
{
    static const TClassInfo info(
        "TKMeansClustering", &TBaseClustering::StaticClassInfo(),
        std::move(TPropertyList<TKMeansClustering>()
                      .Integer("NumClusters", &TKMeansClustering::NumClusters,
                               &TKMeansClustering::SetNumClusters, DefaultNumClusters)
                      .Integer("MaxIterations", &TKMeansClustering::MaxIterations,
                               &TKMeansClustering::SetMaxIterations, DefaultMaxIterations)));
    return info;
}

TKMeansClustering::TKMeansClustering(TClusterProvider* AProvider) : TBaseClustering(AProvider) {}

TCluster* TKMeansClustering::Execute()
{
    FPasses = 0;
    FMoves = 0;
    FConverged = false;
    ForgetMembers();
    return ExecuteRun([this] { Run(); });
}

namespace {

// A point's state in a run: its cluster c as c while the point has been in it since the first
// pass, as −2 − c once it arrived there in a later pass, −1 while it is in none.
constexpr int NoCluster = -1;
// Without branches: later arrivals are mixed among the others at random.
inline int ClusterOfState(int State)
{
    const int negative = State >> 31;
    return (State ^ negative) + negative; // State, or −2 − State below 0 (−1 stays −1)
}
// The cluster whose leading run holds a point in State, else Otherwise.
inline int LeadingSlot(int State, int Otherwise)
{
    const int negative = State >> 31;
    return (State & ~negative) | (Otherwise & negative);
}
inline int LaterArrivalIn(int Cluster)
{
    return -2 - Cluster;
}

// The sums over a cluster's first-pass members in child order, and their number.
struct TLeadingSums {
    double X = 0;
    double Y = 0;
    double Z = 0;
    int Count = 0;
};

// The X and Y coordinates of a later arrival, kept in its cluster's child order.
struct TPlanar {
    double X;
    double Y;
};

bool AnyNaN(const float* Values, int Count)
{
    bool nan = false;
    for (int i = 0; i < Count; ++i)
        nan |= Values[i] != Values[i];
    return nan;
}

// Appends with a small reserve: a cluster's list grows by a few points a pass, if at all.
template <class T> void AppendSmall(std::vector<T>& List, const T& Item)
{
    if (List.size() == List.capacity())
        List.reserve(List.size() + List.size() / 8 + 16);
    List.push_back(Item);
}

} // namespace

// The working data of one run. A pass moves no leaf: it records each moving point as an
// arrival at the end of its new cluster's member list and counts it as a departure from its
// old one. After the pass each cluster's child list is compacted once, keeping its stayers in
// their old order, and the arrivals follow in ascending point order. Centres are fixed during
// a pass and a point moves at most once, so this is the order that moving leaf by leaf would
// leave. A leaving point's leaf serves an arriving point, so only the leaves of moved points
// are written.
//
// So every child list starts with the points that have stayed in it since the first pass, in
// ascending order, followed by the later arrivals. The pass sums the records of that leading
// run while they are at hand for the distances, in the order of the child list; the centres
// add the rest and offer the sums to the provider's CalcCenter, whose base then walks nothing.
struct TKMeansClustering::TRun {
    int N = 0;
    int K = 0;
    // Whether the clusters hold leaves during the run; without them Members alone lists the
    // points (a result whose leaves wait, LeavesOnDemand).
    bool Leaves = true;
    std::vector<TCluster*> Clusters;
    std::vector<PClusterPoint> Centres;
    // The points' records: First + p when the provider keeps them in one array, as providers
    // usually do (nothing more is kept then), else Records[p].
    PClusterPoint First = nullptr;
    std::vector<PClusterPoint> Records;
    // Each point's state (see ClusterOfState).
    std::vector<int> State;
    // Members[c][i]: the point of cluster c's child i; during a pass, the arrivals follow the
    // cluster's Held[c] old members (its Count() where it holds leaves).
    std::vector<std::vector<int>> Members;
    std::vector<int> Held;
    // Per cluster, the sums of its leading run of first-pass points in the pass (one slot
    // more for the points outside every leading run), and the run's length before the pass.
    std::vector<TLeadingSums> Leading;
    std::vector<int> LeadingBefore;
    // Tails[c][i]: X and Y of the later arrival at cluster c's child LeadingBefore[c] + i
    // (during a pass, the arrivals' follow), so the centres add them in order without a look
    // at their records, which lie anywhere among the others. TailsZ: their Z, unless every
    // point has Z 0 (then every sum of Z is 0 too).
    std::vector<std::vector<TPlanar>> Tails;
    std::vector<std::vector<double>> TailsZ;
    bool Flat = true;
    // The clusters that lost points in the pass, how many each, and a bit for each point
    // that left one (few bytes to look at where the lists close up).
    std::vector<int> Departed;
    std::vector<int> Departures;
    std::vector<std::uint64_t> Left;
    // Each point's nearest centre in the pass, when the distances run on several threads: in
    // a byte while the centres are few.
    std::vector<std::int8_t> NearestFew;
    std::vector<int> Nearest;
    int Moves = 0;
    // Far more seeds than points, of which only those that can ever hold a point are kept
    // (Seed). A NaN distance wins every comparison, which the reasoning behind that does not
    // cover: a pass that meets one says so, and the run starts again with every seed.
    bool Capped = false;
    bool SawNaN = false;
    // The leaves on their way between clusters: those whose points left and new ones.
    TFastObjectList<TCluster> Free;
    // The helpers finding nearest centres ahead, if any (see AssignWithTeam).
    TTeam* Team = nullptr;

    PClusterPoint Record(int Point) const
    {
        return Records.empty() ? First + Point : Records[static_cast<std::size_t>(Point)];
    }
};

// The helpers of a run's passes: threads that find the nearest centres of blocks ahead of the
// thread that settles the blocks in point order (the moves and sums must follow point order to
// stay the same to the bit). That thread never waits for a helper within a pass: a block that
// is not ready at its turn it measures itself. Between passes it waits only for helpers in the
// middle of a block, as they read the centres; the others sleep until the next pass opens.
struct TKMeansClustering::TTeam {
    // The low half of Next beyond every block: the pass is closed.
    static constexpr std::uint64_t Closed = 0x40000000u;

    const int Blocks;
    const int BlockSize;
    // The open pass in the high half, the next block to take in the low half.
    std::atomic<std::uint64_t> Next{Closed};
    // Counts the passes opened (and the close of the team), for the helpers' sleep.
    std::atomic<int> Opened{0};
    // Helpers between taking a block and handing it in.
    std::atomic<int> Busy{0};
    std::atomic<bool> Quit{false};
    std::atomic<bool> SawNaN{false};
    // Per block, the pass whose nearest centres the run's table holds for it.
    std::unique_ptr<std::atomic<int>[]> Ready;
    int Pass = -1;

    TTeam(int Points, int Block)
        : Blocks((Points + Block - 1) / Block), BlockSize(Block),
          Ready(std::make_unique<std::atomic<int>[]>(static_cast<std::size_t>(Blocks)))
    {
        for (int b = 0; b < Blocks; ++b)
            Ready[b].store(-1, std::memory_order_relaxed);
    }
    void Open()
    {
        ++Pass;
        SawNaN.store(false, std::memory_order_relaxed);
        Next.store(static_cast<std::uint64_t>(Pass) << 32);
        Opened.fetch_add(1);
        Opened.notify_all();
    }
    // No block is taken after this; answers once no helper holds one.
    void Finish()
    {
        Next.store((static_cast<std::uint64_t>(Pass) << 32) | Closed);
        while (Busy.load() != 0)
            std::this_thread::yield();
    }
    // Takes block B for this thread unless a helper has taken it.
    void Take(int B)
    {
        std::uint64_t expected =
            (static_cast<std::uint64_t>(Pass) << 32) | static_cast<unsigned>(B);
        Next.compare_exchange_strong(expected, expected + 1);
    }
    void Close()
    {
        Next.store(Closed);
        Quit.store(true);
        Opened.fetch_add(1);
        Opened.notify_all();
    }
};

namespace {

// Points per block of a pass: long batches centre by centre, short ones point by point.
int BlockSize(int Centres, bool Squares)
{
    return Centres < 16 || Squares ? 512 : 64; // 16: ManyCentres
}

} // namespace

void TKMeansClustering::Run()
{
    const int n = FCount;
    const int k = FNumClusters;
    // A negative count of clusters is a range error before any seed is drawn.
    if (k < 0)
        throw ERangeError("Range check error: " + std::to_string(k) + " clusters");
    const std::uint32_t seed = GetRandSeed();
    if (k > 2 * static_cast<long long>(n) + 64) {
        if (RunPasses(true))
            return;
        // A NaN distance: every seed takes part after all.
        FRoot->Clear();
        FPasses = 0;
        RandSeed(seed);
    }
    RunPasses(false);
}

bool TKMeansClustering::RunPasses(bool Capped)
{
    const int n = FCount;
    const int k = FNumClusters;
    // A cluster costs its node, its centre and its lists: about 64 ints.
    CheckWorkingMemory(8.0 * n + 64.0 * (Capped ? 2.0 * n : static_cast<double>(k)), sizeof(int));

    TRun run;
    run.N = n;
    run.Capped = Capped;
    run.Leaves = !(FLeavesOnDemand && FProvider->CentresAreMeans());
    Seed(run, k);
    const int kept = run.K;
    FindRecords(run);
    run.State.assign(static_cast<std::size_t>(n), NoCluster);
    run.Members.resize(static_cast<std::size_t>(kept));
    run.Held.assign(static_cast<std::size_t>(kept), 0);
    run.Leading.resize(static_cast<std::size_t>(kept) + 1);
    run.LeadingBefore.assign(static_cast<std::size_t>(kept), 0);
    run.Tails.resize(static_cast<std::size_t>(kept));
    if (!run.Flat)
        run.TailsZ.resize(static_cast<std::size_t>(kept));
    run.Departures.assign(static_cast<std::size_t>(kept), 0);
    run.Departed.reserve(static_cast<std::size_t>(kept));
    run.Left.assign((static_cast<std::size_t>(n) + 63) / 64, 0);
    const int helpers = FProvider->ConcurrentDistances() ? Helpers(n, kept) : 0;
    if (helpers == 0) {
        if (!PassLoop(run))
            return false;
    } else {
        // One team for the whole run: its threads sleep between passes, and only the end of
        // the run waits for all of them.
        TTeam team(n, BlockSize(kept, FProvider->SquaredOrder() != sqNone));
        if (kept <= std::numeric_limits<std::int8_t>::max())
            run.NearestFew.resize(static_cast<std::size_t>(n));
        else
            run.Nearest.resize(static_cast<std::size_t>(n));
        run.Team = &team;
        std::exception_ptr error;
        bool done = false;
#pragma omp parallel num_threads(helpers + 1)
        {
#ifdef _OPENMP
            const bool settles = omp_get_thread_num() == 0;
#else
            const bool settles = true;
#endif
            if (settles) {
                try {
                    done = PassLoop(run);
                } catch (...) {
                    error = std::current_exception();
                }
                team.Close();
            } else {
                Help(run, team);
            }
        }
        run.Team = nullptr;
        if (error)
            std::rethrow_exception(error);
        if (!done)
            return false;
    }
    RemoveEmptyClusters(run);
    if (!run.Leaves) {
        FMembers = std::move(run.Members);
        FLeavesPending = true;
    }
    return true;
}

bool TKMeansClustering::PassLoop(TRun& Run)
{
    int moves;
    do {
        moves = AssignPoints(Run, FPasses == 0);
        if (Run.SawNaN)
            return false;
        MoveLeaves(Run, FPasses == 0);
        MoveCentres(Run);
        ++FPasses;
        FMoves = moves;
        Progress(FPasses, FMaxIterations);
    } while (moves > 0 && FPasses < FMaxIterations);
    FConverged = moves == 0;
    return true;
}

void TKMeansClustering::Seed(TRun& Run, int Draws)
{
    TCluster* root = FRoot.get();
    const int n = Run.N;
    if (!Run.Capped) {
        // A caller's start points stand in for the draws, one per cluster.
        for (int c = 0; c < Draws; ++c) {
            const int given = static_cast<std::size_t>(c) < FStartPoints.size()
                                  ? FStartPoints[static_cast<std::size_t>(c)]
                                  : -1;
            const int point = given >= 0 && given < n ? given : Random(n);
            root->AddCluster(FProvider->NewData(FProvider->PointData(point)), true);
        }
    } else {
        // Far more seeds than points. A seed drawn again is a copy of an earlier centre and
        // loses every tie to it in the first pass; later every empty cluster waits at the
        // origin, where only the first of them can win a point. At most n clusters hold points
        // at a time, so of the seeds drawn again the first n always leave an empty one before
        // the rest: those clusters can never hold a point, and are left out. The generator
        // still moves on by every draw.
        std::vector<bool> drawn(static_cast<std::size_t>(n));
        int distinct = 0;
        int again = 0;
        for (int c = 0; c < Draws; ++c) {
            if (distinct == n && again == n) {
                SkipRandom(static_cast<std::uint64_t>(Draws - c));
                break;
            }
            const int point = Random(n);
            if (drawn[static_cast<std::size_t>(point)]) {
                if (again == n)
                    continue;
                ++again;
            } else {
                drawn[static_cast<std::size_t>(point)] = true;
                ++distinct;
            }
            root->AddCluster(FProvider->NewData(FProvider->PointData(point)), true);
        }
    }
    Run.K = root->Count();
    Run.Clusters.assign(root->List(), root->List() + Run.K);
    Run.Centres.resize(static_cast<std::size_t>(Run.K));
    for (int c = 0; c < Run.K; ++c)
        Run.Centres[c] = Run.Clusters[c]->Data();
}

void TKMeansClustering::FindRecords(TRun& Run)
{
    // A point's record stays the same pointer while the provider keeps its points; the
    // pointers are listed only when they do not follow one another in one array.
    const PClusterPoint first = FProvider->PointData(0);
    const auto base = reinterpret_cast<std::uintptr_t>(first);
    Run.First = first;
    bool flat = first->Z == 0;
    for (int p = 1; p < Run.N; ++p) {
        const PClusterPoint record = FProvider->PointData(p);
        flat = flat && record->Z == 0;
        if (Run.Records.empty()) {
            if (reinterpret_cast<std::uintptr_t>(record) ==
                base + static_cast<std::uintptr_t>(p) * sizeof(TClusterPoint))
                continue;
            Run.Records.reserve(static_cast<std::size_t>(Run.N));
            for (int q = 0; q < p; ++q)
                Run.Records.push_back(first + q);
        }
        Run.Records.push_back(record);
    }
    Run.Flat = flat;
}

// The working space of one thread for one block of points: the distances, the nearest centres
// found and the records; on squared doubles also the coordinates and the two least squares.
struct TKMeansClustering::TBlock {
    std::vector<float> Distances;
    std::vector<float> Bests;
    std::vector<int> Nearest;
    std::vector<PClusterPoint> Records;
    std::vector<double> X, Y, Z, Least, Second, NearestLane, OddLane, CentreCoordinates;
    std::vector<std::uint8_t> Odd;
    bool SawNaN = false;

    TBlock(int Centres, int Size, bool ByCentre, bool Squares)
        : Distances(static_cast<std::size_t>(Centres) * (ByCentre && !Squares ? Size : 1)),
          Bests(static_cast<std::size_t>(Size)), Nearest(static_cast<std::size_t>(Size)),
          Records(static_cast<std::size_t>(Size))
    {
        if (!Squares)
            return;
        const auto size = static_cast<std::size_t>(Size) + 1; // an even number of lanes
        X.resize(size);
        Y.resize(size);
        Z.resize(size);
        Least.resize(size);
        Second.resize(size);
        NearestLane.resize(size);
        OddLane.resize(size);
        Odd.resize(size);
        CentreCoordinates.resize(3 * static_cast<std::size_t>(Centres));
    }
};

int TKMeansClustering::MaxThreads()
{
#ifdef _OPENMP
    return omp_get_max_threads();
#else
    return 1;
#endif
}

const PClusterPoint* TKMeansClustering::BlockRecords(const TRun& Run, int First, int Count,
                                                     TBlock& Block)
{
    if (!Run.Records.empty())
        return Run.Records.data() + First;
    for (int i = 0; i < Count; ++i)
        Block.Records[i] = Run.First + First + i;
    return Block.Records.data();
}

void TKMeansClustering::FindNearest(const TRun& Run, int Count, TBlock& Block,
                                    const PClusterPoint* Records) const
{
    switch (FProvider->SquaredOrder()) {
    case sqPlanar:
        FindNearestBySquares<false>(Run, Count, Block, Records);
        return;
    case sqSpatial:
        FindNearestBySquares<true>(Run, Count, Block, Records);
        return;
    case sqNone:
        break;
    }
    TClusterProvider* provider = FProvider;
    const int k = Run.K;
    const std::span<const PClusterPoint> centres(Run.Centres);
    int* const nearest = Block.Nearest.data();
    if (k < ManyCentres) {
        // Centre by centre over the block (long batches), then the comparisons several
        // points at a time without branches; each point still takes its centres in order.
        const std::size_t stride = Block.Bests.size();
        float* const distances = Block.Distances.data();
        for (int c = 0; c < k; ++c)
            provider->PointDistancesTo({Records, static_cast<std::size_t>(Count)}, centres[c],
                                       distances + c * stride);
        if (Run.Capped)
            for (int c = 0; c < k; ++c)
                Block.SawNaN |= AnyNaN(distances + c * stride, Count);
        float* const best = Block.Bests.data();
        for (int i = 0; i < Count; ++i) {
            best[i] = VornNoDistance;
            nearest[i] = -1;
        }
        for (int c = 0; c < k; ++c) {
            const float* const d = distances + c * stride;
            for (int i = 0; i < Count; ++i) {
                const bool closer = !(d[i] >= best[i]); // the lower position keeps a tie
                best[i] = closer ? d[i] : best[i];
                nearest[i] = closer ? c : nearest[i];
            }
        }
        return;
    }
    // Many centres: point by point over the centres.
    for (int i = 0; i < Count; ++i)
        nearest[i] = NearestByDistances(Run, Records[i], Block);
}

int TKMeansClustering::NearestByDistances(const TRun& Run, PClusterPoint Record,
                                          TBlock& Block) const
{
    float* const d = Block.Distances.data();
    FProvider->PointDistances(Record, Run.Centres, d);
    if (Run.Capped)
        Block.SawNaN |= AnyNaN(d, Run.K);
    float best = VornNoDistance;
    int near = -1;
    for (int c = 0; c < Run.K; ++c) {
        if (!(d[c] >= best)) { // the lower position keeps a tie
            best = d[c];
            near = c;
        }
    }
    return near;
}

namespace {

#if defined(__SSE2__)
// The least and second least squares of each lane over the centres (X, Y, Z of each in
// Centres), the centre of the least (the first on a tie) and whether any square was not
// finite, two lanes at a time without branches.
template <bool Spatial>
void LeastSquaresSSE2(const double* X, const double* Y, const double* Z, const double* Centres,
                      int K, int Lanes, double* Least, double* Second, double* Nearest, double* Odd)
{
    const __m128d largest = _mm_set1_pd(std::numeric_limits<double>::max());
    const auto blend = [](__m128d Mask, __m128d A, __m128d B) {
        return _mm_or_pd(_mm_and_pd(Mask, A), _mm_andnot_pd(Mask, B));
    };
    for (int i = 0; i < Lanes; i += 2) {
        const __m128d x = _mm_loadu_pd(X + i);
        const __m128d y = _mm_loadu_pd(Y + i);
        const __m128d z = Spatial ? _mm_loadu_pd(Z + i) : _mm_setzero_pd();
        __m128d least = _mm_set1_pd(std::numeric_limits<double>::infinity());
        __m128d second = least;
        __m128d nearest = _mm_set1_pd(-1);
        __m128d odd = _mm_setzero_pd();
        for (int c = 0; c < K; ++c) {
            const __m128d dx = _mm_sub_pd(x, _mm_set1_pd(Centres[3 * c]));
            const __m128d dy = _mm_sub_pd(y, _mm_set1_pd(Centres[3 * c + 1]));
            __m128d q = _mm_add_pd(_mm_mul_pd(dx, dx), _mm_mul_pd(dy, dy));
            if constexpr (Spatial) {
                const __m128d dz = _mm_sub_pd(z, _mm_set1_pd(Centres[3 * c + 2]));
                q = _mm_add_pd(q, _mm_mul_pd(dz, dz));
            }
            const __m128d closer = _mm_cmplt_pd(q, least);
            second = blend(closer, least, _mm_min_pd(q, second)); // min keeps second for NaN
            least = blend(closer, q, least);
            nearest = blend(closer, _mm_set1_pd(c), nearest);
            odd = _mm_or_pd(odd, _mm_cmpnle_pd(q, largest)); // above the largest, or NaN
        }
        _mm_storeu_pd(Least + i, least);
        _mm_storeu_pd(Second + i, second);
        _mm_storeu_pd(Nearest + i, nearest);
        _mm_storeu_pd(Odd + i, odd);
    }
}

// The same four lanes at a time; the last pair of lanes takes the two-lane form.
template <bool Spatial>
[[gnu::target("avx2")]] void
LeastSquaresAVX2(const double* X, const double* Y, const double* Z, const double* Centres, int K,
                 int Lanes, double* Least, double* Second, double* Nearest, double* Odd)
{
    const __m256d largest = _mm256_set1_pd(std::numeric_limits<double>::max());
    int i = 0;
    for (; i + 4 <= Lanes; i += 4) {
        const __m256d x = _mm256_loadu_pd(X + i);
        const __m256d y = _mm256_loadu_pd(Y + i);
        const __m256d z = Spatial ? _mm256_loadu_pd(Z + i) : _mm256_setzero_pd();
        __m256d least = _mm256_set1_pd(std::numeric_limits<double>::infinity());
        __m256d second = least;
        __m256d nearest = _mm256_set1_pd(-1);
        __m256d odd = _mm256_setzero_pd();
        for (int c = 0; c < K; ++c) {
            const __m256d dx = _mm256_sub_pd(x, _mm256_broadcast_sd(Centres + 3 * c));
            const __m256d dy = _mm256_sub_pd(y, _mm256_broadcast_sd(Centres + 3 * c + 1));
            __m256d q = _mm256_add_pd(_mm256_mul_pd(dx, dx), _mm256_mul_pd(dy, dy));
            if constexpr (Spatial) {
                const __m256d dz = _mm256_sub_pd(z, _mm256_broadcast_sd(Centres + 3 * c + 2));
                q = _mm256_add_pd(q, _mm256_mul_pd(dz, dz));
            }
            const __m256d closer = _mm256_cmp_pd(q, least, _CMP_LT_OQ);
            second = _mm256_blendv_pd(_mm256_min_pd(q, second), least, closer);
            least = _mm256_blendv_pd(least, q, closer);
            nearest = _mm256_blendv_pd(nearest, _mm256_set1_pd(c), closer);
            odd = _mm256_or_pd(odd, _mm256_cmp_pd(q, largest, _CMP_NLE_UQ));
        }
        _mm256_storeu_pd(Least + i, least);
        _mm256_storeu_pd(Second + i, second);
        _mm256_storeu_pd(Nearest + i, nearest);
        _mm256_storeu_pd(Odd + i, odd);
    }
    if (i < Lanes)
        LeastSquaresSSE2<Spatial>(X + i, Y + i, Z + i, Centres, K, Lanes - i, Least + i, Second + i,
                                  Nearest + i, Odd + i);
}
#endif

} // namespace

// The least and second least squared distance of each point over the centres, in double, then
// one test per point: when the second exceeds the least by a factor of 1 + 2^-20, the two
// Singles the provider would give differ (a Single rounds within 2^-24 of its value, and the
// double squares lie within 2^-50 of theirs), so the centre of the least square is the only
// nearest one, and the choice is the one the distances make. Where the test fails (a tie or
// near-tie, a value outside the range where Singles are normal and below VornNoDistance, or a
// square that is not finite) the point takes its distances from the provider as before.
template <bool Spatial>
void TKMeansClustering::FindNearestBySquares(const TRun& Run, int Count, TBlock& Block,
                                             const PClusterPoint* Records) const
{
    double* const x = Block.X.data();
    double* const y = Block.Y.data();
    double* const z = Block.Z.data();
    double* const least = Block.Least.data();
    double* const second = Block.Second.data();
    std::uint8_t* const odd = Block.Odd.data();
    int* const nearest = Block.Nearest.data();
    for (int i = 0; i < Count; ++i) {
        x[i] = Records[i]->X;
        y[i] = Records[i]->Y;
        if constexpr (Spatial)
            z[i] = Records[i]->Z;
    }
    if (Count & 1) { // the unused lane
        x[Count] = 0;
        y[Count] = 0;
        z[Count] = 0;
    }
    const double* const centres = Block.CentreCoordinates.data();
    for (int c = 0; c < Run.K; ++c) {
        const TClusterPoint& centre = *Run.Centres[static_cast<std::size_t>(c)];
        Block.CentreCoordinates[3 * static_cast<std::size_t>(c)] = centre.X;
        Block.CentreCoordinates[3 * static_cast<std::size_t>(c) + 1] = centre.Y;
        Block.CentreCoordinates[3 * static_cast<std::size_t>(c) + 2] = centre.Z;
    }
    // Even lanes: the block's buffers have room for a last, unused one.
    const int lanes = (Count + 1) & ~1;
#if defined(__SSE2__)
    if (ProcessorHasAVX2())
        LeastSquaresAVX2<Spatial>(x, y, z, centres, Run.K, lanes, least, second,
                                  Block.NearestLane.data(), Block.OddLane.data());
    else
        LeastSquaresSSE2<Spatial>(x, y, z, centres, Run.K, lanes, least, second,
                                  Block.NearestLane.data(), Block.OddLane.data());
    for (int i = 0; i < Count; ++i) {
        nearest[i] = static_cast<int>(Block.NearestLane[i]);
        odd[i] = Block.OddLane[i] != 0;
    }
#else
    for (int i = 0; i < Count; ++i) {
        least[i] = std::numeric_limits<double>::infinity();
        second[i] = std::numeric_limits<double>::infinity();
        odd[i] = 0;
        nearest[i] = -1;
    }
    for (int c = 0; c < Run.K; ++c) {
        const double cx = centres[3 * c];
        const double cy = centres[3 * c + 1];
        const double cz = centres[3 * c + 2];
        for (int i = 0; i < Count; ++i) {
            const double dx = x[i] - cx;
            const double dy = y[i] - cy;
            double q = dx * dx + dy * dy;
            if constexpr (Spatial) {
                const double dz = z[i] - cz;
                q += dz * dz;
            }
            const bool closer = q < least[i];
            const double runnerUp = q < second[i] ? q : second[i];
            second[i] = closer ? least[i] : runnerUp;
            least[i] = closer ? q : least[i];
            nearest[i] = closer ? c : nearest[i];
            odd[i] |= static_cast<std::uint8_t>(!(q <= std::numeric_limits<double>::max()));
        }
    }
#endif
    constexpr double apart = 1 + 0x1p-20;
    constexpr double low = 0x1p-100;  // the second's distance is then a normal Single
    constexpr double high = 0x1p+120; // the least's distance stays below VornNoDistance
    for (int i = 0; i < Count; ++i) {
        const bool clear =
            odd[i] == 0 && second[i] > least[i] * apart && second[i] >= low && least[i] < high;
        if (!clear) [[unlikely]]
            nearest[i] = NearestByDistances(Run, Records[i], Block);
    }
}

int TKMeansClustering::AssignPoints(TRun& Run, bool FirstPass)
{
    const int n = Run.N;
    const int k = Run.K;
    std::fill(Run.Leading.begin(), Run.Leading.end(), TLeadingSums{});
    Run.Moves = 0;
    const bool squares = FProvider->SquaredOrder() != sqNone;
    const bool byCentre = k < ManyCentres;
    const int block = BlockSize(k, squares);
    if (!Run.Team) {
        // Block by block: the moves and sums of a block follow its distances while its
        // records are at hand.
        TBlock work(k, block, byCentre, squares);
        for (int first = 0; first < n; first += block) {
            const int count = std::min(block, n - first);
            const PClusterPoint* records = BlockRecords(Run, first, count, work);
            FindNearest(Run, count, work, records);
            SettleBlock(Run, first, count, work.Nearest.data(), records, FirstPass);
        }
        Run.SawNaN = work.SawNaN;
        return Run.Moves;
    }

    AssignWithTeam(Run, FirstPass);
    return Run.Moves;
}

int TKMeansClustering::Helpers(int Points, int Centres)
{
    // The settling thread takes about as long for a block as a helper for its nearest
    // centres over three of them, so the team grows with the centres; four more cover the
    // helpers' start in each pass. More than that only contend for the blocks. A pass of few
    // blocks or under a million point-centre pairs has none: its whole run is short enough
    // that the team's end, which waits for every helper to get a core, would cost more on a
    // busy machine than the helpers save.
    const int blocks = (Points + 511) / 512;
    if (blocks < 32 || static_cast<double>(Points) * Centres < 1e6)
        return 0;
    StartThreadTeam();
    const int most = MaxThreads() - 1;
    return std::min({most, 4 + Centres / 5, blocks / 24});
}

void TKMeansClustering::Help(TRun& Run, TTeam& Team) const
{
    const bool squares = FProvider->SquaredOrder() != sqNone;
    const bool few = !Run.NearestFew.empty();
    std::unique_ptr<TBlock> work;
    try {
        work = std::make_unique<TBlock>(Run.K, Team.BlockSize, Run.K < ManyCentres, squares);
    } catch (...) {
        return; // the settling thread measures every block itself
    }
    int opened = Team.Opened.load();
    while (!Team.Quit.load()) {
        Team.Busy.fetch_add(1);
        const std::uint64_t next = Team.Next.fetch_add(1);
        const std::uint32_t taken = next & 0xFFFFFFFFu;
        if (taken >= static_cast<std::uint32_t>(Team.Blocks)) {
            Team.Busy.fetch_sub(1);
            Team.Opened.wait(opened);
            opened = Team.Opened.load();
            continue;
        }
        const int b = static_cast<int>(taken);
        const int pass = static_cast<int>(next >> 32);
        const int first = b * Team.BlockSize;
        const int count = std::min(Team.BlockSize, Run.N - first);
        try {
            FindNearest(Run, count, *work, BlockRecords(Run, first, count, *work));
        } catch (...) {
            Team.Busy.fetch_sub(1);
            return; // as above: this block and the rest are measured where they are settled
        }
        // The table is written only here, for blocks this helper took, and read only once
        // marked ready, so the settling thread and the helpers never share an entry.
        if (few)
            std::copy_n(work->Nearest.data(), count, Run.NearestFew.data() + first);
        else
            std::copy_n(work->Nearest.data(), count, Run.Nearest.data() + first);
        if (work->SawNaN) {
            Team.SawNaN.store(true, std::memory_order_relaxed);
            work->SawNaN = false;
        }
        Team.Ready[b].store(pass, std::memory_order_release);
        Team.Busy.fetch_sub(1);
    }
}

void TKMeansClustering::AssignWithTeam(TRun& Run, bool FirstPass)
{
    TTeam& team = *Run.Team;
    const int n = Run.N;
    const int block = team.BlockSize;
    const bool few = !Run.NearestFew.empty();
    TBlock work(Run.K, block, Run.K < ManyCentres, FProvider->SquaredOrder() != sqNone);
    team.Open();
    const int pass = team.Pass;
    for (int b = 0; b < team.Blocks; ++b) {
        const int first = b * block;
        const int count = std::min(block, n - first);
        const PClusterPoint* records = BlockRecords(Run, first, count, work);
        const int* nearest = work.Nearest.data();
        if (team.Ready[b].load(std::memory_order_acquire) == pass) {
            if (few)
                std::copy_n(Run.NearestFew.data() + first, count, work.Nearest.data());
            else
                nearest = Run.Nearest.data() + first;
        } else {
            // Not ready: measured here, whether or not a helper is still at it.
            team.Take(b);
            FindNearest(Run, count, work, records);
        }
        SettleBlock(Run, first, count, nearest, records, FirstPass);
    }
    team.Finish();
    Run.SawNaN = work.SawNaN || team.SawNaN.load(std::memory_order_relaxed);
}

void TKMeansClustering::SettleBlock(TRun& Run, int First, int Count, const int* Nearest,
                                    const PClusterPoint* Records, bool FirstPass)
{
    int* const state = Run.State.data() + First;
    TLeadingSums* const leading = Run.Leading.data();
    // Points outside every leading run add to the slot behind the clusters' (never read), so
    // the sums take no branch on the mix of leading and later points.
    const int elsewhere = Run.K;
    int moves = 0;
    for (int i = 0; i < Count; ++i) {
        const int nearest = Nearest[i];
        int s = state[i];
        const int current = ClusterOfState(s);
        // A point that no centre reaches stays where it is.
        if (nearest >= 0 && nearest != current) {
            if (current >= 0) {
                if (Run.Departures[current]++ == 0)
                    Run.Departed.push_back(current); // room for every cluster: no allocation
                const int p = First + i;
                Run.Left[static_cast<std::size_t>(p) >> 6] |= std::uint64_t{1} << (p & 63);
            }
            if (FirstPass) {
                s = nearest; // the first pass lists its members after the pass
            } else {
                AppendSmall(Run.Members[nearest], First + i);
                const TClusterPoint& r = *Records[i];
                AppendSmall(Run.Tails[nearest], TPlanar{r.X, r.Y});
                if (!Run.Flat)
                    AppendSmall(Run.TailsZ[nearest], r.Z);
                s = LaterArrivalIn(nearest);
            }
            state[i] = s;
            ++moves;
        }
        TLeadingSums& sums = leading[LeadingSlot(s, elsewhere)];
        const TClusterPoint& r = *Records[i];
        sums.X += r.X;
        sums.Y += r.Y;
        sums.Z += r.Z;
        ++sums.Count;
    }
    Run.Moves += moves;
}

void TKMeansClustering::MoveLeaves(TRun& Run, bool FirstPass)
{
    if (Run.Moves == 0)
        return;
    const int k = Run.K;
    if (FirstPass) {
        const int* const state = Run.State.data();
        // Every member joined in this pass, in ascending order; the leaves of each cluster are
        // made together.
        for (int c = 0; c < k; ++c)
            Run.Members[c].reserve(static_cast<std::size_t>(Run.Leading[c].Count));
        for (int p = 0; p < Run.N; ++p)
            if (state[p] >= 0)
                Run.Members[state[p]].push_back(p);
        for (int c = 0; c < k; ++c) {
            const std::vector<int>& members = Run.Members[c];
            if (Run.Leaves) {
                TCluster* cluster = Run.Clusters[c];
                cluster->SetCapacity(static_cast<int>(members.size()));
                for (const int p : members)
                    cluster->AddCluster(Run.Record(p), false);
            }
            Run.Held[c] = static_cast<int>(members.size());
            Run.LeadingBefore[c] = Run.Leading[c].Count;
        }
        return;
    }

    // Everything that can fail comes first, while every leaf is still in its cluster: room in
    // every child list, the leaves of points that join for the first time, and room for the
    // leaves of those that leave.
    if (Run.Leaves) {
        int departures = 0;
        for (const int c : Run.Departed)
            departures += Run.Departures[c];
        Run.Free.SetCapacity(Run.Moves);
        for (int i = departures; i < Run.Moves; ++i)
            Run.Free.Add(new TCluster(false));
        for (int c = 0; c < k; ++c) {
            TCluster* cluster = Run.Clusters[c];
            const int count = static_cast<int>(Run.Members[c].size()) - Run.Departures[c];
            if (cluster->Capacity() < count)
                cluster->SetCapacity(
                    std::max(count, cluster->Capacity() + cluster->Capacity() / 8));
        }
    }

    // The clusters that lost points close up, from their first leaver on; the arrivals move
    // down behind the stayers. Nothing here allocates.
    for (const int c : Run.Departed) {
        TCluster* cluster = Run.Clusters[c];
        std::vector<int>& members = Run.Members[c];
        std::vector<TPlanar>& tail = Run.Tails[c];
        // Without leaves there are no children to move along with the members.
        TCluster** children = Run.Leaves ? cluster->List() : nullptr;
        const int old = Run.Held[c];
        // A tail entry's place is its child's position behind the leading run; it moves only
        // when a later arrival before it leaves.
        const int leadingBefore = Run.LeadingBefore[c];
        const int leading = Run.Leading[c].Count;
        std::uint64_t* const left = Run.Left.data();
        const auto hasLeft = [left](int p) {
            return (left[static_cast<std::size_t>(p) >> 6] >> (p & 63)) & 1;
        };
        const auto stays = [left](int p) {
            std::uint64_t& word = left[static_cast<std::size_t>(p) >> 6];
            const std::uint64_t bit = std::uint64_t{1} << (p & 63);
            if ((word & bit) == 0)
                return true;
            word &= ~bit; // each leaver is met once, in its old cluster
            return false;
        };
        int i = 0;
        while (i < old && !hasLeft(members[i]))
            ++i;
        int kept = i;
        for (; i < old; ++i) {
            const int p = members[i];
            if (stays(p)) {
                members[kept] = p;
                if (children)
                    children[kept] = children[i];
                if (i >= leadingBefore) {
                    tail[kept - leading] = tail[i - leadingBefore];
                    if (!Run.Flat)
                        Run.TailsZ[c][kept - leading] = Run.TailsZ[c][i - leadingBefore];
                }
                ++kept;
            } else if (children) {
                Run.Free.Add(children[i]);
            }
        }
        const auto arrived = members.begin() + old;
        std::copy(arrived, members.end(), members.begin() + kept);
        members.resize(static_cast<std::size_t>(kept) + (members.size() - old));
        const auto closeUp = [&](auto& List) {
            const auto arrivedThere = List.begin() + (old - leadingBefore);
            std::copy(arrivedThere, List.end(), List.begin() + (kept - leading));
            List.resize(members.size() - leading);
        };
        closeUp(tail);
        if (!Run.Flat)
            closeUp(Run.TailsZ[c]);
        if (children)
            cluster->SetCount(kept);
        Run.Departures[c] = 0;
    }
    Run.Departed.clear();
    for (int c = 0; c < k; ++c) {
        Run.LeadingBefore[c] = Run.Leading[c].Count;
        Run.Held[c] = static_cast<int>(Run.Members[c].size());
    }
    if (!Run.Leaves)
        return;

    // The arrivals take the free leaves.
    TCluster* const* free = Run.Free.List();
    for (int c = 0; c < k; ++c) {
        TCluster* cluster = Run.Clusters[c];
        const std::vector<int>& members = Run.Members[c];
        const int count = static_cast<int>(members.size());
        TCluster** children = cluster->List();
        for (int j = cluster->Count(); j < count; ++j) {
            TCluster* leaf = *free++;
            leaf->SetData(Run.Record(members[j]));
            children[j] = leaf;
        }
        cluster->SetCount(count);
    }
    Run.Free.SetCount(0);
    Run.Free.SetCapacity(0);
}

void TKMeansClustering::MoveCentres(TRun& Run)
{
    for (int c = 0; c < Run.K; ++c) {
        TCluster* cluster = Run.Clusters[c];
        const std::vector<int>& members = Run.Members[c];
        const TLeadingSums& leading = Run.Leading[c];
        // The leading run was summed in the pass; the later arrivals follow in child order.
        TChildSums sums{leading.X, leading.Y, leading.Z};
        for (const TPlanar& r : Run.Tails[c]) {
            sums.X += r.X;
            sums.Y += r.Y;
        }
        if (!Run.Flat)
            for (const double z : Run.TailsZ[c])
                sums.Z += z;
        const int count = static_cast<int>(members.size());
        if (!Run.Leaves) {
            // The provider's centres are its base's means: what its CalcCenter makes of the
            // offered sums, with no children to count.
            const PClusterPoint centre = cluster->Data();
            *centre = count > 0 ? TClusterPoint{sums.X / count, sums.Y / count, sums.Z / count,
                                                centre->Index}
                                : TClusterPoint{0, 0, 0, centre->Index};
            continue;
        }
        const TChildSumsOffer offer(cluster, count, sums);
        FProvider->CalcCenter(cluster);
    }
}

void TKMeansClustering::RemoveEmptyClusters(TRun& Run)
{
    // One pass over the root: the clusters that kept points close up in their order.
    if (Run.Leaves) {
        FRoot->FreeWhere([](const TCluster* Cluster) { return Cluster->Count() == 0; });
        return;
    }
    std::vector<std::vector<int>>& members = Run.Members;
    std::size_t next = 0;
    FRoot->FreeWhere([&](const TCluster*) { return members[next++].empty(); });
    std::erase_if(members, [](const std::vector<int>& List) { return List.empty(); });
}

void TKMeansClustering::MakeLeaves()
{
    if (!FLeavesPending)
        return;
    try {
        for (int c = 0; c < FRoot->Count(); ++c) {
            TCluster* cluster = FRoot->Clusters(c);
            const std::vector<int>& members = FMembers[static_cast<std::size_t>(c)];
            cluster->SetCapacity(static_cast<int>(members.size()));
            for (const int p : members)
                cluster->AddCluster(FProvider->PointData(p), false);
        }
    } catch (...) {
        // Out of memory: the result stays as it was, its leaves still to be made.
        for (int c = 0; c < FRoot->Count(); ++c)
            FRoot->Clusters(c)->Clear();
        throw;
    }
    ForgetMembers();
}

void TKMeansClustering::ForgetMembers()
{
    FLeavesPending = false;
    std::vector<std::vector<int>>().swap(FMembers);
}

void TKMeansClustering::NearestCentres(TClusterProvider* Provider,
                                       std::span<const PClusterPoint> Records,
                                       std::span<const PClusterPoint> Centres, int* Nearest)
{
    const TKMeansClustering kmeans(Provider);
    TRun run;
    run.K = static_cast<int>(Centres.size());
    run.Centres.assign(Centres.begin(), Centres.end());
    // The blocks of a pass on one thread.
    const bool squares = Provider->SquaredOrder() != sqNone;
    const bool byCentre = run.K < ManyCentres;
    const std::size_t block = byCentre || squares ? 512 : 64;
    TBlock work(run.K, static_cast<int>(block), byCentre, squares);
    for (std::size_t first = 0; first < Records.size(); first += block) {
        const int count = static_cast<int>(std::min(block, Records.size() - first));
        kmeans.FindNearest(run, count, work, Records.data() + first);
        std::copy_n(work.Nearest.data(), count, Nearest + first);
    }
}

} // namespace vorn
