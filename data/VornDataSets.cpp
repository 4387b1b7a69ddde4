/*
 * Supplies the iris flowers, parsed from built-in text, and random clouds of points. IrisFlowers
 * parses through ParseIrisLines and keeps the result; IrisMapping gives column numbers that index
 * a flower's Measures. The random part hands its points to callbacks and stores nothing, but moves
 * the process-wide generator on.
 */
#include "data/VornDataSets.h"

#include "platform/core/NumberText.h"
#include "platform/core/SysUtils.h"
#include "platform/core/System.h"

namespace vorn {

namespace {

// Field K (from 1) of a line split at commas; empty past the last field.
std::string_view Field(std::string_view Line, int K)
{
    for (; K > 1; --K) {
        const std::size_t comma = Line.find(',');
        if (comma == std::string_view::npos)
            return {};
        Line.remove_prefix(comma + 1);
    }
    // Without a further comma find gives npos and substr takes the rest of the line.
    return Line.substr(0, Line.find(','));
}

} // namespace

std::vector<TIrisFlower> ParseIrisLines(std::string_view Lines)
{
    std::vector<TIrisFlower> flowers;
    int lineNo = 0;
    while (!Lines.empty()) {
        const std::size_t end = Lines.find('\n');
        std::string_view line = Lines.substr(0, end);
        Lines.remove_prefix(end == std::string_view::npos ? Lines.size() : end + 1);
        // Counted before blank lines are skipped, so the number in an error matches the text.
        ++lineNo;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty())
            continue;
        TIrisFlower f;
        for (int k = 0; k < 4; ++k)
            if (!ParseFloatText(Field(line, k + 1), '.', f.Measures[k]))
                throw Exception("iris data, line " + std::to_string(lineNo) + ": field " +
                                std::to_string(k + 1) + " is not a number");
        f.Species = Field(line, 5);
        flowers.push_back(std::move(f));
    }
    return flowers;
}

const std::vector<TIrisFlower>& IrisFlowers()
{
    // Parsed on the first call and kept until the process ends; if parsing throws, the next call
    // tries again.
    static const std::vector<TIrisFlower> flowers = ParseIrisLines(IrisLines());
    return flowers;
}

TIrisMapping IrisMapping(int Mapping)
{
    // Column numbers from 0 of X, Y and Z for each mapping.
    static constexpr TIrisMapping Mappings[IrisMappingCount] = {
        {0, 1, 2}, {1, 2, 3}, {2, 3, 0}, {3, 0, 1}, {0, 2, 3}};
    return Mappings[(Mapping >= 0 && Mapping < IrisMappingCount) ? Mapping : IrisMappingCount - 1];
}

std::string IrisMeasureName(int Measure)
{
    static constexpr const char* Names[4] = {"Sepal length (cm)", "Sepal width (cm)",
                                             "Petal length (cm)", "Petal width (cm)"};
    return Measure >= 0 && Measure < 4 ? Names[Measure] : "";
}

double RandomCoordinate()
{
    // Draws 0 … 999 become 0 … 4.995 in steps of 0.005: 500 gives 2.5.
    return static_cast<double>(static_cast<long double>(Random(1000)) * 0.005L);
}

void DrawRandomClouds(int N, const std::function<void(double X, double Y)>& Flat,
                      const std::function<void(double X, double Y, double Z)>& Deep)
{
    if (Flat)
        for (int i = 0; i < N; ++i) {
            // Separate statements fix the order of the draws; as arguments of one call their order
            // would be open.
            const double x = RandomCoordinate();
            const double y = RandomCoordinate();
            Flat(x, y);
        }
    // Comes after the whole flat cloud: with both callbacks and N = 2, four draws precede these
    // six.
    if (Deep)
        for (int i = 0; i < N; ++i) {
            const double x = RandomCoordinate();
            const double y = RandomCoordinate();
            const double z = RandomCoordinate();
            Deep(x, y, z);
        }
}

} // namespace vorn
