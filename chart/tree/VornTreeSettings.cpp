// The tree diagram's settings: the default format of new nodes, the selection list, the page, the
// scroll bar and the expand boxes.
#include "chart/tree/VornTree.h"

#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinterInfo>
#include <QScreen>

#include <cmath>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace vorn {

// ---- TTreeDefaultFormat -----------------------------------------------------------------

TTreeDefaultFormat::TTreeDefaultFormat()
    : FConnection(std::make_unique<TTreeConnection>()),
      FNodeClass([] { return std::make_unique<TTreeNodeShape>(); }),
      FConnectionClass([] { return std::make_unique<TTreeConnection>(); }),
      FChildManager(std::make_unique<TTreeExplorerAlignChild>())
{
    FBrush.SetColor(clWhite);
    FFont.SetColor(clWindowText);
}

TTreeDefaultFormat::~TTreeDefaultFormat() = default;

void TTreeDefaultFormat::SetNodeClass(TTreeNodeShapeClass Value)
{
    // An empty value restores the standard class, so FNodeClass can be called without a test.
    FNodeClass = Value ? std::move(Value) : [] { return std::make_unique<TTreeNodeShape>(); };
}

void TTreeDefaultFormat::SetConnectionClass(TTreeConnectionClass Value)
{
    FConnectionClass =
        Value ? std::move(Value) : [] { return std::make_unique<TTreeConnection>(); };
}

void TTreeDefaultFormat::SetChildManager(std::unique_ptr<TTreeExplorerAlignChild> Value)
{
    // Takes ownership and destroys the previous manager. Null brings back the outline manager,
    // because Realign uses the manager without checking for one.
    FChildManager = Value ? std::move(Value) : std::make_unique<TTreeExplorerAlignChild>();
}

const TClassInfo& TTreeDefaultFormat::StaticClassInfo()
{
    static const TClassInfo info = [] {
        std::vector<TPropInfo> props;
        TPropInfo border;
        border.Name = "Border";
        border.Kind = TPropKind::Object;
        // Two accessors, for const and non-const objects. The casts are unchecked, so they must be
        // given a TTreeDefaultFormat.
        border.Object = [](TPersistent& o) -> TPersistent* {
            return &static_cast<TTreeDefaultFormat&>(o).FBorder;
        };
        border.ConstObject = [](const TPersistent& o) -> const TPersistent* {
            return &static_cast<const TTreeDefaultFormat&>(o).FBorder;
        };
        props.push_back(std::move(border));
        return TClassInfo("TTreeDefaultFormat", &TPersistent::StaticClassInfo(), std::move(props));
    }();
    return info;
}

// ---- TSelectedShapeList -----------------------------------------------------------------

void TSelectedShapeList::Clear()
{
    if (FTree) {
        // Inside a tree each node is deselected through the tree. The loop relies on that call
        // taking the node off FItems, and going from the back leaves the order of the rest alone.
        while (!FItems.empty())
            FTree->UnselectShape(FItems.back(), true);
    } else {
        FItems.clear();
    }
}

const TClassInfo& TSelectedShapeList::StaticClassInfo()
{
    static const TClassInfo info("TSelectedShapeList", &TPersistent::StaticClassInfo(),
                                 TPropertyList<TSelectedShapeList>().Boolean(
                                     "ScrollToView", &TSelectedShapeList::ScrollToView,
                                     &TSelectedShapeList::SetScrollToView, DefaultScrollToView));
    return info;
}

// ---- TTreePage --------------------------------------------------------------------------

void TTreePage::Resolve() const
{
    // Runs lazily from the getters and does its work once; a page with a fixed size never asks for
    // a printer.
    if (FResolved || !FUsePrinter)
        return;
    // Set before the lookup, so a failed one is not repeated on each read. The failures below turn
    // FUsePrinter off and leave width and height as they were.
    FResolved = true;
    // The default printer's page in its own pixels, converted to screen pixels.
    if (!QGuiApplication::instance()) {
        FUsePrinter = false;
        return;
    }
    const QPrinterInfo printer = QPrinterInfo::defaultPrinter();
    if (printer.isNull()) {
        FUsePrinter = false;
        return;
    }
    const QPageSize size = printer.defaultPageSize();
    const QList<int> resolutions = printer.supportedResolutions();
    // 300 dpi stands in when the printer lists no resolutions, as 96 does below when there is no
    // screen.
    const int printerDpi = resolutions.isEmpty() ? 300 : resolutions.front();
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double screenDpi = screen ? screen->logicalDotsPerInch() : 96.0;
    if (!size.isValid() || printerDpi <= 0 || screenDpi <= 0) {
        FUsePrinter = false;
        return;
    }
    const QSize px = size.sizePixels(printerDpi);
    // Keeps the physical size: 6000 printer pixels at 600 dpi are 10 inches, which makes 960
    // pixels on a 96 dpi screen.
    FWidth = static_cast<int>(std::nearbyint(px.width() * screenDpi / printerDpi));
    FHeight = static_cast<int>(std::nearbyint(px.height() * screenDpi / printerDpi));
}

int TTreePage::Width() const
{
    Resolve();
    return FWidth;
}

int TTreePage::Height() const
{
    Resolve();
    return FHeight;
}

bool TTreePage::UsePrinter() const
{
    // The lookup has to run first, since it clears the flag when no usable printer is found.
    Resolve();
    return FUsePrinter;
}

void TTreePage::Changed()
{
    if (OnChange)
        OnChange();
}

void TTreePage::SetWidth(int Value)
{
    // Checked before anything is touched, so a rejected value leaves the page unchanged.
    if (Value < 1)
        throw Exception(Format("Page width must be greater than zero, not %d", Value));
    // The order matters: resolving after the assignment would overwrite the new width, and after
    // FUsePrinter is cleared it would do nothing.
    Resolve(); // keeps the printer's height
    FWidth = Value;
    FUsePrinter = false;
    Changed();
}

void TTreePage::SetHeight(int Value)
{
    if (Value < 1)
        throw Exception(Format("Page height must be greater than zero, not %d", Value));
    // Same order as in SetWidth, here to keep the printer's width.
    Resolve();
    FHeight = Value;
    FUsePrinter = false;
    Changed();
}

void TTreePage::SetUsePrinter(bool Value)
{
    // Repeating false, or true on a page already taken from the printer, does nothing. True on a
    // page not yet resolved passes through and notifies.
    if (Value == FUsePrinter && (FResolved || !Value))
        return;
    FUsePrinter = Value;
    // Makes the next read ask the printer again. As a failed lookup has cleared FUsePrinter,
    // setting true afterwards gets past the test above and tries anew.
    FResolved = false;
    Changed();
}

const TClassInfo& TTreePage::StaticClassInfo()
{
    // Stored sizes pass through setters that clear UsePrinter; a stored true then sets it again,
    // and the next read takes the size from the printer.
    static const TClassInfo info(
        "TTreePage", &TPersistent::StaticClassInfo(),
        TPropertyList<TTreePage>()
            .Integer("Width", &TTreePage::Width, &TTreePage::SetWidth, std::nullopt)
            .Integer("Height", &TTreePage::Height, &TTreePage::SetHeight, std::nullopt)
            // Always stored and read last: the size setters turn it off.
            .Boolean("UsePrinter", &TTreePage::UsePrinter, &TTreePage::SetUsePrinter,
                     std::nullopt));
    return info;
}

// ---- TTreeScrollBar ---------------------------------------------------------------------

void TTreeScrollBar::Changed()
{
    if (OnChange)
        OnChange();
}

void TTreeScrollBar::SetAutomatic(bool Value)
{
    if (StoreChanged(FAutomatic, Value))
        Changed();
}

void TTreeScrollBar::SetMin(int Value)
{
    // The lowest vertical offset ClampOffsets allows. Automatic mode leaves it alone, as SetAuto
    // sets just the maximum and the visibility.
    if (StoreChanged(FMin, Value))
        Changed();
}

void TTreeScrollBar::SetMax(int Value)
{
    // The end of the scrolled range, not the highest offset: with Min 0, Max 500 and a view 200
    // high, offsets run from 0 to 300. While Automatic is on, Realign replaces this value.
    if (StoreChanged(FMax, Value))
        Changed();
}

void TTreeScrollBar::SetVisible(bool Value)
{
    // In automatic mode the request is dropped silently, because Realign decides by comparing the
    // content with the page.
    if (FAutomatic || FVisible == Value)
        return;
    FVisible = Value;
    Changed();
}

// Meant for Realign, which clamps the offsets itself right afterwards; OnChange is therefore not
// raised, unlike in the other setters.
void TTreeScrollBar::SetAuto(int Max, bool Visible)
{
    FMax = Max;
    FVisible = Visible;
}

const TClassInfo& TTreeScrollBar::StaticClassInfo()
{
    // Automatic comes first: a stored Visible only holds once Automatic is off.
    static const TClassInfo info(
        "TTreeScrollBar", &TPersistent::StaticClassInfo(),
        TPropertyList<TTreeScrollBar>()
            .Boolean("Automatic", &TTreeScrollBar::Automatic, &TTreeScrollBar::SetAutomatic,
                     DefaultAutomatic)
            .Integer("Min", &TTreeScrollBar::Min, &TTreeScrollBar::SetMin, DefaultMin)
            .Integer("Max", &TTreeScrollBar::Max, &TTreeScrollBar::SetMax, DefaultMax)
            .Boolean("Visible", &TTreeScrollBar::Visible, &TTreeScrollBar::SetVisible,
                     DefaultVisible));
    return info;
}

// ---- TTreeCrossBox ----------------------------------------------------------------------

void TTreeCrossBox::SetSize(int Value)
{
    // The size is the reach from the centre, not the full width: CrossBoxRect makes a box of 2 *
    // size + 1 pixels, 9 for size 4. A value out of range throws and the old one stays.
    if (Value < 1 || Value > MaxSize)
        throw Exception(Format("Cross box size must be between %d and %d", 1, MaxSize));
    if (!StoreChanged(FSize, Value))
        return;
    if (OnChange)
        OnChange();
}

void TTreeCrossBox::SetVisible(bool Value)
{
    // Hiding the boxes overrides even nodes set to scAlways, and RootLeft then puts automatically
    // placed roots back at the plain margin.
    if (!StoreChanged(FVisible, Value))
        return;
    if (OnChange)
        OnChange();
}

const TClassInfo& TTreeCrossBox::StaticClassInfo()
{
    // Size is written through SetSize, so the range check and its exception apply to values set by
    // property too.
    static const TClassInfo info(
        "TTreeCrossBox", &TPersistent::StaticClassInfo(),
        TPropertyList<TTreeCrossBox>()
            .Integer("Size", &TTreeCrossBox::Size, &TTreeCrossBox::SetSize, DefaultSize)
            .Boolean("Visible", &TTreeCrossBox::Visible, &TTreeCrossBox::SetVisible,
                     DefaultVisible));
    return info;
}

} // namespace vorn
