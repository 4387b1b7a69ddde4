/*
 * Connects a panel that is not itself a widget to Qt: events are translated into the panel's own
 * button and shift values and passed on, and the panel's requests for a repaint or the focus come
 * back through two handlers set in Attach. Painting renders into a kept image and draws that
 * image, so a repaint with nothing changed costs only the copy. Calls into the panel from event
 * handlers go through Guarded, which keeps exceptions out of Qt's event loop. Each handler checks
 * for a panel first, as there may be none.
 */
#include "chart/widgets/VornPanelWidget.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include "chart/panel/VornPanel.h"
#include "platform/core/Classes.h"

namespace vorn {

// Hears the panel's removal so the host never keeps a dangling panel.
class TVornPanelWidget::TLink : public TComponent {
public:
    explicit TLink(TVornPanelWidget& Host) : TComponent(nullptr), FHost(Host) {}
    void Notification(TComponent* AComponent, TOperation Operation) override
    {
        TComponent::Notification(AComponent, Operation);
        if (Operation == opRemove && AComponent && AComponent == FHost.FPanel) {
            // Only the pointer is dropped: the panel is going, so its handlers are left alone and
            // Detaching is not called. The update then paints the empty background.
            FHost.FPanel = nullptr;
            FHost.update();
        }
    }

private:
    TVornPanelWidget& FHost;
};

namespace {

// Answers false for a button the panel has no value for, such as a side button, and leaves Result
// unset; callers must not read it then.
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

// Key events carry no mouse buttons, so keyPressEvent leaves the second argument out.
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

TVornPanelWidget::TVornPanelWidget(QWidget* Parent)
    : QWidget(Parent), FLink(std::make_unique<TLink>(*this))
{
    setFocusPolicy(Qt::StrongFocus);
    // Qt no longer clears the background, so paintEvent has to cover the whole widget, with a
    // panel or without.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

TVornPanelWidget::~TVornPanelWidget()
{
    // Runs while FLink still exists, and takes the handlers that hold this widget off a panel that
    // outlives it.
    Detach();
}

void TVornPanelWidget::SetPanel(TCustomVornPanel* Value)
{
    if (Value == FPanel)
        return;
    Detach();
    FPanel = Value;
    Attach();
    update();
}

void TVornPanelWidget::Attach()
{
    if (!FPanel)
        return;
    // The link and the handlers are set before Attached and LayoutClient, so an invalidation that
    // either causes already reaches the widget.
    FPanel->FreeNotification(FLink.get());
    FPanel->OnInvalidate = [this] { update(); };
    FPanel->RequestFocus = [this] { setFocus(Qt::MouseFocusReason); };
    // A widget that already has the focus gets no new focus event, so the panel is told the
    // present state here.
    FPanel->FocusChanged(hasFocus());
    Attached();
    LayoutClient();
}

void TVornPanelWidget::Detach()
{
    if (!FPanel)
        return;
    // Called first, while FPanel and the links are still in place for a derived host to use.
    Detaching();
    FPanel->RemoveFreeNotification(FLink.get());
    FPanel->OnInvalidate = nullptr;
    FPanel->RequestFocus = nullptr;
    FPanel = nullptr;
}

void TVornPanelWidget::LayoutClient()
{
    if (FPanel)
        FPanel->SetBounds(width(), height());
}

void TVornPanelWidget::PaintPanel(QImage& Image)
{
    // Needs a panel; paintEvent checks for one. The kept image is used again unless the size
    // differs or the panel asks for a repaint.
    if (Image.size() != size() || FPanel->NeedsRepaint())
        Image = FPanel->Render(width(), height());
}

void TVornPanelWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!FPanel) {
        painter.fillRect(rect(), palette().base());
        return;
    }
    // If Render throws, FImage is not assigned, and the picture from the last successful paint is
    // drawn.
    Guarded([&] { PaintPanel(FImage); });
    painter.drawImage(0, 0, FImage);
}

void TVornPanelWidget::resizeEvent(QResizeEvent* Event)
{
    QWidget::resizeEvent(Event);
    // Resizes also come with no panel set; LayoutClient then does nothing.
    Guarded([&] { LayoutClient(); });
}

void TVornPanelWidget::mousePressEvent(QMouseEvent* Event)
{
    TMouseButton b;
    // Without a panel, or for a button it does not know, the event takes Qt's usual way. The
    // release and the double click do the same.
    if (!FPanel || !ToButton(Event->button(), b))
        return QWidget::mousePressEvent(Event);
    const QPoint p = Event->position().toPoint();
    Guarded(
        [&] { FPanel->MouseDown(b, ToShift(Event->modifiers(), Event->buttons()), p.x(), p.y()); });
    Event->accept();
}

void TVornPanelWidget::mouseReleaseEvent(QMouseEvent* Event)
{
    TMouseButton b;
    if (!FPanel || !ToButton(Event->button(), b))
        return QWidget::mouseReleaseEvent(Event);
    const QPoint p = Event->position().toPoint();
    Guarded(
        [&] { FPanel->MouseUp(b, ToShift(Event->modifiers(), Event->buttons()), p.x(), p.y()); });
    Event->accept();
}

void TVornPanelWidget::mouseMoveEvent(QMouseEvent* Event)
{
    if (!FPanel)
        return QWidget::mouseMoveEvent(Event);
    const QPoint p = Event->position().toPoint();
    Guarded(
        [&] { FPanel->MouseMove(ToShift(Event->modifiers(), Event->buttons()), p.x(), p.y()); });
    Event->accept();
}

void TVornPanelWidget::mouseDoubleClickEvent(QMouseEvent* Event)
{
    TMouseButton b;
    if (!FPanel || !ToButton(Event->button(), b))
        return QWidget::mouseDoubleClickEvent(Event);
    const QPoint p = Event->position().toPoint();
    // The second press of a double click is a press too, as on the desktop platform: the
    // double-click event first, then the press with ssDouble.
    const TShiftState shift = ToShift(Event->modifiers(), Event->buttons()) | ssDouble;
    Guarded([&] {
        // A double-click handler may take the panel off this widget or put another in its place.
        // The press follows only if the same panel is still hosted.
        TCustomVornPanel* panel = FPanel;
        panel->DoubleClick(b, shift, p.x(), p.y());
        if (FPanel == panel)
            panel->MouseDown(b, shift, p.x(), p.y());
    });
    Event->accept();
}

void TVornPanelWidget::wheelEvent(QWheelEvent* Event)
{
    if (!FPanel)
        return QWidget::wheelEvent(Event);
    const QPoint p = Event->position().toPoint();
    // Stays false when the panel throws, so the event then goes to the base class as an unused
    // one.
    bool handled = false;
    Guarded([&] {
        handled = FPanel->MouseWheel(ToShift(Event->modifiers(), Event->buttons()),
                                     Event->angleDelta().y(), p.x(), p.y());
    });
    if (handled)
        Event->accept();
    else
        QWidget::wheelEvent(Event);
}

void TVornPanelWidget::keyPressEvent(QKeyEvent* Event)
{
    if (!FPanel)
        return QWidget::keyPressEvent(Event);
    // The base class is not called, so the event stays accepted and the key does not travel on to
    // the parent widget.
    Guarded([&] { FPanel->KeyDown(Event->key(), ToShift(Event->modifiers())); });
}

void TVornPanelWidget::focusInEvent(QFocusEvent* Event)
{
    QWidget::focusInEvent(Event);
    if (FPanel)
        Guarded([&] { FPanel->FocusChanged(true); });
    // Repaints with or without a panel, since the focus may show in the picture.
    update();
}

void TVornPanelWidget::focusOutEvent(QFocusEvent* Event)
{
    QWidget::focusOutEvent(Event);
    if (FPanel)
        Guarded([&] { FPanel->FocusChanged(false); });
    update();
}

void TVornPanelWidget::leaveEvent(QEvent* Event)
{
    QWidget::leaveEvent(Event);
    if (FPanel)
        Guarded([&] { FPanel->MouseLeave(); });
}

} // namespace vorn
