#include "example/ExampleUnits.h"

#include "tool/VornClusteringTool.h"

namespace vorn {

TVornUnits ExampleUnits()
{
    return {
        {"VornClusteringTool", RegisterClusteringTool, UnregisterClusteringTool},
    };
}

} // namespace vorn
