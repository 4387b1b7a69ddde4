#!/usr/bin/env python3
"""Times vorncluster against scikit-learn's KMeans and fastcluster's / SciPy's linkage on the
same CSV files, single-threaded, and prints the times side by side with their ratios.

Measuring only: the peers come from Debian (python3-sklearn, python3-fastcluster,
python3-scipy). Run from the repository root after a Release build:

    python3 bench/compare_peers.py --vorncluster build/cli/vorncluster

(the system interpreter /usr/bin/python3, which sees the Debian packages; the script switches
to it by itself when another python3 comes first on the PATH).

vorncluster's time is the "elapsedMs" of its JSON (the tool's Execute alone); the process
time (start-up, reading, output) is shown beside it. A peer's time is its fit or linkage call
alone, the data already in memory. ratio = vorncluster Execute / peer.
"""
import os

# Before numpy is imported: one thread for BLAS and OpenMP in every library.
for var in ("OMP_NUM_THREADS", "OPENBLAS_NUM_THREADS", "MKL_NUM_THREADS"):
    os.environ[var] = "1"

import argparse
import json
import subprocess
import sys
import tempfile
import time

try:
    import numpy as np
except ImportError:
    # The peers are Debian packages: fall back on the system interpreter when another one
    # (a virtual environment, pyenv) comes first on the PATH.
    if sys.executable != "/usr/bin/python3" and os.path.exists("/usr/bin/python3"):
        os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
    raise


def run_vorn(binary, csv_path, args, repeat):
    best_exec = best_proc = float("inf")
    for _ in range(repeat):
        start = time.perf_counter()
        out = subprocess.run([binary, csv_path, "--json"] + args, check=True,
                             capture_output=True, text=True).stdout
        proc = (time.perf_counter() - start) * 1000.0
        best_exec = min(best_exec, json.loads(out)["elapsedMs"])
        best_proc = min(best_proc, proc)
    return best_exec, best_proc


def best_of(fn, repeat):
    best = float("inf")
    for _ in range(repeat):
        start = time.perf_counter()
        fn()
        best = min(best, (time.perf_counter() - start) * 1000.0)
    return best


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--vorncluster", default="build/cli/vorncluster")
    ap.add_argument("--sizes", default="1000,2000,4000",
                    help="numbers of points (comma separated)")
    ap.add_argument("--clusters", type=int, default=8)
    ap.add_argument("--repeat", type=int, default=3, help="best of this many runs")
    ap.add_argument("--seed", type=int, default=1)
    opts = ap.parse_args()

    try:
        from sklearn.cluster import KMeans
    except ImportError:
        KMeans = None
    try:
        import fastcluster
        linkage = fastcluster.linkage
        linkage_name = "fastcluster"
    except ImportError:
        try:
            from scipy.cluster.hierarchy import linkage
            linkage_name = "scipy"
        except ImportError:
            linkage = None
            linkage_name = "-"

    rng = np.random.default_rng(opts.seed)
    rows = []
    with tempfile.TemporaryDirectory() as tmp:
        for n in (int(s) for s in opts.sizes.split(",")):
            # Gaussian blobs around k centres, 2 columns.
            centres = rng.uniform(0, 100, size=(opts.clusters, 2))
            data = centres[rng.integers(0, opts.clusters, n)] + rng.normal(0, 4, size=(n, 2))
            path = os.path.join(tmp, f"points{n}.csv")
            np.savetxt(path, data, delimiter=",", fmt="%.17g")
            data = np.loadtxt(path, delimiter=",")

            # k-means: random initial centres from the points, Lloyd passes until no point
            # moves (tol=0), one initialisation.
            vx, vp = run_vorn(opts.vorncluster, path,
                              ["--method", "kmeans", "--clusters", str(opts.clusters),
                               "--seed", str(opts.seed)], opts.repeat)
            peer = None
            if KMeans is not None:
                km = KMeans(n_clusters=opts.clusters, init="random", n_init=1, algorithm="lloyd",
                            max_iter=1000, tol=0.0, random_state=opts.seed)
                peer = best_of(lambda: km.fit(data), opts.repeat)
            rows.append(("kmeans", n, vx, vp, "sklearn lloyd", peer))

            # Full merge trees. Centres as midpoints of the two merged nodes (linkage none) is
            # median linkage (WPGMC); the others carry the same names but this tool measures
            # them between the direct children of the two nodes only.
            for ours, theirs in (("none", "median"), ("single", "single"),
                                 ("complete", "complete"), ("average", "average"),
                                 ("ward", "ward")):
                vx, vp = run_vorn(opts.vorncluster, path,
                                  ["--method", "hierarchical", "--clusters", "1",
                                   "--linkage", ours], opts.repeat)
                peer = None
                if linkage is not None:
                    peer = best_of(lambda: linkage(data, method=theirs, metric="euclidean"),
                                   opts.repeat)
                rows.append((f"hierarchical {ours}", n, vx, vp, f"{linkage_name} {theirs}", peer))

    print(f"{'case':<24}{'n':>7}{'vorn Execute ms':>17}{'vorn process ms':>17}"
          f"  {'peer':<22}{'peer ms':>10}{'ratio':>9}")
    for case, n, vx, vp, peer_name, peer in rows:
        peer_text = f"{peer:10.2f}" if peer is not None else f"{'-':>10}"
        ratio = f"{vx / peer:9.2f}" if peer else f"{'-':>9}"
        print(f"{case:<24}{n:>7}{vx:17.2f}{vp:17.2f}  {peer_name:<22}{peer_text}{ratio}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
