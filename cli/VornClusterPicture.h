// The picture of a run: the chart with the coloured points and the tool's drawing, as PNG.
#pragma once

#include <QByteArray>

#include <memory>
#include <string>
#include <vector>

#include "chart/chart/VornChart.h"
#include "cli/VornClusterOptions.h"
#include "engine/VornClusterScores.h"
#include "tool/VornClusteringTool.h"

namespace vorn {

// A tool that fills each top-level cluster's bounds with the cluster's colour at the tool's
// transparency, through the tool's own cluster drawing. Attach it to the chart before Tool
// and switch Tool's ShowBounds off: Tool then draws the markers over the fills.
std::unique_ptr<TVornCustomTool> MakeClusterFillTool(TClusteringTool& Tool);

// Readies the chart for the picture (axis titles from Names, or X, Y, Z; unplaced points in
// grey; the series draws many points with smaller pointers itself, PointerSizeFor) and paints it
// into O.PngFile at O.Width × O.Height. Raises Exception naming the file and the system's reason
// when it cannot be written.
void WriteClusterPicture(TChart& Chart, TChartSeries& Series, const TClusterOptions& O,
                         const std::vector<std::string>& Names, const TRowClusters& Rows);

// Writes the picture's bytes to File; raises Exception with the system's reason on failure.
void WritePictureFile(const std::string& File, const QByteArray& Bytes);

} // namespace vorn
