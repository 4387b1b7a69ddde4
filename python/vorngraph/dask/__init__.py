"""The engine's k-means on a Dask cluster, for data sets larger than one machine holds.

    >>> from dask.distributed import Client                      # doctest: +SKIP
    >>> import dask.array as da, vorngraph.dask                  # doctest: +SKIP
    >>> client = Client("tcp://scheduler-host:8786")             # doctest: +SKIP
    >>> X = da.random.RandomState(1).normal(size=(10**9, 2), chunks=(10**7, 2))  # doctest: +SKIP
    >>> km = vorngraph.dask.KMeans(8, random_state=1).fit(X)     # doctest: +SKIP

Needs Dask (dask.array; dask.dataframe for CSV files) and, for a cluster, dask.distributed;
``import vorngraph`` alone does not.
"""

from ._kmeans import KMeans

__all__ = ["KMeans"]
