"""K-means over a Dask array whose points stay on the workers.

Each pass sends the centres to the workers; every part assigns its points with the engine's
nearest-centre rule and returns, per cluster, what the pass changed: the points that arrived
less those that left, and the exact sums of their coordinates and squared coordinates (as
integers: no rounding until the client divides). The client adds the parts' integers up, so the
totals, and with them the centres, labels and passes, do not depend on how the points are split
or how many workers there are.
"""

import functools
import logging
import math
import os
import time
import warnings

import dask
import dask.array as da
import numpy as np

from .. import _core
from .._base import (
    INT_MAX,
    BaseEstimator,
    ClusterMixin,
    check_int,
    check_metric,
    check_seed,
)

__all__ = ["KMeans"]

log = logging.getLogger("vorngraph.dask")

# The exact sums come in units of 2**-COORDINATE_BITS (coordinates) and
# 2**-SQUARE_BITS (squared coordinates).
COORDINATE_BITS = 1074
SQUARE_BITS = 2148


def _is_paths(X):
    if isinstance(X, (str, os.PathLike)):
        return True
    return (isinstance(X, (list, tuple)) and len(X) > 0
            and all(isinstance(f, (str, os.PathLike)) for f in X))


def _read_csv(paths, columns):
    import dask.dataframe as dd

    if isinstance(paths, (str, os.PathLike)):
        paths = [paths]
    frame = dd.read_csv([os.fspath(p) for p in paths])
    if columns is not None:
        names = list(frame.columns)
        try:
            picked = [names[c] if isinstance(c, int) else c for c in columns]
        except IndexError:
            raise ValueError(f"columns {columns!r}: the files have {len(names)} columns") from None
        missing = [c for c in picked if c not in names]
        if missing:
            raise ValueError(f"columns {missing!r} are not in the files (they have {names})")
        frame = frame[picked]
    bad = [name for name, kind in frame.dtypes.items() if kind.kind not in "fiub"]
    if bad:
        raise ValueError(f"columns {bad!r} do not hold numbers; choose others with columns=")
    return frame.to_dask_array(lengths=True)


def check_dask_points(X, columns=None):
    """X as a Dask array of 2 or 3 float64 or float32 columns, the columns in one chunk and the
    row chunks known. A list of CSV files is read by Dask (columns= picks 2 or 3 of them by
    name or position); a Dask frame goes through its values; a NumPy array is wrapped."""
    if _is_paths(X):
        X = _read_csv(X, columns)
    elif columns is not None:
        raise ValueError("columns= picks columns of CSV files only")
    elif hasattr(X, "to_dask_array"):
        X = X.to_dask_array(lengths=True)
    elif not isinstance(X, da.Array):
        if hasattr(X, "to_numpy"):
            X = X.to_numpy()
        X = np.asarray(X)
        X = da.from_array(X, chunks=(max(1, min(len(X), 1_000_000)),) + X.shape[1:])
    if X.ndim != 2 or X.shape[1] not in (2, 3):
        raise ValueError(
            f"X must be a 2D array of 2 or 3 columns (one row per point), got shape {X.shape}")
    if X.dtype.kind not in "fiub":
        raise ValueError(f"X must hold numbers, not values of type {X.dtype}")
    if X.dtype.kind != "f" or X.dtype.itemsize not in (4, 8) or not X.dtype.isnative:
        X = X.astype(np.float64)
    if any(math.isnan(c) for c in X.chunks[0]):
        X = X.compute_chunk_sizes()
    if len(X.chunks[1]) != 1:
        X = X.rechunk({1: -1})
    return X


def _first_rows(X):
    return np.concatenate([[0], np.cumsum(X.chunks[0])[:-1]]).astype(np.int64)


def _to_float(units, bits):
    """units × 2**-bits, rounded once to the nearest double (int division is correctly
    rounded); an overflow gives the infinity of the sum's sign."""
    try:
        return units / (1 << bits)
    except OverflowError:
        return math.copysign(math.inf, units)


class _Totals:
    """The clusters' member counts and exact sums, added up from the parts' changes."""

    def __init__(self, clusters, dimensions):
        self.counts = np.zeros(clusters, dtype=np.int64)
        self.sums = [[0] * dimensions for _ in range(clusters)]
        self.squares = [0] * clusters

    def add(self, changes):
        moves = 0
        for part_moves, counts, sums, squares in changes:
            moves += part_moves
            self.counts += counts
            for c, part_sums in enumerate(sums):
                if part_sums is None:
                    continue
                total = self.sums[c]
                for j, s in enumerate(part_sums):
                    total[j] += s
                self.squares[c] += squares[c]
        return moves

    def centres(self):
        """Each centre the mean of its points, the exact sum rounded once and divided by the
        count as the engine divides; an empty cluster's centre is the origin."""
        centres = np.zeros((len(self.counts), len(self.sums[0]) if self.sums else 0))
        for c, n in enumerate(self.counts):
            if n > 0:
                centres[c] = [_to_float(s, COORDINATE_BITS) / int(n) for s in self.sums[c]]
        return centres

    def inertia(self, keep, centres):
        """The sum of squared Euclidean distances of the members from their centres, exact
        from the sums (Σx² − 2mΣx + n·m² per coordinate) and rounded once."""
        total = 0
        for c, m in zip(keep, centres):
            n = int(self.counts[c])
            term = self.squares[c]
            for s, centre in zip(self.sums[c], m):
                if not math.isfinite(centre):
                    return math.inf
                num, den = float(centre).as_integer_ratio()
                e = den.bit_length() - 1  # den is 2**e, e ≤ 1074
                term -= (2 * num * s) << (COORDINATE_BITS - e)
                term += (n * num * num) << (SQUARE_BITS - 2 * e)
            total += term
        return _to_float(total, SQUARE_BITS)


def _step(block, before, centres, metric, p, first):
    labels, moves, counts, sums, squares = _core.kmeans_partition(
        block, before, centres, metric=metric, p=p, first_row=first)
    return labels, (moves, counts, sums, squares)


def _nearest(block, centres, metric, p, block_info=None):
    first = block_info[0]["array-location"][0][0] if block_info is not None else 0
    return _core.nearest_centres(block, centres, metric=metric, p=p, first_row=first)


def _renumber(labels, table):
    return table[labels]


_ALL_PAIRS = ("{} compares every pair of points (n² distances), which is not done at this "
              "scale: compute it with vorngraph on a sample of the points")


class KMeans(ClusterMixin, BaseEstimator):
    """K-means as vorngraph.KMeans runs it, over a Dask array of 2 or 3 columns (or CSV files
    read by Dask) that stays on the workers: the same seeds, nearest-centre rule, removal of
    empty clusters and stopping rule, and labels, centres and passes that do not depend on
    the number of workers or parts.

    Parameters
    ----------
    n_clusters, max_iter, random_state, metric, p : as for vorngraph.KMeans.
    columns : list of str or int, optional
        For CSV files: the 2 or 3 columns to cluster, by header name or position (by default
        every column).

    Attributes
    ----------
    labels_ : Dask array of int64, each row's cluster after the last pass (−1 for a row in no
        cluster), computed when asked for; the last pass's labels stay on the workers while
        the estimator keeps it.
    cluster_centers_ : ndarray (n_clusters_, n_features), the centres in seed order.
    n_clusters_, n_iter_, converged_, seed_, n_features_in_ : as for vorngraph.KMeans.
    inertia_ : float, the sum of squared Euclidean distances of the points from their centre,
        from the passes' exact sums (rounded once).
    davies_bouldin_, dunn_, silhouette_ : refused: they measure every pair of points.

    The fit persists X on the workers for its passes. Run it under a dask.distributed Client
    to use a cluster; without one, Dask's local scheduler runs it.
    """

    def __init__(self, n_clusters=5, *, max_iter=1000, random_state=None, metric="euclidean",
                 p=3.0, columns=None):
        self.n_clusters = n_clusters
        self.max_iter = max_iter
        self.random_state = random_state
        self.metric = metric
        self.p = p
        self.columns = columns

    def fit(self, X, y=None):
        k = check_int("n_clusters", self.n_clusters, 1)
        max_iter = check_int("max_iter", self.max_iter, 1)
        metric, p = check_metric(self.metric, self.p)
        seed = check_seed(self.random_state)
        X = check_dask_points(X, self.columns)
        n, d = X.shape
        if n < k:
            raise ValueError(f"n_samples={n} should be >= n_clusters={k}")
        if n > INT_MAX:
            raise ValueError(f"X has {n} rows; the engine numbers at most {INT_MAX}")
        X = X.persist()

        # The seeds: the rows the engine draws, read from wherever they are.
        rows = _core.seed_rows(seed, n, k)
        unique, order = np.unique(rows, return_inverse=True)
        centres = np.asarray(X[unique].compute(), dtype=np.float64)[order]

        blocks = X.to_delayed().ravel()
        firsts = _first_rows(X)
        step = dask.delayed(_step, pure=True, nout=2)
        totals = _Totals(k, d)
        labels = [None] * len(blocks)
        passes = 0
        while True:
            started = time.perf_counter()
            sent = dask.delayed(centres, pure=True)
            outs = dask.persist(*[step(b, l, sent, metric, p, int(f))
                                  for b, l, f in zip(blocks, labels, firsts)])
            labels = [o[0] for o in outs]
            moves = totals.add(dask.compute(*[o[1] for o in outs]))
            centres = totals.centres()
            passes += 1
            log.info("pass %d: %d points moved, %.3f s", passes, moves,
                     time.perf_counter() - started)
            if moves == 0 or passes >= max_iter:
                break

        missing = n - int(totals.counts.sum())
        if missing:
            warnings.warn(f"{missing} of {n} rows are in no cluster, as their distances are not "
                          "finite", RuntimeWarning, stacklevel=2)
        keep = np.flatnonzero(totals.counts > 0)
        table = np.full(k + 1, -1, dtype=np.int64)  # the last entry: label −1 stays −1
        table[keep] = np.arange(len(keep))
        parts = [da.from_delayed(lab, shape=(size,), dtype=np.int32)
                 for lab, size in zip(labels, X.chunks[0])]
        self.labels_ = da.concatenate(parts).map_blocks(
            functools.partial(_renumber, table=table), meta=np.array((), dtype=np.int64))
        self.cluster_centers_ = centres[keep]
        self.n_clusters_ = len(keep)
        self.n_iter_ = passes
        self.converged_ = passes < max_iter
        self.inertia_ = totals.inertia(keep, self.cluster_centers_)
        self.seed_ = seed
        self.n_features_in_ = d
        return self

    def predict(self, X):
        """Each row's nearest fitted centre by the engine's rule, as a lazy Dask array of int64
        (−1 for a row that reaches none)."""
        if "cluster_centers_" not in self.__dict__:
            raise AttributeError(f"This {type(self).__name__} is not fitted yet")
        metric, p = check_metric(self.metric, self.p)
        X = check_dask_points(X, self.columns)
        if X.shape[1] != self.n_features_in_:
            raise ValueError(f"X has {X.shape[1]} columns; the fit had {self.n_features_in_}")
        nearest = functools.partial(_nearest, centres=self.cluster_centers_, metric=metric, p=p)
        return X.map_blocks(nearest, drop_axis=1, meta=np.array((), dtype=np.int64))

    @property
    def davies_bouldin_(self):
        raise NotImplementedError(_ALL_PAIRS.format("The Davies-Bouldin index"))

    @property
    def dunn_(self):
        raise NotImplementedError(_ALL_PAIRS.format("The Dunn index"))

    @property
    def silhouette_(self):
        raise NotImplementedError(_ALL_PAIRS.format("The silhouette"))
