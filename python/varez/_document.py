"""The mapping document: reading, lookup, changes, writing, and the edit block.

A :class:`Document` owns every record in it and hands out views of them
(``_records.py``). A document and its records may be used from several
threads: every call takes the document's lock, as the library uses a
document from one thread at a time.
"""

from __future__ import annotations

import contextlib
import ctypes
import enum
import threading
import weakref
from dataclasses import dataclass
from typing import Any, Iterator, Optional, Tuple, Union

from ._check import ending_kind
from ._errors import StaleRecordError, Status, error_for
from ._library import c_handle, lib
from ._records import FactoryPart, Views
from ._text import PathLike, decode_path, encode_path, encode_value, last_error, require_ok

#: The longest name, cell name, hint, vendor code, series or subseries name, in
#: bytes of UTF-8.
NAME_MAX = 99
#: The longest path or generic path, in bytes of UTF-8.
PATH_MAX = 511



class Integrity(enum.IntEnum):
    """What a read found of an encrypted file's integrity record (the keyed
    ``CHK:`` line that ends its text); the values are fixed."""

    #: Plain text, or a document that has read no file.
    NOT_ENCRYPTED = 0
    #: The record matched: the text was written whole, under its key, by a
    #: writer that held the key.
    VERIFIED = 1
    #: No record: a file of an older writer or of another program, read as
    #: before (taken only when it looks like mapping text).
    NO_RECORD = 2


_KEEP_BACKUP = 0x1
_PLAIN = 0x2
_ENCRYPTED = 0x4

# The first bytes of every encrypted mapping file (the container's two
# header words).
_CONTAINER_HEADER = b"\x01\x00\x00\x00\x01\x00\x00\x00"


def _is_encrypted_file(raw_path: bytes) -> Optional[bool]:
    """Whether the file is the encrypted container; None when it cannot be read."""
    try:
        with open(raw_path, "rb") as file:
            return file.read(len(_CONTAINER_HEADER)) == _CONTAINER_HEADER
    except OSError:
        return None


@dataclass(frozen=True)
class WriteResult:
    """What :meth:`Document.write` did.

    Attributes:
        path: the file written.
        version: the version it holds (the document's, counted up by the write).
        encrypted: whether it was written encrypted.
        backup: the kept copy of the previous file, or None (none kept, or there was
            no previous file).
    """

    path: str
    version: int
    encrypted: bool
    backup: Optional[str]


class Document:
    """A part mapping in memory: factory parts in the file's order, each with its
    library parts.

    ``Document()`` is empty (version 0); :func:`read` gives the document of a
    file. ``len(doc)`` counts the factory parts, iterating walks them in the
    file's order (parts added come last), ``doc[name]`` and ``doc[name, cell]``
    look one up (NotFoundError when there is none), ``(name, cell) in doc``
    asks. Closing the document (``close()``, or leaving a ``with`` block on
    it) frees it at once; otherwise it is freed when no longer referenced.
    """

    def __init__(self) -> None:
        handle = c_handle()
        require_ok(lib.varez_document_new(ctypes.byref(handle)))
        assert handle.value is not None
        self._handle: Optional[int] = handle.value
        self._free = weakref.finalize(self, lib.varez_document_free, handle.value)
        self._lock = threading.RLock()
        self._views: Views[FactoryPart] = Views(FactoryPart)
        self._path: Optional[str] = None
        #: What the last successful :meth:`write` did, or None.
        self.last_write: Optional[WriteResult] = None

    # --- The document -----------------------------------------------------------

    def _live(self) -> int:
        if self._handle is None:
            raise StaleRecordError("the document is closed", status=Status.INVALID_ARGUMENT)
        return self._handle

    def _fail(self, status: int, *, path: Optional[str] = None,
              raw_path: Optional[bytes] = None) -> None:
        """Raises the exception of a call on this document that answered `status`."""
        if status == Status.OK:
            return
        message = last_error()
        line = 0
        kind = ""
        if status == Status.NOT_MAPPING:
            line = int(lib.varez_document_error_line(self._live()))
            if raw_path is not None:
                kind = ending_kind(raw_path)
        raise error_for(status, message, path=path, line=line, kind=kind)

    def _read(self, path: PathLike) -> None:
        raw = encode_path(path)
        shown = decode_path(raw)
        with self._lock:
            self._fail(lib.varez_document_read(self._live(), raw), path=shown, raw_path=raw)
            self._views.end_all("its document was read again")
            self._views.changed()
            self._path = shown

    def close(self) -> None:
        """Frees the document and every record in it. Its factory parts and library parts
        raise StaleRecordError from then on. Closing twice is no error."""
        with self._lock:
            if self._handle is None:
                return
            self._views.end_all("its document was closed")
            self._handle = None
            self._free()

    @property
    def closed(self) -> bool:
        """Whether :meth:`close` was called."""
        return self._handle is None

    def __enter__(self) -> "Document":
        return self

    def __exit__(self, *_exception: Any) -> None:
        self.close()

    @property
    def path(self) -> Optional[str]:
        """The file the document was read from, where :meth:`write` writes by default;
        None for a new document."""
        return self._path

    @property
    def version(self) -> int:
        """The document's version (the file's "Version:" record); a write counts it up."""
        with self._lock:
            return int(lib.varez_document_version(self._live()))

    @version.setter
    def version(self, version: int) -> None:
        if not 0 <= version <= 0xFFFFFFFF:
            raise ValueError(f"a version is from 0 to 4294967295, not {version}")
        with self._lock:
            self._fail(lib.varez_document_set_version(self._live(), version))

    @property
    def read_problems(self) -> int:
        """How many problems the read found in the file (lines the reader skipped, parts
        named twice, no version record); :func:`check` lists them."""
        with self._lock:
            return int(lib.varez_document_read_problems(self._live()))

    @property
    def integrity(self) -> Integrity:
        """What the last read found of its file's integrity record; a file whose
        record does not match does not read (:class:`WrongKeyError`)."""
        with self._lock:
            return Integrity(lib.varez_document_integrity(self._live()))

    def write(self, path: Optional[PathLike] = None, *, keep_backup: bool = False,
              encrypt: Optional[bool] = None) -> WriteResult:
        """Writes the document to `path` (None: the file it was read from) and counts
        its version up by one.

        The file is replaced whole or not at all: the previous file is copied to a
        time-stamped backup while the new text is put in place, and the copy is
        deleted afterwards unless `keep_backup`. `encrypt`: None keeps the file's
        form (encrypted when the file there is encrypted, plain when it is plain or
        new); True writes it encrypted under the write key, False plain.

        Raises:
            ValueError: `path` is None for a document that has no file.
            FileError: the file cannot be written; it keeps its previous content.
            NoKeyError: an encrypted write without a write key.
            BadValueError: a value the file cannot carry.
        """
        if path is None:
            if self._path is None:
                raise ValueError("the document was not read from a file: write() needs a path")
            path = self._path
        raw = encode_path(path)
        shown = decode_path(raw)
        flags = _KEEP_BACKUP if keep_backup else 0
        if encrypt is not None:
            flags |= _ENCRYPTED if encrypt else _PLAIN
        with self._lock:
            handle = self._live()
            form_before = _is_encrypted_file(raw) if encrypt is None else None
            self._fail(lib.varez_document_write(handle, raw, flags), path=shown)
            backup = decode_path(lib.varez_document_backup_path(handle)) or None
            version = int(lib.varez_document_version(handle))
            if encrypt is None:
                written = _is_encrypted_file(raw)
                encrypted = bool(form_before) if written is None else written
            else:
                encrypted = encrypt
            self.last_write = WriteResult(shown, version, encrypted, backup)
            return self.last_write

    # --- Factory parts ------------------------------------------------------------

    def _view(self, address: Optional[int]) -> Optional[FactoryPart]:
        """The view of the factory part at `address` (the document's lock is held)."""
        return self._views.of(self, address)

    def _find(self, name: str, cell: str) -> Tuple[int, Optional[int]]:
        """The status of the lookup and the factory part's address."""
        encoded = (encode_value(name, "the factory part name"), encode_value(cell, "the cell name"))
        found = c_handle()
        status = lib.varez_document_find(self._live(), *encoded, ctypes.byref(found))
        return status, found.value

    def find(self, name: str, cell: str = "") -> Optional["FactoryPart"]:
        """The factory part with that name and cell name (compared byte for byte), or None."""
        with self._lock:
            status, address = self._find(name, cell)
            if status == Status.NOT_FOUND:
                return None
            self._fail(status)
            return self._view(address)

    def __getitem__(self, key: Union[str, Tuple[str, str]]) -> "FactoryPart":
        name, cell = _identity(key)
        with self._lock:
            status, address = self._find(name, cell)
            self._fail(status)
            view = self._view(address)
            assert view is not None
            return view

    def __contains__(self, key: object) -> bool:
        if isinstance(key, str):
            return self.find(key) is not None
        if isinstance(key, tuple) and len(key) == 2 and all(isinstance(k, str) for k in key):
            return self.find(key[0], key[1]) is not None
        return False

    def __len__(self) -> int:
        with self._lock:
            return int(lib.varez_fpart_count(self._live()))

    def __iter__(self) -> Iterator[FactoryPart]:
        return self._views.walk(self, self._lock,
                                lambda index: lib.varez_fpart_at(self._live(), index),
                                "the document's factory parts")

    def select(self, name: str, part: Optional[str], cell: str = "") -> None:
        """Selects the library part `part` of the factory part (name, cell) and deselects
        the others; `part` None deselects all.

        Raises:
            NotFoundError: no such factory part or library part (nothing changes).
        """
        arguments = (encode_value(name, "the factory part name"),
                     encode_value(cell, "the cell name"),
                     None if part is None else encode_value(part, "the library part name"))
        with self._lock:
            self._fail(lib.varez_document_select(self._live(), *arguments))

    def add(self, name: str, cell: str = "", path: str = "", hint: str = "",
            supports_alternate: bool = False) -> "FactoryPart":
        """Adds a factory part without library parts at the end of the document.

        A mapping file carries no hint and no support-alternate flag, and a factory
        part without library parts adds nothing to a file when it is read again.

        Raises:
            ExistsError: the document holds a factory part with that name and cell name.
            TooLongError, BadValueError: a value the file cannot carry.
        """
        arguments = (encode_value(name, "the factory part name"),
                     encode_value(cell, "the cell name"), encode_value(path, "the path"),
                     encode_value(hint, "the hint"), int(bool(supports_alternate)))
        added = c_handle()
        with self._lock:
            self._fail(lib.varez_document_add_fpart(self._live(), *arguments,
                                                    ctypes.byref(added)))
            self._views.changed()
            view = self._view(added.value)
            assert view is not None
            return view

    def remove(self, name: str, cell: str = "") -> None:
        """Takes the factory part (name, cell) out of the document with its library parts.

        Raises:
            NotFoundError: there is none.
        """
        with self._lock:
            status, address = self._find(name, cell)
            self._fail(status)
            self._fail(lib.varez_document_remove_fpart(
                self._live(), encode_value(name, "the factory part name"),
                encode_value(cell, "the cell name")))
            self._views.changed()
            self._views.end(address, f"the factory part {name!r} cell {cell!r} was removed from "
                                     "its document")

    def __repr__(self) -> str:
        if self._handle is None:
            return "<varez.Document (closed)>"
        where = f" {self._path!r}" if self._path else ""
        return f"<varez.Document{where} version {self.version}, {len(self)} factory parts>"


def _identity(key: Union[str, Tuple[str, str]]) -> Tuple[str, str]:
    if isinstance(key, str):
        return key, ""
    if isinstance(key, tuple) and len(key) == 2:
        return key[0], key[1]
    raise TypeError("a factory part is looked up by its name or by (name, cell)")


def read(path: PathLike) -> Document:
    """The document of the mapping file at `path`, plain or encrypted as the file is
    (keys from the key configuration, see :func:`use_key_file`).

    Lines the reader skips (an unknown tag, a control character) are no failure;
    ``doc.read_problems`` counts them and :func:`check` lists them.

    Raises:
        FileError: the file cannot be read (missing, a directory, no permission).
        FormatError: a malformed record ended the reading (its line and kind).
        NoKeyError: the file is encrypted under a key that is not configured.
        WrongKeyError: the file does not decrypt under its key, or is damaged.
    """
    document = Document()
    try:
        document._read(path)
    except BaseException:
        document.close()
        raise
    return document


@contextlib.contextmanager
def edit(path: PathLike, *, keep_backup: bool = False,
         encrypt: Optional[bool] = None) -> Iterator[Document]:
    """Reads the mapping file at `path` for a ``with`` block and writes it back when the
    block ends normally (as :meth:`Document.write` with the same options; the
    result in ``doc.last_write``). When the block raises, the file is left as it
    was. The document is closed either way.
    """
    document = read(path)
    try:
        yield document
        document.write(path, keep_backup=keep_backup, encrypt=encrypt)
    finally:
        document.close()
