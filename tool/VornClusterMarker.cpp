#include "tool/VornClusterMarker.h"

namespace vorn {

TClusterMarker::TClusterMarker(TColor Color) : TSeriesPointer(nullptr)
{
    SetVisible(false);
    Brush().SetColor(Color);
    Pen().SetVisible(false);
    SetSize(4);
    SetStyle(psCircle);
}

const TClassInfo& TClusterMarker::StaticClassInfo()
{
    using T = TClusterMarker;
    static const TClassInfo info(
        "TClusterMarker", &TSeriesPointer::StaticClassInfo(),
        TPropertyList<T>()
            .Boolean("Visible", &T::Visible, &T::SetVisible, false)
            .Enumeration<TSeriesPointerStyle>("Style", SeriesPointerStyleInfo, &T::Style,
                                              &T::SetStyle, psCircle));
    return info;
}

} // namespace vorn
