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

With --engine DIR (the build's bench/ folder) it compares the engine benchmarks instead, on
the very points the benchmarks draw (the script replays the engine's generator), in one run:

    python3 bench/compare_peers.py --engine build/bench

hierarchical every linkage against fastcluster's fastest form of the nearest method (median is
the peer of lmNone): its memory-saving vector form (linkage_vector: single, median, Ward) and
its matrix form (pdist + linkage, where the condensed matrix fits in memory), k-means per
pass (scikit-learn Lloyd per iteration and R's kmeans Lloyd per iteration, both started from the engine's own five seed points), quality threshold against
its own distances-and-sorts floor, and the indices. The engine runs once on one thread
(OMP_NUM_THREADS=1) and once on all cores; the ratios are ours / peer on one thread.

Every benchmark case and every hierarchical peer case runs in a process of its own, so the peak
resident memory shown (peak_MB) belongs to that case alone.

--only linkages compares the linkages over all points (the textbook methods) with fastcluster,
its vector form where it has one, each case in a process of its own for its peak memory:

    python3 bench/compare_peers.py --engine build/bench --only linkages \
        --linkage-sizes 2000,5000,10000,20000,100000
"""
import os

# Before numpy is imported: one thread for BLAS and OpenMP in every library (the engine's
# benchmarks get their own setting per run).
for var in ("OMP_NUM_THREADS", "OPENBLAS_NUM_THREADS", "MKL_NUM_THREADS"):
    os.environ[var] = "1"

import argparse
import json
import re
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


def example_points(n, seed=1):
    """The benchmarks' points: the engine's generator (a 32-bit LCG; a draw below N is the
    high half of seed x N) drawing r below 1000 for each coordinate, times 0.005."""
    s = seed
    draws = np.empty(2 * n, dtype=np.int64)
    for i in range(2 * n):
        s = (s * 134775813 + 1) & 0xFFFFFFFF
        draws[i] = (s * 1000) >> 32
    return draws.reshape(n, 2) * 0.005


def engine_seeds(n, k=5, seed=7):
    """The points k-means draws as its first centres after RandSeed(seed)."""
    s = seed
    picks = []
    for _ in range(k):
        s = (s * 134775813 + 1) & 0xFFFFFFFF
        picks.append((s * n) >> 32)
    return picks


THREAD_MODES = (1, 0)


def all_cores(runs, key, field, scale=1.0):
    """The all-core figure of a benchmark, None when only one thread ran."""
    return runs[0][key][field] * scale if 0 in runs else None


def run_bench(binary, pattern, threads, large=False, repeat=1):
    """Google Benchmark results by name: real time in ms and the counters, the fastest of
    `repeat` runs. Each case runs in a process of its own, so that its peak memory counter is
    its own."""
    env = dict(os.environ)
    if threads:
        env["OMP_NUM_THREADS"] = str(threads)
    else:
        env.pop("OMP_NUM_THREADS", None)
    if large:
        env["VORN_BENCH_LARGE"] = "1"
    listed = subprocess.run([binary, f"--benchmark_filter={pattern}", "--benchmark_list_tests"],
                            check=True, capture_output=True, text=True, env=env).stdout.split()
    results = {}
    for case in listed:
        for _ in range(max(1, repeat)):
            out = subprocess.run([binary, f"--benchmark_filter=^{re.escape(case)}$",
                                  "--benchmark_format=json"],
                                 check=True, capture_output=True, text=True, env=env).stdout
            for b in json.loads(out)["benchmarks"]:
                scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b.get("time_unit", "ns")]
                # "Hierarchical/10000/0/iterations:1/real_time" is "Hierarchical/10000/0" here.
                name = "/".join(part for part in b["run_name"].split("/")
                                if not part.startswith("iterations:") and part != "real_time")
                ms = b["real_time"] * scale
                if name not in results or ms < results[name]["ms"]:
                    results[name] = dict(b, ms=ms)
    return results


def fastcluster_case(n, method, vector, repeat):
    """fastcluster on the benchmarks' points, each run in a process of its own: the best ms
    and the least that the call added to the process's peak (MB)."""
    here = os.path.dirname(os.path.abspath(__file__))
    best_ms = best_mb = None
    for _ in range(repeat):
        out = subprocess.run([sys.executable, "-c", FASTCLUSTER_CASE, here, str(n), method,
                              "vector" if vector else "matrix"], check=True,
                             capture_output=True, text=True,
                             env=dict(os.environ, OMP_NUM_THREADS="1")).stdout
        ms, mb = (float(v) for v in out.split())
        best_ms = ms if best_ms is None else min(best_ms, ms)
        best_mb = mb if best_mb is None else min(best_mb, mb)
    return {"ms": best_ms, "peak_MB": best_mb}


def physical_mb():
    return os.sysconf("SC_PHYS_PAGES") * os.sysconf("SC_PAGE_SIZE") / 2**20


def r_kmeans_per_iteration(X, picks, repeat):
    """R's kmeans (Lloyd) from the given centres: ms per iteration, or None without R."""
    rscript = "/usr/bin/Rscript"
    if not os.path.exists(rscript):
        return None
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "x.bin")
        X.astype("<f8").tofile(path)
        code = f"""
x <- matrix(readBin("{path}", "double", n = {X.size}), ncol = 2, byrow = TRUE)
c0 <- x[c({",".join(str(p + 1) for p in picks)}), ]
best <- Inf; it <- 1
for (r in 1:{repeat}) {{
  t <- system.time(km <- kmeans(x, c0, iter.max = 1000, algorithm = "Lloyd"))[["elapsed"]]
  if (t < best) {{ best <- t; it <- km$iter }}
}}
cat(best * 1000 / it, "\n")
"""
        out = subprocess.run([rscript, "-e", code], capture_output=True, text=True)
        try:
            return float(out.stdout.split()[0])
        except (IndexError, ValueError):
            return None


def engine_main(opts):
    global THREAD_MODES
    THREAD_MODES = (1,) if opts.one_core else (1, 0)
    bench = opts.engine
    hier_sizes = [int(v) for v in opts.hier_sizes.split(",")]
    km_sizes = [int(v) for v in opts.kmeans_sizes.split(",")]
    large = any(n > 5000 for n in hier_sizes)
    names = ["lmNone", "lmSingle", "lmComplete", "lmAverage", "lmWard"]
    peers = ["median", "single", "complete", "average", "ward"]
    rows = []
    parts = opts.only.split(",")

    if "hierarchical" in parts:
        hierarchical_rows(opts, bench, hier_sizes, large, names, peers, rows)
    if "kmeans" in parts:
        kmeans_rows(opts, bench, km_sizes, rows)
    if "qt" in parts:
        qt_rows(bench, rows, opts.repeat)
    if "indices" in parts:
        indices_rows(bench, rows, opts.repeat)
    if "linkages" in parts:
        linkage_rows(opts, bench, rows)
    print_rows(rows)
    return 0


VECTOR_METHODS = ("single", "median", "ward")


def hierarchical_rows(opts, bench, hier_sizes, large, names, peers, rows):
    """Per linkage a row against fastcluster's vector form where it has one and one against
    its matrix form where the condensed matrix of doubles fits in half the memory; the goal
    is on the faster of the two."""
    size_re = "|".join(str(n) for n in hier_sizes)
    runs = {t: run_bench(os.path.join(bench, "engine_hierarchical"),
                         f"^Hierarchical/({size_re})/", t, large) for t in THREAD_MODES}
    for n in hier_sizes:
        matrix_fits = n * (n - 1) / 2 * 8 / 2**20 < physical_mb() / 2
        for l, (ours, theirs) in enumerate(zip(names, peers)):
            key = f"Hierarchical/{n}/{l}"
            if key not in runs[1]:
                continue
            forms = []
            if theirs in VECTOR_METHODS:
                forms.append(("vector", fastcluster_case(n, theirs, True, opts.repeat)))
            if matrix_fits:
                forms.append(("matrix", fastcluster_case(n, theirs, False, opts.repeat)))
            fastest = min(f[1]["ms"] for f in forms) if forms else None
            for form, peer in forms:
                rows.append((f"hierarchical {ours}", n, runs[1][key]["ms"],
                             all_cores(runs, key, "ms"), f"fastcluster {theirs} {form}",
                             peer["ms"], 1.0 if peer["ms"] == fastest else None,
                             f"peak {runs[1][key].get('peak_MB', 0):.0f} MB, fastcluster "
                             f"+{peer['peak_MB']:.0f} MB"))
            if not forms:
                rows.append((f"hierarchical {ours}", n, runs[1][key]["ms"],
                             all_cores(runs, key, "ms"), f"fastcluster {theirs}", None, None,
                             f"peak {runs[1][key].get('peak_MB', 0):.0f} MB; fastcluster: no "
                             f"vector form, its matrix needs {n * (n - 1) / 2 * 8 / 2**30:.0f} GB"))


# The peer side of a linkage over all points, run in a process of its own so that its peak
# memory is its own: the time of the call and what it added to the process's peak (MB).
FASTCLUSTER_CASE = r"""
import os, resource, sys, time
sys.path.insert(0, sys.argv[1])
from compare_peers import example_points
import fastcluster
from scipy.spatial.distance import pdist
n, method, form = int(sys.argv[2]), sys.argv[3], sys.argv[4]
X = example_points(n)
base = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
start = time.perf_counter()
if form == "vector":
    fastcluster.linkage_vector(X, method=method)
else:
    fastcluster.linkage(pdist(X), method=method, preserve_input=True)
ms = (time.perf_counter() - start) * 1000.0
print(ms, (resource.getrusage(resource.RUSAGE_SELF).ru_maxrss - base) / 1024.0)
"""

LINKAGES = (("lmSingle", 1, "single", "vector"), ("lmComplete", 2, "complete", "matrix"),
            ("lmAverage", 3, "average", "matrix"), ("lmWeighted", 5, "weighted", "matrix"),
            ("lmWard", 4, "ward", "vector"), ("lmCentroid", 6, "centroid", "vector"),
            ("lmMedian", 7, "median", "vector"))


def linkage_rows(opts, bench, rows):
    """The linkages over all points (LinkagePoints = lpAll) against fastcluster: its vector
    form (O(n) memory) where it has one, else pdist + linkage. Every case, ours and the peer's,
    runs alone in its process, one thread; the best of --repeat runs up to 10,000 points, one
    run above. Matrix methods are left out where fastcluster's two triangles of Doubles would
    take more than half the machine's memory."""
    physical = os.sysconf("SC_PHYS_PAGES") * os.sysconf("SC_PAGE_SIZE")
    here = os.path.dirname(os.path.abspath(__file__))
    binary = os.path.join(bench, "engine_linkages")
    for n in (int(v) for v in opts.linkage_sizes.split(",")):
        repeat = opts.repeat if n <= 10000 else 1
        for ours, ordinal, theirs, form in LINKAGES:
            if form == "matrix" and n * (n - 1) * 8 > physical / 2:
                continue
            env = dict(os.environ, OMP_NUM_THREADS="1", VORN_LINKAGE_SIZES=str(n))
            mine = {}
            for case in ("Linkage", "History"):
                best = None
                for _ in range(repeat):
                    out = subprocess.run(
                        [binary, f"--benchmark_filter=^{case}/{n}/{ordinal}/",
                         "--benchmark_format=json"],
                        check=True, capture_output=True, text=True, env=env).stdout
                    b = json.loads(out)["benchmarks"][0]
                    if best is None or b["real_time"] < best["real_time"]:
                        best = b
                mine[case] = best
            peer_ms = peer_mb = None
            for _ in range(repeat):
                out = subprocess.run([sys.executable, "-c", FASTCLUSTER_CASE, here, str(n),
                                      theirs, form], check=True, capture_output=True,
                                     text=True, env=dict(os.environ, OMP_NUM_THREADS="1")).stdout
                ms, mb = (float(v) for v in out.split())
                peer_ms = ms if peer_ms is None else min(peer_ms, ms)
                peer_mb = mb if peer_mb is None else min(peer_mb, mb)
            rows.append((f"all points {ours}", n, mine["Linkage"]["real_time"], None,
                         f"fastcluster {theirs} {form}", peer_ms, 1.0,
                         f"history {mine['History']['real_time']:.0f} ms; working MB: history "
                         f"{mine['History']['working_MB']:.1f}, with the tree "
                         f"{mine['Linkage']['working_MB']:.1f}, fastcluster {peer_mb:.1f}"))


def kmeans_rows(opts, bench, km_sizes, rows):
    size_re = "|".join(str(n) for n in km_sizes)
    ks = [int(v) for v in opts.kmeans_clusters.split(",")]
    k_re = "|".join(str(k) for k in ks)
    runs = {t: run_bench(os.path.join(bench, "engine_kmeans"),
                         f"KMeansRun/({size_re})/({k_re})(/|$)", t, repeat=opts.repeat)
            for t in THREAD_MODES}
    from sklearn.cluster import KMeans
    for n, k in ((n, k) for n in km_sizes for k in ks):
        key = f"KMeansRun/{n}/{k}"
        if key not in runs[1]:
            continue
        X = example_points(n)
        init = X[engine_seeds(n, k)].copy()
        best, iters = float("inf"), 1
        for _ in range(opts.repeat):
            km = KMeans(n_clusters=k, init=init, n_init=1, algorithm="lloyd", tol=0,
                        max_iter=1000)
            start = time.perf_counter()
            km.fit(X)
            t = (time.perf_counter() - start) * 1000.0
            if t < best:
                best, iters = t, km.n_iter_
        ours1 = runs[1][key]["per_pass"] * 1000.0
        ours0 = all_cores(runs, key, "per_pass", 1000.0)
        note = f"{runs[1][key]['passes']:.0f} passes, sklearn {iters} iterations"
        if ours0 is not None:
            note += f", all cores / one core {ours0 / ours1:.2f} (goal 1.0)"
        rows.append((f"k-means per pass, k {k}", n, ours1, ours0, "sklearn lloyd / it",
                     best / iters, 1.0, note))
        r = r_kmeans_per_iteration(X, engine_seeds(n, k), opts.repeat)
        if r is not None:
            rows.append((f"k-means per pass, k {k}", n, ours1, ours0, "R kmeans Lloyd / it", r,
                         1.0, ""))
    # The nearest-centre part of a pass alone, against its ideal on all cores (the one-core
    # time over the cores), goal within 1.5 of it.
    if 0 not in THREAD_MODES:
        return
    nearest = {t: run_bench(os.path.join(bench, "engine_kmeans"),
                            f"KMeansNearest/({size_re})/({k_re})(/|$)", t, repeat=opts.repeat)
               for t in THREAD_MODES}
    cores = os.cpu_count()
    for n, k in ((n, k) for n in km_sizes for k in ks):
        key = f"KMeansNearest/{n}/{k}"
        if key not in nearest[1]:
            continue
        one, every = nearest[1][key]["ms"], nearest[0][key]["ms"]
        rows.append((f"k-means nearest part, k {k}", n, one, every, "-", None, None,
                     f"ideal {one / cores:.2f} ms (one core / {cores}); all cores / ideal "
                     f"{every / (one / cores):.2f} (goal 1.5)"))


def qt_numpy(X, max_diameter=1.0, min_count=1):
    """Quality threshold in numpy, the engine's rule: Single distances; among the free points
    the first with the most free neighbours closer than the diameter seeds a cluster of itself
    and those neighbours, until no point has one or the best has fewer than min_count."""
    from scipy.spatial.distance import pdist, squareform
    d = squareform(pdist(X).astype(np.float32))
    within = d.astype(np.float64) < max_diameter
    np.fill_diagonal(within, False)
    free = np.ones(len(X), dtype=bool)
    counts = within.sum(axis=1)
    clusters = []
    while True:
        c = np.where(free, counts, -1)
        seed = int(np.argmax(c))
        if c[seed] <= 0 or c[seed] < min_count:
            break
        members = np.flatnonzero(within[seed] & free)
        taken = np.append(members, seed)
        free[taken] = False
        counts -= within[:, taken].sum(axis=1)
        clusters.append(taken)
    return clusters


def qt_rows(bench, rows, repeat=1):
    runs = {t: run_bench(os.path.join(bench, "engine_qt"), "", t, repeat=repeat)
            for t in THREAD_MODES}
    for key in sorted(k for k in runs[1] if k.startswith("QTClustering/")):
        n = int(key.split("/")[1])
        X = example_points(n)
        peer = best_of(lambda: qt_numpy(X), repeat)
        every = all_cores(runs, key, "ms")
        note = f"all cores / one core {every / runs[1][key]['ms']:.2f}" if every else ""
        rows.append(("quality threshold", n, runs[1][key]["ms"], every,
                     "numpy, the same rule", peer, 1.0, note))
        floor = runs[1].get(f"DistancesAndSorts/{n}")
        if floor:
            rows.append(("quality threshold", n, runs[1][key]["ms"], all_cores(runs, key, "ms"),
                         "its distances + sorts", floor["ms"], None, ""))


def indices_rows(bench, rows, repeat=1):
    runs = {t: run_bench(os.path.join(bench, "engine_kmeans"),
                         "KMeansIndices|KMeansSilhouette|KMeansScores", t, repeat=repeat)
            for t in THREAD_MODES}
    names = {"KMeansIndices": "quality indices", "KMeansSilhouette": "silhouette",
             "KMeansScores": "indices + silhouette"}
    for key in sorted(runs[1], key=lambda k: (k.split("/")[0], int(k.split("/")[1]))):
        case, n = key.split("/")[0], int(key.split("/")[1])
        note = "goal: 50,000 in 2 s" if case == "KMeansScores" else ""
        rows.append((names[case], n, runs[1][key]["ms"], all_cores(runs, key, "ms"), "-", None,
                     None, note))


def print_rows(rows):
    print(f"{'workload':<26}{'n':>9}{'ours 1 core ms':>16}{'ours all ms':>13}  "
          f"{'peer':<24}{'peer ms':>10}{'ratio':>8}{'goal':>7}  notes")
    for case, n, one, many, peer_name, peer, goal, note in rows:
        peer_text = f"{peer:10.2f}" if peer else f"{'-':>10}"
        ratio = f"{one / peer:8.2f}" if peer else f"{'-':>8}"
        goal_text = f"{goal:7.1f}" if goal else f"{'-':>7}"
        many_text = f"{many:13.2f}" if many is not None else f"{'-':>13}"
        print(f"{case:<26}{n:>9}{one:16.2f}{many_text}  {peer_name:<24}{peer_text}{ratio}"
              f"{goal_text}  {note}")


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--engine", help="the build's bench/ folder: compare the engine benchmarks")
    ap.add_argument("--hier-sizes", default="2000,5000,10000,20000")
    ap.add_argument("--kmeans-sizes", default="100000,1000000")
    ap.add_argument("--kmeans-clusters", default="3,10,50")
    ap.add_argument("--one-core", action="store_true",
                    help="run the engine on one thread only (no all-core column)")
    ap.add_argument("--only", default="hierarchical,kmeans,qt,indices",
                    help="engine comparisons to run (comma separated; also linkages, the "
                    "linkages over all points)")
    ap.add_argument("--linkage-sizes", default="2000,5000,10000,20000",
                    help="sizes of --only linkages (the vector methods also run at 100000)")
    ap.add_argument("--vorncluster", default="build/cli/vorncluster")
    ap.add_argument("--sizes", default="1000,2000,4000",
                    help="numbers of points (comma separated)")
    ap.add_argument("--clusters", type=int, default=8)
    ap.add_argument("--repeat", type=int, default=3, help="best of this many runs")
    ap.add_argument("--seed", type=int, default=1)
    opts = ap.parse_args()
    if opts.engine:
        return engine_main(opts)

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
