"""Builds the compiled core of the Python package with the project's CMake (the Qt-free part:
platform/core, the engine and python/), for the interpreter that runs this script."""

import os
import pathlib
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = pathlib.Path(__file__).resolve().parent


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        target = pathlib.Path(self.get_ext_fullpath(ext.name)).resolve()
        build = pathlib.Path(self.build_temp).resolve() / "cmake"
        configure = [
            "cmake", "-S", str(ROOT), "-B", str(build), "-DCMAKE_BUILD_TYPE=Release",
            "-DVORN_QT_FREE_ONLY=ON", "-DVORN_TESTS=OFF", "-DVORN_BENCH=OFF", "-DVORN_PYTHON=ON",
            f"-DPython_EXECUTABLE={sys.executable}",
        ]
        if shutil.which("ninja") and not (build / "CMakeCache.txt").exists():
            configure += ["-G", "Ninja"]
        subprocess.run(configure, check=True)
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", str(os.cpu_count() or 2))
        subprocess.run(["cmake", "--build", str(build), "--target", "vorngraph_core",
                        "--parallel", jobs], check=True)
        built = next((build / "python" / "vorngraph").glob("_core*.so"))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built, target)


(ROOT / "build-pip").mkdir(exist_ok=True)
setup(
    ext_modules=[Extension("vorngraph._core", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    # Apart from the CMake build folders (build/, build-sanitize/, …).
    options={"build": {"build_base": "build-pip"}, "egg_info": {"egg_base": "build-pip"}},
)
