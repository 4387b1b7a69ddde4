"""The clustering estimators: k-means, hierarchical and quality-threshold clustering on the
Vorngraph engine, in scikit-learn's style. Each fit gives the same labels, centres and figures,
bit for bit, as the batch front-end vorncluster on the same points and settings."""

import warnings

import numpy as np

from . import _core
from ._base import (
    LINKAGE_POINTS,
    LINKAGES,
    METHODS,
    BaseEstimator,
    ClusterMixin,
    FittedScores,
    check_int,
    check_metric,
    check_name,
    check_points,
    check_real,
    check_seed,
)

__all__ = ["KMeans", "Hierarchical", "QualityThreshold"]


def _fit(X, method, metric="euclidean", p=3.0, linkage="none", n_clusters=5, max_iter=1000,
         min_count=1, max_diameter=1.0, seed=0, linkage_points="members"):
    metric, p = check_metric(metric, p)
    fit = _core.Fit(X, method=METHODS[method], metric=metric, p=p,
                    linkage=check_name("linkage", linkage, LINKAGES),
                    linkage_points=check_name("linkage_points", linkage_points, LINKAGE_POINTS),
                    n_clusters=n_clusters,
                    max_iter=max_iter, min_count=min_count, max_diameter=max_diameter, seed=seed)
    fit.run()  # without the GIL; Ctrl+C interrupts it
    return fit


class KMeans(FittedScores, ClusterMixin, BaseEstimator):
    """K-means: every point goes to its nearest centre, every centre moves to the mean of its
    points, in whole passes, until a pass moves no point or max_iter passes have run.

    Parameters
    ----------
    n_clusters : int, default 5
        The number of seed points drawn at the start; clusters that end empty are removed,
        so the result may have fewer.
    max_iter : int, default 1000
        The largest number of passes, the first one included.
    random_state : None, int or NumPy generator
        The seed of the engine's generator, which draws the seed points (vorncluster --seed).
        None draws a fresh seed; the one used is kept in ``seed_``.
    metric : str, default "euclidean"
        euclidean, squared-euclidean (sqeuclidean), manhattan (cityblock), minkowski, sorensen
        or chebyshev. Distances are Singles, as in the engine.
    p : float, default 3
        The Minkowski exponent (only minkowski reads it); kept as a Single, not 0.

    Attributes
    ----------
    labels_ : ndarray of int64, the row's cluster (−1 for a row in no cluster: one whose
        distances are not finite).
    cluster_centers_ : ndarray (n_clusters_, n_features), the centres in seed order.
    n_iter_ : int, the passes made, the last one (which moved nothing unless max_iter stopped
        the run) included.
    converged_ : bool, the run ended before max_iter passes (a run that needed exactly max_iter
        passes counts as not converged).
    inertia_ : float, the sum of squared Euclidean distances of the points from their centre,
        whatever the metric.
    davies_bouldin_, dunn_, silhouette_ : the engine's figures of the fit, computed on first
        read (they measure every pair of points).
    """

    def __init__(self, n_clusters=5, *, max_iter=1000, random_state=None, metric="euclidean",
                 p=3.0):
        self.n_clusters = n_clusters
        self.max_iter = max_iter
        self.random_state = random_state
        self.metric = metric
        self.p = p

    def fit(self, X, y=None):
        n_clusters = check_int("n_clusters", self.n_clusters, 1)
        max_iter = check_int("max_iter", self.max_iter, 1)
        seed = check_seed(self.random_state)
        X = check_points(X)
        if X.shape[0] < n_clusters:
            raise ValueError(f"n_samples={X.shape[0]} should be >= n_clusters={n_clusters}")
        fit = _fit(X, "kmeans", self.metric, self.p, n_clusters=n_clusters, max_iter=max_iter,
                   seed=seed)
        self.seed_ = seed
        self.labels_ = fit.labels()
        missing = int((self.labels_ < 0).sum())
        if missing:
            warnings.warn(f"{missing} of {len(X)} rows are in no cluster, as their distances are "
                          "not finite", RuntimeWarning, stacklevel=2)
        self.cluster_centers_ = fit.centers()
        self.n_clusters_ = len(self.cluster_centers_)
        self.n_iter_ = fit.passes
        self.converged_ = fit.passes < max_iter
        self.inertia_ = fit.inertia()
        self.n_features_in_ = X.shape[1]
        self._scores_of(fit)
        return self


class Hierarchical(FittedScores, ClusterMixin, BaseEstimator):
    """Agglomerative clustering: one node per point, then the two closest top-level nodes merge
    until no more than n_clusters remain (at least one merge is always made).

    By default (linkage_points="members") the linkages compare the two nodes' direct parts (the
    two sub-clusters' centres, or the points of leaves), not all points below them, so single,
    complete, average and ward are not the textbook methods; "none" compares the centres, a
    merged node's centre being the midpoint of its two parts. With linkage_points="all" they are
    the textbook methods over all points, as scipy computes them, with weighted, centroid and
    median besides (ward, centroid and median in Euclidean geometry; ward's heights as scipy
    reports them).

    Parameters
    ----------
    n_clusters : int, default 5
    linkage : str, default "none"
        none, single, complete, average or ward; over all points also weighted, centroid and
        median.
    linkage_points : str, default "members"
        members (the engine's own linkages) or all (the textbook ones).
    metric, p : as for KMeans.
    compute_full_tree : bool, default False
        Also merge down to one cluster, so that the tree (children_, distances_,
        linkage_matrix_) is whole; labels and centres stay those of the run to n_clusters.
        Over all points the tree is always whole.

    Attributes
    ----------
    labels_, cluster_centers_, n_clusters_ : the top-level nodes in position order (a node's
        position is that of its first row); each centre is the node's own record.
    children_ : ndarray (n_merges, 2), the merges in the order made, scipy's numbering: rows
        are 0 … n − 1, the node made by merge i is n + i; the lower position first.
    distances_ : ndarray (n_merges,), each merge's linkage distance (between members a Single;
        over all points the merge height); they need not grow from merge to merge.
    linkage_matrix_ : ndarray (n − 1, 4) in scipy's layout (children, distance, size) for
        scipy.cluster.hierarchy.dendrogram, or None when the tree is not whole.
    davies_bouldin_, dunn_, silhouette_ : the engine's figures of the fit.
    """

    def __init__(self, n_clusters=5, *, linkage="none", linkage_points="members",
                 metric="euclidean", p=3.0, compute_full_tree=False):
        self.n_clusters = n_clusters
        self.linkage = linkage
        self.linkage_points = linkage_points
        self.metric = metric
        self.p = p
        self.compute_full_tree = compute_full_tree

    def fit(self, X, y=None):
        n_clusters = check_int("n_clusters", self.n_clusters, 1)
        X = check_points(X, least=2)
        settings = dict(linkage=self.linkage, linkage_points=self.linkage_points)
        fit = _fit(X, "hierarchical", self.metric, self.p, n_clusters=n_clusters, **settings)
        self.labels_ = fit.labels()
        self.cluster_centers_ = fit.centers()
        self.n_clusters_ = len(self.cluster_centers_)
        self.n_leaves_ = X.shape[0]
        self.n_features_in_ = X.shape[1]
        tree = fit
        if self.compute_full_tree and n_clusters > 1 and settings["linkage_points"].lower() == "members":
            tree = _fit(X, "hierarchical", self.metric, self.p, n_clusters=1, **settings)
        self.children_, self.distances_, sizes = tree.merges()
        if len(self.distances_) == X.shape[0] - 1:
            self.linkage_matrix_ = np.column_stack(
                [self.children_.astype(np.float64), self.distances_, sizes.astype(np.float64)])
        else:
            self.linkage_matrix_ = None
        self._scores_of(fit)
        return self


class QualityThreshold(FittedScores, ClusterMixin, BaseEstimator):
    """Quality-threshold clustering: in each cycle the free point with the most free neighbours
    closer than max_diameter seeds a cluster of itself and those neighbours; the points no
    cluster takes are left unplaced (label −1).

    max_diameter bounds each member's distance from the cluster's seed point, not the distance
    between any two members.

    Parameters
    ----------
    max_diameter : float, default 1.0
    min_count : int, default 1
        The least number of neighbours a seed needs for its cluster to form.
    metric, p : as for KMeans.

    Attributes
    ----------
    labels_ : the row's cluster in the order formed, −1 for an unplaced row.
    cluster_centers_, n_clusters_ : the formed clusters' centres (the means of their points).
    davies_bouldin_, dunn_, silhouette_ : the engine's figures of the fit; the Davies-Bouldin
        index counts the group of unplaced points like a cluster, its centre at the origin.
    """

    def __init__(self, max_diameter=1.0, *, min_count=1, metric="euclidean", p=3.0):
        self.max_diameter = max_diameter
        self.min_count = min_count
        self.metric = metric
        self.p = p

    def fit(self, X, y=None):
        max_diameter = check_real("max_diameter", self.max_diameter)
        min_count = check_int("min_count", self.min_count, 0)
        X = check_points(X)
        fit = _fit(X, "qt", self.metric, self.p, min_count=min_count, max_diameter=max_diameter)
        self.labels_ = fit.labels()
        self.cluster_centers_ = fit.centers()
        self.n_clusters_ = len(self.cluster_centers_)
        self.n_features_in_ = X.shape[1]
        self._scores_of(fit)
        return self
