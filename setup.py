"""Builds the Python module's binding with the project's CMake and puts it,
with the libraries it runs on, into the package: the binding and each library
find the others beside themselves (a run path of $ORIGIN), so the installed
package needs nothing of the build tree. Xerces-C comes from the system.

EBOM_WHEEL_BUILD_DIR names a CMake build directory to use (kept between
builds); by default one below setuptools' temporary directory.
EBOM_WHEEL_JOBS sets the build's parallel jobs (default: the processors).
"""
import glob
import os
import re
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

SOURCE = os.path.dirname(os.path.abspath(__file__))
# The libraries the binding loads, by the names they are loaded by (SONAME).
LIBRARIES = ["libebomcxx.so.0", "libebomkit.so.0", "libVEKOrbXML.so.0", "libVEKHost.so.0"]


def project_version():
    with open(os.path.join(SOURCE, "CMakeLists.txt"), encoding="utf-8") as f:
        found = re.search(r"project\(EBOM VERSION ([0-9.]+)", f.read())
    if not found:
        raise RuntimeError("CMakeLists.txt names no project version")
    return found.group(1)


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        target = os.path.dirname(os.path.abspath(self.get_ext_fullpath(ext.name)))
        build = os.environ.get("EBOM_WHEEL_BUILD_DIR") or os.path.join(os.path.abspath(self.build_temp), "cmake")
        jobs = os.environ.get("EBOM_WHEEL_JOBS") or str(os.cpu_count() or 1)
        subprocess.run(["cmake", "-S", SOURCE, "-B", build, "-DCMAKE_BUILD_TYPE=Release",
                        "-DEBOM_BUILD_TESTS=OFF", "-DEBOM_BUILD_BENCH=OFF", "-DEBOM_PYTHON_WHEEL=ON",
                        "-DCMAKE_BUILD_WITH_INSTALL_RPATH=ON",
                        "-DPython3_EXECUTABLE=" + sys.executable], check=True)
        subprocess.run(["cmake", "--build", build, "--target", "_ebom", "-j", jobs], check=True)
        os.makedirs(target, exist_ok=True)
        package = os.path.join(build, "python", "ebom")
        binding = glob.glob(os.path.join(package, "_ebom*.so"))
        if len(binding) != 1:
            raise RuntimeError("the build made no single binding in " + package)
        shutil.copy2(binding[0], os.path.join(target, os.path.basename(self.get_ext_fullpath(ext.name))))
        # The generated version file beside the package's sources.
        shutil.copy2(os.path.join(package, "_version.py"), target)
        for name in LIBRARIES:
            found = [p for p in glob.glob(os.path.join(build, "**", name), recursive=True) if "CMakeFiles" not in p]
            if len(found) != 1:
                raise RuntimeError("%s: %d found in the build" % (name, len(found)))
            shutil.copy(os.path.realpath(found[0]), os.path.join(target, name))


setup(version=project_version(),
      ext_modules=[Extension("ebom._ebom", sources=[])],
      cmdclass={"build_ext": CMakeBuild})
