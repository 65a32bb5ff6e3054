"""The exceptions of the package, and how a failed call becomes one.

Every failure of the library raises a subclass of :class:`Error`, which also
derives from the built-in exception a Python programmer would catch for it:
``OSError`` for a file that cannot be read or written, ``ValueError`` for a
value the library refuses, ``LookupError`` for a part that is not there,
``MemoryError`` when memory ran out. The message is the library's own, naming
the file, the line, the step and the system's reason.
"""

from __future__ import annotations

import enum
from typing import Dict, Optional, Type


class Status(enum.IntEnum):
    """The library's result codes (varez_status); the values are fixed."""

    OK = 0
    INVALID_ARGUMENT = 1
    NOT_FOUND = 2
    EXISTS = 3
    TOO_LONG = 4
    BAD_VALUE = 5
    IO = 6
    NOT_MAPPING = 7
    NO_KEY = 8
    WRONG_KEY = 9
    KEY_FILE = 10
    NO_MEMORY = 11
    INTERNAL = 12


class Error(Exception):
    """A call of the library failed; nothing was changed by it.

    Attributes:
        status: the library's result code, a :class:`Status` (a plain int for
            a code this package does not know).
        message: the library's reason in words.
        path: the file the failure concerns, or None.
        line: the line of that file (1-based), or 0.
    """

    def __init__(self, message: str, *, status: int, path: Optional[str] = None,
                 line: int = 0) -> None:
        super().__init__(message)
        self.message = message
        self.status = status
        self.path = path
        self.line = line

    def __str__(self) -> str:
        return self.message


class InvalidArgumentError(Error, ValueError):
    """An argument the library cannot take: an empty path, a key of the wrong size."""


class NotFoundError(Error, LookupError):
    """No factory part or library part of that name (and cell name)."""


class ExistsError(Error, ValueError):
    """A factory part, library part or key of that name is there already."""


class TooLongError(Error, ValueError):
    """A value longer than its field holds (names 99 bytes, paths 511, in UTF-8)."""


class BadValueError(Error, ValueError):
    """A value with a character a mapping file cannot carry (a control character but tab)."""


class FileError(Error, OSError):
    """A file that cannot be read, written or made: missing, a directory, no permission,
    a full disk.

    Attributes:
        reason: the step and the system's reason, without the path
            ("No such file or directory").
        filename: the path, as OSError has it.
    """

    def __init__(self, message: str, *, status: int, path: Optional[str] = None,
                 line: int = 0) -> None:
        super().__init__(message, status=status, path=path, line=line)
        self.reason = _reason(message, path)
        self.filename = path
        self.strerror = self.reason


class FormatError(Error):
    """Not a mapping file: the reading stopped at a malformed record.

    Attributes:
        line: the line of the malformed record.
        kind: the problem's kind, as :func:`varez.check` names it
            ("wrong-value-count", ...), or "" when the file no longer shows it.
    """

    def __init__(self, message: str, *, status: int, path: Optional[str] = None,
                 line: int = 0, kind: str = "") -> None:
        super().__init__(message, status=status, path=path, line=line)
        self.kind = kind


class NoKeyError(Error):
    """The file is encrypted under a key that is not configured, or an encrypted write
    has no write key."""


class WrongKeyError(Error):
    """The file does not decrypt under its key: another key of the same name, or the
    file is damaged."""


class KeyFileError(Error):
    """A key file that cannot be used: a malformed line, or no key in it."""


class OutOfMemoryError(Error, MemoryError):
    """The library ran out of memory."""


class StaleRecordError(Error):
    """A factory part or library part used after it left its document: it was removed,
    or its document was closed. Its status is Status.INVALID_ARGUMENT, the library's
    for a handle it cannot take."""


_CLASSES: Dict[int, Type[Error]] = {
    Status.INVALID_ARGUMENT: InvalidArgumentError,
    Status.NOT_FOUND: NotFoundError,
    Status.EXISTS: ExistsError,
    Status.TOO_LONG: TooLongError,
    Status.BAD_VALUE: BadValueError,
    Status.IO: FileError,
    Status.NOT_MAPPING: FormatError,
    Status.NO_KEY: NoKeyError,
    Status.WRONG_KEY: WrongKeyError,
    Status.KEY_FILE: KeyFileError,
    Status.NO_MEMORY: OutOfMemoryError,
}


def _reason(message: str, path: Optional[str]) -> str:
    """The message without the path that the library puts in front of it."""
    if path:
        for prefix in (f"cannot write {path}: ", f"{path}: "):
            if message.startswith(prefix):
                return message[len(prefix):]
    return message


def status_of(value: int) -> int:
    """The Status member of a result code, or the code itself when it is a newer one."""
    try:
        return Status(value)
    except ValueError:
        return value


def error_for(status: int, message: str, *, path: Optional[str] = None, line: int = 0,
              kind: str = "") -> Error:
    """The exception for a failed call: its class from the status."""
    cls = _CLASSES.get(status, Error)
    status = status_of(status)
    if cls is FormatError:
        return FormatError(message, status=status, path=path, line=line, kind=kind)
    return cls(message, status=status, path=path, line=line)
