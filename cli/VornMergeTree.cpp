/*
 * Flattens a hierarchical result into merge rows and writes them as text. MergeRows walks the
 * tree, measures the heights of the merges through the clustering, then numbers the merges in an
 * order where parts come first. LinkageMatrixText and NewickText work from those rows, and
 * NewickText relies on the numbering: row i is cluster PointCount + i. WriteTextFile stands apart
 * and puts finished text on disk.
 */
#include "cli/VornMergeTree.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <algorithm>
#include <queue>
#include <tuple>

#include "platform/core/NumberText.h"
#include "platform/core/SysUtils.h"
#include "platform/graphics/VornSaveFile.h"

namespace vorn {

// Works in two passes: the first collects the merged nodes below the top-level clusters, the
// second hands out numbers from a queue. Points 0 and 1 merging at height 1, then point 2 joining
// at 3, give the rows 0 1 1 2 and 2 3 3 3.
std::vector<TMergeRow> MergeRows(THierarchicalClustering& Clustering, const TCluster* Root,
                                 int PointCount)
{
    // Every merged node, children before parents (post-order), with its two parts.
    struct TNode {
        TCluster* Node;
        int Left, Right; // positions in nodes, or -1 - point for a leaf
        double Height;
        std::int64_t Size;
    };
    std::vector<TNode> nodes;
    // Post-order without recursion: a chain of merges is as deep as the points are many.
    struct TFrame {
        const TCluster* Node;
        // Size of done when the frame was pushed; the node's own parts sit from there on.
        int Left;
    };
    // Point 3 becomes -4, which keeps points apart from node positions, 0 and up; number below
    // undoes it.
    auto partOf = [](const TCluster* C) { return -1 - (C->Data() ? C->Data()->Index : 0); };
    for (int i = 0; i < Root->Count(); ++i) {
        if (Root->Clusters(i)->Count() == 0)
            continue;
        std::vector<TFrame> stack{{Root->Clusters(i), 0}};
        std::vector<int> done; // finished parts, in order
        while (!stack.empty()) {
            TFrame& f = stack.back();
            const int children = std::min(f.Node->Count(), 2);
            // Finished parts of this node so far, hence also the child to visit next.
            const int next = static_cast<int>(done.size()) - f.Left;
            if (next < children) {
                const TCluster* child = f.Node->Clusters(next);
                if (child->Count() == 0)
                    done.push_back(partOf(child));
                else
                    stack.push_back({child, static_cast<int>(done.size())});
                // A push onto stack may move the frames and leave f dangling, so the loop starts
                // afresh.
                continue;
            }
            auto* node = const_cast<TCluster*>(f.Node);
            const int left = done[static_cast<std::size_t>(f.Left)];
            const int right = children > 1 ? done[static_cast<std::size_t>(f.Left) + 1] : left;
            const float height =
                children > 1 ? Clustering.ClusterDistance(node->Clusters(0), node->Clusters(1))
                             : 0.0f;
            // Parts are in nodes before the node that joins them, so their sizes can be read here.
            auto size = [&](int Part) {
                return Part < 0 ? std::int64_t(1) : nodes[static_cast<std::size_t>(Part)].Size;
            };
            nodes.push_back(
                {node, left, right, height, size(left) + (children > 1 ? size(right) : 0)});
            // The parts give way to the one number of this node, which its parent then finds as
            // its own part.
            done.resize(static_cast<std::size_t>(f.Left));
            done.push_back(static_cast<int>(nodes.size()) - 1);
            stack.pop_back();
        }
    }

    // Ready merges (both parts written) by height, then post-order: a valid order for scipy
    // that is the run's own wherever the heights rise.
    std::vector<int> waiting(nodes.size(), 0);
    std::vector<int> up(nodes.size(), -1);
    for (std::size_t k = 0; k < nodes.size(); ++k)
        for (const int part : {nodes[k].Left, nodes[k].Right})
            if (part >= 0) {
                ++waiting[k];
                up[static_cast<std::size_t>(part)] = static_cast<int>(k);
            }
    using TReady = std::tuple<double, int>;
    // The greater comparison turns the queue round: the lowest height comes out first, and the
    // lower position among equal heights.
    std::priority_queue<TReady, std::vector<TReady>, std::greater<>> ready;
    for (std::size_t k = 0; k < nodes.size(); ++k)
        if (waiting[k] == 0)
            ready.emplace(nodes[k].Height, static_cast<int>(k));
    std::vector<std::int64_t> id(nodes.size(), -1);
    std::vector<TMergeRow> rows;
    auto number = [&](int Part) {
        return Part < 0 ? static_cast<std::int64_t>(-1 - Part) : id[static_cast<std::size_t>(Part)];
    };
    while (!ready.empty()) {
        const int k = std::get<1>(ready.top());
        ready.pop();
        const TNode& n = nodes[static_cast<std::size_t>(k)];
        // With 3 points the first merge written is cluster 3, the second 4.
        id[static_cast<std::size_t>(k)] = PointCount + static_cast<std::int64_t>(rows.size());
        std::int64_t a = number(n.Left), b = number(n.Right);
        if (b < a)
            std::swap(a, b);
        rows.push_back({a, b, n.Height, n.Size});
        // A parent enters the queue when its last part has a number, even if its own height is
        // lower than the part's.
        if (const int p = up[static_cast<std::size_t>(k)];
            p >= 0 && --waiting[static_cast<std::size_t>(p)] == 0)
            ready.emplace(nodes[static_cast<std::size_t>(p)].Height, p);
    }
    return rows;
}

std::string LinkageMatrixText(const std::vector<TMergeRow>& Rows)
{
    std::string s;
    for (const TMergeRow& r : Rows)
        s += std::to_string(r.A) + " " + std::to_string(r.B) + " " + ShortestText(r.Height) + " " +
             std::to_string(r.Size) + "\n";
    return s;
}

// Ids below PointCount are points, the others rows. For three points and the rows 0 1 1 2 and 2 3
// 3 3 the text is (2:3,(0:1,1:1):2); and a line end.
std::string NewickText(const std::vector<TMergeRow>& Rows, int PointCount,
                       const std::vector<std::int64_t>* InputRows)
{
    const auto n = static_cast<std::int64_t>(PointCount);
    std::vector<bool> used(static_cast<std::size_t>(n) + Rows.size(), false);
    auto heightOf = [&](std::int64_t Id) {
        return Id < n ? 0.0 : Rows[static_cast<std::size_t>(Id - n)].Height;
    };
    // Written without recursion: a deep tree (a chain of merges) would exhaust the stack.
    auto subtree = [&](std::int64_t Top) {
        std::string out;
        struct TFrame {
            std::int64_t Id;
            int Step;
        };
        std::vector<TFrame> stack{{Top, 0}};
        while (!stack.empty()) {
            TFrame& f = stack.back();
            if (f.Id < n) {
                out +=
                    std::to_string(InputRows ? (*InputRows)[static_cast<std::size_t>(f.Id)] : f.Id);
                stack.pop_back();
            } else {
                const TMergeRow& r = Rows[static_cast<std::size_t>(f.Id - n)];
                // Step tells how far the merge is written: 0 nothing, 1 its first part, 2 both. It
                // is set before the push, which may move f.
                if (f.Step == 0) {
                    out += "(";
                    f.Step = 1;
                    stack.push_back({r.A, 0});
                    continue;
                }
                if (f.Step == 1) {
                    out += ':';
                    // Negative where a merge lies lower than its part.
                    out += ShortestText(r.Height - heightOf(r.A));
                    out += ',';
                    f.Step = 2;
                    stack.push_back({r.B, 0});
                    continue;
                }
                out += ':';
                out += ShortestText(r.Height - heightOf(r.B));
                out += ')';
                stack.pop_back();
            }
        }
        return out;
    };
    for (const TMergeRow& r : Rows) {
        used[static_cast<std::size_t>(r.A)] = true;
        used[static_cast<std::size_t>(r.B)] = true;
    }
    std::vector<std::int64_t> tops;
    // What no row takes as a part is a top: the last merge of a tree, or a point that was not
    // merged.
    for (std::int64_t id = 0; id < n + static_cast<std::int64_t>(Rows.size()); ++id)
        if (!used[static_cast<std::size_t>(id)])
            tops.push_back(id);
    if (tops.size() == 1)
        return subtree(tops[0]) + ";\n";
    // Tops get no branch length here: two unmerged points give (0,1); as text.
    std::string s = "(";
    for (std::size_t i = 0; i < tops.size(); ++i) {
        if (i)
            s += ',';
        s += subtree(tops[i]);
    }
    return s + ");\n";
}

void WriteTextFile(const std::string& Option, const std::string& File, const std::string& Text)
{
    // Through a checked temporary file: a failed write leaves an old file of that name as it was.
    const QString reason =
        WriteWholeFile(QFile::decodeName(File.c_str()),
                       QByteArray(Text.data(), static_cast<qsizetype>(Text.size())));
    // An empty reason means the file was written.
    if (!reason.isEmpty())
        throw Exception(Option + ": cannot write '" + File + "': " + reason.toStdString());
}

} // namespace vorn
