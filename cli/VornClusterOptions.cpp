#include "cli/VornClusterOptions.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "cli/VornClusterNames.h"
#include "cli/VornPointTable.h"
#include "platform/core/SysUtils.h"

namespace vorn {

namespace {

long long ParseInteger(const std::string& Option, const std::string& Value, long long Min,
                       long long Max)
{
    long long v = 0;
    const char* b = Value.data();
    const char* e = b + Value.size();
    if (b != e && *b == '+')
        ++b;
    const auto [end, ec] = std::from_chars(b, e, v);
    if (b == e || ec != std::errc() || end != e)
        throw Exception(Option + " needs an integer, not '" + Value + "'");
    if (v < Min || v > Max)
        throw Exception(Option + " must be between " + std::to_string(Min) + " and " +
                        std::to_string(Max) + ", not " + Value);
    return v;
}

double ParseReal(const std::string& Option, const std::string& Value)
{
    double v = 0;
    if (!ParseFiniteDouble(Value, v))
        throw Exception(Option + " needs a finite number, not '" + Value + "'");
    return v;
}

constexpr long long IntMax = std::numeric_limits<int>::max();

} // namespace

TClusterOptions ParseClusterOptions(const std::vector<std::string>& Args)
{
    TClusterOptions o;
    bool formatSet = false;
    auto setInput = [&](TInputKind Kind, const std::string& What) {
        if (o.Input != TInputKind::None)
            throw Exception("more than one input given (" + What +
                            "): give one CSV file, '-', --iris or --random");
        o.Input = Kind;
    };
    auto setFormat = [&](TOutputFormat F) {
        if (formatSet && o.Format != F)
            throw Exception("--json and --csv cannot be combined");
        formatSet = true;
        o.Format = F;
    };
    for (std::size_t i = 0; i < Args.size(); ++i) {
        std::string arg = Args[i];
        std::optional<std::string> inlineValue;
        if (arg.starts_with("--")) {
            const auto eq = arg.find('=');
            if (eq != std::string::npos) {
                inlineValue = arg.substr(eq + 1);
                arg.resize(eq);
            }
        }
        auto value = [&]() -> std::string {
            if (inlineValue)
                return *inlineValue;
            if (i + 1 >= Args.size())
                throw Exception(arg + " needs a value");
            return Args[++i];
        };
        auto flag = [&]() {
            if (inlineValue)
                throw Exception(arg + " takes no value");
        };
        if (arg == "--help" || arg == "-h") {
            o.Help = true;
        } else if (arg == "--iris") {
            setInput(TInputKind::Iris, arg);
            o.IrisMapping = static_cast<int>(ParseInteger(arg, value(), 0, 4));
        } else if (arg == "--random") {
            setInput(TInputKind::Random, arg);
            o.RandomCount = static_cast<int>(ParseInteger(arg, value(), 0, 10000000));
        } else if (arg == "--method") {
            o.Method = static_cast<TClusteringMethod>(
                ParseCommandName(ClusteringMethodInfo, arg, value()));
        } else if (arg == "--distance") {
            o.Distance =
                static_cast<TDistanceMethod>(ParseCommandName(DistanceMethodInfo, arg, value()));
        } else if (arg == "--linkage") {
            o.Linkage =
                static_cast<TLinkageMethod>(ParseCommandName(LinkageMethodInfo, arg, value()));
        } else if (arg == "--clusters") {
            o.Clusters = static_cast<int>(ParseInteger(arg, value(), 1, IntMax));
        } else if (arg == "--max-iterations") {
            o.MaxIterations = static_cast<int>(ParseInteger(arg, value(), 1, IntMax));
        } else if (arg == "--lambda") {
            const std::string v = value();
            const double d = ParseReal(arg, v);
            if (std::fabs(d) > std::numeric_limits<float>::max())
                throw Exception(arg + " is out of range: " + v);
            o.Lambda = static_cast<float>(d);
            o.LambdaText = v;
        } else if (arg == "--qt-min-count") {
            o.QTMinCount = static_cast<int>(ParseInteger(arg, value(), 0, IntMax));
        } else if (arg == "--qt-max-diameter") {
            o.QTMaxDiameter = ParseReal(arg, value());
        } else if (arg == "--3d") {
            flag();
            o.Force3D = true;
        } else if (arg == "--seed") {
            o.Seed = static_cast<std::uint32_t>(ParseInteger(arg, value(), 0, 4294967295LL));
        } else if (arg == "--json") {
            flag();
            setFormat(TOutputFormat::Json);
        } else if (arg == "--csv") {
            flag();
            setFormat(TOutputFormat::Csv);
        } else if (arg == "--png") {
            o.PngFile = value();
            if (o.PngFile.empty())
                throw Exception("--png needs a file name");
        } else if (arg == "--size") {
            const std::string v = value();
            const auto x = v.find('x');
            if (x == std::string::npos)
                throw Exception("--size needs WIDTHxHEIGHT, not '" + v + "'");
            o.Width = static_cast<int>(ParseInteger("--size width", v.substr(0, x), 16, 10000));
            o.Height = static_cast<int>(ParseInteger("--size height", v.substr(x + 1), 16, 10000));
        } else if (arg == "--centers") {
            flag();
            o.Centers = true;
        } else if (arg == "--centroids") {
            flag();
            o.Centroids = true;
        } else if (arg == "--no-bounds") {
            flag();
            o.NoBounds = true;
        } else if (arg == "-") {
            setInput(TInputKind::StdIn, "-");
        } else if (arg.starts_with("-")) {
            throw Exception("unknown option '" + Args[i] + "' (see --help)");
        } else {
            setInput(TInputKind::File, arg);
            o.FileName = arg;
        }
    }
    if (!o.Help && o.Input == TInputKind::None)
        throw Exception("no input: give a CSV file, '-' for standard input, --iris MAPPING or "
                        "--random N (see --help)");
    return o;
}

namespace {

// "  --method kmeans|hierarchical|qt   (default kmeans)", the default in a column of its own.
std::string EnumSetting(const char* Option, const TEnumInfo& Info, int Default)
{
    constexpr std::size_t column = 54;
    std::string s = std::string("  ") + Option + " " + CommandNames(Info);
    if (s.size() >= column)
        s += "\n" + std::string(column, ' ');
    else
        s.resize(column, ' ');
    return s + "(default " + CommandName(Info, Default) + ")\n";
}

} // namespace

std::string ClusterHelpText()
{
    const TClusteringTool tool(nullptr);
    std::string text = R"(Usage: vorncluster [OPTIONS] (FILE | - | --iris MAPPING | --random N)

Clusters points with the Vorngraph clustering tool and reports the result.

Input (exactly one):
  FILE                   CSV file with 2 or 3 numeric columns (3 make a 3D series), an
                         optional header line, '.' as decimal separator, fields separated by
                         commas or semicolons. Rows keep their order: a leaf's index is its
                         row (0-based, header not counted).
  -                      the same CSV read from standard input
  --iris MAPPING         the built-in iris data, column mapping 0 ... 4:
                           0: X sepal length, Y sepal width,  Z petal length
                           1: X sepal width,  Y petal length, Z petal width
                           2: X petal length, Y petal width,  Z sepal length
                           3: X petal width,  Y sepal length, Z sepal width
                           4: X sepal length, Y petal length, Z petal width
  --random N             N random points, coordinates 0 ... 4.995 in steps of 0.005

Settings (defaults are the tool's):
)";
    text += EnumSetting("--method", ClusteringMethodInfo, tool.Method());
    text += EnumSetting("--distance", DistanceMethodInfo, tool.Distance());
    text += EnumSetting("--linkage", LinkageMethodInfo, tool.Linkage());
    text += R"(  --clusters N           number of clusters of k-means or hierarchical (default 5)
  --max-iterations N     k-means passes at most (default 1000)
  --lambda X             Minkowski exponent, not 0 (default 3)
  --qt-min-count N       least number of neighbours of a QT cluster's seed (default 1)
  --qt-max-diameter X    QT neighbour distance limit (default 1)
  --3d                   a 3D series even for 2 columns (Z = 0)
  --seed S               seed the generator (0 ... 4294967295) so that random data and
                         k-means seeds are reproducible; otherwise seeded from the clock

Output (a text summary by default):
  --json                 {"elapsedMs", "daviesBouldin", "dunn", "rootCenter", "clusters"}
                         with nodes {"center", "index", "unclustered", "children"}
  --csv                  one line "row,cluster" per input row (cluster empty when the row
                         is in no cluster, e.g. left over by qt)
  --png FILE             also paint the chart with the coloured points and the clusters
  --size WxH             size of the PNG (default 800x600)
  --centers              draw the cluster centres in the PNG
  --centroids            draw the cluster centroids in the PNG
  --no-bounds            do not draw the cluster bounds in the PNG
  --help                 this text

Exit status: 0 on success, 2 on bad input (one message on standard error, nothing on
standard output).
)";
    return text;
}

} // namespace vorn
