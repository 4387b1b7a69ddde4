// Long work off the window's thread: the work runs on a thread of its own while a modal
// progress dialog shows how far it is and offers Cancel; the window keeps painting.
#pragma once

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>

class QWidget;

namespace vorn {

// What the work reports from its thread.
class TWorkProgress {
public:
    // Done of Total so far; false once the user cancelled.
    bool Report(std::uint64_t Done, std::uint64_t Total);
    bool Cancelled() const { return FCancel.load(); }

private:
    friend void RunWithProgress(QWidget*, const QString&,
                                const std::function<void(TWorkProgress&)>&);
    std::atomic<int> FPermille{0};
    std::atomic<bool> FCancel{false};
};

// Runs Work on its own thread and returns when it ended; what Work raised is raised here, on
// the caller's thread. Work must not touch widgets.
void RunWithProgress(QWidget* Parent, const QString& Label,
                     const std::function<void(TWorkProgress&)>& Work);

} // namespace vorn
