// The extended panel: the zoom settings and the view offsets that scroll a diagram inside the
// panel's client area. Positions inside the diagram ("tree pixels") map to client pixels by
//   client = (tree - offset) × Percent / 100,
// so the offsets are in tree pixels and stay meaningful at any zoom.
#pragma once

#include <functional>

#include "chart/panel/VornPanel.h"
#include "platform/core/Classes.h"
#include "platform/graphics/Types.h"

namespace vorn {

extern const TEnumInfo PanelMouseButtonInfo; // mbLeft, mbRight, mbMiddle

// Rubber-band zoom: dragging a rectangle with MouseButton zooms onto it; dragging up and to
// the left undoes the zoom.
class TVornZoom : public TPersistent {
public:
    static constexpr bool DefaultAllow = true;
    static constexpr TMouseButton DefaultMouseButton = mbLeft;
    static constexpr int DefaultPercent = 100;

    bool Allow() const { return FAllow; }
    void SetAllow(bool Value);
    TMouseButton MouseButton() const { return FMouseButton; }
    void SetMouseButton(TMouseButton Value);
    // Scale of the drawing in percent (100: one tree pixel per client pixel). Values below
    // MinPercent or above MaxPercent raise an Exception and keep the current one.
    int Percent() const { return FPercent; }
    void SetPercent(int Value);
    static constexpr int MinPercent = 1;
    static constexpr int MaxPercent = 10000;

    void Assign(const TPersistent& Source) override;
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
    static const TClassInfo& StaticClassInfo();

    std::function<void()> OnChange; // the panel repaints

private:
    void Changed();

    bool FAllow = DefaultAllow;
    TMouseButton FMouseButton = DefaultMouseButton;
    int FPercent = DefaultPercent;
};

class TCustomVornPanelExtended : public TCustomVornPanel {
public:
    explicit TCustomVornPanelExtended(TComponent* AOwner);
    ~TCustomVornPanelExtended() override;

    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
    static const TClassInfo& StaticClassInfo();

    TVornZoom& Zoom() { return FZoom; }
    const TVornZoom& Zoom() const { return FZoom; }

    // View offsets in tree pixels; changing one repaints and fires OnScroll.
    int HorizOffset() const { return FHorizOffset; }
    void SetHorizOffset(int Value);
    int VertOffset() const { return FVertOffset; }
    void SetVertOffset(int Value);
    // Both at once, with one repaint and one OnScroll.
    void SetOffsets(int Horiz, int Vert);
    std::function<void(TCustomVornPanelExtended*)> OnScroll; // a host moves its scroll bars

    // Client pixels ↔ tree pixels under the current offsets and zoom.
    TPoint ClientToTree(int X, int Y) const;
    TPoint TreeToClient(int X, int Y) const;
    // The part of the diagram the client area shows, in tree pixels.
    TRect VisibleTreeRect() const;

private:
    // The stream's view of Zoom.
    const TVornZoom* ZoomObject() const { return &FZoom; }
    TVornZoom* ZoomObject() { return &FZoom; }

    TVornZoom FZoom;
    int FHorizOffset = 0;
    int FVertOffset = 0;
};

} // namespace vorn
