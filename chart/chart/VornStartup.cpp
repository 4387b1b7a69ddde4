#include "chart/chart/VornStartup.h"

#include "chart/series/VornTools.h"
#include "platform/core/System.h"

namespace vorn {

TVornStartup::TVornStartup(TVornUnits Units) : FUnits(std::move(Units))
{
    MaskFPUExceptions();
    // Each run of the program draws different data, but a second start-up in one process
    // keeps the sequence a test may have seeded.
    static bool seeded = false;
    if (!seeded) {
        Randomize();
        seeded = true;
    }
    ChartToolTypes();
    try {
        for (; FStarted < FUnits.size(); ++FStarted)
            if (FUnits[FStarted].Initialize)
                FUnits[FStarted].Initialize();
    } catch (...) {
        FinalizeStarted();
        throw;
    }
}

TVornStartup::~TVornStartup()
{
    FinalizeStarted();
}

std::vector<std::string> TVornStartup::Started() const
{
    std::vector<std::string> names;
    for (std::size_t i = 0; i < FStarted; ++i)
        names.push_back(FUnits[i].Name);
    return names;
}

void TVornStartup::FinalizeStarted() noexcept
{
    while (FStarted > 0) {
        const TVornUnit& unit = FUnits[--FStarted];
        try {
            if (unit.Finalize)
                unit.Finalize();
        } catch (...) {
            // The end of the program goes on with the other units.
        }
    }
}

} // namespace vorn
