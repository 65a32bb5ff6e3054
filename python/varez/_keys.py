"""The keys of encrypted mapping files.

The process has one key configuration, shared by every document: by default
the key file that the environment variable ``VAREZ_KEY_FILE`` names; or a key
file chosen with :func:`use_key_file`; or keys the script holds, added with
:func:`add_key`. The first key is the write key; every key is tried for
reading. Key bytes never appear in a message or in what these functions
return.
"""

from __future__ import annotations

import ctypes
from typing import List, NamedTuple, Optional, Union

from ._library import KEY_FN, guarded, lib
from ._text import PathLike, decode_path, decode_value, encode_path, encode_value, require_ok

#: The size of a key in bytes (AES-128).
KEY_SIZE = 16

# 64 hexadecimal digits and the terminator.
_KEY_ID_HEX_SIZE = 65


class KeyInfo(NamedTuple):
    """A configured key: its name and the identifier that files encrypted under it carry."""

    name: str
    key_id: str


def use_key_file(path: PathLike) -> None:
    """Takes the keys of the key file at `path` in place of any other source.

    Raises:
        FileError: the file cannot be read.
        KeyFileError: a malformed line or no key in it (the message names the line);
            no keys are configured afterwards.
    """
    raw = encode_path(path)
    require_ok(lib.varez_use_key_file(raw), path=decode_path(raw))


def add_key(name: str, key: Union[bytes, bytearray, memoryview]) -> None:
    """Adds a key the script holds: `name` (no white space) and its 16 bytes.

    The keys added since the last :func:`use_key_file` or :func:`clear_keys` are
    the configuration, in the order added (the first is the write key); they
    replace a key file.

    Raises:
        InvalidArgumentError: the key is not 16 bytes, or the name is not a key name.
        ExistsError: a key of that name was added already.
    """
    encoded = encode_value(name, "the key name")
    size = memoryview(key).nbytes
    copy = (ctypes.c_ubyte * size).from_buffer_copy(key)
    try:
        require_ok(lib.varez_add_key(encoded, copy, size))
    finally:
        ctypes.memset(copy, 0, ctypes.sizeof(copy))


def clear_keys() -> None:
    """Forgets the keys of :func:`use_key_file` and :func:`add_key`: the keys come from
    ``VAREZ_KEY_FILE`` again."""
    lib.varez_clear_keys()


def has_write_key() -> bool:
    """Whether an encrypted write can be made now (a write key is configured)."""
    return bool(lib.varez_has_write_key())


def key_id(name: str) -> str:
    """The key identifier (64 lower-case hexadecimal digits) that files encrypted under
    the key `name` carry. It depends on the name alone."""
    buffer = ctypes.create_string_buffer(_KEY_ID_HEX_SIZE)
    require_ok(lib.varez_key_id_hex(encode_value(name, "the key name"), buffer, len(buffer)))
    return buffer.value.decode("ascii")


def configured_keys() -> List[KeyInfo]:
    """The configured keys in order, the write key first: names and identifiers.

    Raises:
        KeyFileError: the key file in use cannot be used.
    """
    keys: List[KeyInfo] = []
    raised: List[BaseException] = []

    def collect(_context: Optional[int], name: Optional[bytes], identifier: Optional[bytes]) -> int:
        keys.append(KeyInfo(decode_value(name), decode_value(identifier)))
        return 0

    status = lib.varez_each_key(KEY_FN(guarded(collect, raised)), None)
    if raised:
        raise raised[0]
    require_ok(status)
    return keys
