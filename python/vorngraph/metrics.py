"""The engine's quality figures of a partition given by labels.

Rows with the same label (an integer, 0 or more) form a cluster, the clusters taken in the order
of their labels, their points in row order and each centre the mean of its points; rows labelled
−1 are unplaced points.
Distances are the engine's Singles under the metric; sums run in double.

The fitted estimators' ``davies_bouldin_``, ``dunn_`` and ``silhouette_`` are the figures of
the fitted tree itself, as vorncluster reports them: for a hierarchical fit a top-level
cluster's members are its two parts' records, not its points, so there they differ from these
functions' values on the same labels.
"""

import numpy as np

from . import _core
from ._base import check_metric, check_points

__all__ = ["davies_bouldin_score", "dunn_score", "silhouette_score"]


def _labels(labels, n):
    """Labels as positions 0, 1, … in the order of their values, −1 kept for unplaced rows."""
    labels = np.asarray(labels)
    if labels.ndim != 1 or len(labels) != n:
        raise ValueError(f"labels must hold one label per row of X ({n}), got shape "
                         f"{labels.shape}")
    if labels.dtype.kind not in "iub":
        raise ValueError(f"labels must be integers, not values of type {labels.dtype}")
    labels = labels.astype(np.int64)
    if (labels < -1).any():
        raise ValueError("labels must be -1 (a row in no cluster) or at least 0")
    placed = labels >= 0
    positions = np.full(n, -1, dtype=np.int64)
    positions[placed] = np.unique(labels[placed], return_inverse=True)[1]
    return positions


def _scores(X, labels, metric, p, indices, silhouette):
    ordinal, p = check_metric(metric, p)
    X = check_points(X)
    return _core.score_labels(X, _labels(labels, len(X)), metric=ordinal, p=p, indices=indices,
                              silhouette=silhouette)


def davies_bouldin_score(X, labels, *, metric="euclidean", p=3.0):
    """The Davies-Bouldin index: the mean over the clusters of the worst
    (spread_i + spread_j) / separation_ij; lower is better.

    Unlike scikit-learn's, a cluster's spread is the root-mean-square distance of its members
    from its centre (not the mean distance), and the separation of two clusters is the
    root-mean-square distance between their members (not the distance of their centres). The
    unplaced rows (−1) count as one more cluster, its centre at the origin, as the engine counts
    the quality-threshold group. 0 without clusters.
    """
    return _scores(X, labels, metric, p, True, False)[0]


def dunn_score(X, labels, *, metric="euclidean", p=3.0):
    """The Dunn index: the smallest distance between members of two different clusters over
    the largest distance between two members of one cluster; higher is better, 0 where it is
    not defined. The unplaced rows (−1) count as one more cluster. (scikit-learn has none.)"""
    return _scores(X, labels, metric, p, True, False)[1]


def silhouette_score(X, labels, *, metric="euclidean", p=3.0):
    """The mean silhouette (b − a) / max(a, b) of the rows in a cluster, as scikit-learn
    defines it, with these differences: rows labelled −1 take no part (scikit-learn counts −1
    as a label), a row alone in its cluster scores 0, and fewer than two clusters give nan
    instead of an error."""
    return _scores(X, labels, metric, p, False, True)[2]
