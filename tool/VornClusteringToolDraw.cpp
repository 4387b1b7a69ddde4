// The clustering tool's drawing over the chart: bounds, centroid and centre of each top-level
// cluster, flat for a two-dimensional series and as a box for a series with a Z list.
#include <cmath>
#include <limits>
#include <vector>

#include "chart/chart/VornChart.h"
#include "chart/series/VornSeries.h"
#include "tool/VornClusteringTool.h"
#include "tool/VornLeafRecords.h"

namespace vorn {

namespace {

// The middle of two screen positions, truncated toward zero, summed wide enough for any two.
int Middle(int A, int B)
{
    // For example, 2000000000 and 2000000000 sum to 4000000000, which an int cannot hold, yet the
    // middle fits again; -3 and 0 give -1, not -2.
    return static_cast<int>((static_cast<long long>(A) + B) / 2);
}

} // namespace

void TClusteringTool::ToolEvent(TToolChartEvent Event)
{
    // Nothing to draw on without a chart or a series (the result is empty then anyway).
    if (Event == tceAfterDraw && ParentChart() && FProvider->Series()) {
        // Kept inside the plot area of a flat chart, as the series' points are.
        TCanvas3D& canvas = ParentChart()->Canvas();
        if (!ParentChart()->View3D())
            canvas.SetClipRect(ParentChart()->ChartRect());
        const TCluster* root = CurrentRoot();
        const TClusterDrawStyle style = DrawStyle();
        for (int i = 0; i < root->Count(); ++i) {
            const TCluster* c = root->Clusters(i);
            if (TBaseClustering::IsUnclustered(c))
                continue;
            if (FProvider->Is3D())
                DrawCluster3D(c, style);
            else
                DrawCluster2D(c, style);
        }
        if (FShowLabels)
            DrawLabels();
        if (FShowLegend)
            DrawLegend();
        canvas.ClearClipRect();
    }
    TVornCustomToolSeries::ToolEvent(Event);
}

TClusteringTool::TClusterDrawStyle TClusteringTool::DrawStyle() const
{
    return {FCenters->Visible(), FCentroids->Visible(), FShowBounds, Brush().Color()};
}

void TClusteringTool::DrawMarker(TSeriesPointer& Pointer, int X, int Y)
{
    DrawContrastOutline(Pointer, X, Y);
    Pointer.ApplyToCanvas(ParentChart()->Canvas(), Pointer.Brush().Color());
    Pointer.DrawAt(X, Y);
}

void TClusteringTool::DrawMarker(TSeriesPointer& Pointer, int X, int Y, int Z)
{
    Pointer.SetPointerZ(Z);
    DrawContrastOutline(Pointer, X, Y);
    Pointer.ApplyToCanvas(ParentChart()->Canvas(), Pointer.Brush().Color());
    Pointer.DrawAt(X, Y);
}

// All four corners are projected because a rotated or perspective view need not keep the rectangle
// upright; two opposite corners would then miss part of it. The 3 is the last index, not the
// count.
TRect TClusteringTool::ProjectedBounds(const TRect& R, int Z) const
{
    const TCanvas3D& canvas = ParentChart()->Canvas();
    const TPoint corners[4] = {canvas.ProjectPointZ(TPoint{R.Left, R.Top}, Z),
                               canvas.ProjectPoint(R.Right, R.Top, Z),
                               canvas.ProjectPointZ(TPoint{R.Right, R.Bottom}, Z),
                               canvas.ProjectPoint(R.Left, R.Bottom, Z)};
    return PointsExtent(corners, 3);
}

void TClusteringTool::DrawCluster2D(const TCluster* Cluster, const TClusterDrawStyle& Style)
{
    TChartSeries* s = FProvider->Series();
    TCanvas3D& canvas = ParentChart()->Canvas();
    if (Style.Centers) {
        TClusterPoint p;
        ClusterData(Cluster, p);
        DrawMarker(*FCenters, s->XValueToScreen(p.X), s->YValueToScreen(p.Y));
    }
    if (!Style.Centroids && !Style.Bounds)
        return;
    TPointArray pts;
    ClusterHull(Cluster, pts);
    if (pts.empty())
        return; // no point of the series left under the node
    if (Style.Centroids) {
        const TSinglePoint cg = PolygonCentroid(pts);
        // Rounded and capped like any screen position: the centroid of a hull far off the
        // image can land anywhere, NaN included.
        DrawMarker(*FCentroids, RoundPixel(cg.X), RoundPixel(cg.Y));
    }
    if (Style.Bounds) {
        canvas.ApplyPen(Pen());
        canvas.ApplyBrushColors(Brush(), Style.BoundsColor, Brush().BackColor());
        const int high = static_cast<int>(pts.size()) - 1;
        const TRect r = PointsExtent(pts, high);
        const TRect r2 = ProjectedBounds(r, 0);
        auto blend = canvas.BeginTransparency(r2, FTransparency);
        canvas.PolygonZ(pts, high, 0);
        canvas.EndTransparency(std::move(blend));
    }
}

void TClusteringTool::ClusterHull(const TCluster* Cluster, TPointArray& Target) const
{
    ClusterPoints(Cluster, Target);
    // Small clusters go whole, as they always did (the corner the hull starts from may differ
    // when collinear points are dropped first).
    if (Target.size() > 1000)
        TVornCanvas::KeepColumnExtremes(Target);
    TVornCanvas::ConvexHull(Target);
}

bool TClusteringTool::ClusterRange(const TCluster* Cluster, TClusterRange& Range) const
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    Range = TClusterRange{inf, -inf, inf, -inf, inf, -inf};
    bool any = false;
    auto widen = [](float V, float& Min, float& Max) {
        if (V < Min)
            Min = V;
        if (V > Max)
            Max = V;
    };
    ForEachLeafRecord(Cluster, [&](const TClusterPoint& d) {
        any = true;
        widen(static_cast<float>(d.X), Range.MinX, Range.MaxX);
        widen(static_cast<float>(d.Y), Range.MinY, Range.MaxY);
        widen(static_cast<float>(d.Z), Range.MinZ, Range.MaxZ);
    });
    return any;
}

void TClusteringTool::DrawCluster3D(const TCluster* Cluster, const TClusterDrawStyle& Style)
{
    TChartSeries* s = FProvider->Series();
    TCanvas3D& canvas = ParentChart()->Canvas();
    const TChartDepthAxis& depth = ParentChart()->DepthAxis();
    if (Style.Centers) {
        TClusterPoint p;
        ClusterData(Cluster, p);
        DrawMarker(*FCenters, s->XValueToScreen(p.X), s->YValueToScreen(p.Y),
                   depth.ValueToScreen(p.Z));
    }
    if (!Style.Bounds && !Style.Centroids)
        return;
    TClusterRange r;
    if (!ClusterRange(Cluster, r))
        return;
    const int x0 = s->XValueToScreen(r.MinX), x1 = s->XValueToScreen(r.MaxX);
    const int y0 = s->YValueToScreen(r.MinY), y1 = s->YValueToScreen(r.MaxY);
    const int z0 = depth.ValueToScreen(r.MinZ), z1 = depth.ValueToScreen(r.MaxZ);
    const TPoint face[4] = {canvas.ProjectPoint(x0, y1, z0), canvas.ProjectPoint(x0, y1, z1),
                            canvas.ProjectPoint(x0, y0, z1), canvas.ProjectPoint(x0, y0, z0)};
    if (Style.Bounds) {
        canvas.ApplyPen(Pen());
        canvas.ApplyBrushColors(Brush(), Style.BoundsColor, Brush().BackColor());
        const TRect rect = PolygonRect(face, 4);
        auto blend = canvas.BeginTransparency(rect, FTransparency);
        canvas.Box3D(x0, x1, y1, y0, z0, z1, true);
        canvas.EndTransparency(std::move(blend));
    }
    if (Style.Centroids)
        DrawMarker(*FCentroids, Middle(x0, x1), Middle(y1, y0), Middle(z0, z1));
}

} // namespace vorn
