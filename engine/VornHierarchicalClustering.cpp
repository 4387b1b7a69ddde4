#include "engine/VornHierarchicalClustering.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace vorn {

const TClassInfo& THierarchicalClustering::StaticClassInfo()
{
    static const TClassInfo info("THierarchicalClustering", &TBaseClustering::StaticClassInfo(),
                                 std::move(TPropertyList<THierarchicalClustering>().Integer(
                                     "NumClusters", &THierarchicalClustering::NumClusters,
                                     &THierarchicalClustering::SetNumClusters, 5)));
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
    float Distance(TCluster* A, int PositionA, TCluster* B, int PositionB);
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
    std::unique_ptr<float[]> FTriangle;
    std::vector<int> FLive;
    std::vector<float> FMinValue;
    std::vector<int> FMinTarget; // a slot; −1 when the row has no minimum
    std::vector<std::uint8_t> FDirty;
    std::vector<double> FSums; // Ward only
    bool FWard = false;
};

void THierarchicalClustering::TMergeRun::Fill()
{
    TClusterProvider* provider = FOwner.FProvider;
    const int n = FOwner.FCount;
    FSlots = n;
    FTriangle.reset(
        new float[static_cast<std::size_t>(n) * static_cast<std::size_t>(n - 1) / 2 + 1]);
    FLive.resize(static_cast<std::size_t>(n));
    FMinValue.assign(static_cast<std::size_t>(n), VornNoDistance);
    FMinTarget.assign(static_cast<std::size_t>(n), -1);
    FDirty.assign(static_cast<std::size_t>(n), 0);
    FWard = FOwner.FLinkage == lmWard;
    if (FWard)
        FSums.assign(static_cast<std::size_t>(n), 0.0); // leaves have no children
    float* const triangle = FTriangle.get();
    for (int i = 0; i < n; ++i) {
        FLive[i] = i;
        const PClusterPoint p = provider->PointData(i);
        const std::size_t row = RowBase(i);
        float minValue = VornNoDistance;
        int minTarget = -1;
        for (int j = i + 1; j < n; ++j) {
            const float d = provider->PointDistance(p, provider->PointData(j));
            triangle[row + j] = d;
            if (!(d >= minValue)) { // a smaller entry or NaN takes the minimum; an equal one not
                minValue = d;
                minTarget = j;
            }
        }
        FMinValue[i] = minValue;
        FMinTarget[i] = minTarget;
    }
}

float THierarchicalClustering::TMergeRun::Distance(TCluster* A, int PositionA, TCluster* B,
                                                   int PositionB)
{
    if (FWard && (A->Count() > 0 || B->Count() > 0)) {
        const double sums[2] = {FSums[PositionA], FSums[PositionB]};
        return FOwner.WardDistance(A, B, sums);
    }
    return FOwner.ClusterDistance(A, B);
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
        for (int j = p + 1; j < live; ++j) {
            const int slot = FLive[j];
            const float d = Distance(c, p, FRoot->Clusters(j), j);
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
    for (int k = 0; k < p; ++k) {
        const float d = Distance(FRoot->Clusters(k), k, c, p);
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
