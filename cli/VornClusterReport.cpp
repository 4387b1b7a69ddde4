/*
 * Writes the result of a clustering run as text, JSON or CSV. The three report functions read the
 * same TClusterReport, build their output in a string and pass it to the stream through
 * FlushIfLong, at intervals and once more at the end. Root supplies the cluster tree, while Rows
 * tells where each input row ended up, so both must come from the same run. RowText turns internal
 * point numbers into input rows for all three formats. Optional fields appear only when set, and
 * ProvenanceJson can also be used alone to get the seed, settings and columns.
 */
#include "cli/VornClusterReport.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ostream>
#include <vector>

#include "engine/VornLeafWalk.h"
#include "platform/core/NumberText.h"

namespace vorn {

namespace {

// Hands what has piled up to the stream once it is this long, so that a report of millions of
// rows never sits in memory whole.
constexpr std::size_t FlushSize = 1 << 16;

// Clears the text after writing, so callers may only append to it and must not go back to earlier
// output. A Limit of 0 is met by any length and serves as the final flush.
void FlushIfLong(std::string& Text, std::ostream& Out, std::size_t Limit = FlushSize)
{
    if (Text.size() >= Limit) {
        Out.write(Text.data(), static_cast<std::streamsize>(Text.size()));
        Text.clear();
    }
}

// Appends the parts one by one (no chain of temporaries).
template <class... TPart> void Append(std::string& Out, const TPart&... Parts)
{
    ((Out += Parts), ...);
}

std::string JsonNumber(double Value)
{
    // JSON cannot express NaN or infinity, so such figures become null.
    return std::isfinite(Value) ? ShortestText(Value) : std::string("null");
}

// A JSON string: quotes, backslashes and control bytes escaped.
std::string JsonString(const std::string& Text)
{
    static const char digits[] = "0123456789abcdef";
    std::string s = "\"";
    for (const char c : Text) {
        // Where char is signed, bytes from 0x80 up are negative and would pass for control bytes
        // in the test below; as unsigned they are copied through and UTF-8 text stays whole.
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            s += '\\';
            s += c;
        } else if (u < 0x20) {
            s += "\\u00";
            s += digits[u >> 4];
            s += digits[u & 0xF];
        } else {
            s += c;
        }
    }
    return s + "\"";
}

// Six significant digits in the C convention, whatever the process locale.
std::string Short(double Value)
{
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, Value, std::chars_format::general, 6);
    return std::string(buf, r.ptr);
}

std::string JsonPoint(const TClusterPoint& P)
{
    std::string s;
    Append(s, "[", JsonNumber(P.X), ", ", JsonNumber(P.Y), ", ", JsonNumber(P.Z), "]");
    return s;
}

int LeafCount(const TCluster* Node)
{
    // Leaves that hold a point of the input.
    int n = 0;
    WalkLeaves(Node, [&](const TCluster* Leaf) {
        if (Leaf->Data() && Leaf->Data()->Index >= 0)
            ++n;
    });
    return n;
}

// The leaves under the root's child I.
int NodeSize(const TClusterReport& Report, int I)
{
    const auto k = static_cast<std::size_t>(I);
    // A size given in the report wins; only clusters beyond the end of Sizes are counted by a walk
    // over their leaves.
    return k < Report.Sizes.size() ? Report.Sizes[k] : LeafCount(Report.Root->Clusters(I));
}

// A point's number as the reports give it: its row in the input.
std::string RowText(const TClusterReport& Report, int Point)
{
    // The test for a negative number keeps -1, which stands for no single point, from being cast
    // to a huge index; it is printed as it is. Without InputRows the point's own number serves as
    // its row.
    if (Report.InputRows && Point >= 0)
        return std::to_string((*Report.InputRows)[static_cast<std::size_t>(Point)]);
    return std::to_string(Point);
}

// Writes Root and its descendants as nested objects, parents before children. open writes a node
// up to the start of its children array, and the array and object are closed once the last child
// is done. Out may be flushed to Stream in between, so on return it holds only what is still
// unwritten.
void AppendJsonNode(std::string& Out, const TCluster* Root, const TClusterReport& Report,
                    std::ostream& Stream)
{
    // An explicit stack of (node, next child) keeps deep merge trees off the call stack.
    struct Frame {
        const TCluster* Node;
        int Next;
    };
    std::vector<Frame> stack{{Root, 0}};
    auto open = [&](const TCluster* n) {
        // A node without data is written with the values of a default point.
        const TClusterPoint p = n->Data() ? *n->Data() : TClusterPoint{};
        Append(Out, "{\"center\": ", JsonPoint(p), ", \"index\": ", RowText(Report, p.Index),
               ", \"unclustered\": ", n->Unclustered() ? "true" : "false", ", \"children\": [");
    };
    open(Root);
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.Next < f.Node->Count()) {
            // Next still counts the children already begun, so the comma goes before each child
            // but the first.
            if (f.Next > 0)
                Out += ", ";
            // Next must move on before the push: push_back may reallocate the stack and leave f
            // dangling, so f is not used after it.
            const TCluster* child = f.Node->Clusters(f.Next++);
            open(child);
            stack.push_back({child, 0});
            FlushIfLong(Out, Stream);
        } else {
            // Also reached at once for a leaf, which gets an empty children array.
            Out += "]}";
            stack.pop_back();
        }
    }
}

std::string RowList(const TClusterReport& Report, const std::vector<int>& Rows,
                    const char* Separator)
{
    std::string s;
    for (std::size_t i = 0; i < Rows.size(); ++i)
        Append(s, i ? Separator : "", RowText(Report, Rows[i]));
    return s;
}

// A CSV field, quoted when it holds a separator, a quote or a line end.
std::string CsvField(const std::string& Text)
{
    // The semicolon is included although this report separates with commas, so names holding
    // either one get quoted.
    if (Text.find_first_of(",;\"\r\n") == std::string::npos)
        return Text;
    std::string s = "\"";
    for (const char c : Text) {
        // A quote inside a quoted field is doubled: a"b becomes "a""b".
        if (c == '"')
            s += '"';
        s += c;
    }
    return s + "\"";
}

} // namespace

void TextReport(const TClusterReport& Report, std::ostream& Stream)
{
    std::string out;
    const TCluster* root = Report.Root;
    Append(out, std::to_string(Report.PointCount),
           Report.PointCount == 1 ? " point, " : " points, ", std::to_string(root->Count()),
           root->Count() == 1 ? " top-level cluster\n" : " top-level clusters\n");
    for (int i = 0; i < root->Count(); ++i) {
        const TCluster* c = root->Clusters(i);
        const TClusterPoint p = c->Data() ? *c->Data() : TClusterPoint{};
        const int size = NodeSize(Report, i);
        Append(out, "cluster ", std::to_string(i), ": ", std::to_string(size),
               size == 1 ? " point" : " points");
        // The unclustered group gets a remark in place of a centre.
        if (c->Unclustered()) {
            out += " (unclustered)";
        } else {
            Append(out, ", center (", Short(p.X), ", ", Short(p.Y));
            // For other than three coordinates Z is left out.
            if (Report.Coordinates == 3)
                Append(out, ", ", Short(p.Z));
            out += ")";
        }
        out += "\n";
    }
    const std::vector<int>& missing = Report.Rows->Missing;
    // These rows are in no node at all, so none of the cluster lines above counts them.
    if (!missing.empty())
        Append(out, "in no cluster: ", std::to_string(missing.size()),
               missing.size() == 1 ? " row (" : " rows (", RowList(Report, missing, ", "), ")\n");
    FlushIfLong(out, Stream);
    if (Report.Passes)
        Append(out, "passes: ", std::to_string(*Report.Passes), "\n");
    // Needs both a known outcome and a negative one: a run that converged, or one that reports
    // nothing on it, prints no line.
    if (Report.Converged && !*Report.Converged)
        out += "converged: no (--max-iterations stopped the run while points still moved)\n";
    // Shown only when fewer clusters came out than were asked for, as in "clusters: 3 of the 5
    // asked".
    if (Report.ClustersAsked && root->Count() < *Report.ClustersAsked)
        Append(out, "clusters: ", std::to_string(root->Count()), " of the ",
               std::to_string(*Report.ClustersAsked), " asked\n");
    Append(out, "elapsed: ", Short(Report.ElapsedMs), " ms\n");
    if (Report.Inertia)
        Append(out, "inertia: ", Short(*Report.Inertia), "\n");
    if (Report.HasIndices) {
        Append(out, "Davies-Bouldin: ", Short(Report.DaviesBouldin), "\n");
        Append(out, "Dunn: ", Short(Report.Dunn), "\n");
        // With fewer than two clusters there is no neighbouring cluster to compare with, so NaN is
        // put into words.
        Append(out, "silhouette: ",
               std::isnan(Report.Silhouette) ? std::string("undefined (fewer than 2 clusters)")
                                             : Short(Report.Silhouette),
               "\n");
        if (Report.PointDaviesBouldin)
            Append(out, "Davies-Bouldin over points: ", Short(*Report.PointDaviesBouldin), "\n");
        if (Report.PointDunn)
            Append(out, "Dunn over points: ", Short(*Report.PointDunn), "\n");
    }
    FlushIfLong(out, Stream, 0);
}

std::string ProvenanceJson(const TClusterReport& Report)
{
    // Returns bare members without enclosing braces, or an empty string, so that the caller can
    // place them in an object of its own. Each part adds a comma only if something precedes it: a
    // seed of 1 and one column X give "seed": 1, "columns": ["X"].
    std::string out;
    if (Report.Seed)
        Append(out, "\"seed\": ", std::to_string(*Report.Seed));
    if (!Report.Settings.empty()) {
        Append(out, out.empty() ? "" : ", ", "\"settings\": {");
        // Only the setting's name is escaped. Its value goes in as it stands, so it must already
        // be valid JSON, with quotes if it is a string.
        for (std::size_t i = 0; i < Report.Settings.size(); ++i)
            Append(out, i ? ", " : "", JsonString(Report.Settings[i].first), ": ",
                   Report.Settings[i].second);
        out += "}";
    }
    if (!Report.ColumnNames.empty()) {
        Append(out, out.empty() ? "" : ", ", "\"columns\": [");
        for (std::size_t i = 0; i < Report.ColumnNames.size(); ++i)
            Append(out, i ? ", " : "", JsonString(Report.ColumnNames[i]));
        out += "]";
    }
    return out;
}

void JsonReport(const TClusterReport& Report, std::ostream& Stream)
{
    const TCluster* root = Report.Root;
    const TClusterPoint rc = root->Data() ? *root->Data() : TClusterPoint{};
    std::string out;
    // elapsedMs is written unconditionally and first, so each later member can begin with a comma
    // whatever optional ones are absent.
    Append(out, "{\"elapsedMs\": ", JsonNumber(Report.ElapsedMs));
    if (Report.HasIndices)
        Append(out, ", \"daviesBouldin\": ", JsonNumber(Report.DaviesBouldin),
               ", \"dunn\": ", JsonNumber(Report.Dunn),
               ", \"silhouette\": ", JsonNumber(Report.Silhouette));
    // Unlike in the text report, the figures over points don't depend on HasIndices here.
    if (Report.PointDaviesBouldin)
        Append(out, ", \"pointDaviesBouldin\": ", JsonNumber(*Report.PointDaviesBouldin));
    if (Report.PointDunn)
        Append(out, ", \"pointDunn\": ", JsonNumber(*Report.PointDunn));
    if (Report.Inertia)
        Append(out, ", \"inertia\": ", JsonNumber(*Report.Inertia));
    if (Report.Passes)
        Append(out, ", \"passes\": ", std::to_string(*Report.Passes));
    if (Report.Converged)
        Append(out, ", \"converged\": ", *Report.Converged ? "true" : "false");
    // Both numbers are given whenever a count was asked for, even if they agree.
    if (Report.ClustersAsked)
        Append(out, ", \"clustersAsked\": ", std::to_string(*Report.ClustersAsked),
               ", \"clustersFound\": ", std::to_string(root->Count()));
    if (const std::string p = ProvenanceJson(Report); !p.empty())
        Append(out, ", ", p);
    out += ", \"sizes\": [";
    for (int i = 0; i < root->Count(); ++i)
        Append(out, i ? ", " : "", std::to_string(NodeSize(Report, i)));
    out += "]";
    // Means being filled is what marks a standardized run; Deviations must then have an entry for
    // each mean that is used.
    if (!Report.Means.empty()) {
        auto list = [&](const std::vector<double>& Values) {
            std::string s = "[";
            for (std::size_t i = 0; i < Values.size(); ++i)
                Append(s, i ? ", " : "", JsonNumber(Values[i]));
            return s + "]";
        };
        Append(out, ", \"standardization\": {\"means\": ", list(Report.Means),
               ", \"deviations\": ", list(Report.Deviations), "}, \"inputCenters\": [");
        // Each top-level centre back in the input's units: mean + deviation × centre.
        for (int i = 0; i < root->Count(); ++i) {
            const TClusterPoint p =
                root->Clusters(i)->Data() ? *root->Clusters(i)->Data() : TClusterPoint{};
            const double c[3] = {p.X, p.Y, p.Z};
            std::vector<double> v;
            // With mean 10 and deviation 2 a centre of 1.5 becomes 13. The loop ends at the number
            // of means, so two columns give two values, and never reads past the three
            // coordinates.
            for (std::size_t k = 0; k < Report.Means.size() && k < 3; ++k)
                v.push_back(Report.Means[k] + Report.Deviations[k] * c[k]);
            Append(out, i ? ", " : "", list(v));
        }
        out += "]";
    }
    Append(out, ", \"rootCenter\": ", JsonPoint(rc), ", \"clusters\": [");
    // The root itself is not written as a node; its centre stands in rootCenter and its children
    // form the array.
    for (int i = 0; i < root->Count(); ++i) {
        if (i > 0)
            out += ", ";
        AppendJsonNode(out, root->Clusters(i), Report, Stream);
    }
    // The rows --csv marks -1: those in the group of unplaced points and those in no node.
    std::vector<int> unplaced = Report.Rows->Missing;
    unplaced.insert(unplaced.end(), Report.Rows->Unclustered.begin(),
                    Report.Rows->Unclustered.end());
    // Joining the two lists breaks the order; missing 7 and unclustered 2 and 5 are listed as 2,
    // 5, 7. Sorting goes by point number, before RowText maps it to the input row.
    std::sort(unplaced.begin(), unplaced.end());
    Append(out, "], \"unplaced\": [", RowList(Report, unplaced, ", "), "]");
    if (Report.Merges) {
        // scipy's linkage-matrix rows: the two cluster numbers, the height, the size.
        out += ", \"merges\": [";
        for (std::size_t i = 0; i < Report.Merges->size(); ++i) {
            const TMergeStep& m = (*Report.Merges)[i];
            Append(out, i > 0 ? ", [" : "[", std::to_string(m.A), ", ", std::to_string(m.B), ", ",
                   JsonNumber(m.Height), ", ", std::to_string(m.Size), "]");
            // Flushing between merges bounds the memory, as their number grows with the points.
            FlushIfLong(out, Stream);
        }
        out += "]";
    }
    out += "}\n";
    FlushIfLong(out, Stream, 0);
}

void CsvReport(const TClusterReport& Report, std::ostream& Stream)
{
    // InputNames and InputColumns must agree in number and order, or the headings would not stand
    // over their values.
    std::string out = "row,";
    for (const std::string& name : Report.InputNames)
        Append(out, CsvField(name), ",");
    out += "cluster\n";
    const std::vector<int>& cluster = Report.Rows->Cluster;
    for (int row = 0; row < Report.PointCount; ++row) {
        Append(out, RowText(Report, row), ",");
        // Values of one column lie InputStride elements apart: with a stride of 3, row 2 is read
        // from element 6. The index is computed as size_t so that large inputs don't overflow an
        // int.
        for (const double* column : Report.InputColumns)
            Append(out, ShortestText(column[static_cast<std::size_t>(row) * Report.InputStride]),
                   ",");
        // Cluster is indexed by point number and must hold at least PointCount entries.
        Append(out, std::to_string(cluster[static_cast<std::size_t>(row)]), "\n");
        FlushIfLong(out, Stream);
    }
    FlushIfLong(out, Stream, 0);
}

} // namespace vorn
