#include "cli/VornClusterReport.h"

#include <charconv>
#include <cmath>
#include <vector>

namespace vorn {

namespace {

// Appends the parts one by one (no chain of temporaries).
template <class... TPart> void Append(std::string& Out, const TPart&... Parts)
{
    ((Out += Parts), ...);
}

std::string JsonNumber(double Value)
{
    return std::isfinite(Value) ? ShortestDouble(Value) : std::string("null");
}

std::string JsonPoint(const TClusterPoint& P)
{
    std::string s;
    Append(s, "[", JsonNumber(P.X), ", ", JsonNumber(P.Y), ", ", JsonNumber(P.Z), "]");
    return s;
}

// Depth first, without recursion: hierarchical trees over many points are deep.
template <class Visit> void ForEachLeaf(const TCluster* Node, Visit&& Fn)
{
    std::vector<const TCluster*> stack{Node};
    while (!stack.empty()) {
        const TCluster* n = stack.back();
        stack.pop_back();
        if (n->Count() == 0) {
            Fn(n);
            continue;
        }
        for (int i = n->Count() - 1; i >= 0; --i)
            stack.push_back(n->Clusters(i));
    }
}

int LeafCount(const TCluster* Node)
{
    int n = 0;
    ForEachLeaf(Node, [&](const TCluster* Leaf) {
        if (Leaf->Data() && Leaf->Data()->Index >= 0)
            ++n;
    });
    return n;
}

void AppendJsonNode(std::string& Out, const TCluster* Root)
{
    // An explicit stack of (node, next child) keeps deep merge trees off the call stack.
    struct Frame {
        const TCluster* Node;
        int Next;
    };
    std::vector<Frame> stack{{Root, 0}};
    auto open = [&](const TCluster* n) {
        const TClusterPoint p = n->Data() ? *n->Data() : TClusterPoint{};
        Append(Out, "{\"center\": ", JsonPoint(p), ", \"index\": ", std::to_string(p.Index),
               ", \"unclustered\": ", n->Unclustered() ? "true" : "false", ", \"children\": [");
    };
    open(Root);
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.Next < f.Node->Count()) {
            if (f.Next > 0)
                Out += ", ";
            const TCluster* child = f.Node->Clusters(f.Next++);
            open(child);
            stack.push_back({child, 0});
        } else {
            Out += "]}";
            stack.pop_back();
        }
    }
}

} // namespace

std::string ShortestDouble(double Value)
{
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, Value);
    return std::string(buf, r.ptr);
}

std::string TextReport(const TClusterReport& Report)
{
    std::string out;
    const TCluster* root = Report.Root;
    Append(out, std::to_string(Report.PointCount),
           Report.PointCount == 1 ? " point, " : " points, ", std::to_string(root->Count()),
           root->Count() == 1 ? " top-level cluster\n" : " top-level clusters\n");
    for (int i = 0; i < root->Count(); ++i) {
        const TCluster* c = root->Clusters(i);
        const TClusterPoint p = c->Data() ? *c->Data() : TClusterPoint{};
        const int size = LeafCount(c);
        Append(out, "cluster ", std::to_string(i), ": ", std::to_string(size),
               size == 1 ? " point" : " points");
        if (c->Unclustered())
            out += " (unclustered)";
        else
            Append(out, ", center (", ShortestDouble(p.X), ", ", ShortestDouble(p.Y), ", ",
                   ShortestDouble(p.Z), ")");
        out += "\n";
    }
    Append(out, "elapsed: ", ShortestDouble(Report.ElapsedMs), " ms\n");
    Append(out, "Davies-Bouldin: ", ShortestDouble(Report.DaviesBouldin), "\n");
    Append(out, "Dunn: ", ShortestDouble(Report.Dunn), "\n");
    return out;
}

std::string JsonReport(const TClusterReport& Report)
{
    const TCluster* root = Report.Root;
    const TClusterPoint rc = root->Data() ? *root->Data() : TClusterPoint{};
    std::string out;
    Append(out, "{\"elapsedMs\": ", JsonNumber(Report.ElapsedMs),
           ", \"daviesBouldin\": ", JsonNumber(Report.DaviesBouldin),
           ", \"dunn\": ", JsonNumber(Report.Dunn), ", \"rootCenter\": ", JsonPoint(rc),
           ", \"clusters\": [");
    for (int i = 0; i < root->Count(); ++i) {
        if (i > 0)
            out += ", ";
        AppendJsonNode(out, root->Clusters(i));
    }
    out += "]}\n";
    return out;
}

std::string CsvReport(const TClusterReport& Report)
{
    std::vector<int> cluster(static_cast<std::size_t>(Report.PointCount), -1);
    const TCluster* root = Report.Root;
    for (int i = 0; i < root->Count(); ++i) {
        const TCluster* c = root->Clusters(i);
        if (c->Unclustered())
            continue;
        ForEachLeaf(c, [&](const TCluster* leaf) {
            const int index = leaf->Data() ? leaf->Data()->Index : -1;
            if (index >= 0 && index < Report.PointCount)
                cluster[static_cast<std::size_t>(index)] = i;
        });
    }
    std::string out;
    for (int row = 0; row < Report.PointCount; ++row) {
        Append(out, std::to_string(row), ",");
        if (cluster[static_cast<std::size_t>(row)] >= 0)
            out += std::to_string(cluster[static_cast<std::size_t>(row)]);
        out += "\n";
    }
    return out;
}

} // namespace vorn
