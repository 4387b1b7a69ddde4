/*
 * Sets up a hidden, outline-free circle in the given colour, then marks pointer, brush and pen so
 * that those looks become the starting values.
 */
#include "tool/VornClusterMarker.h"

namespace vorn {

TClusterMarker::TClusterMarker(TColor Color) : TSeriesPointer(nullptr)
{
    SetVisible(false);
    Brush().SetColor(Color);
    Pen().SetVisible(false);
    SetStyle(psCircle);
    MarkStartValues();
    Brush().MarkStartValues();
    Pen().MarkStartValues();
}

const TClassInfo& TClusterMarker::StaticClassInfo()
{
    static const TClassInfo info("TClusterMarker", &TSeriesPointer::StaticClassInfo(), {});
    return info;
}

} // namespace vorn
