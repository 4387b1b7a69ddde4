// The compiled core of the vorngraph package: points in, one clustering fit, its flat views
// out. The estimators in Python validate their parameters and shape the results.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <new>
#include <string>
#include <thread>

#include "platform/core/SysUtils.h"
#include "python/src/VornPyDask.h"
#include "python/src/VornPyFit.h"
#include "python/src/VornPyPoints.h"

namespace py = pybind11;
using namespace vorn;

namespace {

// The column count is read only once the array is known to have two dimensions. The row limit
// keeps row numbers within 32 bits; the element type is checked by ReadPointRows.
void ReadPoints(const py::array& A, TPointArrayProvider& Provider)
{
    if (A.ndim() != 2 || (A.shape(1) != 2 && A.shape(1) != 3))
        throw py::value_error("X must be a 2D array of 2 or 3 columns");
    if (A.shape(0) > std::numeric_limits<std::int32_t>::max())
        throw py::value_error("X has more rows than the engine can number");
    ReadPointRows(A, 0, Provider);
}

// Runs Work on a thread of its own while this one, without the GIL, looks for Ctrl+C every
// few hundredths of a second. An interrupt cancels the run (at the session's next progress
// step) and is raised once the run has ended; its result is then dropped.
template <class F> void RunInterruptible(F&& Work, TPyFit* Cancel = nullptr)
{
    // These locals are shared with the worker. The mutex guards done; failure is written without
    // it but read only after the join, which makes the write visible.
    std::mutex lock;
    std::condition_variable ended;
    bool done = false;
    std::exception_ptr failure;
    PyObject *type = nullptr, *value = nullptr, *trace = nullptr;
    {
        // Work runs without the GIL, so it must not touch Python objects.
        py::gil_scoped_release release;
        std::thread worker([&] {
            try {
                Work();
            } catch (...) {
                // An exception leaving a thread's function would end the process, so it is carried
                // over to the calling thread.
                failure = std::current_exception();
            }
            // Setting done under the mutex prevents the waiting thread from testing it, missing
            // the change and then sleeping through the notification.
            const std::lock_guard<std::mutex> hold(lock);
            done = true;
            ended.notify_one();
        });
        std::unique_lock<std::mutex> wait(lock);
        while (!ended.wait_for(wait, std::chrono::milliseconds(50), [&] { return done; })) {
            // One interrupt is enough. Fetching another would overwrite the references held here,
            // so from now on the loop only waits for the end.
            if (type)
                continue;
            // The mutex is released before asking for the GIL, which may take long; meanwhile the
            // worker can still report that it is done.
            wait.unlock();
            {
                py::gil_scoped_acquire acquire;
                // Python runs signal handlers only on its main thread; called from another thread
                // this returns 0, and the work simply runs to its end.
                if (PyErr_CheckSignals() != 0) {
                    // Takes the pending error out of the interpreter, so that no error stays set
                    // while the GIL is given up again, and keeps its references until the restore
                    // below.
                    PyErr_Fetch(&type, &value, &trace);
                    // Without a fit to cancel, the interrupt is still remembered but raised only
                    // after Work has finished by itself.
                    if (Cancel)
                        Cancel->Cancel();
                }
            }
            wait.lock();
        }
        wait.unlock();
        // The worker refers to the locals above, so it has to end before they go out of scope.
        worker.join();
    }
    // The GIL is held again here, as the calls below require. The interrupt goes before any
    // failure of the worker, so the user sees the interrupt and not the cancellation it caused.
    if (type) {
        PyErr_Restore(type, value, trace);
        throw py::error_already_set();
    }
    if (failure)
        std::rethrow_exception(failure);
}

// The array copies the values, so passing a temporary vector is fine. Columns of 0 gives one
// dimension; otherwise the values are taken row by row, six values in 2 columns making a 3 by 2
// array. The size must be a multiple of Columns; an empty vector gives 0 rows.
template <class T> py::array_t<T> ToArray(const std::vector<T>& Values, std::size_t Columns = 0)
{
    if (Columns == 0)
        return py::array_t<T>(static_cast<py::ssize_t>(Values.size()), Values.data());
    return py::array_t<T>(
        {static_cast<py::ssize_t>(Values.size() / Columns), static_cast<py::ssize_t>(Columns)},
        Values.data());
}

} // namespace

PYBIND11_MODULE(_core, m)
{
    m.doc() = "The compiled core of vorngraph: one clustering fit on the Vorngraph engine.";

    // Exceptions matching neither handler leave this function, and pybind11 passes them to its
    // other translators.
    py::register_exception_translator([](std::exception_ptr p) {
        try {
            if (p)
                std::rethrow_exception(p);
        } catch (const std::bad_alloc&) {
            PyErr_SetString(PyExc_MemoryError, "out of memory: the input is too large to cluster");
        } catch (const Exception& e) {
            PyErr_SetString(PyExc_ValueError, e.Message().c_str());
        }
    });

    py::class_<TPyFit>(m, "Fit")
        .def(py::init([](const py::array& X, int Method, int Metric, float Lambda, int Linkage,
                         int LinkagePoints, int NumClusters, int MaxIterations, int MinCount,
                         double MaxDiameter, std::uint32_t Seed) {
                 // Python passes plain integers, so they are checked before the casts below turn
                 // them into enumerators. Numeric ranges are left to CheckSettings.
                 if (Method < 0 || Method > cmQT || Metric < 0 ||
                     Metric >= static_cast<int>(DistanceMethodCount) || Linkage < 0 ||
                     Linkage > lmMedian || LinkagePoints < 0 || LinkagePoints > lpAll)
                     throw py::value_error("unknown method, metric or linkage");
                 TPySettings s;
                 s.Method = static_cast<TClusteringMethod>(Method);
                 s.Metric = static_cast<TDistanceMethod>(Metric);
                 s.Lambda = Lambda;
                 s.Linkage = static_cast<TLinkageMethod>(Linkage);
                 s.LinkagePoints = static_cast<TLinkagePoints>(LinkagePoints);
                 s.NumClusters = NumClusters;
                 s.MaxIterations = MaxIterations;
                 s.MinCount = MinCount;
                 s.MaxDiameter = MaxDiameter;
                 s.Seed = Seed;
                 // Created first because the points are read straight into the provider inside its
                 // session; bad settings are thus reported before any row is read. If reading
                 // fails, the pointer frees the fit.
                 auto fit = std::make_unique<TPyFit>(s);
                 ReadPoints(X, fit->Provider());
                 // The rows went into the provider directly, so the session has to be told about
                 // them.
                 fit->Session().PointsChanged();
                 return fit;
             }),
             py::arg("X"), py::arg("method"), py::arg("metric"), py::arg("p"), py::arg("linkage"),
             py::arg("linkage_points"), py::arg("n_clusters"), py::arg("max_iter"),
             py::arg("min_count"), py::arg("max_diameter"), py::arg("seed"))
        .def("run", [](TPyFit& F) { RunInterruptible([&] { F.Run(); }, &F); })
        .def_property_readonly("n_points", [](TPyFit& F) { return F.Session().PointCount(); })
        .def_property_readonly("passes", [](TPyFit& F) { return F.Session().KMeans().Passes(); })
        .def_property_readonly("converged",
                               [](TPyFit& F) { return F.Session().KMeans().Converged(); })
        .def("labels",
             [](TPyFit& F) {
                 // Widened from int to 64 bits, so the array has the same element type on every
                 // platform.
                 const std::vector<int>& l = F.Session().Labels();
                 return ToArray(std::vector<std::int64_t>(l.begin(), l.end()));
             })
        .def("centers",
             [](TPyFit& F) {
                 // Centres of 2D data are returned without Z, so their columns match those of X.
                 const int d = F.Session().Is3D() ? 3 : 2;
                 std::vector<double> v;
                 for (const TClusterCentre& c : F.Session().Centres()) {
                     v.push_back(c.X);
                     v.push_back(c.Y);
                     if (d == 3)
                         v.push_back(c.Z);
                 }
                 return ToArray(v, static_cast<std::size_t>(d));
             })
        .def("inertia", [](TPyFit& F) { return F.Session().Inertia(); })
        .def("indices",
             [](TPyFit& F) {
                 // Filled in by the worker and read after it has ended. No fit is passed for
                 // cancelling, so Ctrl+C takes effect only when the computation is over.
                 TClusterIndices i;
                 RunInterruptible([&] { i = F.Session().Indices(); });
                 return py::make_tuple(i.DaviesBouldin, i.Dunn);
             })
        .def("silhouette",
             [](TPyFit& F) {
                 double s = 0;
                 RunInterruptible([&] { s = F.Session().Silhouette(); });
                 return s;
             })
        .def("merges", [](TPyFit& F) {
            // Runs on the calling thread with the GIL held. Children become one row of two per
            // merge.
            const TPyMerges mg = F.Merges();
            return py::make_tuple(ToArray(mg.Children, 2), ToArray(mg.Distances),
                                  ToArray(mg.Sizes));
        });

    m.def(
        "score_labels",
        [](const py::array& X, const py::array_t<std::int64_t, py::array::forcecast>& Labels,
           int Metric, float Lambda, bool Indices, bool Silhouette) {
            if (Metric < 0 || Metric >= static_cast<int>(DistanceMethodCount))
                throw py::value_error("unknown metric");
            // Comes before the reciprocal is taken below, which divides by Lambda.
            TClusteringSession::CheckMinkowskiLambda(Lambda);
            TPointArrayProvider provider;
            provider.SetDistanceMethod(static_cast<TDistanceMethod>(Metric));
            // The reciprocal as a Single, as the session keeps it.
            provider.SetLambda(Lambda);
            provider.SetInvLambda(1.0f / Lambda);
            ReadPoints(X, provider);
            // Counted after reading, so the labels are compared with the rows really stored.
            const std::size_t n = provider.Points().size();
            if (Labels.ndim() != 1 || static_cast<std::size_t>(Labels.shape(0)) != n)
                throw py::value_error("labels must hold one label per row of X");
            std::vector<std::int64_t> labels(Labels.data(), Labels.data() + Labels.shape(0));
            // The upper bound keeps the table that ScoreLabels sizes by the largest label to at
            // most n entries: five rows allow labels -1 to 4.
            for (const std::int64_t l : labels)
                if (l < -1 || l >= static_cast<std::int64_t>(n))
                    throw py::value_error("labels must lie between -1 and the number of rows "
                                          "less one");
            TPyLabelScores s;
            // Points and labels are plain C++ data by now, so the worker can use them without the
            // GIL.
            RunInterruptible([&] { s = ScoreLabels(provider, labels, Indices, Silhouette); });
            // A score that was not asked for keeps its initial value, 0 for the silhouette.
            return py::make_tuple(s.Indices.DaviesBouldin, s.Indices.Dunn, s.Silhouette);
        },
        py::arg("X"), py::arg("labels"), py::arg("metric"), py::arg("p"), py::arg("indices"),
        py::arg("silhouette"));

    RegisterDaskSteps(m);
}
