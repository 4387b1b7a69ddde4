// The window's menu bar: File (open, recent files, save results, export the picture, quit) and
// Help (about).
#include "example/MainForm.h"

#include <QApplication>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>

#include "chart/widgets/VornCommander.h"
#include "example/ExampleApplication.h"
#include "platform/widgets/VornControls.h"
#include "ui_MainForm.h"

namespace vorn {

// Builds the menu bar and connects each entry to a handler of the window. A triggered entry runs
// its handler through Guarded, and so does a recent file, which goes on to OpenFile. The
// recent-files submenu is created once here, and FillRecentMenu rebuilds its entries from
// RecentFiles, so this must run before any refill.
void TForm1::CreateMenus()
{
    // File goes first, before a View menu made already; Help last.
    auto* file = new QMenu(QStringLiteral("&File"), this);
    // value(0) gives null when the menu bar has no actions yet, and File is then simply appended.
    if (QAction* first = menuBar()->actions().value(0))
        menuBar()->insertMenu(first, file);
    else
        menuBar()->addMenu(file);
    file->setObjectName(QStringLiteral("MenuFile"));
    auto add = [this](QMenu* Menu, const QString& Text, const QString& Name, QKeySequence Keys,
                      std::function<void()> Handler) {
        QAction* a = Menu->addAction(Text);
        a->setObjectName(Name);
        a->setShortcut(Keys);
        // With the window as context object, the connection ends when the window is destroyed, so
        // the captured pointer is not used after that.
        connect(a, &QAction::triggered, this,
                [this, Handler = std::move(Handler)] { Guarded(this, Handler); });
        return a;
    };
    add(file, QStringLiteral("&Open..."), QStringLiteral("ActionOpen"), QKeySequence::Open,
        [this] { OpenClick(); });
    FRecentMenu = file->addMenu(QStringLiteral("Open &Recent"));
    FRecentMenu->setObjectName(QStringLiteral("MenuRecent"));
    add(file, QStringLiteral("&Save Results..."), QStringLiteral("ActionSaveResults"),
        QKeySequence::Save, [this] { SaveResultsClick(); });
    add(file, QStringLiteral("&Export Picture..."), QStringLiteral("ActionExportPicture"),
        QKeySequence(), [this] { ExportPictureClick(); });
    file->addSeparator();
    add(file, QStringLiteral("&Quit"), QStringLiteral("ActionQuit"), QKeySequence::Quit,
        [this] { close(); });
    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("MenuHelp"));
    add(help, QStringLiteral("&About"), QStringLiteral("ActionAbout"), QKeySequence(),
        [this] { AboutClick(); });
    // Needs FRecentMenu, which was created above.
    FillRecentMenu();
    setAcceptDrops(true);
}

void TForm1::FillRecentMenu()
{
    // Clearing also deletes the old actions the menu owns, and their connections with them, so a
    // refill leaves no duplicates.
    FRecentMenu->clear();
    for (const std::string& path : RecentFiles()) {
        // Only the name is shown: /data/a.csv appears as a.csv.
        QAction* a = FRecentMenu->addAction(QFileInfo(QString::fromStdString(path)).fileName());
        a->setToolTip(QString::fromStdString(path));
        // The path is captured by value because the loop's reference is gone by the time the entry
        // is triggered.
        connect(a, &QAction::triggered, this,
                [this, path] { Guarded(this, [this, path] { OpenFile(path); }); });
    }
    // With no recent files the submenu is greyed out.
    FRecentMenu->setEnabled(!FRecentMenu->isEmpty());
}

void TForm1::ExportPictureClick()
{
    // What the toolbar's save button does.
    ui->VornCommander1->Save();
}

void TForm1::AboutClick()
{
    QMessageBox box(this);
    box.setWindowTitle(QStringLiteral("About %1").arg(QGuiApplication::applicationDisplayName()));
    box.setIconPixmap(ExampleIcon().pixmap(64, 64));
    box.setText(QStringLiteral("<b>%1</b><p>Clusters points with k-means, hierarchical and "
                               "quality-threshold clustering, drawn on the Vorngraph chart.")
                    .arg(QGuiApplication::applicationDisplayName()));
    // Blocks until the box is closed, so the box can live on the stack.
    box.exec();
}

} // namespace vorn
