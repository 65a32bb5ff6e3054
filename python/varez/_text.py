"""Text and paths across the C interface, and the reason of the last failure.

Values (names, cell names, hints, vendor codes, series names) cross as UTF-8.
The library keeps their bytes as they are and does not check them to be
UTF-8: bytes that are not are read as lone surrogates (the "surrogateescape"
error handler), which turn back into the same bytes when written, so that a
file of another character set is never changed by a round trip.

Paths cross in UTF-8 on Windows, where the library opens files through the
wide API from UTF-8, and elsewhere as the system's file names do
(``os.fsencode``: the file system's encoding, UTF-8 in practice).
"""

from __future__ import annotations

import os
from typing import Optional, Union

from ._errors import BadValueError, InvalidArgumentError, Status, error_for
from ._library import lib

PathLike = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]


def encode_value(value: str, what: str) -> bytes:
    """A value's bytes for the library; `what` names it in errors ("the name")."""
    if not isinstance(value, str):
        raise TypeError(f"{what} must be a str, not {type(value).__name__}")
    data = value.encode("utf-8", "surrogateescape")
    if b"\0" in data:
        raise BadValueError(f"{what} holds a NUL character, which a mapping file cannot carry",
                            status=Status.BAD_VALUE)
    return data


def decode_value(data: Optional[bytes]) -> str:
    """A value the library returned ("" for none)."""
    return "" if data is None else data.decode("utf-8", "surrogateescape")


_WINDOWS = os.name == "nt"


def encode_path(path: PathLike) -> bytes:
    """A path's bytes for the library."""
    name = os.fspath(path)
    if isinstance(name, bytes):
        data = name
    elif _WINDOWS:
        data = name.encode("utf-8", "surrogatepass")
    else:
        data = os.fsencode(name)
    if b"\0" in data:
        raise InvalidArgumentError("the path holds a NUL character", status=Status.INVALID_ARGUMENT)
    return data


def decode_path(data: Optional[bytes]) -> str:
    """A path the library returned ("" for none)."""
    if not data:
        return ""
    return data.decode("utf-8", "surrogatepass") if _WINDOWS else os.fsdecode(data)


def last_error() -> str:
    """The reason of this thread's last failed call of the library."""
    return decode_value(lib.varez_last_error())


def require_ok(status: int, *, path: Optional[str] = None, line: int = 0, kind: str = "") -> None:
    """Raises the exception for `status` with the reason of this thread's last failure;
    nothing for Status.OK."""
    if status != Status.OK:
        raise error_for(status, last_error(), path=path, line=line, kind=kind)
