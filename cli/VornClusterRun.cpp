#include "cli/VornClusterRun.h"

#include "platform/core/SysUtils.h"
#include "platform/core/System.h"

namespace vorn {

void StartClusterProcess()
{
    MaskFPUExceptions();
    Randomize();
}

std::string RunClustering(const TPointTable&, const TClusterOptions&)
{
    throw Exception("the clustering tool is not built yet");
}

} // namespace vorn
