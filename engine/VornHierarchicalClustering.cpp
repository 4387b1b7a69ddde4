#include "engine/VornHierarchicalClustering.h"
#include "engine/VornProcessor.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include <sys/mman.h>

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
class THierarchicalClustering::TMergeRun {
public:
    TMergeRun(THierarchicalClustering& Owner) : FOwner(Owner), FRoot(Owner.FRoot.get()) {}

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
    int FSlots = 0;
    struct TFree {
        void operator()(float* Block) const { std::free(Block); }
    };
    using TTriangle = std::unique_ptr<float[], TFree>;
    // A block of Count Singles; a large one in huge pages where the system grants them (fewer
    // page faults while the triangle is filled).
    static TTriangle NewTriangle(std::size_t Count)
    {
        constexpr std::size_t huge = std::size_t{1} << 21;
        const std::size_t bytes = Count * sizeof(float);
        void* block = nullptr;
        if (bytes >= 4 * huge) {
            block = std::aligned_alloc(huge, (bytes + huge - 1) / huge * huge);
            if (block != nullptr)
                madvise(block, bytes, MADV_HUGEPAGE); // a hint: refused, it changes nothing
        } else {
            block = std::malloc(bytes);
        }
        if (block == nullptr)
            throw std::bad_alloc();
        return TTriangle(static_cast<float*>(block));
    }
    TTriangle FTriangle;
    std::vector<int> FLive;
    std::vector<float> FMinValue;
    std::vector<int> FMinTarget; // a slot; −1 when the row has no minimum
    std::vector<std::uint8_t> FDirty;
    std::vector<double> FSums; // Ward only
    bool FWard = false;
    // Working space of one merge.
    std::vector<float> FDistances;
    // Per position: the node's record, and the records through which it takes part in a
    // linkage (a leaf's own; a merged node's two parts', the second null for a leaf).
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
    // Ward: the joined node of one pair (it only refers to its members, which it forgets
    // before it goes), the joined centres of one merge and the members' distances to them.
    struct TJoinedNode {
        TCluster Node{false};
        ~TJoinedNode()
        {
            Node.SetCount(0);
            Node.SetData(nullptr);
        }
    };
    std::unique_ptr<TJoinedNode> FJoined;
    std::vector<TClusterPoint> FJoinedCentres;
    std::vector<PClusterPoint> FJoinedRecords;
    std::vector<float> FOwnFirst;  // per pair: the other node's first member to the centre
    std::vector<float> FOwnSecond; // and its second, where it has one
    std::vector<PClusterPoint> FSecondCentres; // the gathered second members' centres
    std::vector<float> FSecondDistances;       // and their distances
    // Per position: the nodes through which a node joins (itself for a leaf; a merged node's
    // two parts, the second null for a leaf).
    std::vector<TCluster*> FFirstNode;
    std::vector<TCluster*> FSecondNode;
    std::vector<float> FWardBefore;
};

namespace {

// The first position of the smallest value below the no-distance mark, −1 when there is none
// (Lowest is then the mark); NaN is skipped, and Unordered tells whether there was any. In
// vectors: the smallest value first, then its first position.
int FirstSmallest(const float* Values, int Count, float& Lowest, bool& Unordered)
{
    int i = 0;
    float lowest = VornNoDistance;
    bool unordered = false;
#if defined(__SSE2__)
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
int RowMinimum(const float* Values, int Count, float& Value)
{
    bool unordered = false;
    const int first = FirstSmallest(Values, Count, Value, unordered);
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
    FTriangle = NewTriangle(static_cast<std::size_t>(n) * static_cast<std::size_t>(n - 1) / 2 + 1);
    FLive.resize(static_cast<std::size_t>(n));
    FMinValue.assign(static_cast<std::size_t>(n), VornNoDistance);
    FMinTarget.assign(static_cast<std::size_t>(n), -1);
    FDirty.assign(static_cast<std::size_t>(n), 0);
    FWard = FOwner.FLinkage == lmWard;
    if (FWard) {
        FSums.assign(static_cast<std::size_t>(n), 0.0); // leaves have no children
        FJoined = std::make_unique<TJoinedNode>();
        FJoined->Node.SetCapacity(4); // two parts and at most two members of the other node
        // Records as NewData makes them; the pointers stay put for the whole run.
        FJoinedCentres.assign(static_cast<std::size_t>(n), TClusterPoint{});
        FJoinedRecords.resize(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i)
            FJoinedRecords[i] = &FJoinedCentres[i];
        FOwnFirst.assign(static_cast<std::size_t>(n), 0.0f);
        FOwnSecond.assign(static_cast<std::size_t>(n), 0.0f);
        FSecondCentres.resize(static_cast<std::size_t>(n));
        FSecondDistances.resize(static_cast<std::size_t>(n));
        FFirstNode.assign(FRoot->List(), FRoot->List() + n);
        FSecondNode.assign(static_cast<std::size_t>(n), nullptr);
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
    // The merged node's members are its two parts; each pairs with every member of node j.
    const PClusterPoint a = C->Clusters(0)->Data();
    const PClusterPoint b = C->Clusters(1)->Data();
    const PClusterPoint* firsts = FFirst.data() + P + 1;
    From(a, firsts, static_cast<std::size_t>(nodes), FA0.data());
    From(b, firsts, static_cast<std::size_t>(nodes), FB0.data());
    const std::size_t seconds = CollectSeconds(P + 1, last);
    From(a, FSeconds.data(), seconds, FFromA.data());
    From(b, FSeconds.data(), seconds, FFromB.data());
    SpreadSeconds(seconds);
    Fold(true, linkage, FA0.data(), FA1.data(), FB0.data(), FB1.data(), FTwo.data(), nodes,
         C->Count(), FDistances.data());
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
    // Every pair's joined centre first, in the order the pairs are taken (the nodes after P
    // with C first, then those before P with C second); then each part of C to all of them
    // in two long batches, each other node's members to their own; the sums are folded in
    // each joined node's child order.
    TClusterProvider* provider = FOwner.FProvider;
    const int live = static_cast<int>(FLive.size());
    const int nodes = live - 1;
    const std::size_t after = static_cast<std::size_t>(live - P - 1);
    TCluster* joined = &FJoined->Node;
    TCluster** slots = joined->List();
    TCluster* const* parts = C->List();
    TCluster* const* firstNodes = FFirstNode.data();
    TCluster* const* secondNodes = FSecondNode.data();
    // Pair i is the node after P at P + 1 + i, or for i ≥ after the node before P at i − after.
    // No branch on whether that node is a leaf: the order of leaves and merged nodes follows
    // no pattern.
    // Each joined node's coordinate sums are offered to the provider base, made here from the
    // members' records as it would make them: from 0 in child order, in Double. A node without
    // a second member adds −0, which changes no sum. A provider with a centre of its own walks
    // the children, which are set as ever.
    const PClusterPoint* first = FFirst.data();
    const PClusterPoint* second = FSecond.data();
    const TClusterPoint none{-0.0, -0.0, -0.0, -1};
    const TClusterPoint* const pa = parts[0]->Data();
    const TClusterPoint* const pb = parts[1]->Data();
    const double abX = (0.0 + pa->X) + pb->X;
    const double abY = (0.0 + pa->Y) + pb->Y;
    const double abZ = (0.0 + pa->Z) + pb->Z;
    TChildSumsOffer offer(joined, 0, TChildSums{});
    int e = 0;
    slots[0] = parts[0];
    slots[1] = parts[1];
    for (int j = P + 1; j < live; ++j, ++e) {
        const bool two = secondNodes[j] != nullptr;
        slots[2] = firstNodes[j];
        slots[3] = secondNodes[j];
        joined->SetCount(3 + two);
        joined->SetData(FJoinedRecords[e]);
        const TClusterPoint* f = first[j];
        const TClusterPoint* s = two ? second[j] : &none;
        offer.Reset(3 + two, {(abX + f->X) + s->X, (abY + f->Y) + s->Y, (abZ + f->Z) + s->Z});
        provider->CalcCenter(joined);
    }
    for (int k = 0; k < P; ++k, ++e) {
        const bool two = secondNodes[k] != nullptr;
        const int m = 1 + two;
        slots[0] = firstNodes[k];
        slots[1] = secondNodes[k];
        slots[m] = parts[0];
        slots[m + 1] = parts[1];
        joined->SetCount(m + 2);
        joined->SetData(FJoinedRecords[e]);
        const TClusterPoint* f = first[k];
        const TClusterPoint* s = two ? second[k] : &none;
        offer.Reset(m + 2, {(((0.0 + f->X) + s->X) + pa->X) + pb->X,
                            (((0.0 + f->Y) + s->Y) + pa->Y) + pb->Y,
                            (((0.0 + f->Z) + s->Z) + pa->Z) + pb->Z});
        provider->CalcCenter(joined);
    }
    joined->SetCount(0);
    joined->SetData(nullptr);

    const std::size_t count = static_cast<std::size_t>(nodes);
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

void THierarchicalClustering::TMergeRun::Rescan(int Position)
{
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
    Erase(FOwn, q);
    Erase(FFirst, q);
    Erase(FSecond, q);
    FOwn[p] = c->Data();
    FFirst[p] = a->Data();
    FSecond[p] = b->Data();
    if (FWard) {
        Erase(FSums, q);
        Erase(FFirstNode, q);
        Erase(FSecondNode, q);
        FSums[p] = FOwner.SumOfSquares(c);
        FFirstNode[p] = a;
        FSecondNode[p] = b;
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
        for (int e = 0; e < entries; ++e)
            triangle[row + slots[e]] = distances[e];
        float rowMin;
        const int rowEntry = RowMinimum(distances, entries, rowMin);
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
        for (int k = 0; k < p; ++k) {
            const float d = distances[k];
            triangle[RowBase(slots[k]) + slotP] = d;
            if (dirty[k])
                continue;
            if (!(d >= minValues[k])) {
                minValues[k] = d;
                minTargets[k] = slotP;
            } else if (minTargets[k] == slotP) {
                dirty[k] = 1; // the minimum was overwritten by a larger value
            }
        }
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

    if (2 * live < FSlots)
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
    CheckWorkingMemory(n * (n - 1) / 2 + 40.0 * n, sizeof(float));
    TCluster* root = FRoot.get();
    for (int p = 0; p < FCount; ++p)
        root->AddCluster(FProvider->PointData(p), false);
    {
        // The triangle lives only inside the run, also when the run fails.
        TMergeRun run(*this);
        run.Fill();
        do {
            if (!run.Merge())
                break;
        } while (FCount > FNumClusters);
    }
    FProvider->CalcCenter(root);
}

} // namespace vorn
