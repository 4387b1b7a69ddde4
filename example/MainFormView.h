// The window's View menu: the clusters' legend and their numbers, and the reset of the view.
#pragma once

#include <functional>

class QAction;
class QMainWindow;
class QMenu;

namespace vorn {

struct TViewMenuHandlers {
    std::function<void(bool On)> Legend;
    std::function<void(bool On)> Labels;
    std::function<void()> ResetView;
};

// Adds "&View" to the window's menu bar (making the bar when the window has none). The
// handlers run guarded: an exception shows its message and the window goes on.
class TViewMenu {
public:
    TViewMenu(QMainWindow& Window, TViewMenuHandlers Handlers);

    QMenu* Menu() const { return FMenu; }
    QAction* Legend() const { return FLegend; }
    QAction* Labels() const { return FLabels; }
    QAction* ResetView() const { return FResetView; }

private:
    QMenu* FMenu = nullptr;
    QAction* FLegend = nullptr;
    QAction* FLabels = nullptr;
    QAction* FResetView = nullptr;
};

} // namespace vorn
