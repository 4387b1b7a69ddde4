/*
 * Builds the View menu in one constructor and connects its actions to the caller's handlers. The
 * two checkable actions pass on their new state, the third is a plain command, and an empty
 * handler is passed over. The lambdas hold copies of what they call and do not refer to the
 * TViewMenu.
 */
#include "example/MainFormView.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include "platform/widgets/VornControls.h"

namespace vorn {

TViewMenu::TViewMenu(QMainWindow& Window, TViewMenuHandlers Handlers)
{
    FMenu = Window.menuBar()->addMenu(QStringLiteral("&View"));
    FMenu->setObjectName(QStringLiteral("MenuView"));
    QWidget* parent = &Window;
    auto toggle = [&](const QString& Text, const char* Name, std::function<void(bool)> Handler) {
        QAction* a = FMenu->addAction(Text);
        a->setObjectName(QString::fromLatin1(Name));
        a->setCheckable(true);
        // toggled also fires when code calls setChecked with a different state, so the handler
        // runs then too, not just on a click.
        QObject::connect(a, &QAction::toggled, parent, [parent, Handler](bool On) {
            if (Handler)
                Guarded(parent, [&] { Handler(On); });
        });
        return a;
    };
    FLegend = toggle(QStringLiteral("&Legend"), "ActionLegend", std::move(Handlers.Legend));
    FLabels =
        toggle(QStringLiteral("Cluster &numbers"), "ActionLabels", std::move(Handlers.Labels));
    FMenu->addSeparator();
    FResetView = FMenu->addAction(QStringLiteral("&Reset view"));
    FResetView->setObjectName(QStringLiteral("ActionResetView"));
    QObject::connect(FResetView, &QAction::triggered, parent,
                     [parent, reset = std::move(Handlers.ResetView)] {
                         if (reset)
                             Guarded(parent, reset);
                     });
}

} // namespace vorn
