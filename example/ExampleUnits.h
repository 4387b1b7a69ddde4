// The units the example starts before its window exists and ends after it is gone, in order.
#pragma once

#include "chart/chart/VornStartup.h"

namespace vorn {

TVornUnits ExampleUnits();

} // namespace vorn
