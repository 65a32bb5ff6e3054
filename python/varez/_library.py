"""Finding and loading the VAREZ library, and the C functions it exports.

The library is looked for in this order, and the first place that has it is
used:

1. ``VAREZ_LIBRARY``: a path to the library file. When the variable is set,
   it is the only place: a library that does not load there is an error, so
   that a script never runs against another library than the one it names.
2. Beside the package: the library file in the folder of this package (an
   install that carries it, such as ``cmake --install`` with
   ``VAREZ_INSTALL_PYTHON``).
3. The system's search: ``ctypes.util.find_library("varez")``, then the
   library's file name as the dynamic loader looks it up (on Linux
   ``LD_LIBRARY_PATH`` and the cache of ``ldconfig``).

The same code loads ``libvarez.so.1`` and ``varez.dll``: every function is a
plain C function of the cdecl convention, which ``ctypes.CDLL`` calls on every
system. When no place has a library that loads, ImportError names every place
tried and why it failed. The loaded library's interface version is checked
against the one this package needs.
"""

from __future__ import annotations

import ctypes
import ctypes.util
import os
import sys
from typing import Any, Callable, Dict, List, Optional, Tuple

# The interface version (VAREZ_C_ABI_VERSION) whose functions this package
# calls: a library that reports a lower one lacks some of them.
REQUIRED_C_ABI_VERSION = 2

# The environment variable that names the library file.
LIBRARY_VARIABLE = "VAREZ_LIBRARY"


def library_file_name() -> str:
    """The library's file name on this system, as its build names it."""
    if sys.platform == "win32" or sys.platform == "cygwin":
        return "varez.dll"
    if sys.platform == "darwin":
        return "libvarez.1.dylib"
    return "libvarez.so.1"


c_status = ctypes.c_int
c_handle = ctypes.c_void_p
c_text = ctypes.c_char_p


class DiagnosticStruct(ctypes.Structure):
    """varez_diagnostic: one problem found in a file (valid during a callback)."""

    _fields_ = [
        ("size", ctypes.c_size_t),
        ("line", ctypes.c_uint32),
        ("column", ctypes.c_uint32),
        ("kind", ctypes.c_int32),
        ("kind_name", c_text),
        ("message", c_text),
        ("text", c_text),
        ("ends_reading", ctypes.c_int32),
        ("total", ctypes.c_size_t),
    ]


# The callbacks of varez_check_file and varez_each_key: cdecl, as the
# library's functions are.
DIAGNOSTIC_FN = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.POINTER(DiagnosticStruct))
KEY_FN = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, c_text, c_text)


def guarded(body: Callable[..., int], raised: List[BaseException]) -> Callable[..., int]:
    """A callback for the library that runs `body` and never lets an exception reach
    the library's frames: it keeps the exception in `raised` and stops the walk
    (returns 1), for the caller to raise once the library has returned."""

    def call(*arguments: Any) -> int:
        try:
            return body(*arguments)
        except BaseException as error:
            raised.append(error)
            return 1

    return call

_P = ctypes.POINTER

# Every function this package calls: name -> (result type, argument types).
_PROTOTYPES: Dict[str, Tuple[Any, List[Any]]] = {
    "varez_version_string": (c_text, []),
    "varez_c_abi_version": (ctypes.c_uint32, []),
    "varez_last_error": (c_text, []),
    "varez_document_new": (c_status, [_P(c_handle)]),
    "varez_document_free": (None, [c_handle]),
    "varez_document_read": (c_status, [c_handle, c_text]),
    "varez_document_write": (c_status, [c_handle, c_text, ctypes.c_uint32]),
    "varez_document_backup_path": (c_text, [c_handle]),
    "varez_document_version": (ctypes.c_uint32, [c_handle]),
    "varez_document_set_version": (c_status, [c_handle, ctypes.c_uint32]),
    "varez_document_errmsg": (c_text, [c_handle]),
    "varez_document_error_line": (ctypes.c_uint32, [c_handle]),
    "varez_document_read_problems": (ctypes.c_size_t, [c_handle]),
    "varez_document_integrity": (ctypes.c_int32, [c_handle]),
    "varez_document_contains_quotes": (c_status, [c_text, _P(ctypes.c_int)]),
    "varez_check_file": (c_status, [c_text, DIAGNOSTIC_FN, ctypes.c_void_p]),
    "varez_fpart_count": (ctypes.c_size_t, [c_handle]),
    "varez_fpart_at": (c_handle, [c_handle, ctypes.c_size_t]),
    "varez_document_find": (c_status, [c_handle, c_text, c_text, _P(c_handle)]),
    "varez_fpart_name": (c_text, [c_handle]),
    "varez_fpart_cell": (c_text, [c_handle]),
    "varez_fpart_path": (c_text, [c_handle]),
    "varez_fpart_hint": (c_text, [c_handle]),
    "varez_fpart_supports_alternate": (ctypes.c_int, [c_handle]),
    "varez_libpart_count": (ctypes.c_size_t, [c_handle]),
    "varez_libpart_at": (c_handle, [c_handle, ctypes.c_size_t]),
    "varez_fpart_selected": (c_handle, [c_handle]),
    "varez_fpart_find_libpart": (c_status, [c_handle, c_text, _P(c_handle)]),
    "varez_libpart_name": (c_text, [c_handle]),
    "varez_libpart_path": (c_text, [c_handle]),
    "varez_libpart_generic_path": (c_text, [c_handle]),
    "varez_libpart_vendor": (c_text, [c_handle]),
    "varez_libpart_series": (c_text, [c_handle]),
    "varez_libpart_subseries": (c_text, [c_handle]),
    "varez_libpart_is_selected": (ctypes.c_int, [c_handle]),
    "varez_libpart_is_user": (ctypes.c_int, [c_handle]),
    "varez_libpart_is_obsolete": (ctypes.c_int, [c_handle]),
    "varez_document_select": (c_status, [c_handle, c_text, c_text, c_text]),
    "varez_document_add_fpart": (
        c_status, [c_handle, c_text, c_text, c_text, c_text, ctypes.c_int, _P(c_handle)]),
    "varez_document_remove_fpart": (c_status, [c_handle, c_text, c_text]),
    "varez_fpart_rename": (c_status, [c_handle, c_text, c_text]),
    "varez_fpart_set_path": (c_status, [c_handle, c_text]),
    "varez_fpart_set_hint": (c_status, [c_handle, c_text]),
    "varez_fpart_set_supports_alternate": (c_status, [c_handle, ctypes.c_int]),
    "varez_fpart_add_libpart": (
        c_status, [c_handle, c_text, c_text, c_text, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                   _P(c_handle)]),
    "varez_fpart_remove_libpart": (c_status, [c_handle, c_text]),
    "varez_libpart_rename": (c_status, [c_handle, c_text]),
    "varez_libpart_set_path": (c_status, [c_handle, c_text]),
    "varez_libpart_set_generic_path": (c_status, [c_handle, c_text]),
    "varez_libpart_set_vendor": (c_status, [c_handle, c_text]),
    "varez_libpart_set_series": (c_status, [c_handle, c_text]),
    "varez_libpart_set_subseries": (c_status, [c_handle, c_text]),
    "varez_libpart_set_selected": (c_status, [c_handle, ctypes.c_int]),
    "varez_libpart_set_user": (c_status, [c_handle, ctypes.c_int]),
    "varez_libpart_set_obsolete": (c_status, [c_handle, ctypes.c_int]),
    "varez_use_key_file": (c_status, [c_text]),
    "varez_add_key": (c_status, [c_text, _P(ctypes.c_ubyte), ctypes.c_size_t]),
    "varez_clear_keys": (None, []),
    "varez_has_write_key": (ctypes.c_int, []),
    "varez_key_id_hex": (c_status, [c_text, ctypes.c_char_p, ctypes.c_size_t]),
    "varez_each_key": (c_status, [KEY_FN, ctypes.c_void_p]),
}


def _candidates() -> List[Tuple[str, Optional[str], Optional[str]]]:
    """The places to try, in order: (description, what to load or None, why not)."""
    name = library_file_name()
    places: List[Tuple[str, Optional[str], Optional[str]]] = []
    beside = os.path.join(os.path.dirname(os.path.abspath(__file__)), name)
    if os.path.exists(beside):
        places.append(("beside the package", beside, None))
    else:
        places.append(("beside the package", None, f"{beside}: no such file"))
    found = ctypes.util.find_library("varez")
    if found:
        places.append(("ctypes.util.find_library('varez')", found, None))
    else:
        places.append(("ctypes.util.find_library('varez')", None, "found nothing"))
    places.append(("the dynamic loader's search", name, None))
    return places


def _load() -> Tuple[ctypes.CDLL, str]:
    """The library and what was loaded (a path or a file name)."""
    named = os.environ.get(LIBRARY_VARIABLE, "")
    if named:
        try:
            return ctypes.CDLL(named), named
        except OSError as error:
            raise ImportError(
                f"varez: cannot load the library that {LIBRARY_VARIABLE} names ({named}): "
                f"{error}") from None
    tried = [f"{LIBRARY_VARIABLE}: not set"]
    for description, target, reason in _candidates():
        if target is None:
            tried.append(f"{description}: {reason}")
            continue
        try:
            return ctypes.CDLL(target), target
        except OSError as error:
            reason = str(error)
            tried.append(f"{description}: {reason if target in reason else f'{target}: {reason}'}")
    raise ImportError(
        f"varez: cannot find the VAREZ library ({library_file_name()}); tried:\n  " +
        "\n  ".join(tried) +
        f"\nInstall VAREZ where the system finds it (on Linux: its lib folder in the dynamic "
        f"loader's search, then run ldconfig), or set {LIBRARY_VARIABLE} to the library's path.")


def _bind(library: ctypes.CDLL, where: str) -> None:
    missing = []
    for function_name, (result, arguments) in _PROTOTYPES.items():
        try:
            function = getattr(library, function_name)
        except AttributeError:
            missing.append(function_name)
            continue
        function.restype = result
        function.argtypes = arguments
    if missing:
        raise ImportError(f"varez: {where} is not a VAREZ library with the C interface: it lacks "
                          f"{', '.join(missing[:3])}{' and more' if len(missing) > 3 else ''}")


def _check_abi(library: ctypes.CDLL, where: str) -> None:
    version = library.varez_c_abi_version()
    if version < REQUIRED_C_ABI_VERSION:
        raise ImportError(
            f"varez: {where} has the C interface version {version}, older than the "
            f"{REQUIRED_C_ABI_VERSION} this package needs: install a newer VAREZ library")


lib, library_path = _load()
_bind(lib, library_path)
_check_abi(lib, library_path)

#: The loaded library's interface version (VAREZ_C_ABI_VERSION).
c_abi_version: int = lib.varez_c_abi_version()
#: The loaded library's version, "MAJOR.MINOR.PATCH".
library_version: str = lib.varez_version_string().decode("ascii", "replace")
