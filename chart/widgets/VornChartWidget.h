// A thin widget host for a chart (see TVornPanelWidget).
#pragma once

#include "chart/widgets/VornPanelWidget.h"

namespace vorn {

class TCustomAxisPanel;

class TVornChartWidget : public TVornPanelWidget {
public:
    explicit TVornChartWidget(QWidget* Parent = nullptr);

    // The hosted chart (not owned; null to detach).
    TCustomAxisPanel* Chart() const;
    void SetChart(TCustomAxisPanel* Value);

    QSize sizeHint() const override { return QSize(400, 250); }
};

} // namespace vorn
