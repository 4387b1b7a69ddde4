// The command line of vorncluster.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/VornBaseClustering.h"
#include "tool/VornClusteringTool.h"
#include "tool/VornSeriesProvider.h"

namespace vorn {

enum class TInputKind { None, File, StdIn, Iris, Random };
enum class TOutputFormat { Text, Json, Csv };

struct TClusterOptions {
    bool Help = false;
    TInputKind Input = TInputKind::None;
    std::string FileName; // File
    int IrisMapping = 0;  // Iris: 0 … 4
    int RandomCount = 0;  // Random
    // Unset settings keep the tool's defaults.
    std::optional<TClusteringMethod> Method;
    std::optional<TDistanceMethod> Distance;
    std::optional<TLinkageMethod> Linkage;
    std::optional<int> Clusters, MaxIterations, QTMinCount;
    std::optional<float> Lambda;
    std::string LambdaText; // as given, for messages
    std::optional<double> QTMaxDiameter;
    std::optional<std::uint32_t> Seed;
    bool Force3D = false;
    TOutputFormat Format = TOutputFormat::Text;
    std::string PngFile;
    int Width = 800, Height = 600;
    bool Centers = false, Centroids = false, NoBounds = false;
};

// Parses the arguments after the program name; raises Exception with a message naming the
// offending option or value.
TClusterOptions ParseClusterOptions(const std::vector<std::string>& Args);

// The text of --help.
std::string ClusterHelpText();

} // namespace vorn
