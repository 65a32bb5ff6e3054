"""The package as a whole: where it finds the library and what it says when it
cannot, the interface version it checks, its version, and the example script
of docs/python.md run end to end."""
import ctypes.util
import os
import shutil
import subprocess
import sys

import pytest

import varez
from conftest import BOARD, EXAMPLE_KEYS, ROOT

SCRIPT = ROOT / "examples" / "python" / "select_part.py"
LIBRARY = os.environ.get("VAREZ_LIBRARY", varez.library_path)


def run_python(code_or_args, env_changes, cwd=None):
    """Runs this Python with the environment changed (None removes a variable)."""
    env = dict(os.environ)
    for name, value in env_changes.items():
        if value is None:
            env.pop(name, None)
        else:
            env[name] = value
    arguments = code_or_args if isinstance(code_or_args, list) else ["-c", code_or_args]
    return subprocess.run([sys.executable, *arguments], env=env, cwd=cwd, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, universal_newlines=True)


@pytest.fixture
def package_copy(tmp_path):
    """A copy of the package alone, in a folder of its own; returns that folder."""
    shutil.copytree(ROOT / "python" / "varez", tmp_path / "site" / "varez",
                    ignore=shutil.ignore_patterns("__pycache__", "*.so*", "*.dll"))
    return tmp_path / "site"


SHOW = "import varez; print(varez.library_path); print(len(varez.read(%r)))" % str(BOARD)


def test_the_library_is_found_beside_the_package(package_copy):
    beside = package_copy / "varez" / varez._library.library_file_name()
    shutil.copyfile(LIBRARY, beside)
    done = run_python(SHOW, {"VAREZ_LIBRARY": None, "PYTHONPATH": str(package_copy),
                             "LD_LIBRARY_PATH": None}, cwd=package_copy)
    assert (done.returncode, done.stdout) == (0, f"{beside}\n2\n"), done.stderr


def test_the_library_is_found_by_the_systems_search(package_copy):
    folder = package_copy.parent / "lib"
    folder.mkdir()
    shutil.copyfile(LIBRARY, folder / varez._library.library_file_name())
    done = run_python(SHOW, {"VAREZ_LIBRARY": None, "PYTHONPATH": str(package_copy),
                             "LD_LIBRARY_PATH": str(folder)}, cwd=package_copy)
    assert done.returncode == 0, done.stderr
    assert done.stdout.splitlines()[1] == "2"


def test_a_library_that_is_nowhere_is_reported_with_every_place_tried(package_copy):
    if ctypes.util.find_library("varez"):
        pytest.skip("a VAREZ library is installed on this machine")
    done = run_python("import varez", {"VAREZ_LIBRARY": None, "PYTHONPATH": str(package_copy),
                                       "LD_LIBRARY_PATH": None}, cwd=package_copy)
    assert done.returncode != 0 and "ImportError: varez: cannot find the VAREZ library" in done.stderr
    for place in ("VAREZ_LIBRARY: not set", f"beside the package: {package_copy / 'varez'}",
                  "find_library('varez'): found nothing", "the dynamic loader's search: "):
        assert place in done.stderr


def test_varez_library_names_the_one_library_to_load(package_copy, tmp_path):
    missing = str(tmp_path / "nowhere" / "libvarez.so.1")
    done = run_python("import varez", {"VAREZ_LIBRARY": missing, "PYTHONPATH": str(package_copy)},
                      cwd=package_copy)
    assert f"cannot load the library that VAREZ_LIBRARY names ({missing})" in done.stderr
    # A library without the C interface.
    crypto = ctypes.util.find_library("crypto") or ctypes.util.find_library("c")
    done = run_python("import varez", {"VAREZ_LIBRARY": crypto, "PYTHONPATH": str(package_copy)},
                      cwd=package_copy)
    assert "is not a VAREZ library with the C interface: it lacks varez_" in done.stderr


def test_a_library_of_an_older_interface_is_refused(package_copy, tmp_path):
    compiler = shutil.which("cc") or shutil.which("gcc")
    if compiler is None:
        pytest.skip("no C compiler")
    # Every function the package binds, and the interface version before the
    # one it needs.
    required = varez._library.REQUIRED_C_ABI_VERSION
    names = [name for name in varez._library._PROTOTYPES if name != "varez_c_abi_version"]
    source = tmp_path / "old.c"
    source.write_text("".join(f"int {name}(void) {{ return 0; }}\n" for name in names) +
                      f"unsigned varez_c_abi_version(void) {{ return {required - 1}; }}\n")
    library = tmp_path / "libold.so"
    subprocess.run([compiler, "-shared", "-fPIC", "-o", str(library), str(source)], check=True)
    done = run_python("import varez", {"VAREZ_LIBRARY": str(library),
                                       "PYTHONPATH": str(package_copy)}, cwd=package_copy)
    assert (f"has the C interface version {required - 1}, older than the {required} this "
            "package needs") in done.stderr


def test_versions_agree_within_the_tree():
    project = (ROOT / "python" / "pyproject.toml").read_text()
    assert f'version = "{varez.__version__}"' in project
    assert varez.library_version == varez.__version__
    assert varez.c_abi_version >= 1 and varez.library_path == LIBRARY


def test_the_example_script_selects_and_writes_back(tmp_path):
    page = (ROOT / "docs" / "python.md").read_text()
    assert SCRIPT.read_text() in page, "docs/python.md does not show the example as it is"
    board = tmp_path / "board.map"
    shutil.copyfile(BOARD, board)
    env = {"PYTHONPATH": str(ROOT / "python")}
    first = run_python([str(SCRIPT), str(board)], env)
    assert first.returncode == 0, first.stderr
    assert first.stdout.splitlines() == ["CAP_100N: 2 candidates, CAP_100N_A selected",
                                         "DIODE_1: 1 candidates, none selected",
                                         f"{board}: version 8"]
    second = run_python([str(SCRIPT), str(board)], env)
    assert "DIODE_1: 1 candidates, DIODE_1_STD selected" in second.stdout
    assert board.read_bytes().startswith(b"Version: 9\n")
    # An encrypted file stays encrypted.
    varez.use_key_file(EXAMPLE_KEYS)
    varez.read(board).write(encrypt=True)
    env["VAREZ_KEY_FILE"] = str(EXAMPLE_KEYS)
    third = run_python([str(SCRIPT), str(board)], env)
    assert third.returncode == 0 and f"{board}: version 11" in third.stdout, third.stderr
    assert board.read_bytes()[:8] == b"\x01\x00\x00\x00\x01\x00\x00\x00"
    # Failures: the library's reason and status 1; a usage error, 2.
    missing = run_python([str(SCRIPT), str(tmp_path / "missing.map")], env)
    assert missing.returncode == 1
    assert missing.stderr == f"select_part: {tmp_path / 'missing.map'}: No such file or directory\n"
    assert run_python([str(SCRIPT)], env).returncode == 2
