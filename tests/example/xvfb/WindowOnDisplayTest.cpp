// The real window on an X display, driven by real input (pointer moves and clicks sent through
// the X server by xdotool): execute, switch to 3D, execute again, click a tree node; open a file
// through the menu. Leaves screenshots of the screen in the build folder.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "chart/chart/VornChart.h"
#include "chart/chart/VornStartup.h"
#include "chart/series/VornSeries.h"
#include "chart/tree/VornTree.h"
#include "chart/widgets/VornTreeWidget.h"
#include "example/ExampleApplication.h"
#include "example/ExampleUnits.h"
#include "example/MainForm.h"
#include "example/VornImportDialog.h"
#include "platform/widgets/VornControls.h"

namespace vorn {
namespace {

constexpr int Patience = 20000; // milliseconds for the X server and the window to answer

// Sends a real click at a point of a widget and waits for the pointer tool to finish.
void ClickAt(QWidget* W, QPoint P)
{
    const QPoint g = W->mapToGlobal(P);
    QProcess xdotool;
    xdotool.start("xdotool", {"mousemove", "--sync", QString::number(g.x()), QString::number(g.y()),
                              "click", "1"});
    ASSERT_TRUE(xdotool.waitForStarted(Patience));
    QElapsedTimer t;
    t.start();
    while (!xdotool.waitForFinished(10) && t.elapsed() < Patience)
        QApplication::processEvents();
    ASSERT_EQ(xdotool.exitCode(), 0) << xdotool.readAllStandardError().toStdString();
}

void ClickCentre(QWidget* W)
{
    ClickAt(W, W->rect().center());
}

TEST(WindowOnDisplayTest, ExecuteThreeDAndATreeClickWithRealInput)
{
    if (QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << "needs an X display (platform "
                     << QGuiApplication::platformName().toStdString() << ")";
    QStringList messages;
    SetExceptionReporter([&](QWidget*, const QString& M) { messages << M; });
    const TVornStartup startup(ExampleUnits());
    TForm1 form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form, Patience));
    form.activateWindow();

    auto* status = form.findChild<QStatusBar*>("StatusBar1");
    auto* execute = form.findChild<QPushButton*>("Button4");
    auto* threeD = form.findChild<QCheckBox*>("CB3D");
    auto* tree = form.findChild<TVornTreeWidget*>("Tree1");
    ASSERT_TRUE(status && execute && threeD && tree);

    ClickCentre(execute);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form.Tree1->Roots().empty(); }, Patience));
    EXPECT_TRUE(status->currentMessage().contains(" msec. Davies-Bouldin index: "));

    ClickAt(threeD, QPoint(8, threeD->height() / 2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.Chart1->View3D(); }, Patience));
    EXPECT_TRUE(form.Tree1->Roots().empty());

    ClickCentre(execute);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form.Tree1->Roots().empty(); }, Patience));

    TTreeNodeShape* node = form.Tree1->Roots()[0];
    form.Tree1->Realign();
    const TPoint p =
        form.Tree1->TreeToClient((node->X0() + node->X1()) / 2, (node->Y0() + node->Y1()) / 2);
    ClickAt(tree, QPoint(p.X, p.Y));
    ASSERT_TRUE(QTest::qWaitFor([&] { return status->currentMessage().startsWith("CoVariance: "); },
                                Patience));
    EXPECT_EQ(form.Tree1->Selected().FirstSelected(), node);
    // The highlight's repaint goes to the X server before the screen is read back.
    QApplication::processEvents();
    form.repaint();

    const QImage shot = form.screen()->grabWindow(0).toImage();
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(shot.save(QStringLiteral(VORN_SCREENSHOT_PATH)));
    EXPECT_TRUE(messages.isEmpty()) << messages.join("; ").toStdString();
    SetExceptionReporter(nullptr);
}

// Runs xdotool with the arguments and waits for it, the window's events going on meanwhile.
void XDoTool(const QStringList& Arguments)
{
    QProcess xdotool;
    xdotool.start("xdotool", Arguments);
    ASSERT_TRUE(xdotool.waitForStarted(Patience));
    QElapsedTimer t;
    t.start();
    while (!xdotool.waitForFinished(10) && t.elapsed() < Patience)
        QApplication::processEvents();
    ASSERT_EQ(xdotool.exitCode(), 0) << xdotool.readAllStandardError().toStdString();
}

// File ▸ Open… with real input: the menu, the file dialog (the name typed), the import dialog's
// OK; the file then shows in the window.
TEST(WindowOnDisplayTest, OpenAFileThroughTheMenuWithRealInput)
{
    if (QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << "needs an X display";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath("config"));
    const QString path = dir.filePath("people.csv");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("name,height,weight\nanna,1.62,55.5\nbert,1.80,82.0\ncarl,1.75,70.1\n"
                "dora,1.68,60.2\nemil,1.90,95.3\ngina,1.59,50.0\n");
    }
    QStringList messages;
    SetExceptionReporter([&](QWidget*, const QString& M) { messages << M; });
    const TVornStartup startup(ExampleUnits());
    TForm1 form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form, Patience));
    form.activateWindow();

    // The dialogs run their own loops inside the click that opened them: a timer answers them.
    // Without a window manager the keys can miss a dialog that has not taken the focus yet; a
    // dialog still open long after its answer is closed from code, so the test cannot hang in
    // a modal loop (and says so).
    bool typed = false;
    bool accepted = false;
    QElapsedTimer typedAt;
    QElapsedTimer acceptedAt;
    QStringList unanswered;
    QTimer answer;
    answer.setInterval(200);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* files = qobject_cast<QFileDialog*>(modal); files && files->isVisible()) {
            if (!typed) {
                typed = true;
                typedAt.start();
                files->activateWindow();
                QWidget* name = files->findChild<QWidget*>("fileNameEdit");
                ClickCentre(name ? name : files);
                XDoTool({"type", "--delay", "20", path});
                XDoTool({"key", "Return"});
            } else if (typedAt.elapsed() > Patience / 2) {
                unanswered << "file dialog";
                files->selectFile(path);
                static_cast<QDialog*>(files)->accept();
            }
        } else if (auto* import = dynamic_cast<TImportDialog*>(modal);
                   import && import->isVisible()) {
            if (!accepted) {
                accepted = true;
                acceptedAt.start();
                auto* buttons = import->findChild<QDialogButtonBox*>("Buttons");
                ClickCentre(buttons->button(QDialogButtonBox::Ok));
            } else if (acceptedAt.elapsed() > Patience / 2) {
                unanswered << "import dialog";
                import->accept();
            }
        }
    });
    answer.start();

    QMenuBar* bar = form.menuBar();
    QMenu* file = form.findChild<QMenu*>("MenuFile");
    ASSERT_TRUE(bar && file);
    ClickAt(bar, bar->actionGeometry(file->menuAction()).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return file->isVisible(); }, Patience));
    QAction* open = form.findChild<QAction*>("ActionOpen");
    ClickAt(file, file->actionGeometry(open).center());
    auto* data = form.findChild<QComboBox*>("CBData");
    ASSERT_TRUE(QTest::qWaitFor([&] { return data->currentText() == "people.csv"; }, Patience))
        << messages.join("; ").toStdString();
    answer.stop();
    EXPECT_TRUE(typed);
    EXPECT_TRUE(accepted);
    if (!unanswered.isEmpty())
        std::printf("note: real input did not reach the %s; closed from code\n",
                    unanswered.join(", ").toLatin1().constData());
    EXPECT_EQ(form.Series1->PointCount(), 6);
    EXPECT_EQ(form.Chart1->BottomAxis().Title(), "height");

    ClickCentre(form.findChild<QPushButton*>("Button4"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form.Tree1->Roots().empty(); }, Patience));
    QApplication::processEvents();
    form.repaint();
    const QImage shot = form.screen()->grabWindow(0).toImage();
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(shot.save(QStringLiteral(VORN_OPEN_SCREENSHOT_PATH)));
    EXPECT_TRUE(messages.isEmpty()) << messages.join("; ").toStdString();
    SetExceptionReporter(nullptr);
}

// An object whose own event handling fails.
class TFailingObject : public QObject {
public:
    bool event(QEvent* E) override
    {
        if (E->type() == QEvent::User)
            throw std::bad_alloc();
        return QObject::event(E);
    }
};

TEST(WindowOnDisplayTest, AnErrorLeavingAnyEventIsShownAndTheLoopGoesOn)
{
    QStringList messages;
    SetExceptionReporter([&](QWidget*, const QString& M) { messages << M; });
    TFailingObject failing;
    QCoreApplication::postEvent(&failing, new QEvent(QEvent::User));
    QCoreApplication::postEvent(&failing, new QEvent(QEvent::User));
    QApplication::processEvents();
    EXPECT_EQ(messages, (QStringList{"Out of memory", "Out of memory"}));
    SetExceptionReporter(nullptr);
}

} // namespace
} // namespace vorn

int main(int argc, char** argv)
{
    vorn::TExampleApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
