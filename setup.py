"""Builds the Python package ranvik: the Python code of python/ranvik and the
compiled module ranvik._ranvik, which CMake builds (the project's own build,
target _ranvik) for the interpreter that runs this script. Everything comes from
the system's packages (Debian: cmake, g++, pybind11-dev, python3-dev,
python3-numpy, python3-setuptools, python3-wheel), so that it builds offline:

    python3 -m pip install --no-build-isolation --no-index .
    python3 -m build --no-isolation

The version is the one of the project() line of CMakeLists.txt, which the
library's version() gives too. CMake's build folder stays under build-pip/, so
that a second install builds only what changed."""
import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = Path(__file__).resolve().parent


def project_version():
    text = (ROOT / "CMakeLists.txt").read_text()
    found = re.search(r"^project\(ranvik VERSION ([0-9.]+)", text, re.MULTILINE)
    if found is None:
        sys.exit("setup.py: no 'project(ranvik VERSION x.y.z' line in CMakeLists.txt")
    return found[1]


class CMakeBuild(build_ext):
    """Builds the extension with CMake instead of the compiler setuptools drives."""

    def build_extension(self, ext):
        build = Path(self.build_temp).resolve() / "cmake"
        configure = [
            "cmake", "-S", str(ROOT), "-B", str(build),
            "-DCMAKE_BUILD_TYPE=Release", "-DRANVIK_TESTS=OFF", "-DRANVIK_PYTHON=ON",
            f"-DPython3_EXECUTABLE={sys.executable}",
        ]
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL") or str(self.parallel or os.cpu_count() or 1)
        try:
            subprocess.run(configure, check=True)
            subprocess.run(["cmake", "--build", str(build), "--target", "_ranvik", "-j", jobs], check=True)
        except FileNotFoundError:
            sys.exit("setup.py: cmake is needed to build ranvik (Debian: cmake; tools/install-deps.sh installs it)")
        target = Path(self.get_ext_fullpath(ext.name))
        built = build / "python" / "ranvik" / target.name
        if not built.exists():
            sys.exit(f"setup.py: CMake did not build {built}: see its messages above (pybind11, numpy and the "
                     f"Python headers are needed for {sys.executable})")
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built, target)
        shutil.copyfile(built.parent / "_build.py", target.parent / "_build.py")


setup(
    version=project_version(),
    packages=["ranvik"],
    package_dir={"ranvik": "python/ranvik"},
    ext_modules=[Extension("ranvik._ranvik", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    options={"build": {"build_base": "build-pip"}, "egg_info": {"egg_base": "build-pip"}},
    zip_safe=False,
)
