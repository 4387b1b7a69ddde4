// Other starts for k-means than the tool's own draws, and restarts that keep the best run:
// every draw comes from the process-wide generator, so one seed repeats the whole.
#pragma once

#include <functional>
#include <vector>

#include "engine/VornClusteringSession.h"

namespace vorn {

enum class TKMeansInit {
    Draws,    // the tool's own: each centre a point drawn at random, maybe one drawn twice
    Distinct, // --init random: distinct points drawn at random
    PlusPlus, // --init kmeans++: each next point drawn with odds by its squared distance to the
              // nearest centre so far (Arthur and Vassilvitskii)
};

// K point positions to start from.
std::vector<int> DrawStartPoints(TClusterProvider& Provider, int K, TKMeansInit Init);

// Runs the session's k-means Restarts times through Execute (the session's own run, or the
// tool's that colours the points), each from starts drawn by Init, and leaves the session
// with the run of the lowest inertia (the first of equals); returns its root (as Execute's).
const TCluster* RunKMeansStarts(TClusteringSession& Session, TKMeansInit Init, int Restarts,
                                const std::function<const TCluster*()>& Execute);

} // namespace vorn
