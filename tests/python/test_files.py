"""Mapping files: writing with and without a backup, plain and encrypted, the
failures of reading and writing, the edit block both ways, checking a file and
the quote check."""
import hashlib
import hmac
import os
import re
import shutil
import subprocess

import pytest

import varez
from conftest import BOARD_SNAPSHOT, EXAMPLE_KEY, EXAMPLE_KEY_NAME, ROOT, snapshot

HEADER = b"\x01\x00\x00\x00\x01\x00\x00\x00"
BAD = (b'Version: 3\n\nFPT: "A"\nFPH: ""\nBOGUS: x\nQVP: "B" "NoSeries" T F F\n\n'
       b'FPT: "C" "D"\n')


def test_write_counts_the_version_up_and_keeps_a_backup_when_asked(board, tmp_path):
    before = open(board, "rb").read()
    doc = varez.read(board)
    doc.select("DIODE_1", "DIODE_1_STD")
    result = doc.write(keep_backup=True)
    assert (result.path, result.version, result.encrypted) == (board, 8, False)
    assert re.fullmatch(re.escape(str(tmp_path / "board_")) + r"\d{8}_\d{6}(_\d+)?\.edm",
                        result.backup)
    assert open(result.backup, "rb").read() == before
    assert doc.last_write is result
    os.remove(result.backup)
    result = doc.write()
    assert (result.version, result.backup) == (9, None)
    assert sorted(os.listdir(tmp_path)) == ["board.map"]
    again = varez.read(board)
    assert again.version == 9 and again["DIODE_1"].selected.name == "DIODE_1_STD"


@pytest.mark.parametrize("make, reason", [
    (lambda d: None, "No such file or directory"),
    (lambda d: os.mkdir(d / "x.map"), "is a directory"),
])
def test_files_that_cannot_be_read_raise_file_errors(tmp_path, make, reason):
    path = tmp_path / "x.map"
    make(tmp_path)
    with pytest.raises(varez.FileError) as caught:
        varez.read(path)
    error = caught.value
    assert isinstance(error, OSError) and error.status == varez.Status.IO
    assert (error.path, error.filename) == (str(path), str(path))
    assert error.reason.startswith(reason) and str(error) == f"{path}: {error.reason}"
    with pytest.raises(varez.FileError):
        varez.check(path)


def test_a_failed_write_keeps_the_file_and_the_document(board, tmp_path):
    doc = varez.read(board)
    missing = tmp_path / "no" / "x.map"
    with pytest.raises(varez.FileError) as caught:
        doc.write(missing)
    assert caught.value.path == str(missing) and "No such file or directory" in caught.value.reason
    assert (doc.version, doc.path, doc.last_write) == (7, board, None)
    os.mkdir(tmp_path / "dir.map")
    with pytest.raises(varez.FileError, match="is a directory"):
        doc.write(tmp_path / "dir.map")
    assert os.listdir(tmp_path / "dir.map") == []
    assert snapshot(varez.read(board)) == BOARD_SNAPSHOT and doc.version == 7


def test_a_malformed_record_raises_a_format_error_with_its_line_and_kind(tmp_path):
    path = tmp_path / "bad.map"
    path.write_bytes(BAD)
    with pytest.raises(varez.FormatError) as caught:
        varez.read(path)
    error = caught.value
    assert (error.path, error.line, error.kind, error.status) == (
        str(path), 8, "wrong-value-count", varez.Status.NOT_MAPPING)
    assert str(error) == f'{path}:8: "FPT:" needs exactly one value'


def test_check_lists_every_problem_and_whether_the_file_reads(tmp_path, board):
    path = tmp_path / "bad.map"
    path.write_bytes(BAD)
    problems = varez.check(path)
    assert [(p.line, p.kind, p.ends_reading) for p in problems] == [
        (5, "unknown-tag", False), (8, "wrong-value-count", True)]
    assert problems[0] == varez.Diagnostic(
        str(path), 5, "unknown-tag", 'unknown tag "BOGUS:": the line is skipped', 0,
        f'{path}:5: unknown tag "BOGUS:": the line is skipped', False)
    assert str(problems[1]) == f'{path}:8: "FPT:" needs exactly one value'
    assert (problems.total, problems.readable) == (2, False)
    # Without the malformed record the file reads; the skipped line is counted.
    path.write_bytes(BAD.replace(b'FPT: "C" "D"\n', b'FPT:\x01 "C"\n\n'))
    problems = varez.check(path)
    assert [(p.line, p.kind, p.column) for p in problems] == [
        (5, "unknown-tag", 0), (8, "control-byte", 5), (8, "joined-tag", 0)]
    assert problems.readable and varez.read(path).read_problems == 3
    assert varez.check(board) == [] and varez.check(board).readable


def test_contains_quotes_looks_at_the_first_record(board, tmp_path):
    assert varez.contains_quotes(board) is True
    bare = tmp_path / "bare.map"
    bare.write_bytes(b"Version: 1\n\nFPT: A\nFPH: p\nQVP: B NoSeries T F F\n")
    assert varez.contains_quotes(bare) is False
    bare.write_bytes(b"Version: 1\n")
    with pytest.raises(varez.NotFoundError, match="holds no record"):
        varez.contains_quotes(bare)


def test_encrypted_files_round_trip_and_keep_their_form(board, example_keys, tmp_path):
    plain = open(board, "rb").read()
    doc = varez.read(board)
    result = doc.write(tmp_path / "enc.map", encrypt=True)
    assert result.encrypted and result.version == 8
    data = (tmp_path / "enc.map").read_bytes()
    assert data[:8] == HEADER and data[8:40] == bytes.fromhex(varez.key_id(EXAMPLE_KEY_NAME))
    enc = varez.read(tmp_path / "enc.map")
    assert snapshot(enc) == BOARD_SNAPSHOT and enc.version == 8
    assert varez.contains_quotes(tmp_path / "enc.map") and varez.check(tmp_path / "enc.map") == []
    # Written back without a form asked for: encrypted as it is.
    enc["DIODE_1"].select("DIODE_1_STD")
    result = enc.write()
    assert result.encrypted and (tmp_path / "enc.map").read_bytes()[:8] == HEADER
    assert varez.read(tmp_path / "enc.map")["DIODE_1"].selected.name == "DIODE_1_STD"
    # Plain stays plain, and plain may be asked for; the file read is where
    # a write goes by default.
    assert doc.path == board
    assert not doc.write().encrypted and open(board, "rb").read()[:8] != HEADER
    result = enc.write(encrypt=False)
    assert not result.encrypted and b"Version: 10\n" in (tmp_path / "enc.map").read_bytes()
    assert plain.startswith(b"Version: 7")


def test_openssl_decrypts_what_is_written_encrypted(board, tmp_path):
    openssl = shutil.which("openssl")
    if openssl is None:
        pytest.skip("the openssl command line is not installed")
    varez.add_key(EXAMPLE_KEY_NAME, EXAMPLE_KEY)
    doc = varez.read(board)
    doc.write(tmp_path / "plain.map", encrypt=False)
    doc.version = 7
    doc.write(tmp_path / "enc.map", encrypt=True)
    data = (tmp_path / "enc.map").read_bytes()
    decrypted = subprocess.run(
        [openssl, "enc", "-d", "-aes-128-cbc", "-K", EXAMPLE_KEY.hex(), "-iv", data[40:56].hex()],
        input=data[56:], stdout=subprocess.PIPE, check=True).stdout
    # The text, then its integrity record: HMAC-SHA-256 of the text under
    # SHA-256 of the 64-byte label and the key.
    plain = (tmp_path / "plain.map").read_bytes()
    label = b"VAREZ mapping file check record key v1".ljust(64, b"\0")
    check_key = hashlib.sha256(label + EXAMPLE_KEY).digest()
    record = b"CHK: " + hmac.new(check_key, plain, hashlib.sha256).hexdigest().encode() + b"\n"
    assert decrypted == plain + record


def test_integrity_tells_a_verified_file_an_older_one_and_a_changed_one(board, tmp_path):
    varez.add_key(EXAMPLE_KEY_NAME, EXAMPLE_KEY)
    assert varez.Document().integrity is varez.Integrity.NOT_ENCRYPTED
    assert varez.read(board).integrity is varez.Integrity.NOT_ENCRYPTED
    enc = tmp_path / "enc.map"
    varez.read(board).write(enc, encrypt=True)
    doc = varez.read(enc)
    assert doc.integrity is varez.Integrity.VERIFIED
    # An older writer's file (key "mapfile-test", the same bytes): no record.
    varez.add_key("mapfile-test", EXAMPLE_KEY)
    older = varez.read(ROOT / "tests" / "mapfile" / "data" / "older_writer.map")
    assert older.integrity is varez.Integrity.NO_RECORD and snapshot(older) == BOARD_SNAPSHOT
    # One bit inside the text: it still decrypts, and the record tells.
    data = bytearray(enc.read_bytes())
    data[60] ^= 1
    enc.write_bytes(bytes(data))
    with pytest.raises(varez.WrongKeyError, match="integrity check failed"):
        varez.read(enc)


def test_keys_missing_wrong_or_a_damaged_file_raise_their_errors(board, example_keys, tmp_path):
    enc = tmp_path / "enc.map"
    varez.read(board).write(enc, encrypt=True)
    data = enc.read_bytes()
    damaged = [data[:-1] + bytes([data[-1] ^ 1]), data[:60], b"\x01\x00\x00\x00\x01\x00\x00\x01"
               + data[8:]]
    for content in damaged:
        enc.write_bytes(content)
        with pytest.raises(varez.WrongKeyError) as caught:
            varez.read(enc)
        assert caught.value.path == str(enc) and str(caught.value).startswith(f"{enc}: ")
    enc.write_bytes(data)
    varez.clear_keys()
    with pytest.raises(varez.NoKeyError, match=str(enc)):
        varez.read(enc)
    with pytest.raises(varez.NoKeyError):
        varez.check(enc)
    doc = varez.read(board)
    with pytest.raises(varez.NoKeyError):
        doc.write(encrypt=True)
    assert doc.version == 7 and open(board, "rb").read()[:8] != HEADER
    # A key of the same name with other bytes.
    varez.add_key(EXAMPLE_KEY_NAME, bytes(16))
    with pytest.raises(varez.WrongKeyError):
        varez.read(enc)


def test_edit_writes_back_on_success_only(board):
    with varez.edit(board, keep_backup=True) as doc:
        doc.select("DIODE_1", "DIODE_1_STD")
        cap = doc["CAP_100N", "SMD0603"]
    assert doc.closed and doc.last_write.version == 8 and os.path.exists(doc.last_write.backup)
    with pytest.raises(varez.StaleRecordError):
        cap.name
    assert varez.read(board)["DIODE_1"].selected.name == "DIODE_1_STD"
    written = open(board, "rb").read()
    with pytest.raises(KeyError, match="stop"):
        with varez.edit(board) as doc:
            doc.remove("DIODE_1")
            raise KeyError("stop")
    assert doc.closed and doc.last_write is None
    assert open(board, "rb").read() == written
    with pytest.raises(varez.FileError):
        with varez.edit(board + ".missing"):
            pass
