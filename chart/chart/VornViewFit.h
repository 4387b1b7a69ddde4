// Fitting a chart's 3D view to its bounds: the zoom at which the whole 3D box, with room for
// its labels, lies inside the chart.
#pragma once

#include "chart/chart/VornChart.h"

namespace vorn {

// The largest zoom (percent, 1 … 400) at which every corner of the 3D box of the chart's last
// layout lies inside the chart's bounds less Margins (left, right and bottom from the chart's
// edges, top from the top of the plot area, so the title stays clear). The chart must have
// been laid out in 3D at its present size; the canvas keeps the view it had.
double FitZoom3D(TCustomAxisPanel& Chart, const TRect& Margins);

// For a chart in 3D view: lays it out at its size and sets the zoom FitZoom3D finds, with
// room on each side for the axes' labels and titles that stand out of the box.
void FitView3D(TCustomAxisPanel& Chart);

} // namespace vorn
