#include "tool/VornClusterMarker.h"

#include <utility>
#include <vector>

namespace vorn {

namespace {

// The part's properties, each bound to the part, with its present value as the default where
// the part's class declares one (a property always stored stays so).
std::vector<TPropInfo> BoundProperties(TPersistent& Part)
{
    std::vector<TPropInfo> props;
    for (const TPropInfo* p : Part.ClassInfo().AllProperties()) {
        TPropInfo q = *p;
        TPersistent* part = &Part;
        if (p->Get) {
            q.Get = [get = p->Get, part](const TPersistent&) { return get(*part); };
            if (p->Default)
                q.Default = p->Get(Part);
        }
        if (p->Set)
            q.Set = [set = p->Set, part](TPersistent&, const TPropValue& v) { set(*part, v); };
        if (p->Object)
            q.Object = [object = p->Object, part](TPersistent&) { return object(*part); };
        props.push_back(std::move(q));
    }
    return props;
}

} // namespace

TMarkerPart::TMarkerPart(TPersistent& Part)
    : FInfo(Part.ClassName(), nullptr, BoundProperties(Part))
{
}

TClusterMarker::TClusterMarker(TColor Color) : TSeriesPointer(nullptr)
{
    SetVisible(false);
    Brush().SetColor(Color);
    Pen().SetVisible(false);
    SetSize(4);
    SetStyle(psCircle);
    FBrushPart = std::make_unique<TMarkerPart>(Brush());
    FPenPart = std::make_unique<TMarkerPart>(Pen());
    FShadowPart = std::make_unique<TMarkerPart>(Shadow());
    FEmbossPart = std::make_unique<TMarkerPart>(Emboss());
}

const TClassInfo& TClusterMarker::StaticClassInfo()
{
    using T = TClusterMarker;
    static const TClassInfo info(
        "TClusterMarker", &TSeriesPointer::StaticClassInfo(),
        TPropertyList<T>()
            .Object("Brush", &T::BrushPart)
            .Object("Pen", &T::PenPart)
            .Boolean("Visible", &T::Visible, &T::SetVisible, false)
            .Enumeration<TSeriesPointerStyle>("Style", SeriesPointerStyleInfo, &T::Style,
                                              &T::SetStyle, psCircle)
            .Object("Shadow", &T::ShadowPart)
            .Object("Emboss", &T::EmbossPart));
    return info;
}

} // namespace vorn
