#!/usr/bin/python3
"""Compares vorncluster's linkages over all points with scipy's on real data sets.

For every method: the merge heights (sorted) within float rounding and the partitions at
k = 2 … 12 identical. Where the data has equal distances, ties may be broken otherwise than
scipy breaks them, and a later merge may then differ; there each merge of ours is replayed
in a plain Lance–Williams model, which must find it at the smallest distance left (a history
scipy could have chosen as well). Run with Debian's Python:
    /usr/bin/python3 bench/check_linkages_scipy.py build/cli/vorncluster [iris.data]
"""
import json
import subprocess
import sys
import tempfile

import numpy as np
from scipy.cluster.hierarchy import cut_tree, linkage
from sklearn import datasets

METHODS = ["single", "complete", "average", "weighted", "ward", "centroid", "median"]


def data_sets(iris_file):
    sets = []
    if iris_file:
        iris = np.loadtxt(iris_file, delimiter=",", usecols=(0, 1, 2, 3))
        sets.append(("iris 1,3,4", iris[:, [0, 2, 3]]))
        sets.append(("iris 1,2", iris[:, [0, 1]]))
        # The same flowers moved by up to 1e-4: no two distances tie any more.
        jitter = np.random.default_rng(1).uniform(-1e-4, 1e-4, size=(len(iris), 3))
        sets.append(("iris 1,3,4 jittered", iris[:, [0, 2, 3]] + jitter))
    wine = datasets.load_wine().data
    sets.append(("wine 1,2,3 standardized", (wine[:, :3] - wine[:, :3].mean(0)) / wine[:, :3].std(0)))
    cancer = datasets.load_breast_cancer().data
    sets.append(("breast cancer 1,2,3", cancer[:, :3]))
    digits = datasets.load_digits().data
    sets.append(("digits 20,21,22 (integers, many ties)", digits[:, 20:23]))
    return sets


def ours(tool, points, method):
    with tempfile.NamedTemporaryFile("w", suffix=".csv") as f:
        np.savetxt(f, points, delimiter=",", fmt="%.17g")
        f.flush()
        out = subprocess.run(
            [tool, f.name, "--method", "hierarchical", "--linkage", method,
             "--linkage-points", "all", "--clusters", "2", "--json", "--no-indices"],
            check=True, capture_output=True, text=True).stdout
    return np.array(json.loads(out)["merges"], dtype=float)


def replay(points, merges, method):
    """True when every merge joins two clusters at the smallest Lance–Williams distance left."""
    n = len(points)
    diff = points[:, None, :] - points[None, :, :]
    d = np.sqrt((diff * diff).sum(-1))
    if method in ("single", "complete", "average", "weighted"):
        d = d.astype(np.float32).astype(float)  # the engine's distances are Singles
    np.fill_diagonal(d, np.inf)
    slot = {i: i for i in range(n)}
    size = np.ones(n)
    live = np.ones(n, bool)
    scale = np.max(merges[:, 2]) if len(merges) else 1
    for s, (a, b, h, _) in enumerate(merges):
        i, j = slot.pop(int(a)), slot.pop(int(b))
        sub = d[np.ix_(live, live)]
        if abs(sub.min() - h) > 1e-6 * max(h, scale * 1e-9) or abs(d[i, j] - h) > 1e-6 * max(h, scale * 1e-9):
            return False
        ni, nj, nk = size[i], size[j], size
        di, dj, dij = d[i], d[j], d[i, j]
        if method == "single":
            new = np.minimum(di, dj)
        elif method == "complete":
            new = np.maximum(di, dj)
        elif method == "average":
            new = (ni * di + nj * dj) / (ni + nj)
        elif method == "weighted":
            new = (di + dj) / 2
        elif method == "ward":
            new = np.sqrt(np.maximum(0, ((ni + nk) * di**2 + (nj + nk) * dj**2 - nk * dij**2) / (ni + nj + nk)))
        elif method == "centroid":
            new = np.sqrt(np.maximum(0, (ni * di**2 + nj * dj**2) / (ni + nj) - ni * nj * dij**2 / (ni + nj) ** 2))
        else:
            new = np.sqrt(np.maximum(0, di**2 / 2 + dj**2 / 2 - dij**2 / 4))
        d[i, :] = d[:, i] = new
        d[i, i] = np.inf
        live[j] = False
        d[j, :] = d[:, j] = np.inf
        size[i] = ni + nj
        slot[n + s] = i
    return True


def same_partition(a, b):
    # The same sets whatever their labels.
    pairs = set(zip(a.tolist(), b.tolist()))
    return len(pairs) == len(set(a.tolist())) == len(set(b.tolist()))


def main():
    sys.setrecursionlimit(100000)  # the JSON tree nests as deep as the merges
    tool = sys.argv[1]
    iris_file = sys.argv[2] if len(sys.argv) > 2 else None
    failures = 0
    for name, points in data_sets(iris_file):
        points = np.ascontiguousarray(points, dtype=float)
        n = len(points)
        for method in METHODS:
            z = linkage(points, method)
            mine = ours(tool, points, method)
            hz, hm = np.sort(z[:, 2]), np.sort(mine[:, 2])
            rel = np.max(np.abs(hz - hm) / np.maximum(np.abs(hz), 1e-9 * hz.max()))
            ks = range(2, 13)
            cz = cut_tree(z, n_clusters=list(ks))
            cm = cut_tree(mine, n_clusters=list(ks))
            bad = [k for i, k in enumerate(ks) if not same_partition(cz[:, i], cm[:, i])]
            valid = True if rel < 1e-6 and not bad else replay(points, mine, method)
            failures += not valid
            print(f"{name:38s} {method:9s} n={n:4d} heights {rel:.1e}  partitions "
                  f"{'identical' if not bad else 'differ at k=' + ','.join(map(str, bad))}"
                  f"{'' if rel < 1e-6 and not bad else '  ties: each merge at the smallest distance left ' + ('yes' if valid else 'NO')}")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
