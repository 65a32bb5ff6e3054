"""Checking a mapping file: every problem the reader finds in it, and the quote check."""

from __future__ import annotations

import ctypes
from dataclasses import dataclass
from typing import List, Optional

from ._errors import Status
from ._library import DIAGNOSTIC_FN, DiagnosticStruct, guarded, lib
from ._text import PathLike, decode_path, decode_value, encode_path, require_ok


@dataclass(frozen=True)
class Diagnostic:
    """One problem that the reader found in a file.

    Attributes:
        path: the file, as it was given to :func:`check`.
        line: the 1-based line; 0 when it concerns the text as a whole.
        kind: the kind's name: "unknown-tag", "control-byte", "wrong-value-count",
            "repeated-factory-part", "no-version", ... (the tool's documentation lists
            them all).
        message: what is wrong and what the reader did, without the place.
        column: the 1-based byte column of the byte concerned (control bytes), else 0.
        text: the whole line as ``varez check`` prints it: "PATH:LINE: message".
        ends_reading: whether the problem ended the reading (a malformed record).
    """

    path: str
    line: int
    kind: str
    message: str
    column: int = 0
    text: str = ""
    ends_reading: bool = False

    def __str__(self) -> str:
        return self.text


class CheckResult(List[Diagnostic]):
    """The problems of a file in the order of its lines (a list of :class:`Diagnostic`).

    Attributes:
        total: how many problems the file has in all; only the first 1000 are listed.
    """

    total: int = 0

    @property
    def readable(self) -> bool:
        """Whether the file reads: no problem ended the reading."""
        return not any(problem.ends_reading for problem in self)


def _covers(struct: DiagnosticStruct, field: str) -> bool:
    """Whether the library's struct holds `field` (it says its own size)."""
    member = getattr(DiagnosticStruct, field)
    return bool(struct.size >= member.offset + member.size)


def check(path: PathLike) -> CheckResult:
    """Reads the mapping file at `path` (plain or encrypted) without keeping it and
    lists every problem the reader finds.

    A file with problems is no failure: its problems are the result, and
    ``result.readable`` says whether a malformed record ended the reading.

    Raises:
        FileError: the file cannot be read.
        NoKeyError, WrongKeyError: an encrypted file without its key, or damaged.
    """
    raw = encode_path(path)
    shown = decode_path(raw)
    result = CheckResult()
    raised: List[BaseException] = []

    def collect(_context: Optional[int], pointer: "ctypes._Pointer[DiagnosticStruct]") -> int:
        found = pointer.contents
        result.append(Diagnostic(
            path=shown, line=int(found.line), kind=decode_value(found.kind_name),
            message=decode_value(found.message), column=int(found.column),
            text=decode_value(found.text) if _covers(found, "text") else "",
            ends_reading=_covers(found, "ends_reading") and found.ends_reading != 0))
        if _covers(found, "total"):
            result.total = int(found.total)
        return 0

    status = lib.varez_check_file(raw, DIAGNOSTIC_FN(guarded(collect, raised)), None)
    if raised:
        raise raised[0]
    if status != Status.NOT_MAPPING:
        require_ok(status, path=shown)
    result.total = max(result.total, len(result))
    return result


def ending_kind(raw_path: bytes) -> str:
    """The kind of the problem that ends the reading of a file; "" when there is none
    (or the file cannot be read now)."""
    try:
        problems = check(raw_path)
    except Exception:  # the kind is a detail of an error being raised already
        return ""
    for problem in problems:
        if problem.ends_reading:
            return problem.kind
    return ""


def contains_quotes(path: PathLike) -> bool:
    """Whether the mapping file at `path` (plain or encrypted) holds its values in double
    quotes, as the library writes them; looks at the first record.

    Raises:
        NotFoundError: the file holds no record to look at.
        FileError, NoKeyError, WrongKeyError: as :func:`check`.
    """
    raw = encode_path(path)
    quoted = ctypes.c_int(0)
    require_ok(lib.varez_document_contains_quotes(raw, ctypes.byref(quoted)),
               path=decode_path(raw))
    return quoted.value != 0
