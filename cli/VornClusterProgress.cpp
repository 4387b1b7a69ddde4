/*
 * Turns progress reports of a running session into one status line that a carriage return rewrites
 * in place. Step gets the object back through its Self pointer, drops reports that come too early
 * or too soon after the last one, and words the rest by the indices flag or the session's method.
 * Write prints the text and keeps the widest length, which the destructor needs to blank the line.
 */
#include "cli/VornClusterProgress.h"

#include <unistd.h>

#include <algorithm>

namespace vorn {

TProgressLine::TProgressLine(std::ostream& Err, const TClusteringSession& Session, bool Delayed)
    : FErr(Err), FSession(Session), FStart(std::chrono::steady_clock::now()), FDelayed(Delayed)
{
}

TProgressLine::~TProgressLine()
{
    if (!FWritten)
        return;
    FErr << '\r' << std::string(FWidth, ' ') << '\r';
    FErr.flush();
}

bool TProgressLine::Step(void* Self, std::int64_t Done, std::int64_t Total)
{
    auto* line = static_cast<TProgressLine*>(Self);
    const auto now = std::chrono::steady_clock::now();
    using std::chrono::milliseconds;
    if (line->FDelayed && now - line->FStart < milliseconds(1000))
        return true;
    // FLast is read only after a line was written, so it needs no starting value.
    if (line->FWritten && now - line->FLast < milliseconds(250))
        return true;
    line->FLast = now;
    std::string text = "vorncluster: ";
    if (line->FIndices) {
        // A Total of 0 gives 0% instead of a division by zero; 3 of 8 gives 37%, rounded down.
        text += "indices " + std::to_string(Total > 0 ? Done * 100 / Total : 0) + "%";
    } else {
        switch (line->FSession.Method()) {
        case cmKMeans:
            text += "k-means pass " + std::to_string(Done) + ", " +
                    std::to_string(line->FSession.KMeans().Moves()) + " points moved";
            break;
        case cmHierarchical:
            text += "hierarchical: " + std::to_string(Done) + " of " + std::to_string(Total) +
                    " merges";
            break;
        default:
            text += "quality threshold: " + std::to_string(Done) + " of " + std::to_string(Total) +
                    " points placed";
        }
    }
    line->Write(text);
    return true;
}

void TProgressLine::Write(const std::string& Text)
{
    // Padded over what the last line left.
    FErr << '\r' << Text << std::string(FWidth > Text.size() ? FWidth - Text.size() : 0, ' ');
    FErr.flush();
    // The width never shrinks: after texts of 40 and 30 characters it stays 40, enough for the
    // destructor to cover both.
    FWidth = std::max(FWidth, Text.size());
    FWritten = true;
}

bool StandardErrorIsTerminal()
{
    return isatty(STDERR_FILENO) == 1;
}

} // namespace vorn
