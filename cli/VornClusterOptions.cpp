#include "cli/VornClusterOptions.h"

#include <cmath>
#include <limits>
#include <string_view>

#include "cli/VornClusterNames.h"
#include "platform/core/NumberText.h"
#include "platform/core/SysUtils.h"

namespace vorn {

namespace {

// Decimal digits with one optional sign; "+-3" and "0x10" are not integers here.
long long ParseInteger(const std::string& Option, const std::string& Value, long long Min,
                       long long Max)
{
    std::string_view digits(Value);
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-'))
        digits.remove_prefix(1);
    bool decimal = !digits.empty();
    for (const char c : digits)
        decimal = decimal && c >= '0' && c <= '9';
    std::int64_t v = 0;
    if (!decimal || !ParseIntegerText(Value, std::numeric_limits<std::int64_t>::min(),
                                      std::numeric_limits<std::int64_t>::max(), v))
        throw Exception(Option + " needs an integer, not '" + Value + "'");
    if (v < Min || v > Max)
        throw Exception(Option + " must be between " + std::to_string(Min) + " and " +
                        std::to_string(Max) + ", not " + Value);
    return v;
}

// A finite number with "." as decimal separator; one too small for a double is 0.
double ParseReal(const std::string& Option, const std::string& Value)
{
    double v = 0;
    if (!ParseFloatText(Value, '.', v))
        throw Exception(Option + " needs a finite number, not '" + Value + "'");
    return v;
}

std::vector<std::string> ParseColumns(const std::string& Value)
{
    std::vector<std::string> columns;
    std::size_t start = 0;
    for (;;) {
        const auto comma = Value.find(',', start);
        columns.emplace_back(Trim(std::string_view(Value).substr(
            start, comma == std::string::npos ? comma : comma - start)));
        if (columns.back().empty())
            columns.clear();
        if (comma == std::string::npos || columns.empty())
            break;
        start = comma + 1;
    }
    if (columns.size() < 2 || columns.size() > 3)
        throw Exception("--columns needs 2 or 3 columns, each a number from 1 or a header name, "
                        "separated by commas, not '" +
                        Value + "'");
    return columns;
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
            flag();
            o.Help = true;
        } else if (arg == "--iris") {
            setInput(TInputKind::Iris, arg);
            o.IrisMapping = static_cast<int>(ParseInteger(arg, value(), 0, 4));
        } else if (arg == "--random") {
            setInput(TInputKind::Random, arg);
            o.RandomCount = static_cast<int>(ParseInteger(arg, value(), 0, 10000000));
        } else if (arg == "--columns") {
            o.Columns = ParseColumns(value());
        } else if (arg == "--decimal-comma") {
            flag();
            o.DecimalComma = true;
        } else if (arg == "--standardize") {
            flag();
            o.Standardize = true;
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
        } else if (arg == "--with-input") {
            flag();
            o.WithInput = true;
        } else if (arg == "--no-indices") {
            flag();
            o.NoIndices = true;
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
            o.SizeGiven = true;
        } else if (arg == "--centers") {
            flag();
            o.Centers = true;
        } else if (arg == "--centroids") {
            flag();
            o.Centroids = true;
        } else if (arg == "--legend") {
            flag();
            o.Legend = true;
        } else if (arg == "--labels") {
            flag();
            o.Labels = true;
        } else if (arg == "--no-bounds") {
            flag();
            o.NoBounds = true;
        } else if (arg == "--opengl") {
            flag();
            o.OpenGL = true;
        } else if (arg == "--fill") {
            const std::string v = value();
            if (v == "tool")
                o.Fill = TFillStyle::Tool;
            else if (v == "clusters")
                o.Fill = TFillStyle::Clusters;
            else
                throw Exception("unknown value '" + v + "' for --fill (expected tool|clusters)");
        } else if (arg == "-") {
            setInput(TInputKind::StdIn, "-");
        } else if (arg.starts_with("-")) {
            throw Exception("unknown option '" + Args[i] + "' (see --help)");
        } else {
            setInput(TInputKind::File, arg);
            o.FileName = arg;
        }
    }
    if (o.Help)
        return o;
    if (o.Input == TInputKind::None)
        throw Exception("no input: give a CSV file, '-' for standard input, --iris MAPPING or "
                        "--random N (see --help)");
    const bool csv = o.Input == TInputKind::File || o.Input == TInputKind::StdIn;
    if (!csv && !o.Columns.empty())
        throw Exception("--columns chooses columns of a CSV input, not of --iris or --random");
    if (!csv && o.DecimalComma)
        throw Exception("--decimal-comma is for a CSV input, not for --iris or --random");
    if (o.WithInput && o.Format != TOutputFormat::Csv)
        throw Exception("--with-input needs --csv");
    return o;
}

std::vector<std::string> UnusedSettings(const TClusterOptions& O, TClusteringMethod Method)
{
    std::vector<std::string> notes;
    const std::string method = CommandName(ClusteringMethodInfo, Method);
    auto unused = [&](bool Given, const char* Option) {
        if (Given)
            notes.push_back(std::string("warning: ") + Option + " is not used by --method " +
                            method + "; ignored");
    };
    unused(O.Linkage.has_value() && Method != cmHierarchical, "--linkage");
    unused(O.Clusters.has_value() && Method == cmQT, "--clusters");
    unused(O.MaxIterations.has_value() && Method != cmKMeans, "--max-iterations");
    unused(O.QTMinCount.has_value() && Method != cmQT, "--qt-min-count");
    unused(O.QTMaxDiameter.has_value() && Method != cmQT, "--qt-max-diameter");
    if (O.PngFile.empty()) {
        auto noPicture = [&](bool Given, const char* Option) {
            if (Given)
                notes.push_back(std::string("warning: ") + Option +
                                " only changes the picture, and there is no --png; ignored");
        };
        noPicture(O.Centers, "--centers");
        noPicture(O.Centroids, "--centroids");
        noPicture(O.NoBounds, "--no-bounds");
        noPicture(O.Legend, "--legend");
        noPicture(O.Labels, "--labels");
        noPicture(O.SizeGiven, "--size");
        noPicture(O.Fill.has_value(), "--fill");
        noPicture(O.OpenGL, "--opengl");
    }
    return notes;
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
    const std::string clusters = IntToStr(tool.KMeans()->NumClusters());
    const std::string iterations = IntToStr(tool.KMeans()->MaxIterations());
    const std::string lambda = ShortestText(tool.MinkowskiLambda());
    const std::string minCount = IntToStr(tool.QTClustering()->MinCount());
    const std::string maxDiameter = ShortestText(tool.QTClustering()->MaxDiameter());
    std::string text = R"(Usage: vorncluster [OPTIONS] (FILE | - | --iris MAPPING | --random N)

Clusters points with the Vorngraph clustering tool and reports the result.

Input (exactly one):
  FILE                   CSV file. Fields are separated by commas or by semicolons (the
                         first line's separator holds for the whole file) and may be in
                         double quotes; lines end in LF, CR LF or CR. Numbers take "." as
                         decimal separator; a file separated by semicolons may also use a
                         decimal comma ("1,5"). The first line is a header when none of its
                         fields reads as a number. Without --columns the file has 2 or 3
                         numeric columns (3 make a 3D series). Rows keep their order: a
                         leaf's index is its row (0-based, header not counted). A file
                         without data rows is an error.
  -                      the same CSV read from standard input
  --iris MAPPING         the built-in iris data, column mapping 0 ... 4:
                           0: X sepal length, Y sepal width,  Z petal length
                           1: X sepal width,  Y petal length, Z petal width
                           2: X petal length, Y petal width,  Z sepal length
                           3: X petal width,  Y sepal length, Z sepal width
                           4: X sepal length, Y petal length, Z petal width
  --random N             N random points, coordinates 0 ... 4.995 in steps of 0.005
  --columns A,B[,C]      the 2 or 3 CSV columns to cluster (3 make a 3D series), each a
                         column number from 1 or a header name; the other columns may
                         hold anything (an id, a species name)
  --decimal-comma        the CSV fields are separated by semicolons and "," is the only
                         decimal separator
  --standardize          each column is shifted to mean 0 and divided by its standard
                         deviation (over all rows, divided by n) before clustering; a
                         constant column becomes 0. Centres, indices and the picture are
                         then in these standardized units.

Settings (defaults are the tool's):
)";
    text += EnumSetting("--method", ClusteringMethodInfo, tool.Method());
    text += R"(                         kmeans: draws --clusters centres from the points at random
                           (the same point may be drawn twice), then assigns every point
                           to its nearest centre and moves each centre to the mean of its
                           points, pass by pass, until no point moves or --max-iterations
                           passes ran; a cluster left without points is dropped.
                         hierarchical: starts with one cluster per point and merges the
                           two closest top-level clusters until at most --clusters remain;
                           it always makes at least one merge. Every merged cluster has
                           exactly two parts.
                         qt: the point with the most neighbours closer than
                           --qt-max-diameter (measured from that point, not between the
                           members) makes a cluster with them, until no point has
                           --qt-min-count neighbours left; the rest are unplaced.
)";
    text += EnumSetting("--distance", DistanceMethodInfo, tool.Distance());
    text += R"(                         manhattan: sum of |d|; chebyshev: largest |d|; minkowski:
                         (sum of |d|^lambda)^(1/lambda); sorensen: sum of |d| divided by
                         the signed sum of both points' coordinates (0 when that is 0), so
                         negative coordinates can give negative distances. Every distance
                         is a single-precision float.
)";
    text += EnumSetting("--linkage", LinkageMethodInfo, tool.Linkage());
    text += R"(                         hierarchical only. A merged cluster's members are its two
                         parts (a part's record is its centre, or the point of a leaf),
                         and the linkages compare the two clusters' direct members, not
                         all points below them, so they are not the textbook single,
                         complete, average and Ward methods:
                           none: the distance of the two centres, where a merged
                             cluster's centre is the midpoint of its two parts
                             (median linkage)
                           single, complete, average: the smallest, largest and mean
                             distance between the direct members of one and the other
                           ward: how much the sum of squared distances of the direct
                             members from their centre grows when the two are joined
  --clusters N           number of clusters of k-means or hierarchical (default )" +
            clusters + R"()
  --max-iterations N     k-means passes at most (default )" +
            iterations + R"()
  --lambda X             Minkowski exponent, not 0 (default )" +
            lambda + R"()
  --qt-min-count N       least number of neighbours of a QT cluster's seed (default )" +
            minCount + R"()
  --qt-max-diameter X    QT neighbour distance limit, from the seed (default )" +
            maxDiameter + R"()
  --3d                   a 3D series even for 2 columns (Z = 0)
  --seed S               seed the generator (0 ... 4294967295) so that random data and
                         k-means seeds are reproducible; otherwise seeded from the clock
A setting that the chosen method does not use gives a warning on standard error.

Output (a text summary by default: the clusters with their size and centre, in 6
significant digits, and the figures below):
  --json                 {"elapsedMs", "daviesBouldin", "dunn", "silhouette", "inertia",
                         "passes", "rootCenter", "clusters", "unplaced"} with nodes
                         {"center", "index", "unclustered", "children"}; numbers exact
                         (shortest text that reads back); "inertia" and "passes" for
                         kmeans only
  --csv                  a header "row,cluster", then one line per input row: the row and
                         the position of its top-level cluster, -1 when it is in no
                         cluster (qt's unplaced points, rows whose distances are not
                         finite)
  --with-input           with --csv: the clustered columns between row and cluster, under
                         the input's header names (or X, Y, Z)
  --no-indices           leave the quality indices out of the text and JSON reports (they
                         measure all pairs of points)
  --png FILE             also paint the chart with the coloured points and the clusters
  --size WxH             size of the PNG (default 800x600)
  --centers              draw the cluster centres in the PNG
  --centroids            draw the cluster centroids in the PNG
  --no-bounds            do not draw the cluster bounds in the PNG
  --legend               a legend of the clusters' colours, numbers and sizes in the PNG,
                         in the corner of the plot where it hides the fewest points
  --labels               each cluster's number beside its centre in the PNG
  --fill tool|clusters   the bounds filled with the tool's brush (default) or each with its
                         cluster's colour, at the tool's transparency
  --opengl               paint the PNG through the OpenGL canvas, lit as the example's
                         (needs a display with OpenGL; without one it is an error)
  --help                 this text

Figures:
  passes                 kmeans: the passes its run made
  inertia                kmeans: the sum of the squared Euclidean distances of the points
                         from their cluster's centre
  Davies-Bouldin         the mean over the top-level clusters of the worst ratio of two
                         clusters' spreads to their separation, both measured over each
                         cluster's direct members (for hierarchical: its two parts);
                         lower is better. qt's group of unplaced points counts like a
                         cluster.
  Dunn                   the smallest distance between members of two different clusters
                         over the largest distance between two members of one cluster
                         (direct members, as above); higher is better, 0 when undefined
  silhouette             the mean over the clustered points of (b - a) / max(a, b), with a
                         the mean distance to the other points of its cluster and b the
                         least mean distance to the points of another cluster; a point
                         alone in its cluster scores 0. Unplaced points are left out; with
                         fewer than two clusters it is not defined (JSON null).
  The indices use the chosen distance and cost a distance for every pair of points; they
  are left out when --csv is the only output, or with --no-indices.
  A row that is in no cluster (its distances are not finite) is named on standard error
  and in the reports.

Examples:
  vorncluster data.csv --method kmeans --clusters 3 --seed 1
  vorncluster iris.csv --columns sepal_length,petal_length --standardize --csv --with-input
  vorncluster measures.csv --decimal-comma --method hierarchical --linkage ward --json
  vorncluster points.csv --method qt --qt-max-diameter 0.5 --png qt.png --fill clusters
  vorncluster --iris 0 --3d --png iris.png --centers --size 1024x768

Exit status: 0 on success (also after a warning), 2 on bad input or a failed run (one
message on standard error, nothing on standard output).
)";
    return text;
}

} // namespace vorn
