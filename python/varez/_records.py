"""Factory parts and library parts: views of records inside a document.

A :class:`FactoryPart` or :class:`LibraryPart` reads and changes its record
in place and keeps its document alive; the document makes one view per
record (``doc.find("A") is doc.find("A")``). A view whose record left the
document (removed, or the document closed) raises :class:`StaleRecordError`
instead of reaching freed memory: the document ends the views of every
record it takes out. Every call takes the document's lock.
"""

from __future__ import annotations

import ctypes
import threading
import weakref
from typing import (TYPE_CHECKING, Any, Callable, Generic, Iterator, Optional, Sequence, Tuple,
                    TypeVar, Union, overload)

from ._errors import StaleRecordError, Status
from ._library import c_handle, lib
from ._text import decode_value, encode_value

if TYPE_CHECKING:
    from ._document import Document

Getter = Callable[[int], Any]
Setter = Callable[[int, Any], int]
Value = TypeVar("Value")


class _Field(Generic[Value]):
    """A field of a record, read and set through the library: `load` makes the
    library's value a Python one, `store` the other way round."""

    def __init__(self, getter: Getter, setter: Setter, load: Callable[[Any], Value],
                 store: Callable[[Value], Any], doc: str) -> None:
        self._getter = getter
        self._setter = setter
        self._load = load
        self._store = store
        self.__doc__ = doc

    @overload
    def __get__(self, record: None, owner: type) -> "_Field[Value]": ...

    @overload
    def __get__(self, record: "_Record", owner: type) -> Value: ...

    def __get__(self, record: Optional["_Record"], owner: type) -> Union[Value, "_Field[Value]"]:
        if record is None:
            return self
        with record._lock():
            return self._load(self._getter(record._live()))

    def __set__(self, record: "_Record", value: Value) -> None:
        stored = self._store(value)
        with record._lock():
            record._fail(self._setter(record._live(), stored))


def _text_field(getter: Getter, setter: Setter, what: str, doc: str) -> _Field[str]:
    """A text field; `what` names it in errors ("the path")."""
    return _Field(getter, setter, decode_value, lambda value: encode_value(value, what), doc)


def _flag_field(getter: Getter, setter: Setter, doc: str) -> _Field[bool]:
    return _Field(getter, setter, bool, lambda value: int(bool(value)), doc)


View = TypeVar("View", bound="_Record")


class Views(Generic[View]):
    """The views of one owner's records (a document's factory parts, a factory part's
    library parts) by the records' addresses: one view per record, made when it is
    first asked for, forgotten when no longer referenced, and ended when its
    record leaves. The caller holds the document's lock."""

    __slots__ = ("_make", "_views", "_changes")

    def __init__(self, make: Callable[[Any, int], View]) -> None:
        self._make = make
        self._views: "weakref.WeakValueDictionary[int, View]" = weakref.WeakValueDictionary()
        # Counts records added and removed: a walk that sees it change stops,
        # as a dict's iteration does.
        self._changes = 0

    def changed(self) -> None:
        """Says that the owner's records were added or removed."""
        self._changes += 1

    def walk(self, owner: Any, lock: Any, at: Callable[[int], Any],
             what: str) -> Iterator[View]:
        """The views of the records at 0, 1, ... (`at` gives an index's address, or None
        past the end), each taken under `lock`."""
        changes = self._changes
        index = 0
        while True:
            with lock:
                if self._changes != changes:
                    raise RuntimeError(f"{what} were added or removed during the iteration")
                view = self.of(owner, at(index))
            if view is None:
                return
            yield view
            index += 1

    def of(self, owner: Any, address: Optional[int]) -> Optional[View]:
        """The view of the record at `address` (made with `owner`), or None for none."""
        if not address:
            return None
        view = self._views.get(address)
        if view is None:
            view = self._make(owner, address)
            self._views[address] = view
        return view

    def end(self, address: Optional[int], reason: str) -> None:
        """Ends the view of a record that left, if there is one."""
        view = self._views.pop(address, None) if address else None
        if view is not None:
            view._end(reason)

    def end_all(self, reason: str) -> None:
        for view in list(self._views.values()):
            view._end(reason)
        self._views.clear()


class _Record:
    """What factory parts and library parts share: a record's address inside a
    document, ended when the record leaves it."""

    __slots__ = ("_address", "_ended", "__weakref__")

    def __init__(self, address: int) -> None:
        self._address: Optional[int] = address
        self._ended = ""

    def _document(self) -> Document:
        raise NotImplementedError

    def _lock(self) -> "threading.RLock":
        return self._document()._lock

    def _live(self) -> int:
        if self._address is None:
            raise StaleRecordError(f"{self._kind()} is no longer in a document: {self._ended}",
                                   status=Status.INVALID_ARGUMENT)
        return self._address

    def _fail(self, status: int) -> None:
        self._document()._fail(status)

    def _end(self, reason: str) -> None:
        self._address = None
        self._ended = reason

    @classmethod
    def _kind(cls) -> str:
        return "the factory part" if cls is FactoryPart else "the library part"


class FactoryPart(_Record):
    """A factory part of a document: its identity (name, cell), path, hint and flag,
    and its library parts.

    Setting a field changes the record in the document at once; the library
    refuses a value too long for its field (TooLongError, a ValueError) or one
    with a control character (BadValueError) and then changes nothing.
    """

    __slots__ = ("_owner", "_parts")

    def __init__(self, document: Document, address: int) -> None:
        super().__init__(address)
        self._owner = document
        self._parts: Views[LibraryPart] = Views(LibraryPart)

    def _document(self) -> Document:
        return self._owner

    def _end(self, reason: str) -> None:
        super()._end(reason)
        self._parts.end_all(reason)

    def _view(self, address: Optional[int]) -> Optional["LibraryPart"]:
        """The view of the library part at `address` (the document's lock is held)."""
        return self._parts.of(self, address)

    @property
    def document(self) -> Document:
        """The document the factory part is in."""
        return self._owner

    @property
    def name(self) -> str:
        """The factory part's name; setting it renames the part (see :meth:`rename`)."""
        with self._lock():
            return decode_value(lib.varez_fpart_name(self._live()))

    @name.setter
    def name(self, name: str) -> None:
        self.rename(name, self.cell)

    @property
    def cell(self) -> str:
        """The cell name ("" for none); setting it renames the part (see :meth:`rename`)."""
        with self._lock():
            return decode_value(lib.varez_fpart_cell(self._live()))

    @cell.setter
    def cell(self, cell: str) -> None:
        self.rename(self.name, cell)

    def rename(self, name: str, cell: str = "") -> None:
        """Gives the factory part another name and cell name; it keeps its place, its
        fields and its library parts.

        Raises:
            ExistsError: another factory part has that name and cell name.
        """
        encoded = (encode_value(name, "the factory part name"), encode_value(cell, "the cell name"))
        with self._lock():
            self._fail(lib.varez_fpart_rename(self._live(), *encoded))

    path = _text_field(lib.varez_fpart_path, lib.varez_fpart_set_path, "the path",
                      "The factory part's path (at most 511 bytes).")
    hint = _text_field(lib.varez_fpart_hint, lib.varez_fpart_set_hint, "the hint",
                      "Free text kept in memory; a mapping file does not carry it.")
    supports_alternate = _flag_field(
        lib.varez_fpart_supports_alternate, lib.varez_fpart_set_supports_alternate,
        "The support-alternate flag (a file's \"ALT:\" record); a written file does not "
        "carry it.")

    @property
    def parts(self) -> "LibraryParts":
        """Its library parts in the file's order (parts added come last)."""
        return LibraryParts(self)

    @property
    def selected(self) -> Optional["LibraryPart"]:
        """The first selected library part, or None."""
        with self._lock():
            return self._view(lib.varez_fpart_selected(self._live()))

    def find_part(self, name: str) -> Optional["LibraryPart"]:
        """The library part of that name, or None."""
        with self._lock():
            status, address = self._find_part(name)
            if status == Status.NOT_FOUND:
                return None
            self._fail(status)
            return self._view(address)

    def _find_part(self, name: str) -> Tuple[int, Optional[int]]:
        found = c_handle()
        status = lib.varez_fpart_find_libpart(
            self._live(), encode_value(name, "the library part name"), ctypes.byref(found))
        return status, found.value

    def select(self, part: Optional[str]) -> None:
        """Selects the library part `part` and deselects the others; None deselects all.

        Raises:
            NotFoundError: it has no library part of that name (nothing changes).
        """
        with self._lock():
            self._owner.select(self.name, part, self.cell)

    def add_part(self, name: str, path: str = "", generic_path: str = "", vendor: str = "",
                 series: str = "", subseries: str = "", user: bool = False,
                 obsolete: bool = False, selected: bool = False) -> "LibraryPart":
        """Adds a library part at the end of the list; no other part is deselected.

        A `subseries` of "" is none (a file holds "NoSeries"). A mapping file does not
        carry the series name.

        Raises:
            ExistsError: the list holds a library part of that name.
            TooLongError, BadValueError: a value the file cannot carry (nothing is added).
        """
        encoded = (encode_value(name, "the library part name"), encode_value(path, "the path"),
                   encode_value(subseries, "the subseries name"))
        later = [(field, value) for field, value in
                 (("generic_path", generic_path), ("vendor", vendor), ("series", series)) if value]
        for field, value in later:
            encode_value(value, f"the {field.replace('_', ' ')}")
        added = c_handle()
        with self._lock():
            handle = self._live()
            self._fail(lib.varez_fpart_add_libpart(handle, *encoded, int(bool(selected)),
                                                   int(bool(user)), int(bool(obsolete)),
                                                   ctypes.byref(added)))
            self._parts.changed()
            part = self._view(added.value)
            assert part is not None
            try:
                for field, value in later:
                    setattr(part, field, value)
            except BaseException:
                self.remove_part(name)
                raise
            return part

    def remove_part(self, name: str) -> None:
        """Takes the library part of that name out of the list.

        Raises:
            NotFoundError: there is none.
        """
        with self._lock():
            status, address = self._find_part(name)
            self._fail(status)
            self._fail(lib.varez_fpart_remove_libpart(
                self._live(), encode_value(name, "the library part name")))
            self._parts.changed()
            self._parts.end(address, f"the library part {name!r} was removed from its factory part")

    def __repr__(self) -> str:
        if self._address is None:
            return f"<varez.FactoryPart (gone: {self._ended})>"
        return f"<varez.FactoryPart {self.name!r} cell {self.cell!r}>"


class LibraryPart(_Record):
    """A library part of a factory part: its name, paths, vendor code, series and flags.

    Setting a field changes the record at once, as for :class:`FactoryPart`.
    Setting ``selected`` sets this part's flag alone; :meth:`FactoryPart.select`
    selects one part and deselects the others.
    """

    __slots__ = ("_factory_part",)

    def __init__(self, factory_part: FactoryPart, address: int) -> None:
        super().__init__(address)
        self._factory_part = factory_part

    def _document(self) -> Document:
        return self._factory_part._owner

    @property
    def factory_part(self) -> FactoryPart:
        """The factory part whose list holds this part."""
        return self._factory_part

    @property
    def name(self) -> str:
        """The library part's name; setting it renames the part in its list.

        Raises (on setting):
            ExistsError: another part of the list has that name.
        """
        with self._lock():
            return decode_value(lib.varez_libpart_name(self._live()))

    @name.setter
    def name(self, name: str) -> None:
        encoded = encode_value(name, "the library part name")
        with self._lock():
            self._fail(lib.varez_libpart_rename(self._live(), encoded))

    path = _text_field(lib.varez_libpart_path, lib.varez_libpart_set_path, "the path",
                      "The library part's path (at most 511 bytes).")
    generic_path = _text_field(lib.varez_libpart_generic_path, lib.varez_libpart_set_generic_path,
                              "the generic path", "The generic path (at most 511 bytes).")
    vendor = _text_field(lib.varez_libpart_vendor, lib.varez_libpart_set_vendor, "the vendor code",
                        "The vendor code.")
    series = _text_field(lib.varez_libpart_series, lib.varez_libpart_set_series, "the series name",
                        "The series name, kept in memory; a mapping file does not carry it.")
    subseries = _text_field(lib.varez_libpart_subseries, lib.varez_libpart_set_subseries,
                           "the subseries name", "The subseries name (\"\" for none).")
    selected = _flag_field(lib.varez_libpart_is_selected, lib.varez_libpart_set_selected,
                          "Whether the part is selected; setting it changes no other part.")
    user = _flag_field(lib.varez_libpart_is_user, lib.varez_libpart_set_user,
                      "The user flag.")
    obsolete = _flag_field(lib.varez_libpart_is_obsolete, lib.varez_libpart_set_obsolete,
                          "The obsolete flag.")

    def __repr__(self) -> str:
        if self._address is None:
            return f"<varez.LibraryPart (gone: {self._ended})>"
        return f"<varez.LibraryPart {self.name!r}{' selected' if self.selected else ''}>"


class LibraryParts(Sequence[LibraryPart]):
    """The library parts of a factory part, a live sequence in the file's order.

    ``parts[i]`` and iteration give :class:`LibraryPart` objects; ``name in parts``
    asks for a part of that name. Adding or removing a part while iterating
    stops the iteration with RuntimeError.
    """

    __slots__ = ("_factory_part",)

    def __init__(self, factory_part: FactoryPart) -> None:
        self._factory_part = factory_part

    def __len__(self) -> int:
        owner = self._factory_part
        with owner._lock():
            return int(lib.varez_libpart_count(owner._live()))

    @overload
    def __getitem__(self, index: int) -> LibraryPart: ...

    @overload
    def __getitem__(self, index: slice) -> Sequence[LibraryPart]: ...

    def __getitem__(self, index: Union[int, slice]) -> Union[LibraryPart, Sequence[LibraryPart]]:
        owner = self._factory_part
        with owner._lock():
            count = len(self)
            if isinstance(index, slice):
                return [self[i] for i in range(*index.indices(count))]
            position = index + count if index < 0 else index
            if not 0 <= position < count:
                raise IndexError("library part index out of range")
            part = owner._view(lib.varez_libpart_at(owner._live(), position))
            assert part is not None
            return part

    def __iter__(self) -> Iterator[LibraryPart]:
        owner = self._factory_part
        return owner._parts.walk(owner, owner._lock(),
                                 lambda index: lib.varez_libpart_at(owner._live(), index),
                                 "the factory part's library parts")

    def __contains__(self, item: object) -> bool:
        if isinstance(item, LibraryPart):
            return item._factory_part is self._factory_part and item._address is not None
        if isinstance(item, str):
            return self._factory_part.find_part(item) is not None
        return False

    def __repr__(self) -> str:
        return f"<varez.LibraryParts of {self._factory_part!r}: {[p.name for p in self]!r}>"
