// The thin widget host shared by the chart and the tree diagram: it owns no part of the panel,
// forwards mouse, wheel, key, focus and resize events to it, repaints when the panel is
// invalidated and blits what the panel painted.
#pragma once

#include <QImage>
#include <QWidget>

#include <exception>
#include <functional>
#include <memory>

#include "platform/widgets/VornControls.h"

namespace vorn {

class TCustomVornPanel;

class TVornPanelWidget : public QWidget {
public:
    explicit TVornPanelWidget(QWidget* Parent = nullptr);
    ~TVornPanelWidget() override;

    // The hosted panel, or null. A panel destroyed first detaches itself through its free
    // notification.
    TCustomVornPanel* Panel() const { return FPanel; }
    // What the panel painted last.
    const QImage& Image() const { return FImage; }

    // An exception that leaves one of the panel's handlers during an event or a paint; the
    // default shows its message like every control handler's (ShowException), and the program
    // goes on.
    std::function<void(const std::exception&)> OnException;

protected:
    void SetPanel(TCustomVornPanel* Value);
    // After the host's links are set on a new panel, and before they are taken off it. The base
    // destructor cannot reach a derived Detaching: a host that overrides it lets go of its
    // panel (SetPanel(nullptr)) in its own destructor.
    virtual void Attached() {}
    virtual void Detaching() {}
    // Gives the panel its client size (the whole widget unless a derived host takes a part).
    virtual void LayoutClient();
    // Brings Image up to date with the panel.
    virtual void PaintPanel(QImage& Image);
    template <class F> void Guarded(F&& Call);

    void paintEvent(QPaintEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseDoubleClickEvent(QMouseEvent* Event) override;
    void wheelEvent(QWheelEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void focusInEvent(QFocusEvent* Event) override;
    void focusOutEvent(QFocusEvent* Event) override;
    void leaveEvent(QEvent* Event) override;

private:
    class TLink;

    void Attach();
    void Detach();

    TCustomVornPanel* FPanel = nullptr;
    std::unique_ptr<TLink> FLink; // receives the panel's free notification
    QImage FImage;
};

template <class F> void TVornPanelWidget::Guarded(F&& Call)
{
    try {
        Call();
    } catch (const std::exception& E) {
        if (OnException)
            OnException(E);
        else
            ShowException(this, E);
    } catch (...) {
        // Nothing may leave a Qt event handler.
        ShowCurrentException(this);
    }
}

} // namespace vorn
