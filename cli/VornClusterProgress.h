// The front-end's progress line on standard error: what a long run is doing, rewritten in place
// a few times a second and wiped when the run ends.
#pragma once

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>

#include "engine/VornClusteringSession.h"

namespace vorn {

class TProgressLine {
public:
    // Lines go to Err for the run of Session. Delayed: nothing is written during the first
    // second (a short run shows nothing), as on a terminal; else from the first report.
    TProgressLine(std::ostream& Err, const TClusteringSession& Session, bool Delayed);
    // Wipes the line, if one was written.
    ~TProgressLine();
    TProgressLine(const TProgressLine&) = delete;
    TProgressLine& operator=(const TProgressLine&) = delete;

    // The callback to give the session; Indices names the indices' rows instead of the run.
    TClusteringProgress Callback() { return {&Step, this}; }
    void SetIndices(bool Value) { FIndices = Value; }

private:
    static bool Step(void* Self, std::int64_t Done, std::int64_t Total);
    void Write(const std::string& Text);

    std::ostream& FErr;
    const TClusteringSession& FSession;
    std::chrono::steady_clock::time_point FStart;
    std::chrono::steady_clock::time_point FLast;
    bool FDelayed;
    bool FWritten = false;
    bool FIndices = false;
    std::size_t FWidth = 0;
};

// Whether standard error is a terminal (a progress line is then shown unless --quiet).
bool StandardErrorIsTerminal();

} // namespace vorn
