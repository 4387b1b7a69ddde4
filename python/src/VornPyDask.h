// The steps of a k-means run spread over the parts of a data set (vorngraph.dask): the seed
// rows the engine draws, and one pass over one part, with the engine's nearest-centre rule.
#pragma once

#include <pybind11/pybind11.h>

namespace vorn {

// Adds seed_rows, kmeans_partition and nearest_centres to the module.
void RegisterDaskSteps(pybind11::module_& Module);

} // namespace vorn
