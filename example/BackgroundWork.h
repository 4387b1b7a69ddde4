// Long work for the window on a thread of its own: a clustering and its indices, a large
// random cloud, a large file. One piece runs at a time; a new one cancels the one before.
// The work never touches the window: what it hands to Deliver runs later on the window's
// thread, and only while the work is still the current one and not cancelled.
#pragma once

#include <QObject>

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vorn {

class TBackgroundWork;

// What one piece of work sees of the window: its progress, its cancel and its delivery.
class TWorkContext {
public:
    // Done of Total of the step named Stage (a text that lives as long as the program, with
    // %1 for Done, %2 for Total and %3 for Detail); false once the work is cancelled (it
    // should then end soon; throwing is fine). Cheap: atomic stores only.
    bool Report(std::int64_t Done, std::int64_t Total, const char* Stage, std::int64_t Detail = 0);
    bool Cancelled() const { return FCancel.load(std::memory_order_relaxed); }
    // Step runs on the window's thread, unless by then the work was cancelled or followed by
    // another.
    void Deliver(std::function<void()> Step);

private:
    friend class TBackgroundWork;
    TBackgroundWork* FOwner = nullptr;
    std::atomic<bool> FCancel{false};
    std::atomic<std::int64_t> FDone{0};
    std::atomic<std::int64_t> FTotal{0};
    std::atomic<std::int64_t> FDetail{0};
    std::atomic<const char*> FStage{nullptr};
};

class TBackgroundWork : public QObject {
public:
    using TJob = std::function<void(TWorkContext&)>;

    explicit TBackgroundWork(QObject* Parent = nullptr);
    // Cancels the work and waits for its thread (each step checks the cancel often).
    ~TBackgroundWork() override;

    // Cancels the current work, if any, and starts Job on a new thread.
    void Start(TJob Job);
    // The current work stops; nothing more of it is delivered.
    void Cancel();
    bool Busy() const { return FCurrent != nullptr; }
    // The current work's last report: a fraction 0 … 1 (negative: no total yet) and its
    // text. False when idle.
    bool Progress(double& Fraction, std::string& Text) const;

    // On the window's thread: a piece of work ended (done, failed or cancelled) and none
    // follows it yet.
    std::function<void()> OnIdle;
    // On the window's thread: the current work raised (not for a cancelled one).
    std::function<void(std::exception_ptr)> OnFailed;

private:
    friend class TWorkContext;
    struct TJobState;
    void Ended(const std::shared_ptr<TJobState>& State, std::exception_ptr Error);

    std::shared_ptr<TJobState> FCurrent;
    // Cancelled pieces still ending; joined when they tell they are done.
    std::vector<std::shared_ptr<TJobState>> FEnding;
};

} // namespace vorn
