"""What the estimators share: the scikit-learn bases where scikit-learn is installed, the names
of the engine's settings, and the checks of points and parameters."""

import numbers

import numpy as np

try:  # scikit-learn is optional: its bases give clone, pipelines and the pretty print
    from sklearn.base import BaseEstimator, ClusterMixin
except ImportError:  # pragma: no cover - exercised where scikit-learn is missing
    import inspect

    class BaseEstimator:
        """get_params/set_params over the constructor's parameters, as scikit-learn has them."""

        @classmethod
        def _get_param_names(cls):
            signature = inspect.signature(cls.__init__)
            return sorted(
                name
                for name, parameter in signature.parameters.items()
                if name != "self" and parameter.kind != parameter.VAR_KEYWORD
            )

        def get_params(self, deep=True):
            return {name: getattr(self, name) for name in self._get_param_names()}

        def set_params(self, **params):
            valid = self._get_param_names()
            for name, value in params.items():
                if name not in valid:
                    raise ValueError(
                        f"Invalid parameter {name!r} for estimator {type(self).__name__}; "
                        f"valid parameters are {valid}"
                    )
                setattr(self, name, value)
            return self

        def __repr__(self):
            params = ", ".join(f"{k}={v!r}" for k, v in self.get_params().items())
            return f"{type(self).__name__}({params})"

    class ClusterMixin:
        _estimator_type = "clusterer"

        def fit_predict(self, X, y=None):
            self.fit(X)
            return self.labels_


from . import _core

# Engine ordinals; the first name of each is the front-end's (vorncluster --distance).
METRICS = {
    "euclidean": 0,
    "squared-euclidean": 1,
    "sqeuclidean": 1,
    "manhattan": 2,
    "cityblock": 2,
    "minkowski": 3,
    "sorensen": 4,
    "chebyshev": 5,
}
LINKAGES = {"none": 0, "single": 1, "complete": 2, "average": 3, "ward": 4, "weighted": 5,
            "centroid": 6, "median": 7}
LINKAGE_POINTS = {"members": 0, "all": 1}
METHODS = {"kmeans": 0, "hierarchical": 1, "qt": 2}
INT_MAX = 2**31 - 1
SINGLE_MAX = float(np.finfo(np.float32).max)


def check_points(X, least=1, who="X"):
    """X as a 2D NumPy array of 2 or 3 float64 or float32 columns, without a copy where it
    already is one (any order or strides; the core reads it in place). Pandas frames and other
    array-likes go through their values; other numeric types become float64."""
    if not isinstance(X, np.ndarray) and hasattr(X, "to_numpy"):
        X = X.to_numpy()
    try:
        X = np.asarray(X)
    except (TypeError, ValueError) as error:
        raise ValueError(f"{who} is not an array of numbers: {error}") from None
    if X.ndim != 2 or X.shape[1] not in (2, 3):
        raise ValueError(
            f"{who} must be a 2D array of 2 or 3 columns (one row per point), got shape {X.shape}"
        )
    if X.dtype.kind not in "fiub":
        raise ValueError(f"{who} must hold numbers, not values of type {X.dtype}")
    if X.dtype.kind != "f" or X.dtype.itemsize not in (4, 8) or not X.dtype.isnative:
        X = X.astype(np.float64)
    if X.shape[0] < least:
        raise ValueError(
            f"{who} has {X.shape[0]} point{'s' if X.shape[0] != 1 else ''}; "
            f"at least {least} needed"
        )
    return X


def check_int(name, value, least):
    if isinstance(value, bool) or not isinstance(value, numbers.Integral):
        raise ValueError(f"{name} must be an integer, not {value!r}")
    value = int(value)
    if value < least or value > INT_MAX:
        raise ValueError(f"{name} must be between {least} and {INT_MAX}, not {value}")
    return value


def check_real(name, value):
    if isinstance(value, bool) or not isinstance(value, numbers.Real):
        raise ValueError(f"{name} must be a number, not {value!r}")
    value = float(value)
    if not np.isfinite(value):
        raise ValueError(f"{name} must be a finite number, not {value}")
    return value


def check_name(name, value, table):
    if not isinstance(value, str) or value.lower() not in table:
        raise ValueError(f"{name} must be one of {', '.join(table)}; not {value!r}")
    return table[value.lower()]


def check_metric(metric, p):
    """The metric's ordinal and the Minkowski exponent as the Single the engine keeps."""
    ordinal = check_name("metric", metric, METRICS)
    p = check_real("p", p)
    if abs(p) > SINGLE_MAX:
        raise ValueError(f"p is out of the range of a Single: {p}")
    if np.float32(p) == 0:
        raise ValueError(f"p={p}: Minkowski Lambda cannot be zero")
    return ordinal, p


def check_seed(random_state):
    """The generator's 32-bit seed: the integer given, one drawn from a NumPy generator given,
    or a fresh one for None."""
    if random_state is None:
        return int(np.random.default_rng().integers(2**32))
    if isinstance(random_state, (np.random.RandomState, np.random.Generator)):
        if isinstance(random_state, np.random.Generator):
            return int(random_state.integers(2**32))
        return int(random_state.randint(2**32, dtype=np.uint64))
    if isinstance(random_state, bool) or not isinstance(random_state, numbers.Integral):
        raise ValueError(f"random_state must be None, an integer or a NumPy generator, "
                         f"not {random_state!r}")
    if not 0 <= random_state < 2**32:
        raise ValueError(f"random_state must be between 0 and {2**32 - 1}, not {random_state}")
    return int(random_state)


class FittedScores:
    """The engine's figures of a fit, each computed once when first read."""

    def _scores_of(self, fit):
        self._fit = fit
        self._indices = None
        self._silhouette = None

    def _fitted_indices(self):
        if self.__dict__.get("_indices") is None:
            if self.__dict__.get("_fit") is None:
                raise AttributeError(
                    f"This {type(self).__name__} is not fitted yet"
                    if "labels_" not in self.__dict__
                    else "the figures not read before pickling are not kept: fit again")
            self._indices = self._fit.indices()
        return self._indices

    def __getstate__(self):
        # The compiled fit stays behind; the figures already read go along.
        state = super().__getstate__() if hasattr(super(), "__getstate__") else self.__dict__
        state = dict(state)
        state["_fit"] = None
        return state

    @property
    def davies_bouldin_(self):
        """The Davies-Bouldin index of the fitted tree's top-level clusters (lower is better)."""
        return self._fitted_indices()[0]

    @property
    def dunn_(self):
        """The Dunn index of the fitted tree's top-level clusters (higher is better)."""
        return self._fitted_indices()[1]

    @property
    def silhouette_(self):
        """The mean silhouette of the fitted rows (nan with fewer than 2 clusters)."""
        if self.__dict__.get("_silhouette") is None:
            self._fitted_indices()
            if self._fit is None:
                raise AttributeError("the figures not read before pickling are not kept: "
                                     "fit again")
            self._silhouette = self._fit.silhouette()
        return self._silhouette
