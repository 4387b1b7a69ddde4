/*
 * Runs a function on a second thread while a local event loop keeps the caller's window alive. The
 * two sides share two atomics: the work stores its progress and a timer copies it to the dialog,
 * while Cancel sets a flag that the work reads as the result of Report.
 */
#include "example/VornBackgroundWork.h"

#include <QEventLoop>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>

#include <exception>
#include <memory>

namespace vorn {

bool TWorkProgress::Report(std::uint64_t Done, std::uint64_t Total)
{
    // Capped at 999 because the dialog resets itself on reaching its maximum of 1000: 3 of 8 gives
    // 375, 8 of 8 gives 999.
    if (Total > 0)
        FPermille.store(static_cast<int>(std::min<std::uint64_t>(Done * 1000 / Total, 999)));
    return !FCancel.load();
}

void RunWithProgress(QWidget* Parent, const QString& Label,
                     const std::function<void(TWorkProgress&)>& Work)
{
    TWorkProgress progress;
    std::exception_ptr failure;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        try {
            Work(progress);
        } catch (...) {
            failure = std::current_exception();
        }
    }));
    QProgressDialog dialog(Label, QStringLiteral("Cancel"), 0, 1000, Parent);
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setMinimumDuration(400); // short work shows no dialog
    dialog.setValue(0);
    QObject::connect(&dialog, &QProgressDialog::canceled, [&] { progress.FCancel.store(true); });
    QTimer tick;
    tick.setInterval(100);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (dialog.wasCanceled())
            progress.FCancel.store(true);
        else
            dialog.setValue(progress.FPermille.load());
    });
    QEventLoop loop;
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
    thread->start();
    tick.start();
    loop.exec();
    // After this wait the thread no longer writes failure, so it can be read below.
    thread->wait();
    tick.stop();
    dialog.reset();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace vorn
