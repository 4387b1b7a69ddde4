// The free-standing marker the clustering tool draws at centres and centroids.
#pragma once

#include "chart/series/VornPointer.h"

namespace vorn {

// A series pointer that starts hidden, as a circle in Color without outline. Those starting
// looks are its stream defaults, so that a marker switched on (or set back to a square, or
// given a visible pen) is written and read back as such.
class TClusterMarker : public TSeriesPointer {
public:
    explicit TClusterMarker(TColor Color);

    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
    static const TClassInfo& StaticClassInfo();
};

} // namespace vorn
