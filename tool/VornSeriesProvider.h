// The clustering engine's view of one chart series: the session's point array loaded from the
// series' value lists, and the screen positions of the points under a cluster.
#pragma once

#include <vector>

#include "engine/VornCluster.h"
#include "engine/VornDistanceMetrics.h"
#include "engine/VornPointArrayProvider.h"
#include "platform/graphics/Types.h"

namespace vorn {

class TChartSeries;

class TSeriesProvider : public TPointArrayProvider {
public:
    TSeriesProvider() = default;

    // 0 without a series (the records stay); otherwise the series' count, reloading the
    // records first when the count differs from theirs.
    int PointCount() override;

    // Not owned. A new series loads the records at once; none keeps the old ones.
    TChartSeries* Series() const { return FSeries; }
    void SetSeries(TChartSeries* Value);

    // Rebuilds Is3D (the series has more than two value lists) and Points from Series.
    void LoadCache();
    void ClearCache() { ClearPoints(); }
    // Appends the current screen position of every series point under Node, depth first,
    // leaves in child order; cluster records add nothing.
    void AddScreenPoints(const TCluster* Node, TPointArray& Target) const;

private:
    TChartSeries* FSeries = nullptr;
};

} // namespace vorn
