// Walks the real window through the states a user meets (every data set, each method, 3D on
// and off, the toolbar modes, random data with bad counts, the options editor's pages) and saves
// a picture of each into the folder given as the argument. Run it on a display:
//   xvfb-run -a -s "-screen 0 1280x1024x24" example_window_tour OUTDIR
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <cstdio>

#include "chart/chart/VornStartup.h"
#include "chart/editor/VornChartEditor.h"
#include "chart/tree/VornTree.h"
#include "chart/widgets/VornCommander.h"
#include "example/ExampleApplication.h"
#include "example/ExampleUnits.h"
#include "example/MainForm.h"

using namespace vorn;

namespace {

// Drives the example's main form with simulated mouse and keyboard input and writes a numbered PNG
// after each stage, checking no results itself. Input goes to widgets looked up by object name,
// and Save waits for a running calculation before it grabs the picture. State carries over from
// stage to stage: clicks on check boxes toggle, so their order decides what later pictures show.
// Code that may open a modal window has its timer or editor runner set up beforehand, because the
// click does not return while a modal loop runs.
QString OutDir;
// Raised before use, so the first file is 01-start.png; the number also keeps files apart when two
// stages pass the same name.
int Shot = 0;

// The wait applies to TForm1 alone. Dialogs and message boxes fail the first cast and are grabbed
// at once, so a run started from a dialog needs its own wait. qWait keeps events flowing, which
// lets the form learn that its worker has ended.
void Save(QWidget* W, const QString& Name)
{
    // A run or a large cloud works on the window's worker: the picture shows its end.
    if (auto* form = qobject_cast<QMainWindow*>(W))
        if (auto* window = dynamic_cast<vorn::TForm1*>(form))
            while (window->Working())
                QTest::qWait(5);
    // Handles pending events, such as queued repaints and results, before the grab.
    QApplication::processEvents();
    const QString file =
        QDir(OutDir).filePath(QStringLiteral("%1-%2.png").arg(++Shot, 2, 10, QChar('0')).arg(Name));
    W->grab().save(file);
    std::printf("%s\n", file.toLocal8Bit().constData());
}

// Searches children at any depth and gives null when name or type does not match. Many callers use
// the result unchecked, so the names here must stay in step with the widgets' object names.
template <class W> W* Find(QWidget* Form, const char* Name)
{
    return Form->findChild<W*>(QString::fromLatin1(Name));
}

// A message box that a handler opens is pictured and closed.
void CloseBoxesLater(const QString& Name)
{
    // Must be armed before the click that may open a box: the timer then fires inside the box's
    // own loop. Without a box at that moment it does nothing. Name is captured by value because
    // the lambda outlives this call.
    QTimer::singleShot(200, [Name] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            std::printf("message: %s\n", box->text().toLocal8Bit().constData());
            Save(box, Name);
            box->accept();
        }
    });
}

// The user picks a data set with the keyboard.
void PickDataSet(QComboBox* Combo, int Index)
{
    // Key presses make the combo box emit its user-activation signal, which setCurrentIndex would
    // not. Index must be an existing row, since the loops end only on reaching it.
    Combo->setFocus();
    while (Combo->currentIndex() < Index)
        QTest::keyClick(Combo, Qt::Key_Down);
    while (Combo->currentIndex() > Index)
        QTest::keyClick(Combo, Qt::Key_Up);
}

} // namespace

int main(int argc, char** argv)
{
    TExampleApplication app(argc, argv);
    OutDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QDir().mkpath(OutDir);
    // Declared before the form, and therefore destroyed after it.
    const TVornStartup startup(ExampleUnits());
    TForm1 form;
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        std::fprintf(stderr, "window tour: a window was not shown in time\n");
    QTest::qWait(200);
    Save(&form, "start");

    auto* execute = Find<QPushButton>(&form, "Button4");
    auto* methods = Find<QListWidget>(&form, "LBMethod");
    auto* data = Find<QComboBox>(&form, "CBData");
    auto* box3D = Find<QCheckBox>(&form, "CB3D");
    auto* count = Find<QLineEdit>(&form, "ERandom");
    auto* randomize = Find<QPushButton>(&form, "BRandom");
    auto* commander = Find<TVornCommander>(&form, "VornCommander1");
    const char* methodNames[] = {"kmeans", "hierarchical", "qt"};

    for (int m = 0; m < 3; ++m) {
        // Item views take mouse input on their viewport, and visualItemRect is in viewport
        // coordinates too.
        QTest::mouseClick(methods->viewport(), Qt::LeftButton, {},
                          methods->visualItemRect(methods->item(m)).center());
        QTest::mouseClick(execute, Qt::LeftButton);
        Save(&form, QStringLiteral("iris1-%1").arg(QLatin1String(methodNames[m])));
    }
    // The loop left row 2 selected; going back to row 0 sets the method for the data set runs
    // below.
    QTest::mouseClick(methods->viewport(), Qt::LeftButton, {},
                      methods->visualItemRect(methods->item(0)).center());
    // A tree node clicked.
    if (!form.Tree1->Shapes().empty()) {
        TTreeNodeShape* node = form.Tree1->Shapes().front().get();
        form.Tree1->Realign();
        // Takes the middle of the node, read after Realign, and converts it from tree to widget
        // coordinates for the click.
        const TPoint p =
            form.Tree1->TreeToClient((node->X0() + node->X1()) / 2, (node->Y0() + node->Y1()) / 2);
        QTest::mouseClick(Find<QWidget>(&form, "Tree1"), Qt::LeftButton, {}, QPoint(p.X, p.Y));
        Save(&form, "tree-click");
    }
    for (int d = 1; d < 6; ++d) {
        PickDataSet(data, d);
        QTest::mouseClick(execute, Qt::LeftButton);
        Save(&form, QStringLiteral("data%1").arg(d));
    }
    // Zero, a negative, no number at all, and a value beyond a 32-bit int (the limit is
    // 2147483647).
    for (const char* bad : {"0", "-5", "abc", "99999999999"}) {
        count->setText(QString::fromLatin1(bad));
        CloseBoxesLater(QStringLiteral("random-%1").arg(QLatin1String(bad)));
        QTest::mouseClick(randomize, Qt::LeftButton);
        Save(&form, QStringLiteral("after-random-%1").arg(QLatin1String(bad)));
        // Clustering no points.
        CloseBoxesLater(QStringLiteral("execute-none-%1").arg(QLatin1String(bad)));
        QTest::mouseClick(execute, Qt::LeftButton);
        Save(&form, QStringLiteral("executed-random-%1").arg(QLatin1String(bad)));
    }
    count->setText(QStringLiteral("400"));
    QTest::mouseClick(randomize, Qt::LeftButton);
    PickDataSet(data, 0);
    // A check box reacts only over its indicator and label, so the click goes near the left edge;
    // the centre of a wide box could miss.
    QTest::mouseClick(box3D, Qt::LeftButton, {}, QPoint(8, box3D->height() / 2));
    Save(&form, "3d-on");
    QTest::mouseClick(execute, Qt::LeftButton);
    Save(&form, "3d-executed");
    for (TCommanderMode mode : {tcmRotate, tcmMove, tcmZoom, tcmDepth, tcmNormal}) {
        QTest::mouseClick(commander->ModeButton(mode), Qt::LeftButton);
        Save(&form, QStringLiteral("mode%1").arg(mode));
    }
    // Each mode's drag on the 3D chart.
    QWidget* chart3D = Find<QWidget>(&form, "Chart1");
    for (TCommanderMode mode : {tcmRotate, tcmMove, tcmZoom, tcmDepth}) {
        // The loop above ended on tcmNormal, so each mode is chosen again before its drag.
        QTest::mouseClick(commander->ModeButton(mode), Qt::LeftButton);
        QTest::mousePress(chart3D, Qt::LeftButton, {}, QPoint(250, 200));
        QTest::mouseMove(chart3D, QPoint(230, 190));
        QTest::mouseMove(chart3D, QPoint(210, 180));
        QTest::mouseRelease(chart3D, Qt::LeftButton, {}, QPoint(210, 180));
        Save(&form, QStringLiteral("dragged-mode%1").arg(mode));
    }
    // Leaves the drag modes, so that the later drag on the chart draws a zoom rectangle.
    QTest::mouseClick(commander->ModeButton(tcmNormal), Qt::LeftButton);
    QTest::mouseClick(commander->Button3D(), Qt::LeftButton);
    Save(&form, "toolbar-3d-off");

    // The options editor: every page of the chart editor and of the tool's own dialog.
    TForm1::EditorRunner() = [](QDialog& Editor) {
        // show returns at once, unlike exec, so this function can turn the pages itself and then
        // close the dialog.
        Editor.show();
        if (!QTest::qWaitForWindowExposed(&Editor))
            std::fprintf(stderr, "window tour: a window was not shown in time\n");
        // The search is recursive, so tab widgets nested inside pages are stepped through as well.
        for (QTabWidget* tabs : Editor.findChildren<QTabWidget*>())
            for (int i = 0; i < tabs->count(); ++i) {
                tabs->setCurrentIndex(i);
                Save(&Editor, QStringLiteral("editor-%1-%2").arg(tabs->objectName()).arg(i));
            }
        Editor.close();
    };
    QTest::mouseClick(Find<QPushButton>(&form, "Button1"), Qt::LeftButton);
    QTest::mouseClick(commander->ButtonEdit(), Qt::LeftButton);

    CloseBoxesLater("opengl");
    QTest::mouseClick(Find<QCheckBox>(&form, "CheckBox2"), Qt::LeftButton, {}, QPoint(8, 8));
    Save(&form, "opengl");
    QTest::mouseClick(execute, Qt::LeftButton);
    Save(&form, "opengl-executed");
    QTest::mouseClick(box3D, Qt::LeftButton, {}, QPoint(8, box3D->height() / 2));
    QTest::mouseClick(execute, Qt::LeftButton);
    Save(&form, "opengl-3d-executed");
    // Undoes the earlier clicks on CheckBox2 and the 3D box, so the following pictures start from
    // both switched back.
    QTest::mouseClick(Find<QCheckBox>(&form, "CheckBox2"), Qt::LeftButton, {}, QPoint(8, 8));
    QTest::mouseClick(box3D, Qt::LeftButton, {}, QPoint(8, box3D->height() / 2));

    // The view switches after a run.
    QTest::mouseClick(execute, Qt::LeftButton);
    for (const char* name : {"CBCentroid", "CBCenters"}) {
        auto* box = Find<QCheckBox>(&form, name);
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    }
    Save(&form, "centroids-centers");
    for (const char* name : {"CBColorize", "CBViewClusters"}) {
        auto* box = Find<QCheckBox>(&form, name);
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
        Save(&form, QStringLiteral("off-%1").arg(QLatin1String(name)));
    }
    // A rubber-band zoom on the chart, then the wheel.
    QWidget* chart = Find<QWidget>(&form, "Chart1");
    QTest::mousePress(chart, Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseMove(chart, QPoint(200, 180));
    QTest::mouseMove(chart, QPoint(300, 260));
    // Taken with the button still down, while the rectangle is on screen; the release then applies
    // the zoom.
    Save(&form, "rubber-band");
    QTest::mouseRelease(chart, Qt::LeftButton, {}, QPoint(300, 260));
    Save(&form, "zoomed");

    // The options dialog's own dialogs, each pictured and closed.
    QTimer dialogs;
    // Repeats every 300 ms and fires inside the loops of dialogs opened from the editor, ending
    // each so that the blocked click returns. The editor is spared by its object name.
    QObject::connect(&dialogs, &QTimer::timeout, [] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal->objectName() != QLatin1String("TourEditor")) {
            Save(modal, QStringLiteral("dialog-%1").arg(modal->metaObject()->className()));
            if (auto* d = qobject_cast<QDialog*>(modal))
                d->reject();
            else
                modal->close();
        }
    });
    dialogs.start(300);
    TForm1::EditorRunner() = [](QDialog& Editor) {
        // Set before showing, because the timer compares this name and would otherwise dismiss the
        // editor itself.
        Editor.setObjectName(QStringLiteral("TourEditor"));
        Editor.show();
        if (!QTest::qWaitForWindowExposed(&Editor))
            std::fprintf(stderr, "window tour: a window was not shown in time\n");
        for (const char* name : {"BCentroids", "BCenters", "Button1", "BBorder"})
            if (auto* b = Find<QPushButton>(&Editor, name))
                QTest::mouseClick(b, Qt::LeftButton);
        auto* pages = Find<QTabWidget>(&Editor, "PageControl1");
        pages->setCurrentIndex(1);
        auto* method = Find<QComboBox>(&Editor, "CBMethod");
        method->setFocus();
        // Each press moves one row down, for example from row 0 to row 2 after both.
        QTest::keyClick(method, Qt::Key_Down);
        QTest::keyClick(method, Qt::Key_Down);
        Save(&Editor, "editor-qt-chosen");
        QTest::mouseClick(Find<QPushButton>(&Editor, "Button4"), Qt::LeftButton);
        // The run works on the window's worker while the dialog shows its Cancel.
        auto* cancel = Find<QPushButton>(&Editor, "BCancelRun");
        // Save does not wait for a dialog, so this loop does: it ends when Cancel disappears, or
        // after 60000 waits of about 1 ms, roughly a minute.
        for (int i = 0; i < 60000 && cancel && cancel->isVisible(); ++i)
            QTest::qWait(1);
        pages->setCurrentIndex(2);
        auto* clusters = Find<QListWidget>(&Editor, "LBClusters");
        // An empty list has no item 0 to click.
        if (clusters && clusters->count() > 0)
            QTest::mouseClick(clusters->viewport(), Qt::LeftButton, {},
                              clusters->visualItemRect(clusters->item(0)).center());
        Save(&Editor, "editor-recalculated");
        Editor.close();
    };
    QTest::mouseClick(Find<QPushButton>(&form, "Button1"), Qt::LeftButton);
    Save(&form, "after-editor");
    return 0;
}
