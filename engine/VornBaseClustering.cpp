#include "engine/VornBaseClustering.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <unistd.h>

#include "platform/core/SysUtils.h"

namespace vorn {

const TEnumInfo LinkageMethodInfo{"TLinkageMethod",
                                  {"lmNone", "lmSingle", "lmComplete", "lmAverage", "lmWard"}};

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
    FCount = 0;
    FCount = FProvider->PointCount();
    return FRoot.get();
}

void TBaseClustering::RaiseOutOfMemory()
{
    FRoot->Clear();
    throw Exception("Not enough memory to cluster " + std::to_string(FCount) + " points");
}

void TBaseClustering::CheckWorkingMemory(double Elements, std::size_t ElementSize) const
{
    const double bytes = Elements * static_cast<double>(ElementSize);
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0)
        return;
    const double physical = static_cast<double>(pages) * static_cast<double>(pageSize);
    if (bytes > physical)
        throw Exception("Not enough memory to cluster " + std::to_string(FCount) + " points (" +
                        std::to_string(static_cast<long long>(bytes / (1024.0 * 1024.0))) +
                        " MB needed, " +
                        std::to_string(static_cast<long long>(physical / (1024.0 * 1024.0))) +
                        " MB in this machine)");
}

void TBaseClustering::CalcPointDistances()
{
    const int n = FCount;
    if (n <= 0) {
        FPointDistances.clear();
        return;
    }
    CheckWorkingMemory(static_cast<double>(n) * n, sizeof(float));
    FPointDistances.assign(static_cast<std::size_t>(n) * static_cast<std::size_t>(n), 0.0f);
    std::vector<PClusterPoint> records(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        records[i] = FProvider->PointData(i);
    // Row by row through the batch form; rows are independent, so a provider that allows it
    // has them measured on several threads.
    TClusterProvider* provider = FProvider;
    const bool parallel = provider->ConcurrentDistances() && n > 512;
#pragma omp parallel for schedule(dynamic, 16) if (parallel)
    for (int i = 0; i < n - 1; ++i) {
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
            if (!(d >= result))
                result = d;
        });
        return result;
    }
    case lmComplete: {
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
        break;
    }
    return FProvider->PointDistance(A->Data(), B->Data());
}

double TBaseClustering::SumOfSquares(const TCluster* Node)
{
    // The children's distances in one batch.
    const int members = Node->Count();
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
    FProvider->CalcCenter(joined);
    const float joinedSum = static_cast<float>(SumOfSquares(joined));
    const double parts = Sums ? Sums[0] + Sums[1] : SumOfSquares(A) + SumOfSquares(B);
    return static_cast<float>(static_cast<double>(joinedSum) - parts);
}

TClusterIndices TBaseClustering::CalcIndices(TClusterProvider* AProvider, const TCluster* ARoot)
{
    TClusterIndices result;
    const int n = ARoot->Count();
    if (n == 0)
        return result;

    // The records through which each cluster takes part in a pair: its children's, or its own
    // when it has none.
    std::vector<std::vector<PClusterPoint>> members(static_cast<std::size_t>(n));
    std::size_t largest = 0;
    for (int i = 0; i < n; ++i) {
        const TCluster* c = ARoot->Clusters(i);
        std::vector<PClusterPoint>& m = members[i];
        if (c->Count() == 0)
            m.push_back(c->Data());
        for (int k = 0; k < c->Count(); ++k)
            m.push_back(c->Clusters(k)->Data());
        largest = std::max(largest, m.size());
    }

    // Each cluster's share, measured on its own: its spread, its widest pair (Dunn), and its
    // worst ratio and closest member of another cluster. Within a cluster the sums run in pair
    // order; the shares are folded in cluster order below, so the result does not depend on
    // how the clusters were spread over threads.
    std::vector<double> spread(static_cast<std::size_t>(n));
    std::vector<double> worst(static_cast<std::size_t>(n));
    std::vector<float> widest(static_cast<std::size_t>(n));
    std::vector<float> closest(static_cast<std::size_t>(n));
    std::vector<std::uint8_t> separated(static_cast<std::size_t>(n));
    const bool parallel = AProvider->ConcurrentDistances() && n > 1;

#pragma omp parallel if (parallel)
    {
        std::vector<float> d(largest);
#pragma omp for schedule(dynamic, 1)
        for (int i = 0; i < n; ++i) {
            const TCluster* c = ARoot->Clusters(i);
            double sum = 0;
            if (c->Count() > 0) {
                AProvider->PointDistancesTo(members[i], c->Data(), d.data());
                for (int k = 0; k < c->Count(); ++k)
                    sum += static_cast<double>(d[k]) * d[k];
            }
            spread[i] = std::sqrt(sum / c->Count()); // 0/0 is NaN
            float wide = 0;
            const int m = c->Count();
            for (int a = 0; a + 1 < m; ++a) {
                AProvider->PointDistances(
                    members[i][a], {members[i].data() + a + 1, static_cast<std::size_t>(m - a - 1)},
                    d.data());
                for (int b = 0; b < m - a - 1; ++b)
                    if (d[b] > wide)
                        wide = d[b];
            }
            widest[i] = wide;
        }
#pragma omp for schedule(dynamic, 1)
        for (int i = 0; i < n; ++i) {
            const TCluster* ci = ARoot->Clusters(i);
            double worstRatio = 0;
            bool anySeparated = false;
            float nearest = 0;
            for (int j = 0; j < n; ++j) {
                if (j == i)
                    continue;
                const TCluster* cj = ARoot->Clusters(j);
                const bool both = ci->Count() > 0 && cj->Count() > 0;
                const std::vector<PClusterPoint>& mj = members[j];
                double sum = 0;
                for (const PClusterPoint a : members[i]) {
                    AProvider->PointDistances(a, mj, d.data());
                    for (std::size_t b = 0; b < mj.size(); ++b) {
                        const float dist = d[b];
                        if (both)
                            sum += static_cast<double>(dist) * dist;
                        if (!std::isnan(dist) && (!anySeparated || dist < nearest)) {
                            nearest = dist;
                            anySeparated = true;
                        }
                    }
                }
                // A member-less side has no pairs: 0/0, NaN, which never becomes the worst.
                const double pairs = static_cast<double>(ci->Count()) * cj->Count();
                const double separation = std::sqrt((both ? sum : 0.0) / pairs);
                const double r = (spread[j] + spread[i]) / separation;
                if (r > worstRatio)
                    worstRatio = r;
            }
            worst[i] = worstRatio;
            separated[i] = anySeparated;
            closest[i] = nearest;
        }
    }

    double total = 0;
    bool anySeparated = false;
    float nearest = 0;
    float wide = 0;
    for (int i = 0; i < n; ++i) {
        total += worst[i];
        if (widest[i] > wide)
            wide = widest[i];
        if (separated[i] && (!anySeparated || closest[i] < nearest)) {
            nearest = closest[i];
            anySeparated = true;
        }
    }
    result.DaviesBouldin = total / n;
    // Dunn: the closest members of two clusters over the widest cluster, NaN ignored.
    if (n >= 2 && anySeparated && wide > 0)
        result.Dunn = static_cast<double>(nearest) / static_cast<double>(wide);
    return result;
}

} // namespace vorn
