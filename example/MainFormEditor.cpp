/*
 * Builds the chart editor as a plain dialog and hands its ownership to the caller.
 */
#include "example/MainFormEditor.h"

#include "chart/editor/VornChartEditor.h"

namespace vorn {

std::unique_ptr<QDialog> CreateChartEditor(TCustomAxisPanel& Chart, TVornCustomTool* Tool,
                                           QWidget* Owner)
{
    auto editor = std::make_unique<TChartEditor>(Owner, &Chart);
    editor->setObjectName(QStringLiteral("ChartEditor"));
    // A null tool leaves the editor on its initial page.
    if (Tool)
        editor->SelectTool(Tool);
    return editor;
}

} // namespace vorn
