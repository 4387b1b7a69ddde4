// What the clustering tool draws over its clusters to explain them: a legend of the clusters'
// colours and sizes where it hides the fewest points, each cluster's number at its centre,
// the contrast outline of the markers, and the outline of one picked cluster.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "chart/chart/VornChart.h"
#include "chart/panel/VornClusterColors.h"
#include "chart/series/VornSeries.h"
#include "tool/VornClusteringTool.h"
#include "tool/VornLeafRecords.h"

namespace vorn {

namespace {

// A marker is outlined in black unless it is dark itself.
TColor ContrastColor(TColor Color)
{
    // Lightness runs from 0 to 100, so 50 splits it in the middle: pure red, at about 53, gets a
    // black ring and pure blue, at about 32, a white one.
    return ColorToLab(Color).L >= 50 ? clBlack : clWhite;
}

int LeafCount(const TCluster* Cluster)
{
    int n = 0;
    // Counts the points at the bottom of the tree. Cluster->Count() would give only the direct
    // children, 2 for a node that joins two groups of 25.
    ForEachLeafRecord(Cluster, [&](const TClusterPoint&) { ++n; });
    return n;
}

void PlainFont(TCanvas3D& Canvas)
{
    // The canvas is shared and may still carry the font of whatever was drawn last. Starting from
    // a fresh font gives LegendLayout and DrawLegend the same text sizes.
    const TFont plain;
    Canvas.Font().Assign(plain);
    Canvas.Font().SetColor(clBlack);
    Canvas.SetBackMode(bkTransparent);
}

} // namespace

void TClusteringTool::SetShowLegend(bool Value)
{
    ChangeFlag(FShowLegend, Value);
}

void TClusteringTool::SetShowLabels(bool Value)
{
    ChangeFlag(FShowLabels, Value);
}

TPoint TClusteringTool::ScreenPosition(double X, double Y, double Z) const
{
    TChartSeries* s = FProvider->Series();
    const int x = s->XValueToScreen(X), y = s->YValueToScreen(Y);
    // Z is ignored without a Z list, which is why callers can pass 0 for it. The series must be
    // set, and for one with a Z list the chart too; the callers check both beforehand.
    if (!FProvider->Is3D())
        return TPoint{x, y};
    return ParentChart()->Canvas().ProjectPoint(x, y, ParentChart()->DepthAxis().ValueToScreen(Z));
}

void TClusteringTool::ProjectedPoints(const TCluster* Cluster, TPointArray& Target) const
{
    TChartSeries* s = FProvider->Series();
    if (!s || !ParentChart())
        return;
    // From the series' own values, where the series draws its points.
    const TChartValueList* zs = FProvider->Is3D() ? &s->ValueLists()[2] : nullptr;
    const int count = s->PointCount();
    ForEachLeafRecord(Cluster, [&](const TClusterPoint& d) {
        // Leaves of points that the series has since lost are left out, so Target can stay empty
        // even for a node with children.
        if (d.Index >= 0 && d.Index < count)
            Target.push_back(ScreenPosition(s->XValues()[d.Index], s->YValues()[d.Index],
                                            zs ? (*zs)[d.Index] : 0));
    });
}

void TClusteringTool::DrawContrastOutline(TSeriesPointer& Pointer, int X, int Y)
{
    // The marker once more under itself with a wide pen of the contrasting colour: a ring
    // shows around it on its points and on the background alike.
    TCanvas3D& canvas = ParentChart()->Canvas();
    // Sets the marker's own pen and brush; the ring pen then replaces the pen alone, so the shape
    // keeps its fill.
    Pointer.ApplyToCanvas(canvas, Pointer.Brush().Color());
    TPen ring;
    ring.SetColor(ContrastColor(Pointer.Brush().Color()));
    // A pen is centred on the edge, so about 2 of the 4 pixels show outside the marker that is
    // drawn on top afterwards.
    ring.SetWidth(4);
    canvas.ApplyPen(ring);
    Pointer.DrawAt(X, Y);
    // Takes the ring pen off the canvas again, so that what is drawn next does not inherit it.
    Pointer.ApplyToCanvas(canvas, Pointer.Brush().Color());
}

void TClusteringTool::OutlineCluster(const TCluster* Cluster)
{
    TCustomAxisPanel* chart = ParentChart();
    if (!chart || !Cluster || !FProvider->Series())
        return;
    TCanvas3D& canvas = chart->Canvas();
    TPointArray points;
    // A node with children is outlined around its points; a single point, or a cluster without
    // children, has only its own record to show.
    if (Cluster->Count() != 0) {
        ProjectedPoints(Cluster, points);
    } else {
        TClusterPoint p;
        ClusterData(Cluster, p);
        points.push_back(ScreenPosition(p.X, p.Y, p.Z));
    }
    // Returning here, before the clip is set, means that no clip rectangle is left behind on the
    // canvas.
    if (points.empty())
        return;
    if (!chart->View3D())
        canvas.SetClipRect(chart->ChartRect());
    // Without a fill the points inside the outline stay visible.
    canvas.Brush().SetStyle(bsClear);
    canvas.Pen().SetStyle(psSolid);
    canvas.Pen().SetWidth(3);
    canvas.Pen().SetColor(clBlack);
    // One position has no outline, so it gets a circle 8 pixels across: a point at (50, 30) is
    // ringed from (46, 26) to (54, 34).
    if (points.size() == 1) {
        const TPoint p = points.front();
        canvas.Ellipse(p.X - 4, p.Y - 4, p.X + 4, p.Y + 4);
    } else {
        // Screen positions already projected: the outline is drawn flat over the chart. A
        // large cluster's positions are cut to each column's extremes first (the same hull).
        if (points.size() > 1000)
            TVornCanvas::KeepColumnExtremes(points);
        // Reduces the array in place, so its size has to be read after this call, as the next line
        // does.
        TVornCanvas::ConvexHull(points);
        canvas.Polygon(points.data(), static_cast<int>(points.size()));
    }
    canvas.ClearClipRect();
}

void TClusteringTool::DrawLabels()
{
    TCanvas3D& canvas = ParentChart()->Canvas();
    PlainFont(canvas);
    // Has to follow PlainFont, which would otherwise replace the bold style.
    canvas.Font().SetStyle(fsBold);
    const TCluster* root = CurrentRoot();
    for (int i = 0; i < root->Count(); ++i) {
        const TCluster* c = root->Clusters(i);
        // Skipped without renumbering: i still counts this entry, so the labels agree with the
        // numbers in the legend.
        if (TBaseClustering::IsUnclustered(c))
            continue;
        TClusterPoint p;
        ClusterData(c, p);
        const TPoint at = ScreenPosition(p.X, p.Y, p.Z);
        // For a centre at (100, 80) and text 13 pixels high, the text starts at (106, 61) and ends
        // 6 pixels above the centre.
        const std::string text = std::to_string(i);
        // Beside the centre's marker, up and to the right, so that both show.
        canvas.TextOut(at.X + 6, at.Y - 6 - canvas.TextHeight(text), text);
    }
}

TRect TClusteringTool::LegendRect() const
{
    return LegendLayout().Box;
}

TClusteringTool::TLegendLayout TClusteringTool::LegendLayout() const
{
    TCustomAxisPanel* chart = ParentChart();
    const TCluster* root = CurrentRoot();
    // The empty box has width 0, which DrawLegend takes as nothing to draw. Past this line there
    // is at least one entry, so the divisions below never meet a zero.
    if (!chart || !FProvider->Series() || root->Count() == 0)
        return TLegendLayout{};
    TCanvas3D& canvas = chart->Canvas();
    // The widths must be measured in the font DrawLegend uses. This changes the canvas font even
    // when only LegendRect is asked for.
    PlainFont(canvas);
    int w = 0;
    for (int i = 0; i < root->Count(); ++i)
        w = std::max(w, canvas.TextWidth(LegendText(root, i)));
    TLegendLayout layout;
    layout.LineHeight = canvas.TextHeight("Wg") + 2;
    // DrawLegend starts the text 22 pixels into the column, after the colour box; the other 6 keep
    // the longest text off the next column.
    layout.ColumnWidth = w + 28;
    const TRect area = chart->ChartRect();
    // Lines that fit in half the plot height, less 4 pixels of padding above and below; at least
    // 1, however small the area. With 400 pixels and lines of 15 it is (200 - 8) / 15 = 12.
    const int fit = std::max(1, (area.Height() / 2 - 8) / layout.LineHeight);
    const int columns = (root->Count() + fit - 1) / fit;
    // Both divisions round up. Thirty entries at 12 a column need 3 columns, and spread over them
    // make 10 rows, so the columns come out even instead of 12, 12 and 6.
    layout.Rows = (root->Count() + columns - 1) / columns;
    const int boxW = columns * layout.ColumnWidth, boxH = layout.Rows * layout.LineHeight + 8;
    const int margin = 6;
    const int left = area.Left + margin, right = area.Right - margin - boxW;
    const int top = area.Top + margin, bottom = area.Bottom - margin - boxH;
    // The corners in order of preference; the one over the fewest points wins.
    const std::array<TPoint, 4> corners = {TPoint{right, top}, TPoint{left, top},
                                           TPoint{right, bottom}, TPoint{left, bottom}};
    std::array<int, 4> hidden{};
    const TChartSeries* s = FProvider->Series();
    const TChartValueList& xs = s->XValues();
    const TChartValueList& ys = s->YValues();
    const TChartValueList* zs = FProvider->Is3D() ? &s->ValueLists()[2] : nullptr;
    for (int i = 0; i < s->PointCount(); ++i) {
        // The same projection as for the outlines, so the counts match what is on screen also for
        // a series with a Z list.
        const TPoint p = ScreenPosition(xs[i], ys[i], zs ? (*zs)[i] : 0);
        for (std::size_t k = 0; k < corners.size(); ++k)
            if (p.X >= corners[k].X && p.X < corners[k].X + boxW && p.Y >= corners[k].Y &&
                p.Y < corners[k].Y + boxH)
                ++hidden[k];
    }
    // min_element returns the first of equal values, so a tie goes to the preferred corner: counts
    // of 5, 0, 0 and 3 choose the top left.
    const auto best =
        static_cast<std::size_t>(std::min_element(hidden.begin(), hidden.end()) - hidden.begin());
    layout.Box =
        TRect{corners[best].X, corners[best].Y, corners[best].X + boxW, corners[best].Y + boxH};
    return layout;
}

std::string TClusteringTool::LegendText(const TCluster* Root, int Index)
{
    const TCluster* c = Root->Clusters(Index);
    const std::string size = " (" + std::to_string(LeafCount(c)) + ")";
    if (TBaseClustering::IsUnclustered(c))
        return "Unplaced" + size;
    return "Cluster " + std::to_string(Index) + size;
}

void TClusteringTool::DrawLegend()
{
    // Worked out anew at each drawing, so the legend can change corners when the points move.
    const TLegendLayout layout = LegendLayout();
    const TRect r = layout.Box;
    if (r.Width() <= 0)
        return;
    TCustomAxisPanel* chart = ParentChart();
    TCanvas3D& canvas = chart->Canvas();
    TPen frame;
    frame.SetColor(clBlack);
    canvas.ApplyPen(frame);
    canvas.Brush().SetStyle(bsSolid);
    canvas.Brush().SetColor(clWhite);
    canvas.Rectangle(r.Left, r.Top, r.Right, r.Bottom);
    PlainFont(canvas);
    const int lineH = layout.LineHeight;
    const TCluster* root = CurrentRoot();
    for (int i = 0; i < root->Count(); ++i) {
        const TCluster* c = root->Clusters(i);
        // Fills column by column: with 10 rows, entry 23 goes to column 2, row 3, both counted
        // from 0.
        const int x = r.Left + i / layout.Rows * layout.ColumnWidth;
        const int y = r.Top + 4 + i % layout.Rows * lineH;
        canvas.Brush().SetStyle(bsSolid);
        // The same colours by the same index as in ColorClusters, so each box matches its points.
        canvas.Brush().SetColor(TBaseClustering::IsUnclustered(c) ? UnplacedPointColor
                                                                  : chart->ClusterColor(i));
        canvas.Rectangle(x + 6, y + 2, x + 18, y + lineH - 2);
        canvas.TextOut(x + 22, y + 1, LegendText(root, i));
    }
}

} // namespace vorn
