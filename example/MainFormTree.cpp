// The tree of the clusters beside the chart: one node per cluster of the tool's current result,
// and the statistics of a clicked node.
#include "example/MainForm.h"

#include "chart/chart/VornChart.h"
#include "chart/tree/VornTree.h"
#include "example/VornFileData.h"
#include "example/VornTreeFill.h"
#include "platform/core/SysUtils.h"
#include "tool/VornClusteringTool.h"

namespace vorn {

void TForm1::RefreshClusterTree()
{
    if (!ClusteringTool1) {
        if (Tree1)
            Tree1->ClearNodes();
        return;
    }
    FillClusterTree(ClusteringTool1->CurrentRoot(), ClusteringTool1->Method() != cmHierarchical);
}

void TForm1::FillClusterTree(const TCluster* Root, bool CountPrefix)
{
    if (!Tree1)
        return;
    Tree1->ClearNodes();
    FCountPrefix = CountPrefix;
    // A large result gets its nodes as the user opens them: a node per point of a million
    // would take seconds to make and memory the tree does not need.
    const bool lazy =
        ClusteringTool1 && ClusteringTool1->Provider()->Points().size() > LazyTreePoints;
    try {
        for (int i = 0; i < Root->Count(); ++i) {
            const TCluster* c = Root->Clusters(i);
            TTreeNodeShape* node = Tree1->AddRootNode(ClusterNodeText(c));
            if (lazy)
                AddPendingNode(node, c);
            else
                AddClusterNodes(node, c);
        }
    } catch (...) {
        // Out of memory part way: no half-built tree stays.
        Tree1->ClearNodes();
        throw;
    }
}

void TForm1::AddClusterNodes(TTreeNodeShape* Node, const TCluster* Cluster)
{
    Node->SetData(Cluster);
    for (int i = 0; i < Cluster->Count(); ++i) {
        const TCluster* c = Cluster->Clusters(i);
        AddClusterNodes(Node->AddChildNode(ClusterNodeText(c)), c);
    }
}

void TForm1::AddPendingNode(TTreeNodeShape* Node, const TCluster* Cluster)
{
    Node->SetData(Cluster);
    Node->SetChildrenPending(Cluster->Count() > 0);
}

void TForm1::Tree1FillChildren(TTreeNodeShape* Node)
{
    const TCluster* cluster = Node->Data<TCluster>();
    if (!cluster || !ClusteringTool1 || !FTreeFill)
        return;
    // The first slice shows at once, the rest follow from the event loop (a cluster of a
    // million points); a filling stopped by a collapse resumes here from the children made.
    // The texts too are made as the nodes are shown (Tree1NodeText).
    FTreeFill->Start(*Node, cluster->Count(), [this, cluster](TTreeNodeShape& Parent, int I) {
        TTreeNodeShape* child = Parent.AddChildNode(std::string());
        child->SetTextPending(true);
        AddPendingNode(child, cluster->Clusters(I));
    });
}

std::string TForm1::Tree1NodeText(const TTreeNodeShape* Node) const
{
    const TCluster* cluster = Node->Data<TCluster>();
    return cluster && ClusteringTool1 ? ClusterNodeText(cluster) : std::string();
}

std::string TForm1::ClusterNodeText(const TCluster* Cluster) const
{
    TClusterPoint p;
    ClusteringTool1->ClusterData(Cluster, p);
    std::string text;
    const TFileData* file = CurrentFile();
    if (file && Cluster->Count() == 0 && p.Index >= 0 && p.Index < file->Rows())
        text = "Row " + std::to_string(file->InputRows[static_cast<std::size_t>(p.Index)]) + ": ";
    else if (FCountPrefix)
        text = IntToStr(Cluster->Count()) + ": ";
    return text + FormatFloat("#.00", p.X) + " " + FormatFloat("#.00", p.Y);
}

void TForm1::Tree1ClickShape(TTreeNodeShape* Sender, TMouseButton, TShiftState, int, int)
{
    const TCluster* cluster = Sender ? Sender->Data<TCluster>() : nullptr;
    if (!ClusteringTool1 || !cluster)
        return;
    TClusterStats stats;
    ClusteringTool1->CalcStats(cluster, stats);
    ShowStatus("CoVariance: " + FloatToStr(stats.Covariance) + " Correlation: " +
               FloatToStr(stats.Correlation) + " Sum of Squares: " + FloatToStr(stats.SumSquares));
    // The repaint comes after the tree has selected the node, and outlines it.
    if (Chart1)
        Chart1->Invalidate();
}

void TForm1::Tree1ClickBackground(TCustomTree*, TMouseButton, TShiftState, int, int)
{
    if (Chart1)
        Chart1->Invalidate();
}

} // namespace vorn
