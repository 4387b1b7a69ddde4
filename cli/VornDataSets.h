// The example's data sets for the batch front-end: the iris views and the random cloud.
#pragma once

#include "cli/VornPointTable.h"

namespace vorn {

// The 150 iris flowers built into the program, with the column mapping 0 … 4 of the example's
// data-set list (any other number maps as 4). ThreeD adds the mapping's Z column.
TPointTable IrisPoints(int Mapping, bool ThreeD);

// Parses iris lines ("5.1,3.5,1.4,0.2,Iris-setosa") with a mapping; raises Exception naming the
// line for a line that does not hold four numbers.
TPointTable IrisPointsFrom(const std::string& Lines, int Mapping, bool ThreeD);

// N random points drawn from the process-wide generator as the example draws them: first the
// 2D cloud (r1, r2 per point), then the 3D cloud (r1, r2, r3 per point), every coordinate
// r × 0.005 with 0 ≤ r ≤ 999. Both clouds are drawn so that a seed gives the example's data;
// ThreeD picks which one is returned. N ≤ 0 gives no points.
TPointTable RandomPoints(int N, bool ThreeD);

} // namespace vorn
