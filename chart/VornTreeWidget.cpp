/*
 * Hosts a tree it does not own beside a real Qt scroll bar. Input goes to the tree through
 * Guarded, and the tree calls back to request a repaint, the focus or a scroll bar update. The
 * scroll offset flows both ways: moving the bar sets the tree's offset, and SyncScrollBar copies
 * the tree's state to the bar, with FSyncing breaking the loop between them. LayoutClient divides
 * the width between tree and bar, so it must precede any use of the visible height. Each paint
 * realigns the tree, syncs the bar and redraws the whole image.
 */
#include "chart/VornTreeWidget.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>

#include <algorithm>

#include "chart/VornTree.h"
#include "platform/core/Classes.h"

namespace vorn {

namespace {

// Returns false for buttons beyond these three and leaves Result unset, so callers must test the
// return value before they use it.
bool ToButton(Qt::MouseButton Button, TMouseButton& Result)
{
    switch (Button) {
    case Qt::LeftButton:
        Result = mbLeft;
        return true;
    case Qt::RightButton:
        Result = mbRight;
        return true;
    case Qt::MiddleButton:
        Result = mbMiddle;
        return true;
    default:
        return false;
    }
}

// Key events have no button state and rely on the default.
TShiftState ToShift(Qt::KeyboardModifiers Modifiers, Qt::MouseButtons Buttons = Qt::NoButton)
{
    TShiftState s = 0;
    if (Modifiers & Qt::ShiftModifier)
        s |= ssShift;
    if (Modifiers & Qt::ControlModifier)
        s |= ssCtrl;
    if (Modifiers & Qt::AltModifier)
        s |= ssAlt;
    if (Buttons & Qt::LeftButton)
        s |= ssLeft;
    if (Buttons & Qt::RightButton)
        s |= ssRight;
    if (Buttons & Qt::MiddleButton)
        s |= ssMiddle;
    return s;
}

} // namespace

// Hears of the hosted tree's destruction.
class TVornTreeWidget::TLink : public TComponent {
public:
    explicit TLink(TVornTreeWidget& Host) : TComponent(nullptr), FHost(Host) {}
    void Notification(TComponent* AComponent, TOperation Operation) override
    {
        TComponent::Notification(AComponent, Operation);
        // No null test is needed: with no tree hosted, a null component would only set null to
        // null.
        if (Operation == opRemove && AComponent == FHost.FTree)
            FHost.FTree = nullptr;
    }

private:
    TVornTreeWidget& FHost;
};

TVornTreeWidget::TVornTreeWidget(QWidget* Parent)
    : QWidget(Parent), FLink(std::make_unique<TLink>(*this)),
      FScrollBar(new QScrollBar(Qt::Vertical, this))
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Moves therefore arrive only while a button is held, that is, during a drag.
    setMouseTracking(false);
    FScrollBar->hide();
    connect(FScrollBar, &QScrollBar::valueChanged, this, [this](int Value) {
        // Changing the bar's range or value in SyncScrollBar also fires this signal. If the range
        // shrinks to 0 … 100 while the bar stands at 300, Qt clamps it and reports 100, which
        // would overwrite the tree's offset before it was read.
        if (FSyncing || !FTree)
            return;
        Guarded([&] { FTree->SetVertOffset(Value); });
    });
}

TVornTreeWidget::~TVornTreeWidget()
{
    Detach();
}

void TVornTreeWidget::SetTree(TCustomTree* Value)
{
    if (Value == FTree)
        return;
    Detach();
    FTree = Value;
    Attach();
}

// The callbacks are installed before LayoutClient, so what the new bounds trigger is already
// heard.
void TVornTreeWidget::Attach()
{
    if (!FTree)
        return;
    FTree->FreeNotification(FLink.get());
    FTree->OnInvalidate = [this] { update(); };
    FTree->RequestFocus = [this] { setFocus(Qt::MouseFocusReason); };
    FTree->OnScroll = [this](TCustomVornPanelExtended*) { SyncScrollBar(); };
    // The widget may have had the focus before the tree arrived, and no focus event would then
    // follow to tell the tree.
    FTree->FocusChanged(hasFocus());
    LayoutClient();
    update();
}

// Does nothing once TLink has cleared the pointer, so a tree destroyed first is not touched again.
void TVornTreeWidget::Detach()
{
    if (!FTree)
        return;
    FTree->RemoveFreeNotification(FLink.get());
    FTree->OnInvalidate = nullptr;
    FTree->RequestFocus = nullptr;
    FTree->OnScroll = nullptr;
    FTree = nullptr;
}

// A call that yields a result writes it to a captured local, which keeps its initial value if the
// call throws; wheelEvent relies on this.
template <class F> void TVornTreeWidget::Guarded(F&& Call)
{
    try {
        Call();
    } catch (const std::exception& E) {
        if (OnException)
            OnException(E);
        else
            QMessageBox::critical(window(), QString(), QString::fromUtf8(E.what()));
    }
}

// With a widget 261 wide and a bar of 16, the tree gets 245 and the bar starts at x = 245; with
// the bar hidden, the tree gets all 261. The lower limit of 0 covers a widget narrower than its
// bar.
void TVornTreeWidget::LayoutClient()
{
    const bool bar = FTree && FTree->VertScrollBar().Visible();
    const int barWidth = bar ? style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this) : 0;
    const int clientWidth = std::max(0, width() - barWidth);
    FScrollBar->setGeometry(clientWidth, 0, barWidth, height());
    FScrollBar->setVisible(bar);
    if (FTree)
        FTree->SetBounds(clientWidth, height());
}

void TVornTreeWidget::SyncScrollBar()
{
    if (!FTree)
        return;
    const TTreeScrollBar& s = FTree->VertScrollBar();
    // isVisibleTo ignores whether the widget itself is on screen. Plain isVisible is false before
    // the first show and would force a new layout on each call.
    if (s.Visible() != FScrollBar->isVisibleTo(this))
        LayoutClient();
    // Read after LayoutClient, which may just have changed the tree's bounds.
    const int page = std::max(1, FTree->VisibleTreeRect().Height());
    FSyncing = true;
    // Qt's maximum is the last position of the top edge, not the end of the content: Min 0, Max
    // 1000 and a page of 300 give 0 … 700. When the page exceeds the content, the outer max keeps
    // the range empty at Min.
    FScrollBar->setRange(s.Min(), std::max(s.Min(), s.Max() - page));
    FScrollBar->setPageStep(page);
    FScrollBar->setSingleStep(16);
    // Set after the range, because Qt clamps a value to the range in force.
    FScrollBar->setValue(FTree->VertOffset());
    FSyncing = false;
}

void TVornTreeWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!FTree) {
        painter.fillRect(rect(), palette().base());
        return;
    }
    Guarded([&] {
        // Order matters: realigning can change the scroll settings, and syncing can then change
        // the tree's width, so the image size is read only after both.
        FTree->Realign();
        SyncScrollBar();
        // A QImage with a zero side is null and cannot be painted on, hence at least one pixel
        // each way.
        const QSize size(std::max(1, FTree->Width()), std::max(1, FTree->Height()));
        if (FImage.size() != size)
            FImage = QImage(size, QImage::Format_RGB32);
        // QImage also comes back null when its memory cannot be allocated; painting is then
        // skipped.
        if (!FImage.isNull()) {
            // The image is reused between paints and a new one starts uninitialised, so old pixels
            // must be cleared first.
            FImage.fill(Qt::white);
            FTree->PaintTo(FImage);
        }
    });
    painter.drawImage(0, 0, FImage);
}

void TVornTreeWidget::resizeEvent(QResizeEvent* Event)
{
    QWidget::resizeEvent(Event);
    Guarded([&] {
        // The bar's page depends on the new height, so the layout comes before the sync.
        LayoutClient();
        SyncScrollBar();
    });
}

void TVornTreeWidget::mousePressEvent(QMouseEvent* Event)
{
    TMouseButton b;
    // With no tree or an unknown button, QWidget's handler ignores the event and Qt passes it to
    // the parent.
    if (!FTree || !ToButton(Event->button(), b))
        return QWidget::mousePressEvent(Event);
    const QPoint p = Event->position().toPoint();
    Guarded(
        [&] { FTree->MouseDown(b, ToShift(Event->modifiers(), Event->buttons()), p.x(), p.y()); });
    Event->accept();
}

void TVornTreeWidget::mouseReleaseEvent(QMouseEvent* Event)
{
    TMouseButton b;
    if (!FTree || !ToButton(Event->button(), b))
        return QWidget::mouseReleaseEvent(Event);
    const QPoint p = Event->position().toPoint();
    Guarded(
        [&] { FTree->MouseUp(b, ToShift(Event->modifiers(), Event->buttons()), p.x(), p.y()); });
    Event->accept();
}

void TVornTreeWidget::mouseMoveEvent(QMouseEvent* Event)
{
    if (!FTree)
        return QWidget::mouseMoveEvent(Event);
    const QPoint p = Event->position().toPoint();
    Guarded([&] { FTree->MouseMove(ToShift(Event->modifiers(), Event->buttons()), p.x(), p.y()); });
    Event->accept();
}

void TVornTreeWidget::mouseDoubleClickEvent(QMouseEvent* Event)
{
    TMouseButton b;
    if (!FTree || !ToButton(Event->button(), b))
        return QWidget::mouseDoubleClickEvent(Event);
    const QPoint p = Event->position().toPoint();
    // The second press of a double click is a press too, as on the desktop platform: the
    // double-click event first, then the press with ssDouble.
    const TShiftState shift = ToShift(Event->modifiers(), Event->buttons()) | ssDouble;
    Guarded([&] {
        // The double-click handler may destroy the tree or host another. The press follows only if
        // the same tree is still here, and the comparison itself does not touch the old one.
        TCustomTree* tree = FTree;
        tree->DoubleClick(b, shift, p.x(), p.y());
        if (FTree == tree)
            tree->MouseDown(b, shift, p.x(), p.y());
    });
    Event->accept();
}

void TVornTreeWidget::wheelEvent(QWheelEvent* Event)
{
    if (!FTree)
        return QWidget::wheelEvent(Event);
    const QPoint p = Event->position().toPoint();
    bool handled = false;
    Guarded([&] {
        handled = FTree->MouseWheel(ToShift(Event->modifiers(), Event->buttons()),
                                    Event->angleDelta().y(), p.x(), p.y());
    });
    if (handled)
        Event->accept();
    else
        QWidget::wheelEvent(Event);
}

void TVornTreeWidget::keyPressEvent(QKeyEvent* Event)
{
    if (!FTree)
        return QWidget::keyPressEvent(Event);
    Guarded([&] { FTree->KeyDown(Event->key(), ToShift(Event->modifiers())); });
}

void TVornTreeWidget::focusInEvent(QFocusEvent* Event)
{
    QWidget::focusInEvent(Event);
    if (FTree)
        Guarded([&] { FTree->FocusChanged(true); });
    // Repaints even if the tree's handler threw or asked for nothing, so a focus change always
    // schedules a redraw.
    update();
}

void TVornTreeWidget::focusOutEvent(QFocusEvent* Event)
{
    QWidget::focusOutEvent(Event);
    if (FTree)
        Guarded([&] { FTree->FocusChanged(false); });
    update();
}

void TVornTreeWidget::leaveEvent(QEvent* Event)
{
    QWidget::leaveEvent(Event);
    if (FTree)
        Guarded([&] { FTree->MouseLeave(); });
}

} // namespace vorn
