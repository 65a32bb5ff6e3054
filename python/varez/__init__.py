"""VAREZ from Python: mapping files of factory parts and the library parts that may
stand for them, read, changed and written through the VAREZ library.

    import varez

    with varez.edit("board.map") as doc:          # written back when the block ends
        doc.select("DIODE_1", "DIODE_1_STD")
    for part in varez.read("board.map"):
        print(part.name, part.selected)

The package calls the library's C interface through ctypes: nothing to
compile, the same code for ``libvarez.so.1`` and ``varez.dll``. Where it finds
the library: ``VAREZ_LIBRARY``, beside the package, then the system's search
(``varez.library_path`` says which file was loaded).
"""

from ._check import CheckResult, Diagnostic, check, contains_quotes
from ._document import NAME_MAX, PATH_MAX, Document, Integrity, WriteResult, edit, read
from ._errors import (BadValueError, Error, ExistsError, FileError, FormatError,
                      InvalidArgumentError, KeyFileError, NoKeyError, NotFoundError,
                      OutOfMemoryError, StaleRecordError, Status, TooLongError, WrongKeyError)
from ._keys import (KEY_SIZE, KeyInfo, add_key, clear_keys, configured_keys, has_write_key,
                    key_id, use_key_file)
from ._library import c_abi_version, library_path, library_version
from ._records import FactoryPart, LibraryPart, LibraryParts

# Tracebacks and help() name the package's classes as the package offers them.
for _public in (CheckResult, Diagnostic, Document, FactoryPart, Integrity, LibraryPart,
                LibraryParts, WriteResult, KeyInfo, Status, Error, BadValueError, ExistsError, FileError,
                FormatError, InvalidArgumentError, KeyFileError, NoKeyError, NotFoundError,
                OutOfMemoryError, StaleRecordError, TooLongError, WrongKeyError):
    _public.__module__ = __name__
del _public

#: The version of this package; the library it loads may be newer.
__version__ = "1.0.0"

__all__ = [
    "BadValueError", "CheckResult", "Diagnostic", "Document", "Error", "ExistsError",
    "FactoryPart", "FileError", "FormatError", "Integrity", "InvalidArgumentError", "KEY_SIZE",
    "KeyFileError", "KeyInfo", "LibraryPart", "LibraryParts", "NAME_MAX", "NoKeyError",
    "NotFoundError", "OutOfMemoryError", "PATH_MAX", "StaleRecordError", "Status",
    "TooLongError", "WriteResult", "WrongKeyError", "add_key", "c_abi_version", "check",
    "clear_keys", "configured_keys", "contains_quotes", "edit", "has_write_key", "key_id",
    "library_path", "library_version", "read", "use_key_file",
]
