"""vorngraph.dask.KMeans: the same run however the points are split and however many workers
run it, the local engine's labels and passes, exact sums, CSV files, and the refusals. The
clusters are local worker processes on loopback addresses, started and stopped here."""

import contextlib
import math
from fractions import Fraction

import numpy as np
import pytest

import vorngraph

da = pytest.importorskip("dask.array")
distributed = pytest.importorskip("dask.distributed")
vdask = pytest.importorskip("vorngraph.dask")


@contextlib.contextmanager
def local_cluster(workers):
    with distributed.LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                                  dashboard_address=None, host="127.0.0.1",
                                  worker_dashboard_address=None, timeout="60s") as cluster, \
            distributed.Client(cluster, timeout="60s") as client:
        yield client


@pytest.fixture(scope="module")
def client():
    with local_cluster(2) as c:
        yield c


def clouds(n=1500, columns=3, seed=0):
    rng = np.random.default_rng(seed)
    centres = np.array([[0, 0, 0], [4, 0, 2], [0, 4, -2], [4, 4, 0], [2, 2, 5]])[:, :columns]
    return np.concatenate([c + rng.normal(size=(n // 5, columns)) for c in centres])


def parts(X, count):
    return da.from_array(X, chunks=(math.ceil(len(X) / count), X.shape[1]))


def result(km):
    return (km.labels_.compute().tobytes(), km.cluster_centers_.tobytes(), km.n_iter_,
            km.inertia_, km.n_clusters_)


def test_the_same_bits_for_every_split_and_worker_count_and_the_engines_labels():
    X = clouds()
    local = vorngraph.KMeans(7, random_state=11).fit(X)
    runs = {}
    for workers in (1, 4):
        with local_cluster(workers):
            for count in (1, 3, 8):
                km = vdask.KMeans(7, random_state=11).fit(parts(X, count))
                assert km.labels_.numblocks == (count,)
                runs[workers, count] = result(km)
    assert len(set(runs.values())) == 1
    labels = np.frombuffer(runs[1, 1][0], dtype=np.int64)
    np.testing.assert_array_equal(labels, local.labels_)
    assert km.n_iter_ == local.n_iter_ and km.converged_ == local.converged_
    np.testing.assert_allclose(km.cluster_centers_, local.cluster_centers_, rtol=0, atol=1e-13)
    assert km.inertia_ == pytest.approx(local.inertia_, rel=1e-12)


@pytest.mark.parametrize("settings, X", [
    # Seeds drawn twice on one point leave clusters empty: they are removed.
    (dict(n_clusters=5, random_state=3), np.array([[0, 0], [0, 1], [5, 5], [5, 6], [9, 0.5]])),
    (dict(n_clusters=4, random_state=2, max_iter=1), clouds(400, 2, 1)),
    (dict(n_clusters=6, random_state=5, metric="manhattan"), clouds(600, 2, 2)),
    (dict(n_clusters=6, random_state=5, metric="minkowski", p=1.5), clouds(600, 3, 3)),
    (dict(n_clusters=3, random_state=9), clouds(300, 2, 4).astype(np.float32)),
    (dict(n_clusters=20, random_state=6), clouds(800, 2, 9)),  # centres measured point by point
])
def test_agrees_with_the_local_engine(client, settings, X):
    local = vorngraph.KMeans(**settings).fit(X)
    km = vdask.KMeans(**settings).fit(parts(X, 3))
    np.testing.assert_array_equal(km.labels_.compute(), local.labels_)
    assert (km.n_iter_, km.converged_, km.n_clusters_) == (
        local.n_iter_, local.converged_, local.n_clusters_)
    np.testing.assert_allclose(km.cluster_centers_, local.cluster_centers_, rtol=1e-13,
                               atol=1e-13)
    assert km.inertia_ == pytest.approx(local.inertia_, rel=1e-12, abs=1e-12)


def test_centres_and_inertia_are_the_exact_sums_rounded_once(client):
    # Magnitudes far apart: sums in order lose the small terms, and lose them differently
    # in different orders.
    rng = np.random.default_rng(7)
    X = np.column_stack([rng.choice([1e17, -1e17, 1.0, 3e-300, 0.1], 900),
                         rng.normal(size=900) * 10.0 ** rng.integers(-8, 9, 900)])
    X[:300] += 1e20  # one far group, so that two clusters form
    km = vdask.KMeans(2, random_state=1).fit(parts(X[::-1].copy(), 4))
    labels = km.labels_.compute()
    inertia = Fraction(0)
    for c, centre in enumerate(km.cluster_centers_):
        members = X[::-1][labels == c]
        expected = [math.fsum(members[:, j]) / len(members) for j in range(2)]
        assert centre.tolist() == expected
        inertia += sum((Fraction(x) - Fraction(m)) ** 2 for row in members
                       for x, m in zip(row, centre))
    assert km.inertia_ == float(inertia)


def test_rows_whose_distances_are_not_finite_are_in_no_cluster(client):
    X = np.array([[0, 0], [1, 1], [1e308, -1e308], [2, 2], [0.5, 0.5]])
    with pytest.warns(RuntimeWarning, match="1 of 5 rows are in no cluster"):
        km = vdask.KMeans(2, random_state=1).fit(parts(X, 2))
    local = vorngraph.KMeans(2, random_state=1)
    with pytest.warns(RuntimeWarning):
        local.fit(X)
    np.testing.assert_array_equal(km.labels_.compute(), local.labels_)
    assert km.labels_.compute()[2] == -1


def test_predict_and_lazy_labels(client):
    X = clouds(500, 2, 5)
    km = vdask.KMeans(4, random_state=4).fit(parts(X, 5))
    assert isinstance(km.labels_, da.Array) and km.labels_.dtype == np.int64
    predicted = km.predict(parts(X, 2))
    assert isinstance(predicted, da.Array)
    # Converged: the last pass moved nothing, so the fitted centres keep every label.
    np.testing.assert_array_equal(predicted.compute(), km.labels_.compute())
    np.testing.assert_array_equal(km.fit_predict(parts(X, 3)).compute(), km.labels_.compute())


def test_points_drawn_on_the_workers(client):
    X = da.random.RandomState(5).normal(size=(20_000, 2), chunks=(2_500, 2))
    km = vdask.KMeans(5, random_state=2).fit(X)
    local = vorngraph.KMeans(5, random_state=2).fit(X.compute())
    np.testing.assert_array_equal(km.labels_.compute(), local.labels_)
    assert km.n_iter_ == local.n_iter_


def test_csv_files_read_by_dask(client, tmp_path):
    X = clouds(600, 3, 6)
    files = []
    for i, rows in enumerate(np.array_split(X, 3)):
        path = tmp_path / f"part{i}.csv"
        with open(path, "w") as f:
            f.write("name,a,b,c\n")
            for r in rows:
                f.write(f"p,{r[0]!r},{r[1]!r},{r[2]!r}\n")
        files.append(path)
    km = vdask.KMeans(4, random_state=8, columns=["a", 3]).fit(files)
    local = vorngraph.KMeans(4, random_state=8).fit(X[:, [0, 2]])
    np.testing.assert_array_equal(km.labels_.compute(), local.labels_)
    with pytest.raises(ValueError, match="do not hold numbers"):
        vdask.KMeans(2).fit(files)
    with pytest.raises(ValueError, match=r"\['d'\] are not in the files"):
        vdask.KMeans(2, columns=["a", "d"]).fit(files)


def test_bad_input_and_the_figures_that_need_every_pair(client):
    X = clouds(200, 2, 7)
    X[123, 1] = np.nan
    with pytest.raises(ValueError, match="NaN at row 123, column 1"):
        vdask.KMeans(3, random_state=1).fit(parts(X, 4))
    for bad, message in [(np.zeros((10, 4)), "2 or 3 columns"),
                         (np.zeros((2, 2)), "n_samples=2 should be >= n_clusters=3"),
                         (np.array([["a", "b"]] * 5), "must hold numbers")]:
        with pytest.raises(ValueError, match=message):
            vdask.KMeans(3).fit(bad)
    with pytest.raises(ValueError, match="columns= picks columns of CSV files only"):
        vdask.KMeans(3, columns=[0, 1]).fit(parts(clouds(200, 2), 2))
    km = vdask.KMeans(3, random_state=1).fit(parts(clouds(200, 2), 2))
    for name in ("davies_bouldin_", "dunn_", "silhouette_"):
        with pytest.raises(NotImplementedError, match="every pair of points"):
            getattr(km, name)
    with pytest.raises(ValueError, match="NaN at row 123, column 1"):
        km.predict(parts(X, 4)).compute()
    with pytest.raises(ValueError, match="has 3 columns; the fit had 2"):
        km.predict(np.zeros((4, 3)))


def test_a_part_reads_arrays_that_are_not_aligned():
    # As arrays unpickled from a worker's messages can be (the sanitized run checks the reads).
    def unaligned(values, dtype):
        values = np.ascontiguousarray(values, dtype=dtype)
        raw = bytearray(values.nbytes + 1)
        array = np.frombuffer(raw, dtype=dtype, count=values.size, offset=1)
        array[:] = values.ravel()
        return array.reshape(values.shape)

    X = clouds(100, 2, 8)
    core = vorngraph._core
    labels = core.kmeans_partition(X, None, X[:3].copy(), metric=0, p=3.0, first_row=0)[0]
    centres = X[3:6].copy()  # other centres: points move
    expected = core.kmeans_partition(X, labels, centres, metric=0, p=3.0, first_row=0)
    got = core.kmeans_partition(unaligned(X, np.float64), unaligned(labels, np.int32),
                                unaligned(centres, np.float64), metric=0, p=3.0, first_row=0)
    assert expected[1] > 0 and got[1] == expected[1]
    for a, b in zip(got[::2], expected[::2]):
        np.testing.assert_array_equal(a, b)
    assert got[3] == expected[3] and got[4] == expected[4]
