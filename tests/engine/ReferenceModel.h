// A plain, slow model of the clustering engine, written independently of engine/ so that the
// cross-check can compare whole result trees on random data. It works on vectors of records and
// plain trees; distances come from a metric callable float(const RefRecord&, const RefRecord&).
// Every step follows the engine's documented behaviour literally, including its tie rules,
// which is why the matrix keeps cached row minima instead of searching the triangle.
#pragma once

#include "platform/core/System.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <stdexcept>
#include <vector>

namespace vorn::refmodel {

// The no-distance mark and the start of a maximum search.
inline const float RefNoDistance = std::bit_cast<float>(std::uint32_t{0x7F7FC99E});
// The smallest float above zero, not zero itself. Complete linkage starts from it, so nodes whose
// members all coincide end at this value instead of 0.
inline const float RefTinyPositive = std::numeric_limits<float>::denorm_min();

struct RefRecord {
    double X = 0;
    double Y = 0;
    double Z = 0;
    // Position of the point in its input, as RefRecords numbers it. It stays -1 on computed
    // records such as seeds and centres.
    int Index = -1;
};

struct RefNode {
    RefRecord Data;
    bool Unclustered = false;
    // The node owns its children on the heap, so a reference to a child outlasts growth of this
    // vector and moves of the owning pointer.
    std::vector<std::unique_ptr<RefNode>> Children;

    bool IsLeaf() const { return Children.empty(); }
    RefNode* AddChild(const RefRecord& Rec)
    {
        Children.push_back(std::make_unique<RefNode>());
        Children.back()->Data = Rec;
        return Children.back().get();
    }
};

// Euclidean distance, computed in extended precision and rounded once to a float.
inline float RefEuclidean(const RefRecord& A, const RefRecord& B)
{
    const long double dx = static_cast<long double>(A.X) - B.X;
    const long double dy = static_cast<long double>(A.Y) - B.Y;
    const long double dz = static_cast<long double>(A.Z) - B.Z;
    return static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz));
}

// Unweighted mean of the records of a list of nodes, sums in double; 0 for no nodes.
template <class NodeRange, class Get> RefRecord RefMeanOf(const NodeRange& Nodes, Get RecordOf)
{
    RefRecord r;
    const auto n = static_cast<int>(Nodes.size());
    // An empty list returns the origin with Index -1 and so avoids a division by zero.
    if (n <= 0)
        return r;
    double sx = 0, sy = 0, sz = 0;
    for (const auto& node : Nodes) {
        const RefRecord& d = RecordOf(node);
        sx += d.X;
        sy += d.Y;
        sz += d.Z;
    }
    r.X = sx / n;
    r.Y = sy / n;
    r.Z = sz / n;
    return r;
}

// Centre of a node over its direct children; the record's Index stays.
inline void RefCenter(RefNode& Node)
{
    // RefMeanOf returns a fresh record whose Index is -1, so the old one is saved across the
    // assignment. A node without children moves to the origin.
    const int index = Node.Data.Index;
    Node.Data = RefMeanOf(Node.Children, [](const auto& c) -> const RefRecord& { return c->Data; });
    Node.Data.Index = index;
}

enum class RefLinkage { None, Single, Complete, Average, Ward };

// Sum += D² for a Double accumulator.
inline double RefAccumulate(double Sum, float D)
{
    // The square of a float is exact in a double, so only the addition rounds. The order of the
    // calls therefore decides the last bits of a sum.
    return Sum + static_cast<double>(D) * D;
}

// Adds the squares in the order of Members. An empty list gives 0, which Ward linkage relies on
// when one side is a leaf.
template <class Metric>
double RefSumOfSquares(const std::vector<const RefRecord*>& Members, const RefRecord& Centre,
                       Metric& D)
{
    double s = 0;
    for (const RefRecord* m : Members)
        s = RefAccumulate(s, D(*m, Centre));
    return s;
}

// The linkage distance between two nodes, over their direct children only.
template <class Metric>
float RefClusterDistance(RefLinkage L, const RefNode& A, const RefNode& B, Metric& D)
{
    // Two leaves use the plain distance whatever the linkage, so under Ward a first merge compares
    // distances, not sums of squares. Under None a merged node is measured from its own record,
    // which is its centre.
    if (L == RefLinkage::None || (A.IsLeaf() && B.IsLeaf()))
        return D(A.Data, B.Data);
    // Members in visiting order: children of a node that has them, else the node itself.
    std::vector<const RefRecord*> ma, mb;
    // For each node either the push or the loop takes effect, not both. A child that is itself a
    // merged node counts as one record, its centre; the leaves below it are not visited.
    if (A.IsLeaf())
        ma.push_back(&A.Data);
    for (const auto& c : A.Children)
        ma.push_back(&c->Data);
    if (B.IsLeaf())
        mb.push_back(&B.Data);
    for (const auto& c : B.Children)
        mb.push_back(&c->Data);
    switch (L) {
    case RefLinkage::Single: {
        // The negated test lets a NaN in, and the next distance then replaces it even when larger:
        // 3, NaN, 5 ends at 5. A plain d < r would end at 3.
        float r = RefNoDistance;
        for (auto* a : ma)
            for (auto* b : mb) {
                const float d = D(*a, *b);
                if (!(d >= r))
                    r = d;
            }
        return r;
    }
    case RefLinkage::Complete: {
        // Here a NaN fails the test and is passed over, unlike in single linkage.
        float r = RefTinyPositive;
        for (auto* a : ma)
            for (auto* b : mb) {
                const float d = D(*a, *b);
                if (d > r)
                    r = d;
            }
        return r;
    }
    case RefLinkage::Average: {
        // The sum is a float and rounds after each pair, so the visiting order affects the result.
        // Only the division runs in extended precision.
        float s = 0;
        for (auto* a : ma)
            for (auto* b : mb)
                s = s + D(*a, *b);
        const auto pairs = static_cast<long double>(ma.size() * mb.size());
        return static_cast<float>(s / pairs);
    }
    case RefLinkage::Ward: {
        std::vector<const RefRecord*> joined = ma;
        joined.insert(joined.end(), mb.begin(), mb.end());
        RefRecord centre =
            RefMeanOf(joined, [](const RefRecord* r) -> const RefRecord& { return *r; });
        centre.Index = -1;
        // The joined sum is rounded to a float before the subtraction, while the two separate sums
        // stay double. With Euclidean distances, a leaf at 0 and a node at 3 with children at 2
        // and 4 have the joined mean 2, so the sum is 4 + 0 + 4 = 8. The leaf side gives 0, the
        // other 1 + 1 = 2, and the result is 6.
        const float ssm = static_cast<float>(RefSumOfSquares(joined, centre, D));
        std::vector<const RefRecord*> ca, cb;
        for (const auto& c : A.Children)
            ca.push_back(&c->Data);
        for (const auto& c : B.Children)
            cb.push_back(&c->Data);
        const double ssa = RefSumOfSquares(ca, A.Data, D);
        const double ssb = RefSumOfSquares(cb, B.Data, D);
        return static_cast<float>(static_cast<double>(ssm) - (ssa + ssb));
    }
    case RefLinkage::None:
        break;
    }
    return D(A.Data, B.Data);
}

inline std::vector<RefRecord> RefRecords(const std::vector<RefRecord>& Points)
{
    std::vector<RefRecord> r = Points;
    for (std::size_t i = 0; i < r.size(); ++i)
        r[i].Index = static_cast<int>(i);
    return r;
}

// k-means with batch centre updates, seeded through the process-wide generator.
struct RefKMeans {
    RefNode Root;
    int NumClusters = 5;
    int MaxIterations = 1000;

    // False when the run fails (a negative number of clusters); the root is then empty.
    template <class Metric> bool Execute(const std::vector<RefRecord>& Points, Metric D)
    {
        Root.Children.clear();
        const int count = static_cast<int>(Points.size());
        // No points counts as success, and it returns before anything is drawn, so the generator's
        // state is unchanged.
        if (count <= 0)
            return true;
        // One draw per cluster, with replacement, so a point can seed two clusters. Their centres
        // are then equal and ties go to the lower-numbered one. Extra draws or another order would
        // change every seeded result.
        for (int c = 0; c < NumClusters; ++c) {
            RefRecord seed = Points[static_cast<std::size_t>(Random(count))];
            seed.Index = -1;
            Root.AddChild(seed);
        }
        // This has to come before the tables below, where a negative number would be cast to a
        // huge size. Zero clusters is allowed: no point finds a centre and the loop ends after one
        // pass.
        if (NumClusters < 0)
            return false;
        std::vector<int> assignment(static_cast<std::size_t>(count), -1);
        // position[c][p] is the place of point p among the children of cluster c. It is read only
        // for the cluster that p is in now; after p leaves, the old entry is meaningless until p
        // returns and it is set again.
        std::vector<std::vector<int>> position(
            static_cast<std::size_t>(NumClusters),
            std::vector<int>(static_cast<std::size_t>(count), -1));
        auto& cl = Root.Children;
        int pass = 0;
        int moves = 0;
        // The first pass runs whatever MaxIterations says. After that the loop ends with a pass
        // that moves nothing, or at the limit.
        do {
            moves = 0;
            for (int p = 0; p < count; ++p) {
                const RefRecord& P = Points[static_cast<std::size_t>(p)];
                // Equal distances keep the lower-numbered cluster. A point whose distances are all
                // NaN passes the negated test each time and lands in the last cluster.
                float best = RefNoDistance;
                int nearest = -1;
                for (int i = 0; i < NumClusters; ++i) {
                    const float d = D(P, cl[static_cast<std::size_t>(i)]->Data);
                    if (!(d >= best)) {
                        best = d;
                        nearest = i;
                    }
                }
                const int current = pass == 0 ? -1 : assignment[static_cast<std::size_t>(p)];
                // A point with no centre closer than the no-distance mark stays where it is and
                // does not count as a move.
                if (nearest < 0 || current == nearest)
                    continue;
                ++moves;
                // Moving children leaves the centres alone until the pass is over, so later points
                // in the same pass still see the old centres.
                cl[static_cast<std::size_t>(nearest)]->AddChild(P);
                if (current != -1) {
                    auto& row = position[static_cast<std::size_t>(current)];
                    const int at = row[static_cast<std::size_t>(p)];
                    auto& kids = cl[static_cast<std::size_t>(current)]->Children;
                    kids.erase(kids.begin() + at);
                    // Closes the gap left by the erased child. If points 4, 7 and 9 sit at 0, 1
                    // and 2 and point 7 leaves, the entry of point 9 drops from 2 to 1.
                    for (int& e : row)
                        if (e > at)
                            --e;
                }
                assignment[static_cast<std::size_t>(p)] = nearest;
                position[static_cast<std::size_t>(nearest)][static_cast<std::size_t>(p)] =
                    static_cast<int>(cl[static_cast<std::size_t>(nearest)]->Children.size()) - 1;
            }
            // A cluster that has lost all its points is centred at the origin, and from there it
            // can attract points in the next pass.
            for (auto& c : cl)
                RefCenter(*c);
            ++pass;
        } while (moves > 0 && pass < MaxIterations);
        // Empty clusters are dropped only now, because the loop above addresses clusters by
        // number. After an erase the next one has moved to i, so i stays.
        for (std::size_t i = 0; i < cl.size();) {
            if (cl[i]->IsLeaf())
                cl.erase(cl.begin() + static_cast<std::ptrdiff_t>(i));
            else
                ++i;
        }
        return true;
    }
};

// One row of the triangular matrix with its cached minimum.
struct RefRow {
    // In row i, V[k] is the distance between nodes i and i + k + 1, so each pair is stored once
    // and the last row is empty.
    std::vector<float> V;
    float MinValue = RefNoDistance;
    int MinIndex = -1;
    // Set when the cached minimum was removed or may have grown; the row must then be rescanned
    // before the next search reads it.
    bool MinDirty = false;

    void UpdateMin()
    {
        MinValue = RefNoDistance;
        MinIndex = -1;
        // A full scan keeps the first of equal values, whereas the updates in place made by
        // Execute may keep a later one.
        for (std::size_t k = 0; k < V.size(); ++k)
            if (!(V[k] >= MinValue)) {
                MinValue = V[k];
                MinIndex = static_cast<int>(k);
            }
        MinDirty = false;
    }
};

// Agglomerative clustering over a triangular matrix whose rows cache their minimum.
struct RefHierarchical {
    RefNode Root;
    int NumClusters = 5;
    RefLinkage Linkage = RefLinkage::None;
    // Number of top-level nodes still standing. It goes down with each merge and is not restored
    // after the run.
    int Count = 0;

    template <class Metric> void Execute(const std::vector<RefRecord>& Points, Metric D)
    {
        Root.Children.clear();
        Count = static_cast<int>(Points.size());
        if (Count <= 0)
            return;
        auto& top = Root.Children;
        for (const RefRecord& p : Points)
            Root.AddChild(p);
        std::vector<RefRow> rows(static_cast<std::size_t>(Count));
        for (int i = 0; i < Count; ++i) {
            RefRow& row = rows[static_cast<std::size_t>(i)];
            for (int j = i + 1; j < Count; ++j) {
                const float d =
                    D(Points[static_cast<std::size_t>(i)], Points[static_cast<std::size_t>(j)]);
                row.V.push_back(d);
                if (!(d >= row.MinValue)) {
                    row.MinValue = d;
                    row.MinIndex = static_cast<int>(row.V.size()) - 1;
                }
            }
        }
        auto at = [](auto& v, int i) -> auto&
        {
            return v[static_cast<std::size_t>(i)];
        };
        // The test stands at the end, so a merge is tried even when there are already few enough
        // nodes: 5 points with NumClusters 5 end as 4 nodes.
        do {
            float best = RefNoDistance;
            int P = -1, Q = -1;
            // Only a strictly smaller minimum wins, so ties go to the first row, and a row whose
            // cached minimum is NaN is passed over. Q always lies after P.
            for (int i = 0; i < Count; ++i)
                if (best > at(rows, i).MinValue) {
                    best = at(rows, i).MinValue;
                    P = i;
                    Q = i + at(rows, i).MinIndex + 1;
                }
            // No row holds a distance below the mark, as with a single point. The run then ends
            // with more nodes than were asked for.
            if (P < 0)
                break;
            auto merged = std::make_unique<RefNode>();
            merged->Children.push_back(std::move(at(top, P)));
            merged->Children.push_back(std::move(at(top, Q)));
            // The centre is the plain mean of the two records, not weighted by the points beneath.
            // Joining the centre 1 of points 0 and 2 with a point at 4 gives 2.5, not 2.
            RefCenter(*merged);
            at(top, P) = std::move(merged);
            --Count;
            // P lies before Q, so erasing Q leaves P's place valid. The erase also removes the
            // pointer emptied by the move above.
            top.erase(top.begin() + Q);
            const RefNode& C = *at(top, P);
            // Takes column Q out of the rows before it. For Q = 4, row 1 holds that distance at k
            // = 2. A cached minimum behind the gap shifts down by one; one exactly in it makes the
            // row dirty.
            for (int i = 0; i < Q; ++i) {
                RefRow& row = at(rows, i);
                const int k = Q - i - 1;
                row.MinDirty = k == row.MinIndex;
                row.V.erase(row.V.begin() + k);
                if (k < row.MinIndex)
                    --row.MinIndex;
            }
            rows.erase(rows.begin() + Q);
            for (int j = P + 1; j < Count; ++j)
                at(at(rows, P).V, j - P - 1) = RefClusterDistance(Linkage, C, *at(top, j), D);
            at(rows, P).UpdateMin();
            // Rows before P hold the distance to the merged node in column P, already at its new
            // value's place since only column Q was removed. A dirty row takes the value but
            // leaves its minimum to the rescan below.
            for (int k = 0; k < P; ++k) {
                const float d = RefClusterDistance(Linkage, *at(top, k), C, D);
                RefRow& row = at(rows, k);
                const int e = P - k - 1;
                at(row.V, e) = d;
                if (row.MinDirty)
                    continue;
                // On a tie the cached index stays. If the minimum 2 sits at index 4 and entry 1
                // becomes 2, the index remains 4, though a fresh scan would choose 1. This decides
                // which pair is merged next.
                if (!(d >= row.MinValue)) {
                    row.MinValue = d;
                    row.MinIndex = e;
                } else if (row.MinIndex == e) {
                    // The entry that was the minimum did not get smaller, so another one in the
                    // row may now be lower.
                    row.MinDirty = true;
                }
            }
            // Runs after all column updates, so each dirty row is scanned once with its final
            // values and no row enters the next search dirty.
            for (int i = 0; i < Q; ++i)
                if (at(rows, i).MinDirty)
                    at(rows, i).UpdateMin();
        } while (!(Count <= NumClusters));
        RefCenter(Root);
    }
};

struct RefEntry {
    int Index;
    float Distance;
};

// Quicksort by distance with a tracked pivot position; not stable.
inline void RefSortDistances(std::vector<RefEntry>& A, int L, int R)
{
    // Each access is checked, so a scan that runs off either end throws instead of reading outside
    // the vector.
    auto at = [&A](int i) -> RefEntry& {
        if (i < 0 || i >= static_cast<int>(A.size()))
            throw std::out_of_range("sort left its array");
        return A[static_cast<std::size_t>(i)];
    };
    // m is the position of the pivot, not its value, so it has to follow the pivot whenever a swap
    // moves it.
    int i = L, j = R, m = (L + R) / 2;
    if (i < j) {
        do {
            // Both scans stop on values equal to the pivot, so equal distances can be swapped.
            // Their final order depends on these exact steps, and so does the order in which QT
            // adds its points.
            while (at(i).Distance < at(m).Distance)
                ++i;
            while (at(m).Distance < at(j).Distance)
                --j;
            if (i < j) {
                std::swap(at(i), at(j));
                if (m == i)
                    m = j;
                else if (m == j)
                    m = i;
            }
            if (i <= j) {
                ++i;
                --j;
            }
        } while (!(j <= i));
    }
    // When i and j end on the same element, both halves include it. Sorting the left half first
    // and then the right still puts it in its place.
    if (L < j)
        RefSortDistances(A, L, j);
    if (i < R)
        RefSortDistances(A, i, R);
}

// Quality threshold: seeds with the most free neighbours closer than MaxDiameter.
struct RefQT {
    RefNode Root;
    int MinCount = 1;
    double MaxDiameter = 1.0;

    template <class Metric> void Execute(const std::vector<RefRecord>& Points, Metric D)
    {
        Root.Children.clear();
        const int count = static_cast<int>(Points.size());
        if (count <= 0)
            return;
        const auto n = static_cast<std::size_t>(count);
        // Only the part above the diagonal is filled, so the metric is called once per pair with
        // the lower index first. Reads must use the same order.
        std::vector<std::vector<float>> pd(n, std::vector<float>(n, 0.0f));
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t j = i + 1; j < n; ++j)
                pd[i][j] = D(Points[i], Points[j]);
        std::vector<std::vector<RefEntry>> nb(n, std::vector<RefEntry>(n));
        for (std::size_t a = 0; a < n; ++a) {
            for (std::size_t i = 0; i < n; ++i) {
                // The point itself sorts behind every real distance.
                const float d = i == a ? RefNoDistance : i < a ? pd[i][a] : pd[a][i];
                nb[a][i] = {static_cast<int>(i), d};
            }
            RefSortDistances(nb[a], 0, count - 1);
        }
        std::vector<bool> taken(n, false);
        // Visits the free neighbours of i from near to far and can stop at the first one too
        // distant, because the list is sorted. The limit is compared in double: a distance of 0.1f
        // is slightly above 0.1 and is left out when MaxDiameter is 0.1.
        auto walk = [&](int i, auto&& OnEntry) {
            for (const RefEntry& e : nb[static_cast<std::size_t>(i)]) {
                if (taken[static_cast<std::size_t>(e.Index)] || e.Index == i)
                    continue;
                if (static_cast<double>(e.Distance) >= MaxDiameter)
                    break;
                OnEntry(e.Index);
            }
        };
        for (;;) {
            int best = 0, seed = -1;
            for (int i = 0; i < count; ++i) {
                if (taken[static_cast<std::size_t>(i)])
                    continue;
                int k = 0;
                walk(i, [&k](int) { ++k; });
                // Ties keep the lowest point. Since best starts at 0, a point without free
                // neighbours never becomes a seed, even when MinCount is 0.
                if (k > best) {
                    best = k;
                    seed = i;
                }
            }
            // The count leaves out the seed itself, so MinCount 3 needs a cluster of at least four
            // points.
            if (seed == -1 || best < MinCount)
                break;
            taken[static_cast<std::size_t>(seed)] = true;
            RefNode* c = Root.AddChild(RefRecord{});
            c->AddChild(Points[static_cast<std::size_t>(seed)]);
            // Members follow the seed in order of distance. Marking them during the walk does not
            // disturb it, as each point occurs once in the list.
            walk(seed, [&](int p) {
                taken[static_cast<std::size_t>(p)] = true;
                c->AddChild(Points[static_cast<std::size_t>(p)]);
            });
            RefCenter(*c);
        }
        RefNode* u = nullptr;
        for (std::size_t p = 0; p < n; ++p) {
            if (taken[p])
                continue;
            // The group for leftover points is created on the first one, so it exists only when
            // needed and comes last. It is not centred.
            if (!u) {
                u = Root.AddChild(RefRecord{});
                u->Unclustered = true;
            }
            u->AddChild(Points[p]);
        }
    }
};

struct RefIndices {
    double DaviesBouldin = 0;
    double Dunn = 0;
};

// Davies-Bouldin over the top-level clusters, and the Dunn index over their members.
template <class Metric> RefIndices RefCalcIndices(const RefNode& Root, Metric D)
{
    RefIndices r;
    const std::size_t n = Root.Children.size();
    if (n == 0)
        return r;
    std::vector<double> spread(n);
    for (std::size_t i = 0; i < n; ++i) {
        const RefNode& c = *Root.Children[i];
        // The unplaced group's record stays at the origin; its spread is around its mean.
        RefRecord centre = c.Data;
        if (c.Unclustered && !c.Children.empty()) {
            double x = 0, y = 0, z = 0;
            for (const auto& k : c.Children) {
                x += k->Data.X;
                y += k->Data.Y;
                z += k->Data.Z;
            }
            const auto m = static_cast<double>(c.Children.size());
            centre.X = x / m;
            centre.Y = y / m;
            centre.Z = z / m;
        }
        double s = 0;
        for (const auto& k : c.Children)
            s = RefAccumulate(s, D(k->Data, centre));
        // Root mean square distance to the centre. A top-level leaf has no children and gives 0/0,
        // a NaN that fails the test against worst below, so it adds nothing to the total but still
        // counts in n.
        spread[i] = std::sqrt(s / static_cast<double>(c.Children.size()));
    }
    double total = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const RefNode& ci = *Root.Children[i];
        double worst = 0;
        for (std::size_t j = 0; j < n; ++j) {
            if (j == i)
                continue;
            const RefNode& cj = *Root.Children[j];
            double s = 0;
            for (const auto& a : ci.Children)
                for (const auto& b : cj.Children)
                    s = RefAccumulate(s, D(a->Data, b->Data));
            // The separation is the root mean square over all cross pairs, not the distance of the
            // centres. For {0, 2} and {10, 12} it is sqrt(408 / 4), about 10.1; both spreads are
            // 1, so the ratio is about 0.198.
            const double sep =
                std::sqrt(s / (static_cast<double>(ci.Children.size()) * cj.Children.size()));
            const double ratio = (spread[j] + spread[i]) / sep;
            if (ratio > worst)
                worst = ratio;
        }
        total += worst;
    }
    r.DaviesBouldin = total / static_cast<double>(n);

    if (n < 2)
        return r;
    // A leaf stands for itself; otherwise the direct children are taken, and a nested cluster
    // counts through its centre.
    auto members = [](const RefNode& c) {
        std::vector<const RefRecord*> m;
        if (c.IsLeaf())
            m.push_back(&c.Data);
        for (const auto& k : c.Children)
            m.push_back(&k->Data);
        return m;
    };
    // Tells a measured nearest distance from the starting 0, since 0 is also a valid distance
    // between clusters.
    bool separated = false;
    float nearest = 0, widest = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const auto mi = members(*Root.Children[i]);
        for (std::size_t a = 0; a < mi.size(); ++a)
            for (std::size_t b = a + 1; b < mi.size(); ++b) {
                const float d = D(*mi[a], *mi[b]);
                if (d > widest)
                    widest = d;
            }
        for (std::size_t j = i + 1; j < n; ++j)
            for (const RefRecord* a : mi)
                for (const RefRecord* b : members(*Root.Children[j])) {
                    const float d = D(*a, *b);
                    if (std::isnan(d))
                        continue;
                    if (!separated || d < nearest) {
                        nearest = d;
                        separated = true;
                    }
                }
    }
    // Without any spread inside the clusters the index stays 0 instead of dividing by zero. For
    // {0, 2} and {10, 12} it is 8 / 2 = 4.
    if (separated && widest > 0)
        r.Dunn = static_cast<double>(nearest) / widest;
    return r;
}

} // namespace vorn::refmodel
