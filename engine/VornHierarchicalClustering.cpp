#include "engine/VornHierarchicalClustering.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include <sys/mman.h>

namespace vorn {

const TClassInfo& THierarchicalClustering::StaticClassInfo()
{
    static const TClassInfo info(
        "THierarchicalClustering", &TBaseClustering::StaticClassInfo(),
        std::move(TPropertyList<THierarchicalClustering>().Integer(
            "NumClusters", &THierarchicalClustering::NumClusters,
            &THierarchicalClustering::SetNumClusters, DefaultNumClusters)));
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
    // The records through which the nodes First … Last − 1 take part in a linkage, in a row;
    // Members[i] is node First + i's number of them.
    void CollectMembers(int First, int Last);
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
    std::vector<PClusterPoint> FRecords;
    std::vector<int> FMembers;
    std::vector<float> FFromA;
    std::vector<float> FFromB;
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
    std::vector<float> FOwnMembers;
    std::vector<float> FWardBefore;
};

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
        FOwnMembers.resize(2 * static_cast<std::size_t>(n));
    }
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
        float minValue = VornNoDistance;
        int minEntry = -1;
        for (int e = 0; e < entries; ++e) {
            if (!(row[e] >=
                  minValue)) { // a smaller entry or NaN takes the minimum; an equal one not
                minValue = row[e];
                minEntry = e;
            }
        }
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

private:
    float FValue = Linkage == lmComplete ? VornMinPositiveSingle
                   : Linkage == lmSingle ? VornNoDistance
                                         : 0.0f;
};

// Per node j: its members' distances from the merged node's first part (FromA) and from
// its second (FromB), pair order first part first.
template <TLinkageMethod Linkage>
void CombineAfter(const float* FromA, const float* FromB, const int* Members, int Nodes, int Parts,
                  float* Distances)
{
    std::size_t at = 0;
    for (int j = 0; j < Nodes; ++j) {
        const int members = Members[j];
        TLinkageSum<Linkage> sum;
        for (int m = 0; m < members; ++m)
            sum.Add(FromA[at + m]);
        for (int m = 0; m < members; ++m)
            sum.Add(FromB[at + m]);
        at += static_cast<std::size_t>(members);
        Distances[j] = sum.Result(static_cast<double>(Parts) * members);
    }
}

// Per node k: each member's distance to the first part, then to the second, member by member.
template <TLinkageMethod Linkage>
void CombineBefore(const float* ToA, const float* ToB, const int* Members, int Nodes, int Parts,
                   float* Distances)
{
    std::size_t at = 0;
    for (int k = 0; k < Nodes; ++k) {
        const int members = Members[k];
        TLinkageSum<Linkage> sum;
        for (int m = 0; m < members; ++m) {
            sum.Add(ToA[at + m]);
            sum.Add(ToB[at + m]);
        }
        at += static_cast<std::size_t>(members);
        Distances[k] = sum.Result(static_cast<double>(members) * Parts);
    }
}

void Combine(bool After, TLinkageMethod Linkage, const float* FromA, const float* FromB,
             const int* Members, int Nodes, int Parts, float* Distances)
{
    switch (Linkage) {
    case lmSingle:
        (After ? CombineAfter<lmSingle> : CombineBefore<lmSingle>)(FromA, FromB, Members, Nodes,
                                                                   Parts, Distances);
        break;
    case lmComplete:
        (After ? CombineAfter<lmComplete> : CombineBefore<lmComplete>)(FromA, FromB, Members, Nodes,
                                                                       Parts, Distances);
        break;
    default:
        (After ? CombineAfter<lmAverage> : CombineBefore<lmAverage>)(FromA, FromB, Members, Nodes,
                                                                     Parts, Distances);
        break;
    }
}

} // namespace

void THierarchicalClustering::TMergeRun::CollectMembers(int First, int Last)
{
    FRecords.resize(2 * static_cast<std::size_t>(Last - First));
    FMembers.resize(static_cast<std::size_t>(Last - First));
    PClusterPoint* records = FRecords.data();
    int* members = FMembers.data();
    const PClusterPoint* first = FFirst.data();
    const PClusterPoint* second = FSecond.data();
    std::size_t count = 0;
    for (int j = First; j < Last; ++j) {
        records[count++] = first[j];
        const bool merged = second[j] != nullptr;
        records[count] = second[j];
        count += merged;
        members[j - First] = 1 + merged;
    }
    FRecords.resize(count);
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
    FDistances.resize(static_cast<std::size_t>(nodes > 0 ? nodes : 0));
    if (nodes <= 0)
        return;
    const TLinkageMethod linkage = FOwner.FLinkage;
    if (linkage == lmNone) {
        From(C->Data(), FOwn.data() + P + 1, static_cast<std::size_t>(nodes), FDistances.data());
        return;
    }
    // The merged node's members are its two parts; each pairs with every member of node j,
    // the first part's pairs first.
    CollectMembers(P + 1, last);
    FFromA.resize(FRecords.size());
    FFromB.resize(FRecords.size());
    From(C->Clusters(0)->Data(), FRecords.data(), FRecords.size(), FFromA.data());
    From(C->Clusters(1)->Data(), FRecords.data(), FRecords.size(), FFromB.data());
    Combine(true, linkage, FFromA.data(), FFromB.data(), FMembers.data(), nodes, C->Count(),
            FDistances.data());
}

void THierarchicalClustering::TMergeRun::MeasureBefore(TCluster* C, int P)
{
    if (FWard) {
        FDistances.swap(FWardBefore); // measured with the nodes after P
        return;
    }
    FDistances.resize(static_cast<std::size_t>(P));
    if (P == 0)
        return;
    const TLinkageMethod linkage = FOwner.FLinkage;
    if (linkage == lmNone) {
        To(FOwn.data(), static_cast<std::size_t>(P), C->Data(), FDistances.data());
        return;
    }
    // Each member of node k (outer) pairs with the merged node's two parts (inner).
    CollectMembers(0, P);
    FFromA.resize(FRecords.size());
    FFromB.resize(FRecords.size());
    To(FRecords.data(), FRecords.size(), C->Clusters(0)->Data(), FFromA.data());
    To(FRecords.data(), FRecords.size(), C->Clusters(1)->Data(), FFromB.data());
    Combine(false, linkage, FFromA.data(), FFromB.data(), FMembers.data(), P, C->Count(),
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
    TCluster* const* top = FRoot->List();
    // A top-level node is a leaf or a merged node of two parts.
    auto members = [](TCluster* Node, TCluster** To) {
        if (Node->Count() == 0) {
            To[0] = Node;
            return 1;
        }
        To[0] = Node->Clusters(0);
        To[1] = Node->Clusters(1);
        return 2;
    };
    int e = 0;
    slots[0] = parts[0];
    slots[1] = parts[1];
    for (int j = P + 1; j < live; ++j, ++e) {
        joined->SetCount(2 + members(top[j], slots + 2));
        joined->SetData(FJoinedRecords[e]);
        provider->CalcCenter(joined);
    }
    for (int k = 0; k < P; ++k, ++e) {
        const int m = members(top[k], slots);
        slots[m] = parts[0];
        slots[m + 1] = parts[1];
        joined->SetCount(m + 2);
        joined->SetData(FJoinedRecords[e]);
        provider->CalcCenter(joined);
    }
    joined->SetCount(0);
    joined->SetData(nullptr);

    const std::size_t count = static_cast<std::size_t>(nodes);
    FFromA.resize(count);
    FFromB.resize(count);
    From(parts[0]->Data(), FJoinedRecords.data(), count, FFromA.data());
    From(parts[1]->Data(), FJoinedRecords.data(), count, FFromB.data());
    // Each other node's members to its own joined centre, pair by pair.
    float* own = FOwnMembers.data();
    for (int j = 0; j < live; ++j) {
        if (j == P)
            continue;
        const std::size_t i = j > P ? static_cast<std::size_t>(j - P - 1) : after + j;
        const PClusterPoint centre = FJoinedRecords[i];
        own[2 * i] = provider->PointDistance(FFirst[j], centre);
        if (FSecond[j] != nullptr)
            own[2 * i + 1] = provider->PointDistance(FSecond[j], centre);
    }

    // Ward's increase: the joined sum rounded to a Single, less the parts' sums.
    auto square = [](float D) {
        const double d = D;
        return d * d;
    };
    const double sumC = FSums[P];
    FDistances.resize(after);
    for (std::size_t i = 0; i < after; ++i) {
        const int j = P + 1 + static_cast<int>(i);
        double sum = 0;
        sum += square(FFromA[i]);
        sum += square(FFromB[i]);
        sum += square(own[2 * i]);
        if (FSecond[j] != nullptr)
            sum += square(own[2 * i + 1]);
        const float joinedSum = static_cast<float>(sum);
        FDistances[i] = static_cast<float>(static_cast<double>(joinedSum) - (sumC + FSums[j]));
    }
    FWardBefore.resize(static_cast<std::size_t>(P));
    for (int k = 0; k < P; ++k) {
        const std::size_t i = after + static_cast<std::size_t>(k);
        double sum = 0;
        sum += square(own[2 * i]);
        if (FSecond[k] != nullptr)
            sum += square(own[2 * i + 1]);
        sum += square(FFromA[i]);
        sum += square(FFromB[i]);
        const float joinedSum = static_cast<float>(sum);
        FWardBefore[k] = static_cast<float>(static_cast<double>(joinedSum) - (FSums[k] + sumC));
    }
}

void THierarchicalClustering::TMergeRun::Rescan(int Position)
{
    const float* const triangle = FTriangle.get();
    const std::size_t row = RowBase(FLive[Position]);
    const int* live = FLive.data();
    const int count = static_cast<int>(FLive.size());
    float minValue = VornNoDistance;
    int minTarget = -1;
    for (int j = Position + 1; j < count; ++j) {
        const float d = triangle[row + live[j]];
        if (!(d >= minValue)) {
            minValue = d;
            minTarget = live[j];
        }
    }
    FMinValue[Position] = minValue;
    FMinTarget[Position] = minTarget;
    FDirty[Position] = 0;
}

bool THierarchicalClustering::TMergeRun::Merge()
{
    // Closest pair from the cached row minima; the lowest row wins a tie.
    const int count = static_cast<int>(FLive.size());
    float best = VornNoDistance;
    int p = -1;
    const float* minValue = FMinValue.data();
    for (int i = 0; i < count; ++i) {
        if (best > minValue[i]) {
            best = minValue[i];
            p = i;
        }
    }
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
    for (int i = 0; i < q; ++i)
        FDirty[i] = FMinTarget[i] == slotQ;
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
        FSums[p] = FOwner.SumOfSquares(c);
    }

    // Row P is refilled: the merged node comes first for the nodes after it.
    const int live = static_cast<int>(FLive.size());
    float* const triangle = FTriangle.get();
    {
        const std::size_t row = RowBase(slotP);
        float rowMin = VornNoDistance;
        int rowTarget = -1;
        MeasureAfter(c, p);
        const float* distances = FDistances.data();
        for (int j = p + 1; j < live; ++j) {
            const int slot = FLive[j];
            const float d = distances[j - p - 1];
            triangle[row + slot] = d;
            if (!(d >= rowMin)) {
                rowMin = d;
                rowTarget = slot;
            }
        }
        FMinValue[p] = rowMin;
        FMinTarget[p] = rowTarget;
        FDirty[p] = 0;
    }

    // Column P in the rows above it: the merged node comes second.
    MeasureBefore(c, p);
    for (int k = 0; k < p; ++k) {
        const float d = FDistances[k];
        triangle[RowBase(FLive[k]) + slotP] = d;
        if (FDirty[k])
            continue;
        if (!(d >= FMinValue[k])) {
            FMinValue[k] = d;
            FMinTarget[k] = slotP;
        } else if (FMinTarget[k] == slotP) {
            FDirty[k] = 1; // the minimum was overwritten by a larger value
        }
    }

    for (int i = 0; i < q; ++i)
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
