#include "engine/VornSilhouetteSums.h"

#include <algorithm>
#include <limits>
#include <span>

#include "engine/VornExtremeValue.h"

namespace vorn {

namespace {

constexpr int Together = SilhouetteGroup;
constexpr int Stretch = SilhouetteStretch;

// The rows of positions First … First + Count − 1 (Count ≤ Together) against the positions
// From … To − 1, which lie before them or after them all (never among them): each row's sums
// over the stretch, several rows' chains side by side so that none waits on another. With
// Symmetric, the stretch's rows also take these distances, in the order of the positions
// First on, into their own sums (their later neighbours).
void AddStretch(TClusterProvider& Provider, TSilhouetteRows& S, int First, int Count, int From,
                int To, bool Symmetric, float* D, float* Widest)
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
        if (Widest)
            *Widest = ExtremeValue<true>(row, length, *Widest);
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

} // namespace

bool LayOutSilhouetteRows(TClusterProvider& Provider, const TRowClusters& Rows, int Clusters,
                          TSilhouetteRows& S)
{
    const int n = static_cast<int>(Rows.Cluster.size());
    if (Clusters <= 0 || Provider.PointCount() != n)
        return false;
    S.K = Clusters;
    S.Size.assign(static_cast<std::size_t>(Clusters), 0);
    int clustered = 0;
    for (int row = 0; row < n; ++row) {
        const int c = Rows.Cluster[static_cast<std::size_t>(row)];
        if (c >= 0) {
            ++S.Size[static_cast<std::size_t>(c)];
            ++clustered;
        }
    }
    if (std::count_if(S.Size.begin(), S.Size.end(), [](int v) { return v > 0; }) < 2)
        return false;
    // Cluster by cluster, each in row order.
    S.Start.assign(static_cast<std::size_t>(Clusters) + 1, 0);
    for (int c = 0; c < Clusters; ++c)
        S.Start[c + 1] = S.Start[c] + S.Size[c];
    std::vector<int> next(S.Start.begin(), S.Start.end() - 1);
    S.Points.resize(static_cast<std::size_t>(clustered));
    S.Cluster.resize(static_cast<std::size_t>(clustered));
    S.Row.resize(static_cast<std::size_t>(clustered));
    S.Position.assign(static_cast<std::size_t>(n), -1);
    int place = 0;
    for (int row = 0; row < n; ++row) {
        const int c = Rows.Cluster[static_cast<std::size_t>(row)];
        if (c < 0)
            continue;
        const int p = next[c]++;
        S.Position[row] = p;
        S.Points[p] = Provider.PointData(row);
        S.Cluster[p] = c;
        S.Row[p] = place++;
    }
    S.Sums.assign(static_cast<std::size_t>(clustered) * Clusters, 0.0);
    return true;
}

// The positions in groups of Together, each group against every earlier position (both ways,
// the earlier rows taking their later neighbours in order), then among itself in order.
void SilhouetteSumsByPairs(TClusterProvider& Provider, TSilhouetteRows& S, int Begin, int End,
                           float* Widest, const std::function<bool(int)>& Done)
{
    const int k = S.K;
    std::vector<float> d(static_cast<std::size_t>(Together) * Stretch);
    for (int first = Begin; first < End; first += Together) {
        const int count = std::min(Together, End - first);
        for (int from = Begin; from < first; from += Stretch)
            AddStretch(Provider, S, first, count, from, std::min(first, from + Stretch), true,
                       d.data(), Widest);
        // Within the group: position m takes its earlier neighbours in order, each of them
        // m as a later neighbour.
        for (int m = first + 1; m < first + count; ++m) {
            const auto before = static_cast<std::size_t>(m - first);
            Provider.PointDistancesTo({S.Points.data() + first, before}, S.Points[m], d.data());
            if (Widest)
                *Widest = ExtremeValue<true>(d.data(), before, *Widest);
            for (int i = first; i < m; ++i) {
                const float v = d[static_cast<std::size_t>(i - first)];
                S.Sums[static_cast<std::size_t>(m) * k + S.Cluster[i]] += v;
                S.Sums[static_cast<std::size_t>(i) * k + S.Cluster[m]] += v;
            }
        }
        if (Done && !Done(count))
            return;
    }
}

void SilhouetteSumsOfGroup(TClusterProvider& Provider, TSilhouetteRows& S, int Begin, int End,
                           int First, float* D, float* Widest)
{
    const int count = std::min(Together, End - First);
    for (int from = Begin; from < First; from += Stretch)
        AddStretch(Provider, S, First, count, from, std::min(First, from + Stretch), false, D,
                   Widest);
    // Within the group, one row at a time.
    for (int m = First; m < First + count; ++m)
        for (int i = First; i < First + count; ++i)
            if (i != m) {
                const float v = Provider.PointDistance(S.Points[m], S.Points[i]);
                if (Widest && v > *Widest)
                    *Widest = v;
                S.Sums[static_cast<std::size_t>(m) * S.K + S.Cluster[i]] += v;
            }
    for (int from = First + count; from < End; from += Stretch)
        AddStretch(Provider, S, First, count, from, std::min(End, from + Stretch), false, D,
                   Widest);
}

double SilhouetteOfSums(const TSilhouetteRows& S)
{
    const int clustered = static_cast<int>(S.Points.size());
    const int clusters = S.K;
    // Each row's score, added in row order.
    std::vector<double> score(static_cast<std::size_t>(clustered), 0.0);
    std::vector<char> scored(static_cast<std::size_t>(clustered), 0);
    for (int p = 0; p < clustered; ++p) {
        const auto ci = static_cast<std::size_t>(S.Cluster[p]);
        if (S.Size[ci] == 1)
            continue; // alone in its cluster: 0
        const double* const sum = S.Sums.data() + static_cast<std::size_t>(p) * clusters;
        const double a = sum[ci] / (S.Size[ci] - 1);
        double b = std::numeric_limits<double>::infinity();
        for (std::size_t k = 0; k < static_cast<std::size_t>(clusters); ++k)
            if (k != ci && S.Size[k] > 0)
                b = std::min(b, sum[k] / S.Size[k]);
        const double m = std::max(a, b);
        if (m != 0) {
            score[static_cast<std::size_t>(S.Row[p])] = (b - a) / m;
            scored[static_cast<std::size_t>(S.Row[p])] = 1;
        }
    }
    double total = 0;
    for (int r = 0; r < clustered; ++r)
        if (scored[static_cast<std::size_t>(r)])
            total += score[static_cast<std::size_t>(r)];
    return total / static_cast<double>(clustered);
}

} // namespace vorn
