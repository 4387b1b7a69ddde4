/*
 * Narrows the general panel host to one kind of panel, so Chart casts back what SetChart handed
 * over, with no run-time check.
 */
#include "chart/widgets/VornChartWidget.h"

#include "chart/chart/VornChart.h"

namespace vorn {

TVornChartWidget::TVornChartWidget(QWidget* Parent) : TVornPanelWidget(Parent)
{
    setMouseTracking(true); // the chart's tools follow the pointer
}

TCustomAxisPanel* TVornChartWidget::Chart() const
{
    return static_cast<TCustomAxisPanel*>(Panel());
}

void TVornChartWidget::SetChart(TCustomAxisPanel* Value)
{
    SetPanel(Value);
}

} // namespace vorn
