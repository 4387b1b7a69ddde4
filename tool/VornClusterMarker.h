// The free-standing marker the clustering tool draws at centres and centroids.
#pragma once

#include <memory>

#include "chart/series/VornPointer.h"

namespace vorn {

// A stream view of one part of a marker (its brush, pen, shadow or emboss): the part's own
// properties, read and written on the part itself, with the values the part held when the
// view was made as their defaults. A marker that starts with a hidden pen and a red brush
// thus writes a pen made visible, or a brush made white, and reads them back as such.
class TMarkerPart : public TPersistent {
public:
    explicit TMarkerPart(TPersistent& Part);
    const TClassInfo& ClassInfo() const override { return FInfo; }

private:
    TClassInfo FInfo;
};

// A series pointer that starts hidden, as a circle of size 4 in Color without outline. It
// declares those starting values as its stream defaults, so that a marker switched on (or set
// back to a square, or given a visible pen) is written and read back as such.
class TClusterMarker : public TSeriesPointer {
public:
    explicit TClusterMarker(TColor Color);

    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
    static const TClassInfo& StaticClassInfo();

private:
    TMarkerPart* BrushPart() const { return FBrushPart.get(); }
    TMarkerPart* PenPart() const { return FPenPart.get(); }
    TMarkerPart* ShadowPart() const { return FShadowPart.get(); }
    TMarkerPart* EmbossPart() const { return FEmbossPart.get(); }

    std::unique_ptr<TMarkerPart> FBrushPart, FPenPart, FShadowPart, FEmbossPart;
};

} // namespace vorn
