/*
 * Sets up the Qt application object, shows exceptions that escape event handlers, and turns
 * SIGTERM and SIGINT into a normal quit. The signal handler only writes a byte to one end of a
 * socket pair; a notifier on the other end wakes the event loop, which quits from ordinary code.
 * The pair is global because a signal handler receives no object, so it serves one application
 * object at a time.
 */
#include "example/ExampleApplication.h"

#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QPolygonF>
#include <QSocketNotifier>

#include <algorithm>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/widgets/VornControls.h"

namespace vorn {

namespace {

// The two ends of the pipe from the signal handler to the event loop.
int SignalPipe[2] = {-1, -1};

// Only async-signal-safe work here: the byte wakes the event loop, which quits there.
extern "C" void OnTerminate(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(SignalPipe[0], &byte, 1);
}

} // namespace

TExampleApplication::TExampleApplication(int& Argc, char** Argv) : QApplication(Argc, Argv)
{
    setApplicationDisplayName(QString::fromLatin1(DisplayName));
    // Where QSettings keeps the recent files and the import choices.
    setOrganizationName(QStringLiteral("Vorngraph"));
    setApplicationName(QStringLiteral("vornexample"));
    setWindowIcon(ExampleIcon());
    // Made before the handlers are installed, since OnTerminate writes to it. On failure FSignals
    // stays null, which tells the destructor there is nothing to undo.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, SignalPipe) != 0)
        return; // the default action stays
    FSignals = new QSocketNotifier(SignalPipe[1], QSocketNotifier::Read, this);
    connect(FSignals, &QSocketNotifier::activated, this, [] {
        char byte;
        // Takes the byte out, or the notifier would fire again for as long as it stayed unread.
        [[maybe_unused]] const ssize_t n = ::read(SignalPipe[1], &byte, 1);
        QApplication::quit();
    });
    struct sigaction action = {};
    action.sa_handler = OnTerminate;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

TExampleApplication::~TExampleApplication()
{
    if (!FSignals)
        return;
    // The default actions return first, so that no later signal writes to a closed descriptor.
    signal(SIGTERM, SIG_DFL);
    signal(SIGINT, SIG_DFL);
    // Goes before the descriptor it watches is closed, not later with the other children.
    delete FSignals;
    FSignals = nullptr;
    ::close(SignalPipe[0]);
    ::close(SignalPipe[1]);
    SignalPipe[0] = SignalPipe[1] = -1;
}

bool TExampleApplication::notify(QObject* Receiver, QEvent* Event)
{
    // Qt's event loop does not support exceptions passing through it, so they stop here and the
    // event counts as not handled.
    try {
        return QApplication::notify(Receiver, Event);
    } catch (...) {
        ShowCurrentException(qobject_cast<QWidget*>(Receiver));
        return false;
    }
}

QIcon ExampleIcon()
{
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        // The shapes are laid out on a 16 × 16 grid: at size 48, u is 3 and the hull's corner (2,
        // 9) falls on pixel (6, 27).
        const qreal u = size / 16.0;
        // Two clusters of points, each in its palette colour, one with its outline.
        const QPolygonF hull{{2 * u, 9 * u}, {5 * u, 3 * u}, {9 * u, 5 * u}, {7 * u, 11 * u}};
        p.setPen(QPen(QColor(0, 0, 0, 160), std::max<qreal>(1, u)));
        p.setBrush(QColor(0, 0, 255, 60));
        p.drawPolygon(hull);
        p.setPen(Qt::NoPen);
        const qreal r = std::max<qreal>(1, 1.2 * u);
        p.setBrush(QColor(0, 0, 255));
        for (const QPointF c : {QPointF(3.5 * u, 8.5 * u), QPointF(5.5 * u, 4.5 * u),
                                QPointF(7.5 * u, 6 * u), QPointF(6.5 * u, 9.5 * u)})
            p.drawEllipse(c, r, r);
        p.setBrush(QColor(255, 0, 0));
        for (const QPointF c : {QPointF(11.5 * u, 10.5 * u), QPointF(13.5 * u, 12.5 * u),
                                QPointF(12 * u, 13.8 * u), QPointF(14 * u, 9.5 * u)})
            p.drawEllipse(c, r, r);
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace vorn
