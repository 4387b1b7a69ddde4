// The start-up and shut-down of a program on the chart library: the library's own steps, then
// the steps of the units the program uses, from a list the program builds, so that nothing
// depends on the order in which globals of different files are constructed.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace vorn {

// One unit's registration at start-up and its removal at the end (either may be empty).
struct TVornUnit {
    std::string Name;
    std::function<void()> Initialize;
    std::function<void()> Finalize;
};
using TVornUnits = std::vector<TVornUnit>;

// Held by main() for the program's lifetime. The constructor masks every floating-point
// exception, seeds the process-wide generator from the clock (once per process, however many
// start-ups a test binary makes), makes the list of chart tool classes, then runs each unit's
// Initialize in list order. The destructor runs the Finalize steps in the reverse order. A
// unit whose Initialize raises stops the start-up: the units already started are finalized
// and the exception goes on.
class TVornStartup {
public:
    explicit TVornStartup(TVornUnits Units);
    ~TVornStartup();
    TVornStartup(const TVornStartup&) = delete;
    TVornStartup& operator=(const TVornStartup&) = delete;

    // The units started, in start-up order.
    std::vector<std::string> Started() const;

private:
    void FinalizeStarted() noexcept;

    TVornUnits FUnits;
    std::size_t FStarted = 0;
};

} // namespace vorn
