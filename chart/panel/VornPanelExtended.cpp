/*
 * Scrolls and scales a diagram inside a panel. Both offset setters lead to SetOffsets, and a
 * change in the zoom settings comes back through TVornZoom's OnChange, so either way the panel is
 * invalidated. The mapping methods store nothing: they work from the current offsets and
 * percentage at each call, so their results hold only until the next scroll or zoom.
 */
#include "chart/panel/VornPanelExtended.h"

#include <cmath>

#include "platform/core/SysUtils.h"

namespace vorn {

const TEnumInfo PanelMouseButtonInfo{"TMouseButton", {"mbLeft", "mbRight", "mbMiddle"}};

void TVornZoom::Changed()
{
    if (OnChange)
        OnChange();
}

void TVornZoom::SetAllow(bool Value)
{
    if (StoreChanged(FAllow, Value))
        Changed();
}

void TVornZoom::SetMouseButton(TMouseButton Value)
{
    if (StoreChanged(FMouseButton, Value))
        Changed();
}

void TVornZoom::SetPercent(int Value)
{
    // The lower limit also matters to the mapping methods further down, which divide by the
    // percentage and rely on it never being zero.
    if (Value < MinPercent || Value > MaxPercent)
        throw Exception(Format("Zoom percent must be between %d and %d", MinPercent, MaxPercent));
    if (StoreChanged(FPercent, Value))
        Changed();
}

void TVornZoom::Assign(const TPersistent& Source)
{
    // Copies the fields directly, so three settings cause one notification, sent even when nothing
    // differs. OnChange is not copied: the target keeps reporting to its own panel.
    if (auto* z = dynamic_cast<const TVornZoom*>(&Source)) {
        FAllow = z->FAllow;
        FMouseButton = z->FMouseButton;
        FPercent = z->FPercent;
        Changed();
        return;
    }
    TPersistent::Assign(Source);
}

const TClassInfo& TVornZoom::StaticClassInfo()
{
    static const TClassInfo info(
        "TVornZoom", &TPersistent::StaticClassInfo(),
        TPropertyList<TVornZoom>()
            .Boolean("Allow", &TVornZoom::Allow, &TVornZoom::SetAllow, DefaultAllow)
            .Enumeration<TMouseButton>("MouseButton", PanelMouseButtonInfo, &TVornZoom::MouseButton,
                                       &TVornZoom::SetMouseButton, DefaultMouseButton)
            .Integer("Percent", &TVornZoom::Percent, &TVornZoom::SetPercent, DefaultPercent));
    return info;
}

TCustomVornPanelExtended::TCustomVornPanelExtended(TComponent* AOwner) : TCustomVornPanel(AOwner)
{
    FZoom.OnChange = [this] { Invalidate(); };
}

TCustomVornPanelExtended::~TCustomVornPanelExtended()
{
    // Cuts the callback that captured this panel before the members are destroyed.
    FZoom.OnChange = nullptr;
}

const TClassInfo& TCustomVornPanelExtended::StaticClassInfo()
{
    static const TClassInfo info(
        "TCustomVornPanelExtended", &TCustomVornPanel::StaticClassInfo(),
        TPropertyList<TCustomVornPanelExtended>().Object(
            "Zoom", &TCustomVornPanelExtended::ZoomObject, &TCustomVornPanelExtended::ZoomObject));
    return info;
}

void TCustomVornPanelExtended::SetHorizOffset(int Value)
{
    SetOffsets(Value, FVertOffset);
}

void TCustomVornPanelExtended::SetVertOffset(int Value)
{
    SetOffsets(FHorizOffset, Value);
}

void TCustomVornPanelExtended::SetOffsets(int Horiz, int Vert)
{
    // Returning on equal offsets also stops an echo: an OnScroll handler that moves a scroll bar,
    // which sets the same offsets again, ends here.
    if (Horiz == FHorizOffset && Vert == FVertOffset)
        return;
    FHorizOffset = Horiz;
    FVertOffset = Vert;
    Invalidate();
    if (OnScroll)
        OnScroll(this);
}

TPoint TCustomVornPanelExtended::ClientToTree(int X, int Y) const
{
    // With offset 10 at 200 percent, client X 5 gives 10 + floor(2.5) = 12, and X -1 gives 10 +
    // floor(-0.5) = 9, where plain truncation would give 10.
    const int p = FZoom.Percent();
    if (p == 100)
        return TPoint{X + FHorizOffset, Y + FVertOffset};
    // floor, so a client pixel maps to the tree pixel it shows
    return TPoint{FHorizOffset + static_cast<int>(std::floor(X * 100.0 / p)),
                  FVertOffset + static_cast<int>(std::floor(Y * 100.0 / p))};
}

TPoint TCustomVornPanelExtended::TreeToClient(int X, int Y) const
{
    const int p = FZoom.Percent();
    if (p == 100)
        return TPoint{X - FHorizOffset, Y - FVertOffset};
    // Rounds to the nearest pixel instead of down: with offset 10 at 50 percent, tree X 17 gives
    // 3.5 and so 4.
    return TPoint{static_cast<int>(std::lrint((X - FHorizOffset) * (p / 100.0))),
                  static_cast<int>(std::lrint((Y - FVertOffset) * (p / 100.0)))};
}

TRect TCustomVornPanelExtended::VisibleTreeRect() const
{
    const int p = FZoom.Percent();
    // Rounded up so that a tree pixel shown only in part still counts: a width of 400 at 300
    // percent is 133.3, giving 134.
    const int w = static_cast<int>(std::ceil(Width() * 100.0 / p));
    const int h = static_cast<int>(std::ceil(Height() * 100.0 / p));
    return TRect{FHorizOffset, FVertOffset, FHorizOffset + w, FVertOffset + h};
}

} // namespace vorn
