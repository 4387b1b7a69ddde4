#include "engine/VornCluster.h"

#include <algorithm>
#include <vector>

namespace vorn {

// TCluster

TCluster::TCluster(bool AOwnsData) : FOwnsData(AOwnsData) {}

TCluster::~TCluster()
{
    if (FOwnsData)
        delete FData;
    if (FCount == 0)
        return;
    // Without recursion: a chain of merges is as deep as it has points, deeper than a stack.
    // Every node below with children of its own leaves its parent's list for this one, so that
    // each delete below frees a node and its leaves only; a wide node of leaves adds nothing.
    std::vector<TCluster*> inner;
    try {
        TakeInnerChildren(inner);
        for (std::size_t i = 0; i < inner.size(); ++i)
            inner[i]->TakeInnerChildren(inner);
    } catch (...) {
        // No room for the list: what is still in place goes the recursive way.
    }
    for (TCluster* node : inner)
        delete node;
    TFastObjectList::Clear();
}

void TCluster::TakeInnerChildren(std::vector<TCluster*>& Inner)
{
    int kept = 0;
    int i = 0;
    try {
        for (; i < FCount; ++i) {
            TCluster* child = FList[i];
            if (child->FCount > 0)
                Inner.push_back(child);
            else
                FList[kept++] = child;
        }
    } catch (...) {
        // The child that found no room and those after it stay in the list.
        for (; i < FCount; ++i)
            FList[kept++] = FList[i];
        FCount = kept;
        throw;
    }
    FCount = kept;
}

TCluster* TCluster::AddCluster(PClusterPoint AData, bool AOwnsData)
{
    // An owned record passes to the node even when the node cannot be made.
    TCluster* node = nullptr;
    try {
        // Room is made before the node exists, so a failure to grow leaves no node behind to free.
        if (FCount == FCapacity)
            Grow();
        node = new TCluster(AOwnsData);
    } catch (...) {
        if (AOwnsData)
            delete AData;
        throw;
    }
    node->FData = AData;
    Add(node);
    return node;
}

template class TFastSlots<TCluster*>;
template class TFastObjectList<TCluster>;

// TChildSumsOffer

namespace {
// One chain per thread: an offer is not seen by the other threads.
thread_local const TChildSumsOffer* CurrentOffer = nullptr;
}

TChildSumsOffer::TChildSumsOffer(const TCluster* Cluster, int Count, const TChildSums& Sums)
    : FCluster(Cluster), FCount(Count), FSums(Sums), FPrevious(CurrentOffer)
{
    CurrentOffer = this;
}

TChildSumsOffer::~TChildSumsOffer()
{
    // Restores the head saved at construction, so offers must end in the reverse order of their
    // making, as scoped objects do.
    CurrentOffer = FPrevious;
}

const TChildSums* TChildSumsOffer::For(const TCluster* Cluster, int Count)
{
    for (const TChildSumsOffer* o = CurrentOffer; o != nullptr; o = o->FPrevious)
        if (o->FCluster == Cluster)
            return o->FCount == Count ? &o->FSums : nullptr;
    return nullptr;
}

// TClusterProvider

PClusterPoint TClusterProvider::NewData(PClusterPoint Source)
{
    auto* data = Source ? new TClusterPoint(*Source) : new TClusterPoint();
    data->Index = -1;
    return data;
}

void TClusterProvider::CalcCenter(TCluster* Cluster)
{
    PClusterPoint center = Cluster->Data();
    const int n = Cluster->Count();
    if (n <= 0) {
        center->X = 0;
        center->Y = 0;
        center->Z = 0;
        return;
    }
    // The division is the same as after the walk below, so sums added in child order give the same
    // centre bit for bit.
    if (const TChildSums* sums = TChildSumsOffer::For(Cluster, n)) {
        center->X = sums->X / n;
        center->Y = sums->Y / n;
        center->Z = sums->Z / n;
        return;
    }
    double x = 0, y = 0, z = 0;
    TCluster* const* children = Cluster->List();
    for (int i = 0; i < n; ++i) {
        // The sums wait on two loads per child (node, then record): ask for both ahead.
        if (i + 16 < n)
            __builtin_prefetch(children[i + 16]);
        // Reading Data here touches the node itself, which was asked for eight steps earlier.
        if (i + 8 < n)
            __builtin_prefetch(children[i + 8]->Data());
        const PClusterPoint p = children[i]->Data();
        x += p->X;
        y += p->Y;
        z += p->Z;
    }
    center->X = x / n;
    center->Y = y / n;
    center->Z = z / n;
}

void TClusterProvider::CalcCenters(std::span<TCluster* const> Clusters, const TChildSums* Sums)
{
    for (std::size_t i = 0; i < Clusters.size(); ++i) {
        TCluster* cluster = Clusters[i];
        const TChildSumsOffer offer(cluster, cluster->Count(), Sums[i]);
        CalcCenter(cluster);
    }
}

void TClusterProvider::MeanCentres(std::span<TCluster* const> Clusters, const TChildSums* Sums)
{
    for (std::size_t i = 0; i < Clusters.size(); ++i) {
        PClusterPoint center = Clusters[i]->Data();
        const int n = Clusters[i]->Count();
        if (n <= 0) {
            center->X = 0;
            center->Y = 0;
            center->Z = 0;
            continue;
        }
        center->X = Sums[i].X / n;
        center->Y = Sums[i].Y / n;
        center->Z = Sums[i].Z / n;
    }
}

void TClusterProvider::PointDistances(PClusterPoint A, std::span<const PClusterPoint> B,
                                      float* Result)
{
    for (std::size_t i = 0; i < B.size(); ++i)
        Result[i] = PointDistance(A, B[i]);
}

void TClusterProvider::PointDistancesTo(std::span<const PClusterPoint> A, PClusterPoint B,
                                        float* Result)
{
    // The argument order A[i], B is kept, not swapped to reuse PointDistances.
    for (std::size_t i = 0; i < A.size(); ++i)
        Result[i] = PointDistance(A[i], B);
}

void TClusterProvider::PointDistancePairs(std::span<const PClusterPoint> A,
                                          std::span<const PClusterPoint> B, float* Result)
{
    // Surplus records of the longer span are ignored, and Result is written only up to count.
    const std::size_t count = std::min(A.size(), B.size());
    for (std::size_t i = 0; i < count; ++i)
        Result[i] = PointDistance(A[i], B[i]);
}

} // namespace vorn
