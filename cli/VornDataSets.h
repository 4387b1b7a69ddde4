// The example's data sets as the front-end's point tables: the iris views and the random cloud
// (data/VornDataSets.h holds the data).
#pragma once

#include "cli/VornPointTable.h"

namespace vorn {

// The 150 iris flowers built into the program, with the column mapping 0 … 4 of the example's
// data-set list (any other number maps as 4). ThreeD adds the mapping's Z column.
TPointTable IrisPoints(int Mapping, bool ThreeD);

// N random points as the example draws them: both clouds are drawn, so that a seed gives the
// example's data and leaves the generator where the example leaves it; ThreeD picks which one
// is returned. N <= 0 gives no points.
TPointTable RandomPoints(int N, bool ThreeD);

} // namespace vorn
