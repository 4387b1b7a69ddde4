#include "example/ExampleUnits.h"

#include "chart/canvas/VornGLCanvas.h"
#include "tool/VornClusteringTool.h"

namespace vorn {

TVornUnits ExampleUnits()
{
    return {
        {"VornGLCanvas", RegisterGLCanvas, {}},
        {"VornClusteringTool", RegisterClusteringTool, UnregisterClusteringTool},
    };
}

} // namespace vorn
