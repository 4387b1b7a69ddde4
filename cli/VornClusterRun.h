// One run of vorncluster: the points into a series on a chart, the clustering tool bound to it,
// the run, the report and the optional picture.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "chart/chart/VornStartup.h"
#include "cli/VornClusterOptions.h"

namespace vorn {

// The units the front-end starts: the clustering tool's registration.
TVornUnits ClusterUnits();

// Process start-up of the front-end, once per process: the chart library's start-up (floating-
// point exceptions masked, the generator seeded from the clock) with ClusterUnits; they end
// when the process does.
void StartClusterProcess();

// Clusters the points the options name (a CSV from In for "-") with the options' settings,
// writes the picture, then each warning as a line on Err and the report to Out. Raises
// Exception for bad input, a bad setting or a picture that cannot be written, before
// anything is written to Out or Err.
void RunClustering(const TClusterOptions& Options, std::istream& In, std::ostream& Out,
                   std::ostream& Err);

// The whole front-end: Args are the arguments after the program name, In is standard input.
// Writes the report to Out and warnings to Err only when the run succeeds, an error as one
// line on Err otherwise, and returns the exit status (0 success, 2 bad input or a failed run).
int ClusterMain(const std::vector<std::string>& Args, std::istream& In, std::ostream& Out,
                std::ostream& Err);

} // namespace vorn
