"""Finds the package and the front-end: an installed vorngraph, or the one in the build folder
(VORN_BUILD_DIR, by default build/ in the repository)."""

import os
import pathlib
import sys

import pytest

REPOSITORY = pathlib.Path(__file__).resolve().parents[2]
BUILD = pathlib.Path(os.environ.get("VORN_BUILD_DIR", REPOSITORY / "build"))

try:
    import vorngraph  # noqa: F401
except ImportError:
    sys.path.insert(0, str(BUILD / "python"))


@pytest.fixture(scope="session")
def vorncluster():
    program = BUILD / "cli" / "vorncluster"
    if not program.exists():
        pytest.skip(f"the front-end is not built ({program})")
    return program
