// Fitting a chart's 3D view to its bounds: the zoom at which the whole 3D box, with room for
// its labels, lies inside the chart.
#pragma once

#include "chart/chart/VornChart.h"

namespace vorn {

// The largest zoom (percent, 1 … 400) at which every corner of the 3D box of the chart's last
// layout lies inside the chart's bounds, Margin pixels from the left, right and bottom edges
// and below the top of the plot area (the title stays clear). The chart must have been laid
// out in 3D at its present size; the canvas keeps the view it had.
double FitZoom3D(TCustomAxisPanel& Chart, int Margin);

// For a chart in 3D view: lays it out at its size and sets the zoom FitZoom3D finds, with a margin
// of a few lines of the axis labels' font for the labels and titles.
void FitView3D(TCustomAxisPanel& Chart);

} // namespace vorn
