"""Installing the package as docs/python.md says: pip into a virtual environment
that sees Debian's packages, offline, and the CMake install, which puts the
library beside the package so that python3 finds both without a setting."""
import os
import shutil
import subprocess
import sys

import pytest

from conftest import BOARD, ROOT
from varez._library import library_file_name

COUNT = "import varez; print(varez.__file__); print(varez.library_path); print(len(varez.read(%r)))" % str(BOARD)


def run(arguments, env_changes=None, **options):
    env = dict(os.environ)
    for name, value in (env_changes or {}).items():
        if value is None:
            env.pop(name, None)
        else:
            env[name] = value
    done = subprocess.run(arguments, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          universal_newlines=True, **options)
    assert done.returncode == 0, f"{arguments} failed:\n{done.stdout}"
    return done.stdout


def test_pip_installs_the_package_into_a_virtual_environment_offline(tmp_path):
    # A copy of the package's folder, as a clone has it: pip builds in it.
    source = tmp_path / "python"
    shutil.copytree(ROOT / "python", source,
                    ignore=shutil.ignore_patterns("__pycache__", "build", "*.egg-info"))
    env = tmp_path / "env"
    run([sys.executable, "-m", "venv", "--system-site-packages", str(env)])
    bin_dir = env / ("Scripts" if os.name == "nt" else "bin")
    # No index: everything the build needs is installed already.
    run([str(bin_dir / "pip"), "install", "--no-index", "--no-build-isolation", str(source)],
        {"PIP_DISABLE_PIP_VERSION_CHECK": "1"})
    shown = run([str(bin_dir / "python"), "-c", COUNT], cwd=str(tmp_path)).splitlines()
    assert shown[0].startswith(str(env)) and shown[2] == "2"
    def files(folder):
        return sorted(name for name in os.listdir(folder) if name != "__pycache__")

    assert files(os.path.dirname(shown[0])) == files(ROOT / "python" / "varez")


def test_cmake_installs_the_package_with_the_library_beside_it(tmp_path):
    build = os.environ.get("VAREZ_BUILD_DIR")
    if not build:
        pytest.skip("VAREZ_BUILD_DIR names no build (CTest sets it)")
    prefix = tmp_path / "prefix"
    run([os.environ["VAREZ_CMAKE"], "--install", build, "--component", "python", "--prefix",
         str(prefix)])
    site = prefix / os.environ["VAREZ_PYTHON_INSTALL_DIR"]
    shown = run([sys.executable, "-c", COUNT],
                {"PYTHONPATH": str(site), "VAREZ_LIBRARY": None, "LD_LIBRARY_PATH": None},
                cwd=str(tmp_path)).splitlines()
    assert shown == [str(site / "varez" / "__init__.py"),
                     str(site / "varez" / library_file_name()), "2"]
    assert (site / "varez" / "py.typed").exists()
