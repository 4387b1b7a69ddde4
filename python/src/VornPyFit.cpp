/*
 * Checks one set of clustering settings, hands them to an engine session, runs it, and derives two
 * results from the engine's structures: the merge list of a hierarchical tree and the quality
 * scores of labels given from outside. The constructor configures the session; the caller then
 * fills the provider with points, and Merges is meaningful only after Run, since it reads the tree
 * the run left. Cancel and Step share one atomic flag, which nothing here resets, so a cancelled
 * fit stays cancelled. ScoreLabels needs no fit: it builds a temporary cluster tree over the
 * provider it is given.
 */
#include "python/src/VornPyFit.h"

#include <cmath>
#include <limits>
#include <mutex>
#include <queue>
#include <string>
#include <unordered_map>

#include "platform/core/SysUtils.h"
#include "platform/core/System.h"

namespace vorn {

// The static is built once, on first use and thread-safely, and returned by reference so that
// callers lock the same mutex.
std::mutex& GeneratorLock()
{
    static std::mutex lock;
    return lock;
}

// Stops at the first setting that fails. The checks ignore the chosen method and metric, so a
// k-means fit with an infinite MaxDiameter is refused as well.
void CheckSettings(const TPySettings& S)
{
    if (S.Lambda == 0.0f)
        throw Exception("Minkowski Lambda cannot be zero");
    // NaN compares unequal to zero, so it passes the test above and is caught here. Negative
    // values pass both.
    if (!std::isfinite(S.Lambda))
        throw Exception("p must be a finite number");
    if (S.NumClusters < 1)
        throw Exception("n_clusters must be at least 1, not " + std::to_string(S.NumClusters));
    if (S.MaxIterations < 1)
        throw Exception("max_iter must be at least 1, not " + std::to_string(S.MaxIterations));
    if (S.MinCount < 0)
        throw Exception("min_count must be at least 0, not " + std::to_string(S.MinCount));
    if (!std::isfinite(S.MaxDiameter))
        throw Exception("max_diameter must be a finite number");
}

// The session keeps a pointer to this object as its progress context, so the object must stay at
// one address; the deleted copy operations ensure that.
TPyFit::TPyFit(const TPySettings& Settings) : FSettings(Settings)
{
    // Comes before the first setter, so a refused value never reaches the session.
    CheckSettings(Settings);
    FSession.SetMethod(Settings.Method);
    FSession.SetDistance(Settings.Metric);
    FSession.SetMinkowskiLambda(Settings.Lambda);
    FSession.SetLinkage(Settings.Linkage);
    FSession.Hierarchical().SetLinkagePoints(Settings.LinkagePoints);
    FSession.SetNumClusters(Settings.NumClusters);
    FSession.SetMaxIterations(Settings.MaxIterations);
    FSession.SetQTMinCount(Settings.MinCount);
    FSession.SetQTMaxDiameter(Settings.MaxDiameter);
    FSession.SetProgress({Step, this});
}

// Returning false asks the session to stop. Relaxed order is enough because the flag publishes no
// other data.
bool TPyFit::Step(void* Context, std::int64_t, std::int64_t)
{
    return !static_cast<TPyFit*>(Context)->FCancelled.load(std::memory_order_relaxed);
}

void TPyFit::Run()
{
    // The front-end's floating-point environment, on whichever thread runs the fit.
    MaskFPUExceptions();
    FSession.Validate();
    if (FSettings.Method == cmKMeans) {
        // Held from seeding to the end of the run: a second fit drawing in between would alter
        // both random sequences, and a seed would no longer fix the result. K-means fits therefore
        // run one after another, while other methods run side by side. A fit waiting here reacts
        // to Cancel only once its own run starts to report progress.
        const std::lock_guard<std::mutex> hold(GeneratorLock());
        RandSeed(FSettings.Seed);
        FSession.Execute();
    } else {
        FSession.Execute();
    }
}

// Between members the tree keeps no merge order, so the order is found again: a merge could only be
// made once both its parts existed, and each step merged the closest pair of top-level nodes, so of
// the merges whose parts exist the next one is the one with the smallest distance (ties: the one
// whose first part starts at the earlier row, as the run keeps the earliest minimum). Each
// distance is the linkage distance of the merged node's two parts, which never change.
TPyMerges TPyFit::Merges()
{
    TPyMerges merges;
    if (FSettings.Method != cmHierarchical)
        return merges;
    THierarchicalClustering& algorithm = FSession.Hierarchical();
    // With all points linked, the algorithm already holds its steps in order, so they are copied
    // as they are. Otherwise the order is rebuilt from the tree below.
    if (algorithm.LinkagePoints() == lpAll) {
        for (const TMergeStep& step : algorithm.Merges()) {
            merges.Children.push_back(step.A);
            merges.Children.push_back(step.B);
            merges.Distances.push_back(step.Height);
            merges.Sizes.push_back(step.Size);
        }
        return merges;
    }
    // One merge of the tree. Parent is a position in nodes, not a pointer, because the vector may
    // move its elements while it grows; -1 marks a top-level node.
    struct TNode {
        const TCluster* Cluster;
        int Parent = -1;
        int Waiting = 0; // parts not merged yet
        float Distance = 0;
        std::int64_t Size = 0;
        int FirstRow = 0; // the smallest row under the node
        // Stays -1 until the node is taken from the queue and numbered.
        std::int64_t Id = -1;
    };
    std::vector<TNode> nodes;
    std::unordered_map<const TCluster*, int> index;
    const TCluster* root = algorithm.Root();
    // Every merged node, parents before children.
    std::vector<int> stack;
    // Leaves are skipped, so nodes holds merges only and Waiting counts only those parts that are
    // merges themselves. A node made of two points keeps Waiting at 0 and is ready at once.
    auto add = [&](const TCluster* c, int Parent) {
        if (c->Count() == 0)
            return;
        index.emplace(c, static_cast<int>(nodes.size()));
        nodes.push_back(TNode{c, Parent});
        if (Parent >= 0)
            ++nodes[static_cast<std::size_t>(Parent)].Waiting;
        stack.push_back(static_cast<int>(nodes.size()) - 1);
    };
    // The root is a container, not a merge, so its children start the walk with no parent. There
    // may be several of them, each the top of its own tree.
    for (int i = 0; i < root->Count(); ++i) {
        add(root->Clusters(i), -1);
        while (!stack.empty()) {
            const int n = stack.back();
            stack.pop_back();
            const TCluster* c = nodes[static_cast<std::size_t>(n)].Cluster;
            for (int k = 0; k < c->Count(); ++k)
                add(c->Clusters(k), n);
        }
    }
    auto leafRow = [](const TCluster* Leaf) {
        return Leaf->Data() ? static_cast<int>(Leaf->Data()->Index) : -1;
    };
    // Sizes and first rows, children before parents (the reverse of the walk above).
    for (std::size_t n = nodes.size(); n-- > 0;) {
        // A part was appended after its parent, so going backwards its Size and FirstRow are final
        // before the parent reads them.
        TNode& node = nodes[n];
        node.FirstRow = std::numeric_limits<int>::max();
        for (int k = 0; k < node.Cluster->Count(); ++k) {
            const TCluster* part = node.Cluster->Clusters(k);
            if (part->Count() == 0) {
                node.Size += 1;
                node.FirstRow = std::min(node.FirstRow, leafRow(part));
            } else {
                const TNode& p = nodes[static_cast<std::size_t>(index.at(part))];
                node.Size += p.Size;
                node.FirstRow = std::min(node.FirstRow, p.FirstRow);
            }
        }
        node.Distance =
            node.Cluster->Count() == 2
                ? algorithm.ClusterDistance(node.Cluster->Clusters(0), node.Cluster->Clusters(1))
                : 0.0f;
    }
    // The tie-break looks at the first part alone, not at the whole node: with parts starting at
    // rows 5 and 2 it gives 5, although FirstRow is 2.
    auto firstPartRow = [&](const TNode& N) {
        const TCluster* part = N.Cluster->Clusters(0);
        return part->Count() == 0 ? leafRow(part)
                                  : nodes[static_cast<std::size_t>(index.at(part))].FirstRow;
    };
    // NaN distances come last.
    auto later = [&](int A, int B) {
        const TNode& a = nodes[static_cast<std::size_t>(A)];
        const TNode& b = nodes[static_cast<std::size_t>(B)];
        const bool aNaN = std::isnan(a.Distance), bNaN = std::isnan(b.Distance);
        // NaN needs its own branch: it compares false with everything, which would break the
        // strict ordering the queue relies on. Two NaN distances fall through to the row
        // comparison.
        if (aNaN != bNaN)
            return aNaN;
        if (!aNaN && a.Distance != b.Distance)
            return a.Distance > b.Distance;
        return firstPartRow(a) > firstPartRow(b);
    };
    // The queue keeps the greatest element on top, so a comparison meaning "later" brings up the
    // earliest merge. Of two nodes at 0.5 whose first parts start at rows 3 and 1, the second is
    // taken first. Distance and FirstRow must not change from here on, or the heap order would be
    // lost.
    std::priority_queue<int, std::vector<int>, decltype(later)> ready(later);
    for (std::size_t n = 0; n < nodes.size(); ++n)
        if (nodes[n].Waiting == 0)
            ready.push(static_cast<int>(n));
    // A merged part has its Id by the time it is asked for, because a node enters the queue only
    // after its merged parts have left it.
    auto id = [&](const TCluster* Part) -> std::int64_t {
        if (Part->Count() == 0)
            return leafRow(Part);
        return nodes[static_cast<std::size_t>(index.at(Part))].Id;
    };
    const std::size_t m = nodes.size();
    merges.Children.reserve(2 * m);
    merges.Distances.reserve(m);
    merges.Sizes.reserve(m);
    // Four points with merges {0,1} at 1.0 and {2,3} at 2.0, joined at 5.0: the first two start in
    // the queue and become 4 and 5. The top node's Waiting goes from 2 to 0, it is pushed, and it
    // is written as children 4 and 5 with Id 6.
    while (!ready.empty()) {
        const int n = ready.top();
        ready.pop();
        TNode& node = nodes[static_cast<std::size_t>(n)];
        for (int k = 0; k < node.Cluster->Count(); ++k)
            merges.Children.push_back(id(node.Cluster->Clusters(k)));
        merges.Distances.push_back(node.Distance);
        merges.Sizes.push_back(node.Size);
        // The distance has already been appended, hence the -1: with four points the first merge
        // gets 4 + 1 - 1 = 4.
        node.Id = FSession.PointCount() + static_cast<std::int64_t>(merges.Distances.size()) - 1;
        if (node.Parent >= 0 && --nodes[static_cast<std::size_t>(node.Parent)].Waiting == 0)
            ready.push(node.Parent);
    }
    return merges;
}

// Labels must hold an entry for each of the provider's rows. The largest label sets the size of
// the position table, so the caller has to bound it.
TPyLabelScores ScoreLabels(TPointArrayProvider& Provider, const std::vector<std::int64_t>& Labels,
                           bool Indices, bool Silhouette)
{
    MaskFPUExceptions();
    const int n = Provider.PointCount();
    std::int64_t top = -1;
    for (const std::int64_t l : Labels)
        top = std::max(top, l);
    // Labels without rows are left out: positions follow the labels that have rows.
    std::vector<int> position(static_cast<std::size_t>(top + 1), -1);
    for (const std::int64_t l : Labels)
        if (l >= 0)
            position[static_cast<std::size_t>(l)] = 0;
    // Labels in use were marked 0 and are now renumbered without gaps, in ascending order. For {4,
    // -1, 0, 4} label 0 becomes position 0 and label 4 position 1, so rows.Cluster ends as {1, -1,
    // 0, 1}.
    int clusters = 0;
    for (int& p : position)
        if (p == 0)
            p = clusters++;
    TCluster root(true);
    root.SetData(Provider.NewData(nullptr));
    std::vector<TCluster*> nodes(static_cast<std::size_t>(clusters));
    for (TCluster*& c : nodes)
        c = root.AddCluster(Provider.NewData(nullptr), true);
    TRowClusters rows;
    rows.Cluster.resize(static_cast<std::size_t>(n));
    for (int row = 0; row < n; ++row) {
        const std::int64_t l = Labels[static_cast<std::size_t>(row)];
        const int p = l >= 0 ? position[static_cast<std::size_t>(l)] : -1;
        rows.Cluster[static_cast<std::size_t>(row)] = p;
        if (p < 0) {
            rows.Unclustered.push_back(row);
            continue;
        }
        nodes[static_cast<std::size_t>(p)]->AddCluster(Provider.PointData(row), false);
    }
    // Done before the unplaced group exists, so that group keeps the centre it was created with.
    for (TCluster* c : nodes)
        Provider.CalcCenter(c);
    // Added last, so the root's child at position p remains the cluster that rows.Cluster calls p.
    if (!rows.Unclustered.empty()) {
        TCluster* unplaced = root.AddCluster(Provider.NewData(nullptr), true);
        unplaced->SetUnclustered(true);
        for (const int row : rows.Unclustered)
            unplaced->AddCluster(Provider.PointData(row), false);
    }
    TPyLabelScores scores;
    if (Indices && Silhouette) { // one pass for both
        const TClusterQuality q = IndicesAndSilhouette(Provider, &root, rows);
        scores.Indices = q.Indices;
        scores.Silhouette = q.Silhouette;
        return scores;
    }
    if (Indices)
        scores.Indices = TBaseClustering::CalcIndices(&Provider, &root);
    // The qualifier is needed because the bool parameter hides the function of the same name. The
    // count includes the unplaced group, if there is one.
    if (Silhouette)
        scores.Silhouette = vorn::Silhouette(Provider, rows, root.Count());
    return scores;
}

} // namespace vorn
