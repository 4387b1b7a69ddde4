// A thin widget host for a tree diagram: it owns no part of the tree, forwards mouse, wheel,
// focus and resize events to it, keeps a vertical scroll bar in step with the tree's
// VertScrollBar settings and view offset, and blits what the tree painted.
#pragma once

#include <QImage>
#include <QWidget>

#include <exception>
#include <functional>
#include <memory>

#include "platform/graphics/Types.h"

class QScrollBar;

namespace vorn {

class TCustomTree;

class TVornTreeWidget : public QWidget {
    Q_OBJECT
public:
    explicit TVornTreeWidget(QWidget* Parent = nullptr);
    ~TVornTreeWidget() override;

    // The hosted tree (not owned; null to detach). A tree that is destroyed first detaches
    // itself through its free notification.
    TCustomTree* Tree() const { return FTree; }
    void SetTree(TCustomTree* Value);

    QScrollBar* VertScrollBar() const { return FScrollBar; }
    // What the tree painted last.
    const QImage& Image() const { return FImage; }

    // An exception that leaves one of the tree's handlers during an event; the default shows
    // its message in a message box, and the program goes on.
    std::function<void(const std::exception&)> OnException;

    QSize sizeHint() const override { return QSize(261, 300); }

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
    // Scroll bar range, page, visibility and value from the tree; lays out the client area.
    void SyncScrollBar();
    void LayoutClient();
    template <class F> void Guarded(F&& Call);

    TCustomTree* FTree = nullptr;
    std::unique_ptr<TLink> FLink;     // receives the tree's free notification
    QScrollBar* FScrollBar = nullptr; // a child widget: Qt frees it
    QImage FImage;
    bool FSyncing = false;
};

} // namespace vorn
