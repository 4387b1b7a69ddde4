// A thin widget host for a chart: it owns no part of the chart, forwards mouse, wheel, key,
// focus and resize events to it, repaints when the chart is invalidated and blits what the
// chart painted.
#pragma once

#include <QImage>
#include <QWidget>

#include <exception>
#include <functional>
#include <memory>

namespace vorn {

class TCustomAxisPanel;

class TVornChartWidget : public QWidget {
public:
    explicit TVornChartWidget(QWidget* Parent = nullptr);
    ~TVornChartWidget() override;

    // The hosted chart (not owned; null to detach). A chart destroyed first detaches itself
    // through its free notification.
    TCustomAxisPanel* Chart() const { return FChart; }
    void SetChart(TCustomAxisPanel* Value);

    // What the chart painted last.
    const QImage& Image() const { return FImage; }

    // An exception that leaves one of the chart's handlers during an event or a paint; the
    // default shows its message in a message box, and the program goes on.
    std::function<void(const std::exception&)> OnException;

    QSize sizeHint() const override { return QSize(400, 250); }

protected:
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
    template <class F> void Guarded(F&& Call);

    TCustomAxisPanel* FChart = nullptr;
    std::unique_ptr<TLink> FLink; // receives the chart's free notification
    QImage FImage;
};

} // namespace vorn
