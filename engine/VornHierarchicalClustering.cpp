#include "engine/VornHierarchicalClustering.h"
#include "engine/VornDistanceKernelBodies.h"
#include "engine/VornLargeBlock.h"
#include "engine/VornProcessor.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <immintrin.h>
#endif

namespace vorn {

const TClassInfo& THierarchicalClustering::StaticClassInfo()
{
    static const TClassInfo info(
        "THierarchicalClustering", &TBaseClustering::StaticClassInfo(),
        std::move(TPropertyList<THierarchicalClustering>()
                      .Integer("NumClusters", &THierarchicalClustering::NumClusters,
                               &THierarchicalClustering::SetNumClusters, DefaultNumClusters)
                      .Enumeration<TLinkagePoints>("LinkagePoints", LinkagePointsInfo,
                                                   &THierarchicalClustering::LinkagePoints,
                                                   &THierarchicalClustering::SetLinkagePoints,
                                                   DefaultLinkagePoints)));
    return info;
}

THierarchicalClustering::THierarchicalClustering(TClusterProvider* AProvider)
    : TBaseClustering(AProvider)
{
}

THierarchicalClustering::~THierarchicalClustering() = default;

// One run over a triangle in which nothing moves. Every top-level node keeps a slot: its
// position at the last renumbering. Row s of the triangle holds the distance to slot t > s at
// entry t − s − 1 of the row. A node that merges away leaves its slot dead in place; the
// merged node inherits the slot of its first part. The live slots, ascending, are the top-level
// nodes in position order, so a walk over them in that order visits the entries of a row in
// the order of the classic shrinking matrix, and ties, equal-value overwrites and NaN
// entries are decided exactly as there. When fewer than half the slots are live, the triangle
// is compacted forward and the slots renumbered.
//
// Per position: the slot, the row's minimum as (value, target slot, dirty), and for Ward the
// node's sum of squares (its children and centre never change once it is merged).
//
// Without the triangle only the rows' minima are kept: every entry is the linkage of two
// top-level nodes (the lower position first), an O(1) function of their records, so a row
// whose minimum is lost is measured again instead of read, and the minima follow the very
// same rules. No slot dies in a triangle then, so nothing is compacted. Each row keeps its
// few smallest entries besides (TCandidates), so that most rows that lose their minimum find
// the next one there instead of being measured again.
class THierarchicalClustering::TMergeRun {
public:
    TMergeRun(THierarchicalClustering& Owner, bool Triangle)
        : FOwner(Owner), FRoot(Owner.FRoot.get()), FNearest(!Triangle)
    {
    }

    void Fill();
    // Finds the closest pair and merges it; false when no pair is left.
    bool Merge();

private:
    // Where row Slot of the triangle starts, counted so that entry t of the row (t > Slot) is
    // at RowBase(Slot) + t. Rows 0 … s − 1 hold (Slots − 1) + … + (Slots − s) entries and the
    // row's first entry is slot s + 1; for row 0 the base wraps below 0, which the unsigned
    // sum with t undoes.
    std::size_t RowBase(int Slot) const
    {
        const std::size_t s = static_cast<std::size_t>(Slot);
        return s * (2 * static_cast<std::size_t>(FSlots) - s - 1) / 2 - s - 1;
    }
    // Provider batches; long ones are split over threads when the provider allows it.
    // Batched calls Measure(First, Count) over the whole range, in one go or chunk by chunk.
    template <class F> void Batched(std::size_t Count, F&& Measure);
    void From(PClusterPoint A, const PClusterPoint* B, std::size_t Count, float* Result);
    void To(const PClusterPoint* A, std::size_t Count, PClusterPoint B, float* Result);
    // Distances[j − P − 1] := the distance from the merged node C at position P to node j,
    // for every j after P.
    void MeasureAfter(TCluster* C, int P);
    // The same for a node at P whose parts have the records A and B (not Ward, not lmNone).
    void MeasureParts(PClusterPoint A, PClusterPoint B, int P);
    // Without the triangle: Distances[j − K − 1] := the distance from node K, whatever it
    // is, to node j, for every j after K.
    void MeasureRow(int K);
    void MeasureWardRow(int K);
    // Distances[k] := the distance from node k to C, for every k before P.
    void MeasureBefore(TCluster* C, int P);
    // Ward: Distances for the nodes after P and WardBefore for those before it, from the
    // joined centre of C with every other node.
    void MeasureWard(TCluster* C, int P);
    // The second members' records of the nodes First … Last − 1 in a row (how many it
    // returns), the node of each (from First) and per node whether it has one (all bits).
    std::size_t CollectSeconds(int First, int Last);
    // The second members' distances FFromA, FFromB moved to their nodes' places in FA1, FB1.
    void SpreadSeconds(std::size_t Count);
    void Rescan(int Position);
    void Compact();
    int PositionOfSlot(int Slot) const
    {
        return static_cast<int>(std::lower_bound(FLive.begin(), FLive.end(), Slot) - FLive.begin());
    }
    template <class T> static void Erase(std::vector<T>& V, int Position)
    {
        V.erase(V.begin() + Position);
    }

    THierarchicalClustering& FOwner;
    TCluster* FRoot;
    bool FNearest;
    int FSlots = 0;
    using TTriangle = TLargeBlock<float>;
    TTriangle FTriangle;
    std::vector<int> FLive;
    std::vector<float> FMinValue;
    std::vector<int> FMinTarget; // a slot; −1 when the row has no minimum
    std::vector<std::uint8_t> FDirty;
    std::vector<double> FSums; // Ward only
    bool FWard = false;
    // Working space of one merge.
    std::vector<float> FDistances;
    // Per position: the node's record (kept under lmNone only), and the records through which
    // it takes part in a linkage (a leaf's own; a merged node's two parts', the second null for
    // a leaf; kept under every other linkage).
    std::vector<PClusterPoint> FOwn;
    std::vector<PClusterPoint> FFirst;
    std::vector<PClusterPoint> FSecond;
    std::vector<PClusterPoint> FSeconds;
    std::vector<int> FSecondAt;
    std::vector<std::int32_t> FTwo;
    std::vector<float> FFromA;
    std::vector<float> FFromB;
    std::vector<float> FA0, FB0, FA1, FB1; // per node, for the linkage folds
    std::vector<float> FGathered;          // a row's live entries, for a rescan
    // Ward: the joined node of each pair of one merge (it only refers to its members, which
    // it forgets before it goes), their sums, centres and the members' distances to them.
    struct TJoinedNode {
        TCluster Node{false};
        ~TJoinedNode()
        {
            Node.SetCount(0);
            Node.SetData(nullptr);
        }
    };
    std::unique_ptr<TJoinedNode[]> FJoined;
    std::vector<TCluster*> FJoinedNodes;
    std::vector<TCluster*> FRowJoined; // a row's joined nodes that are not two leaves
    std::vector<TChildSums> FJoinedSums;
    std::vector<TClusterPoint> FJoinedCentres;
    std::vector<PClusterPoint> FJoinedRecords;
    // The provider's centres are its base's means of the children: the run divides the sums
    // itself, as the base's CalcCenter would, and sets up no joined node.
    bool FMeans = false;
    // The base's quotients, cheaper: a joined node has three members or four, and x / 4 is
    // x × 0.25 exactly (the same number, rounded once); X and Y are divided together; a zero
    // Z sum (2D data) keeps its sign divided, so it is kept.
    static void SetMean(TClusterPoint& Centre, const TChildSums& Sums, int Count)
    {
        if (Count == 4) {
            Centre.X = Sums.X * 0.25;
            Centre.Y = Sums.Y * 0.25;
            Centre.Z = Sums.Z * 0.25;
            return;
        }
#if defined(__SSE2__)
        _mm_storeu_pd(&Centre.X, _mm_div_pd(_mm_loadu_pd(&Sums.X), _mm_set1_pd(Count)));
#else
        Centre.X = Sums.X / Count;
        Centre.Y = Sums.Y / Count;
#endif
        Centre.Z = Sums.Z == 0 ? Sums.Z : Sums.Z / Count;
    }
    std::vector<float> FOwnFirst;  // per pair: the other node's first member to the centre
    std::vector<float> FOwnSecond; // and its second, where it has one
    std::vector<PClusterPoint> FSecondCentres; // the gathered second members' centres
    std::vector<float> FSecondDistances;       // and their distances
    // Per position: the nodes through which a node joins (itself for a leaf; a merged node's
    // two parts, the second null for a leaf); kept only where the provider makes the centres.
    std::vector<TCluster*> FFirstNode;
    std::vector<TCluster*> FSecondNode;
    std::vector<float> FWardBefore;
    // Ward where the centres are means and the distance is the plain Euclidean one (2 or 3
    // coordinates, 0 otherwise): a merge's pairs are measured in registers, eight at a time,
    // each pair's joined centre and its members' distances to it made there; the pairs near a
    // rounding boundary go through the provider.
    int FWardLanes = 0;
    void MeasureWardLanes(TCluster* C, int P);
    // Distances for the nodes after P, joined with a node whose parts are A and B (B null: a
    // leaf A).
    void MeasureWardLanesAfter(PClusterPoint A, PClusterPoint B, int P);
    // One pair's increase through the provider: the merged node's parts A, B and the other
    // node's members F, S (S null for a leaf), in the joined node's child order (After: A B F
    // S, else F S A B).
    float WardPair(PClusterPoint A, PClusterPoint B, PClusterPoint F, PClusterPoint S, double SumC,
                   double SumJ, bool After);
    std::vector<PClusterPoint> FRowCentres; // a Ward row's joined centres, or the other leaf
    // Ward in lanes, rows of at least BoundedPairs pairs: first bounds on every pair's value
    // without the roots (FLower, FUpper), then the values only of the pairs the row or the
    // column needs (FPick, gathered into FPickFirst …), VornNoDistance in the others' places.
    static constexpr int BoundedPairs = 32;
    std::vector<float> FLower, FUpper, FPickValues;
    std::vector<int> FPick;
    std::vector<PClusterPoint> FPickFirst, FPickSecond;
    std::vector<double> FPickSums;
    template <bool After>
    float WardBounds(PClusterPoint A, PClusterPoint B, const PClusterPoint* F,
                     const PClusterPoint* S, const double* Sums, double SumC, int Count);
    // False when a picked value is NaN.
    template <bool After>
    bool WardPicked(PClusterPoint A, PClusterPoint B, const PClusterPoint* F,
                    const PClusterPoint* S, const double* Sums, double SumC, int Count, int Picked,
                    float* Result);

    // Without the triangle, per slot: the row's smallest entries as they were measured, each
    // with the stamp of the node it was measured to (the entry is current while that slot
    // still holds that node); per position a bound below which the row has no entry outside
    // them. The smallest current one below the bound (the earliest on a tie) is the row's
    // first smallest entry, which a rescan would find; at the bound an entry outside could
    // tie, so the row is measured again. A row that has held NaN has the bound −∞: it is
    // always measured again.
    static constexpr int Kept = 4;
    static constexpr std::uint32_t NoNode = 0xFFFFFFFFu;
    static constexpr std::uint32_t DeadNode = 0xFFFFFFFEu;
    struct TCandidates {
        float Value[Kept];
        int Slot[Kept];
        std::uint32_t Stamp[Kept];
    };
    std::vector<TCandidates> FCandidates;
    std::vector<float> FBound;
    std::vector<std::uint32_t> FStamp; // per slot: the merge that made its node
    std::uint32_t FStamps = 0;
    // Under lmNone a row is one batch from one record: measured again about as fast as kept.
    bool FKeep = false;
    // Single linkage without the triangle where the distances grow with the squared
    // coordinate distance: each pair of nodes is measured once, between the two records
    // whose squares are the smallest (planar or spatial), and in full only where that cannot
    // tell.
    TSquaredOrder FSquares = sqNone;
    bool FRoots = false; // and the distance is the plain Euclidean one of those coordinates
    std::vector<PClusterPoint> FLeft, FRight; // the records of each node's closest pair
    std::vector<int> FUnclear;                // the nodes measured in full
    // Distances[j] := the single linkage of the node with parts A and B (B null for a leaf)
    // and node From + j, for the Count nodes from From; Before when that node comes first.
    void MeasureSingle(PClusterPoint A, PClusterPoint B, int From, int Count, bool Before);
    // The candidates of the row at Position from all its entries (Values, Count of them).
    void Keep(int Position, const float* Values, int Count, bool Unordered);
    // Keep's pass from a first bound Worst (no entry is NaN); the entry of the smallest kept
    // (the row's first smallest), −1 when none is below the bound.
    int KeepBelow(int Position, const float* Values, int Count, float Worst);
    // RowMinimum's entry and value for the row at Position, and Keep's candidates.
    int MinimumAndKeep(int Position, const float* Values, int Count, float& Value);
    // Entry D of the row at Position, to the node in slot Target, has just been measured.
    void Offer(int Position, float D, int Target)
    {
        float& bound = FBound[static_cast<std::size_t>(Position)];
        if (D != D)
            bound = -std::numeric_limits<float>::infinity();
        else if (D < bound)
            Insert(FCandidates[static_cast<std::size_t>(FLive[Position])], D, Target, bound);
    }
    void Insert(TCandidates& C, float D, int Target, float& Bound);
    // The row's first smallest entry from its candidates; false when they cannot tell.
    bool Recall(int Position, float& Value, int& Target) const;
};

namespace {

// The first position of the smallest value below the no-distance mark, −1 when there is none
// (Lowest is then the mark); NaN is skipped, and Unordered tells whether there was any. In
// vectors: the smallest value first, then its first position.
#if defined(__SSE2__) && defined(__GNUC__)
// The first pass below over whole blocks of 32 in AVX-512 (the same minimum: vminps keeps its
// second operand on NaN too); I gets the first entry not taken.
[[gnu::target("avx512f")]] float Lowest512(const float* Values, int Count, int& I, bool& Unordered,
                                           float* Lanes = nullptr)
{
    __m512 m0 = _mm512_set1_ps(VornNoDistance);
    __m512 m1 = m0;
    __mmask16 nan = 0;
    int i = 0;
    for (; i + 32 <= Count; i += 32) {
        const __m512 v0 = _mm512_loadu_ps(Values + i);
        const __m512 v1 = _mm512_loadu_ps(Values + i + 16);
        m0 = _mm512_maskz_min_ps(0xFFFF, v0, m0); // the masked form: no undefined source
        m1 = _mm512_maskz_min_ps(0xFFFF, v1, m1);
        nan |= _mm512_cmp_ps_mask(v0, v1, _CMP_UNORD_Q);
    }
    I = i;
    Unordered = nan != 0;
    float own[16];
    float* lanes = Lanes != nullptr ? Lanes : own;
    _mm512_storeu_ps(lanes, _mm512_maskz_min_ps(0xFFFF, m0, m1));
    float lowest = VornNoDistance;
    for (int k = 0; k < 16; ++k)
        if (lanes[k] < lowest)
            lowest = lanes[k];
    return lowest;
}
#endif

#if defined(__SSE2__) && defined(__GNUC__)
// The fourth smallest of sixteen values without NaN, equal ones counted apart (what a
// selection gives): the smallest taken out three times, one lane at a time, without branches.
// The smallest of sixteen lanes in every lane.
[[gnu::target("avx512f")]] inline __m512 LeastOf16(__m512 V)
{
    constexpr __mmask16 all = 0xFFFF;
    V = _mm512_maskz_min_ps(all, V, _mm512_maskz_shuffle_f32x4(all, V, V, _MM_SHUFFLE(1, 0, 3, 2)));
    V = _mm512_maskz_min_ps(all, V, _mm512_maskz_shuffle_f32x4(all, V, V, _MM_SHUFFLE(2, 3, 0, 1)));
    V = _mm512_maskz_min_ps(all, V, _mm512_maskz_permute_ps(all, V, _MM_SHUFFLE(1, 0, 3, 2)));
    return _mm512_maskz_min_ps(all, V, _mm512_maskz_permute_ps(all, V, _MM_SHUFFLE(2, 3, 0, 1)));
}

[[gnu::target("avx512f")]] float FourthSmallest16(const float* Values)
{
    __m512 v = _mm512_loadu_ps(Values);
    const __m512 none = _mm512_set1_ps(std::numeric_limits<float>::infinity());
    for (int i = 0; i < 3; ++i) {
        const __mmask16 at = _mm512_cmpeq_ps_mask(v, LeastOf16(v));
        v = _mm512_mask_mov_ps(v, static_cast<__mmask16>(at & -at), none);
    }
    return _mm512_cvtss_f32(LeastOf16(v));
}
#endif

#if defined(__SSE2__) && defined(__GNUC__)
// The first block of sixteen rows from K on (before Last) where the new column's entry D
// needs a look (not at or above the row's minimum or bound, or the row's minimum was the
// column's slot): its start, and in Hit which rows (0 and the first row of no whole block
// when there is none).
[[gnu::target("avx512f")]] int NextColumnHit512(const float* D, const float* MinValues,
                                                const float* Bounds, const int* MinTargets,
                                                int Slot, int K, int Last, unsigned& Hit)
{
    const __m512i slot = _mm512_set1_epi32(Slot);
    for (; K + 16 <= Last; K += 16) {
        const __m512 d = _mm512_loadu_ps(D + K);
        const __mmask16 hit = _mm512_cmp_ps_mask(d, _mm512_loadu_ps(MinValues + K), _CMP_NGE_UQ) |
                              _mm512_cmp_ps_mask(d, _mm512_loadu_ps(Bounds + K), _CMP_NGE_UQ) |
                              _mm512_cmpeq_epi32_mask(_mm512_loadu_si512(MinTargets + K), slot);
        if (hit != 0) {
            Hit = hit;
            return K;
        }
    }
    Hit = 0;
    return K;
}
#endif

#if defined(__SSE2__) && defined(__GNUC__)
// The first block of sixteen from E on with an entry below Worst: its start, and in Below
// which of its entries are (0 and the first entry of no whole block when there is none).
[[gnu::target("avx512f")]] int NextBelow512(const float* Values, int E, int Count, float Worst,
                                            unsigned& Below)
{
    const __m512 bound = _mm512_set1_ps(Worst);
    for (; E + 16 <= Count; E += 16) {
        const __mmask16 below = _mm512_cmp_ps_mask(_mm512_loadu_ps(Values + E), bound, _CMP_LT_OQ);
        if (below != 0) {
            Below = below;
            return E;
        }
    }
    Below = 0;
    return E;
}
#endif

int FirstSmallest(const float* Values, int Count, float& Lowest, bool& Unordered)
{
    int i = 0;
    float lowest = VornNoDistance;
    bool unordered = false;
#if defined(__SSE2__) && defined(__GNUC__)
    if (Count >= 64 && ProcessorHasAVX512())
        lowest = Lowest512(Values, Count, i, unordered);
    else
#endif
#if defined(__SSE2__)
    {
        // minps keeps its second operand when the first is NaN, so NaN never gets in.
        __m128 m0 = _mm_set1_ps(VornNoDistance);
        __m128 m1 = m0;
        __m128 nan = _mm_setzero_ps();
        for (; i + 8 <= Count; i += 8) {
            const __m128 v0 = _mm_loadu_ps(Values + i);
            const __m128 v1 = _mm_loadu_ps(Values + i + 4);
            m0 = _mm_min_ps(v0, m0);
            m1 = _mm_min_ps(v1, m1);
            nan = _mm_or_ps(nan, _mm_cmpunord_ps(v0, v1));
        }
        __m128 m = _mm_min_ps(m0, m1);
        m = _mm_min_ps(m, _mm_shuffle_ps(m, m, _MM_SHUFFLE(1, 0, 3, 2)));
        m = _mm_min_ps(m, _mm_shuffle_ps(m, m, _MM_SHUFFLE(2, 3, 0, 1)));
        lowest = _mm_cvtss_f32(m);
        unordered = _mm_movemask_ps(nan) != 0;
    }
#endif
    for (; i < Count; ++i) {
        if (Values[i] < lowest)
            lowest = Values[i];
        unordered |= Values[i] != Values[i];
    }
    Unordered = unordered;
    Lowest = lowest;
    if (!(lowest < VornNoDistance)) {
        Lowest = VornNoDistance;
        return -1;
    }
    i = 0;
#if defined(__SSE2__)
    const __m128 target = _mm_set1_ps(lowest);
    for (; i + 4 <= Count; i += 4) {
        const int hits = _mm_movemask_ps(_mm_cmpeq_ps(_mm_loadu_ps(Values + i), target));
        if (hits != 0)
            return i + __builtin_ctz(static_cast<unsigned>(hits));
    }
#endif
    for (; i < Count; ++i)
        if (Values[i] == lowest)
            return i;
    return -1;
}

// The entry a pass over a row ends on when it takes every entry that is not greater than or
// equal to the minimum so far, starting from the no-distance mark (a smaller entry or NaN
// takes the minimum, an equal one does not); −1 when it takes none. Value gets the minimum.
// Without NaN that is the first smallest entry below the mark; a row with NaN is walked.
int RowMinimum(const float* Values, int Count, float& Value, bool& Unordered)
{
    bool unordered = false;
    const int first = FirstSmallest(Values, Count, Value, unordered);
    Unordered = unordered;
    if (!unordered)
        return first;
    float minValue = VornNoDistance;
    int minEntry = -1;
    for (int e = 0; e < Count; ++e) {
        if (!(Values[e] >= minValue)) {
            minValue = Values[e];
            minEntry = e;
        }
    }
    Value = minValue;
    return minEntry;
}

int RowMinimum(const float* Values, int Count, float& Value)
{
    bool unordered;
    return RowMinimum(Values, Count, Value, unordered);
}

// Ward's increase for each pair of the merged node (parts a, b) with another node: the sum
// of the squared distances of the joined node's members to its centre, in child order and
// in Double, rounded to a Single, less the two nodes' own sums. After P the joined node is
// a, b, then the other node's members (A B F S); before P, the other's members first
// (F S A B). S counts only where Two is set; adding 0 in its place changes no sum, which
// is never −0. Two pairs at a time.
template <bool After>
void WardFold(const float* A, const float* B, const float* F, const float* S,
              const std::int32_t* Two, const double* Sums, double SumC, int Pairs, float* Result)
{
    int i = 0;
#if defined(__SSE2__)
    const __m128d sumC = _mm_set1_pd(SumC);
    for (; i + 2 <= Pairs; i += 2) {
        auto load = [i](const float* V) {
            // Two floats through an integer load: no double is read from float storage.
            return _mm_cvtps_pd(
                _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(V + i))));
        };
        const __m128d a = load(A);
        const __m128d b = load(B);
        const __m128d f = load(F);
        const __m128d s = load(S);
        const __m128i mask32 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(Two + i));
        const __m128d second = _mm_castsi128_pd(_mm_unpacklo_epi32(mask32, mask32));
        const __m128d ss = _mm_and_pd(_mm_mul_pd(s, s), second);
        __m128d sum;
        if constexpr (After) {
            sum = _mm_add_pd(
                _mm_add_pd(_mm_add_pd(_mm_mul_pd(a, a), _mm_mul_pd(b, b)), _mm_mul_pd(f, f)), ss);
        } else {
            sum = _mm_add_pd(_mm_add_pd(_mm_add_pd(_mm_mul_pd(f, f), ss), _mm_mul_pd(a, a)),
                             _mm_mul_pd(b, b));
        }
        const __m128d joined = _mm_cvtps_pd(_mm_cvtpd_ps(sum));
        const __m128d parts = _mm_add_pd(sumC, _mm_loadu_pd(Sums + i));
        const __m128 result = _mm_cvtpd_ps(_mm_sub_pd(joined, parts));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(Result + i), _mm_castps_si128(result));
    }
#endif
    auto square = [](float D) {
        const double d = D;
        return d * d;
    };
    for (; i < Pairs; ++i) {
        const double s = Two[i] != 0 ? square(S[i]) : 0.0;
        double sum = 0;
        if constexpr (After) {
            sum += square(A[i]);
            sum += square(B[i]);
            sum += square(F[i]);
            sum += s;
        } else {
            sum += square(F[i]);
            sum += s;
            sum += square(A[i]);
            sum += square(B[i]);
        }
        const float joined = static_cast<float>(sum);
        Result[i] = static_cast<float>(static_cast<double>(joined) - (SumC + Sums[i]));
    }
}

} // namespace

void THierarchicalClustering::TMergeRun::Fill()
{
    TClusterProvider* provider = FOwner.FProvider;
    const int n = FOwner.FCount;
    FSlots = n;
    if (!FNearest)
        FTriangle = NewLargeBlock<float>(
            static_cast<std::size_t>(n) * static_cast<std::size_t>(n - 1) / 2 + 1);
    FLive.resize(static_cast<std::size_t>(n));
    FMinValue.assign(static_cast<std::size_t>(n), VornNoDistance);
    FMinTarget.assign(static_cast<std::size_t>(n), -1);
    FDirty.assign(static_cast<std::size_t>(n), 0);
    FWard = FOwner.FLinkage == lmWard;
    if (FWard) {
        FSums.assign(static_cast<std::size_t>(n), 0.0); // leaves have no children
        FMeans = provider->CentresAreMeans();
        FWardLanes =
            FMeans && FNearest && ProcessorHasAVX512() ? provider->EuclideanDimensions() : 0;
        FUnclear.resize(static_cast<std::size_t>(n));
        const std::size_t nodes = static_cast<std::size_t>(n);
        if (FWardLanes != 0) {
            // The pairs' centres are made in registers: only the picked pairs need room.
            for (std::vector<float>* v : {&FLower, &FUpper, &FPickValues})
                v->resize(nodes);
            FPick.resize(nodes);
            FPickFirst.resize(nodes);
            FPickSecond.resize(nodes);
            FPickSums.resize(nodes);
        } else {
            // Records as NewData makes them; the pointers stay put for the whole run.
            FJoinedCentres.assign(nodes, TClusterPoint{});
            FJoinedRecords.resize(nodes);
            for (int i = 0; i < n; ++i)
                FJoinedRecords[i] = &FJoinedCentres[i];
            FOwnFirst.assign(nodes, 0.0f);
            FOwnSecond.assign(nodes, 0.0f);
            FSecondCentres.resize(nodes);
            FSecondDistances.resize(nodes);
            if (FNearest)
                FRowCentres.resize(nodes);
        }
        if (!FMeans) {
            // Joined nodes for the provider's own centres.
            FJoined = std::make_unique<TJoinedNode[]>(nodes);
            FJoinedNodes.resize(nodes);
            FRowJoined.resize(nodes);
            FJoinedSums.resize(nodes);
            for (int i = 0; i < n; ++i) {
                TCluster& node = FJoined[static_cast<std::size_t>(i)].Node;
                node.SetCapacity(4); // two parts and at most two members of the other node
                node.SetData(FJoinedRecords[i]);
                FJoinedNodes[i] = &node;
            }
            FFirstNode.assign(FRoot->List(), FRoot->List() + n);
            FSecondNode.assign(nodes, nullptr);
        }
    }
    // A merge's working space at its largest, once.
    FDistances.resize(static_cast<std::size_t>(n));
    FWardBefore.resize(FWard ? static_cast<std::size_t>(n) : 0);
    const std::size_t nodes = static_cast<std::size_t>(n);
    FSeconds.resize(nodes);
    FSecondAt.resize(nodes);
    FTwo.resize(nodes);
    FFromA.resize(nodes);
    FFromB.resize(nodes);
    FGathered.resize(nodes);
    for (std::vector<float>* v : {&FA0, &FB0, &FA1, &FB1})
        v->assign(nodes, 0.0f);
    FOwn.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        FOwn[i] = provider->PointData(i);
    FFirst = FOwn;
    FSecond.assign(static_cast<std::size_t>(n), nullptr);
    float* const triangle = FTriangle.get();
    for (int i = 0; i < n; ++i)
        FLive[i] = i;
    // Rows are independent: with a provider that allows it, they fill on several threads.
    const bool parallel = provider->ConcurrentDistances() && n > 512;
    if (FNearest) {
        // Only the minima and the candidates stay; each thread measures its rows into a row
        // of its own.
        FKeep = FOwner.FLinkage != lmNone;
        if (FOwner.FLinkage == lmSingle) {
            FSquares = provider->SquaredOrder();
            FRoots = FSquares != sqNone &&
                     provider->EuclideanDimensions() == (FSquares == sqSpatial ? 3 : 2);
            FLeft.resize(nodes);
            FRight.resize(nodes);
            FUnclear.resize(nodes);
        }
        FStamp.assign(static_cast<std::size_t>(n), 0);
        FCandidates.resize(static_cast<std::size_t>(n));
        FBound.assign(static_cast<std::size_t>(n), -std::numeric_limits<float>::infinity());
        FStamps = 0;
#pragma omp parallel if (parallel)
        {
            std::vector<float> row(static_cast<std::size_t>(n));
#pragma omp for schedule(dynamic, 16)
            for (int i = 0; i < n; ++i) {
                const int entries = n - i - 1;
                provider->PointDistances(
                    FOwn[i], {FOwn.data() + i + 1, static_cast<std::size_t>(entries)}, row.data());
                float minValue;
                int minEntry;
                if (FKeep) {
                    minEntry = MinimumAndKeep(i, row.data(), entries, minValue);
                } else {
                    bool unordered;
                    minEntry = RowMinimum(row.data(), entries, minValue, unordered);
                }
                FMinValue[i] = minValue;
                FMinTarget[i] = minEntry < 0 ? -1 : i + 1 + minEntry;
            }
        }
        return;
    }
#pragma omp parallel for schedule(dynamic, 16) if (parallel)
    for (int i = 0; i < n - 1; ++i) {
        float* const row = triangle + (RowBase(i) + static_cast<std::size_t>(i) + 1);
        const int entries = n - i - 1;
        provider->PointDistances(FOwn[i], {FOwn.data() + i + 1, static_cast<std::size_t>(entries)},
                                 row);
        float minValue;
        const int minEntry = RowMinimum(row, entries, minValue);
        FMinValue[i] = minValue;
        FMinTarget[i] = minEntry < 0 ? -1 : i + 1 + minEntry;
    }
}

namespace {

// One linkage distance accumulated over the member pairs in visiting order, with the same
// comparisons and the same Single sum as ClusterDistance.
template <TLinkageMethod Linkage> class TLinkageSum {
public:
    void Add(float D)
    {
        if constexpr (Linkage == lmSingle) {
            if (!(D >= FValue))
                FValue = D;
        } else if constexpr (Linkage == lmComplete) {
            if (D > FValue)
                FValue = D;
        } else {
            FValue += D; // a Single sum, rounded after every addition
        }
    }
    float Result(double Pairs) const
    {
        if constexpr (Linkage == lmAverage)
            return static_cast<float>(FValue / Pairs);
        return FValue;
    }
    static constexpr float Start = Linkage == lmComplete ? VornMinPositiveSingle
                                   : Linkage == lmSingle ? VornNoDistance
                                                         : 0.0f;

private:
    float FValue = Start;
};

// The linkage of the merged node (parts a, b) with node j from the distances of j's first
// member to a and b (A0, B0) and, where Two[j] is set (all bits), of its second (A1, B1).
// Pairs in ClusterDistance's order: after P, a's pairs first (A0 A1 B0 B1); before P,
// member by member (A0 B0 A1 B1). Four nodes at a time, without branches: whether a node has
// one member or two follows no pattern, and neither do the comparisons.
template <TLinkageMethod Linkage, bool After>
void Fold(const float* A0, const float* A1, const float* B0, const float* B1,
          const std::int32_t* Two, int Nodes, double Parts, float* Distances)
{
    int j = 0;
#if defined(__SSE2__)
    const __m128 all = _mm_castsi128_ps(_mm_set1_epi32(-1));
    const __m128d one = _mm_set1_pd(Parts);
    const __m128d two = _mm_set1_pd(2 * Parts);
    for (; j + 4 <= Nodes; j += 4) {
        const __m128 second =
            _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(Two + j)));
        __m128 value = _mm_set1_ps(TLinkageSum<Linkage>::Start);
        auto add = [&value](__m128 D, __m128 Valid) {
            __m128 take;
            if constexpr (Linkage == lmSingle) {
                take = _mm_and_ps(_mm_cmpnge_ps(D, value), Valid); // !(D >= value)
            } else if constexpr (Linkage == lmComplete) {
                take = _mm_and_ps(_mm_cmpgt_ps(D, value), Valid);
            } else {
                take = Valid;
                D = _mm_add_ps(value, D);
            }
            value = _mm_or_ps(_mm_and_ps(take, D), _mm_andnot_ps(take, value));
        };
        const __m128 a0 = _mm_loadu_ps(A0 + j);
        const __m128 a1 = _mm_loadu_ps(A1 + j);
        const __m128 b0 = _mm_loadu_ps(B0 + j);
        const __m128 b1 = _mm_loadu_ps(B1 + j);
        if constexpr (After) {
            add(a0, all);
            add(a1, second);
            add(b0, all);
            add(b1, second);
        } else {
            add(a0, all);
            add(b0, all);
            add(a1, second);
            add(b1, second);
        }
        if constexpr (Linkage == lmAverage) {
            // The Single sum over the pairs, divided in Double.
            const __m128i wide = _mm_castps_si128(second);
            const __m128d low = _mm_castsi128_pd(_mm_unpacklo_epi32(wide, wide));
            const __m128d high = _mm_castsi128_pd(_mm_unpackhi_epi32(wide, wide));
            const __m128d pairsLow = _mm_or_pd(_mm_and_pd(low, two), _mm_andnot_pd(low, one));
            const __m128d pairsHigh = _mm_or_pd(_mm_and_pd(high, two), _mm_andnot_pd(high, one));
            const __m128 resultLow = _mm_cvtpd_ps(_mm_div_pd(_mm_cvtps_pd(value), pairsLow));
            const __m128 resultHigh =
                _mm_cvtpd_ps(_mm_div_pd(_mm_cvtps_pd(_mm_movehl_ps(value, value)), pairsHigh));
            value = _mm_movelh_ps(resultLow, resultHigh);
        }
        _mm_storeu_ps(Distances + j, value);
    }
#endif
    for (; j < Nodes; ++j) {
        const bool second = Two[j] != 0;
        TLinkageSum<Linkage> sum;
        sum.Add(A0[j]);
        if (After && second)
            sum.Add(A1[j]);
        sum.Add(B0[j]);
        if (!After && second)
            sum.Add(A1[j]);
        if (second)
            sum.Add(B1[j]);
        Distances[j] = sum.Result(second ? 2 * Parts : Parts);
    }
}

void Fold(bool After, TLinkageMethod Linkage, const float* A0, const float* A1, const float* B0,
          const float* B1, const std::int32_t* Two, int Nodes, double Parts, float* Distances)
{
    switch (Linkage) {
    case lmSingle:
        (After ? Fold<lmSingle, true> : Fold<lmSingle, false>)(A0, A1, B0, B1, Two, Nodes, Parts,
                                                               Distances);
        break;
    case lmComplete:
        (After ? Fold<lmComplete, true> : Fold<lmComplete, false>)(A0, A1, B0, B1, Two, Nodes,
                                                                   Parts, Distances);
        break;
    default:
        (After ? Fold<lmAverage, true> : Fold<lmAverage, false>)(A0, A1, B0, B1, Two, Nodes, Parts,
                                                                 Distances);
        break;
    }
}

// A leaf (first) with node j: the point distance A0 where j is a leaf too, else the linkage
// over the leaf's two pairs with j's parts (A0, A1).
template <TLinkageMethod Linkage>
void FoldLeaf(const float* A0, const float* A1, const std::int32_t* Two, int Nodes,
              float* Distances)
{
    for (int j = 0; j < Nodes; ++j) {
        TLinkageSum<Linkage> sum;
        sum.Add(A0[j]);
        sum.Add(A1[j]);
        Distances[j] = Two[j] != 0 ? sum.Result(2) : A0[j];
    }
}

void FoldLeaf(TLinkageMethod Linkage, const float* A0, const float* A1, const std::int32_t* Two,
              int Nodes, float* Distances)
{
    switch (Linkage) {
    case lmSingle:
        FoldLeaf<lmSingle>(A0, A1, Two, Nodes, Distances);
        break;
    case lmComplete:
        FoldLeaf<lmComplete>(A0, A1, Two, Nodes, Distances);
        break;
    default:
        FoldLeaf<lmAverage>(A0, A1, Two, Nodes, Distances);
        break;
    }
}

} // namespace

namespace {

// The nodes j < Count whose Second[j] is set: Two[j] := all bits for them, 0 for the others,
// and each one's record is appended to Seconds with AtBase + j in At (and, where Centres is
// given, Centres[j] in SecondCentres); returns how many. The lists may be written up to seven
// entries beyond the count, never beyond Count.
template <bool WithCentres>
std::size_t GatherSecondsPlain(const PClusterPoint* Second, std::size_t Count, int AtBase,
                               const PClusterPoint* Centres, PClusterPoint* Seconds, int* At,
                               PClusterPoint* SecondCentres, std::int32_t* Two, std::size_t J = 0,
                               std::size_t Found = 0)
{
    for (; J < Count; ++J) {
        const bool merged = Second[J] != nullptr;
        Seconds[Found] = Second[J];
        if constexpr (WithCentres)
            SecondCentres[Found] = Centres[J];
        At[Found] = AtBase + static_cast<int>(J);
        Found += merged;
        Two[J] = -static_cast<std::int32_t>(merged);
    }
    return Found;
}

#if defined(__SSE2__) && defined(__GNUC__)
// Eight nodes a step: the set records (and their places, and centres) packed in registers
// and stored whole; a packing store straight to memory is slow on some processors.
template <bool WithCentres>
[[gnu::target("avx512f,avx512vl")]] std::size_t
GatherSeconds512(const PClusterPoint* Second, std::size_t Count, int AtBase,
                 const PClusterPoint* Centres, PClusterPoint* Seconds, int* At,
                 PClusterPoint* SecondCentres, std::int32_t* Two)
{
    std::size_t j = 0;
    std::size_t found = 0;
    const __m256i step = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i all = _mm256_set1_epi32(-1);
    for (; j + 8 <= Count; j += 8) {
        const __m512i records = _mm512_loadu_si512(Second + j);
        const __mmask8 set = _mm512_test_epi64_mask(records, records);
        _mm512_storeu_si512(Seconds + found, _mm512_maskz_compress_epi64(set, records));
        if constexpr (WithCentres) {
            const __m512i centres = _mm512_loadu_si512(Centres + j);
            _mm512_storeu_si512(SecondCentres + found, _mm512_maskz_compress_epi64(set, centres));
        }
        const __m256i places =
            _mm256_add_epi32(_mm256_set1_epi32(AtBase + static_cast<int>(j)), step);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(At + found),
                            _mm256_maskz_compress_epi32(set, places));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(Two + j), _mm256_maskz_mov_epi32(set, all));
        found += static_cast<std::size_t>(__builtin_popcount(set));
    }
    return GatherSecondsPlain<WithCentres>(Second, Count, AtBase, Centres, Seconds, At,
                                           SecondCentres, Two, j, found);
}
#endif

template <bool WithCentres>
std::size_t GatherSeconds(const PClusterPoint* Second, std::size_t Count, int AtBase,
                          const PClusterPoint* Centres, PClusterPoint* Seconds, int* At,
                          PClusterPoint* SecondCentres, std::int32_t* Two)
{
#if defined(__SSE2__) && defined(__GNUC__)
    if (ProcessorHasAVX512())
        return GatherSeconds512<WithCentres>(Second, Count, AtBase, Centres, Seconds, At,
                                             SecondCentres, Two);
#endif
    return GatherSecondsPlain<WithCentres>(Second, Count, AtBase, Centres, Seconds, At,
                                           SecondCentres, Two);
}

} // namespace

std::size_t THierarchicalClustering::TMergeRun::CollectSeconds(int First, int Last)
{
    if (Last <= First)
        return 0;
    return GatherSeconds<false>(FSecond.data() + First, static_cast<std::size_t>(Last - First), 0,
                                nullptr, FSeconds.data(), FSecondAt.data(), nullptr, FTwo.data());
}

void THierarchicalClustering::TMergeRun::SpreadSeconds(std::size_t Count)
{
    const int* at = FSecondAt.data();
    for (std::size_t i = 0; i < Count; ++i) {
        FA1[at[i]] = FFromA[i];
        FB1[at[i]] = FFromB[i];
    }
}

namespace {

// Below this many distances a batch is not worth spreading over threads: a merge's batches
// are short, and waking the threads for each of them costs more than it saves until the
// rows are tens of thousands long.
constexpr std::size_t ParallelBatch = 65536;
constexpr std::size_t Chunk = 4096;

} // namespace

template <class F> void THierarchicalClustering::TMergeRun::Batched(std::size_t Count, F&& Measure)
{
    if (Count < ParallelBatch || !FOwner.FProvider->ConcurrentDistances()) {
        Measure(0, Count);
        return;
    }
    const long long chunks = static_cast<long long>((Count + Chunk - 1) / Chunk);
#pragma omp parallel for schedule(static)
    for (long long c = 0; c < chunks; ++c) {
        const std::size_t first = static_cast<std::size_t>(c) * Chunk;
        Measure(first, Count - first < Chunk ? Count - first : Chunk);
    }
}

void THierarchicalClustering::TMergeRun::From(PClusterPoint A, const PClusterPoint* B,
                                              std::size_t Count, float* Result)
{
    TClusterProvider* provider = FOwner.FProvider;
    Batched(Count, [&](std::size_t First, std::size_t N) {
        provider->PointDistances(A, {B + First, N}, Result + First);
    });
}

void THierarchicalClustering::TMergeRun::To(const PClusterPoint* A, std::size_t Count,
                                            PClusterPoint B, float* Result)
{
    TClusterProvider* provider = FOwner.FProvider;
    Batched(Count, [&](std::size_t First, std::size_t N) {
        provider->PointDistancesTo({A + First, N}, B, Result + First);
    });
}

void THierarchicalClustering::TMergeRun::MeasureAfter(TCluster* C, int P)
{
    if (FWard) {
        MeasureWard(C, P); // both sides at once
        return;
    }
    const int last = static_cast<int>(FLive.size());
    const int nodes = last - P - 1;
    if (nodes <= 0)
        return;
    const TLinkageMethod linkage = FOwner.FLinkage;
    if (linkage == lmNone) {
        From(C->Data(), FOwn.data() + P + 1, static_cast<std::size_t>(nodes), FDistances.data());
        return;
    }
    MeasureParts(C->Clusters(0)->Data(), C->Clusters(1)->Data(), P);
}

namespace {

// Squared coordinate distances order two pairs only where they lie this far apart (relative:
// each is within a few roundings of its exact value) and in the range where a double holds
// them so (no underflow below, a distance under the no-distance mark above).
constexpr double SquaresApart = 1 + 0x1p-20;
constexpr double SquaresLow = 0x1p-100;
constexpr double SquaresHigh = 0x1p+120;

template <bool Spatial> inline double Squares(const TClusterPoint* A, const TClusterPoint* B)
{
    const double dx = A->X - B->X;
    const double dy = A->Y - B->Y;
    double q = dx * dx + dy * dy;
    if constexpr (Spatial) {
        const double dz = A->Z - B->Z;
        q += dz * dz;
    }
    return q;
}

// The single linkage of the node with parts A and B (B null for a leaf) and each of Count
// nodes (first member F[j], second S[j] or null) from the pairs' squares. The closest pair by
// its squares is the pair of the smallest distance; with Roots (the plain Euclidean distance)
// that distance is the square's root rounded to a Single where no rounding boundary is near,
// Result[j]; else Left[j], Right[j] := the pair's records, the part first unless Before, for
// the provider to measure. The nodes where the squares cannot tell (two pairs too close to
// call, a square out of range or not finite, a root near a boundary) are listed in Unclear.
struct TClosestPairs {
    PClusterPoint A;
    PClusterPoint B;
    const PClusterPoint* F;
    const PClusterPoint* S;
    int Count;
    bool Before;
    PClusterPoint* Left;
    PClusterPoint* Right;
    float* Result;
    int* Unclear;
};

// From node J on, the unclear ones listed from Found on; returns their count.
template <bool Spatial, bool Roots>
std::size_t ClosestPairsPlain(const TClosestPairs& C, int J = 0, std::size_t Found = 0)
{
    constexpr double largest = std::numeric_limits<double>::max();
    constexpr double none = std::numeric_limits<double>::infinity();
    const PClusterPoint A = C.A;
    const PClusterPoint B = C.B;
    std::size_t unclear = Found;
    for (int j = J; j < C.Count; ++j) {
        // Without branches on the comparisons: which pair is closest follows no pattern.
        const PClusterPoint f = C.F[j];
        const PClusterPoint s = C.S[j];
        const bool two = s != nullptr;
        const PClusterPoint t = two ? s : f;
        const double af = Squares<Spatial>(A, f);
        const double bf = B != nullptr ? Squares<Spatial>(B, f) : none;
        const double as = two ? Squares<Spatial>(A, t) : none;
        const double bs = two && B != nullptr ? Squares<Spatial>(B, t) : none;
        const bool odd = !(af <= largest) || (B != nullptr && !(bf <= largest)) ||
                         (two && !(as <= largest)) || (two && B != nullptr && !(bs <= largest));
        const double firstLeast = af < bf ? af : bf;
        const double firstMost = af < bf ? bf : af;
        const double secondLeast = as < bs ? as : bs;
        const double secondMost = as < bs ? bs : as;
        const double least = firstLeast < secondLeast ? firstLeast : secondLeast;
        const double runnerUp0 = firstLeast < secondLeast ? secondLeast : firstLeast;
        const double runnerUp1 = firstMost < secondMost ? firstMost : secondMost;
        const double runnerUp = runnerUp0 < runnerUp1 ? runnerUp0 : runnerUp1;
        const double band = least * SquaresApart;
        bool apartOrEqual = runnerUp > band;
        if constexpr (Roots) {
            const double third = runnerUp0 < runnerUp1 ? runnerUp1 : runnerUp0;
            const double most = firstMost < secondMost ? secondMost : firstMost;
            auto ok = [least, band](double V) { return V == least || V > band; };
            apartOrEqual = ok(runnerUp) && ok(third) && ok(most);
        }
        bool clear = !odd && apartOrEqual && runnerUp >= SquaresLow && least < SquaresHigh;
        if constexpr (Roots) {
            const double root = std::sqrt(least);
            clear = clear && kernels::detail::RoundsAlike(root);
            C.Result[j] = static_cast<float>(root);
        } else {
            const bool bySecond = secondLeast < firstLeast;
            const PClusterPoint member = bySecond ? s : f;
            const PClusterPoint part = (bySecond ? bs < as : bf < af) ? B : A;
            C.Left[j] = C.Before ? member : part;
            C.Right[j] = C.Before ? part : member;
        }
        C.Unclear[unclear] = j;
        unclear += !clear;
    }
    return unclear;
}

#if defined(__SSE2__) && defined(__GNUC__)
template <bool Spatial>
[[gnu::target("avx512f,avx512vl")]] inline __m512d SquaresLanes(__m512d X, __m512d Y, __m512d Z,
                                                                __m512d PX, __m512d PY, __m512d PZ)
{
    const __m512d dx = _mm512_sub_pd(PX, X);
    const __m512d dy = _mm512_sub_pd(PY, Y);
    __m512d q = _mm512_add_pd(_mm512_mul_pd(dx, dx), _mm512_mul_pd(dy, dy));
    if constexpr (Spatial) {
        const __m512d dz = _mm512_sub_pd(PZ, Z);
        q = _mm512_add_pd(q, _mm512_mul_pd(dz, dz));
    }
    return q;
}

// The lanes outside the normal range or NaN: never at most the largest double.
[[gnu::target("avx512f,avx512vl")]] inline __mmask8 OddLanes(__m512d Q)
{
    return _mm512_cmp_pd_mask(Q, _mm512_set1_pd(std::numeric_limits<double>::max()), _CMP_NLE_UQ);
}

// The lanes whose root rounds to a Single as every value within 2^-41 of it does (the test of
// the Euclidean kernels, eight lanes at once): a normal float's range, and the 29 bits below
// the float mantissa more than 2^12 away from the halfway point 2^28.
[[gnu::target("avx512f,avx512vl")]] inline __mmask8 RoundsAlikeLanes(__m512d Root)
{
    const __m512i bits = _mm512_castpd_si512(Root);
    const __m512i exponent = _mm512_sub_epi64(
        _mm512_and_si512(_mm512_maskz_srli_epi64(0xFF, bits, 52), _mm512_set1_epi64(0x7FF)),
        _mm512_set1_epi64(1023 - 126));
    constexpr long long margin = 1 << 12;
    constexpr long long half = 1 << 28;
    const __m512i below = _mm512_sub_epi64(_mm512_and_si512(bits, _mm512_set1_epi64(2 * half - 1)),
                                           _mm512_set1_epi64(half - margin));
    return _mm512_cmplt_epu64_mask(exponent, _mm512_set1_epi64(254)) &
           _mm512_cmpgt_epu64_mask(below, _mm512_set1_epi64(2 * margin));
}

// The lanes of V equal to Least or above Band.
[[gnu::target("avx512f,avx512vl")]] inline __mmask8 EqualOrAbove(__m512d V, __m512d Least,
                                                                 __m512d Band)
{
    return static_cast<__mmask8>(_mm512_cmp_pd_mask(V, Least, _CMP_EQ_OQ) |
                                 _mm512_cmp_pd_mask(V, Band, _CMP_GT_OQ));
}

// Four records' two doubles from Offset (X and Y, or Z and the index) in the halves of four
// 128-bit lanes: records I, J, K, L.
[[gnu::target("avx2,avx512f,avx512vl")]] inline __m512d
FourPairs(const PClusterPoint* P, int I, int J, int K, int L, std::size_t Offset)
{
    auto at = [P, Offset](int R) { return reinterpret_cast<const double*>(P[R]) + Offset; };
    const __m256d low =
        _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(at(I))), _mm_loadu_pd(at(J)), 1);
    const __m256d high =
        _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(at(K))), _mm_loadu_pd(at(L)), 1);
    return _mm512_maskz_insertf64x4(0xFF, _mm512_castpd256_pd512(low), high, 1);
}

// X, Y and (Spatial) Z of the eight records at P, each record's X and Y in one 16-byte load:
// records 0 2 4 6 and 1 3 5 7 side by side, so that the unpacks give them in order.
template <bool Spatial>
[[gnu::target("avx2,avx512f,avx512vl")]] inline void LoadLanes(const PClusterPoint* P, __m512d& X,
                                                               __m512d& Y, __m512d& Z)
{
    const __m512d even = FourPairs(P, 0, 2, 4, 6, 0);
    const __m512d odd = FourPairs(P, 1, 3, 5, 7, 0);
    X = _mm512_maskz_unpacklo_pd(0xFF, even, odd);
    Y = _mm512_maskz_unpackhi_pd(0xFF, even, odd);
    if constexpr (Spatial)
        Z = _mm512_maskz_unpacklo_pd(0xFF, FourPairs(P, 0, 2, 4, 6, 2),
                                     FourPairs(P, 1, 3, 5, 7, 2));
    else
        Z = _mm512_setzero_pd();
}

// Eight nodes a step, the four squares compared in lanes, the unclear nodes packed.
template <bool Spatial, bool Roots>
[[gnu::target("avx2,avx512f,avx512vl")]] std::size_t ClosestPairs512(const TClosestPairs& C)
{
    const __m512d none = _mm512_set1_pd(std::numeric_limits<double>::infinity());
    const __m512d apart = _mm512_set1_pd(SquaresApart);
    const __m512d low = _mm512_set1_pd(SquaresLow);
    const __m512d high = _mm512_set1_pd(SquaresHigh);
    const bool hasB = C.B != nullptr;
    const PClusterPoint a = C.A;
    const PClusterPoint b = hasB ? C.B : a;
    const __m512d ax = _mm512_set1_pd(a->X), ay = _mm512_set1_pd(a->Y), az = _mm512_set1_pd(a->Z);
    const __m512d bx = _mm512_set1_pd(b->X), by = _mm512_set1_pd(b->Y), bz = _mm512_set1_pd(b->Z);
    const __m512i pa = _mm512_set1_epi64(reinterpret_cast<long long>(a));
    const __m512i pb = _mm512_set1_epi64(reinterpret_cast<long long>(b));
    const __m256i step = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    std::size_t unclear = 0;
    int j = 0;
    for (; j + 8 <= C.Count; j += 8) {
        const __m512i f = _mm512_loadu_si512(C.F + j);
        const __m512i s = _mm512_loadu_si512(C.S + j);
        const __mmask8 two = _mm512_test_epi64_mask(s, s);
        // A leaf's missing second member reads its first in its place.
        alignas(64) PClusterPoint seconds[8];
        _mm512_store_si512(seconds, _mm512_mask_mov_epi64(f, two, s));
        __m512d fx, fy, fz, sx, sy, sz;
        LoadLanes<Spatial>(C.F + j, fx, fy, fz);
        LoadLanes<Spatial>(seconds, sx, sy, sz);
        const __m512d af = SquaresLanes<Spatial>(fx, fy, fz, ax, ay, az);
        __m512d bf = SquaresLanes<Spatial>(fx, fy, fz, bx, by, bz);
        __m512d as = SquaresLanes<Spatial>(sx, sy, sz, ax, ay, az);
        __m512d bs = SquaresLanes<Spatial>(sx, sy, sz, bx, by, bz);
        __mmask8 unusual = OddLanes(af) | (OddLanes(as) & two);
        if (hasB)
            unusual |= OddLanes(bf) | (OddLanes(bs) & two);
        bf = hasB ? bf : none;
        as = _mm512_mask_mov_pd(none, two, as);
        bs = hasB ? _mm512_mask_mov_pd(none, two, bs) : none;
        const __m512d firstLeast = _mm512_maskz_min_pd(0xFF, af, bf);
        const __m512d firstMost = _mm512_maskz_max_pd(0xFF, af, bf);
        const __m512d secondLeast = _mm512_maskz_min_pd(0xFF, as, bs);
        const __m512d secondMost = _mm512_maskz_max_pd(0xFF, as, bs);
        const __m512d least = _mm512_maskz_min_pd(0xFF, firstLeast, secondLeast);
        const __m512d runnerUp =
            _mm512_maskz_min_pd(0xFF, _mm512_maskz_max_pd(0xFF, firstLeast, secondLeast),
                                _mm512_maskz_min_pd(0xFF, firstMost, secondMost));
        const __m512d band = _mm512_mul_pd(least, apart);
        __mmask8 apartOrEqual = _mm512_cmp_pd_mask(runnerUp, band, _CMP_GT_OQ);
        if constexpr (Roots) {
            // Squares equal to the least (the same double) round to the least's root: the
            // third and the largest must then be equal or apart too.
            const __m512d third =
                _mm512_maskz_max_pd(0xFF, _mm512_maskz_max_pd(0xFF, firstLeast, secondLeast),
                                    _mm512_maskz_min_pd(0xFF, firstMost, secondMost));
            const __m512d most = _mm512_maskz_max_pd(0xFF, firstMost, secondMost);
            apartOrEqual = EqualOrAbove(runnerUp, least, band) & EqualOrAbove(third, least, band) &
                           EqualOrAbove(most, least, band);
        }
        __mmask8 clear = static_cast<__mmask8>(~unusual & apartOrEqual &
                                               _mm512_cmp_pd_mask(runnerUp, low, _CMP_GE_OQ) &
                                               _mm512_cmp_pd_mask(least, high, _CMP_LT_OQ));
        if constexpr (Roots) {
            const __m512d root = _mm512_maskz_sqrt_pd(0xFF, least);
            _mm256_storeu_ps(C.Result + j, _mm512_maskz_cvtpd_ps(0xFF, root));
            clear &= RoundsAlikeLanes(root);
        } else {
            const __mmask8 bySecond = _mm512_cmp_pd_mask(secondLeast, firstLeast, _CMP_LT_OQ);
            const __mmask8 partB = (bySecond & _mm512_cmp_pd_mask(bs, as, _CMP_LT_OQ)) |
                                   (~bySecond & _mm512_cmp_pd_mask(bf, af, _CMP_LT_OQ));
            const __m512i member = _mm512_mask_mov_epi64(f, bySecond, s);
            const __m512i part = _mm512_mask_mov_epi64(pa, partB, pb);
            _mm512_storeu_si512(C.Left + j, C.Before ? member : part);
            _mm512_storeu_si512(C.Right + j, C.Before ? part : member);
        }
        const __mmask8 notClear = static_cast<__mmask8>(~clear);
        if (notClear != 0) {
            const __m256i places = _mm256_add_epi32(_mm256_set1_epi32(j), step);
            _mm256_mask_compressstoreu_epi32(C.Unclear + unclear, notClear, places);
            unclear += static_cast<std::size_t>(__builtin_popcount(notClear));
        }
    }
    return ClosestPairsPlain<Spatial, Roots>(C, j, unclear);
}
#endif

template <bool Spatial, bool Roots> std::size_t ClosestPairs(const TClosestPairs& C)
{
#if defined(__SSE2__) && defined(__GNUC__)
    if (ProcessorHasAVX512())
        return ClosestPairs512<Spatial, Roots>(C);
#endif
    return ClosestPairsPlain<Spatial, Roots>(C);
}

} // namespace

void THierarchicalClustering::TMergeRun::MeasureSingle(PClusterPoint A, PClusterPoint B, int From,
                                                       int Count, bool Before)
{
    // The distances grow with the squares, so the closest pair's distance is the smallest
    // of the node's pairs: with no NaN among them, what the linkage's fold gives.
    const PClusterPoint* first = FFirst.data() + From;
    const PClusterPoint* second = FSecond.data() + From;
    float* distances = FDistances.data();
    const TClosestPairs pairs{A,
                              B,
                              first,
                              second,
                              Count,
                              Before,
                              FLeft.data(),
                              FRight.data(),
                              distances,
                              FUnclear.data()};
    const bool spatial = FSquares == sqSpatial;
    const std::size_t unclear =
        spatial ? (FRoots ? ClosestPairs<true, true>(pairs) : ClosestPairs<true, false>(pairs))
                : (FRoots ? ClosestPairs<false, true>(pairs) : ClosestPairs<false, false>(pairs));
    TClusterProvider* provider = FOwner.FProvider;
    if (!FRoots)
        Batched(static_cast<std::size_t>(Count), [&](std::size_t First, std::size_t N) {
            provider->PointDistancePairs({pairs.Left + First, N}, {pairs.Right + First, N},
                                         distances + First);
        });
    // The rest in full, pair by pair in the fold's order; for the plain Euclidean distance a
    // pair's root is its distance where no rounding boundary is near (most of these pairs are
    // ties on a grid), else the provider measures it.
    const bool roots = FRoots;
    auto measure = [provider, roots, spatial](PClusterPoint P, PClusterPoint Q) {
        if (roots) {
            const double root = std::sqrt(spatial ? Squares<true>(P, Q) : Squares<false>(P, Q));
            if (kernels::detail::RoundsAlike(root))
                return static_cast<float>(root);
        }
        return provider->PointDistance(P, Q);
    };
    for (std::size_t u = 0; u < unclear; ++u) {
        const int j = FUnclear[u];
        const PClusterPoint f = first[j];
        const PClusterPoint s = second[j];
        TLinkageSum<lmSingle> sum;
        if (B == nullptr) {
            if (s == nullptr) {
                distances[j] = measure(A, f);
                continue;
            }
            sum.Add(measure(A, f));
            sum.Add(measure(A, s));
        } else if (!Before) {
            sum.Add(measure(A, f));
            if (s != nullptr)
                sum.Add(measure(A, s));
            sum.Add(measure(B, f));
            if (s != nullptr)
                sum.Add(measure(B, s));
        } else {
            sum.Add(measure(f, A));
            sum.Add(measure(f, B));
            if (s != nullptr) {
                sum.Add(measure(s, A));
                sum.Add(measure(s, B));
            }
        }
        distances[j] = sum.Result(1);
    }
}

void THierarchicalClustering::TMergeRun::MeasureParts(PClusterPoint a, PClusterPoint b, int P)
{
    // The node's members are its two parts; each pairs with every member of node j.
    const int last = static_cast<int>(FLive.size());
    const int nodes = last - P - 1;
    if (nodes <= 0)
        return;
    if (FSquares != sqNone) {
        MeasureSingle(a, b, P + 1, nodes, false);
        return;
    }
    const TLinkageMethod linkage = FOwner.FLinkage;
    const PClusterPoint* firsts = FFirst.data() + P + 1;
    From(a, firsts, static_cast<std::size_t>(nodes), FA0.data());
    From(b, firsts, static_cast<std::size_t>(nodes), FB0.data());
    const std::size_t seconds = CollectSeconds(P + 1, last);
    From(a, FSeconds.data(), seconds, FFromA.data());
    From(b, FSeconds.data(), seconds, FFromB.data());
    SpreadSeconds(seconds);
    Fold(true, linkage, FA0.data(), FA1.data(), FB0.data(), FB1.data(), FTwo.data(), nodes, 2,
         FDistances.data());
}

void THierarchicalClustering::TMergeRun::MeasureRow(int K)
{
    const int last = static_cast<int>(FLive.size());
    const int nodes = last - K - 1;
    if (nodes <= 0)
        return;
    if (FWard) {
        MeasureWardRow(K);
        return;
    }
    const TLinkageMethod linkage = FOwner.FLinkage;
    if (linkage == lmNone) {
        From(FOwn[K], FOwn.data() + K + 1, static_cast<std::size_t>(nodes), FDistances.data());
        return;
    }
    if (FSecond[K] != nullptr) {
        MeasureParts(FFirst[K], FSecond[K], K);
        return;
    }
    // A leaf takes part with its own record: with a leaf that is the point distance, with a
    // merged node the linkage over its two parts.
    const PClusterPoint x = FFirst[K];
    if (FSquares != sqNone) {
        MeasureSingle(x, nullptr, K + 1, nodes, false);
        return;
    }
    From(x, FFirst.data() + K + 1, static_cast<std::size_t>(nodes), FA0.data());
    const std::size_t seconds = CollectSeconds(K + 1, last);
    From(x, FSeconds.data(), seconds, FFromA.data());
    const int* at = FSecondAt.data();
    for (std::size_t i = 0; i < seconds; ++i)
        FA1[at[i]] = FFromA[i];
    FoldLeaf(linkage, FA0.data(), FA1.data(), FTwo.data(), nodes, FDistances.data());
}

void THierarchicalClustering::TMergeRun::MeasureWardRow(int K)
{
    // As MeasureWard's side after P, for node K whether leaf or merged: the joined node is
    // K's members, then node j's. Two leaves measure their point distance: the pair's
    // "centre" is then the other leaf's own record, so the first batch gives it.
    TClusterProvider* provider = FOwner.FProvider;
    const int live = static_cast<int>(FLive.size());
    const std::size_t after = static_cast<std::size_t>(live - K - 1);
    const bool merged = FSecond[K] != nullptr;
    if (FWardLanes != 0) {
        // The same joined node as a merge's pair after it: K's parts (or K), then j's members.
        MeasureWardLanesAfter(FFirst[K], FSecond[K], K);
        return;
    }
    const int m = 1 + merged;
    const PClusterPoint* first = FFirst.data();
    const PClusterPoint* second = FSecond.data();
    const TClusterPoint none{-0.0, -0.0, -0.0, -1};
    const TClusterPoint* const xa = first[K];
    const TClusterPoint* const xb = merged ? second[K] : &none;
    const double xX = (0.0 + xa->X) + xb->X;
    const double xY = (0.0 + xa->Y) + xb->Y;
    const double xZ = (0.0 + xa->Z) + xb->Z;
    PClusterPoint* centres = FRowCentres.data();
    TCluster** joinedNodes = FRowJoined.data();
    TChildSums* joinedSums = FJoinedSums.data();
    std::size_t joins = 0;
    for (std::size_t e = 0; e < after; ++e) {
        const int j = K + 1 + static_cast<int>(e);
        const bool two = FSecond[j] != nullptr;
        if (!merged && !two) {
            centres[e] = first[j];
            continue;
        }
        const TClusterPoint* f = first[j];
        const TClusterPoint* s = two ? second[j] : &none;
        const TChildSums sum{(xX + f->X) + s->X, (xY + f->Y) + s->Y, (xZ + f->Z) + s->Z};
        centres[e] = FJoinedRecords[e];
        if (FMeans) {
            SetMean(FJoinedCentres[e], sum, m + 1 + two);
            continue;
        }
        TCluster* joined = FJoinedNodes[e];
        TCluster** slots = joined->List();
        slots[0] = FFirstNode[K];
        slots[1] = FSecondNode[K];
        slots[m] = FFirstNode[j];
        slots[m + 1] = FSecondNode[j];
        joined->SetCount(m + 1 + two);
        joinedNodes[joins] = joined;
        joinedSums[joins++] = sum;
    }
    if (joins > 0)
        provider->CalcCenters({joinedNodes, joins}, joinedSums);

    From(first[K], centres, after, FFromA.data());
    if (merged)
        From(second[K], centres, after, FFromB.data());
    float* ownFirst = FOwnFirst.data();
    float* ownSecond = FOwnSecond.data();
    provider->PointDistancePairs({first + K + 1, after}, {centres, after}, ownFirst);
    std::int32_t* two = FTwo.data();
    PClusterPoint* seconds = FSeconds.data();
    PClusterPoint* secondCentres = FSecondCentres.data();
    int* at = FSecondAt.data();
    const std::size_t pairs =
        GatherSeconds<true>(second + K + 1, after, 0, centres, seconds, at, secondCentres, two);
    float* secondDistances = FSecondDistances.data();
    provider->PointDistancePairs({seconds, pairs}, {secondCentres, pairs}, secondDistances);
    for (std::size_t s = 0; s < pairs; ++s)
        ownSecond[at[s]] = secondDistances[s];

    auto square = [](float D) {
        const double d = D;
        return d * d;
    };
    const double sumX = FSums[K];
    const float* fromA = FFromA.data();
    const float* fromB = FFromB.data();
    const double* sums = FSums.data() + K + 1;
    float* result = FDistances.data();
    for (std::size_t e = 0; e < after; ++e) {
        if (!merged && two[e] == 0) {
            result[e] = fromA[e];
            continue;
        }
        double sum = 0;
        sum += square(fromA[e]);
        if (merged)
            sum += square(fromB[e]);
        sum += square(ownFirst[e]);
        if (two[e] != 0)
            sum += square(ownSecond[e]);
        const float joinedSum = static_cast<float>(sum);
        result[e] = static_cast<float>(static_cast<double>(joinedSum) - (sumX + sums[e]));
    }
}

void THierarchicalClustering::TMergeRun::MeasureBefore(TCluster* C, int P)
{
    if (FWard) {
        FDistances.swap(FWardBefore); // measured with the nodes after P
        return;
    }
    if (P == 0)
        return;
    const TLinkageMethod linkage = FOwner.FLinkage;
    if (linkage == lmNone) {
        To(FOwn.data(), static_cast<std::size_t>(P), C->Data(), FDistances.data());
        return;
    }
    // Each member of node k (outer) pairs with the merged node's two parts (inner).
    const PClusterPoint a = C->Clusters(0)->Data();
    const PClusterPoint b = C->Clusters(1)->Data();
    if (FSquares != sqNone) {
        MeasureSingle(a, b, 0, P, true);
        return;
    }
    const std::size_t nodes = static_cast<std::size_t>(P);
    To(FFirst.data(), nodes, a, FA0.data());
    To(FFirst.data(), nodes, b, FB0.data());
    const std::size_t seconds = CollectSeconds(0, P);
    To(FSeconds.data(), seconds, a, FFromA.data());
    To(FSeconds.data(), seconds, b, FFromB.data());
    SpreadSeconds(seconds);
    Fold(false, linkage, FA0.data(), FA1.data(), FB0.data(), FB1.data(), FTwo.data(), P, C->Count(),
         FDistances.data());
}

void THierarchicalClustering::TMergeRun::MeasureWard(TCluster* C, int P)
{
    if (FWardLanes != 0) {
        MeasureWardLanes(C, P);
        return;
    }
    // Every pair's joined centre first, in the order the pairs are taken (the nodes after P
    // with C first, then those before P with C second); then each part of C to all of them
    // in two long batches, each other node's members to their own; the sums are folded in
    // each joined node's child order.
    TClusterProvider* provider = FOwner.FProvider;
    const int live = static_cast<int>(FLive.size());
    const int nodes = live - 1;
    const std::size_t after = static_cast<std::size_t>(live - P - 1);
    TCluster* const* parts = C->List();
    TCluster* const* firstNodes = FFirstNode.data();
    TCluster* const* secondNodes = FSecondNode.data();
    // Pair i is the node after P at P + 1 + i, or for i ≥ after the node before P at i − after.
    // No branch on whether that node is a leaf: the order of leaves and merged nodes follows
    // no pattern.
    // Each joined node's coordinate sums go with it to the provider's batch of centres, made
    // here from the members' records as the base would make them: from 0 in child order, in
    // Double. A node without a second member adds −0, which changes no sum. A provider with a
    // centre of its own walks the children, which are set as ever.
    const PClusterPoint* first = FFirst.data();
    const PClusterPoint* second = FSecond.data();
    const TClusterPoint none{-0.0, -0.0, -0.0, -1};
    const TClusterPoint* const pa = parts[0]->Data();
    const TClusterPoint* const pb = parts[1]->Data();
    const double abX = (0.0 + pa->X) + pb->X;
    const double abY = (0.0 + pa->Y) + pb->Y;
    const double abZ = (0.0 + pa->Z) + pb->Z;
    TCluster* const* joinedNodes = FJoinedNodes.data();
    TChildSums* sums = FJoinedSums.data();
    int e = 0;
    TClusterPoint* means = FJoinedCentres.data();
    const bool divide = FMeans;
    for (int j = P + 1; j < live; ++j, ++e) {
        const bool two = second[j] != nullptr;
        const TClusterPoint* f = first[j];
        const TClusterPoint* s = two ? second[j] : &none;
        const TChildSums sum{(abX + f->X) + s->X, (abY + f->Y) + s->Y, (abZ + f->Z) + s->Z};
        if (divide) {
            SetMean(means[e], sum, 3 + two);
            continue;
        }
        TCluster* joined = joinedNodes[e];
        TCluster** slots = joined->List();
        slots[0] = parts[0];
        slots[1] = parts[1];
        slots[2] = firstNodes[j];
        slots[3] = secondNodes[j];
        joined->SetCount(3 + two);
        sums[e] = sum;
    }
    for (int k = 0; k < P; ++k, ++e) {
        const bool two = second[k] != nullptr;
        const int m = 1 + two;
        const TClusterPoint* f = first[k];
        const TClusterPoint* s = two ? second[k] : &none;
        const TChildSums sum{(((0.0 + f->X) + s->X) + pa->X) + pb->X,
                             (((0.0 + f->Y) + s->Y) + pa->Y) + pb->Y,
                             (((0.0 + f->Z) + s->Z) + pa->Z) + pb->Z};
        if (divide) {
            SetMean(means[e], sum, m + 2);
            continue;
        }
        TCluster* joined = joinedNodes[e];
        TCluster** slots = joined->List();
        slots[0] = firstNodes[k];
        slots[1] = secondNodes[k];
        slots[m] = parts[0];
        slots[m + 1] = parts[1];
        joined->SetCount(m + 2);
        sums[e] = sum;
    }
    const std::size_t count = static_cast<std::size_t>(nodes);
    if (!divide)
        provider->CalcCenters({joinedNodes, count}, sums);

    const PClusterPoint* centres = FJoinedRecords.data();
    From(parts[0]->Data(), centres, count, FFromA.data());
    From(parts[1]->Data(), centres, count, FFromB.data());
    // Each other node's members to its own joined centre, pair by pair: the first members
    // (those after P, then those before, as the centres lie), then the second ones gathered
    // with their centres.
    float* ownFirst = FOwnFirst.data();
    float* ownSecond = FOwnSecond.data();
    provider->PointDistancePairs({first + P + 1, after}, {centres, after}, ownFirst);
    provider->PointDistancePairs({first, static_cast<std::size_t>(P)},
                                 {centres + after, count - after}, ownFirst + after);
    std::int32_t* two = FTwo.data();
    PClusterPoint* seconds = FSeconds.data();
    PClusterPoint* secondCentres = FSecondCentres.data();
    int* at = FSecondAt.data();
    std::size_t pairs =
        GatherSeconds<true>(second + P + 1, after, 0, centres, seconds, at, secondCentres, two);
    pairs += GatherSeconds<true>(second, static_cast<std::size_t>(P), static_cast<int>(after),
                                 centres + after, seconds + pairs, at + pairs,
                                 secondCentres + pairs, two + after);
    float* secondDistances = FSecondDistances.data();
    provider->PointDistancePairs({seconds, pairs}, {secondCentres, pairs}, secondDistances);
    for (std::size_t s = 0; s < pairs; ++s)
        ownSecond[at[s]] = secondDistances[s];

    // Ward's increase: the joined sum rounded to a Single, less the parts' sums.
    const double sumC = FSums[P];
    WardFold<true>(FFromA.data(), FFromB.data(), ownFirst, ownSecond, two, FSums.data() + P + 1,
                   sumC, static_cast<int>(after), FDistances.data());
    WardFold<false>(FFromA.data() + after, FFromB.data() + after, ownFirst + after,
                    ownSecond + after, two + after, FSums.data(), sumC, P, FWardBefore.data());
}

namespace {

#if defined(__SSE2__) && defined(__GNUC__)
// The Euclidean distances of eight records (X, Y, Z) to eight centres as Singles; Clear gets
// the lanes whose root rounds as every value near it does (the others are measured again).
template <bool Spatial>
[[gnu::target("avx2,avx512f,avx512vl")]] inline __m512d
DistanceLanes(__m512d X, __m512d Y, __m512d Z, __m512d CX, __m512d CY, __m512d CZ, __mmask8& Clear,
              __m512d& Least, __m512d& Total, __mmask8 Counted = 0xFF)
{
    // RoundsAlikeLanes without its range test: the smallest square (Least) and the sum of
    // the squares (Total, NaN or infinite with any of them) are tested once for all roots.
    // Only the Counted lanes take part.
    const __m512d q = SquaresLanes<Spatial>(CX, CY, CZ, X, Y, Z);
    Least = _mm512_mask_min_pd(Least, Counted, Least, q);
    Total = _mm512_mask_add_pd(Total, Counted, Total, q);
    const __m512d root = _mm512_maskz_sqrt_pd(0xFF, q);
    constexpr long long margin = 1 << 12;
    constexpr long long half = 1 << 28;
    const __m512i below = _mm512_sub_epi64(
        _mm512_and_si512(_mm512_castpd_si512(root), _mm512_set1_epi64(2 * half - 1)),
        _mm512_set1_epi64(half - margin));
    Clear &= static_cast<__mmask8>(_mm512_cmpgt_epu64_mask(below, _mm512_set1_epi64(2 * margin)) |
                                   ~Counted);
    // The Single, back in Double (exactly): its square is exact too.
    return _mm512_maskz_cvtps_pd(0xFF, _mm512_maskz_cvtpd_ps(0xFF, root));
}

// The lanes whose roots all lie in a normal Single's range, from the smallest square and the
// sum of the squares (at least the largest).
[[gnu::target("avx512f,avx512vl")]] inline __mmask8 InRangeLanes(__m512d Least, __m512d Total)
{
    return _mm512_cmp_pd_mask(Least, _mm512_set1_pd(0x1p-250), _CMP_GE_OQ) &
           _mm512_cmp_pd_mask(Total, _mm512_set1_pd(0x1p+250), _CMP_LT_OQ);
}

// The merged node's parts for Ward's lanes: A's and B's coordinates and (0 + A) + B of each.
struct TWardParts {
    __m512d AX, AY, AZ, BX, BY, BZ, ABX, ABY, ABZ;
};

// After: from 0, A then B (a leaf's missing part B −0); before, A and B are added last.
[[gnu::target("avx2,avx512f,avx512vl")]] inline TWardParts WardParts(PClusterPoint A,
                                                                     PClusterPoint B, bool Leaf)
{
    const double second[3] = {Leaf ? -0.0 : B->X, Leaf ? -0.0 : B->Y, Leaf ? -0.0 : B->Z};
    return {_mm512_set1_pd(A->X),
            _mm512_set1_pd(A->Y),
            _mm512_set1_pd(A->Z),
            _mm512_set1_pd(B->X),
            _mm512_set1_pd(B->Y),
            _mm512_set1_pd(B->Z),
            _mm512_set1_pd((0.0 + A->X) + second[0]),
            _mm512_set1_pd((0.0 + A->Y) + second[1]),
            _mm512_set1_pd((0.0 + A->Z) + second[2])};
}

// One step of eight nodes from J on for Ward's lanes (a short last step repeats its first
// node): the members' coordinates (a leaf's second member is its first), which lanes have a
// second member, the nodes' own sums, and the joined sums in child order (After: A B F S;
// else F S A B), a missing second member adding −0.
struct TWardStep {
    __m512d FX, FY, FZ, SX, SY, SZ, CX, CY, CZ, Sums;
    __mmask8 Two;
};

template <bool Spatial, bool After>
[[gnu::target("avx2,avx512f,avx512vl")]] inline TWardStep
WardStep(const TWardParts& P, const PClusterPoint* F, const PClusterPoint* S, const double* Sums,
         int J, int Count)
{
    const int lanes = Count - J < 8 ? Count - J : 8;
    const PClusterPoint* f8 = F + J;
    const PClusterPoint* s8 = S + J;
    const double* sums8 = Sums + J;
    alignas(64) PClusterPoint padF[8], padS[8];
    alignas(64) double padSums[8];
    if (lanes < 8) {
        for (int l = 0; l < 8; ++l) {
            padF[l] = F[J + (l < lanes ? l : 0)];
            padS[l] = S[J + (l < lanes ? l : 0)];
            padSums[l] = Sums[J + (l < lanes ? l : 0)];
        }
        f8 = padF;
        s8 = padS;
        sums8 = padSums;
    }
    // The records two steps on are fetched ahead: they lie scattered in memory.
    if (J + 24 <= Count)
        for (int l = 16; l < 24; ++l) {
            _mm_prefetch(reinterpret_cast<const char*>(F[J + l]), _MM_HINT_T0);
            if (S[J + l] != nullptr)
                _mm_prefetch(reinterpret_cast<const char*>(S[J + l]), _MM_HINT_T0);
        }
    TWardStep w;
    w.Sums = _mm512_loadu_pd(sums8);
    const __m512i f = _mm512_loadu_si512(f8);
    const __m512i s = _mm512_loadu_si512(s8);
    w.Two = _mm512_test_epi64_mask(s, s);
    LoadLanes<Spatial>(f8, w.FX, w.FY, w.FZ);
    if (w.Two != 0) {
        alignas(64) PClusterPoint seconds[8];
        _mm512_store_si512(seconds, _mm512_mask_mov_epi64(f, w.Two, s));
        LoadLanes<Spatial>(seconds, w.SX, w.SY, w.SZ);
    } else {
        w.SX = w.FX;
        w.SY = w.FY;
        w.SZ = w.FZ;
    }
    const __m512d minusZero = _mm512_set1_pd(-0.0);
    const __m512d zero = _mm512_setzero_pd();
    const __m512d tx = _mm512_mask_mov_pd(minusZero, w.Two, w.SX);
    const __m512d ty = _mm512_mask_mov_pd(minusZero, w.Two, w.SY);
    w.CZ = zero;
    if constexpr (After) {
        w.CX = _mm512_add_pd(_mm512_add_pd(P.ABX, w.FX), tx);
        w.CY = _mm512_add_pd(_mm512_add_pd(P.ABY, w.FY), ty);
        if constexpr (Spatial)
            w.CZ = _mm512_add_pd(_mm512_add_pd(P.ABZ, w.FZ),
                                 _mm512_mask_mov_pd(minusZero, w.Two, w.SZ));
    } else {
        w.CX =
            _mm512_add_pd(_mm512_add_pd(_mm512_add_pd(_mm512_add_pd(zero, w.FX), tx), P.AX), P.BX);
        w.CY =
            _mm512_add_pd(_mm512_add_pd(_mm512_add_pd(_mm512_add_pd(zero, w.FY), ty), P.AY), P.BY);
        if constexpr (Spatial)
            w.CZ = _mm512_add_pd(
                _mm512_add_pd(_mm512_add_pd(_mm512_add_pd(zero, w.FZ),
                                            _mm512_mask_mov_pd(minusZero, w.Two, w.SZ)),
                              P.AZ),
                P.BZ);
    }
    return w;
}

// The joined sums divided exactly as the base divides: x / 4 is x × 0.25 (the same number),
// three members a third; the division is left out of steps without a leaf.
template <bool Spatial>
[[gnu::target("avx2,avx512f,avx512vl")]] inline void WardCentres(TWardStep& W)
{
    const __m512d third = _mm512_set1_pd(3.0);
    const __m512d quarter = _mm512_set1_pd(0.25);
    if (W.Two == 0xFF) {
        W.CX = _mm512_mul_pd(W.CX, quarter);
        W.CY = _mm512_mul_pd(W.CY, quarter);
        if constexpr (Spatial)
            W.CZ = _mm512_mul_pd(W.CZ, quarter);
    } else {
        W.CX = _mm512_mask_mul_pd(_mm512_maskz_div_pd(0xFF, W.CX, third), W.Two, W.CX, quarter);
        W.CY = _mm512_mask_mul_pd(_mm512_maskz_div_pd(0xFF, W.CY, third), W.Two, W.CY, quarter);
        if constexpr (Spatial)
            W.CZ = _mm512_mask_mul_pd(_mm512_maskz_div_pd(0xFF, W.CZ, third), W.Two, W.CZ, quarter);
    }
}

// Ward's increase of the merged node (parts A, B) with each of Count nodes (members F[j] and
// S[j], S null for a leaf): the joined sums in child order (After: A B F S; else F S A B, a
// missing member adding −0), the centre as the base makes it (a quarter of the sums for four
// members, a third for three), the four members' distances to it, the sum of their squares
// in child order rounded to a Single, less the nodes' own sums. Lanes near a rounding
// boundary are listed in Unclear (how many it returns). Leaf: A is a leaf and B unused (only
// after it): the joined node is A, F, S, and with a leaf F the point distance.
template <bool Spatial, bool After, bool Leaf = false>
[[gnu::target("avx2,avx512f,avx512vl")]] std::size_t
WardLanes(PClusterPoint A, PClusterPoint B, const PClusterPoint* F, const PClusterPoint* S,
          const double* Sums, double SumC, int Count, float* Result, int* Unclear)
{
    static_assert(After || !Leaf);
    if constexpr (Leaf)
        B = A;
    const TWardParts parts = WardParts(A, B, Leaf);
    const __m512d ax = parts.AX, ay = parts.AY, az = parts.AZ;
    const __m512d bx = parts.BX, by = parts.BY, bz = parts.BZ;
    const __m512d zero = _mm512_setzero_pd();
    const __m512d third = _mm512_set1_pd(3.0);
    const __m512d sumC = _mm512_set1_pd(SumC);
    const __m256i step = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    std::size_t unclear = 0;
    for (int j = 0; j < Count; j += 8) {
        // The last step's missing lanes repeat its first node (not listed, not stored).
        const int lanes = Count - j < 8 ? Count - j : 8;
        alignas(32) float padOut[8];
        float* out8 = lanes < 8 ? padOut : Result + j;
        TWardStep w = WardStep<Spatial, After>(parts, F, S, Sums, j, Count);
        const __m512d fx = w.FX, fy = w.FY, fz = w.FZ, sx = w.SX, sy = w.SY, sz = w.SZ;
        const __mmask8 two = w.Two;
        // Late in a run most steps have no leaf, early most have no merged node: the
        // divisions and the second members' roots are left out where no lane needs them.
        if constexpr (Leaf) {
            // Three members, or two leaves: the "centre" is then F's own record, so that A's
            // distance to it is the point distance.
            if (two != 0) {
                w.CX = _mm512_mask_div_pd(fx, two, w.CX, third);
                w.CY = _mm512_mask_div_pd(fy, two, w.CY, third);
                if constexpr (Spatial)
                    w.CZ = _mm512_mask_div_pd(fz, two, w.CZ, third);
            } else {
                w.CX = fx;
                w.CY = fy;
                w.CZ = fz;
            }
        } else {
            WardCentres<Spatial>(w);
        }
        const __m512d cx = w.CX, cy = w.CY, cz = w.CZ;
        __mmask8 clear = 0xFF;
        __m512d least = _mm512_set1_pd(std::numeric_limits<double>::infinity());
        __m512d total = zero;
        const __m512d da = DistanceLanes<Spatial>(ax, ay, az, cx, cy, cz, clear, least, total);
        __m512d db = zero;
        if constexpr (!Leaf)
            db = DistanceLanes<Spatial>(bx, by, bz, cx, cy, cz, clear, least, total);
        // Two leaves: F is the centre, its distance 0 takes no part.
        const __m512d df =
            DistanceLanes<Spatial>(fx, fy, fz, cx, cy, cz, clear, least, total, Leaf ? two : 0xFF);
        __m512d ss = zero;
        if (two != 0) {
            const __m512d ds =
                DistanceLanes<Spatial>(sx, sy, sz, cx, cy, cz, clear, least, total, two);
            ss = _mm512_maskz_mul_pd(two, ds, ds);
        }
        clear &= InRangeLanes(least, total);
        __m512d sum;
        if constexpr (Leaf)
            sum = _mm512_add_pd(_mm512_add_pd(_mm512_mul_pd(da, da), _mm512_mul_pd(df, df)), ss);
        else if constexpr (After)
            sum = _mm512_add_pd(
                _mm512_add_pd(_mm512_add_pd(_mm512_mul_pd(da, da), _mm512_mul_pd(db, db)),
                              _mm512_mul_pd(df, df)),
                ss);
        else
            sum = _mm512_add_pd(
                _mm512_add_pd(_mm512_add_pd(_mm512_mul_pd(df, df), ss), _mm512_mul_pd(da, da)),
                _mm512_mul_pd(db, db));
        const __m512d joined = _mm512_maskz_cvtps_pd(0xFF, _mm512_maskz_cvtpd_ps(0xFF, sum));
        const __m512d own = _mm512_add_pd(sumC, w.Sums);
        __m512d value = _mm512_sub_pd(joined, own);
        if constexpr (Leaf)
            value = _mm512_mask_mov_pd(da, two, value);
        _mm256_storeu_ps(out8, _mm512_maskz_cvtpd_ps(0xFF, value));
        for (int l = 0; lanes < 8 && l < lanes; ++l)
            Result[j + l] = padOut[l];
        const __mmask8 notClear = static_cast<__mmask8>(~clear & ((1u << lanes) - 1));
        if (notClear != 0) {
            const __m256i places = _mm256_add_epi32(_mm256_set1_epi32(j), step);
            _mm256_mask_compressstoreu_epi32(Unclear + unclear, notClear, places);
            unclear += static_cast<std::size_t>(__builtin_popcount(notClear));
        }
    }
    return unclear;
}

// Bounds on WardLanes' values without its roots: each member's rounded root squared lies
// within a relative 2^-23 (and a little) of its square, the joined sum within 2^-22 of the
// sum of the squares, so the sum of the squares widened by 2^-21 each way, less the nodes'
// own sums and rounded as WardLanes rounds (every step monotone), gives Lower ≤ value ≤
// Upper. Lanes whose roots would leave a normal Single's range (or NaN) get −∞ and +∞.
// Returns the fourth smallest of the eight lanes' least upper bounds: at least four values
// lie at or below it.
template <bool Spatial, bool After>
[[gnu::target("avx2,avx512f,avx512vl")]] float
WardBoundLanes(PClusterPoint A, PClusterPoint B, const PClusterPoint* F, const PClusterPoint* S,
               const double* Sums, double SumC, int Count, float* Lower, float* Upper)
{
    const TWardParts parts = WardParts(A, B, false);
    const __m512d ax = parts.AX, ay = parts.AY, az = parts.AZ;
    const __m512d bx = parts.BX, by = parts.BY, bz = parts.BZ;
    const __m512d sumC = _mm512_set1_pd(SumC);
    const __m512d down = _mm512_set1_pd(1.0 - 0x1p-21);
    const __m512d up = _mm512_set1_pd(1.0 + 0x1p-21);
    const __m256 below = _mm256_set1_ps(-std::numeric_limits<float>::infinity());
    const __m256 above = _mm256_set1_ps(std::numeric_limits<float>::infinity());
    __m256 least8 = above;
    for (int j = 0; j < Count; j += 8) {
        const int lanes = Count - j < 8 ? Count - j : 8;
        TWardStep w = WardStep<Spatial, After>(parts, F, S, Sums, j, Count);
        WardCentres<Spatial>(w);
        const __m512d cx = w.CX, cy = w.CY, cz = w.CZ;
        const __mmask8 two = w.Two;
        const __m512d qa = SquaresLanes<Spatial>(cx, cy, cz, ax, ay, az);
        const __m512d qb = SquaresLanes<Spatial>(cx, cy, cz, bx, by, bz);
        const __m512d qf = SquaresLanes<Spatial>(cx, cy, cz, w.FX, w.FY, w.FZ);
        const __m512d qs =
            _mm512_maskz_mov_pd(two, SquaresLanes<Spatial>(cx, cy, cz, w.SX, w.SY, w.SZ));
        const __m512d three = _mm512_maskz_min_pd(0xFF, _mm512_maskz_min_pd(0xFF, qa, qb), qf);
        const __m512d least = _mm512_mask_min_pd(three, two, three, qs);
        const __m512d total = _mm512_add_pd(_mm512_add_pd(_mm512_add_pd(qa, qb), qf), qs);
        const __mmask8 range = InRangeLanes(least, total);
        const __m512d own = _mm512_add_pd(sumC, w.Sums);
        const __m256 lower =
            _mm512_mask_cvtpd_ps(below, range, _mm512_sub_pd(_mm512_mul_pd(total, down), own));
        const __m256 upper =
            _mm512_mask_cvtpd_ps(above, range, _mm512_sub_pd(_mm512_mul_pd(total, up), own));
        const __mmask8 out = static_cast<__mmask8>((1u << lanes) - 1);
        _mm256_mask_storeu_ps(Lower + j, out, lower);
        _mm256_mask_storeu_ps(Upper + j, out, upper);
        least8 = _mm256_mask_min_ps(least8, out, upper, least8); // NaN is passed over
    }
    alignas(32) float lanes[8];
    _mm256_store_ps(lanes, least8);
    std::nth_element(lanes, lanes + 3, lanes + 8);
    return lanes[3];
}

// The entries of Lower not above Bound, listed in Pick (how many it returns).
[[gnu::target("avx512f")]] int PickNotAbove512(const float* Lower, int Count, float Bound,
                                               int* Pick)
{
    const __m512 bound = _mm512_set1_ps(Bound);
    const __m512i step = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    int picked = 0;
    int e = 0;
    for (; e + 16 <= Count; e += 16) {
        const __mmask16 pick = _mm512_cmp_ps_mask(_mm512_loadu_ps(Lower + e), bound, _CMP_NGT_UQ);
        if (pick == 0)
            continue;
        _mm512_mask_compressstoreu_epi32(Pick + picked, pick,
                                         _mm512_add_epi32(_mm512_set1_epi32(e), step));
        picked += __builtin_popcount(pick);
    }
    for (; e < Count; ++e) {
        Pick[picked] = e;
        picked += !(Lower[e] > Bound);
    }
    return picked;
}

// The rows k whose entry could change their minimum or candidates: the lower bound below the
// minimum (or NaN on either side) or below the candidates' bound, or the minimum was the
// entry's slot. Listed in Pick (how many it returns).
[[gnu::target("avx512f")]] int PickChanging512(const float* Lower, const float* MinValues,
                                               const float* Bounds, const int* MinTargets, int Slot,
                                               int Count, int* Pick)
{
    const __m512i slot = _mm512_set1_epi32(Slot);
    const __m512i step = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    int picked = 0;
    int k = 0;
    for (; k + 16 <= Count; k += 16) {
        const __m512 lower = _mm512_loadu_ps(Lower + k);
        const __mmask16 pick =
            _mm512_cmp_ps_mask(lower, _mm512_loadu_ps(MinValues + k), _CMP_NGE_UQ) |
            _mm512_cmp_ps_mask(lower, _mm512_loadu_ps(Bounds + k), _CMP_NGE_UQ) |
            _mm512_cmpeq_epi32_mask(_mm512_loadu_si512(MinTargets + k), slot);
        if (pick == 0)
            continue;
        _mm512_mask_compressstoreu_epi32(Pick + picked, pick,
                                         _mm512_add_epi32(_mm512_set1_epi32(k), step));
        picked += __builtin_popcount(pick);
    }
    for (; k < Count; ++k) {
        Pick[picked] = k;
        picked += !(Lower[k] >= MinValues[k] && Lower[k] >= Bounds[k] && MinTargets[k] != Slot);
    }
    return picked;
}
#endif

} // namespace

float THierarchicalClustering::TMergeRun::WardPair(PClusterPoint A, PClusterPoint B,
                                                   PClusterPoint F, PClusterPoint S, double SumC,
                                                   double SumJ, bool After)
{
    TClusterProvider* provider = FOwner.FProvider;
    if (B == nullptr && S == nullptr)
        return provider->PointDistance(A, F); // two leaves
    TClusterPoint none{-0.0, -0.0, -0.0, -1};
    const TClusterPoint* s = S != nullptr ? S : &none;
    const bool leaf = B == nullptr;
    if (leaf)
        B = &none;
    const TChildSums sum = After ? TChildSums{(((0.0 + A->X) + B->X) + F->X) + s->X,
                                              (((0.0 + A->Y) + B->Y) + F->Y) + s->Y,
                                              (((0.0 + A->Z) + B->Z) + F->Z) + s->Z}
                                 : TChildSums{(((0.0 + F->X) + s->X) + A->X) + B->X,
                                              (((0.0 + F->Y) + s->Y) + A->Y) + B->Y,
                                              (((0.0 + F->Z) + s->Z) + A->Z) + B->Z};
    TClusterPoint centre{};
    SetMean(centre, sum, 2 + !leaf + (S != nullptr));
    auto square = [](float D) {
        const double d = D;
        return d * d;
    };
    const double a = square(provider->PointDistance(A, &centre));
    const double b = leaf ? 0.0 : square(provider->PointDistance(B, &centre));
    const double f = square(provider->PointDistance(F, &centre));
    const double t = S != nullptr ? square(provider->PointDistance(S, &centre)) : 0.0;
    double total = 0;
    if (After) {
        total += a;
        total += b;
        total += f;
        total += t;
    } else {
        total += f;
        total += t;
        total += a;
        total += b;
    }
    const float joined = static_cast<float>(total);
    return static_cast<float>(static_cast<double>(joined) - (SumC + SumJ));
}

void THierarchicalClustering::TMergeRun::MeasureWardLanesAfter(PClusterPoint A, PClusterPoint B,
                                                               int P)
{
#if defined(__SSE2__) && defined(__GNUC__)
    const int after = static_cast<int>(FLive.size()) - P - 1;
    const double sumC = FSums[P];
    const PClusterPoint* first = FFirst.data() + P + 1;
    const PClusterPoint* second = FSecond.data() + P + 1;
    const double* sums = FSums.data() + P + 1;
    if (B != nullptr && after >= BoundedPairs) {
        // The row keeps its minimum and Kept candidates: only the entries whose lower bound
        // is not above the Kept-th smallest upper bound can be among them (the others lie
        // above at least Kept entries' values).
        const float worst = WardBounds<true>(A, B, first, second, sums, sumC, after);
        const int picked = PickNotAbove512(FLower.data(), after, worst, FPick.data());
        // A row with NaN is walked entry by entry (what follows NaN takes the minimum): it
        // is measured in full.
        if (WardPicked<true>(A, B, first, second, sums, sumC, after, picked, FDistances.data()))
            return;
    }
    int* unclear = FUnclear.data();
    auto lanes =
        B == nullptr
            ? (FWardLanes == 3 ? WardLanes<true, true, true> : WardLanes<false, true, true>)
            : (FWardLanes == 3 ? WardLanes<true, true> : WardLanes<false, true>);
    const std::size_t count =
        lanes(A, B, first, second, sums, sumC, after, FDistances.data(), unclear);
    for (std::size_t u = 0; u < count; ++u) {
        const int e = unclear[u];
        FDistances[static_cast<std::size_t>(e)] =
            WardPair(A, B, first[e], second[e], sumC, sums[e], true);
    }
#else
    (void)A;
    (void)B;
    (void)P;
#endif
}

void THierarchicalClustering::TMergeRun::MeasureWardLanes(TCluster* C, int P)
{
    // The nodes after P into Distances, those before into WardBefore, as MeasureWard has them.
#if defined(__SSE2__) && defined(__GNUC__)
    const PClusterPoint a = C->Clusters(0)->Data();
    const PClusterPoint b = C->Clusters(1)->Data();
    MeasureWardLanesAfter(a, b, P);
    const double sumC = FSums[P];
    const PClusterPoint* first = FFirst.data();
    const PClusterPoint* second = FSecond.data();
    const double* sums = FSums.data();
    if (P >= BoundedPairs) {
        // Row k's entry for the merged node matters only where it could take the row's
        // minimum or a candidate, or replaces the entry that was the minimum; elsewhere its
        // lower bound shows it changes nothing.
        WardBounds<false>(a, b, first, second, sums, sumC, P);
        const int picked = PickChanging512(FLower.data(), FMinValue.data(), FBound.data(),
                                           FMinTarget.data(), FLive[P], P, FPick.data());
        // Each row takes only its own entry: NaN there needs nothing more.
        WardPicked<false>(a, b, first, second, sums, sumC, P, picked, FWardBefore.data());
        return;
    }
    int* unclear = FUnclear.data();
    const std::size_t count =
        (FWardLanes == 3 ? WardLanes<true, false>
                         : WardLanes<false, false>)(a, b, first, second, sums, sumC, P,
                                                    FWardBefore.data(), unclear);
    for (std::size_t u = 0; u < count; ++u) {
        const int k = unclear[u];
        FWardBefore[static_cast<std::size_t>(k)] =
            WardPair(a, b, first[k], second[k], sumC, sums[k], false);
    }
#else
    (void)C;
    (void)P;
#endif
}

#if defined(__SSE2__) && defined(__GNUC__)
template <bool After>
float THierarchicalClustering::TMergeRun::WardBounds(PClusterPoint A, PClusterPoint B,
                                                     const PClusterPoint* F, const PClusterPoint* S,
                                                     const double* Sums, double SumC, int Count)
{
    return (FWardLanes == 3 ? WardBoundLanes<true, After>
                            : WardBoundLanes<false, After>)(A, B, F, S, Sums, SumC, Count,
                                                            FLower.data(), FUpper.data());
}

template <bool After>
bool THierarchicalClustering::TMergeRun::WardPicked(PClusterPoint A, PClusterPoint B,
                                                    const PClusterPoint* F, const PClusterPoint* S,
                                                    const double* Sums, double SumC, int Count,
                                                    int Picked, float* Result)
{
    const int* pick = FPick.data();
    PClusterPoint* f = FPickFirst.data();
    PClusterPoint* s = FPickSecond.data();
    double* sums = FPickSums.data();
    for (int i = 0; i < Picked; ++i) {
        f[i] = F[pick[i]];
        s[i] = S[pick[i]];
        sums[i] = Sums[pick[i]];
    }
    float* values = FPickValues.data();
    int* unclear = FUnclear.data();
    const std::size_t count = (FWardLanes == 3 ? WardLanes<true, After>
                                               : WardLanes<false, After>)(A, B, f, s, sums, SumC,
                                                                          Picked, values, unclear);
    for (std::size_t u = 0; u < count; ++u) {
        const int i = unclear[u];
        values[i] = WardPair(A, B, f[i], s[i], SumC, sums[i], After);
    }
    std::fill(Result, Result + Count, VornNoDistance);
    bool ordered = true;
    for (int i = 0; i < Picked; ++i) {
        Result[pick[i]] = values[i];
        ordered &= values[i] == values[i];
    }
    return ordered;
}
#endif

void THierarchicalClustering::TMergeRun::Keep(int Position, const float* Values, int Count,
                                              bool Unordered)
{
    float worst = VornNoDistance;
    if (Unordered) {
        KeepBelow(Position, Values, 0, worst);
        FBound[static_cast<std::size_t>(Position)] = -std::numeric_limits<float>::infinity();
        return;
    }
#if defined(__SSE2__)
    // A first bound from the minima of eight lanes (the fourth smallest of them: at least
    // three entries lie below it, and seldom many), so that the pass below takes few.
    if (Count >= 64) {
        __m128 m0 = _mm_set1_ps(VornNoDistance);
        __m128 m1 = m0;
        for (int i = 0; i + 8 <= Count; i += 8) {
            m0 = _mm_min_ps(m0, _mm_loadu_ps(Values + i));
            m1 = _mm_min_ps(m1, _mm_loadu_ps(Values + i + 4));
        }
        float lanes[8];
        _mm_storeu_ps(lanes, m0);
        _mm_storeu_ps(lanes + 4, m1);
        std::nth_element(lanes, lanes + 3, lanes + 8);
        worst = std::min(lanes[3], VornNoDistance);
    }
#endif
    KeepBelow(Position, Values, Count, worst);
}

int THierarchicalClustering::TMergeRun::KeepBelow(int Position, const float* Values, int Count,
                                                  float Worst)
{
    TCandidates& c = FCandidates[static_cast<std::size_t>(FLive[Position])];
    const int* Slots = FLive.data() + Position + 1;
    // The Kept smallest in order of value, the earlier entry first on a tie; the bound is
    // the largest kept once all are taken (an entry left out is not below it).
    float value[Kept];
    int slot[Kept];
    int entry[Kept];
    int kept = 0;
    float worst = Worst;
    int e = 0;
    auto take = [&](int E) {
        const float v = Values[E];
        if (!(v < worst))
            return;
        int i = kept < Kept ? kept++ : Kept - 1;
        for (; i > 0 && v < value[i - 1]; --i) {
            value[i] = value[i - 1];
            slot[i] = slot[i - 1];
            entry[i] = entry[i - 1];
        }
        value[i] = v;
        slot[i] = Slots[E];
        entry[i] = E;
        if (kept == Kept)
            worst = value[Kept - 1];
    };
#if defined(__SSE2__) && defined(__GNUC__)
    // Soon almost no entry is below the worst kept: sixteen at a time are passed over.
    if (Count >= 64 && ProcessorHasAVX512())
        for (;;) {
            unsigned below = 0;
            e = NextBelow512(Values, e, Count, worst, below);
            if (below == 0)
                break;
            for (; below != 0; below &= below - 1)
                take(e + __builtin_ctz(below));
            e += 16;
        }
#endif
#if defined(__SSE2__)
    // Eight at a time likewise.
    for (; e + 8 <= Count; e += 8) {
        const __m128 bound = _mm_set1_ps(worst);
        const __m128 below = _mm_or_ps(_mm_cmplt_ps(_mm_loadu_ps(Values + e), bound),
                                       _mm_cmplt_ps(_mm_loadu_ps(Values + e + 4), bound));
        if (_mm_movemask_ps(below) == 0)
            continue;
        for (int i = e; i < e + 8; ++i)
            take(i);
    }
#endif
    for (; e < Count; ++e)
        take(e);
    FBound[static_cast<std::size_t>(Position)] = worst;
    for (int i = 0; i < Kept; ++i) {
        if (i < kept) {
            c.Value[i] = value[i];
            c.Slot[i] = slot[i];
            c.Stamp[i] = FStamp[static_cast<std::size_t>(slot[i])];
        } else {
            c.Value[i] = VornNoDistance;
            c.Slot[i] = 0;
            c.Stamp[i] = NoNode;
        }
    }
    return kept > 0 ? entry[0] : -1;
}

int THierarchicalClustering::TMergeRun::MinimumAndKeep(int Position, const float* Values, int Count,
                                                       float& Value)
{
#if defined(__SSE2__) && defined(__GNUC__)
    // One pass gives the row's smallest value, whether it holds NaN and sixteen lanes' minima;
    // the fourth smallest of these bounds the candidates' pass, whose first candidate is the
    // row's first smallest entry (every entry of the smallest value is below the bound when
    // any entry is; else a search for the value tells).
    if (Count >= 64 && ProcessorHasAVX512()) {
        float lanes[16];
        int i = 0;
        bool unordered = false;
        float lowest = Lowest512(Values, Count, i, unordered, lanes);
        for (; i < Count; ++i) {
            if (Values[i] < lowest)
                lowest = Values[i];
            unordered |= Values[i] != Values[i];
        }
        if (!unordered) {
            const int first = KeepBelow(Position, Values, Count,
                                        std::min(FourthSmallest16(lanes), VornNoDistance));
            if (first >= 0) {
                Value = Values[first];
                return first;
            }
            Value = VornNoDistance;
            if (!(lowest < VornNoDistance))
                return -1;
            Value = lowest;
            int e = 0;
            while (Values[e] != lowest)
                ++e;
            return e;
        }
    }
#endif
    bool unordered;
    const int first = RowMinimum(Values, Count, Value, unordered);
    Keep(Position, Values, Count, unordered);
    return first;
}

void THierarchicalClustering::TMergeRun::Insert(TCandidates& C, float D, int Target, float& Bound)
{
    // In place of a candidate that is no longer current, else of the largest; what leaves
    // lowers the bound to itself.
    const std::uint32_t* stamps = FStamp.data();
    int victim = -1;
    float largest = D;
    for (int i = 0; i < Kept; ++i) {
        if (stamps[C.Slot[i]] != C.Stamp[i]) {
            victim = i;
            largest = VornNoDistance;
            break;
        }
        if (C.Value[i] > largest) {
            largest = C.Value[i];
            victim = i;
        }
    }
    if (largest < Bound)
        Bound = largest;
    if (victim < 0)
        return; // D itself is the largest: it stays out, and the bound is now D
    C.Value[victim] = D;
    C.Slot[victim] = Target;
    C.Stamp[victim] = stamps[Target];
}

bool THierarchicalClustering::TMergeRun::Recall(int Position, float& Value, int& Target) const
{
    const TCandidates& c = FCandidates[static_cast<std::size_t>(FLive[Position])];
    const std::uint32_t* stamps = FStamp.data();
    float best = FBound[static_cast<std::size_t>(Position)]; // nothing is below −∞
    int bestSlot = -1;
    for (int i = 0; i < Kept; ++i) {
        if (stamps[c.Slot[i]] != c.Stamp[i])
            continue;
        const float v = c.Value[i];
        if (v < best) {
            best = v;
            bestSlot = c.Slot[i];
        } else if (v == best && bestSlot >= 0 && c.Slot[i] < bestSlot) {
            bestSlot = c.Slot[i];
        }
    }
    if (bestSlot < 0)
        return false;
    Value = best;
    Target = bestSlot;
    return true;
}

void THierarchicalClustering::TMergeRun::Rescan(int Position)
{
    if (FNearest) {
        FDirty[Position] = 0;
        if (FKeep && Recall(Position, FMinValue[Position], FMinTarget[Position]))
            return;
        MeasureRow(Position);
        const int entries = static_cast<int>(FLive.size()) - Position - 1;
        const int* slots = FLive.data() + Position + 1;
        float minValue;
        int minEntry;
        if (FKeep) {
            minEntry = MinimumAndKeep(Position, FDistances.data(), entries, minValue);
        } else {
            bool unordered;
            minEntry = RowMinimum(FDistances.data(), entries, minValue, unordered);
        }
        FMinValue[Position] = minValue;
        FMinTarget[Position] = minEntry < 0 ? -1 : slots[minEntry];
        return;
    }
    const float* const triangle = FTriangle.get();
    const std::size_t row = RowBase(FLive[Position]);
    const int* live = FLive.data() + Position + 1;
    const int entries = static_cast<int>(FLive.size()) - Position - 1;
    // The live entries in a row first, then one pass over them.
    float* gathered = FGathered.data();
    for (int e = 0; e < entries; ++e)
        gathered[e] = triangle[row + live[e]];
    float minValue;
    const int minEntry = RowMinimum(gathered, entries, minValue);
    FMinValue[Position] = minValue;
    FMinTarget[Position] = minEntry < 0 ? -1 : live[minEntry];
    FDirty[Position] = 0;
}

bool THierarchicalClustering::TMergeRun::Merge()
{
    // Closest pair from the cached row minima; the lowest row wins a tie, NaN never.
    float best;
    bool unordered;
    const int p = FirstSmallest(FMinValue.data(), static_cast<int>(FLive.size()), best, unordered);
    if (p < 0)
        return false;
    const int slotP = FLive[p];
    const int slotQ = FMinTarget[p];
    const int q = PositionOfSlot(slotQ);

    // The merged node takes A's position and slot; B leaves the root and lives under it.
    TClusterProvider* provider = FOwner.FProvider;
    TCluster* a = FRoot->Clusters(p);
    TCluster* b = FRoot->Clusters(q);
    auto merged = std::make_unique<TCluster>(true);
    merged->SetData(provider->NewData(nullptr));
    merged->SetCapacity(2); // the two children below go in without an allocation
    TCluster* c = merged.release();
    FRoot->SetItems(p, c);
    c->Add(a);
    c->Add(b);
    --FOwner.FCount;
    FRoot->Delete(q);
    provider->CalcCenter(c);

    if (FNearest) {
        FStamp[static_cast<std::size_t>(slotQ)] = DeadNode;
        FStamp[static_cast<std::size_t>(slotP)] = ++FStamps;
    }

    // Slot Q dies: rows above whose minimum it was must be rescanned.
    {
        const int* targets = FMinTarget.data();
        std::uint8_t* dirty = FDirty.data();
        for (int i = 0; i < q; ++i)
            dirty[i] = targets[i] == slotQ;
    }
    Erase(FLive, q);
    Erase(FMinValue, q);
    Erase(FMinTarget, q);
    Erase(FDirty, q);
    if (FKeep)
        Erase(FBound, q);
    // Only the records and nodes the linkage reads are kept in place (each erase moves the
    // positions after Q).
    if (FOwner.FLinkage == lmNone) {
        Erase(FOwn, q);
        FOwn[p] = c->Data();
    } else {
        Erase(FFirst, q);
        Erase(FSecond, q);
        FFirst[p] = a->Data();
        FSecond[p] = b->Data();
    }
    if (FWard) {
        Erase(FSums, q);
        FSums[p] = FOwner.SumOfSquares(c);
        if (!FMeans) {
            Erase(FFirstNode, q);
            Erase(FSecondNode, q);
            FFirstNode[p] = a;
            FSecondNode[p] = b;
        }
    }

    // Row P is refilled: the merged node comes first for the nodes after it.
    const int live = static_cast<int>(FLive.size());
    float* const triangle = FTriangle.get();
    {
        const std::size_t row = RowBase(slotP);
        MeasureAfter(c, p);
        const float* distances = FDistances.data();
        const int* slots = FLive.data() + p + 1;
        const int entries = live - p - 1;
        if (triangle != nullptr)
            for (int e = 0; e < entries; ++e)
                triangle[row + slots[e]] = distances[e];
        float rowMin;
        int rowEntry;
        if (FKeep) {
            rowEntry = MinimumAndKeep(p, distances, entries, rowMin);
        } else {
            bool unordered;
            rowEntry = RowMinimum(distances, entries, rowMin, unordered);
        }
        FMinValue[p] = rowMin;
        FMinTarget[p] = rowEntry < 0 ? -1 : slots[rowEntry];
        FDirty[p] = 0;
    }

    // Column P in the rows above it: the merged node comes second.
    MeasureBefore(c, p);
    {
        const float* distances = FDistances.data();
        const int* slots = FLive.data();
        float* minValues = FMinValue.data();
        int* minTargets = FMinTarget.data();
        std::uint8_t* dirty = FDirty.data();
        auto update = [&](int k) {
            const float d = distances[k];
            if (triangle != nullptr)
                triangle[RowBase(slots[k]) + slotP] = d;
            else if (FKeep)
                Offer(k, d, slotP);
            if (dirty[k])
                return;
            if (!(d >= minValues[k])) {
                minValues[k] = d;
                minTargets[k] = slotP;
            } else if (minTargets[k] == slotP) {
                dirty[k] = 1; // the minimum was overwritten by a larger value
            }
        };
        int k = 0;
#if defined(__SSE2__)
        if (triangle == nullptr) {
            // Without the triangle most rows need nothing: four at a time are passed over
            // unless one takes the new entry as its minimum or candidate, lost its minimum to
            // it, or met NaN (the bound is −∞ without candidates: never below it).
            const float* bounds = FKeep ? FBound.data() : FMinValue.data();
#if defined(__GNUC__)
            // Sixteen at a time where the processor has the lanes.
            if (ProcessorHasAVX512())
                for (;;) {
                    unsigned hit = 0;
                    k = NextColumnHit512(distances, minValues, bounds, minTargets, slotP, k, p,
                                         hit);
                    if (hit == 0)
                        break;
                    for (; hit != 0; hit &= hit - 1)
                        update(k + __builtin_ctz(hit));
                    k += 16;
                }
#endif
            const __m128i target = _mm_set1_epi32(slotP);
            for (; k + 4 <= p; k += 4) {
                const __m128 d = _mm_loadu_ps(distances + k);
                const __m128 hit =
                    _mm_or_ps(_mm_or_ps(_mm_cmpnge_ps(d, _mm_loadu_ps(minValues + k)),
                                        _mm_cmpnge_ps(d, _mm_loadu_ps(bounds + k))),
                              _mm_castsi128_ps(_mm_cmpeq_epi32(
                                  _mm_loadu_si128(reinterpret_cast<const __m128i*>(minTargets + k)),
                                  target)));
                if (_mm_movemask_ps(hit) == 0)
                    continue;
                for (int i = k; i < k + 4; ++i)
                    update(i);
            }
        }
#endif
        for (; k < p; ++k)
            update(k);
    }

    // Few rows are dirty: their flags are looked at sixteen at a time.
    int i = 0;
#if defined(__SSE2__)
    for (; i + 16 <= q; i += 16) {
        const __m128i flags = _mm_loadu_si128(reinterpret_cast<const __m128i*>(FDirty.data() + i));
        unsigned set =
            ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(flags, _mm_setzero_si128()))) &
            0xFFFFu;
        while (set != 0) {
            Rescan(i + __builtin_ctz(set));
            set &= set - 1;
        }
    }
#endif
    for (; i < q; ++i)
        if (FDirty[i])
            Rescan(i);

    if (triangle != nullptr && 2 * live < FSlots)
        Compact();
    return true;
}

void THierarchicalClustering::TMergeRun::Compact()
{
    // Forward in row-major order: an entry's new place is never behind its old one, so the
    // block is compacted in place.
    const int live = static_cast<int>(FLive.size());
    float* const triangle = FTriangle.get();
    std::size_t out = 0;
    for (int i = 0; i < live; ++i) {
        const std::size_t row = RowBase(FLive[i]);
        for (int j = i + 1; j < live; ++j)
            triangle[out++] = triangle[row + FLive[j]];
    }
    std::vector<int> renumbered(static_cast<std::size_t>(FSlots), -1);
    for (int i = 0; i < live; ++i)
        renumbered[FLive[i]] = i;
    for (int i = 0; i < live; ++i) {
        FLive[i] = i;
        if (FMinTarget[i] >= 0)
            FMinTarget[i] = renumbered[FMinTarget[i]];
    }
    FSlots = live;
}

TCluster* THierarchicalClustering::Execute()
{
    CheckLinkage();
    FMerges.clear();
    if (FLinkagePoints == lpAll && FLinkage != lmNone)
        return ExecuteRun([this] { RunOverAllPoints(); });
    return ExecuteRun([this] { Run(); });
}

void THierarchicalClustering::Run()
{
    const double n = FCount;
    // The triangle where it is wanted and fits in memory, with room left for the rest.
    const double triangleBytes = n * (n - 1) / 2 * sizeof(float);
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    const double physical = pages > 0 && pageSize > 0 ? static_cast<double>(pages) * pageSize : 0;
    const bool triangle =
        FCount <= FTrianglePoints && (physical == 0 || triangleBytes < 0.75 * physical);
    // Per point about 400 bytes of working data at most (Ward without the triangle).
    CheckWorkingMemory((triangle ? n * (n - 1) / 2 : 0) + 100.0 * n, sizeof(float));
    TCluster* root = FRoot.get();
    for (int p = 0; p < FCount; ++p)
        root->AddCluster(FProvider->PointData(p), false);
    {
        // The triangle lives only inside the run, also when the run fails.
        TMergeRun run(*this, triangle);
        const int points = FCount;
        Progress(0, points - 1);
        run.Fill();
        do {
            Progress(points - FCount, points - 1);
            if (!run.Merge())
                break;
        } while (FCount > FNumClusters);
    }
    FProvider->CalcCenter(root);
}

} // namespace vorn
