/*
 * Draws the points k-means starts from and repeats the run to keep the best. RunKMeansStarts makes
 * sure the provider has been asked to load its points, sets the starts from DrawStartPoints on the
 * session's k-means before each Execute, then reads the session's inertia. Draws share the
 * process-wide generator, so their number and order decide what a seed gives.
 */
#include "cli/VornKMeansStarts.h"

#include <cmath>
#include <limits>

#include "engine/VornKMeansClustering.h"
#include "platform/core/System.h"

namespace vorn {

namespace {

// A uniform draw in [0, 1) from the process-wide generator.
double Uniform()
{
    // A power of two, so the division is exact in a double.
    constexpr int steps = 1 << 30;
    return Random(steps) / static_cast<double>(steps);
}

} // namespace

std::vector<int> DrawStartPoints(TClusterProvider& Provider, int K, TKMeansInit Init)
{
    const int n = Provider.PointCount();
    std::vector<int> starts;
    if (n <= 0 || K <= 0)
        return starts;
    starts.reserve(static_cast<std::size_t>(K));
    switch (Init) {
    case TKMeansInit::Draws:
        for (int c = 0; c < K; ++c)
            starts.push_back(Random(n));
        break;
    case TKMeansInit::Distinct: {
        // The first K places of a shuffle, drawn one by one; beyond n points some must repeat.
        std::vector<int> order(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i)
            order[static_cast<std::size_t>(i)] = i;
        for (int c = 0; c < K; ++c) {
            // Places before c % n are settled in this pass: with n = 5 and c = 1, pick falls in 1
            // … 4. At c = n a new pass starts over the order as it stands.
            const int left = n - c % n;
            const int pick = c % n + Random(left);
            std::swap(order[static_cast<std::size_t>(c % n)],
                      order[static_cast<std::size_t>(pick)]);
            starts.push_back(order[static_cast<std::size_t>(c % n)]);
        }
        break;
    }
    case TKMeansInit::PlusPlus: {
        std::vector<double> nearest(static_cast<std::size_t>(n),
                                    std::numeric_limits<double>::infinity());
        int next = Random(n);
        for (int c = 0; c < K; ++c) {
            starts.push_back(next);
            const PClusterPoint centre = Provider.PointData(next);
            double total = 0;
            for (int i = 0; i < n; ++i) {
                const double d = Provider.PointDistance(Provider.PointData(i), centre);
                // A distance that is not finite counts as 0, so it cannot spoil total.
                const double squared = std::isfinite(d) ? d * d : 0.0;
                double& m = nearest[static_cast<std::size_t>(i)];
                if (squared < m)
                    m = squared;
                total += m;
            }
            if (!(total > 0) || !std::isfinite(total)) {
                next = Random(n); // every point sits on a centre: any will do
                continue;
            }
            // Weights 0, 1, 3 give total 4; a draw of 0.5 makes target 2, the sums run 0, 1, 4,
            // and point 2 is taken. The strict comparison below keeps points of weight 0 from
            // being picked there.
            const double target = Uniform() * total;
            double sum = 0;
            next = n - 1;
            for (int i = 0; i < n; ++i) {
                sum += nearest[static_cast<std::size_t>(i)];
                if (sum > target) {
                    next = i;
                    break;
                }
            }
        }
        break;
    }
    }
    return starts;
}

const TCluster* RunKMeansStarts(TClusteringSession& Session, TKMeansInit Init, int Restarts,
                                const std::function<const TCluster*()>& Execute)
{
    TKMeansClustering& kmeans = Session.KMeans();
    TClusterProvider& provider = Session.Provider();
    // A provider that loads its points on a run (the tool's, from its series) has none yet.
    if (provider.PointCount() == 0)
        Execute();
    double best = std::numeric_limits<double>::infinity();
    std::vector<int> bestStarts;
    bool lastIsBest = false;
    const TCluster* root = nullptr;
    for (int r = 0; r < Restarts; ++r) {
        kmeans.SetStartPoints(DrawStartPoints(provider, kmeans.NumClusters(), Init));
        root = Execute();
        const double inertia = Session.Inertia();
        // Strictly less, so equals keep the earlier run, and an inertia of NaN is not taken.
        lastIsBest = inertia < best;
        if (lastIsBest) {
            best = inertia;
            bestStarts = kmeans.StartPoints();
        }
    }
    // The session holds the last run, so an earlier best is run again from its saved starts:
    // inertias 10, 7, 9 take a fourth Execute.
    if (!lastIsBest && !bestStarts.empty()) {
        kmeans.SetStartPoints(bestStarts);
        root = Execute();
    }
    kmeans.SetStartPoints({});
    return root;
}

} // namespace vorn
