/*
 * Prepares a clustering run and measures distances for it, with the provider supplying the point
 * records, distances and centres. Execute must come first: it empties the result tree and reads
 * the point count, which the distance table and the memory check then rely on. The table is filled
 * in one pass over the upper triangle, after its size has been held against the memory limits.
 * Distances between nodes are computed on demand from their direct children, or from a node's own
 * record when it has none. Ward's linkage borrows the children of both nodes in a scratch node
 * that is kept between calls.
 */
#include "engine/VornBaseClustering.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

#include "platform/core/SysUtils.h"

namespace vorn {

const TEnumInfo LinkageMethodInfo{"TLinkageMethod",
                                  {"lmNone", "lmSingle", "lmComplete", "lmAverage", "lmWard",
                                   "lmWeighted", "lmCentroid", "lmMedian"}};

const TClassInfo& TBaseClustering::StaticClassInfo()
{
    static const TClassInfo info("TBaseClustering", &TPersistent::StaticClassInfo(), {});
    return info;
}

TBaseClustering::TBaseClustering(TClusterProvider* AProvider) : FProvider(AProvider)
{
    if (AProvider == nullptr)
        throw Exception("A clustering needs a point provider");
    FRoot = std::make_unique<TCluster>(true);
    FRoot->SetData(FProvider->NewData(nullptr));
}

TBaseClustering::~TBaseClustering()
{
    if (FWardNode)
        FWardNode->SetCount(0); // its children belong to the nodes that were measured
}

TCluster* TBaseClustering::Execute()
{
    FRoot->Clear();
    // Zeroed before the provider is asked, so that if PointCount throws, the count still matches
    // the emptied tree.
    FCount = 0;
    FCount = FProvider->PointCount();
    return FRoot.get();
}

void TBaseClustering::RaiseOutOfMemory(int Points)
{
    FRoot->Clear();
    throw Exception("Not enough memory to cluster " + std::to_string(Points) + " points");
}

namespace {

// The room the process may still take: its address-space limit less what it maps already,
// or 0 when it has no such limit.
double AddressSpaceLeft()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return 0;
    // Stays 0 when the file cannot be read; the whole limit then counts as left.
    double mapped = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        unsigned long long pages = 0;
        // The first field of statm is the total mapped size, counted in pages.
        if (std::fscanf(statm, "%llu", &pages) == 1)
            mapped = static_cast<double>(pages) * static_cast<double>(sysconf(_SC_PAGE_SIZE));
        std::fclose(statm);
    }
    // At least 1, because 0 tells the caller that there is no limit: a used-up address space must
    // still refuse the run.
    return std::max(static_cast<double>(limit.rlim_cur) - mapped, 1.0);
}

std::string Megabytes(double Bytes)
{
    return std::to_string(static_cast<long long>(Bytes / (1024.0 * 1024.0)));
}

} // namespace

void TBaseClustering::CheckWorkingMemory(double Elements, std::size_t ElementSize) const
{
    // Computed as double, since the size can exceed any int: 100000 points need 1e10 elements of 4
    // bytes, 4e10 bytes, which the message shows as 38146 MB.
    const double bytes = Elements * static_cast<double>(ElementSize);
    const std::string needed = "Not enough memory to cluster " + std::to_string(FCount) +
                               " points (" + Megabytes(bytes) + " MB needed, ";
    const double left = AddressSpaceLeft();
    if (left > 0 && bytes > left)
        throw Exception(needed + Megabytes(left) + " MB left to this process)");
    // sysconf gives -1 for a value it cannot tell, and the check is then skipped. This is the
    // memory installed, not what is free at the moment.
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0)
        return;
    const double physical = static_cast<double>(pages) * static_cast<double>(pageSize);
    if (bytes > physical)
        throw Exception(needed + Megabytes(physical) + " MB in this machine)");
}

void TBaseClustering::CalcPointDistances()
{
    const int n = FCount;
    if (n <= 0) {
        FPointDistances.clear();
        return;
    }
    CheckWorkingMemory(static_cast<double>(n) * n, sizeof(float));
    // The diagonal and the lower triangle keep this 0, so a reader must put the smaller index
    // first: with n = 4 the pair (1, 3) is at 1 * 4 + 3 = 7, while (3, 1) reads 0.
    FPointDistances.assign(static_cast<std::size_t>(n) * static_cast<std::size_t>(n), 0.0f);
    std::vector<PClusterPoint> records(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        records[i] = FProvider->PointData(i);
    // Row by row through the batch form; rows are independent, so a provider that allows it
    // has them measured on several threads.
    TClusterProvider* provider = FProvider;
    // Row i holds n - 1 - i distances, so later rows are shorter; handing out 16 rows at a time on
    // demand evens the load. Up to 512 points are measured on the calling thread.
    const bool parallel = provider->ConcurrentDistances() && n > 512;
    if (parallel)
        StartThreadTeam();
#pragma omp parallel for schedule(dynamic, 16) if (parallel)
    for (int i = 0; i < n - 1; ++i) {
        // With n = 4 and i = 1 the row starts at 4, and the two distances to points 2 and 3 land
        // at 6 and 7.
        float* row = FPointDistances.data() + static_cast<std::size_t>(i) * n;
        provider->PointDistances(
            records[i], {records.data() + i + 1, static_cast<std::size_t>(n - i - 1)}, row + i + 1);
    }
}

namespace {

// Visits the member pairs of two nodes, A's side outer: a node with children takes part with
// its children's records, a node without with its own record.
template <class F> void ForEachMemberPair(const TCluster* A, const TCluster* B, F&& Visit)
{
    // Only one level is visited: nodes of 2 and 3 children give 6 pairs, a node of 3 against a
    // childless one gives 3.
    const int na = A->Count();
    const int nb = B->Count();
    if (na > 0 && nb > 0) {
        for (int i = 0; i < na; ++i) {
            const PClusterPoint a = A->Clusters(i)->Data();
            for (int j = 0; j < nb; ++j)
                Visit(a, B->Clusters(j)->Data());
        }
    } else if (na > 0) {
        for (int i = 0; i < na; ++i)
            Visit(A->Clusters(i)->Data(), B->Data());
    } else if (nb > 0) {
        for (int j = 0; j < nb; ++j)
            Visit(A->Data(), B->Clusters(j)->Data());
    } else {
        Visit(A->Data(), B->Data());
    }
}

// Puts Node's direct children into Target, or Node itself when it has none. They still belong to
// their own tree, so Target must forget them before it is cleared or freed.
void AddMembers(TCluster* Target, TCluster* Node)
{
    if (Node->Count() == 0) {
        Target->Add(Node);
        return;
    }
    for (int i = 0; i < Node->Count(); ++i)
        Target->Add(Node->Clusters(i));
}

} // namespace

float TBaseClustering::ClusterDistance(TCluster* A, TCluster* B)
{
    if (FLinkage == lmNone || (A->Count() == 0 && B->Count() == 0))
        return FProvider->PointDistance(A->Data(), B->Data());

    TClusterProvider* provider = FProvider;
    switch (FLinkage) {
    case lmSingle: {
        float result = VornNoDistance;
        ForEachMemberPair(A, B, [&](PClusterPoint a, PClusterPoint b) {
            const float d = provider->PointDistance(a, b);
            // Written as a negation so that an undefined distance is taken too; the next pair then
            // replaces it, as no comparison with it holds. Complete linkage below passes over such
            // a distance instead.
            if (!(d >= result))
                result = d;
        });
        return result;
    }
    case lmComplete: {
        // The result never falls below this start value, so members that all coincide do not give
        // 0.
        float result = VornMinPositiveSingle;
        ForEachMemberPair(A, B, [&](PClusterPoint a, PClusterPoint b) {
            const float d = provider->PointDistance(a, b);
            if (d > result)
                result = d;
        });
        return result;
    }
    case lmAverage: {
        float sum = 0; // a Single sum, rounded after every addition
        ForEachMemberPair(
            A, B, [&](PClusterPoint a, PClusterPoint b) { sum += provider->PointDistance(a, b); });
        // Multiplied as double: 50000 by 50000 members is 2.5e9 pairs, beyond an int. Two
        // childless nodes returned earlier, so the divisor is never 0.
        double pairs;
        if (A->Count() > 0 && B->Count() > 0)
            pairs = static_cast<double>(A->Count()) * B->Count();
        else
            pairs = A->Count() > 0 ? A->Count() : B->Count();
        return static_cast<float>(sum / pairs);
    }
    case lmWard:
        return WardDistance(A, B, nullptr);
    case lmNone:
    case lmWeighted: // linkages over all points only: between members, the centres
    case lmCentroid:
    case lmMedian:
        break;
    }
    return FProvider->PointDistance(A->Data(), B->Data());
}

double TBaseClustering::SumOfSquares(const TCluster* Node)
{
    // The children's distances in one batch.
    const int members = Node->Count();
    // The buffers are shared by all calls on this object, so two calls must not overlap.
    FWardRecords.resize(static_cast<std::size_t>(members));
    FWardDistances.resize(static_cast<std::size_t>(members));
    for (int i = 0; i < members; ++i)
        FWardRecords[i] = Node->Clusters(i)->Data();
    FProvider->PointDistancesTo(FWardRecords, Node->Data(), FWardDistances.data());
    double sum = 0;
    for (int i = 0; i < members; ++i) {
        const double d = FWardDistances[i];
        sum += d * d;
    }
    return sum;
}

float TBaseClustering::WardDistance(TCluster* A, TCluster* B, const double* Sums)
{
    // Stored only once it has its record: if NewData throws, the next call starts over instead of
    // finding a node without one.
    if (!FWardNode) {
        auto node = std::make_unique<TCluster>(true);
        node->SetData(FProvider->NewData(nullptr));
        FWardNode = std::move(node);
    }
    TCluster* joined = FWardNode.get();
    // The joined node only refers to the members; forgetting them never frees them.
    struct TForget {
        TCluster* Node;
        ~TForget() { Node->SetCount(0); }
    } forget{joined};
    joined->SetCount(0);
    AddMembers(joined, A);
    AddMembers(joined, B);
    // The centre must be computed after both sides are in and before the sum, which measures
    // against the joined node's record.
    FProvider->CalcCenter(joined);
    const float joinedSum = static_cast<float>(SumOfSquares(joined));
    // A childless node contributes 0. With mean centres and Euclidean distances on a line, {0, 2}
    // and {4, 6} have sums of 2 each; joined around 3 they give 9 + 1 + 1 + 9 = 20, so the
    // increase is 16.
    const double parts = Sums ? Sums[0] + Sums[1] : SumOfSquares(A) + SumOfSquares(B);
    return static_cast<float>(static_cast<double>(joinedSum) - parts);
}

} // namespace vorn
