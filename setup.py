"""Builds the Python module with the project's own CMake build, for the
Python that runs it (pip install --no-build-isolation .), and puts it where
setuptools installs extension modules. The version is the one set in
CMakeLists.txt."""
import glob
import os
import re
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

HERE = os.path.dirname(os.path.abspath(__file__))
with open(os.path.join(HERE, "CMakeLists.txt"), encoding="utf-8") as f:
    VERSION = re.search(r"project\(pairhunt VERSION ([0-9.]+)", f.read()).group(1)


class cmake_build(build_ext):
    def build_extension(self, ext):
        build = os.path.abspath(os.path.join(self.build_temp, "cmake"))
        subprocess.check_call(["cmake", "-S", HERE, "-B", build, "-DCMAKE_BUILD_TYPE=Release", "-DPAIRHUNT_TESTS=OFF",
                               "-DPAIRHUNT_PYTHON=ON", "-DPython3_EXECUTABLE=" + sys.executable])
        subprocess.check_call(["cmake", "--build", build, "--target", "pairhunt_python", "-j", str(os.cpu_count() or 1)])
        built = glob.glob(os.path.join(build, "python", "pairhunt*.so"))
        if len(built) != 1:
            raise RuntimeError("the CMake build made no one module: %r" % built)
        target = self.get_ext_fullpath(ext.name)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copyfile(built[0], target)


setup(name="pairhunt", version=VERSION, ext_modules=[Extension("pairhunt", sources=[])],
      cmdclass={"build_ext": cmake_build})
