// The clustering chart tool: clusters the points of its series with k-means, hierarchical or
// quality-threshold clustering, colours the points by cluster, draws each cluster's bounds,
// centroid and centre after the chart has painted, and gives the statistics of one cluster.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "chart/canvas/VornCanvas.h"
#include "chart/series/VornPointer.h"
#include "chart/series/VornTools.h"
#include "engine/VornClustering.h"
#include "engine/VornClusteringSession.h"
#include "platform/graphics/Types.h"
#include "tool/VornSeriesProvider.h"

namespace vorn {

// Figures of one node of a cluster tree.
struct TClusterStats {
    // Sum of the products of the X and Y deviations from their means (not divided by n).
    double Covariance = 0;
    // Pearson correlation of X and Y; 1 when it is undefined (X or Y does not vary).
    double Correlation = 0;
    // Sum of the squared distances of the node's points from its centre, under the metric.
    double SumSquares = 0;
};

class TClusteringTool : public TVornCustomToolSeries {
public:
    explicit TClusteringTool(TComponent* AOwner);
    // Frees the session (its trees before the provider's point cache).
    ~TClusteringTool() override;

    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
    static const TClassInfo& StaticClassInfo();

    std::string EditorClassName() const override { return "TClusteringToolEditor"; }
    std::string ToolDescription() const override { return "Clustering"; }
    std::string ToolLongDescription() const override { return ToolDescription(); }

    // Draws the current result on tceAfterDraw, then the inherited handling.
    void ToolEvent(TToolChartEvent Event) override;
    // A different series discards all three results and the point cache.
    void SetSeries(TChartSeries* Value) override;
    // The markers follow the tool to its chart.
    void SetParentChart(TCustomAxisPanel* Value) override;

    // Runs the algorithm Method selects on the series' points (through the session) and
    // returns its root.
    TCluster* Execute();
    // Empties the three results, then the point cache. Colours stay as they are.
    void Clear();
    // The root of the algorithm Method selects; never null.
    TCluster* CurrentRoot() const;
    // The node's record: a cluster's centre (Index −1) or a leaf's point.
    void ClusterData(const TCluster* Cluster, TClusterPoint& Point) const;
    // Appends the current screen positions of the series points under the node.
    void ClusterPoints(const TCluster* Cluster, TPointArray& Target) const;
    // The convex hull of the cluster's screen positions (ConvexHull of ClusterPoints); a large
    // cluster's positions are first cut to each screen column's extremes, the same polygon.
    void ClusterHull(const TCluster* Cluster, TPointArray& Target) const;
    // Every point of the series back to clDefault.
    void ResetColors();
    // ResetColors, then the points of top-level cluster i in the chart's cluster colour i,
    // the points no cluster took in UnplacedPointColor.
    void ColorClusters(const TCluster* Root);

    // Statistics of any node of a tree.
    void CalcStats(const TCluster* Cluster, TClusterStats& Stats) const;
    // Centroid on screen of the outline of the node's points.
    TSinglePoint ClusterCentroid(const TCluster* Cluster) const;

    // What the drawing of one cluster shows, and the fill of its bounds.
    struct TClusterDrawStyle {
        bool Centers = false;
        bool Centroids = false;
        bool Bounds = false;
        // The fill colour of the bounds; the rest of the fill is the tool's Brush.
        TColor BoundsColor = clWhite;
    };
    // The tool's own style: its markers' visibility, ShowBounds and its brush's colour.
    TClusterDrawStyle DrawStyle() const;
    // Drawing of one top-level cluster, flat or as a box, in the given style (another tool
    // may draw the tool's clusters in a style of its own).
    void DrawCluster2D(const TCluster* Cluster, const TClusterDrawStyle& Style);
    void DrawCluster3D(const TCluster* Cluster, const TClusterDrawStyle& Style);
    void DrawMarker(TSeriesPointer& Pointer, int X, int Y);
    void DrawMarker(TSeriesPointer& Pointer, int X, int Y, int Z);
    // Outlines the node's points at their projected screen positions (its centre when it
    // has no children), clipped to the plot area of a flat chart; the window's highlight.
    void OutlineCluster(const TCluster* Cluster);
    // The screen position of a record: projected at its depth for a series with a Z list.
    TPoint ScreenPosition(double X, double Y, double Z) const;
    // Appends the projected screen positions of the series points under the node.
    void ProjectedPoints(const TCluster* Cluster, TPointArray& Target) const;
    // Where the legend goes now: the corner of the plot area over the fewest points (empty
    // without a result). A legend taller than half the plot area goes in more columns.
    TRect LegendRect() const;
    // "Cluster 3 (50)", or "Unplaced (12)" for the points no cluster took.
    static std::string LegendText(const TCluster* Root, int Index);
    // The screen rectangle that holds R placed at depth Z.
    TRect ProjectedBounds(const TRect& R, int Z) const;
    // The smallest and largest X, Y and Z of the node's points, as floats.
    struct TClusterRange {
        float MinX, MaxX, MinY, MaxY, MinZ, MaxZ;
    };
    // False when the node has no points.
    bool ClusterRange(const TCluster* Cluster, TClusterRange& Range) const;

    // Published properties.
    static constexpr bool DefaultColorEach = true;
    // The provider's and the engine's own starting values.
    static constexpr TDistanceMethod DefaultDistance = TClusteringSession::DefaultDistance;
    static constexpr TLinkageMethod DefaultLinkage = TClusteringSession::DefaultLinkage;
    static constexpr TClusteringMethod DefaultMethod = TClusteringSession::DefaultMethod;
    // The exponent a new tool starts with; the stream always stores the exponent.
    static constexpr float InitialMinkowskiLambda = TClusteringSession::InitialMinkowskiLambda;
    static constexpr bool DefaultShowBounds = true;
    static constexpr bool DefaultShowLegend = false;
    static constexpr bool DefaultShowLabels = false;
    static constexpr int DefaultTransparency = 75;

    bool ColorEach() const { return FColorEach; }
    void SetColorEach(bool Value);
    TDistanceMethod Distance() const { return FSession->Distance(); }
    void SetDistance(TDistanceMethod Value) { FSession->SetDistance(Value); }
    TLinkageMethod Linkage() const { return FSession->Linkage(); }
    void SetLinkage(TLinkageMethod Value) { FSession->SetLinkage(Value); }
    TClusteringMethod Method() const { return FSession->Method(); }
    void SetMethod(TClusteringMethod Value);
    float MinkowskiLambda() const { return FSession->MinkowskiLambda(); }
    // 0 (or −0) raises "Minkowski Lambda cannot be zero" and keeps the lambda in force.
    void SetMinkowskiLambda(float Value) { FSession->SetMinkowskiLambda(Value); }
    THierarchicalClustering* Hierarchical() { return &FSession->Hierarchical(); }
    const THierarchicalClustering* Hierarchical() const { return &FSession->Hierarchical(); }
    TKMeansClustering* KMeans() { return &FSession->KMeans(); }
    const TKMeansClustering* KMeans() const { return &FSession->KMeans(); }
    TQTClustering* QTClustering() { return &FSession->QT(); }
    const TQTClustering* QTClustering() const { return &FSession->QT(); }
    // The cluster count of the algorithm Method uses (not published: KMeans and
    // Hierarchical stream their own): hierarchical clustering's under cmHierarchical,
    // k-means' under cmKMeans and cmQT.
    int NumClusters() const { return FSession->NumClusters(); }
    void SetNumClusters(int Value) { FSession->SetNumClusters(Value); }
    TSeriesPointer* Centers() { return FCenters.get(); }
    const TSeriesPointer* Centers() const { return FCenters.get(); }
    void SetCenters(const TSeriesPointer& Value);
    TSeriesPointer* Centroids() { return FCentroids.get(); }
    const TSeriesPointer* Centroids() const { return FCentroids.get(); }
    void SetCentroids(const TSeriesPointer& Value);
    bool ShowBounds() const { return FShowBounds; }
    void SetShowBounds(bool Value) { ChangeFlag(FShowBounds, Value); }
    // A legend of the clusters' colours, numbers and sizes inside the plot area.
    bool ShowLegend() const { return FShowLegend; }
    void SetShowLegend(bool Value);
    // Each cluster's number beside its centre.
    bool ShowLabels() const { return FShowLabels; }
    void SetShowLabels(bool Value);
    int Transparency() const { return FTransparency; }
    // Clamped to 0 … 100.
    void SetTransparency(int Value);

    // Shared by the three algorithms; the example hands it to the quality indices.
    TSeriesProvider* Provider() const { return FProvider; }
    // The session that holds the settings, the points and the results.
    TClusteringSession& Session() { return *FSession; }
    const TClusteringSession& Session() const { return *FSession; }

private:
    void DrawContrastOutline(TSeriesPointer& Pointer, int X, int Y);
    // The legend's box and its grid of lines (column by column).
    struct TLegendLayout {
        TRect Box;
        int Rows = 0, ColumnWidth = 0, LineHeight = 0;
    };
    TLegendLayout LegendLayout() const;
    void DrawLegend();
    void DrawLabels();

    bool FShowBounds = DefaultShowBounds;
    bool FShowLegend = DefaultShowLegend;
    bool FShowLabels = DefaultShowLabels;
    std::unique_ptr<TSeriesPointer> FCenters;
    std::unique_ptr<TSeriesPointer> FCentroids;
    bool FColorEach = DefaultColorEach;
    TVornTransparency FTransparency = DefaultTransparency;
    std::unique_ptr<TClusteringSession> FSession;
    TSeriesProvider* FProvider; // the session's
};

// Puts TClusteringTool into the chart tool classes (and the streaming registry); calling it
// again changes nothing. The program calls it once at start-up.
void RegisterClusteringTool();
// Takes it out of the chart tool classes at the end.
void UnregisterClusteringTool();

} // namespace vorn
