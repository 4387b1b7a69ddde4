// What "&Options..." and the toolbar's edit button open: the library's chart editor for the
// chart, on its tools page with the given tool selected (its options form embedded), or on its
// series page without a tool.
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
