#include "engine/VornClusterScores.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <span>

#if defined(_OPENMP)
#include <omp.h>
#endif

#include "engine/VornLeafWalk.h"
#include "engine/VornThreads.h"

namespace vorn {

namespace {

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

constexpr int NotMet = -2;

// Rows start as not met; each Mark(Record, Value) places the record's row.
TRowClusters StartRows(int PointCount)
{
    TRowClusters rows;
    rows.Cluster.assign(static_cast<std::size_t>(std::max(PointCount, 0)), NotMet);
    return rows;
}

void PlaceRow(TRowClusters& Rows, const TClusterPoint* Record, int Value)
{
    const int index = Record ? Record->Index : -1;
    if (index >= 0 && static_cast<std::size_t>(index) < Rows.Cluster.size())
        Rows.Cluster[static_cast<std::size_t>(index)] = Value;
}

// The rows never met go to Missing (as −1), those of the unplaced group to Unclustered.
void ListUnplacedRows(TRowClusters& Rows)
{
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

// The clustered rows laid out cluster by cluster, each cluster's in row order, with the sums
// of every row's distances to each cluster's rows. A row's sum for a cluster takes its
// distances in row order, as a row of distances read left to right does.
struct TSilhouetteRows {
    int K = 0;
    std::vector<PClusterPoint> Points; // by position
    std::vector<int> Cluster;          // by position
    std::vector<int> Row;              // by position: the row's place among the clustered rows
    std::vector<int> Size;             // per cluster
    std::vector<double> Sums;          // Sums[p·K + c]: position p's distances to cluster c
};

// How many rows share one pass over the others, and how long a stretch of the others' rows
// each batch of distances takes.
constexpr int Together = 8;
constexpr int Stretch = 2048;

// The rows of positions First … First + Count − 1 (Count ≤ Together) against the positions
// From … To − 1, which lie before them or after them all (never among them): each row's sums
// over the stretch, several rows' chains side by side so that none waits on another. With
// Symmetric, the stretch's rows also take these distances, in the order of the positions
// First on, into their own sums (their later neighbours).
void AddStretch(TClusterProvider& Provider, TSilhouetteRows& S, int First, int Count, int From,
                int To, bool Symmetric, float* D)
{
    const int k = S.K;
    const auto length = static_cast<std::size_t>(To - From);
    // D[r·Stretch + i]: the distance between positions First + r and From + i, measured from
    // the stretch's side when the stretch's rows take it too (the pair is measured once, and
    // the provider's distances are symmetric), else from the row's own side.
    const std::span<const PClusterPoint> stretch(S.Points.data() + From, length);
    for (int r = 0; r < Count; ++r) {
        float* const row = D + static_cast<std::size_t>(r) * Stretch;
        if (Symmetric)
            Provider.PointDistancesTo(stretch, S.Points[First + r], row);
        else
            Provider.PointDistances(S.Points[First + r], stretch, row);
    }
    double* const sums = S.Sums.data();
    const int* const cluster = S.Cluster.data();
    const int c0 = cluster[First];
    // The common case in one loop: a full group of one cluster whose distances the stretch's
    // rows take too, each distance read once for both.
    const bool fused = Symmetric && Count == Together && cluster[First + Count - 1] == c0;
    // The stretch's clusters follow one another in runs, one chain per row and run.
    for (int i = From; i < To;) {
        const int c = cluster[i];
        int end = i + 1;
        while (end < To && cluster[end] == c)
            ++end;
        double chain[Together];
        for (int r = 0; r < Count; ++r)
            chain[r] = sums[static_cast<std::size_t>(First + r) * k + c];
        const float* const d = D - From;
        if (fused) {
            for (int j = i; j < end; ++j) {
                double* const row = sums + static_cast<std::size_t>(j) * k;
                double t = row[c0];
                for (int r = 0; r < Together; ++r) {
                    const double v = d[static_cast<std::size_t>(r) * Stretch + j];
                    chain[r] += v;
                    t += v;
                }
                row[c0] = t;
            }
        } else if (Count == Together) {
            for (int j = i; j < end; ++j)
                for (int r = 0; r < Together; ++r)
                    chain[r] += d[static_cast<std::size_t>(r) * Stretch + j];
        } else {
            for (int j = i; j < end; ++j)
                for (int r = 0; r < Count; ++r)
                    chain[r] += d[static_cast<std::size_t>(r) * Stretch + j];
        }
        for (int r = 0; r < Count; ++r)
            sums[static_cast<std::size_t>(First + r) * k + c] = chain[r];
        i = end;
    }
    if (!Symmetric || fused)
        return;
    // The stretch's rows take the same distances as their later neighbours, First on in order.
    for (int j = From; j < To; ++j) {
        const float* const d = D + (j - From);
        double* const row = sums + static_cast<std::size_t>(j) * k;
        for (int r = 0; r < Count; ++r)
            row[cluster[First + r]] += d[static_cast<std::size_t>(r) * Stretch];
    }
}

// Every row's sums on one thread, each pair measured once: the positions in groups of
// Together, each group against every earlier position (both ways, the earlier rows taking
// their later neighbours in order), then among itself in order.
void SumsByPairs(TClusterProvider& Provider, TSilhouetteRows& S)
{
    const int n = static_cast<int>(S.Points.size());
    const int k = S.K;
    std::vector<float> d(static_cast<std::size_t>(Together) * Stretch);
    for (int first = 0; first < n; first += Together) {
        const int count = std::min(Together, n - first);
        for (int from = 0; from < first; from += Stretch)
            AddStretch(Provider, S, first, count, from, std::min(first, from + Stretch), true,
                       d.data());
        // Within the group: position m takes its earlier neighbours in order, each of them
        // m as a later neighbour.
        for (int m = first + 1; m < first + count; ++m) {
            const auto before = static_cast<std::size_t>(m - first);
            Provider.PointDistancesTo({S.Points.data() + first, before}, S.Points[m], d.data());
            for (int i = first; i < m; ++i) {
                const float v = d[static_cast<std::size_t>(i - first)];
                S.Sums[static_cast<std::size_t>(m) * k + S.Cluster[i]] += v;
                S.Sums[static_cast<std::size_t>(i) * k + S.Cluster[m]] += v;
            }
        }
    }
}

// The same sums on several threads, every row on its own: the distances to all other
// positions in order, each pair measured from both sides.
void SumsByRows(TClusterProvider& Provider, TSilhouetteRows& S)
{
    const int n = static_cast<int>(S.Points.size());
    const int groups = (n + Together - 1) / Together;
    bool failed = false;
#pragma omp parallel
    {
        std::vector<float> d;
        try {
            d.resize(static_cast<std::size_t>(Together) * Stretch);
        } catch (const std::bad_alloc&) {
#pragma omp atomic write
            failed = true;
        }
#pragma omp for schedule(dynamic, 4)
        for (int g = 0; g < groups; ++g) {
            if (d.empty())
                continue;
            const int first = g * Together;
            const int count = std::min(Together, n - first);
            for (int from = 0; from < first; from += Stretch)
                AddStretch(Provider, S, first, count, from, std::min(first, from + Stretch), false,
                           d.data());
            // Within the group, one row at a time.
            for (int m = first; m < first + count; ++m)
                for (int i = first; i < first + count; ++i)
                    if (i != m)
                        S.Sums[static_cast<std::size_t>(m) * S.K + S.Cluster[i]] +=
                            Provider.PointDistance(S.Points[m], S.Points[i]);
            for (int from = first + count; from < n; from += Stretch)
                AddStretch(Provider, S, first, count, from, std::min(n, from + Stretch), false,
                           d.data());
        }
    }
    if (failed)
        throw std::bad_alloc();
}

} // namespace

double Silhouette(TClusterProvider& Provider, const TRowClusters& Rows, int Clusters)
{
    const int n = static_cast<int>(Rows.Cluster.size());
    if (Clusters <= 0 || Provider.PointCount() != n)
        return std::numeric_limits<double>::quiet_NaN();
    TSilhouetteRows s;
    s.K = Clusters;
    s.Size.assign(static_cast<std::size_t>(Clusters), 0);
    int clustered = 0;
    for (int row = 0; row < n; ++row) {
        const int c = Rows.Cluster[static_cast<std::size_t>(row)];
        if (c >= 0) {
            ++s.Size[static_cast<std::size_t>(c)];
            ++clustered;
        }
    }
    if (std::count_if(s.Size.begin(), s.Size.end(), [](int v) { return v > 0; }) < 2)
        return std::numeric_limits<double>::quiet_NaN();
    // Cluster by cluster, each in row order.
    std::vector<int> start(static_cast<std::size_t>(Clusters) + 1, 0);
    for (int c = 0; c < Clusters; ++c)
        start[c + 1] = start[c] + s.Size[c];
    s.Points.resize(static_cast<std::size_t>(clustered));
    s.Cluster.resize(static_cast<std::size_t>(clustered));
    s.Row.resize(static_cast<std::size_t>(clustered));
    int place = 0;
    for (int row = 0; row < n; ++row) {
        const int c = Rows.Cluster[static_cast<std::size_t>(row)];
        if (c < 0)
            continue;
        const int p = start[c]++;
        s.Points[p] = Provider.PointData(row);
        s.Cluster[p] = c;
        s.Row[p] = place++;
    }
    s.Sums.assign(static_cast<std::size_t>(clustered) * Clusters, 0.0);
    [[maybe_unused]] const bool parallel =
        Provider.ConcurrentDistances() && clustered > 4 * Stretch && MaxThreads() > 1;
    if (parallel) {
        StartThreadTeam();
        SumsByRows(Provider, s);
    } else
        SumsByPairs(Provider, s);

    // Each row's score, added in row order.
    std::vector<double> score(static_cast<std::size_t>(clustered), 0.0);
    std::vector<char> scored(static_cast<std::size_t>(clustered), 0);
    for (int p = 0; p < clustered; ++p) {
        const auto ci = static_cast<std::size_t>(s.Cluster[p]);
        if (s.Size[ci] == 1)
            continue; // alone in its cluster: 0
        const double* const sum = s.Sums.data() + static_cast<std::size_t>(p) * Clusters;
        const double a = sum[ci] / (s.Size[ci] - 1);
        double b = std::numeric_limits<double>::infinity();
        for (std::size_t k = 0; k < static_cast<std::size_t>(Clusters); ++k)
            if (k != ci && s.Size[k] > 0)
                b = std::min(b, sum[k] / s.Size[k]);
        const double m = std::max(a, b);
        if (m != 0) {
            score[static_cast<std::size_t>(s.Row[p])] = (b - a) / m;
            scored[static_cast<std::size_t>(s.Row[p])] = 1;
        }
    }
    double total = 0;
    for (int r = 0; r < clustered; ++r)
        if (scored[static_cast<std::size_t>(r)])
            total += score[static_cast<std::size_t>(r)];
    return total / static_cast<double>(clustered);
}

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
