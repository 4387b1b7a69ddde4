#include "engine/VornPointLinkage.h"
#include "engine/VornLargeBlock.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <limits>
#include <memory>
#include <numeric>
#include <span>
#include <type_traits>
#include <utility>

namespace vorn {

const TEnumInfo LinkagePointsInfo{"TLinkagePoints", {"lpMembers", "lpAll"}};

bool LinkageNeedsEuclidean(TLinkageMethod Linkage)
{
    return Linkage == lmWard || Linkage == lmCentroid || Linkage == lmMedian;
}

namespace {

constexpr double NoDistance = std::numeric_limits<double>::infinity();

// The merges done told to a run's progress callback at the algorithms' loop heads, each at
// least a row of work; without a callback one test of a pointer.
class TMergeProgress {
public:
    TMergeProgress(const TClusteringProgress* Progress, std::size_t Points)
        : FProgress(Progress && Progress->Step ? Progress : nullptr),
          FTotal(static_cast<std::int64_t>(Points) - 1)
    {
    }
    void operator()(std::size_t Done) const
    {
        if (FProgress) [[unlikely]]
            Tell(Done);
    }

private:
    // Out of line, so that the loops keep their registers and layout without a callback.
    [[gnu::cold, gnu::noinline]] void Tell(std::size_t Done) const
    {
        if (!FProgress->Step(FProgress->Context, static_cast<std::int64_t>(Done), FTotal))
            throw EClusteringCancelled();
    }

    const TClusteringProgress* FProgress;
    std::int64_t FTotal;
};

// A merge as an algorithm finds it: one point of each cluster and the height.
struct TRawMerge {
    int P;
    int Q;
    double Height;
};

// scipy's numbering from raw merges taken in order: a union-find over the points maps each
// merge's two points to the clusters they belong to at that moment.
std::vector<TMergeStep> Relabel(const std::vector<TRawMerge>& Raw, int N)
{
    std::vector<int> parent(static_cast<std::size_t>(N));
    std::iota(parent.begin(), parent.end(), 0);
    std::vector<int> label(parent);
    std::vector<int> size(static_cast<std::size_t>(N), 1);
    auto find = [&](int x) {
        int r = x;
        while (parent[r] != r)
            r = parent[r];
        while (parent[x] != r)
            x = std::exchange(parent[x], r);
        return r;
    };
    std::vector<TMergeStep> result;
    result.reserve(Raw.size());
    for (const TRawMerge& m : Raw) {
        int p = find(m.P);
        int q = find(m.Q);
        if (size[p] < size[q])
            std::swap(p, q);
        const int a = label[p];
        const int b = label[q];
        parent[q] = p;
        size[p] += size[q];
        label[p] = N + static_cast<int>(result.size());
        result.push_back({std::min(a, b), std::max(a, b), m.Height, size[p]});
    }
    return result;
}

void SortByHeight(std::vector<TRawMerge>& Raw)
{
    std::stable_sort(Raw.begin(), Raw.end(),
                     [](const TRawMerge& a, const TRawMerge& b) { return a.Height < b.Height; });
}

// Best := the smallest Value(i) below it over the positions i of 0 … Count − 1 and Arg :=
// Slot(i) of the earliest such position (Best and Arg stay when none is below). Four lanes
// each keep their own minimum, so the compares do not wait on each other; slots ascend with
// the positions, so the earliest of equal lane minima is the smallest slot.
template <class T, class V, class S>
inline void ScanMin(std::size_t Count, T& Best, int& Arg, V&& Value, S&& Slot)
{
    T best[4] = {Best, Best, Best, Best};
    std::size_t at[4] = {Count, Count, Count, Count};
    std::size_t i = 0;
    for (; i + 4 <= Count; i += 4)
        for (std::size_t k = 0; k < 4; ++k) {
            const T v = Value(i + k);
            if (v < best[k]) {
                best[k] = v;
                at[k] = i + k;
            }
        }
    for (; i < Count; ++i) {
        const T v = Value(i);
        if (v < best[0]) {
            best[0] = v;
            at[0] = i;
        }
    }
    std::size_t found = Count;
    for (std::size_t k = 0; k < 4; ++k)
        if (at[k] < Count &&
            (found == Count || best[k] < Best || (best[k] == Best && at[k] < found))) {
            Best = best[k];
            found = at[k];
        }
    if (found < Count)
        Arg = Slot(found);
}

// Best[i], From[i] := D[i], Current where D[i] is below Best[i]; AVX2 where the processor has
// it (compares and selects only, so the same values).
__attribute__((target_clones("avx2", "default"))) void
KeepNearer(const float* D, int Current, std::size_t Count, float* Best, int* From)
{
    for (std::size_t i = 0; i < Count; ++i) {
        const bool nearer = D[i] < Best[i];
        Best[i] = nearer ? D[i] : Best[i];
        From[i] = nearer ? Current : From[i];
    }
}

// Single linkage as Prim's minimum spanning tree, distances measured as they are needed (O(n)
// memory): the points outside the tree keep their distance to it and the tree point it is
// measured from. Points without a usable distance to the tree start a tree of their own.
std::vector<TRawMerge> SpanningTree(TClusterProvider& Provider,
                                    const std::vector<PClusterPoint>& Records,
                                    const TMergeProgress& Progress)
{
    const int n = static_cast<int>(Records.size());
    std::vector<PClusterPoint> outside(Records.begin() + 1, Records.end());
    std::vector<int> point(static_cast<std::size_t>(n - 1));
    std::iota(point.begin(), point.end(), 1);
    std::vector<float> best(static_cast<std::size_t>(n - 1), VornNoDistance);
    std::vector<int> from(static_cast<std::size_t>(n - 1), -1);
    std::vector<float> d(static_cast<std::size_t>(n - 1));
    std::vector<TRawMerge> raw;
    raw.reserve(static_cast<std::size_t>(n - 1));
    int current = 0;
    for (std::size_t left = outside.size(); left > 0; --left) {
        Progress(raw.size());
        Provider.PointDistances(Records[current], std::span(outside.data(), left), d.data());
        KeepNearer(d.data(), current, left, best.data(), from.data());
        int found = 0;
        float nearest = VornNoDistance;
        ScanMin(
            left, nearest, found, [&](std::size_t i) { return best[i]; },
            [](std::size_t i) { return static_cast<int>(i); });
        const std::size_t next = static_cast<std::size_t>(found);
        if (from[next] >= 0 && best[next] < VornNoDistance)
            raw.push_back({from[next], point[next], best[next]});
        current = point[next];
        // The last point takes the place of the one that joined.
        const std::size_t last = left - 1;
        outside[next] = outside[last];
        point[next] = point[last];
        best[next] = best[last];
        from[next] = from[last];
    }
    SortByHeight(raw);
    return raw;
}

// The triangle of point distances for the chain methods: entry (i, j), i < j, at
// Row(i) + j. Unusable distances are stored as infinity, which every update keeps.
template <class T> class TTriangle {
public:
    TTriangle(TClusterProvider& Provider, const std::vector<PClusterPoint>& Records,
              const TMergeProgress& Progress)
        : FN(Records.size()), FValues(NewLargeBlock<T>(FN * (FN - 1) / 2))
    {
        std::vector<float> row(FN);
        for (std::size_t i = 0; i + 1 < FN; ++i) {
            Progress(0);
            const std::size_t count = FN - i - 1;
            Provider.PointDistances(Records[i], std::span(Records.data() + i + 1, count),
                                    row.data());
            T* out = &FValues[Row(i) + i + 1];
            for (std::size_t j = 0; j < count; ++j)
                out[j] = row[j] < VornNoDistance ? static_cast<T>(row[j])
                                                 : std::numeric_limits<T>::infinity();
        }
    }
    // Where row I starts, so that entry (I, J) is at Row(I) + J; wraps for row 0, which the
    // unsigned sum undoes.
    std::size_t Row(std::size_t I) const { return I * (2 * FN - I - 1) / 2 - I - 1; }
    T* Data() { return FValues.get(); }
    // Entry (I, J) for I < J.
    T& Column(int I, int J)
    {
        return FValues[Row(static_cast<std::size_t>(I)) + static_cast<std::size_t>(J)];
    }
    T& At(int I, int J)
    {
        return I < J ? FValues[Row(static_cast<std::size_t>(I)) + static_cast<std::size_t>(J)]
                     : FValues[Row(static_cast<std::size_t>(J)) + static_cast<std::size_t>(I)];
    }

private:
    std::size_t FN;
    TLargeBlock<T> FValues;
};

// Complete, average and weighted linkage by the nearest-neighbour chain over the triangle:
// these linkages are reducible, so the chain's last two mutual nearest neighbours may merge
// at once. The chain's previous cluster wins a tie, so the chain never cycles. The merged
// cluster takes the higher of the two slots; each slot's own point stays inside its cluster.
template <class T>
std::vector<TRawMerge> MatrixChain(TClusterProvider& Provider,
                                   const std::vector<PClusterPoint>& Records,
                                   TLinkageMethod Linkage, const TMergeProgress& Progress)
{
    const int n = static_cast<int>(Records.size());
    TTriangle<T> d(Provider, Records, Progress);
    std::vector<int> active(static_cast<std::size_t>(n));
    std::iota(active.begin(), active.end(), 0);
    std::vector<double> size(static_cast<std::size_t>(n), 1.0);
    std::vector<int> chain;
    std::vector<TRawMerge> raw;
    raw.reserve(static_cast<std::size_t>(n - 1));
    constexpr T none = std::numeric_limits<T>::infinity();
    auto drop = [&](int Slot) {
        active.erase(std::lower_bound(active.begin(), active.end(), Slot));
    };
    while (active.size() > 1) {
        Progress(raw.size());
        if (chain.empty())
            chain.push_back(active.front());
        int a = chain.back();
        int b = -1;
        T nearest = none;
        if (chain.size() >= 2) {
            b = chain[chain.size() - 2];
            nearest = d.At(a, b);
        }
        // Slots before a hold their entry in a's column, those after it in a's row.
        const auto mid = std::lower_bound(active.begin(), active.end(), a);
        const T* values = d.Data();
        const std::size_t row = d.Row(static_cast<std::size_t>(a));
        const int* before = active.data();
        const int* after = active.data() + (mid - active.begin()) + 1;
        ScanMin(
            static_cast<std::size_t>(mid - active.begin()), nearest, b,
            [&](std::size_t i) { return d.Column(before[i], a); },
            [&](std::size_t i) { return before[i]; });
        ScanMin(
            static_cast<std::size_t>(active.end() - mid - 1), nearest, b,
            [&](std::size_t i) { return values[row + static_cast<std::size_t>(after[i])]; },
            [&](std::size_t i) { return after[i]; });
        if (b < 0) { // no usable distance to any cluster: it never merges
            chain.clear();
            drop(a);
            continue;
        }
        if (chain.size() < 2 || b != chain[chain.size() - 2]) {
            chain.push_back(b);
            continue;
        }
        chain.resize(chain.size() - 2);
        raw.push_back({a, b, static_cast<double>(nearest)});
        const int lo = std::min(a, b);
        const int hi = std::max(a, b);
        const double sl = size[lo];
        const double sh = size[hi];
        auto update = [&](T Low, T& Target) {
            if constexpr (std::is_same_v<T, float>)
                Target = std::max(Low, Target); // complete
            else if (Linkage == lmAverage)
                Target = (sl * Low + sh * Target) / (sl + sh);
            else
                Target = (Low + Target) / 2;
        };
        const auto l = std::lower_bound(active.begin(), active.end(), lo);
        const auto h = std::lower_bound(l, active.end(), hi);
        for (auto it = active.begin(); it != l; ++it)
            update(d.Column(*it, lo), d.Column(*it, hi));
        T* data = d.Data();
        const std::size_t rowLo = d.Row(static_cast<std::size_t>(lo));
        for (auto it = l + 1; it != h; ++it)
            update(data[rowLo + static_cast<std::size_t>(*it)], d.Column(*it, hi));
        const std::size_t rowHi = d.Row(static_cast<std::size_t>(hi));
        for (auto it = h + 1; it != active.end(); ++it)
            update(data[rowLo + static_cast<std::size_t>(*it)],
                   data[rowHi + static_cast<std::size_t>(*it)]);
        size[hi] = sl + sh;
        drop(lo);
    }
    SortByHeight(raw);
    return raw;
}

// The clusters' centres in Double, one array per coordinate, by slot.
struct TCentres {
    std::vector<double> X, Y, Z, Size;

    TCentres(const std::vector<PClusterPoint>& Records, int Dimensions)
    {
        const std::size_t n = Records.size();
        X.resize(n);
        Y.resize(n);
        Z.resize(n);
        Size.assign(n, 1.0);
        for (std::size_t i = 0; i < n; ++i) {
            X[i] = Records[i]->X;
            Y[i] = Records[i]->Y;
            Z[i] = Dimensions == 3 ? Records[i]->Z : 0.0;
        }
    }
    double Squared(std::size_t A, std::size_t B) const
    {
        const double dx = X[A] - X[B];
        const double dy = Y[A] - Y[B];
        const double dz = Z[A] - Z[B];
        return dx * dx + dy * dy + dz * dz;
    }
    // Moves slot From to slot To (the chain's compaction).
    void Move(std::size_t From, std::size_t To)
    {
        X[To] = X[From];
        Y[To] = Y[From];
        Z[To] = Z[From];
        Size[To] = Size[From];
    }
    // Slot A becomes the union of A and B: the weighted mean, or the midpoint (median).
    void Join(std::size_t A, std::size_t B, bool Midpoint)
    {
        const double wa = Midpoint ? 0.5 : Size[A] / (Size[A] + Size[B]);
        const double wb = Midpoint ? 0.5 : Size[B] / (Size[A] + Size[B]);
        X[A] = wa * X[A] + wb * X[B];
        Y[A] = wa * Y[A] + wb * Y[B];
        Z[A] = wa * Z[A] + wb * Z[B];
        Size[A] += Size[B];
    }
};

// Cost[x] := the Ward cost between (XA, YA, ZA) of size SA and every position x < M. Built for
// AVX2 too where the processor has it: the same operations in the same order (no fused
// multiply-add), four lanes instead of two, so the same values.
__attribute__((target_clones("avx2", "default"))) void
WardCosts(double XA, double YA, double ZA, double SA, const double* X, const double* Y,
          const double* Z, const double* Size, std::size_t M, double* Cost)
{
    for (std::size_t x = 0; x < M; ++x) {
        const double dx = XA - X[x];
        const double dy = YA - Y[x];
        const double dz = ZA - Z[x];
        Cost[x] = SA * Size[x] / (SA + Size[x]) * (dx * dx + dy * dy + dz * dz);
    }
}

// Out[x] := the squared distance from (XA, YA, ZA) to every x < M; AVX2 as WardCosts.
__attribute__((target_clones("avx2", "default"))) void
SquaredDistances(double XA, double YA, double ZA, const double* X, const double* Y, const double* Z,
                 std::size_t M, double* Out)
{
    for (std::size_t x = 0; x < M; ++x) {
        const double dx = XA - X[x];
        const double dy = YA - Y[x];
        const double dz = ZA - Z[x];
        Out[x] = dx * dx + dy * dy + dz * dz;
    }
}

// Ward's linkage by the nearest-neighbour chain over the centroids (O(n) memory). Clusters
// are compared by half the increase of the sum of squares, size_a size_b / (size_a + size_b)
// times the squared distance of their centroids; the height is the root of twice that, which
// is the Lance–Williams Ward distance. The live clusters sit in positions 0 … m − 1, in the
// order of their points; a merge keeps the lower position and closes up the higher one.
std::vector<TRawMerge> WardChain(const std::vector<PClusterPoint>& Records, int Dimensions,
                                 const TMergeProgress& Progress)
{
    const std::size_t n = Records.size();
    TCentres c(Records, Dimensions);
    std::vector<int> point(n);
    std::iota(point.begin(), point.end(), 0);
    std::vector<double> cost(n);
    std::vector<std::size_t> chain;
    std::vector<TRawMerge> raw;
    raw.reserve(n - 1);
    std::size_t m = n;
    while (m > 1) {
        Progress(raw.size());
        if (chain.empty())
            chain.push_back(0);
        const std::size_t a = chain.back();
        const double xa = c.X[a], ya = c.Y[a], za = c.Z[a], sa = c.Size[a];
        // Every cost from a in one pass (vectorised), then the smallest.
        WardCosts(xa, ya, za, sa, c.X.data(), c.Y.data(), c.Z.data(), c.Size.data(), m,
                  cost.data());
        cost[a] = NoDistance;
        int found = -1;
        double nearest = NoDistance;
        if (chain.size() >= 2) {
            found = static_cast<int>(chain[chain.size() - 2]);
            nearest = cost[static_cast<std::size_t>(found)];
        }
        ScanMin(
            m, nearest, found, [&](std::size_t x) { return cost[x]; },
            [](std::size_t x) { return static_cast<int>(x); });
        const std::size_t b = found < 0 ? n : static_cast<std::size_t>(found);
        if (b == n) { // no usable distance to any cluster: it leaves the live positions
            chain.clear();
            for (std::size_t x = a + 1; x < m; ++x) {
                c.Move(x, x - 1);
                point[x - 1] = point[x];
            }
            --m;
            continue;
        }
        if (chain.size() < 2 || b != chain[chain.size() - 2]) {
            chain.push_back(b);
            continue;
        }
        chain.resize(chain.size() - 2);
        const std::size_t lo = std::min(a, b);
        const std::size_t hi = std::max(a, b);
        raw.push_back({point[lo], point[hi], std::sqrt(2 * nearest)});
        c.Join(lo, hi, false);
        for (std::size_t x = hi + 1; x < m; ++x) {
            c.Move(x, x - 1);
            point[x - 1] = point[x];
        }
        --m;
        for (std::size_t& p : chain)
            if (p > hi)
                --p;
    }
    SortByHeight(raw);
    return raw;
}

// A binary min-heap of slots keyed by a value each, with the key of any slot changeable.
class TSlotHeap {
public:
    explicit TSlotHeap(const std::vector<double>& Keys)
        : FKeys(Keys), FHeap(Keys.size()), FPlace(Keys.size())
    {
        std::iota(FHeap.begin(), FHeap.end(), 0);
        std::iota(FPlace.begin(), FPlace.end(), 0);
        for (std::size_t i = FHeap.size() / 2; i-- > 0;)
            Down(i);
    }
    bool Empty() const { return FHeap.empty(); }
    // Whether Slot is still in the heap (not popped).
    bool Contains(int Slot) const
    {
        const std::size_t at = FPlace[static_cast<std::size_t>(Slot)];
        return at < FHeap.size() && FHeap[at] == Slot;
    }
    int Top() const { return FHeap.front(); }
    double Key(int Slot) const { return FKeys[static_cast<std::size_t>(Slot)]; }
    void Set(int Slot, double Key)
    {
        const double old = FKeys[static_cast<std::size_t>(Slot)];
        FKeys[static_cast<std::size_t>(Slot)] = Key;
        const std::size_t at = FPlace[static_cast<std::size_t>(Slot)];
        if (Key < old)
            Up(at);
        else
            Down(at);
    }
    void PopTop()
    {
        Swap(0, FHeap.size() - 1);
        FHeap.pop_back();
        if (!FHeap.empty())
            Down(0);
    }

private:
    bool Less(std::size_t I, std::size_t J) const
    {
        const double a = FKeys[static_cast<std::size_t>(FHeap[I])];
        const double b = FKeys[static_cast<std::size_t>(FHeap[J])];
        return a < b || (a == b && FHeap[I] < FHeap[J]);
    }
    void Swap(std::size_t I, std::size_t J)
    {
        std::swap(FHeap[I], FHeap[J]);
        FPlace[static_cast<std::size_t>(FHeap[I])] = I;
        FPlace[static_cast<std::size_t>(FHeap[J])] = J;
    }
    void Up(std::size_t I)
    {
        while (I > 0 && Less(I, (I - 1) / 2)) {
            Swap(I, (I - 1) / 2);
            I = (I - 1) / 2;
        }
    }
    void Down(std::size_t I)
    {
        for (;;) {
            const std::size_t l = 2 * I + 1;
            if (l >= FHeap.size())
                return;
            std::size_t m = l;
            if (l + 1 < FHeap.size() && Less(l + 1, l))
                m = l + 1;
            if (!Less(m, I))
                return;
            Swap(I, m);
            I = m;
        }
    }

    std::vector<double> FKeys;
    std::vector<int> FHeap;
    std::vector<std::size_t> FPlace;
};

// Centroid and median linkage by the generic algorithm over the centres (O(n) memory): every
// cluster keeps a candidate for its nearest cluster among the later slots, in a heap by
// distance. A candidate whose cluster changed is kept as a lower bound and renewed only when
// it comes to the top, so the top is always the closest pair once it is fresh. The merged
// cluster takes the later slot; the earlier one dies in place with NaN coordinates, which no
// comparison picks, so a scan runs over a plain range of slots. When half the slots are dead
// the live ones close up, in order. Distances are compared squared.
std::vector<TRawMerge> GenericCentres(const std::vector<PClusterPoint>& Records, int Dimensions,
                                      bool Median, const TMergeProgress& Progress)
{
    int n = static_cast<int>(Records.size());
    TCentres c(Records, Dimensions);
    std::vector<int> point(static_cast<std::size_t>(n));
    std::iota(point.begin(), point.end(), 0);
    std::vector<int> nearest(static_cast<std::size_t>(n), -1);
    std::vector<double> key(static_cast<std::size_t>(n), NoDistance);
    std::vector<char> stale(static_cast<std::size_t>(n), 0);
    std::vector<double> v(static_cast<std::size_t>(n));
    // v[x] := the squared distance from slot A to every slot x in First … Last − 1.
    auto measure = [&](int A, int First, int Last) {
        if (First < Last)
            SquaredDistances(c.X[A], c.Y[A], c.Z[A], c.X.data() + First, c.Y.data() + First,
                             c.Z.data() + First, static_cast<std::size_t>(Last - First),
                             v.data() + First);
    };
    // The nearest later slot of A, the earliest on a tie.
    auto scan = [&](int A) {
        measure(A, A + 1, n);
        int best = -1;
        double value = NoDistance;
        const double* later = v.data() + A + 1;
        ScanMin(
            static_cast<std::size_t>(n - A - 1), value, best,
            [&](std::size_t i) { return later[i]; },
            [&](std::size_t i) { return A + 1 + static_cast<int>(i); });
        nearest[A] = best;
        stale[A] = 0;
        return value;
    };
    for (int i = 0; i < n; ++i) {
        Progress(0);
        key[i] = scan(i);
    }
    auto heap = std::make_unique<TSlotHeap>(key);
    int live = n;
    std::vector<TRawMerge> raw;
    raw.reserve(static_cast<std::size_t>(n - 1));
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    while (!heap->Empty()) {
        Progress(raw.size());
        int a = heap->Top();
        while (stale[a]) {
            Progress(raw.size()); // one merge may renew many candidates
            heap->Set(a, scan(a));
            a = heap->Top();
        }
        if (!(heap->Key(a) < NoDistance))
            break; // no usable pair is left
        const int b = nearest[a];
        raw.push_back({point[a], point[b], std::sqrt(heap->Key(a))});
        heap->PopTop();
        c.Join(static_cast<std::size_t>(b), static_cast<std::size_t>(a), Median);
        c.X[a] = c.Y[a] = c.Z[a] = nan;
        --live;
        measure(b, 0, b);
        for (int x = 0; x < b; ++x) {
            if (nearest[x] == a || nearest[x] == b) {
                nearest[x] = b; // the old distance stays a lower bound
                stale[x] = 1;
            }
            if (v[x] < heap->Key(x)) { // never for a dead slot
                nearest[x] = b;
                stale[x] = 0;
                heap->Set(x, v[x]);
            }
        }
        heap->Set(b, scan(b));
        if (live > 64 && 2 * live < n) {
            // Close up: the live slots keep their order, so "later" keeps its meaning.
            std::vector<int> renumbered(static_cast<std::size_t>(n), -1);
            int m = 0;
            for (int x = 0; x < n; ++x)
                if (heap->Contains(x))
                    renumbered[x] = m++;
            std::vector<double> keys(static_cast<std::size_t>(m));
            for (int x = 0; x < n; ++x) {
                const int to = renumbered[x];
                if (to < 0)
                    continue;
                keys[to] = heap->Key(x);
                c.Move(static_cast<std::size_t>(x), static_cast<std::size_t>(to));
                point[to] = point[x];
                nearest[to] = nearest[x] >= 0 ? renumbered[nearest[x]] : -1;
                stale[to] = stale[x] || (nearest[x] >= 0 && nearest[to] < 0);
            }
            n = m;
            heap = std::make_unique<TSlotHeap>(keys);
            live = m;
        }
    }
    return raw;
}

} // namespace

std::vector<TMergeStep> PointLinkage(TClusterProvider& Provider,
                                     const std::vector<PClusterPoint>& Records,
                                     TLinkageMethod Linkage, int Dimensions,
                                     const TClusteringProgress* Progress)
{
    const int n = static_cast<int>(Records.size());
    if (n < 2)
        return {};
    const TMergeProgress progress(Progress, Records.size());
    std::vector<TRawMerge> raw;
    switch (Linkage) {
    case lmSingle:
        raw = SpanningTree(Provider, Records, progress);
        break;
    case lmComplete: // a maximum is exact in Singles
        raw = MatrixChain<float>(Provider, Records, Linkage, progress);
        break;
    case lmAverage:
    case lmWeighted:
        raw = MatrixChain<double>(Provider, Records, Linkage, progress);
        break;
    case lmWard:
        raw = WardChain(Records, Dimensions, progress);
        break;
    case lmCentroid:
    case lmMedian:
        raw = GenericCentres(Records, Dimensions, Linkage == lmMedian, progress);
        break;
    case lmNone:
        break;
    }
    return Relabel(raw, n);
}

int BuildMergeTree(TClusterProvider& Provider, const std::vector<PClusterPoint>& Records,
                   const std::vector<TMergeStep>& History, int Merges, TCluster& Root)
{
    const std::size_t n = Records.size();
    const std::size_t merges = static_cast<std::size_t>(std::max(0, Merges));
    std::vector<std::unique_ptr<TCluster>> top(n + merges);
    std::vector<int> lowest(n + merges);
    for (std::size_t p = 0; p < n; ++p) {
        top[p] = std::make_unique<TCluster>(false);
        top[p]->SetData(Records[p]);
        lowest[p] = static_cast<int>(p);
    }
    for (std::size_t i = 0; i < merges; ++i) {
        std::size_t first = static_cast<std::size_t>(History[i].A);
        std::size_t second = static_cast<std::size_t>(History[i].B);
        if (lowest[second] < lowest[first])
            std::swap(first, second);
        auto node = std::make_unique<TCluster>(true);
        node->SetData(Provider.NewData(nullptr));
        node->Add(top[first].get());
        top[first].release();
        node->Add(top[second].get());
        top[second].release();
        Provider.CalcCenter(node.get());
        top[n + i] = std::move(node);
        lowest[n + i] = lowest[first];
    }
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < top.size(); ++i)
        if (top[i])
            order.push_back(i);
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return lowest[a] < lowest[b]; });
    for (const std::size_t i : order) {
        Root.Add(top[i].get());
        top[i].release();
    }
    return static_cast<int>(order.size());
}

} // namespace vorn
