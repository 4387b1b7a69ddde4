/*
 * Holds the clustering tool's settings, owns its session and its two markers, and colours the
 * points of the series by cluster. A run goes from Execute through the session, which takes its
 * points from the provider, and ends in ColorClusters, which writes a colour to the series for
 * each leaf of the result tree. Changes of series or chart are passed on to the markers and the
 * provider, and a different series also discards the results. The settings that affect the picture
 * recolour or repaint from the result at hand; they don't start a run.
 */
#include "tool/VornClusteringTool.h"

#include <algorithm>
#include <vector>

#include "chart/chart/VornChart.h"
#include "chart/panel/VornProcs.h"
#include "chart/series/VornSeries.h"
#include "platform/core/SysUtils.h"
#include "tool/VornClusterMarker.h"

namespace vorn {

const TClassInfo& TClusteringTool::StaticClassInfo()
{
    using T = TClusteringTool;
    // Built on the first call and kept from then on. The defaults are the constants that the
    // members and the session start from, so a changed starting value stays in step with the
    // stream. MinkowskiLambda gets std::nullopt instead of a default, so it is written whatever
    // its value.
    static const TClassInfo info(
        "TClusteringTool", &TVornCustomToolSeries::StaticClassInfo(),
        TPropertyList<T>()
            .Boolean("ColorEach", &T::ColorEach, &T::SetColorEach, DefaultColorEach)
            .Enumeration<TDistanceMethod>("Distance", DistanceMethodInfo, &T::Distance,
                                          &T::SetDistance, DefaultDistance)
            .Enumeration<TLinkageMethod>("Linkage", LinkageMethodInfo, &T::Linkage, &T::SetLinkage,
                                         DefaultLinkage)
            .Enumeration<TClusteringMethod>("Method", ClusteringMethodInfo, &T::Method,
                                            &T::SetMethod, DefaultMethod)
            .Single("MinkowskiLambda", &T::MinkowskiLambda, &T::SetMinkowskiLambda, std::nullopt)
            .Object("Hierarchical", &T::Hierarchical, &T::Hierarchical)
            .Object("KMeans", &T::KMeans, &T::KMeans)
            .Object("QTClustering", &T::QTClustering, &T::QTClustering)
            .Object("Centers", &T::Centers, &T::Centers)
            .Object("Centroids", &T::Centroids, &T::Centroids)
            .Boolean("ShowBounds", &T::ShowBounds, &T::SetShowBounds, DefaultShowBounds)
            .Boolean("ShowLegend", &T::ShowLegend, &T::SetShowLegend, DefaultShowLegend)
            .Boolean("ShowLabels", &T::ShowLabels, &T::SetShowLabels, DefaultShowLabels)
            .Integer("Transparency", &T::Transparency, &T::SetTransparency, DefaultTransparency));
    return info;
}

TClusteringTool::TClusteringTool(TComponent* AOwner) : TVornCustomToolSeries(AOwner)
{
    auto provider = std::make_unique<TSeriesProvider>();
    // The plain pointer has to be taken before the move below. The session owns the provider from
    // then on, so FProvider is valid just as long as FSession is.
    FProvider = provider.get();
    FSession = std::make_unique<TClusteringSession>(std::move(provider));
    FCenters = std::make_unique<TClusterMarker>(clRed);
    FCentroids = std::make_unique<TClusterMarker>(clLime);
    Brush().SetColor(clWhite);
    // Comes after SetColor so that white counts as the brush's starting colour.
    Brush().MarkStartValues();
}

TClusteringTool::~TClusteringTool()
{
    // The provider goes with the session, so FProvider must not be used after this line.
    FSession.reset();
    FCentroids.reset();
    FCenters.reset();
}

void TClusteringTool::SetSeries(TChartSeries* Value)
{
    // Read before the inherited call replaces it; afterwards there would be nothing to compare
    // Value with.
    TChartSeries* old = Series();
    TVornCustomToolSeries::SetSeries(Value);
    // The leaves hold indexes into the old series and would colour or outline unrelated points of
    // the new one. Setting the same series again keeps the results.
    if (Value != old)
        Clear();
    FCenters->SetParentChart(ParentChart());
    FCentroids->SetParentChart(ParentChart());
    FProvider->SetSeries(Series());
}

void TClusteringTool::SetParentChart(TCustomAxisPanel* Value)
{
    // The inherited call goes first, because the markers take the parent that the tool has
    // afterwards.
    TVornCustomToolSeries::SetParentChart(Value);
    // The markers draw on their parent's canvas: never leave them on a chart the tool left.
    FCenters->SetParentChart(ParentChart());
    FCentroids->SetParentChart(ParentChart());
}

TCluster* TClusteringTool::Execute()
{
    FProvider->SetSeries(Series());
    TCluster* root = FSession->Execute();
    if (FColorEach)
        ColorClusters(CurrentRoot());
    return root;
}

void TClusteringTool::Clear()
{
    // The trees go before the points they were built from, the same order as at the tool's end.
    FSession->ClearResults();
    FProvider->ClearCache();
}

TCluster* TClusteringTool::CurrentRoot() const
{
    return FSession->Root();
}

void TClusteringTool::ClusterData(const TCluster* Cluster, TClusterPoint& Point) const
{
    // A copy, so the caller may change Point freely. The node and its record must both exist.
    Point = *Cluster->Data();
}

void TClusteringTool::ClusterPoints(const TCluster* Cluster, TPointArray& Target) const
{
    FProvider->AddScreenPoints(Cluster, Target);
}

void TClusteringTool::ResetColors()
{
    TChartSeries* s = Series();
    if (!s)
        return;
    const TSeriesColorUpdate update(*s);
    const int n = s->PointCount();
    for (int i = 0; i < n; ++i)
        s->SetPointColor(i, clDefault);
}

void TClusteringTool::ColorClusters(const TCluster* Root)
{
    TChartSeries* s = Series();
    if (!s) {
        ResetColors();
        return;
    }
    // Every colour of the run repaints the chart once.
    const TSeriesColorUpdate update(*s);
    // Clears the colours of an earlier run first, so that points missing from this tree end at
    // clDefault. With a null Root this is all that happens.
    ResetColors();
    if (!Root)
        return;
    // Leaves of a tree made before the series lost points are skipped, not written past it.
    const int count = s->PointCount();
    for (int i = 0; i < Root->Count(); ++i) {
        // Without a chart the default palette on white gives the colours, as a chart without
        // a palette of its own does. The points no cluster took are grey.
        const TCluster* c = Root->Clusters(i);
        const TColor color = TBaseClustering::IsUnclustered(c) ? UnplacedPointColor
                             : ParentChart()                   ? ParentChart()->ClusterColor(i)
                                                               : DefaultClusterColor(i);
        // Goes down to the leaves, since a top-level cluster can hold further clusters; all of its
        // points get the one colour. If the series shrank from 50 points to 40 since the run, a
        // leaf with Index 45 is passed over.
        ForEachLeaf(c, [&](const TCluster* Leaf) {
            const PClusterPoint d = Leaf->Data();
            if (d && d->Index >= 0 && d->Index < count)
                s->SetPointColor(d->Index, color);
        });
    }
}

void TClusteringTool::SetColorEach(bool Value)
{
    if (!StoreChanged(FColorEach, Value))
        return;
    // Switching on colours from the result already there, without a new run; switching off returns
    // the points to clDefault.
    if (FColorEach)
        ColorClusters(CurrentRoot());
    else
        ResetColors();
}

void TClusteringTool::SetMethod(TClusteringMethod Value)
{
    if (Value == FSession->Method())
        return;
    // Only selects the algorithm. CurrentRoot now gives that algorithm's own result, and if it is
    // still empty the colouring below just resets the points.
    FSession->SetMethod(Value);
    if (FColorEach)
        ColorClusters(CurrentRoot());
    if (FShowBounds || FCenters->Visible() || FCentroids->Visible())
        InvalidateChart();
}

void TClusteringTool::SetCenters(const TSeriesPointer& Value)
{
    // The marker object itself stays, so pointers obtained from Centers() remain valid.
    FCenters->Assign(Value);
    InvalidateChart();
}

void TClusteringTool::SetCentroids(const TSeriesPointer& Value)
{
    FCentroids->Assign(Value);
    InvalidateChart();
}

void TClusteringTool::SetTransparency(int Value)
{
    // A percentage, as the pointer's: what the options dialog's track bar can give.
    ChangeSetting(FTransparency, std::clamp(Value, 0, 100));
}

void RegisterClusteringTool()
{
    RegisterChartTools({ChartToolClass<TClusteringTool>()});
}

void UnregisterClusteringTool()
{
    UnregisterChartTools({ChartToolClass<TClusteringTool>()});
}

} // namespace vorn
