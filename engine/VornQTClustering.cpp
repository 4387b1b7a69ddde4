#include "engine/VornQTClustering.h"

#include <algorithm>
#include <utility>

#ifdef _OPENMP
#include <omp.h>
#endif

#include "engine/VornThreads.h"

namespace vorn {

void SortDistances(std::span<TDistanceEntry> Entries, int First, int Last)
{
    TDistanceEntry* const a = Entries.data();
    for (;;) {
        int i = First;
        int j = Last;
        // The pivot entry may move in a swap, but its distance stays: compare with the value.
        const float pivot = a[First + (Last - First) / 2].Distance;
        if (i < j) {
            do {
                while (a[i].Distance < pivot)
                    ++i;
                while (pivot < a[j].Distance)
                    --j;
                if (i < j)
                    std::swap(a[i], a[j]);
                if (i <= j) {
                    ++i;
                    --j;
                }
            } while (!(j <= i));
        }
        if (First < j)
            SortDistances(Entries, First, j);
        // The two parts may share one entry, so the right part is sorted after the left.
        if (!(i < Last))
            return;
        First = i;
    }
}

const TClassInfo& TQTClustering::StaticClassInfo()
{
    static const TClassInfo info(
        "TQTClustering", &TBaseClustering::StaticClassInfo(),
        std::move(TPropertyList<TQTClustering>()
                      .Integer("MinCount", &TQTClustering::MinCount, &TQTClustering::SetMinCount,
                               DefaultMinCount)
                      .Double("MaxDiameter", &TQTClustering::MaxDiameter,
                              &TQTClustering::SetMaxDiameter, std::nullopt)));
    return info;
}

TQTClustering::TQTClustering(TClusterProvider* AProvider) : TBaseClustering(AProvider) {}

TCluster* TQTClustering::Execute()
{
    return ExecuteRun([this] { Run(); });
}

namespace {

// The distances of every pair of points once, row by row: row i holds the points after i.
class TTriangle {
public:
    explicit TTriangle(int N) : FN(static_cast<std::size_t>(N))
    {
        FValues.resize(FN * (FN - 1) / 2);
    }
    float* Row(int I) { return FValues.data() + Start(static_cast<std::size_t>(I)); }
    float operator()(int I, int J) const
    {
        const auto i = static_cast<std::size_t>(I < J ? I : J);
        const auto j = static_cast<std::size_t>(I < J ? J : I);
        return FValues[Start(i) + (j - i - 1)];
    }
    bool AnyNaN() const
    {
        for (const float v : FValues)
            if (v != v)
                return true;
        return false;
    }

private:
    std::size_t Start(std::size_t I) const { return I * FN - I * (I + 1) / 2; }
    std::size_t FN;
    std::vector<float> FValues;
};

// Point A's neighbour list: every point by ascending distance from A, A itself behind every
// real distance; the order the sort gives to equal distances is the order of the leaves.
void FillNeighbours(const TTriangle& Distances, int A, int N, TDistanceEntry* List)
{
    for (int i = 0; i < N; ++i)
        List[i] = {i, i == A ? VornNoDistance : Distances(i, A)};
    SortDistances({List, static_cast<std::size_t>(N)}, 0, N - 1);
}

// The threads for Work independent steps (distances or comparisons, each a few nanoseconds):
// one per million and a half of them, at most every core. A team costs its start and, on a
// busy machine, its slowest member's wait for a core; below that it does not pay.
int TeamFor(double Work)
{
#ifdef _OPENMP
    const int wanted = static_cast<int>(std::min(Work / 1.5e6, 1024.0));
    if (wanted < 2)
        return 1;
    StartThreadTeam();
    return std::min(wanted, omp_get_max_threads());
#else
    static_cast<void>(Work);
    return 1;
#endif
}

} // namespace

void TQTClustering::Run()
{
    const int n = FCount;
    const std::size_t size = static_cast<std::size_t>(n);
    if (n <= 0)
        return;
    // The triangle, the point records, and a few numbers per point.
    CheckWorkingMemory(static_cast<double>(n) * (n - 1) / 2 + 4.0 * n, sizeof(float));
    Progress(0, n);
    TTriangle distances(n);
    {
        std::vector<PClusterPoint> records(size);
        for (int i = 0; i < n; ++i)
            records[static_cast<std::size_t>(i)] = FProvider->PointData(i);
        // Row by row through the batch form; rows are independent, so a provider that allows
        // it has them measured on several threads.
        TClusterProvider* provider = FProvider;
        [[maybe_unused]] const int team =
            provider->ConcurrentDistances() ? TeamFor(static_cast<double>(n) * (n - 1) / 2) : 1;
#pragma omp parallel for schedule(dynamic, 16) num_threads(team) if (team > 1)
        for (int i = 0; i < n - 1; ++i)
            provider->PointDistances(records[static_cast<std::size_t>(i)],
                                     {records.data() + i + 1, static_cast<std::size_t>(n - i - 1)},
                                     distances.Row(i));
    }

    const double maxDiameter = FMaxDiameter;
    std::vector<std::uint8_t> taken(size, 0);
    TCluster* root = FRoot.get();
    int placed = 0; // points in clusters so far, for the progress
    // A seed's neighbours join its cluster in its list's order, up to the first that is not
    // closer than MaxDiameter; a NaN distance never stops the walk.
    std::vector<TDistanceEntry> list(size);
    auto join = [&](TCluster* Cluster, int Seed, auto&& Joined) {
        FillNeighbours(distances, Seed, n, list.data());
        for (int e = 0; e < n; ++e) {
            const int point = list[static_cast<std::size_t>(e)].Index;
            if (point == Seed || taken[static_cast<std::size_t>(point)])
                continue;
            if (static_cast<double>(list[static_cast<std::size_t>(e)].Distance) >= maxDiameter)
                break;
            taken[static_cast<std::size_t>(point)] = 1;
            Cluster->AddCluster(FProvider->PointData(point), false);
            Joined(point);
        }
    };

    if (distances.AnyNaN()) {
        // A NaN leaves a list only partly in order, so each free point's count is its walk.
        for (;;) {
            Progress(placed, n);
            int best = 0;
            int seed = -1;
            for (int i = 0; i < n; ++i) {
                if (taken[static_cast<std::size_t>(i)])
                    continue;
                FillNeighbours(distances, i, n, list.data());
                int count = 0;
                for (int e = 0; e < n; ++e) {
                    const int point = list[static_cast<std::size_t>(e)].Index;
                    if (point == i || taken[static_cast<std::size_t>(point)])
                        continue;
                    if (static_cast<double>(list[static_cast<std::size_t>(e)].Distance) >=
                        maxDiameter)
                        break;
                    ++count;
                }
                if (count > best) {
                    best = count;
                    seed = i;
                }
            }
            if (seed == -1 || best < FMinCount)
                break;
            taken[static_cast<std::size_t>(seed)] = 1;
            TCluster* cluster = root->AddCluster(FProvider->NewData(nullptr), true);
            cluster->AddCluster(FProvider->PointData(seed), false);
            join(cluster, seed, [](int) {});
            FProvider->CalcCenter(cluster);
            placed += cluster->Count();
        }
    } else {
        // Without NaN every list is in order, so a point's free neighbours are exactly the
        // free points closer than MaxDiameter: counted once, and lowered as points are taken.
        // (A NaN diameter stops no walk: then every point is near.)
        auto near = [&](float D) { return !(static_cast<double>(D) >= maxDiameter); };
        // Plain reads of the triangle, so they may use every core whatever the provider.
        [[maybe_unused]] const int team = TeamFor(static_cast<double>(n) * (n - 1) / 2);
        // Each pair is read once, in its row, and counts for both its points. The counts are
        // whole numbers, so threads' shares add up to the same counts in any order.
        std::vector<int> count(size, 0);
        auto countRow = [&](int I, int* Counts) {
            const float* row = distances.Row(I);
            int c = 0;
            for (int j = I + 1; j < n; ++j) {
                const int hit = near(row[j - I - 1]);
                c += hit;
                Counts[j] += hit;
            }
            Counts[I] += c;
        };
        if (team <= 1) {
            for (int i = 0; i < n - 1; ++i)
                countRow(i, count.data());
        } else {
            std::vector<int> shares(static_cast<std::size_t>(team) * size, 0);
#pragma omp parallel num_threads(team)
            {
#ifdef _OPENMP
                int* const mine =
                    shares.data() + static_cast<std::size_t>(omp_get_thread_num()) * size;
#else
                int* const mine = shares.data();
#endif
#pragma omp for schedule(dynamic, 16)
                for (int i = 0; i < n - 1; ++i)
                    countRow(i, mine);
            }
            for (int t = 0; t < team; ++t)
                for (std::size_t i = 0; i < size; ++i)
                    count[i] += shares[static_cast<std::size_t>(t) * size + i];
        }
        // Points just taken: every free point loses those of them that were its neighbours.
        // Each taken point's row is read in one run, its column (the rows before it) across.
        // With many, the free points are shared out in stretches: each count has one writer.
        auto leaveIn = [&](const std::vector<int>& Gone, int Low, int High) {
            for (const int t : Gone) {
                for (int j = Low; j < std::min(High, t); ++j)
                    if (!taken[static_cast<std::size_t>(j)] && near(distances(j, t)))
                        --count[static_cast<std::size_t>(j)];
                const float* row = distances.Row(t);
                for (int j = std::max(Low, t + 1); j < High; ++j)
                    if (!taken[static_cast<std::size_t>(j)] && near(row[j - t - 1]))
                        --count[static_cast<std::size_t>(j)];
            }
        };
        auto leave = [&](const std::vector<int>& Gone) {
            // Most of these reads cross the triangle's rows, each a miss in the cache: worth
            // about four plain comparisons.
            [[maybe_unused]] const int crew = TeamFor(4.0 * static_cast<double>(Gone.size()) * n);
            if (crew <= 1) {
                leaveIn(Gone, 0, n);
                return;
            }
            const int stretch = std::max(256, n / (crew * 4));
            const int stretches = (n + stretch - 1) / stretch;
#pragma omp parallel for schedule(dynamic, 1) num_threads(crew)
            for (int b = 0; b < stretches; ++b)
                leaveIn(Gone, b * stretch, std::min(n, (b + 1) * stretch));
        };
        for (;;) {
            Progress(placed, n);
            int best = 0;
            int seed = -1;
            for (int i = 0; i < n; ++i)
                if (!taken[static_cast<std::size_t>(i)] &&
                    count[static_cast<std::size_t>(i)] > best) {
                    best = count[static_cast<std::size_t>(i)];
                    seed = i;
                }
            if (seed == -1 || best < FMinCount)
                break;
            taken[static_cast<std::size_t>(seed)] = 1;
            TCluster* cluster = root->AddCluster(FProvider->NewData(nullptr), true);
            cluster->AddCluster(FProvider->PointData(seed), false);
            std::vector<int> gone{seed};
            join(cluster, seed, [&](int Point) { gone.push_back(Point); });
            // Only now, with the whole cluster taken, the others' counts drop.
            leave(gone);
            FProvider->CalcCenter(cluster);
            placed += cluster->Count();
        }
    }

    TCluster* left = nullptr;
    for (int p = 0; p < n; ++p) {
        if (taken[static_cast<std::size_t>(p)])
            continue;
        if (left == nullptr) {
            left = root->AddCluster(FProvider->NewData(nullptr), true);
            left->SetUnclustered(true);
        }
        left->AddCluster(FProvider->PointData(p), false);
    }
}

} // namespace vorn
