#include "tool/VornSeriesProvider.h"

#include "chart/series/VornSeries.h"

namespace vorn {

const TEnumInfo DistanceMethodInfo{"TDistanceMethod",
                                   {"dmEuclidean", "dmSquaredEuclidean", "dmManhattan",
                                    "dmMinkowski", "dmSorensen", "dmChebyshev"}};

TSeriesProvider::~TSeriesProvider()
{
    ClearCache();
}

PClusterPoint TSeriesProvider::NewData(PClusterPoint Source)
{
    auto* p = Source ? new TClusterPoint(*Source) : new TClusterPoint{0, 0, 0, -1};
    p->Index = -1;
    return p;
}

void TSeriesProvider::CalcCenter(TCluster* Cluster)
{
    PClusterPoint d = Cluster->Data();
    const int n = Cluster->Count();
    if (n <= 0) {
        d->X = d->Y = d->Z = 0;
        return;
    }
    double sx = 0, sy = 0, sz = 0;
    for (int i = 0; i < n; ++i) {
        const PClusterPoint c = Cluster->Clusters(i)->Data();
        sx += c->X;
        sy += c->Y;
        sz += c->Z;
    }
    d->X = sx / n;
    d->Y = sy / n;
    d->Z = sz / n;
}

int TSeriesProvider::PointCount()
{
    if (!FSeries)
        return 0;
    const int n = FSeries->PointCount();
    if (static_cast<std::size_t>(n) != FPoints.size())
        LoadCache();
    return n;
}

void TSeriesProvider::SetDistanceMethod(TDistanceMethod Value)
{
    FDistanceMethod = Value;
    SelectKernel();
}

void TSeriesProvider::SetSeries(TChartSeries* Value)
{
    if (Value == FSeries)
        return;
    FSeries = Value;
    if (FSeries)
        LoadCache();
}

void TSeriesProvider::LoadCache()
{
    const TChartValueList& xs = FSeries->XValues();
    const TChartValueList& ys = FSeries->YValues();
    FIs3D = FSeries->ValueLists().Count() > 2;
    const TChartValueList* zs = FIs3D ? &FSeries->ValueLists()[2] : nullptr;
    SelectKernel();
    ClearCache();
    const int n = FSeries->PointCount();
    FPoints.resize(static_cast<std::size_t>(n > 0 ? n : 0));
    // A list that holds fewer values than the series has points (one filled or emptied on
    // its own) gives 0 where it has none, never a read past its values.
    auto value = [](const TChartValueList& List, int I) {
        return I < List.Count() ? List.ValueAt(I) : 0.0;
    };
    for (int i = 0; i < n; ++i)
        FPoints[static_cast<std::size_t>(i)] =
            TClusterPoint{value(xs, i), value(ys, i), zs ? value(*zs, i) : 0.0, i};
}

void TSeriesProvider::SelectKernel()
{
    switch (FDistanceMethod) {
    case dmEuclidean:
        FKernel = FIs3D ? Euclidean3D : Euclidean2D;
        break;
    case dmSquaredEuclidean:
        FKernel = FIs3D ? SquaredEuclidean3D : SquaredEuclidean2D;
        break;
    case dmManhattan:
        FKernel = FIs3D ? Manhattan3D : Manhattan2D;
        break;
    case dmMinkowski:
        break; // PointDistance computes it
    case dmSorensen:
        FKernel = FIs3D ? Sorensen3D : Sorensen2D;
        break;
    case dmChebyshev:
        FKernel = FIs3D ? Chebyshev3D : Chebyshev2D;
        break;
    }
}

void TSeriesProvider::AddScreenPoints(const TCluster* Node, TPointArray& Target) const
{
    if (!Node || !FSeries)
        return;
    // A tree left over from before the series shrank must not read past its values.
    const int count = FSeries->PointCount();
    // Depth first without recursion: merge trees can be as deep as they have points.
    std::vector<const TCluster*> stack{Node};
    while (!stack.empty()) {
        const TCluster* n = stack.back();
        stack.pop_back();
        const PClusterPoint d = n->Data();
        if (d && d->Index != -1 && d->Index >= 0 && d->Index < count)
            Target.push_back(TPoint{FSeries->XScreenPos(d->Index), FSeries->YScreenPos(d->Index)});
        for (int i = n->Count() - 1; i >= 0; --i)
            stack.push_back(n->Clusters(i));
    }
}

} // namespace vorn
