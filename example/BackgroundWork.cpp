/*
 * Runs one job at a time on its own thread and brings its outcome back to the owner's thread
 * through queued calls. Start cancels the previous job and launches a thread on a new state; the
 * job stores its progress in atomics that Progress reads. When the job returns or throws, a queued
 * call leads to Ended, which joins the thread and tells the callbacks. FCurrent and FEnding have
 * no lock, so they are touched on the owner's thread alone.
 */
#include "example/BackgroundWork.h"

#include <QLocale>
#include <QMetaObject>
#include <QString>

#include <algorithm>
#include <thread>

namespace vorn {

// Held by shared pointer, so the Context keeps its address while the thread works through a raw
// pointer to it.
struct TBackgroundWork::TJobState {
    TWorkContext Context;
    std::thread Thread;
};

bool TWorkContext::Report(std::int64_t Done, std::int64_t Total, const char* Stage,
                          std::int64_t Detail)
{
    FDone.store(Done, std::memory_order_relaxed);
    FTotal.store(Total, std::memory_order_relaxed);
    FDetail.store(Detail, std::memory_order_relaxed);
    FStage.store(Stage, std::memory_order_relaxed);
    return !Cancelled();
}

void TWorkContext::Deliver(std::function<void()> Step)
{
    TBackgroundWork* owner = FOwner;
    // The owner outlives every thread it started (its destructor joins them), and a queued
    // call to it is dropped if it goes before the call runs.
    QMetaObject::invokeMethod(
        owner,
        [owner, this, Step = std::move(Step)] {
            // Steps are queued ahead of the job's closing call, so the state still exists when
            // this asks it.
            if (!Cancelled() && owner->FCurrent && &owner->FCurrent->Context == this)
                Step();
        },
        Qt::QueuedConnection);
}

TBackgroundWork::TBackgroundWork(QObject* Parent) : QObject(Parent) {}

TBackgroundWork::~TBackgroundWork()
{
    Cancel();
    // Cancel has just moved the current job here, so it is joined along with those cancelled
    // earlier.
    for (const auto& state : FEnding)
        if (state->Thread.joinable())
            state->Thread.join();
}

void TBackgroundWork::Start(TJob Job)
{
    Cancel();
    auto state = std::make_shared<TJobState>();
    state->Context.FOwner = this;
    TJobState* raw = state.get();
    FCurrent = state;
    state->Thread = std::thread([this, raw, Job = std::move(Job)] {
        std::exception_ptr error;
        try {
            Job(raw->Context);
        } catch (...) {
            error = std::current_exception();
        }
        // The state lives on in FCurrent or FEnding until Ended has joined this thread.
        QMetaObject::invokeMethod(
            this,
            [this, raw, error] {
                auto owned = [&](const std::shared_ptr<TJobState>& S) { return S.get() == raw; };
                if (FCurrent && owned(FCurrent)) {
                    Ended(FCurrent, error);
                    return;
                }
                // The job was cancelled meanwhile: what it threw is dropped, as throwing is an
                // accepted way to stop.
                auto it = std::find_if(FEnding.begin(), FEnding.end(), owned);
                if (it != FEnding.end())
                    Ended(*it, nullptr);
            },
            Qt::QueuedConnection);
    });
}

void TBackgroundWork::Cancel()
{
    if (!FCurrent)
        return;
    FCurrent->Context.FCancel.store(true, std::memory_order_relaxed);
    // Not joined here, so the caller does not wait for the job to notice.
    FEnding.push_back(std::move(FCurrent));
    FCurrent.reset();
}

void TBackgroundWork::Ended(const std::shared_ptr<TJobState>& State, std::exception_ptr Error)
{
    const std::shared_ptr<TJobState> keep = State; // the lists may drop it below
    if (keep->Thread.joinable())
        keep->Thread.join(); // it has nothing left to do but return
    const bool current = FCurrent == keep;
    if (current)
        FCurrent.reset();
    FEnding.erase(std::remove(FEnding.begin(), FEnding.end(), keep), FEnding.end());
    if (current && Error && OnFailed)
        OnFailed(Error);
    // OnFailed may have started another job; then the window is not idle.
    if (!FCurrent && OnIdle)
        OnIdle();
}

bool TBackgroundWork::Progress(double& Fraction, std::string& Text) const
{
    if (!FCurrent)
        return false;
    const TWorkContext& c = FCurrent->Context;
    const std::int64_t done = c.FDone.load(std::memory_order_relaxed);
    const std::int64_t total = c.FTotal.load(std::memory_order_relaxed);
    const char* stage = c.FStage.load(std::memory_order_relaxed);
    // 50 of 200 gives 0.25, 250 of 200 is held at 1, and a total of 0 gives −1.
    Fraction = total > 0 ? std::clamp(static_cast<double>(done) / total, 0.0, 1.0) : -1.0;
    // Null until the job's first Report.
    if (!stage) {
        Text.clear();
        return true;
    }
    const QLocale locale;
    QString text = QString::fromUtf8(stage);
    // Each placeholder replaced where it stands (a stage may leave some out).
    text.replace("%1", locale.toString(static_cast<qlonglong>(done)))
        .replace("%2", locale.toString(static_cast<qlonglong>(total)))
        .replace("%3", locale.toString(static_cast<qlonglong>(c.FDetail.load())));
    Text = text.toStdString();
    return true;
}

} // namespace vorn
