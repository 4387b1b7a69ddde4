// A thin widget host for a tree diagram (see TVornPanelWidget) that also keeps a vertical
// scroll bar in step with the tree's VertScrollBar settings and view offset.
#pragma once

#include "chart/widgets/VornPanelWidget.h"

class QScrollBar;

namespace vorn {

class TCustomTree;

class TVornTreeWidget : public TVornPanelWidget {
    Q_OBJECT
public:
    explicit TVornTreeWidget(QWidget* Parent = nullptr);
    // Lets go of the tree while Detaching is still this class's own.
    ~TVornTreeWidget() override;

    // The hosted tree (not owned; null to detach).
    TCustomTree* Tree() const;
    void SetTree(TCustomTree* Value);

    QScrollBar* VertScrollBar() const { return FScrollBar; }

    QSize sizeHint() const override { return QSize(261, 300); }

protected:
    void Attached() override;
    void Detaching() override;
    void LayoutClient() override;
    void PaintPanel(QImage& Image) override;

private:
    // Scroll bar range, page, visibility and value from the tree.
    void SyncScrollBar();

    QScrollBar* FScrollBar = nullptr; // a child widget: Qt frees it
    bool FSyncing = false;
};

} // namespace vorn
