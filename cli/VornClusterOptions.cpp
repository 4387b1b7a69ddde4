/*
 * Turns the command line into a TClusterOptions, and writes the help text and the warnings about
 * unused settings, all from one table. ParseClusterOptions finds the table entry of each argument
 * and lets its Read function store the value, through a TParse for the state of the parse and a
 * TValue that fetches the value; CheckCombinations then tests the options against each other.
 * UnusedSettings and ClusterHelpText walk the same table, so an option's parsing, help and warning
 * rule are changed in one place. Bad input leaves as an Exception.
 */
#include "cli/VornClusterOptions.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

#include "cli/VornClusterNames.h"
#include "engine/VornClusteringSession.h"
#include "platform/core/NumberText.h"
#include "platform/core/SysUtils.h"

namespace vorn {

namespace {

// Decimal digits with one optional sign; "+-3" and "0x10" are not integers here.
long long ParseInteger(const std::string& Option, const std::string& Value, long long Min,
                       long long Max)
{
    // The view serves the shape test alone; Value keeps its sign for the conversion below. One
    // sign is dropped, so "+-3" leaves "-3", whose '-' then fails the digit test.
    std::string_view digits(Value);
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-'))
        digits.remove_prefix(1);
    // Starting from "not empty" refuses both an empty value and a lone sign, which the loop over
    // the digits would let pass.
    bool decimal = !digits.empty();
    for (const char c : digits)
        decimal = decimal && c >= '0' && c <= '9';
    std::int64_t v = 0;
    // The conversion covers the full 64-bit range, so the caller's limits get their own message
    // below: "--iris 7" is told that it must be between 0 and 4, not that 7 is no integer.
    if (!decimal || !ParseIntegerText(Value, std::numeric_limits<std::int64_t>::min(),
                                      std::numeric_limits<std::int64_t>::max(), v))
        throw Exception(Option + " needs an integer, not '" + Value + "'");
    // Callers cast the result to int or to a 32-bit unsigned number and rely on this test, so the
    // limits they pass must fit the type they cast to.
    if (v < Min || v > Max)
        throw Exception(Option + " must be between " + std::to_string(Min) + " and " +
                        std::to_string(Max) + ", not " + Value);
    return v;
}

// A finite number with "." as decimal separator; one too small for a double is 0.
double ParseReal(const std::string& Option, const std::string& Value)
{
    double v = 0;
    // The separator is '.' whatever --decimal-comma says, since that option is about the CSV input
    // and not about option values.
    if (!ParseFloatText(Value, '.', v))
        throw Exception(Option + " needs a finite number, not '" + Value + "'");
    return v;
}

// Splits at commas, trims each part and accepts 2 or 3 of them. An empty part empties the list and
// ends the loop, so it ends in the same error as a wrong count: "a,,b" stores "a", then meets the
// empty part, and the size of 0 is refused.
std::vector<std::string> ParseColumns(const std::string& Value)
{
    std::vector<std::string> columns;
    std::size_t start = 0;
    for (;;) {
        const auto comma = Value.find(',', start);
        // The last part has no comma behind it; npos is then passed on as the length, and substr
        // takes the rest of the text.
        columns.emplace_back(Trim(std::string_view(Value).substr(
            start, comma == std::string::npos ? comma : comma - start)));
        if (columns.back().empty())
            columns.clear();
        if (comma == std::string::npos || columns.empty())
            break;
        // After a trailing comma start equals the length of Value. substr allows that and gives an
        // empty part, so "a,b," is refused like "a,,b".
        start = comma + 1;
    }
    if (columns.size() < 2 || columns.size() > 3)
        throw Exception("--columns needs 2 or 3 columns, each a number from 1 or a header name, "
                        "separated by commas, not '" +
                        Value + "'");
    return columns;
}

// The upper limit given to ParseInteger for settings that are kept as int, so that the casts in
// the Read functions cannot change the value.
constexpr long long IntMax = std::numeric_limits<int>::max();

// An option's value, fetched when the option reads it: the text after "=", else the next
// argument.
class TValue {
public:
    TValue(const std::vector<std::string>& Args, std::size_t& Next, const std::string& Option,
           std::optional<std::string> Inline)
        : FArgs(Args), FNext(Next), FOption(Option), FInline(std::move(Inline))
    {
    }
    // Takes one more argument at each call unless the value came after "=", so a Read function
    // must call it at most once and keep the result. Flags do not call it, which leaves the
    // argument after them to be parsed by itself.
    std::string Get()
    {
        if (FInline)
            return *FInline;
        // For a command line of just "--seed" the index is 0 and the size 1, so 0 + 1 >= 1 raises
        // the error instead of reading past the end.
        if (FNext + 1 >= FArgs.size())
            throw Exception(FOption + " needs a value");
        // The index is left on the value, and the parser's own increment then moves to the
        // argument behind it. The argument is taken as it stands, even when it starts with '-', as
        // a negative number does.
        return FArgs[++FNext];
    }

private:
    const std::vector<std::string>& FArgs;
    // This is the loop index of ParseClusterOptions itself, not a copy; advancing it is what keeps
    // the value from being parsed again as an option.
    std::size_t& FNext;
    // Refers to the caller's string, as FArgs and FNext refer to its variables, so a TValue must
    // not outlive the loop pass that made it.
    const std::string& FOption;
    std::optional<std::string> FInline;
};

// The state of one parse beside the options it fills.
struct TParse {
    TClusterOptions& O;
    // Format holds a value before any option is read, so it cannot show by itself whether --json
    // or --csv was given.
    bool FormatSet = false;

    // Claims the one input of the run, and refuses a second one even of the same kind: "a.csv
    // b.csv" fails naming b.csv. It relies on Input being None until an option sets it.
    void SetInput(TInputKind Kind, const std::string& What)
    {
        if (O.Input != TInputKind::None)
            throw Exception("more than one input given (" + What +
                            "): give one CSV file, '-', --iris or --random");
        O.Input = Kind;
    }
    void SetFormat(TOutputFormat F)
    {
        // Repeating the same format is accepted; only a change from one to the other is an error.
        if (FormatSet && O.Format != F)
            throw Exception("--json and --csv cannot be combined");
        FormatSet = true;
        O.Format = F;
    }
};

// Which runs use an option, for the warnings about the ones a run will not use.
enum class TOptionUse : std::uint8_t {
    // Entries with this use have no Given function, and UnusedSettings does not ask them.
    Always,
    Methods, // the methods in TClusterOption::Methods
    Drawing, // what the picture shows
    Picture, // how the picture is painted
};

// Turns a method's ordinal into one bit of a mask, so that an entry can name several methods at
// once: ordinal 2 gives 1 << 2 = 4. The mask is 8 bits wide, so the ordinals must stay below 8.
constexpr std::uint8_t MethodBit(TClusteringMethod M)
{
    return static_cast<std::uint8_t>(1u << M);
}
constexpr std::uint8_t KMeansOnly = MethodBit(cmKMeans);
constexpr std::uint8_t HierarchicalOnly = MethodBit(cmHierarchical);
constexpr std::uint8_t QTOnly = MethodBit(cmQT);
// The methods that take a number of clusters. QT is not among them, since its clusters follow from
// the neighbour count and the diameter, so --clusters is reported as unused there.
constexpr std::uint8_t CountedMethods = KMeansOnly | HierarchicalOnly;

// The section of the help in which an option is printed. Parsing does not look at it.
enum class TOptionGroup : std::uint8_t { Input, Settings, Output };

// One option of the command line: its parsing, its help and the warning when a run does not
// use it.
struct TClusterOption {
    // "FILE" is also a marker: FindOption skips the entry under that name, because a file is
    // recognised by matching no option at all.
    const char* Name;  // "--clusters"; "FILE" for the positional file
    const char* Alias; // another spelling ("-h"), or null
    // Together with Enum this also decides whether "--name=value" is accepted: an option where
    // both are null refuses an inline value.
    const char* Value; // the value's name in the help ("N"); null for a flag
    TOptionGroup Group;
    // The help: the first line follows the option, the others start in the help's column;
    // "{}" stands for the default that Default gives.
    const char* Help;
    // A function instead of a text, so that the session is asked only when the help is written. It
    // must be set wherever Enum is, because OptionHelp calls it there without a test; elsewhere
    // null means that no default is filled in.
    std::string (*Default)();
    // An enumeration's values and default head the help instead of Value (null: none).
    const TEnumInfo* Enum;
    // Stores the option in P. Option is the spelling that was typed, without any "=value", and
    // goes into the messages; for the positional file it is the file name itself. These functions
    // capture nothing and work on their arguments only.
    void (*Read)(TParse& P, const std::string& Option, TValue& Value);
    TOptionUse Use;
    std::uint8_t Methods; // TOptionUse::Methods: the methods that read it
    // Whether the option was given, judged from the filled options. It may be null only where Use
    // is Always, since UnusedSettings calls it without a test for the other uses.
    bool (*Given)(const TClusterOptions& O);
};

// The defaults the help shows are the session's own.
const TClusteringSession& Defaults()
{
    // Built at the first call and kept, so a parse that needs no default does not create a
    // session.
    static const TClusteringSession session;
    return session;
}

// The order matters in three ways: the positional file must stay first, because the parser reaches
// it as Options[0]; the help prints the entries of a group in this order; and the warnings about
// settings of other methods follow it too. The initialisers are positional, so a new field in
// TClusterOption has to be added to the entries at the same place.
const TClusterOption Options[] = {
    {"FILE", nullptr, nullptr, TOptionGroup::Input,
     "CSV file, as spreadsheets, R, pandas and numpy write them.\n"
     "Fields are separated by commas, semicolons, tabs or runs of\n"
     "blanks, found in the first lines (a semicolon in the first line\n"
     "wins), and may be in double quotes, which may hold separators\n"
     "and line ends; lines end in LF, CR LF or CR. Numbers take \".\" as\n"
     "decimal separator, blanks around them allowed; a file separated\n"
     "by semicolons may also use a decimal comma (\"1,5\"). The first\n"
     "line is a header when none of its fields reads as a number, or\n"
     "when it plainly names columns although it holds numbers (the\n"
     "column numbers 0, 1, 2 of a data frame, years above decimals, a\n"
     "name above numbers; said on standard error). A first column with\n"
     "an empty header name (R's and pandas' row names), under a header\n"
     "one field short, or counting the rows 0, 1, 2 ... beside two or\n"
     "more columns of numbers is taken as row names and not clustered;\n"
     "columns without numbers are left out too (both said on standard\n"
     "error). Without --columns the file has 2 or 3 other numeric\n"
     "columns (3 make a 3D series). A missing value (empty, NA, NaN) in\n"
     "a clustered column is an error, unless --skip-missing. Rows keep\n"
     "their numbers: a leaf's index is its row (0-based, header not\n"
     "counted). A file without data rows is an error.",
     nullptr, nullptr,
     [](TParse& P, const std::string& Option, TValue&) {
         // The file name goes along as the description, so that the error about a second input can
         // name the file that was too many.
         P.SetInput(TInputKind::File, Option);
         P.O.FileName = Option;
     },
     TOptionUse::Always, 0, nullptr},
    {"-", nullptr, nullptr, TOptionGroup::Input, "the same CSV read from standard input", nullptr,
     nullptr, [](TParse& P, const std::string&, TValue&) { P.SetInput(TInputKind::StdIn, "-"); },
     TOptionUse::Always, 0, nullptr},
    {"--iris", nullptr, "MAPPING", TOptionGroup::Input,
     "the built-in iris data, column mapping 0 ... 4:\n"
     "  0: X sepal length, Y sepal width,  Z petal length\n"
     "  1: X sepal width,  Y petal length, Z petal width\n"
     "  2: X petal length, Y petal width,  Z sepal length\n"
     "  3: X petal width,  Y sepal length, Z sepal width\n"
     "  4: X sepal length, Y petal length, Z petal width",
     nullptr, nullptr,
     [](TParse& P, const std::string& Option, TValue& V) {
         // The input is claimed before the value is fetched, so "data.csv --iris" is told about
         // the second input and not about the missing value.
         P.SetInput(TInputKind::Iris, Option);
         const std::string Value = V.Get();
         // The limits match the five mappings listed in the help; a sixth mapping needs a change
         // in both places.
         P.O.IrisMapping = static_cast<int>(ParseInteger(Option, Value, 0, 4));
     },
     TOptionUse::Always, 0, nullptr},
    {"--random", nullptr, "N", TOptionGroup::Input,
     "N random points, coordinates 0 ... 4.995 in steps of 0.005", nullptr, nullptr,
     [](TParse& P, const std::string& Option, TValue& V) {
         // As with --iris, a second input is reported before the count is looked at.
         P.SetInput(TInputKind::Random, Option);
         const std::string Value = V.Get();
         P.O.RandomCount = static_cast<int>(ParseInteger(Option, Value, 1, 10000000));
     },
     TOptionUse::Always, 0, nullptr},
    {"--columns", nullptr, "A,B[,C]", TOptionGroup::Input,
     "the 2 or 3 CSV columns to cluster (3 make a 3D series), each a\n"
     "header name or a column number from 1 (a header name that looks\n"
     "like a number wins); the other columns may hold anything (an id,\n"
     "a species name), and row names may be chosen too",
     nullptr, nullptr,
     [](TParse& P, const std::string&, TValue& V) {
         const std::string Value = V.Get();
         // Checks only that there are 2 or 3 names, none of them empty; whether the file has such
         // columns cannot be told here. A repeated --columns replaces the earlier list instead of
         // adding to it.
         P.O.Columns = ParseColumns(Value);
     },
     TOptionUse::Always, 0, nullptr},
    {"--decimal-comma", nullptr, nullptr, TOptionGroup::Input,
     "\",\" is the only decimal separator (and, without --delimiter, the\n"
     "fields are separated by semicolons)",
     nullptr, nullptr, [](TParse& P, const std::string&, TValue&) { P.O.DecimalComma = true; },
     TOptionUse::Always, 0, nullptr},
    {"--delimiter", nullptr, "comma|semicolon|tab|blanks", TOptionGroup::Input,
     "the field separator, instead of the one found in the first lines", nullptr, nullptr,
     [](TParse& P, const std::string&, TValue& V) {
         const std::string v = V.Get();
         // Both the word and the character itself are accepted. The words spare the user from
         // quoting characters such as ';' or a blank for the shell.
         if (v == "comma" || v == ",")
             P.O.Delimiter = TCsvSeparator::Comma;
         else if (v == "semicolon" || v == ";")
             P.O.Delimiter = TCsvSeparator::Semicolon;
         else if (v == "tab" || v == "\t")
             P.O.Delimiter = TCsvSeparator::Tab;
         else if (v == "blanks" || v == " ")
             P.O.Delimiter = TCsvSeparator::Blanks;
         else
             throw Exception("unknown value " + QuotedCsvField(v) +
                             " for --delimiter (expected comma|semicolon|tab|blanks)");
     },
     TOptionUse::Always, 0, nullptr},
    {"--header", nullptr, "yes|no|auto", TOptionGroup::Input,
     "whether the first line is a header (default auto: as above)", nullptr, nullptr,
     [](TParse& P, const std::string&, TValue& V) {
         const std::string v = V.Get();
         // "auto" stores the value that CheckCombinations takes as not given, so "--header auto"
         // is accepted beside --iris, where "yes" and "no" are errors.
         if (v == "auto")
             P.O.Header = TCsvHeaderRule::Auto;
         else if (v == "yes")
             P.O.Header = TCsvHeaderRule::Yes;
         else if (v == "no")
             P.O.Header = TCsvHeaderRule::No;
         else
             throw Exception("unknown value " + QuotedCsvField(v) +
                             " for --header (expected yes|no|auto)");
     },
     TOptionUse::Always, 0, nullptr},
    {"--skip-missing", nullptr, nullptr, TOptionGroup::Input,
     "leave out the rows with a missing value in a clustered column\n"
     "(said on standard error with their count); the other rows keep\n"
     "their row numbers in every report",
     nullptr, nullptr, [](TParse& P, const std::string&, TValue&) { P.O.SkipMissing = true; },
     TOptionUse::Always, 0, nullptr},
    {"--standardize", nullptr, nullptr, TOptionGroup::Input,
     "each column is shifted to mean 0 and divided by its standard\n"
     "deviation (over all rows, divided by n) before clustering; a\n"
     "constant column becomes 0. Centres, indices and the picture are\n"
     "then in these standardized units.",
     nullptr, nullptr, [](TParse& P, const std::string&, TValue&) { P.O.Standardize = true; },
     TOptionUse::Always, 0, nullptr},
    {"--method", nullptr, nullptr, TOptionGroup::Settings,
     "kmeans: draws --clusters centres from the points at random\n"
     "  (the same point may be drawn twice), then assigns every point\n"
     "  to its nearest centre and moves each centre to the mean of its\n"
     "  points, pass by pass, until no point moves or --max-iterations\n"
     "  passes ran; a cluster left without points is dropped.\n"
     "hierarchical: starts with one cluster per point and merges the\n"
     "  two closest top-level clusters until at most --clusters remain;\n"
     "  it always makes at least one merge. Every merged cluster has\n"
     "  exactly two parts.\n"
     "qt: the point with the most neighbours closer than\n"
     "  --qt-max-diameter (measured from that point, not between the\n"
     "  members) makes a cluster with them, until no point has\n"
     "  --qt-min-count neighbours left; the rest are unplaced.",
     [] { return CommandName(ClusteringMethodInfo, Defaults().Method()); }, &ClusteringMethodInfo,
     [](TParse& P, const std::string& Option, TValue& V) {
         const std::string Value = V.Get();
         // ParseCommandName gives the member's ordinal in the streaming table, so the cast holds
         // as long as table and enumeration list the members in the same order. The other
         // enumeration options rely on the same.
         P.O.Method =
             static_cast<TClusteringMethod>(ParseCommandName(ClusteringMethodInfo, Option, Value));
     },
     TOptionUse::Always, 0, nullptr},
    {"--distance", nullptr, nullptr, TOptionGroup::Settings,
     "manhattan: sum of |d|; chebyshev: largest |d|; minkowski:\n"
     "(sum of |d|^lambda)^(1/lambda); sorensen: sum of |d| divided by\n"
     "the signed sum of both points' coordinates (0 when that is 0), so\n"
     "negative coordinates can give negative distances. Every distance\n"
     "is a single-precision float.",
     [] { return CommandName(DistanceMethodInfo, Defaults().Distance()); }, &DistanceMethodInfo,
     [](TParse& P, const std::string& Option, TValue& V) {
         const std::string Value = V.Get();
         P.O.Distance =
             static_cast<TDistanceMethod>(ParseCommandName(DistanceMethodInfo, Option, Value));
     },
     TOptionUse::Always, 0, nullptr},
    {"--linkage", nullptr, nullptr, TOptionGroup::Settings,
     "hierarchical only. The engine's own linkages (the default,\n"
     "--linkage-points members) compare the two clusters' direct\n"
     "members: a merged cluster's members are its two parts (a part's\n"
     "record is its centre, or the point of a leaf), not all points\n"
     "below them, so they are not the textbook single, complete,\n"
     "average and Ward methods:\n"
     "  none: the distance of the two centres, where a merged\n"
     "    cluster's centre is the midpoint of its two parts\n"
     "    (median linkage)\n"
     "  single, complete, average: the smallest, largest and mean\n"
     "    distance between the direct members of one and the other\n"
     "  ward: how much the sum of squared distances of the direct\n"
     "    members from their centre grows when the two are joined\n"
     "weighted, centroid and median need --linkage-points all.",
     [] { return CommandName(LinkageMethodInfo, Defaults().Linkage()); }, &LinkageMethodInfo,
     [](TParse& P, const std::string& Option, TValue& V) {
         const std::string Value = V.Get();
         // Every linkage name is accepted at this point. Whether it needs --linkage-points all or
         // the Euclidean distance is tested in CheckCombinations, because those options may come
         // later on the command line.
         P.O.Linkage =
             static_cast<TLinkageMethod>(ParseCommandName(LinkageMethodInfo, Option, Value));
     },
     TOptionUse::Methods, HierarchicalOnly,
     [](const TClusterOptions& O) { return O.Linkage.has_value(); }},
    {"--linkage-points", nullptr, nullptr, TOptionGroup::Settings,
     "all: the textbook linkages between all points below the\n"
     "two clusters, with scipy's and fastcluster's merge heights:\n"
     "  single, complete, average: the smallest, largest and mean\n"
     "    distance between a point of one and a point of the other\n"
     "  weighted (McQuitty): the mean of the distances of the two\n"
     "    merged parts\n"
     "  ward: Ward's minimum variance; the height is the root of\n"
     "    twice the growth of the sum of squares\n"
     "  centroid, median: the distance of the clusters' centroids,\n"
     "    or of their midpoints of midpoints (heights may go down)\n"
     "ward, centroid and median need --distance euclidean; the others\n"
     "use any distance. none is the same with either setting. JSON\n"
     "then has \"merges\", the whole merge history.",
     [] { return CommandName(LinkagePointsInfo, Defaults().Hierarchical().LinkagePoints()); },
     &LinkagePointsInfo,
     [](TParse& P, const std::string& Option, TValue& V) {
         const std::string Value = V.Get();
         P.O.LinkagePoints =
             static_cast<TLinkagePoints>(ParseCommandName(LinkagePointsInfo, Option, Value));
     },
     TOptionUse::Methods, HierarchicalOnly,
     [](const TClusterOptions& O) { return O.LinkagePoints.has_value(); }},
    {"--clusters", nullptr, "N", TOptionGroup::Settings,
     "number of clusters of k-means or hierarchical (default {}); or\n"
     "A..B: one run per count from A to B, reported as a table of k,\n"
     "the clusters found, inertia (hierarchical: the sum of squares\n"
     "around each cluster's mean), silhouette, Davies-Bouldin and Dunn\n"
     "(text, --json or --csv); --png draws the silhouette and the\n"
     "inertia against k",
     [] { return IntToStr(Defaults().KMeans().NumClusters()); }, nullptr,
     [](TParse& P, const std::string& Option, TValue& V) {
         const std::string Value = V.Get();
         // "2..6" is cut at the dots into 2 and 6; a value without dots is a single count.
         if (const auto dots = Value.find(".."); dots != std::string::npos) {
             // The added word tells in the error which end was wrong. "..5" has an empty first
             // part and fails with "--clusters from needs an integer".
             const int first =
                 static_cast<int>(ParseInteger(Option + " from", Value.substr(0, dots), 1, IntMax));
             // The first count serves as the lower limit of the last, so "5..2" fails because 2 is
             // not between 5 and the int maximum, while "3..3" is a valid range of one count.
             const int last = static_cast<int>(
                 ParseInteger(Option + " to", Value.substr(dots + 2), first, IntMax));
             // Both ends are at least 1, so the difference cannot overflow. 1..1000 gives 999 and
             // passes; 1..1001 gives 1000 and is refused.
             if (last - first >= 1000)
                 throw Exception(Option + " " + Value + ": a range of at most 1000 counts");
             P.O.ClustersRange = {first, last};
             // At most one of Clusters and ClustersRange is set. The later option wins, so
             // "--clusters 3 --clusters 2..5" is a range; without the reset both would seem to be
             // given.
             P.O.Clusters.reset();
         } else {
             P.O.Clusters = static_cast<int>(ParseInteger(Option, Value, 1, IntMax));
             P.O.ClustersRange.reset();
         }
     },
     TOptionUse::Methods, CountedMethods,
     [](const TClusterOptions& O) {
         // Both forms count, so that --method qt is warned about a single count as well as about a
         // range.
         return O.Clusters.has_value() || O.ClustersRange.has_value();
     }},
    {"--init", nullptr, "random|kmeans++", TOptionGroup::Settings,
     "k-means starts instead of the tool's own draws (which may\n"
     "draw a point twice): distinct points at random, or k-means++\n"
     "(each next start drawn with odds by its squared distance to\n"
     "the nearest start)",
     nullptr, nullptr,
     [](TParse& P, const std::string&, TValue& V) {
         const std::string v = V.Get();
         // "random" means distinct points and is not the same as leaving the option out: the
         // tool's own draws, which may take a point twice, are used when Init stays unset.
         if (v == "random")
             P.O.Init = TKMeansInit::Distinct;
         else if (v == "kmeans++")
             P.O.Init = TKMeansInit::PlusPlus;
         else
             throw Exception("unknown value " + QuotedCsvField(v) +
                             " for --init (expected random|kmeans++)");
     },
     TOptionUse::Methods, KMeansOnly, [](const TClusterOptions& O) { return O.Init.has_value(); }},
    {"--restarts", nullptr, "N", TOptionGroup::Settings,
     "k-means runs N times, each from new starts, and keeps the run of\n"
     "the lowest inertia; all from the one seed (default 1)",
     nullptr, nullptr,
     [](TParse& P, const std::string& Option, TValue& V) {
         const std::string Value = V.Get();
         // The lower limit of 1 keeps at least one run to choose the lowest inertia from.
         P.O.Restarts = static_cast<int>(ParseInteger(Option, Value, 1, 100000));
     },
     TOptionUse::Methods, KMeansOnly,
     [](const TClusterOptions& O) { return O.Restarts.has_value(); }},
    {"--max-iterations", nullptr, "N", TOptionGroup::Settings,
     "k-means passes at most (default {})", [] { return IntToStr(Defaults().MaxIterations()); },
     nullptr,
     [](TParse& P, const std::string& Option, TValue& V) {
         const std::string Value = V.Get();
         P.O.MaxIterations = static_cast<int>(ParseInteger(Option, Value, 1, IntMax));
     },
     TOptionUse::Methods, KMeansOnly,
     [](const TClusterOptions& O) { return O.MaxIterations.has_value(); }},
    {"--lambda", nullptr, "X", TOptionGroup::Settings, "Minkowski exponent, not 0 (default {})",
     [] { return ShortestText(Defaults().MinkowskiLambda()); }, nullptr,
     [](TParse& P, const std::string& Option, TValue& V) {
         const std::string Value = V.Get();
         const double d = ParseReal(Option, Value);
         // Compared as double before the cast, because converting a double outside the range of
         // float is undefined. 1e38 passes, 1e39 is refused with the text that was typed.
         if (std::fabs(d) > std::numeric_limits<float>::max())
             throw Exception(Option + " is out of range: " + Value);
         P.O.Lambda = static_cast<float>(d);
         // The float may be rounded, as 0.1 is, so the text as typed is kept beside it.
         P.O.LambdaText = Value;
     },
     TOptionUse::Always, 0, nullptr},
    {"--qt-min-count", nullptr, "N", TOptionGroup::Settings,
     "least number of neighbours of a QT cluster's seed (default {})",
     [] { return IntToStr(Defaults().QTMinCount()); }, nullptr,
     [](TParse& P, const std::string& Option, TValue& V) {
         const std::string Value = V.Get();
         // 0 is allowed here, unlike for the cluster counts, which start at 1.
         P.O.QTMinCount = static_cast<int>(ParseInteger(Option, Value, 0, IntMax));
     },
     TOptionUse::Methods, QTOnly,
     [](const TClusterOptions& O) { return O.QTMinCount.has_value(); }},
    {"--qt-max-diameter", nullptr, "X", TOptionGroup::Settings,
     "QT neighbour distance limit, from the seed (default {})",
     [] { return ShortestText(Defaults().QTMaxDiameter()); }, nullptr,
     [](TParse& P, const std::string& Option, TValue& V) {
         const std::string Value = V.Get();
         P.O.QTMaxDiameter = ParseReal(Option, Value);
     },
     TOptionUse::Methods, QTOnly,
     [](const TClusterOptions& O) { return O.QTMaxDiameter.has_value(); }},
    {"--3d", nullptr, nullptr, TOptionGroup::Settings, "a 3D series even for 2 columns (Z = 0)",
     nullptr, nullptr, [](TParse& P, const std::string&, TValue&) { P.O.Force3D = true; },
     TOptionUse::Always, 0, nullptr},
    {"--seed", nullptr, "S", TOptionGroup::Settings,
     "seed the generator (0 ... 4294967295) so that random data and\n"
     "k-means seeds are reproducible; otherwise seeded from the clock",
     nullptr, nullptr,
     [](TParse& P, const std::string& Option, TValue& V) {
         const std::string Value = V.Get();
         // The upper limit is the largest 32-bit unsigned number. It does not fit an int, which is
         // one reason why ParseInteger works with long long.
         P.O.Seed = static_cast<std::uint32_t>(ParseInteger(Option, Value, 0, 4294967295LL));
     },
     TOptionUse::Always, 0, nullptr},
    {"--json", nullptr, nullptr, TOptionGroup::Output,
     "{\"elapsedMs\", \"daviesBouldin\", \"dunn\", \"silhouette\", \"inertia\",\n"
     "\"passes\", \"converged\", \"clustersAsked\", \"clustersFound\", \"seed\",\n"
     "\"settings\", \"columns\", \"sizes\", \"rootCenter\", \"clusters\",\n"
     "\"unplaced\"} with nodes {\"center\", \"index\", \"unclustered\",\n"
     "\"children\"}; numbers exact (shortest text that reads back);\n"
     "\"inertia\", \"passes\", \"converged\" (false when --max-iterations\n"
     "stopped the run before a pass moved no point) and the clusters\n"
     "asked and found for kmeans only; with --standardize also\n"
     "\"standardization\" (the means and deviations used) and\n"
     "\"inputCenters\" (the centres in the input's units); \"seed\" is\n"
     "the seed that repeats the run; \"unplaced\" lists the rows --csv\n"
     "marks -1",
     nullptr, nullptr,
     [](TParse& P, const std::string&, TValue&) { P.SetFormat(TOutputFormat::Json); },
     TOptionUse::Always, 0, nullptr},
    {"--csv", nullptr, nullptr, TOptionGroup::Output,
     "a header \"row,cluster\", then one line per input row: the row and\n"
     "the position of its top-level cluster, -1 when it is in no\n"
     "cluster (qt's unplaced points, rows whose distances are not\n"
     "finite)",
     nullptr, nullptr,
     [](TParse& P, const std::string&, TValue&) { P.SetFormat(TOutputFormat::Csv); },
     TOptionUse::Always, 0, nullptr},
    {"--with-input", nullptr, nullptr, TOptionGroup::Output,
     "with --csv: the clustered columns between row and cluster, under\n"
     "the input's header names (or X, Y, Z)",
     nullptr, nullptr, [](TParse& P, const std::string&, TValue&) { P.O.WithInput = true; },
     TOptionUse::Always, 0, nullptr},
    {"--no-indices", nullptr, nullptr, TOptionGroup::Output,
     "leave the quality indices out of the text and JSON reports (they\n"
     "measure all pairs of points)",
     nullptr, nullptr, [](TParse& P, const std::string&, TValue&) { P.O.NoIndices = true; },
     TOptionUse::Always, 0, nullptr},
    {"--png", nullptr, "FILE", TOptionGroup::Output,
     "also paint the chart with the coloured points and the clusters", nullptr, nullptr,
     [](TParse& P, const std::string&, TValue& V) {
         const std::string Value = V.Get();
         P.O.PngFile = Value;
         // "--png=" reaches this point with an empty value. An empty PngFile stands for "no
         // picture" in UnusedSettings, so it must not be stored as if a file had been named.
         if (P.O.PngFile.empty())
             throw Exception("--png needs a file name");
     },
     TOptionUse::Always, 0, nullptr},
    {"--linkage-matrix", nullptr, "FILE", TOptionGroup::Output,
     "hierarchical: the merges as scipy's linkage matrix in text,\n"
     "one merge a line: the two cluster numbers (points 0 ... n-1, the\n"
     "cluster of line i is n+i), the height (the linkage distance of\n"
     "the two) and the size; numpy.loadtxt reads it and\n"
     "scipy.cluster.hierarchy.dendrogram draws it (a whole tree with\n"
     "--clusters 1, or always with --linkage-points all, which keeps\n"
     "the whole history)",
     nullptr, nullptr,
     [](TParse& P, const std::string& Option, TValue& V) {
         P.O.LinkageMatrixFile = V.Get();
         // An empty name has to be refused, because Given takes an empty LinkageMatrixFile as "not
         // given" and the option would vanish without a word. --newick follows the same rule.
         if (P.O.LinkageMatrixFile.empty())
             throw Exception(Option + " needs a file name");
     },
     TOptionUse::Methods, HierarchicalOnly,
     [](const TClusterOptions& O) { return !O.LinkageMatrixFile.empty(); }},
    {"--newick", nullptr, "FILE", TOptionGroup::Output,
     "hierarchical: the same tree as Newick text, the input's row\n"
     "numbers as leaf names, branch lengths as differences of heights",
     nullptr, nullptr,
     [](TParse& P, const std::string& Option, TValue& V) {
         P.O.NewickFile = V.Get();
         if (P.O.NewickFile.empty())
             throw Exception(Option + " needs a file name");
     },
     TOptionUse::Methods, HierarchicalOnly,
     [](const TClusterOptions& O) { return !O.NewickFile.empty(); }},
    {"--size", nullptr, "WxH", TOptionGroup::Output, "size of the PNG (default 800x600)", nullptr,
     nullptr,
     [](TParse& P, const std::string&, TValue& V) {
         const std::string Value = V.Get();
         // Cut at the first lower-case 'x': "800x600" gives 800 and 600. In "800x600x2" the height
         // is "600x2", which ParseInteger refuses as not an integer.
         const auto x = Value.find('x');
         if (x == std::string::npos)
             throw Exception("--size needs WIDTHxHEIGHT, not '" + Value + "'");
         // Each side has its own limits and its own name in the message, so "--size 8x600" says
         // that the width must be between 16 and 10000.
         P.O.Width = static_cast<int>(ParseInteger("--size width", Value.substr(0, x), 16, 10000));
         P.O.Height =
             static_cast<int>(ParseInteger("--size height", Value.substr(x + 1), 16, 10000));
         // Width and Height hold the default size when nothing is given, so they cannot show that
         // "--size 800x600" was typed. Given needs this flag for its warning.
         P.O.SizeGiven = true;
     },
     TOptionUse::Picture, 0, [](const TClusterOptions& O) { return O.SizeGiven; }},
    {"--centers", nullptr, nullptr, TOptionGroup::Output, "draw the cluster centres in the PNG",
     nullptr, nullptr, [](TParse& P, const std::string&, TValue&) { P.O.Centers = true; },
     TOptionUse::Drawing, 0, [](const TClusterOptions& O) { return O.Centers; }},
    {"--centroids", nullptr, nullptr, TOptionGroup::Output, "draw the cluster centroids in the PNG",
     nullptr, nullptr, [](TParse& P, const std::string&, TValue&) { P.O.Centroids = true; },
     TOptionUse::Drawing, 0, [](const TClusterOptions& O) { return O.Centroids; }},
    {"--no-bounds", nullptr, nullptr, TOptionGroup::Output,
     "do not draw the cluster bounds in the PNG", nullptr, nullptr,
     [](TParse& P, const std::string&, TValue&) { P.O.NoBounds = true; }, TOptionUse::Drawing, 0,
     [](const TClusterOptions& O) { return O.NoBounds; }},
    {"--legend", nullptr, nullptr, TOptionGroup::Output,
     "a legend of the clusters' colours, numbers and sizes in the PNG,\n"
     "in the corner of the plot where it hides the fewest points",
     nullptr, nullptr, [](TParse& P, const std::string&, TValue&) { P.O.Legend = true; },
     TOptionUse::Drawing, 0, [](const TClusterOptions& O) { return O.Legend; }},
    {"--labels", nullptr, nullptr, TOptionGroup::Output,
     "each cluster's number beside its centre in the PNG", nullptr, nullptr,
     [](TParse& P, const std::string&, TValue&) { P.O.Labels = true; }, TOptionUse::Drawing, 0,
     [](const TClusterOptions& O) { return O.Labels; }},
    {"--fill", nullptr, "tool|clusters", TOptionGroup::Output,
     "the bounds filled with the tool's brush (default) or each with its\n"
     "cluster's colour, at the tool's transparency",
     nullptr, nullptr,
     [](TParse& P, const std::string&, TValue& V) {
         const std::string Value = V.Get();
         // Fill is set even for "tool", the default, so "--fill tool" without --png is warned
         // about like "--fill clusters".
         if (Value == "tool")
             P.O.Fill = TFillStyle::Tool;
         else if (Value == "clusters")
             P.O.Fill = TFillStyle::Clusters;
         else
             throw Exception("unknown value '" + Value + "' for --fill (expected tool|clusters)");
     },
     TOptionUse::Picture, 0, [](const TClusterOptions& O) { return O.Fill.has_value(); }},
    {"--opengl", nullptr, nullptr, TOptionGroup::Output,
     "paint the PNG through the OpenGL canvas, lit as the example's\n"
     "(needs a display with OpenGL; without one it is an error)",
     nullptr, nullptr, [](TParse& P, const std::string&, TValue&) { P.O.OpenGL = true; },
     TOptionUse::Picture, 0, [](const TClusterOptions& O) { return O.OpenGL; }},
    {"--progress", nullptr, nullptr, TOptionGroup::Output,
     "a progress line on standard error, also when it is not a terminal\n"
     "(by default a run longer than a second shows one on a terminal)",
     nullptr, nullptr, [](TParse& P, const std::string&, TValue&) { P.O.Progress = true; },
     TOptionUse::Always, 0, nullptr},
    {"--quiet", nullptr, nullptr, TOptionGroup::Output, "no progress line", nullptr, nullptr,
     [](TParse& P, const std::string&, TValue&) { P.O.Progress = false; }, TOptionUse::Always, 0,
     nullptr},
    {"--help", "-h", nullptr, TOptionGroup::Output, "this text", nullptr, nullptr,
     [](TParse& P, const std::string&, TValue&) { P.O.Help = true; }, TOptionUse::Always, 0,
     nullptr},
};

// The entry of a named option (not the positional file), or null.
const TClusterOption* FindOption(const std::string& Arg)
{
    // Names must match in full; a shortened "--cluster" is not found, and the caller reports it as
    // unknown. An argument that reads "FILE" does match the first entry, but null is returned for
    // it, so it is treated as a file of that name like any other.
    for (const TClusterOption& o : Options)
        if (Arg == o.Name || (o.Alias && Arg == o.Alias))
            return std::string_view(o.Name) == "FILE" ? nullptr : &o;
    return nullptr;
}

// The checks between options, once all are read.
void CheckCombinations(const TClusterOptions& O)
{
    // This comes first, so that an empty command line is answered with the ways to give an input.
    // The tests below may then take it that one input was chosen.
    if (O.Input == TInputKind::None)
        throw Exception("no input: give a CSV file, '-' for standard input, --iris MAPPING or "
                        "--random N (see --help)");
    // Standard input counts as CSV like a named file, so the CSV options are valid for both.
    const bool csv = O.Input == TInputKind::File || O.Input == TInputKind::StdIn;
    if (!csv && !O.Columns.empty())
        throw Exception("--columns chooses columns of a CSV input, not of --iris or --random");
    if (!csv && O.DecimalComma)
        throw Exception("--decimal-comma is for a CSV input, not for --iris or --random");
    if (O.WithInput && O.Format != TOutputFormat::Csv)
        throw Exception("--with-input needs --csv");
    // One message serves three options and names the first of them that was given: with both
    // --delimiter and --skip-missing beside --iris, only --delimiter is named.
    if (!csv && (O.Delimiter || O.Header != TCsvHeaderRule::Auto || O.SkipMissing))
        throw Exception(std::string(O.Delimiter                        ? "--delimiter"
                                    : O.Header != TCsvHeaderRule::Auto ? "--header"
                                                                       : "--skip-missing") +
                        " is for a CSV input, not for --iris or --random");
    // A delimiter that was not given does not compare equal to Comma, so --decimal-comma alone
    // passes this test.
    if (O.DecimalComma && O.Delimiter == TCsvSeparator::Comma)
        throw Exception("--decimal-comma cannot go with --delimiter comma: the decimal comma "
                        "would split every number");
    if (O.ClustersRange && O.Method == cmQT)
        throw Exception("--clusters with a range needs --method kmeans or hierarchical");
    // The added column of --with-input holds one cluster per row, which a table over several
    // counts cannot supply.
    if (O.ClustersRange && O.WithInput)
        throw Exception("--with-input cannot go with a range of --clusters: each count has its "
                        "own clusters");
    // Without --linkage-points the linkages between direct members are assumed here, so "--linkage
    // weighted" by itself is refused below.
    const bool allPoints = O.LinkagePoints.value_or(lpMembers) == lpAll;
    if (O.Linkage &&
        (*O.Linkage == lmWeighted || *O.Linkage == lmCentroid || *O.Linkage == lmMedian) &&
        !allPoints)
        throw Exception("--linkage " + CommandName(LinkageMethodInfo, *O.Linkage) +
                        " needs --linkage-points all");
    // The distance matters only for the linkages between all points; among direct members ward
    // goes with any distance. When --distance was not given, the session's default is tested,
    // since that is what the run would use.
    if (O.Linkage && LinkageNeedsEuclidean(*O.Linkage) && allPoints &&
        O.Distance.value_or(Defaults().Distance()) != dmEuclidean)
        throw Exception("--linkage " + CommandName(LinkageMethodInfo, *O.Linkage) +
                        " with --linkage-points all needs --distance euclidean");
}

} // namespace

// Reads the arguments from left to right and stops at the first error. Where an option is repeated
// the later value replaces the earlier one, except that a second input and a change of format are
// errors.
TClusterOptions ParseClusterOptions(const std::vector<std::string>& Args)
{
    TClusterOptions o;
    // Holds a reference to o, so what the Read functions store is already in the result.
    TParse parse{o};
    // The loop variable is also moved inside the body, by TValue::Get, when an option takes the
    // next argument as its value.
    for (std::size_t i = 0; i < Args.size(); ++i) {
        // "--name=value" gives its value inline.
        std::string arg = Args[i];
        std::optional<std::string> inlineValue;
        // Only long options are cut at '='; a file called "a=b.csv" keeps its name.
        if (arg.starts_with("--")) {
            const auto eq = arg.find('=');
            if (eq != std::string::npos) {
                // The value is copied before arg is shortened. The cut is at the first '=', so
                // "--png=a=b.png" gives the file name "a=b.png".
                inlineValue = arg.substr(eq + 1);
                arg.resize(eq);
            }
        }
        const TClusterOption* option = FindOption(arg);
        // A lone "-" has its own entry and does not come here. The message shows the whole
        // argument, with any "=value" that was cut from arg.
        if (!option && arg.starts_with("-"))
            throw Exception("unknown option '" + Args[i] + "' (see --help)");
        // Options with an Enum leave Value null but do take a value, so both are tested. Without
        // this "--json=1" would pass and its value would be ignored.
        if (option && !option->Value && !option->Enum && inlineValue)
            throw Exception(arg + " takes no value");
        TValue value(Args, i, arg, inlineValue);
        (option ? *option : Options[0]).Read(parse, arg, value); // Options[0]: the file
    }
    // "--help" is answered without an input or a sensible combination. Errors in reading the
    // single options, such as an unknown name, are still raised beside it.
    if (!o.Help)
        CheckCombinations(o);
    return o;
}

// Gives one warning for each option that was given but has no effect, first those of other
// methods, then those about a picture that is not painted. The options are not changed. Method is
// the method to judge by; O.Method is not consulted.
std::vector<std::string> UnusedSettings(const TClusterOptions& O, TClusteringMethod Method)
{
    std::vector<std::string> notes;
    const std::string method = CommandName(ClusteringMethodInfo, Method);
    // The mask is tested before Given is called. With --method kmeans, --qt-min-count has only the
    // QT bit, the bitwise and gives 0, and the option is reported if it was given.
    for (const TClusterOption& o : Options)
        if (o.Use == TOptionUse::Methods && (o.Methods & MethodBit(Method)) == 0 && o.Given(O))
            notes.push_back(std::string("warning: ") + o.Name + " is not used by --method " +
                            method + "; ignored");
    // The table is walked once per use, so the warnings on what the picture shows come before
    // those on how it is painted: --centers is named before --size, although --size stands earlier
    // in the table.
    if (O.PngFile.empty())
        for (const TOptionUse use : {TOptionUse::Drawing, TOptionUse::Picture})
            for (const TClusterOption& o : Options)
                if (o.Use == use && o.Given(O))
                    notes.push_back(std::string("warning: ") + o.Name +
                                    " only changes the picture, and there is no --png; ignored");
    return notes;
}

namespace {

// The column where the help of an option starts, and that of an enumeration's default.
constexpr std::size_t HelpColumn = 25;
constexpr std::size_t DefaultColumn = 54;

// One option's help: "  --clusters N           number of …", its further lines in the
// help's column; an enumeration's values and default on the first line, its help below.
std::string OptionHelp(const TClusterOption& O)
{
    std::string help = O.Help;
    // The test also keeps other texts with braces alone: the help of --json holds braces of its
    // own but has no Default.
    if (O.Default) {
        const auto mark = help.find("{}");
        // Enumeration options have a Default but no "{}" in their help, as their default is
        // printed on the first line instead.
        if (mark != std::string::npos)
            help.replace(mark, 2, O.Default());
    }
    std::string text = "  ";
    text.append(O.Name);
    if (O.Enum) {
        text.append(" ").append(CommandNames(*O.Enum));
        // Either way "(default" starts in the same column. A text that already reaches it goes on
        // in a new line, because at exactly 54 characters nothing would separate the values from
        // the default.
        if (text.size() >= DefaultColumn)
            text.append("\n").append(DefaultColumn, ' ');
        else
            text.resize(DefaultColumn, ' ');
        // The line ends behind the default, and the blanks bring the first line of the help to its
        // column.
        text.append("(default ").append(O.Default()).append(")\n").append(HelpColumn, ' ');
    } else {
        if (O.Value)
            text.append(" ").append(O.Value);
        // A name too long for the column puts its help on the next line.
        if (text.size() >= HelpColumn)
            text.append("\n");
        // After a line break the old length plus 25 gives 25 blanks on the new line; otherwise the
        // line is filled up to 25. "  --max-iterations N" has 20 characters and gets 5 blanks,
        // while "  --delimiter" with its four values has 40 and puts the help below.
        text.resize(text.ends_with('\n') ? text.size() + HelpColumn : HelpColumn, ' ');
    }
    // Each line break inside the help is followed by the indent, and blanks at the start of a help
    // line are added to it. A help text must not end in a line break, or a line of blanks would
    // follow it.
    for (const char c : help) {
        text += c;
        if (c == '\n')
            text += std::string(HelpColumn, ' ');
    }
    return text + "\n";
}

// Filters the whole table by group, so entries of one group need not stand together there.
std::string GroupHelp(TOptionGroup Group)
{
    std::string text;
    for (const TClusterOption& o : Options)
        if (o.Group == Group)
            text += OptionHelp(o);
    return text;
}

} // namespace

std::string ClusterHelpText()
{
    // The raw strings keep their line breaks, so the layout here is the layout printed. The text
    // from GroupHelp ends in a line break; a piece that starts with another one gives an empty
    // line, while the sentence after the settings follows them directly. The program name and the
    // examples are plain text and have to be kept in step with the table by hand, unlike the
    // option lists.
    return R"(Usage: vorncluster [OPTIONS] (FILE | - | --iris MAPPING | --random N)

Clusters points with the Vorngraph clustering tool and reports the result.

Input (exactly one):
)" + GroupHelp(TOptionGroup::Input) +
           R"(
Settings (defaults are the tool's):
)" + GroupHelp(TOptionGroup::Settings) +
           R"(A setting that the chosen method does not use gives a warning on standard error.

Output (a text summary by default: the clusters with their size and centre, in 6
significant digits, and the figures below):
)" + GroupHelp(TOptionGroup::Output) +
           R"(
Figures:
  passes                 kmeans: the passes its run made; fewer clusters than asked and a
                         run stopped by --max-iterations are warned of on standard error
  inertia                kmeans: the sum of the squared Euclidean distances of the points
                         from their cluster's centre
  Davies-Bouldin         the mean over the top-level clusters of the worst ratio of two
                         clusters' spreads to their separation, both measured over each
                         cluster's direct members (for hierarchical: its two parts);
                         lower is better. qt's group of unplaced points counts like a
                         cluster, its spread measured around its points' mean.
  Dunn                   the smallest distance between members of two different clusters
                         over the largest distance between two members of one cluster
                         (direct members, as above); higher is better, 0 when undefined
  Davies-Bouldin over points, Dunn over points
                         hierarchical: the same indices measured on each top-level
                         cluster's points ("pointDaviesBouldin", "pointDunn" in JSON):
                         Davies-Bouldin as scikit-learn defines it (mean Euclidean distance
                         of the points from their mean over the distance of two means),
                         Dunn with the chosen distance between all points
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
}

} // namespace vorn
