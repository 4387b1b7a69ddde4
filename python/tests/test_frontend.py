"""The package gives what vorncluster gives on the same points and settings, bit for bit:
labels, centres, passes, inertia and the three figures, and for hierarchical runs the tree."""

import json
import subprocess

import numpy as np
import pytest

import vorngraph

# (method, estimator, vorncluster options); every case also runs the indices.
CASES = [
    ("kmeans-2d", lambda: vorngraph.KMeans(4, random_state=7),
     ["--method", "kmeans", "--clusters", "4", "--seed", "7"], 2),
    ("kmeans-3d-manhattan", lambda: vorngraph.KMeans(6, random_state=11, metric="manhattan"),
     ["--method", "kmeans", "--clusters", "6", "--seed", "11", "--distance", "manhattan"], 3),
    ("kmeans-minkowski-capped", lambda: vorngraph.KMeans(5, random_state=3, metric="minkowski",
                                                         p=2.5, max_iter=2),
     ["--method", "kmeans", "--clusters", "5", "--seed", "3", "--distance", "minkowski",
      "--lambda", "2.5", "--max-iterations", "2"], 2),
    ("hierarchical-none", lambda: vorngraph.Hierarchical(3),
     ["--method", "hierarchical", "--clusters", "3"], 2),
    ("hierarchical-ward-3d", lambda: vorngraph.Hierarchical(4, linkage="ward"),
     ["--method", "hierarchical", "--clusters", "4", "--linkage", "ward"], 3),
    ("hierarchical-average-chebyshev",
     lambda: vorngraph.Hierarchical(1, linkage="average", metric="chebyshev"),
     ["--method", "hierarchical", "--clusters", "1", "--linkage", "average", "--distance",
      "chebyshev"], 2),
    ("hierarchical-all-single", lambda: vorngraph.Hierarchical(3, linkage="single",
                                                               linkage_points="all"),
     ["--method", "hierarchical", "--clusters", "3", "--linkage", "single", "--linkage-points",
      "all"], 2),
    ("hierarchical-all-ward-3d", lambda: vorngraph.Hierarchical(5, linkage="ward",
                                                                linkage_points="all"),
     ["--method", "hierarchical", "--clusters", "5", "--linkage", "ward", "--linkage-points",
      "all"], 3),
    ("hierarchical-all-centroid", lambda: vorngraph.Hierarchical(4, linkage="centroid",
                                                                 linkage_points="all"),
     ["--method", "hierarchical", "--clusters", "4", "--linkage", "centroid",
      "--linkage-points", "all"], 2),
    ("qt-squared", lambda: vorngraph.QualityThreshold(0.8, min_count=2, metric="sqeuclidean"),
     ["--method", "qt", "--qt-max-diameter", "0.8", "--qt-min-count", "2", "--distance",
      "squared-euclidean"], 2),
    ("qt-sorensen-3d", lambda: vorngraph.QualityThreshold(0.05, metric="sorensen"),
     ["--method", "qt", "--qt-max-diameter", "0.05", "--distance", "sorensen"], 3),
]


def points(columns, dtype=np.float64):
    rng = np.random.default_rng(columns)
    centres = rng.uniform(0, 10, size=(5, columns))
    X = np.concatenate([c + rng.normal(scale=0.8, size=(60, columns)) for c in centres])
    # Ties and repeated points, which decide orders.
    X[::17] = np.round(X[::17])
    X[5] = X[6]
    return X.astype(dtype)


def run_frontend(program, X, options, tmp_path):
    path = tmp_path / "points.csv"
    # repr writes the shortest text that reads back to the same double.
    lines = [",".join("xyz"[: X.shape[1]])]
    lines += [",".join(repr(float(v)) for v in row) for row in X]
    path.write_text("\n".join(lines) + "\n")

    def output(*extra):
        result = subprocess.run([str(program), str(path), *options, *extra], check=True,
                                capture_output=True, text=True)
        return result.stdout

    report = json.loads(output("--json"))
    rows = output("--csv").splitlines()[1:]
    labels = np.array([int(line.split(",")[1]) for line in rows])
    return report, labels


def tree_of(node, n):
    """A node of the front-end's JSON tree as nested tuples of rows."""
    if not node["children"]:
        return node["index"]
    return tuple(tree_of(c, n) for c in node["children"])


def tree_from_children(children, n):
    nodes = {}
    for i, (a, b) in enumerate(children):
        nodes[n + i] = (nodes.get(a, a), nodes.get(b, b))
    return nodes


@pytest.mark.parametrize("name,make,options,columns", CASES, ids=[c[0] for c in CASES])
@pytest.mark.parametrize("dtype", [np.float64, np.float32])
def test_same_as_frontend(vorncluster, tmp_path, name, make, options, columns, dtype):
    X = points(columns, dtype)
    estimator = make().fit(X)
    report, labels = run_frontend(vorncluster, X, options, tmp_path)

    np.testing.assert_array_equal(estimator.labels_, labels)
    centres = [c["center"][:columns] for c in report["clusters"] if not c["unclustered"]]
    assert estimator.cluster_centers_.tolist() == centres
    for figure, attribute in [("daviesBouldin", "davies_bouldin_"), ("dunn", "dunn_"),
                              ("silhouette", "silhouette_")]:
        value = getattr(estimator, attribute)
        assert (report[figure] is None and not np.isfinite(value)) or report[figure] == value
    if name.startswith("kmeans"):
        assert estimator.n_iter_ == report["passes"]
        assert estimator.inertia_ == report["inertia"]
    if "merges" in report:
        assert estimator.linkage_matrix_.tolist() == [[float(v) for v in m]
                                                      for m in report["merges"]]
    elif name.startswith("hierarchical"):
        n = len(X)
        made = tree_from_children(estimator.children_.tolist(), n)
        expected = [tree_of(c, n) for c in report["clusters"]]
        # Each top-level node is the last merge that made it (or a lone row).
        assert sorted(map(str, expected)) == sorted(
            str(made[r] if r in made else r) for r in
            set(range(n + len(made))) - {x for pair in estimator.children_.tolist() for x in pair})
