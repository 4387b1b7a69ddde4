"""The estimators' conventions: parameters, inputs read in place, errors, the hierarchical
tree in scipy's layout, the metric functions, and runs without the GIL that Ctrl+C stops."""

import os
import signal
import threading
import time

import numpy as np
import pytest

import vorngraph
from vorngraph._base import check_points


def blobs(n=90, columns=2, seed=0):
    rng = np.random.default_rng(seed)
    centres = np.array([[0, 0, 0], [6, 0, 3], [0, 6, -3]])[:, :columns]
    return np.concatenate([c + rng.normal(scale=0.5, size=(n // 3, columns)) for c in centres])


ESTIMATORS = [
    lambda: vorngraph.KMeans(3, random_state=1),
    lambda: vorngraph.Hierarchical(3, linkage="ward"),
    lambda: vorngraph.QualityThreshold(2.5),
]


@pytest.mark.parametrize("make", ESTIMATORS)
def test_finds_the_blobs_and_fit_predict_agrees(make):
    X = blobs()
    labels = make().fit_predict(X)
    assert labels.dtype == np.int64 and labels.shape == (90,)
    # Three groups of 30, each one cluster.
    assert [len(set(labels[i:i + 30])) for i in (0, 30, 60)] == [1, 1, 1]
    assert len(set(labels)) == 3
    estimator = make().fit(X)
    np.testing.assert_array_equal(estimator.labels_, labels)
    assert estimator.cluster_centers_.shape == (3, 2)


def test_params_round_trip_and_clone():
    km = vorngraph.KMeans(4, metric="manhattan")
    assert km.get_params() == {"n_clusters": 4, "max_iter": 1000, "random_state": None,
                               "metric": "manhattan", "p": 3.0}
    assert km.set_params(n_clusters=2, p=2) is km and km.n_clusters == 2
    with pytest.raises(ValueError):
        km.set_params(clusters=2)
    sklearn_base = pytest.importorskip("sklearn.base")
    copy = sklearn_base.clone(km)
    assert copy.get_params() == km.get_params() and copy is not km
    assert sklearn_base.is_classifier(km) is False
    assert getattr(km, "_estimator_type", None) == "clusterer"


def test_kmeans_attributes_and_seeds():
    X = blobs(300, 3)
    a = vorngraph.KMeans(5, random_state=42).fit(X)
    b = vorngraph.KMeans(5, random_state=42).fit(X.copy(order="F"))
    np.testing.assert_array_equal(a.labels_, b.labels_)
    assert a.cluster_centers_.tobytes() == b.cluster_centers_.tobytes()
    assert a.converged_ and 1 <= a.n_iter_ < 1000 and a.seed_ == 42
    capped = vorngraph.KMeans(5, random_state=42, max_iter=1).fit(X)
    assert capped.n_iter_ == 1 and not capped.converged_
    # Inertia: squared Euclidean distances from each point's centre.
    centres = a.cluster_centers_[a.labels_]
    assert a.inertia_ == pytest.approx(((X - centres) ** 2).sum(), rel=1e-12)
    rng = np.random.RandomState(5)
    assert vorngraph.KMeans(5, random_state=rng).fit(X).seed_ == np.random.RandomState(
        5).randint(2**32, dtype=np.uint64)


def test_kmeans_leaves_out_rows_whose_distances_are_not_finite():
    X = np.array([[0, 0], [1, 1], [1e308, -1e308], [2, 2], [0.5, 0.5]])
    with pytest.warns(RuntimeWarning, match="1 of 5 rows are in no cluster"):
        km = vorngraph.KMeans(2, random_state=1).fit(X)
    assert km.labels_[2] == -1 and (np.delete(km.labels_, 2) >= 0).all()


def test_inputs_are_read_in_place_in_every_layout():
    X = blobs(60, 3)
    reference = vorngraph.KMeans(3, random_state=2).fit(X)
    layouts = {
        "fortran": np.asfortranarray(X),
        "float32": X.astype(np.float32),
        "float32-fortran": np.asfortranarray(X.astype(np.float32)),
        "strided": np.repeat(X, 2, axis=1)[:, ::2],
        "column view": np.ascontiguousarray(np.hstack([X, X]))[:, 3:],
    }
    for name, Y in layouts.items():
        if Y.dtype == np.float64 or Y.dtype == np.float32:
            assert check_points(Y) is Y, name
        fit = vorngraph.KMeans(3, random_state=2).fit(Y)
        if Y.dtype == np.float64:
            np.testing.assert_array_equal(fit.labels_, reference.labels_, err_msg=name)
    pd = pytest.importorskip("pandas")
    frame = pd.DataFrame(X[:, :2], columns=["a", "b"])
    fit = vorngraph.KMeans(3, random_state=2).fit(frame)
    np.testing.assert_array_equal(fit.labels_,
                                  vorngraph.KMeans(3, random_state=2).fit(X[:, :2]).labels_)
    # Integers and other numbers become float64.
    assert vorngraph.QualityThreshold(1.5).fit([[0, 0], [1, 0], [5, 5]]).labels_.tolist() == [
        0, 0, -1]


BAD = [
    ("1D", lambda: vorngraph.KMeans(2).fit(np.zeros(4)), "2D array of 2 or 3 columns"),
    ("4 columns", lambda: vorngraph.KMeans(2).fit(np.zeros((5, 4))), "got shape (5, 4)"),
    ("NaN", lambda: vorngraph.KMeans(2).fit(np.array([[0, 1], [np.nan, 2], [3, 3]])),
     "NaN at row 1, column 0"),
    ("infinity", lambda: vorngraph.QualityThreshold().fit(np.array([[0, 1], [2, -np.inf]],
                                                                   dtype=np.float32)),
     "infinity at row 1, column 1"),
    ("text", lambda: vorngraph.KMeans(2).fit(np.array([["a", "b"], ["c", "d"]])), "numbers"),
    ("too few for k", lambda: vorngraph.KMeans(5).fit(np.zeros((3, 2))), "n_clusters=5"),
    ("too few to merge", lambda: vorngraph.Hierarchical(1).fit(np.zeros((1, 2))), "at least 2"),
    ("no points", lambda: vorngraph.QualityThreshold().fit(np.zeros((0, 2))), "at least 1"),
    ("n_clusters 0", lambda: vorngraph.KMeans(0).fit(np.zeros((3, 2))), "n_clusters"),
    ("n_clusters float", lambda: vorngraph.Hierarchical(2.5).fit(np.zeros((3, 2))),
     "n_clusters must be an integer"),
    ("max_iter", lambda: vorngraph.KMeans(1, max_iter=0).fit(np.zeros((3, 2))), "max_iter"),
    ("metric", lambda: vorngraph.KMeans(1, metric="cosine").fit(np.zeros((3, 2))), "metric"),
    ("linkage", lambda: vorngraph.Hierarchical(1, linkage="centroid").fit(np.zeros((3, 2))),
     "linkage"),
    ("p zero", lambda: vorngraph.KMeans(1, metric="minkowski", p=1e-50).fit(np.zeros((3, 2))),
     "Minkowski Lambda cannot be zero"),
    ("p infinite", lambda: vorngraph.KMeans(1, p=np.inf).fit(np.zeros((3, 2))), "p must be"),
    ("diameter", lambda: vorngraph.QualityThreshold(np.nan).fit(np.zeros((3, 2))),
     "max_diameter"),
    ("min_count", lambda: vorngraph.QualityThreshold(min_count=-1).fit(np.zeros((3, 2))),
     "min_count"),
    ("seed", lambda: vorngraph.KMeans(1, random_state=-1).fit(np.zeros((3, 2))), "random_state"),
    ("labels", lambda: vorngraph.silhouette_score(np.zeros((3, 2)), [0, 1]), "one label per row"),
    ("label value", lambda: vorngraph.dunn_score(np.zeros((3, 2)), [0, -2, 1]), "-1"),
    ("label type", lambda: vorngraph.dunn_score(np.zeros((3, 2)), [0, 0.5, 1]), "integers"),
]


@pytest.mark.parametrize("name,call,message", BAD, ids=[b[0] for b in BAD])
def test_bad_input_is_a_value_error(name, call, message):
    with pytest.raises(ValueError, match=None) as error:
        call()
    assert message in str(error.value)


def test_hierarchical_tree_in_scipy_layout():
    X = blobs(45)
    h = vorngraph.Hierarchical(1, linkage="single").fit(X)
    n = len(X)
    assert h.children_.shape == (n - 1, 2) and h.distances_.shape == (n - 1,)
    Z = h.linkage_matrix_
    assert Z.shape == (n - 1, 4)
    # Every merge uses nodes made before it, and the sizes add up.
    size = {i: 1 for i in range(n)}
    for i, (a, b, _, count) in enumerate(Z):
        assert a < n + i and b < n + i
        size[n + i] = size.pop(int(a)) + size.pop(int(b))
        assert size[n + i] == count
    assert size == {2 * n - 2: n}

    part = vorngraph.Hierarchical(3, linkage="single").fit(X)
    assert part.linkage_matrix_ is None and len(part.children_) == n - 3
    full = vorngraph.Hierarchical(3, linkage="single", compute_full_tree=True).fit(X)
    np.testing.assert_array_equal(full.labels_, part.labels_)
    np.testing.assert_array_equal(full.linkage_matrix_, Z)
    # The run to three clusters made the first merges of the whole tree.
    np.testing.assert_array_equal(part.children_, h.children_[: n - 3])

    hierarchy = pytest.importorskip("scipy.cluster.hierarchy")
    assert hierarchy.is_valid_linkage(Z)
    drawn = hierarchy.dendrogram(Z, no_plot=True)
    assert sorted(drawn["leaves"]) == list(range(n))
    cut = hierarchy.fcluster(Z, 3, criterion="maxclust")
    # The same partition as the run to three clusters, whatever the numbering.
    assert len({(a, b) for a, b in zip(cut, part.labels_)}) == 3


def test_metric_functions_follow_the_engine():
    # Spreads 1 and 1; the separation is the root-mean-square member distance, sqrt(102), not
    # the centres' distance 10 (scikit-learn's 0.2).
    X = np.array([[0, 0], [2, 0], [10, 0], [12, 0.0]])
    assert vorngraph.davies_bouldin_score(X, [0, 0, 1, 1]) == 2 / np.sqrt(102)
    # Closest members of two clusters 8 apart, farthest of one 2 apart.
    assert vorngraph.dunn_score(X, [0, 0, 1, 1]) == 4
    assert vorngraph.dunn_score(X, [7, 7, 30, 30]) == 4  # any integers
    assert vorngraph.davies_bouldin_score(X[:1], [0]) == 0

    X = blobs(60)
    km = vorngraph.KMeans(3, random_state=4).fit(X)
    # The silhouette depends only on the labels: the function gives the fit's own figure.
    assert vorngraph.silhouette_score(X, km.labels_) == km.silhouette_
    assert vorngraph.davies_bouldin_score(X, km.labels_) == pytest.approx(km.davies_bouldin_,
                                                                          rel=1e-12)
    assert vorngraph.dunn_score(X, km.labels_) == pytest.approx(km.dunn_, rel=1e-12)
    assert np.isnan(vorngraph.silhouette_score(X, np.zeros(60, dtype=int)))
    # Unplaced rows take no part in the silhouette; the engine counts them as a group elsewhere.
    labels = km.labels_.copy()
    labels[:5] = -1
    kept = labels >= 0
    assert vorngraph.silhouette_score(X, labels) == pytest.approx(
        vorngraph.silhouette_score(X[kept], labels[kept]), rel=1e-12)
    # Both asked at once (one pass in the engine): the very figures asked one by one.
    from vorngraph.metrics import _scores
    both = _scores(X, labels, "euclidean", 3.0, True, True)
    assert tuple(both) == (vorngraph.davies_bouldin_score(X, labels), vorngraph.dunn_score(X, labels),
                    vorngraph.silhouette_score(X, labels))
    metrics = pytest.importorskip("sklearn.metrics")
    # The silhouette as scikit-learn defines it (Singles here, so close, not equal).
    assert vorngraph.silhouette_score(X, km.labels_) == pytest.approx(
        metrics.silhouette_score(X, km.labels_), rel=1e-5)


def test_run_releases_the_gil_and_ctrl_c_stops_it():
    X = np.random.default_rng(1).normal(size=(300_000, 2))
    ticks = []
    stop = threading.Event()

    def tick():
        while not stop.is_set():
            ticks.append(time.perf_counter())
            time.sleep(0.005)

    thread = threading.Thread(target=tick)
    start = time.perf_counter()
    thread.start()
    fit = vorngraph.KMeans(8, random_state=1, max_iter=20).fit(X)
    end = time.perf_counter()
    stop.set()
    thread.join()
    # The other thread kept running during the fit.
    assert fit.n_iter_ >= 1 and sum(start < t < end for t in ticks) >= 2

    # The signal comes while the same run is under way.
    timer = threading.Timer((end - start) / 4, lambda: os.kill(os.getpid(), signal.SIGINT))
    timer.start()
    with pytest.raises(KeyboardInterrupt):
        vorngraph.KMeans(8, random_state=1, max_iter=20).fit(X)
    timer.join()


def test_pickles_with_the_figures_read():
    import pickle

    X = blobs(60)
    km = vorngraph.KMeans(3, random_state=4).fit(X)
    dunn = km.dunn_
    copy = pickle.loads(pickle.dumps(km))
    np.testing.assert_array_equal(copy.labels_, km.labels_)
    assert copy.dunn_ == dunn and copy.get_params() == km.get_params()
    with pytest.raises(AttributeError, match="fit again"):
        copy.silhouette_
    with pytest.raises(AttributeError, match="not fitted"):
        vorngraph.KMeans().dunn_


@pytest.mark.parametrize("linkage", ["single", "complete", "average", "weighted", "ward",
                                     "centroid", "median"])
def test_all_points_linkages_are_scipys(linkage):
    hierarchy = pytest.importorskip("scipy.cluster.hierarchy")
    X = blobs(60)
    h = vorngraph.Hierarchical(3, linkage=linkage, linkage_points="all").fit(X)
    Z = hierarchy.linkage(X, linkage)
    # The whole tree even for a run to three clusters; heights within float rounding (the
    # engine's distances are Singles).
    np.testing.assert_allclose(h.linkage_matrix_[:, 2], Z[:, 2], rtol=1e-6, atol=1e-6)
    cut = hierarchy.fcluster(Z, 3, criterion="maxclust")
    assert len({(a, b) for a, b in zip(cut, h.labels_)}) == 3


def test_members_refuse_the_all_points_only_linkages():
    with pytest.raises(ValueError):
        vorngraph.Hierarchical(2, linkage="median").fit(blobs(30))
    with pytest.raises(ValueError, match="linkage_points"):
        vorngraph.Hierarchical(2, linkage_points="some").fit(blobs(30))
