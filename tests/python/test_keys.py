"""The key configuration: a key file, keys a script holds, the environment's
key file, key identifiers, and the failures of each."""
import pytest

import varez
from conftest import EXAMPLE_KEY, EXAMPLE_KEY_NAME, EXAMPLE_KEYS

# The identifier of the name "abc" (docs/encrypted-container.md).
ABC_KEY_ID = "8655bf2067f09bb5317ab37f8a7a62b96e507e5bcd5eae39cac7e32b028dd81a"


def test_key_ids_depend_on_the_name_alone():
    assert varez.key_id("abc") == ABC_KEY_ID
    assert len({varez.key_id(name) for name in ("abc", "ABC", "abc ", "ab")}) == 4
    with pytest.raises(varez.BadValueError):
        varez.key_id("a\0b")


def test_a_key_file_gives_its_keys_in_order(tmp_path):
    assert varez.configured_keys() == [] and not varez.has_write_key()
    varez.use_key_file(EXAMPLE_KEYS)
    assert varez.configured_keys() == [(EXAMPLE_KEY_NAME, varez.key_id(EXAMPLE_KEY_NAME))]
    assert varez.has_write_key()
    keys = tmp_path / "two.keys"
    keys.write_text(f"# two\nsecond {'00' * 16}\nfirst  {'ff' * 16}\n")
    varez.use_key_file(keys)
    assert [key.name for key in varez.configured_keys()] == ["second", "first"]
    assert varez.configured_keys()[1].key_id == varez.key_id("first")


def test_key_files_that_cannot_be_used_leave_no_keys(tmp_path):
    varez.use_key_file(EXAMPLE_KEYS)
    with pytest.raises(varez.FileError) as caught:
        varez.use_key_file(tmp_path / "missing.keys")
    assert caught.value.path == str(tmp_path / "missing.keys")
    assert not varez.has_write_key()
    with pytest.raises(varez.KeyFileError, match="missing.keys"):
        varez.configured_keys()
    bad = tmp_path / "bad.keys"
    bad.write_text(f"good {'00' * 16}\nbad 0011\n")
    with pytest.raises(varez.KeyFileError, match=":2:") as caught:
        varez.use_key_file(bad)
    assert "0011" not in str(caught.value).split(":2:")[0]
    assert not varez.has_write_key()


def test_keys_a_script_holds_replace_a_key_file_and_never_show(board, tmp_path):
    varez.use_key_file(EXAMPLE_KEYS)
    varez.add_key("mine", bytearray(b"k" * 16))
    varez.add_key(EXAMPLE_KEY_NAME, memoryview(EXAMPLE_KEY))
    assert [key.name for key in varez.configured_keys()] == ["mine", EXAMPLE_KEY_NAME]
    for name, key, error in [("mine", b"x" * 16, varez.ExistsError),
                             ("short", b"x" * 15, varez.InvalidArgumentError),
                             ("long", b"x" * 17, varez.InvalidArgumentError),
                             ("white space", b"x" * 16, ValueError)]:
        with pytest.raises(error) as caught:
            varez.add_key(name, key)
        assert isinstance(caught.value, ValueError) and "xxxx" not in str(caught.value)
    with pytest.raises(TypeError):
        varez.add_key("text", "k" * 16)
    assert len(varez.configured_keys()) == 2
    # "mine" is the write key; the example key still reads.
    varez.read(board).write(tmp_path / "enc.map", encrypt=True)
    assert (tmp_path / "enc.map").read_bytes()[8:40] == bytes.fromhex(varez.key_id("mine"))
    assert len(varez.read(tmp_path / "enc.map")) == 2
    varez.clear_keys()
    with pytest.raises(varez.NoKeyError):
        varez.read(tmp_path / "enc.map")


def test_without_a_choice_the_keys_come_from_varez_key_file(monkeypatch, tmp_path):
    monkeypatch.setenv("VAREZ_KEY_FILE", str(EXAMPLE_KEYS))
    assert [key.name for key in varez.configured_keys()] == [EXAMPLE_KEY_NAME]
    varez.add_key("mine", bytes(16))
    assert [key.name for key in varez.configured_keys()] == ["mine"]
    varez.clear_keys()
    assert [key.name for key in varez.configured_keys()] == [EXAMPLE_KEY_NAME]
    bad = tmp_path / "bad.keys"
    bad.write_text("nonsense\n")
    monkeypatch.setenv("VAREZ_KEY_FILE", str(bad))
    with pytest.raises(varez.KeyFileError, match="bad.keys"):
        varez.configured_keys()
