// The example's data sets, shared by the window and the batch front-end: Fisher's 150 iris
// flowers with the five column mappings of the data-set list, and the random cloud.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

// One iris line: sepal length, sepal width, petal length and petal width in centimetres, and
// the species.
struct TIrisFlower {
    double Measures[4] = {};
    std::string Species;
};

// The built-in lines ("5.1,3.5,1.4,0.2,Iris-setosa"), a flower each, each ended by a line feed.
std::string_view IrisLines();

// Parses iris lines: four numbers with "." and the species, split at commas (a fifth field
// that is missing reads as empty, fields after it are ignored). A closing "\r" is dropped and
// blank lines are skipped. Raises Exception "iris data, line N: field K is not a number".
std::vector<TIrisFlower> ParseIrisLines(std::string_view Lines);

// The built-in flowers, parsed on first use.
const std::vector<TIrisFlower>& IrisFlowers();

// The measures (0 … 3) a mapping of the data-set list shows as X, Y and Z.
struct TIrisMapping {
    int X, Y, Z;
};
constexpr int IrisMappingCount = 5;
// Mapping 0 … 4; any other number maps as 4.
TIrisMapping IrisMapping(int Mapping);

// The name of measure 0 … 3 as an axis title ("Sepal length (cm)"); empty for any other.
std::string IrisMeasureName(int Measure);

// A random coordinate from the process-wide generator: 0.000 … 4.995 in steps of 0.005, the
// product r × 0.005 formed in extended precision.
double RandomCoordinate();

// Draws the random data set of N points a cloud from the process-wide generator: first the
// flat cloud (two draws a point), then the deep one (three draws a point), each point handed on
// as it is drawn. An empty function skips that cloud's draws altogether; N <= 0 draws nothing.
void DrawRandomClouds(int N, const std::function<void(double X, double Y)>& Flat,
                      const std::function<void(double X, double Y, double Z)>& Deep);

} // namespace vorn
