// Runs the engine's algorithms on hostile points and settings through its public API: any
// bit pattern as a coordinate (NaN, infinities, denormals, the largest doubles), cluster
// counts from negative to far above the points, every linkage, on one thread or several.
// A run either returns a tree or raises the engine's Exception with its root left empty; a
// tree holds no point twice, only the provider's records as leaves, and its indices measure.
//
// Input: a settings block (method, linkage, threads, cluster count, passes, QT limits), then
// the points, three doubles each.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

#include "engine/VornClustering.h"
#include "platform/core/SysUtils.h"
#include "platform/core/System.h"

using namespace vorn;

namespace {

[[noreturn]] void Fail(const char* What)
{
    std::fprintf(stderr, "engine fuzz: %s\n", What);
    std::abort();
}

class TFuzzProvider : public TClusterProvider {
public:
    std::vector<TClusterPoint> Points;
    bool Concurrent = false;

    float PointDistance(PClusterPoint A, PClusterPoint B) override
    {
        const long double dx = static_cast<long double>(A->X) - B->X;
        const long double dy = static_cast<long double>(A->Y) - B->Y;
        const long double dz = static_cast<long double>(A->Z) - B->Z;
        return static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz));
    }
    PClusterPoint PointData(int Index) override { return &Points[static_cast<std::size_t>(Index)]; }
    int PointCount() override { return static_cast<int>(Points.size()); }
    bool ConcurrentDistances() const override { return Concurrent; }
};

template <class T> T Take(const std::uint8_t*& Data, std::size_t& Size)
{
    T v{};
    const std::size_t n = Size < sizeof(T) ? Size : sizeof(T);
    std::memcpy(&v, Data, n);
    Data += n;
    Size -= n;
    return v;
}

// Every point once at most, every leaf one of the provider's records.
void CheckTree(const TCluster* Node, const TFuzzProvider& Provider, std::set<const void*>& Seen)
{
    for (int i = 0; i < Node->Count(); ++i) {
        const TCluster* c = Node->Clusters(i);
        if (c->Count() == 0) {
            const PClusterPoint p = c->Data();
            if (p < Provider.Points.data() || p >= Provider.Points.data() + Provider.Points.size())
                Fail("a leaf that is not a point of the provider");
            if (!Seen.insert(p).second)
                Fail("a point twice in the tree");
        } else {
            CheckTree(c, Provider, Seen);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    static const bool started = [] {
        MaskFPUExceptions();
        return true;
    }();
    (void)started;
    const auto method = Take<std::uint8_t>(Data, Size);
    const auto linkage = Take<std::uint8_t>(Data, Size);
    const auto seed = Take<std::uint32_t>(Data, Size);
    // Counts from a little below zero to far above the points (the run caps its work, but a
    // NaN distance runs every seed, so the count stays where a run takes well under a second).
    const int clusters = static_cast<int>(Take<std::uint32_t>(Data, Size) % 4003u) - 2;
    const int passes = static_cast<int>(Take<std::uint8_t>(Data, Size) % 100u) - 2;
    const int minCount = static_cast<int>(Take<std::uint8_t>(Data, Size)) - 1;
    const double maxDiameter = Take<double>(Data, Size);

    TFuzzProvider provider;
    provider.Concurrent = (method & 0x80) != 0;
    while (Size > 0 && provider.Points.size() < 300) {
        TClusterPoint p{};
        p.X = Take<double>(Data, Size);
        p.Y = Take<double>(Data, Size);
        p.Z = (method & 0x40) ? Take<double>(Data, Size) : 0.0;
        p.Index = static_cast<int>(provider.Points.size());
        provider.Points.push_back(p);
    }

    TKMeansClustering kmeans(&provider);
    THierarchicalClustering hierarchical(&provider);
    TQTClustering qt(&provider);
    TBaseClustering* run = nullptr;
    switch (method % 3) {
    case 0:
        kmeans.SetNumClusters(clusters);
        kmeans.SetMaxIterations(passes);
        run = &kmeans;
        break;
    case 1:
        hierarchical.SetNumClusters(clusters);
        hierarchical.SetLinkage(static_cast<TLinkageMethod>(linkage % 5));
        run = &hierarchical;
        break;
    default:
        qt.SetMinCount(minCount);
        qt.SetMaxDiameter(maxDiameter);
        run = &qt;
        break;
    }
    RandSeed(seed);
    try {
        const TCluster* root = run->Execute();
        std::set<const void*> seen;
        CheckTree(root, provider, seen);
        TBaseClustering::CalcIndices(&provider, root);
    } catch (const Exception&) {
        if (run->Root()->Count() != 0)
            Fail("a failed run left clusters behind");
    }
    return 0;
}
