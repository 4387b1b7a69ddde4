/*
 * Turns a finished clustering into one label per row and scores it by silhouette and inertia.
 * FindRowClusters produces the labels from a cluster tree or from member lists; Silhouette and
 * IndicesAndSilhouette lay those labels out as positions in a TSilhouetteRows, have its distance
 * sums filled, and only then read the score with SilhouetteOfSums. IndicesAndSilhouette tries to
 * serve the other indices from the same layout and falls back to separate runs when tree and rows
 * disagree. Inertia needs no labels, just the tree's centres and the member records.
 */
#include "engine/VornClusterScores.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>

#if defined(_OPENMP)
#include <omp.h>
#endif

#include "engine/VornIndicesPass.h"
#include "engine/VornLeafWalk.h"
#include "engine/VornSilhouetteSums.h"
#include "engine/VornThreads.h"

namespace vorn {

namespace {

// Without OpenMP this is 1, which keeps Silhouette on its single-threaded route.
int MaxThreads()
{
#if defined(_OPENMP)
    return omp_get_max_threads();
#else
    return 1;
#endif
}

} // namespace

namespace {

// Kept apart from −1 so that ListUnplacedRows can tell a row no record named from one met in the
// unplaced group; afterwards both read −1.
constexpr int NotMet = -2;

// Rows start as not met; each Mark(Record, Value) places the record's row.
TRowClusters StartRows(int PointCount)
{
    TRowClusters rows;
    // A negative count is raised to 0 before the cast, which would otherwise wrap to a huge size.
    rows.Cluster.assign(static_cast<std::size_t>(std::max(PointCount, 0)), NotMet);
    return rows;
}

// A null record or an index outside the rows is ignored, and a row placed twice keeps the last
// value.
void PlaceRow(TRowClusters& Rows, const TClusterPoint* Record, int Value)
{
    const int index = Record ? Record->Index : -1;
    if (index >= 0 && static_cast<std::size_t>(index) < Rows.Cluster.size())
        Rows.Cluster[static_cast<std::size_t>(index)] = Value;
}

// The rows never met go to Missing (as −1), those of the unplaced group to Unclustered.
void ListUnplacedRows(TRowClusters& Rows)
{
    // Run this once, after all placing: a second pass would find the missing rows at −1 and list
    // them as unclustered too.
    const std::size_t n = Rows.Cluster.size();
    for (std::size_t row = 0; row < n; ++row) {
        int& c = Rows.Cluster[row];
        if (c == NotMet) {
            Rows.Missing.push_back(static_cast<int>(row));
            c = -1;
        } else if (c == -1) {
            Rows.Unclustered.push_back(static_cast<int>(row));
        }
    }
}

// The squared Euclidean distance of a member's record from its cluster's centre.
double SquaredFromCentre(const TClusterPoint& P, const TClusterPoint& Centre)
{
    const double dx = P.X - Centre.X, dy = P.Y - Centre.Y, dz = P.Z - Centre.Z;
    return dx * dx + dy * dy + dz * dz;
}

} // namespace

// Labels are positions under Root and are not closed up: with three top-level clusters, the second
// one unplaced, rows get 0, −1 or 2.
TRowClusters FindRowClusters(const TCluster* Root, int PointCount)
{
    TRowClusters rows = StartRows(PointCount);
    for (int i = 0; i < Root->Count(); ++i) {
        const TCluster* c = Root->Clusters(i);
        const int value = c->Unclustered() ? -1 : i;
        WalkLeaves(c, [&](const TCluster* Leaf) { PlaceRow(rows, Leaf->Data(), value); });
    }
    ListUnplacedRows(rows);
    return rows;
}

// The lists hold the provider's point numbers, while the row comes from each record's Index.
// Labels here are never −1, so rows in no list all end up in Missing and Unclustered stays empty.
TRowClusters FindRowClusters(std::span<const std::vector<int>> Members, TClusterProvider& Provider,
                             int PointCount)
{
    TRowClusters rows = StartRows(PointCount);
    for (std::size_t i = 0; i < Members.size(); ++i)
        for (const int p : Members[i])
            PlaceRow(rows, Provider.PointData(p), static_cast<int>(i));
    ListUnplacedRows(rows);
    return rows;
}

namespace {

// Every row's sums on several threads, group by group: each group's distances to all other
// positions in order, each pair measured from both sides.
void SumsByRows(TClusterProvider& Provider, TSilhouetteRows& S)
{
    const int n = static_cast<int>(S.Points.size());
    // Rounds up, so a remainder of even one position gets a group of its own.
    const int groups = (n + SilhouetteGroup - 1) / SilhouetteGroup;
    bool failed = false;
#pragma omp parallel
    {
        // One buffer per thread, reused for all the groups it takes. An exception must not leave
        // the parallel region, so a failed allocation is only flagged here and thrown again after
        // the region.
        std::vector<float> d;
        try {
            d.resize(static_cast<std::size_t>(SilhouetteGroup) * SilhouetteStretch);
        } catch (const std::bad_alloc&) {
#pragma omp atomic write
            failed = true;
        }
#pragma omp for schedule(dynamic, 4)
        // A thread without a buffer must still enter the loop, since the whole team has to reach
        // it; it skips its groups, and the throw below discards the incomplete sums.
        for (int g = 0; g < groups; ++g)
            if (!d.empty())
                SilhouetteSumsOfGroup(Provider, S, 0, n, g * SilhouetteGroup, d.data(), nullptr);
    }
    if (failed)
        throw std::bad_alloc();
}

} // namespace

// Gives NaN when the rows cannot be laid out.
double Silhouette(TClusterProvider& Provider, const TRowClusters& Rows, int Clusters)
{
    TSilhouetteRows s;
    if (!LayOutSilhouetteRows(Provider, Rows, Clusters, s))
        return std::numeric_limits<double>::quiet_NaN();
    const int clustered = static_cast<int>(s.Points.size());
    // SumsByRows measures each pair twice, so it is chosen only with several threads, enough
    // positions and a provider that allows concurrent distance calls.
    [[maybe_unused]] const bool parallel =
        Provider.ConcurrentDistances() && clustered > 4 * SilhouetteStretch && MaxThreads() > 1;
    if (parallel) {
        StartThreadTeam();
        SumsByRows(Provider, s);
    } else
        SilhouetteSumsByPairs(Provider, s, 0, clustered, nullptr);
    return SilhouetteOfSums(s);
}

namespace {

// Compares bit patterns, so a NaN coordinate matches an identical NaN, while 0.0 and −0.0 differ.
bool SameRecord(const TClusterPoint& A, const TClusterPoint& B)
{
    auto bits = [](double V) { return std::bit_cast<std::uint64_t>(V); };
    return bits(A.X) == bits(B.X) && bits(A.Y) == bits(B.Y) && bits(A.Z) == bits(B.Z) &&
           A.Index == B.Index;
}

// Where each member the indices measure lies among the silhouette's positions, when they are
// its rows: every top-level cluster but the unplaced group has exactly its rows as its
// children, each a leaf with the row's own record (in any order). False otherwise.
bool MembersAsRows(const TCluster* Root, const TSilhouetteRows& S,
                   std::vector<std::vector<int>>& Positions)
{
    // Equal counts also keep the S.Size[i] lookups below in range.
    if (S.K != Root->Count())
        return false;
    Positions.assign(static_cast<std::size_t>(Root->Count()), {});
    // Marks positions already claimed. With equal counts and no repeats, the children must be
    // exactly the cluster's rows: for size 3, children at positions 5, 5, 6 fail at the second 5.
    std::vector<char> taken(S.Points.size(), 0);
    const int rows = static_cast<int>(S.Position.size());
    for (int i = 0; i < Root->Count(); ++i) {
        const TCluster* c = Root->Clusters(i);
        if (c->Unclustered()) {
            if (S.Size[i] != 0)
                return false;
            continue;
        }
        if (c->Count() == 0 || c->Count() != S.Size[i])
            return false;
        std::vector<int>& of = Positions[i];
        of.reserve(static_cast<std::size_t>(c->Count()));
        for (int k = 0; k < c->Count(); ++k) {
            const TCluster* leaf = c->Clusters(k);
            const PClusterPoint d = leaf->Data();
            if (leaf->Count() != 0 || !d || d->Index < 0 || d->Index >= rows)
                return false;
            const int p = S.Position[d->Index];
            // The test for p < 0 comes first because p then serves as an index.
            if (p < 0 || S.Cluster[p] != i || taken[p] || !SameRecord(*d, *S.Points[p]))
                return false;
            taken[p] = 1;
            of.push_back(p);
        }
    }
    return true;
}

} // namespace

TClusterQuality IndicesAndSilhouette(TClusterProvider& Provider, const TCluster* Root,
                                     const TRowClusters& Rows, const TClusteringProgress* Progress)
{
    TSilhouetteRows s;
    std::vector<std::vector<int>> positions;
    if (LayOutSilhouetteRows(Provider, Rows, Root->Count(), s) &&
        MembersAsRows(Root, s, positions)) {
        TClusterQuality q;
        // Must precede SilhouetteOfSums, as this call is the one handed s while its sums are still
        // to be filled.
        q.Indices = MeasureIndices(&Provider, Root, Progress, &s, &positions);
        q.Silhouette = SilhouetteOfSums(s);
        return q;
    }
    // Drops the failed attempt, whose positions may be half filled; Silhouette makes its own
    // layout.
    s = {};
    positions = {};
    TClusterQuality q;
    q.Indices = TBaseClustering::CalcIndices(&Provider, Root, Progress);
    q.Silhouette = Silhouette(Provider, Rows, Root->Count());
    return q;
}

// Sums squared distances to each cluster's own record: centre (0, 0, 0) with members (1, 2, 2) and
// (3, 0, 0) gives 9 + 9 = 18. Unplaced groups, clusters without a record and leaves without a row
// index add nothing.
double Inertia(const TCluster* Root)
{
    double total = 0;
    for (int i = 0; i < Root->Count(); ++i) {
        const TCluster* c = Root->Clusters(i);
        if (c->Unclustered() || !c->Data())
            continue;
        const TClusterPoint centre = *c->Data();
        WalkLeaves(c, [&](const TCluster* Leaf) {
            const PClusterPoint p = Leaf->Data();
            if (p && p->Index >= 0)
                total += SquaredFromCentre(*p, centre);
        });
    }
    return total;
}

// Members[i] must belong to Root's cluster i, unplaced groups included, or distances are taken
// from the wrong centre. The loop stops at the shorter of the two.
double Inertia(const TCluster* Root, std::span<const std::vector<int>> Members,
               TClusterProvider& Provider)
{
    double total = 0;
    for (int i = 0; i < Root->Count() && static_cast<std::size_t>(i) < Members.size(); ++i) {
        const TCluster* c = Root->Clusters(i);
        if (c->Unclustered() || !c->Data())
            continue;
        const TClusterPoint centre = *c->Data();
        for (const int m : Members[static_cast<std::size_t>(i)]) {
            const PClusterPoint p = Provider.PointData(m);
            if (p->Index >= 0)
                total += SquaredFromCentre(*p, centre);
        }
    }
    return total;
}

} // namespace vorn
