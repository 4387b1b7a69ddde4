"""Vorngraph's clustering engine in Python: k-means, hierarchical and quality-threshold
clustering with scikit-learn's conventions, and the engine's quality figures.

    >>> import numpy as np, vorngraph
    >>> X = np.array([[0, 0], [0, 1], [10, 10], [10, 11]], dtype=float)
    >>> vorngraph.KMeans(n_clusters=2, random_state=1).fit(X).labels_.tolist()  # doctest: +SKIP
    [0, 0, 1, 1]
"""

from .cluster import Hierarchical, KMeans, QualityThreshold
from .metrics import davies_bouldin_score, dunn_score, silhouette_score

__version__ = "0.1.0"

__all__ = [
    "KMeans",
    "Hierarchical",
    "QualityThreshold",
    "davies_bouldin_score",
    "dunn_score",
    "silhouette_score",
]
