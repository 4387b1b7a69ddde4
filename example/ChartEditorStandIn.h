// What "&Options..." shows while the chart library has no chart editor of its own: a modal
// dialog that lists the chart's series and tools with the given tool selected.
#pragma once

#include <QDialog>

#include <memory>

class QWidget;

namespace vorn {

class TCustomAxisPanel;
class TVornCustomTool;

std::unique_ptr<QDialog> CreateChartEditor(TCustomAxisPanel& Chart, TVornCustomTool* Tool,
                                           QWidget* Owner);

} // namespace vorn
