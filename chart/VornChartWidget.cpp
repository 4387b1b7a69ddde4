/*
 * Joins a Qt widget to a chart that lives elsewhere. Qt events are translated into the chart's own
 * button and shift flags and passed on through Guarded, while the chart answers through the
 * callbacks that Attach installs, which schedule a repaint or take the focus. Painting renders
 * into FImage only when the chart or the size has changed, and otherwise copies the stored
 * picture. FChart may become null at any time through TLink, so each handler tests it first.
 * Detach has to run before FChart is pointed at another chart.
 */
#include "chart/VornChartWidget.h"

#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include "chart/VornChart.h"
#include "platform/core/Classes.h"

namespace vorn {

// Hears the chart's removal so the widget never keeps a dangling chart.
class TVornChartWidget::TLink : public TComponent {
public:
    // The link has no component owner, because the widget holds it in a unique_ptr; the reference
    // back therefore stays valid for the link's whole life.
    explicit TLink(TVornChartWidget& Widget) : TComponent(nullptr), FWidget(Widget) {}
    void Notification(TComponent* AComponent, TOperation Operation) override
    {
        TComponent::Notification(AComponent, Operation);
        // Removals of other components are ignored, and the null test keeps a null component from
        // matching a widget without a chart.
        if (Operation == opRemove && AComponent && AComponent == FWidget.FChart) {
            // Only the pointer is dropped. Detach is not used here, since it would call back into
            // a chart that is being removed.
            FWidget.FChart = nullptr;
            FWidget.update();
        }
    }

private:
    TVornChartWidget& FWidget;
};

namespace {

// Shift with the left button held gives ssShift | ssLeft. Qt leaves the released button out of
// buttons(), so a plain left release yields no ssLeft and the button is known only from ButtonOf.
TShiftState ShiftOf(Qt::KeyboardModifiers Mods, Qt::MouseButtons Buttons)
{
    TShiftState s = 0;
    if (Mods & Qt::ShiftModifier)
        s |= ssShift;
    if (Mods & Qt::AltModifier)
        s |= ssAlt;
    if (Mods & Qt::ControlModifier)
        s |= ssCtrl;
    if (Buttons & Qt::LeftButton)
        s |= ssLeft;
    if (Buttons & Qt::RightButton)
        s |= ssRight;
    if (Buttons & Qt::MiddleButton)
        s |= ssMiddle;
    return s;
}

TMouseButton ButtonOf(Qt::MouseButton B)
{
    switch (B) {
    case Qt::RightButton:
        return mbRight;
    case Qt::MiddleButton:
        return mbMiddle;
    default:
        return mbLeft;
    }
}

} // namespace

TVornChartWidget::TVornChartWidget(QWidget* Parent)
    : QWidget(Parent), FLink(std::make_unique<TLink>(*this))
{
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, Qt sends moves only while a button is down, and the chart would not see
    // the pointer hover.
    setMouseTracking(true);
    // Qt no longer clears the background, so paintEvent has to cover the widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// The callbacks capture this widget, so a chart that outlives it must lose them here, while FLink
// still exists.
TVornChartWidget::~TVornChartWidget()
{
    Detach();
}

void TVornChartWidget::SetChart(TCustomAxisPanel* Value)
{
    if (Value == FChart)
        return;
    Detach();
    FChart = Value;
    Attach();
    update();
}

// The callbacks go in before SetBounds, so an invalidation raised by the new size already reaches
// the widget. Setting the size here spares a newly hosted chart the wait for a resize event.
void TVornChartWidget::Attach()
{
    if (!FChart)
        return;
    FChart->FreeNotification(FLink.get());
    FChart->OnInvalidate = [this] { update(); };
    FChart->RequestFocus = [this] { setFocus(Qt::OtherFocusReason); };
    FChart->SetBounds(width(), height());
}

void TVornChartWidget::Detach()
{
    if (!FChart)
        return;
    FChart->RemoveFreeNotification(FLink.get());
    FChart->OnInvalidate = nullptr;
    FChart->RequestFocus = nullptr;
    FChart = nullptr;
}

// Qt does not support exceptions passing through its event handlers, so they stop here. Only types
// derived from std::exception are caught.
template <class F> void TVornChartWidget::Guarded(F&& Call)
{
    try {
        Call();
    } catch (const std::exception& e) {
        if (OnException)
            OnException(e);
        else
            QMessageBox::critical(this, QString(), QString::fromStdString(e.what()));
    }
}

void TVornChartWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!FChart) {
        painter.fillRect(rect(), palette().window());
        return;
    }
    Guarded([&] {
        // If Render throws, the assignment never happens and the previous picture is drawn again
        // below.
        if (FImage.size() != size() || FChart->NeedsRepaint())
            FImage = FChart->Render(width(), height());
    });
    painter.drawImage(0, 0, FImage);
}

void TVornChartWidget::resizeEvent(QResizeEvent*)
{
    if (FChart)
        FChart->SetBounds(width(), height());
}

void TVornChartWidget::mousePressEvent(QMouseEvent* Event)
{
    if (!FChart)
        return;
    // Positions are fractional and toPoint rounds to the nearest pixel: 10.6 becomes 11.
    const QPoint p = Event->position().toPoint();
    Guarded([&] {
        FChart->MouseDown(ButtonOf(Event->button()), ShiftOf(Event->modifiers(), Event->buttons()),
                          p.x(), p.y());
    });
}

void TVornChartWidget::mouseReleaseEvent(QMouseEvent* Event)
{
    if (!FChart)
        return;
    const QPoint p = Event->position().toPoint();
    Guarded([&] {
        FChart->MouseUp(ButtonOf(Event->button()), ShiftOf(Event->modifiers(), Event->buttons()),
                        p.x(), p.y());
    });
}

void TVornChartWidget::mouseMoveEvent(QMouseEvent* Event)
{
    if (!FChart)
        return;
    const QPoint p = Event->position().toPoint();
    Guarded(
        [&] { FChart->MouseMove(ShiftOf(Event->modifiers(), Event->buttons()), p.x(), p.y()); });
}

// Qt delivers the second press of a double click here instead of to mousePressEvent, and ssDouble
// marks it for the chart.
void TVornChartWidget::mouseDoubleClickEvent(QMouseEvent* Event)
{
    if (!FChart)
        return;
    const QPoint p = Event->position().toPoint();
    Guarded([&] {
        FChart->DoubleClick(ButtonOf(Event->button()),
                            ShiftOf(Event->modifiers(), Event->buttons()) | ssDouble, p.x(), p.y());
    });
}

void TVornChartWidget::wheelEvent(QWheelEvent* Event)
{
    if (!FChart) {
        Event->ignore();
        return;
    }
    const QPoint p = Event->position().toPoint();
    // Stays false when the chart declines the wheel or throws; the event is then ignored and Qt
    // offers it to the parent, such as a scroll area.
    bool handled = false;
    Guarded([&] {
        handled = FChart->MouseWheel(ShiftOf(Event->modifiers(), Event->buttons()),
                                     Event->angleDelta().y(), p.x(), p.y());
    });
    Event->setAccepted(handled);
}

void TVornChartWidget::keyPressEvent(QKeyEvent* Event)
{
    if (!FChart) {
        QWidget::keyPressEvent(Event);
        return;
    }
    // Key events carry no mouse buttons, so the shift state holds modifiers only.
    Guarded([&] { FChart->KeyDown(Event->key(), ShiftOf(Event->modifiers(), Qt::NoButton)); });
}

void TVornChartWidget::focusInEvent(QFocusEvent* Event)
{
    QWidget::focusInEvent(Event);
    if (FChart)
        Guarded([&] { FChart->FocusChanged(true); });
}

void TVornChartWidget::focusOutEvent(QFocusEvent* Event)
{
    QWidget::focusOutEvent(Event);
    if (FChart)
        Guarded([&] { FChart->FocusChanged(false); });
}

// With no button held, moves stop once the pointer is outside, so the chart has to be told
// separately.
void TVornChartWidget::leaveEvent(QEvent* Event)
{
    QWidget::leaveEvent(Event);
    if (FChart)
        Guarded([&] { FChart->MouseLeave(); });
}

} // namespace vorn
