// The command line of vorncluster.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/VornKMeansStarts.h"
#include "engine/VornBaseClustering.h"
#include "reader/VornCsvReader.h"
#include "engine/VornPointLinkage.h"
#include "tool/VornClusteringTool.h"
#include "tool/VornSeriesProvider.h"

namespace vorn {

enum class TInputKind { None, File, StdIn, Iris, Random };
enum class TOutputFormat { Text, Json, Csv };
// How the picture fills the cluster bounds: with the tool's own brush, or each in its colour.
enum class TFillStyle { Tool, Clusters };

struct TClusterOptions {
    bool Help = false;
    TInputKind Input = TInputKind::None;
    std::string FileName; // File
    int IrisMapping = 0;  // Iris: 0 … 4
    int RandomCount = 0;  // Random
    // CSV input: the chosen columns (numbers from 1 or header names) and a forced decimal comma.
    std::vector<std::string> Columns;
    bool DecimalComma = false;
    std::optional<TCsvSeparator> Delimiter; // unset: found in the first lines
    TCsvHeaderRule Header = TCsvHeaderRule::Auto;
    bool SkipMissing = false; // rows with a missing value left out instead of refused
    // Each column shifted to mean 0 and scaled to standard deviation 1 before clustering.
    bool Standardize = false;
    // Unset settings keep the tool's defaults.
    std::optional<TClusteringMethod> Method;
    std::optional<TDistanceMethod> Distance;
    std::optional<TLinkageMethod> Linkage;
    std::optional<TLinkagePoints> LinkagePoints; // hierarchical: direct members or all points
    std::optional<int> Clusters, MaxIterations, QTMinCount;
    // --clusters A..B: one run per count, reported as a table.
    std::optional<std::pair<int, int>> ClustersRange;
    std::optional<float> Lambda;
    std::string LambdaText; // as given, for messages
    std::optional<double> QTMaxDiameter;
    std::optional<std::uint32_t> Seed;
    std::optional<TKMeansInit> Init; // k-means starts other than the tool's own draws
    std::optional<int> Restarts;     // k-means runs, the lowest inertia kept
    bool Force3D = false;
    TOutputFormat Format = TOutputFormat::Text;
    bool WithInput = false; // --csv: the input columns before the cluster
    bool NoIndices = false; // no quality indices in the text and JSON reports
    std::string PngFile;
    // Hierarchical: the merges as scipy's linkage matrix, and as Newick text.
    std::string LinkageMatrixFile, NewickFile;
    int Width = 800, Height = 600;
    bool SizeGiven = false;
    bool Centers = false, Centroids = false, NoBounds = false;
    bool Legend = false, Labels = false; // the clusters' legend, their numbers at the centres
    std::optional<TFillStyle> Fill;
    bool OpenGL = false; // the picture painted through the OpenGL canvas
    // The progress line on standard error: --progress forces it, --quiet silences it; unset,
    // a long run shows it when standard error is a terminal.
    std::optional<bool> Progress;
};

// Parses the arguments after the program name; raises Exception with a message naming the
// offending option or value.
TClusterOptions ParseClusterOptions(const std::vector<std::string>& Args);

// One line per given setting that the run will not use (a setting of another method, a
// picture setting without --png), without the program name.
std::vector<std::string> UnusedSettings(const TClusterOptions& Options, TClusteringMethod Method);

// The text of --help.
std::string ClusterHelpText();

} // namespace vorn
