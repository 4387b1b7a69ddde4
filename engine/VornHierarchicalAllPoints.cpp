// The hierarchical run over all points: the full merge history from the textbook linkage,
// then the engine's tree from its first merges.
#include "engine/VornHierarchicalClustering.h"

#include <algorithm>
#include <string>

#include "platform/core/SysUtils.h"

namespace vorn {

namespace {

// "ward" for lmWard.
std::string LinkageName(TLinkageMethod Linkage)
{
    return LinkageMethodInfo.Names[Linkage].substr(2);
}

} // namespace

void THierarchicalClustering::CheckLinkage() const
{
    if (FLinkagePoints == lpMembers &&
        (FLinkage == lmWeighted || FLinkage == lmCentroid || FLinkage == lmMedian))
        throw Exception("The " + LinkageName(FLinkage) +
                        " linkage is measured between all points, not between direct members");
    if (FLinkagePoints == lpAll && LinkageNeedsEuclidean(FLinkage) &&
        FProvider->EuclideanDimensions() == 0)
        throw Exception("The " + LinkageName(FLinkage) +
                        " linkage between all points needs the Euclidean distance");
}

void THierarchicalClustering::RunOverAllPoints()
{
    const int n = FCount;
    const double points = n;
    // The chain methods keep the triangle (Singles for complete, Doubles for the averages);
    // the others need a few arrays of the points only.
    if (FLinkage == lmComplete)
        CheckWorkingMemory(points * (points - 1) / 2 + 16 * points, sizeof(float));
    else if (FLinkage == lmAverage || FLinkage == lmWeighted)
        CheckWorkingMemory(points * (points - 1) / 2 + 8 * points, sizeof(double));
    else
        CheckWorkingMemory(24 * points, sizeof(double));
    std::vector<PClusterPoint> records(static_cast<std::size_t>(n));
    for (int p = 0; p < n; ++p)
        records[p] = FProvider->PointData(p);
    // The linkage tells its merges and stops at a cancel itself.
    FMerges =
        PointLinkage(*FProvider, records, FLinkage, FProvider->EuclideanDimensions(), FProgress);
    // As between members: merging stops at NumClusters, after at least one merge.
    const int merges = std::min(std::max(n - FNumClusters, 1), static_cast<int>(FMerges.size()));
    FCount = BuildMergeTree(*FProvider, records, FMerges, merges, *FRoot);
    FProvider->CalcCenter(FRoot.get());
}

} // namespace vorn
