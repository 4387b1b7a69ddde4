/*
 * Gives Python the steps of a k-means run whose points lie in several parts: drawing seed rows,
 * one pass over a part, and a plain nearest-centre search. For the last two, arrays are checked
 * and read into a TPart while the GIL is held, the search runs with it released, and the results
 * become Python objects once it is held again. A pass reports differences against the labels
 * handed in, not totals, so the caller keeps labels and running sums from pass to pass. The
 * differences are exact integers, so those of several parts can be added in any order with the
 * same result.
 */
#include "python/src/VornPyDask.h"

#include <pybind11/numpy.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "engine/VornClusteringSession.h"
#include "platform/core/System.h"
#include "python/src/VornPyExactSum.h"
#include "python/src/VornPyFit.h"
#include "python/src/VornPyPoints.h"

namespace py = pybind11;

namespace vorn {

namespace {

// CentreRecords points into Centres, so a filled TPart must not be copied, nor Centres resized:
// the pointers would still aim at the old elements.
struct TPart {
    TPointArrayProvider Provider;
    std::vector<PClusterPoint> Records;
    std::vector<TClusterPoint> Centres;
    std::vector<PClusterPoint> CentreRecords;
    int Dimensions = 2;
};

// Reads the part and the centres (K rows of as many columns) with the GIL held.
void PreparePart(TPart& Part, const py::array& X, const py::array_t<double>& Centres, int Metric,
                 float Lambda, std::int64_t First)
{
    // The number of dimensions is tested first, since a one-dimensional array has no shape(1) to
    // ask for.
    if (X.ndim() != 2 || (X.shape(1) != 2 && X.shape(1) != 3))
        throw py::value_error("X must be a 2D array of 2 or 3 columns");
    // Rows are addressed by int further down (PointData), so a larger part could not be indexed.
    if (X.shape(0) > std::numeric_limits<std::int32_t>::max())
        throw py::value_error("a part of X has more rows than the engine can number");
    if (Metric < 0 || Metric >= static_cast<int>(DistanceMethodCount))
        throw py::value_error("unknown metric");
    // Checked before the reciprocal of Lambda is taken below.
    TClusteringSession::CheckMinkowskiLambda(Lambda);
    Part.Dimensions = static_cast<int>(X.shape(1));
    if (Centres.ndim() != 2 || Centres.shape(1) != Part.Dimensions)
        throw py::value_error("the centres must have as many columns as X");
    TPointArrayProvider& provider = Part.Provider;
    provider.SetDistanceMethod(static_cast<TDistanceMethod>(Metric));
    // The reciprocal as a Single, as the session keeps it.
    provider.SetLambda(Lambda);
    provider.SetInvLambda(1.0f / Lambda);
    ReadPointRows(X, First, provider);
    const std::size_t n = provider.Points().size();
    Part.Records.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        Part.Records[i] = provider.PointData(static_cast<int>(i));
    const auto k = static_cast<std::size_t>(Centres.shape(0));
    // Arrays unpickled from a worker's messages need not be aligned: read through memcpy.
    const char* base = reinterpret_cast<const char*>(Centres.data());
    // Strides are in bytes and may describe a transposed or sliced array. For contiguous rows of 3
    // doubles they are 24 and 8, so row 2, column 1 is read at byte 2 * 24 + 1 * 8 = 56.
    auto centre = [&](std::size_t Row, int Column) {
        double v;
        std::memcpy(&v,
                    base + static_cast<py::ssize_t>(Row) * Centres.strides(0) +
                        Column * Centres.strides(1),
                    sizeof v);
        return v;
    };
    // Brought to full size before the loop takes addresses of its elements; growing it inside the
    // loop could move them and leave CentreRecords dangling.
    Part.Centres.resize(k);
    Part.CentreRecords.resize(k);
    for (std::size_t i = 0; i < k; ++i) {
        Part.Centres[i] = TClusterPoint{centre(i, 0), centre(i, 1),
                                        Part.Dimensions == 3 ? centre(i, 2) : 0.0, -1};
        Part.CentreRecords[i] = &Part.Centres[i];
    }
}

// What one pass changed in one part: per cluster the points that arrived less those that left,
// their coordinate sums and their sums of squared coordinates, exactly.
struct TPartChanges {
    std::vector<std::int32_t> Labels;
    std::int64_t Moves = 0;
    std::vector<std::int64_t> Counts;
    std::vector<TCoordinateSum> Sums; // Dimensions per cluster
    std::vector<TSquareSum> Squares;
    // Needed beside Counts: when one point arrives and another leaves, the count is 0 although the
    // sums have changed.
    std::vector<bool> Touched;
};

// Runs without the GIL, so it must touch no Python object. Before holds one label per row, each -1
// or a cluster below the number of centres, or is null when no point has a cluster yet. Out must
// be fresh: Sums and Squares are only resized here, so old totals in them would be kept.
void RunPart(TPart& Part, const std::int32_t* Before, TPartChanges& Out)
{
    MaskFPUExceptions();
    const std::size_t n = Part.Records.size();
    const std::size_t k = Part.Centres.size();
    const int d = Part.Dimensions;
    std::vector<int> nearest(n);
    TKMeansClustering::NearestCentres(&Part.Provider, Part.Records, Part.CentreRecords,
                                      nearest.data());
    Out.Labels.resize(n);
    Out.Counts.assign(k, 0);
    // Laid out cluster by cluster: with 3 dimensions, cluster 2 owns elements 6, 7 and 8.
    Out.Sums.resize(k * static_cast<std::size_t>(d));
    Out.Squares.resize(k);
    Out.Touched.assign(k, false);
    // Books one point into a cluster, or out of it when Leave is set. The squares of all its
    // coordinates go into a single sum per cluster, while the coordinates themselves are summed
    // apart.
    auto change = [&](int Cluster, const TClusterPoint& P, bool Leave) {
        const auto c = static_cast<std::size_t>(Cluster);
        Out.Counts[c] += Leave ? -1 : 1;
        Out.Touched[c] = true;
        const double v[3] = {P.X, P.Y, P.Z};
        for (int j = 0; j < d; ++j) {
            AddCoordinate(Out.Sums[c * static_cast<std::size_t>(d) + static_cast<std::size_t>(j)],
                          v[j], Leave);
            AddSquare(Out.Squares[c], v[j], Leave);
        }
    };
    // For labels {0, 1} and nearest centres {1, 1}, the first point moves and the second is
    // skipped: Moves is 1, Counts is {-1, 1} and the labels become {1, 1}.
    for (std::size_t i = 0; i < n; ++i) {
        const int current = Before ? Before[i] : -1;
        const int to = nearest[i];
        // A point that no centre reaches stays where it is.
        if (to < 0 || to == current) {
            Out.Labels[i] = current;
            continue;
        }
        ++Out.Moves;
        const TClusterPoint& p = *Part.Records[i];
        // A point without a cluster has nothing to leave, so its first assignment adds to one
        // cluster and subtracts from none.
        if (current >= 0)
            change(current, p, true);
        change(to, p, false);
        Out.Labels[i] = to;
    }
}

// Builds a Python int of unlimited size from little-endian two's complement bytes; the GIL must be
// held. The bytes FE FF, for instance, give -2, which is why signed must be true: sums go negative
// when points leave.
py::object ExactInteger(const std::vector<unsigned char>& Bytes)
{
    // Kept for the life of the process (never released after the interpreter has gone).
    static const py::object* const fromBytes =
        new py::object(py::module_::import("builtins").attr("int").attr("from_bytes"));
    return (*fromBytes)(py::bytes(reinterpret_cast<const char*>(Bytes.data()), Bytes.size()),
                        "little", py::arg("signed") = true);
}

} // namespace

void RegisterDaskSteps(py::module_& m)
{
    m.def(
        "seed_rows",
        [](std::uint32_t Seed, std::int64_t Rows, int Clusters) {
            // The upper bound keeps the cast to int in the draw below from overflowing.
            if (Rows < 1 || Rows > std::numeric_limits<std::int32_t>::max())
                throw py::value_error("the engine draws seed rows among 1 to 2147483647 rows, "
                                      "not " +
                                      std::to_string(Rows));
            if (Clusters < 0)
                throw py::value_error("the number of seeds cannot be negative");
            std::vector<std::int64_t> rows(static_cast<std::size_t>(Clusters));
            {
                // Held over the seeding and all the draws, so that no other holder of this lock
                // can draw in between and shift the sequence. The draws are not compared, so a row
                // can come up twice.
                const std::lock_guard<std::mutex> hold(GeneratorLock());
                RandSeed(Seed);
                for (std::int64_t& r : rows)
                    r = Random(static_cast<int>(Rows));
            }
            // Given no base object, the array copies the data, so the local vector may go away.
            return py::array_t<std::int64_t>(static_cast<py::ssize_t>(rows.size()), rows.data());
        },
        py::arg("seed"), py::arg("n_rows"), py::arg("n_clusters"),
        "The rows a k-means run of the engine draws its seeds from: the process-wide generator "
        "seeded with seed, n_clusters draws below n_rows, in draw order.");

    m.def(
        "kmeans_partition",
        [](const py::array& X, const py::object& Before, const py::array_t<double>& Centres,
           int Metric, float Lambda, std::int64_t First) {
            TPart part;
            PreparePart(part, X, Centres, Metric, Lambda, First);
            const std::size_t n = part.Records.size();
            const auto k = static_cast<std::int32_t>(part.Centres.size());
            // Copied out: an array unpickled from a message need not be aligned.
            std::vector<std::int32_t> before;
            if (!Before.is_none()) {
                // Converts other integer types and strided arrays to contiguous 32-bit labels,
                // which the single memcpy below relies on.
                const auto labels =
                    py::array_t<std::int32_t, py::array::c_style | py::array::forcecast>(Before);
                if (labels.ndim() != 1 || static_cast<std::size_t>(labels.shape(0)) != n)
                    throw py::value_error("the labels before the pass must be one per row");
                before.resize(n);
                std::memcpy(before.data(), labels.data(), n * sizeof(std::int32_t));
                // RunPart uses these labels as indexes into its per-cluster vectors, so one out of
                // range would write outside them. With 3 clusters, -1 to 2 pass.
                for (const std::int32_t b : before)
                    if (b < -1 || b >= k)
                        throw py::value_error("a label before the pass names no cluster");
            }
            TPartChanges out;
            {
                // The labels and centres are already copied into C++ vectors, so other Python
                // threads may run meanwhile. The block ends before the lists are built, which
                // needs the GIL again.
                py::gil_scoped_release release;
                RunPart(part, Before.is_none() ? nullptr : before.data(), out);
            }
            py::list sums, squares;
            const int d = part.Dimensions;
            for (std::int32_t c = 0; c < k; ++c) {
                const auto i = static_cast<std::size_t>(c);
                if (!out.Touched[i]) {
                    sums.append(py::none());
                    squares.append(py::none());
                    continue;
                }
                // One integer per dimension, left unrounded so that the caller can add the parts'
                // integers first and round once.
                py::list row;
                for (int j = 0; j < d; ++j)
                    row.append(ExactInteger(
                        out.Sums[i * static_cast<std::size_t>(d) + static_cast<std::size_t>(j)]
                            .Bytes()));
                sums.append(row);
                squares.append(ExactInteger(out.Squares[i].Bytes()));
            }
            return py::make_tuple(
                py::array_t<std::int32_t>(static_cast<py::ssize_t>(n), out.Labels.data()),
                out.Moves,
                py::array_t<std::int64_t>(static_cast<py::ssize_t>(k), out.Counts.data()), sums,
                squares);
        },
        py::arg("X"), py::arg("labels"), py::arg("centres"), py::arg("metric"), py::arg("p"),
        py::arg("first_row"),
        "One k-means pass over one part of the points: (labels after the pass, points moved, "
        "per cluster the points arrived less those left, the exact sums of their coordinates "
        "in units of 2**-1074 and of their squared coordinates in units of 2**-2148, None for "
        "a cluster the part did not change). labels None: the first pass.");

    m.def(
        "nearest_centres",
        [](const py::array& X, const py::array_t<double>& Centres, int Metric, float Lambda,
           std::int64_t First) {
            TPart part;
            PreparePart(part, X, Centres, Metric, Lambda, First);
            // No earlier labels take part here, so a row that no centre reaches keeps the search's
            // -1, where a pass would leave it in its old cluster.
            std::vector<int> nearest(part.Records.size());
            {
                py::gil_scoped_release release;
                MaskFPUExceptions();
                TKMeansClustering::NearestCentres(&part.Provider, part.Records, part.CentreRecords,
                                                  nearest.data());
            }
            // The temporary vector widens the int results to 64 bits and lives until the end of
            // the statement, by which time the array has copied it.
            return py::array_t<std::int64_t>(
                static_cast<py::ssize_t>(nearest.size()),
                std::vector<std::int64_t>(nearest.begin(), nearest.end()).data());
        },
        py::arg("X"), py::arg("centres"), py::arg("metric"), py::arg("p"), py::arg("first_row"),
        "The engine's nearest centre of each row (-1 where none is reached).");
}

} // namespace vorn
