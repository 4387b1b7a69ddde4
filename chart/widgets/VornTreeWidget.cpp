/*
 * Hosts a tree diagram beside a vertical scroll bar and keeps the two in step. Moving the bar sets
 * the tree's offset, and the tree's OnScroll leads back to SyncScrollBar, which copies range, page
 * and offset to the bar. FSyncing is set during that copy so that the bar's own signal does not
 * write to the tree again. Layout and painting also go through SyncScrollBar.
 */
#include "chart/widgets/VornTreeWidget.h"

#include <QScrollBar>
#include <QStyle>

#include <algorithm>

#include "chart/tree/VornTree.h"

namespace vorn {

TVornTreeWidget::TVornTreeWidget(QWidget* Parent)
    : TVornPanelWidget(Parent), FScrollBar(new QScrollBar(Qt::Vertical, this))
{
    FScrollBar->hide();
    connect(FScrollBar, &QScrollBar::valueChanged, this, [this](int Value) {
        if (FSyncing || !Tree())
            return;
        Guarded([&] { Tree()->SetVertOffset(Value); });
    });
}

TVornTreeWidget::~TVornTreeWidget()
{
    SetTree(nullptr);
}

TCustomTree* TVornTreeWidget::Tree() const
{
    // The cast relies on SetTree being the way a panel gets into this host.
    return static_cast<TCustomTree*>(Panel());
}

void TVornTreeWidget::SetTree(TCustomTree* Value)
{
    SetPanel(Value);
}

void TVornTreeWidget::Attached()
{
    Tree()->OnScroll = [this](TCustomVornPanelExtended*) { SyncScrollBar(); };
}

void TVornTreeWidget::Detaching()
{
    Tree()->OnScroll = nullptr;
}

void TVornTreeWidget::LayoutClient()
{
    TCustomTree* tree = Tree();
    const bool bar = tree && tree->VertScrollBar().Visible();
    const int barWidth = bar ? style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this) : 0;
    const int clientWidth = std::max(0, width() - barWidth);
    FScrollBar->setGeometry(clientWidth, 0, barWidth, height());
    FScrollBar->setVisible(bar);
    if (tree) {
        tree->SetBounds(clientWidth, height());
        SyncScrollBar();
    }
}

void TVornTreeWidget::SyncScrollBar()
{
    TCustomTree* tree = Tree();
    if (!tree)
        return;
    const TTreeScrollBar& s = tree->VertScrollBar();
    // LayoutClient calls back here, but sets the bar's visibility first, so the second pass finds
    // no difference. isVisibleTo ignores whether the host itself is shown; isVisible would keep
    // differing in a hidden host.
    if (s.Visible() != FScrollBar->isVisibleTo(this))
        LayoutClient();
    const int page = std::max(1, tree->VisibleTreeRect().Height());
    FSyncing = true;
    // With a scroll maximum of 1000 and a page of 300 the bar ends at 700.
    FScrollBar->setRange(s.Min(), std::max(s.Min(), tree->VertScrollMax() - page));
    FScrollBar->setPageStep(page);
    FScrollBar->setSingleStep(16);
    FScrollBar->setValue(tree->VertOffset());
    FSyncing = false;
}

void TVornTreeWidget::PaintPanel(QImage& Image)
{
    TCustomTree* tree = Tree();
    // The size is read only after SyncScrollBar, which may lay out again and change the tree's
    // bounds.
    tree->Realign();
    SyncScrollBar();
    const QSize size(std::max(1, tree->Width()), std::max(1, tree->Height()));
    if (Image.size() != size)
        Image = QImage(size, QImage::Format_RGB32);
    if (!Image.isNull()) {
        Image.fill(Qt::white);
        tree->PaintTo(Image);
    }
}

} // namespace vorn
