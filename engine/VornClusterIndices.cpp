// The quality indices of a result's top-level clusters: Davies-Bouldin and Dunn.
#include "engine/VornBaseClustering.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace vorn {
namespace {

// The smallest (Largest false) or the largest of Start and Count values, NaN skipped. Equal
// values have equal bits except the two zeros, so the value is the first extreme one unless it
// is a zero, which a caller that cares looks up.
template <bool Largest> float ExtremeValue(const float* D, std::size_t Count, float Start)
{
    std::size_t k = 0;
    float best = Start;
    auto better = [](float V, float Best) { return Largest ? V > Best : V < Best; };
#if defined(__SSE2__)
    // min(d, m) is d < m ? d : m and max(d, m) is d > m ? d : m, lane by lane, so a NaN d
    // leaves m.
    auto pick = [](__m128 V, __m128 Best) {
        return Largest ? _mm_max_ps(V, Best) : _mm_min_ps(V, Best);
    };
    // Four vectors side by side, so that each waits on its own chain only.
    __m128 m0 = _mm_set1_ps(best);
    __m128 m1 = m0;
    __m128 m2 = m0;
    __m128 m3 = m0;
    for (; k + 16 <= Count; k += 16) {
        m0 = pick(_mm_loadu_ps(D + k), m0);
        m1 = pick(_mm_loadu_ps(D + k + 4), m1);
        m2 = pick(_mm_loadu_ps(D + k + 8), m2);
        m3 = pick(_mm_loadu_ps(D + k + 12), m3);
    }
    for (; k + 4 <= Count; k += 4)
        m0 = pick(_mm_loadu_ps(D + k), m0);
    alignas(16) float lanes[16];
    _mm_store_ps(lanes, m0);
    _mm_store_ps(lanes + 4, m1);
    _mm_store_ps(lanes + 8, m2);
    _mm_store_ps(lanes + 12, m3);
    for (const float v : lanes)
        best = better(v, best) ? v : best;
#endif
    for (; k < Count; ++k)
        best = better(D[k], best) ? D[k] : best;
    return best;
}

// The closest member of other clusters seen so far by one cluster: the first smallest
// distance in the order the pairs are visited, NaN skipped.
struct TNearest {
    bool Any = false;
    float Value = 0;

    // Takes the next run of distances.
    void Add(const float* D, std::size_t Count)
    {
        float least = ExtremeValue<false>(D, Count, std::numeric_limits<float>::infinity());
        if (least == std::numeric_limits<float>::infinity()) {
            // Only NaN and +infinity: +infinity counts when there is one.
            if (std::all_of(D, D + Count, [](float V) { return std::isnan(V); }))
                return;
        } else if (least == 0) {
            least = *std::find(D, D + Count, 0.0f); // +0 or -0, whichever comes first
        }
        Take(least);
    }
    // Takes a distance, or the result of a later run, that comes after those seen.
    void Take(float V)
    {
        if (!Any || V < Value) {
            Value = V;
            Any = true;
        }
    }
};

#if defined(__SSE2__) && defined(__GNUC__)
// Four sums side by side in the lanes of one vector: four distances of each run are turned
// into one vector per step, and each lane still adds its own run's squares in order.
[[gnu::target("avx2")]] void AddSquares4(const float* const* Rows, double* Sums, std::size_t Count)
{
    __m256d sum = _mm256_loadu_pd(Sums);
    std::size_t k = 0;
    for (; k + 4 <= Count; k += 4) {
        __m128 r0 = _mm_loadu_ps(Rows[0] + k);
        __m128 r1 = _mm_loadu_ps(Rows[1] + k);
        __m128 r2 = _mm_loadu_ps(Rows[2] + k);
        __m128 r3 = _mm_loadu_ps(Rows[3] + k);
        _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
        for (const __m128 r : {r0, r1, r2, r3}) {
            const __m256d v = _mm256_cvtps_pd(r);
            sum = _mm256_add_pd(sum, _mm256_mul_pd(v, v));
        }
    }
    _mm256_storeu_pd(Sums, sum);
    for (; k < Count; ++k)
        for (int c = 0; c < 4; ++c)
            Sums[c] += static_cast<double>(Rows[c][k]) * Rows[c][k];
}

bool HasAVX2()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

// Sum += d² for each run of distances in order, up to four sums side by side: each sum is its
// own chain of additions in its own order, and the chains hide one another's latency.
void AddSquares(const float* const* Rows, const std::size_t* Lengths, double* Sums, int Count)
{
    const float* row[4] = {};
    std::size_t left[4] = {};
    double sum[4] = {};
    int slot[4] = {};
    int active = 0;
    for (int c = 0; c < Count; ++c)
        if (Lengths[c] > 0) {
            row[active] = Rows[c];
            left[active] = Lengths[c];
            sum[active] = Sums[c];
            slot[active] = c;
            ++active;
        }
    while (active > 0) {
        std::size_t common = left[0];
        for (int c = 1; c < active; ++c)
            common = std::min(common, left[c]);
        auto sq = [](float V) { return static_cast<double>(V) * V; };
        switch (active) {
        case 4:
#if defined(__SSE2__) && defined(__GNUC__)
            if (HasAVX2()) {
                AddSquares4(row, sum, common);
                break;
            }
#endif
            for (std::size_t k = 0; k < common; ++k) {
                sum[0] += sq(row[0][k]);
                sum[1] += sq(row[1][k]);
                sum[2] += sq(row[2][k]);
                sum[3] += sq(row[3][k]);
            }
            break;
        case 3:
            for (std::size_t k = 0; k < common; ++k) {
                sum[0] += sq(row[0][k]);
                sum[1] += sq(row[1][k]);
                sum[2] += sq(row[2][k]);
            }
            break;
        case 2:
            for (std::size_t k = 0; k < common; ++k) {
                sum[0] += sq(row[0][k]);
                sum[1] += sq(row[1][k]);
            }
            break;
        default:
            for (std::size_t k = 0; k < common; ++k)
                sum[0] += sq(row[0][k]);
            break;
        }
        // Drop the runs that ended, keeping the others in their places' order.
        int kept = 0;
        for (int c = 0; c < active; ++c) {
            row[c] += common;
            left[c] -= common;
            if (left[c] == 0) {
                Sums[slot[c]] = sum[c];
                continue;
            }
            row[kept] = row[c];
            left[kept] = left[c];
            sum[kept] = sum[c];
            slot[kept] = slot[c];
            ++kept;
        }
        active = kept;
    }
}

} // namespace

TClusterIndices TBaseClustering::CalcIndices(TClusterProvider* AProvider, const TCluster* ARoot)
{
    TClusterIndices result;
    const int n = ARoot->Count();
    if (n == 0)
        return result;

    // The records through which each cluster takes part in a pair: its children's, or its own
    // when it has none. They are measured through whole copies laid out cluster by cluster
    // (the index too, so the provider sees equal records): a cluster's records then lie side
    // by side in the cache instead of spread over every point's.
    std::size_t total = 0;
    for (int i = 0; i < n; ++i)
        total += static_cast<std::size_t>(std::max(ARoot->Clusters(i)->Count(), 1));
    std::vector<TClusterPoint> copies;
    copies.reserve(total); // the members' pointers below stay valid
    std::vector<std::vector<PClusterPoint>> members(static_cast<std::size_t>(n));
    std::size_t largest = 0;
    for (int i = 0; i < n; ++i) {
        const TCluster* c = ARoot->Clusters(i);
        std::vector<PClusterPoint>& m = members[i];
        auto add = [&](PClusterPoint Record) {
            if (Record == nullptr) { // nothing to copy; the provider gets what it gave
                m.push_back(nullptr);
                return;
            }
            copies.push_back(*Record);
            m.push_back(&copies.back());
        };
        if (c->Count() == 0)
            add(c->Data());
        for (int k = 0; k < c->Count(); ++k)
            add(c->Clusters(k)->Data());
        largest = std::max(largest, m.size());
    }

    // Each cluster's share, measured on its own: its spread, its widest pair (Dunn), and its
    // worst ratio and closest member of another cluster. Within a cluster the sums run in pair
    // order; the shares are folded in cluster order below, so the result does not depend on
    // how the clusters were spread over threads.
    std::vector<double> spread(static_cast<std::size_t>(n));
    std::vector<double> worst(static_cast<std::size_t>(n));
    std::vector<float> widest(static_cast<std::size_t>(n));
    std::vector<TNearest> closest(static_cast<std::size_t>(n));
    // Threads pay off only beyond a few hundred members.
    [[maybe_unused]] const bool parallel = AProvider->ConcurrentDistances() && n > 1 && total > 256;

#pragma omp parallel if (parallel)
    {
        std::vector<float> d(largest);
#pragma omp for schedule(dynamic, 1)
        for (int i = 0; i < n; ++i) {
            const TCluster* c = ARoot->Clusters(i);
            double sum = 0;
            if (c->Count() > 0) {
                AProvider->PointDistancesTo(members[i], c->Data(), d.data());
                for (int k = 0; k < c->Count(); ++k)
                    sum += static_cast<double>(d[k]) * d[k];
            }
            spread[i] = std::sqrt(sum / c->Count()); // 0/0 is NaN
            float wide = 0;
            const int m = c->Count();
            for (int a = 0; a + 1 < m; ++a) {
                const std::size_t count = static_cast<std::size_t>(m - a - 1);
                AProvider->PointDistances(members[i][a], {members[i].data() + a + 1, count},
                                          d.data());
                wide = ExtremeValue<true>(d.data(), count, wide);
            }
            widest[i] = wide;
        }

        // The separations: each member a of cluster i in turn measures the members of every
        // other cluster j, one row each; the (i, j) sums take their rows in pair order (a,
        // then b), four sums side by side.
        // A few members at a time share each stretch of the other clusters' records while it
        // is at hand in the cache.
        constexpr std::size_t block = 4;
        constexpr std::size_t stretch = 1024;
        std::vector<float> rows(block * total);
        std::vector<float*> row(static_cast<std::size_t>(n));
        std::vector<double> sums(static_cast<std::size_t>(n));
        std::vector<TNearest> nearest(static_cast<std::size_t>(n));
        std::vector<int> others;
        std::vector<int> summed;
#pragma omp for schedule(dynamic, 1)
        for (int i = 0; i < n; ++i) {
            const TCluster* ci = ARoot->Clusters(i);
            others.clear();
            summed.clear();
            std::size_t offset = 0;
            for (int j = 0; j < n; ++j) {
                if (j == i)
                    continue;
                others.push_back(j);
                row[j] = rows.data() + offset;
                offset += members[j].size();
                sums[j] = 0;
                nearest[j] = TNearest{};
                // Only pairs of clusters that both have children add to a sum.
                if (ci->Count() > 0 && ARoot->Clusters(j)->Count() > 0)
                    summed.push_back(j);
            }
            // One member's rows, Shift floats into the buffer: the closest pairs, then the sums
            // in pair order.
            auto addRows = [&](std::size_t Shift) {
                for (const int j : others)
                    nearest[j].Add(row[j] + Shift, members[j].size());
                for (std::size_t g = 0; g < summed.size(); g += 4) {
                    const int count = static_cast<int>(std::min<std::size_t>(4, summed.size() - g));
                    const float* groupRows[4];
                    std::size_t groupLengths[4];
                    double groupSums[4];
                    for (int c = 0; c < count; ++c) {
                        const int j = summed[g + static_cast<std::size_t>(c)];
                        groupRows[c] = row[j] + Shift;
                        groupLengths[c] = members[j].size();
                        groupSums[c] = sums[j];
                    }
                    AddSquares(groupRows, groupLengths, groupSums, count);
                    for (int c = 0; c < count; ++c)
                        sums[summed[g + static_cast<std::size_t>(c)]] = groupSums[c];
                }
            };
            const std::vector<PClusterPoint>& mi = members[i];
            for (std::size_t first = 0; first < mi.size(); first += block) {
                const std::size_t taken = std::min(block, mi.size() - first);
                for (const int j : others) {
                    const std::vector<PClusterPoint>& mj = members[j];
                    for (std::size_t b = 0; b < mj.size(); b += stretch) {
                        const std::size_t count = std::min(stretch, mj.size() - b);
                        for (std::size_t k = 0; k < taken; ++k)
                            AProvider->PointDistances(mi[first + k], {mj.data() + b, count},
                                                      row[j] + k * total + b);
                    }
                }
                for (std::size_t k = 0; k < taken; ++k)
                    addRows(k * total);
            }
            double worstRatio = 0;
            TNearest near;
            for (const int j : others) {
                const TCluster* cj = ARoot->Clusters(j);
                const bool both = ci->Count() > 0 && cj->Count() > 0;
                if (nearest[j].Any)
                    near.Take(nearest[j].Value);
                // A member-less side has no pairs: 0/0, NaN, which never becomes the worst.
                const double pairs = static_cast<double>(ci->Count()) * cj->Count();
                const double separation = std::sqrt((both ? sums[j] : 0.0) / pairs);
                const double r = (spread[j] + spread[i]) / separation;
                if (r > worstRatio)
                    worstRatio = r;
            }
            worst[i] = worstRatio;
            closest[i] = near;
        }
    }

    double sumOfWorst = 0;
    TNearest nearest;
    float wide = 0;
    for (int i = 0; i < n; ++i) {
        sumOfWorst += worst[i];
        if (widest[i] > wide)
            wide = widest[i];
        if (closest[i].Any)
            nearest.Take(closest[i].Value);
    }
    result.DaviesBouldin = sumOfWorst / n;
    // Dunn: the closest members of two clusters over the widest cluster, NaN ignored.
    if (n >= 2 && nearest.Any && wide > 0)
        result.Dunn = static_cast<double>(nearest.Value) / static_cast<double>(wide);
    return result;
}

} // namespace vorn
