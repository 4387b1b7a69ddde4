"""vorngraph.dask.KMeans on a local cluster of worker processes against the local engine.

    PYTHONPATH=build/python /usr/bin/python3 bench/dask_kmeans.py [POINTS] [LOCAL_POINTS]

The points (2 columns, four normal clouds) are drawn on the workers by dask.array.random
with a fixed seed, never on the client; the local engine clusters LOCAL_POINTS drawn with
NumPy. Both runs: 8 clusters, at most MAX_ITER passes (10 by default). Prints the time of
every pass and the mean. Only loopback addresses; the cluster stops at the end.
"""

import logging
import os
import sys
import time

import numpy as np


def points(rng, n, chunk):
    import dask.array as da

    centres = np.array([[0, 0], [6, 0], [0, 6], [6, 6]], dtype=float)
    which = rng.randint(0, 4, size=(n,), chunks=(chunk,))
    noise = rng.normal(size=(n, 2), chunks=(chunk, 2))
    return noise + da.from_array(centres)[which]


def main():
    n = int(float(sys.argv[1])) if len(sys.argv) > 1 else 100_000_000
    local_n = int(float(sys.argv[2])) if len(sys.argv) > 2 else 10_000_000
    max_iter = int(os.environ.get("MAX_ITER", "10"))
    workers = int(os.environ.get("WORKERS", "4"))
    threads = int(os.environ.get("THREADS", "2"))
    chunk = int(float(os.environ.get("CHUNK", "5e6")))
    print("load average before:", os.getloadavg(), flush=True)

    import dask.array as da
    from dask.distributed import Client, LocalCluster

    import vorngraph
    import vorngraph.dask

    if local_n > 0:
        rng = np.random.default_rng(1)
        X = np.concatenate([c + rng.normal(size=(local_n // 4, 2))
                            for c in ([0, 0], [6, 0], [0, 6], [6, 6])])
        started = time.perf_counter()
        km = vorngraph.KMeans(8, random_state=1, max_iter=max_iter).fit(X)
        took = time.perf_counter() - started
        print(f"local engine, {len(X):,} points: {km.n_iter_} passes, {took:.2f} s, "
              f"{took / km.n_iter_:.3f} s per pass (seeding included), load {os.getloadavg()}",
              flush=True)
        del X, km

    if n <= 0:
        return
    passes = []

    class Passes(logging.Handler):
        def emit(self, record):
            passes.append(record.args[2])
            print("  " + record.getMessage(), f"load {os.getloadavg()[0]:.1f}", flush=True)

    log = logging.getLogger("vorngraph.dask")
    log.setLevel(logging.INFO)
    log.addHandler(Passes())
    with LocalCluster(n_workers=workers, threads_per_worker=threads, processes=True,
                      dashboard_address=None, host="127.0.0.1",
                      memory_limit=os.environ.get("MEMORY_LIMIT", "5GB")) as cluster, \
            Client(cluster) as client:
        X = points(da.random.RandomState(1), n, chunk)
        started = time.perf_counter()
        km = vorngraph.dask.KMeans(8, random_state=1, max_iter=max_iter).fit(X)
        took = time.perf_counter() - started
        sizes = np.bincount(km.labels_.compute(), minlength=km.n_clusters_)
        print(f"dask, {n:,} points, {workers} workers x {threads} threads, chunks of {chunk:,}: "
              f"{km.n_iter_} passes, {took:.2f} s in all (drawing and persisting the points "
              f"and seeding included), {np.mean(passes):.3f} s per pass "
              f"(median {np.median(passes):.3f}), inertia {km.inertia_:.6g}, "
              f"sizes {sizes.tolist()}, load {os.getloadavg()}", flush=True)
        info = client.scheduler_info()["workers"]
        print("worker memory (MB):",
              [round(w["metrics"]["memory"] / 1e6) for w in info.values()], flush=True)


if __name__ == "__main__":
    main()
