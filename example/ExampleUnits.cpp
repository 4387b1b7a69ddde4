/*
 * Builds the table of units, each a name with its start and end functions.
 */
#include "example/ExampleUnits.h"

#include "chart/panel/VornGLRender.h"
#include "dialogs/VornClusteringToolEditor.h"
#include "tool/VornClusteringTool.h"

namespace vorn {

TVornUnits ExampleUnits()
{
    return {
        {"VornGLCanvas", RegisterGLCanvas, {}},
        {"VornClusteringTool", RegisterClusteringTool, UnregisterClusteringTool},
        {"VornClusteringToolEditor", RegisterClusteringToolEditor, UnregisterClusteringToolEditor},
    };
}

} // namespace vorn
