"""What the tests of the Python package share: the tree's package first on the
path, the example files, scratch copies of them, and a key configuration that
every test starts without.

The library comes from VAREZ_LIBRARY (CTest names the one of its build)."""
import os
import pathlib
import shutil
import sys

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "python"))

import varez  # noqa: E402  (after the path is set)

EXAMPLES = ROOT / "examples"
BOARD = EXAMPLES / "board.map"
EXAMPLE_KEYS = EXAMPLES / "example.keys"
# The name of the example key and its bytes (examples/example.keys).
EXAMPLE_KEY_NAME = "example-do-not-use"
EXAMPLE_KEY = bytes(range(16))


def native(path):
    """A path of board.map as the reader gives it: with the system's delimiter."""
    return path.replace("\\", os.sep)


def snapshot(doc):
    """Every field of every record, in order."""
    return [((fp.name, fp.cell, fp.path, fp.hint, fp.supports_alternate),
             [(lp.name, lp.path, lp.generic_path, lp.vendor, lp.series, lp.subseries,
               lp.selected, lp.user, lp.obsolete) for lp in fp.parts]) for fp in doc]


BOARD_SNAPSHOT = [
    (("CAP_100N", "SMD0603", "C:\\lib\\fp\\cap.fp", "", False),
     [("CAP_100N_A", "", native("C:\\lib\\gen\\cap100n"), "K12", "", "X7R", True, False, False),
      ("CAP_100N_B", native("C:\\lib\\parts\\capb"), "", "", "", "NoSeries", False, True,
       False)]),
    (("DIODE_1", "", "C:\\lib\\fp\\diode.fp", "", False),
     [("DIODE_1_STD", "", "", "", "", "NoSeries", False, False, True)]),
]


@pytest.fixture(autouse=True)
def no_keys(monkeypatch):
    """Every test starts and ends without keys."""
    monkeypatch.delenv("VAREZ_KEY_FILE", raising=False)
    varez.clear_keys()
    yield
    varez.clear_keys()


@pytest.fixture
def board(tmp_path):
    """A scratch copy of examples/board.map."""
    path = tmp_path / "board.map"
    shutil.copyfile(BOARD, path)
    return str(path)


@pytest.fixture
def example_keys():
    varez.use_key_file(str(EXAMPLE_KEYS))
