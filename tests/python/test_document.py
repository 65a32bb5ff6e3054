"""The document and its records: reading, walking, lookup, selection, adding,
removing, every field, the fields' limits, text that is not ASCII, and views
of records that left their document."""
import threading

import pytest

import varez
from conftest import BOARD_SNAPSHOT, snapshot


def test_read_gives_every_record_in_the_files_order(board):
    doc = varez.read(board)
    assert (doc.version, len(doc), doc.path, doc.read_problems) == (7, 2, board, 0)
    assert snapshot(doc) == BOARD_SNAPSHOT
    assert doc["CAP_100N", "SMD0603"].selected.name == "CAP_100N_A"
    assert doc["DIODE_1"].selected is None


def test_a_new_document_is_empty_and_has_no_file(tmp_path):
    doc = varez.Document()
    assert (len(doc), doc.version, list(doc), doc.path) == (0, 0, [], None)
    with pytest.raises(ValueError, match="needs a path"):
        doc.write()
    result = doc.write(tmp_path / "new.map")
    assert result == varez.WriteResult(str(tmp_path / "new.map"), 1, False, None)
    assert (tmp_path / "new.map").read_bytes() == b"Version: 1\n\n"
    assert (doc.version, doc.path) == (1, None)


def test_lookup_is_by_name_and_cell_byte_for_byte(board):
    doc = varez.read(board)
    cap = doc.find("CAP_100N", "SMD0603")
    assert cap is not None and cap.name == "CAP_100N"
    assert doc.find("CAP_100N", "SMD0603") is cap and doc["CAP_100N", "SMD0603"] is cap
    for name, cell in [("CAP_100N", ""), ("cap_100n", "SMD0603"), ("CAP_100N ", "SMD0603")]:
        assert doc.find(name, cell) is None
        assert (name, cell) not in doc
        with pytest.raises(varez.NotFoundError) as caught:
            doc[name, cell]
        assert isinstance(caught.value, LookupError) and caught.value.status == varez.Status.NOT_FOUND
    assert "DIODE_1" in doc and ("CAP_100N", "SMD0603") in doc and 42 not in doc
    with pytest.raises(TypeError):
        doc["a", "b", "c"]
    assert cap.find_part("CAP_100N_B").user and cap.find_part("cap_100n_b") is None
    assert "CAP_100N_B" in cap.parts and cap.parts[1] in cap.parts and "X" not in cap.parts
    assert [p.name for p in cap.parts[::-1]] == ["CAP_100N_B", "CAP_100N_A"]
    assert cap.parts[-1] is cap.parts[1]
    with pytest.raises(IndexError):
        cap.parts[2]


def test_select_chooses_one_part_and_fails_on_unknown_names(board):
    doc = varez.read(board)
    cap = doc["CAP_100N", "SMD0603"]
    doc.select("CAP_100N", "CAP_100N_B", "SMD0603")
    assert [p.selected for p in cap.parts] == [False, True]
    for name, part, cell in [("CAP_100N", "NOPE", "SMD0603"), ("CAP_100N", "CAP_100N_A", ""),
                             ("NOPE", "X", "")]:
        with pytest.raises(varez.NotFoundError, match=f'"{name}"'):
            doc.select(name, part, cell)
        assert [p.selected for p in cap.parts] == [False, True]
    cap.select(None)
    assert cap.selected is None
    cap.select("CAP_100N_A")
    assert cap.selected is cap.parts[0]
    # Setting the flag changes that part alone.
    cap.parts[1].selected = True
    assert [p.selected for p in cap.parts] == [True, True]
    with pytest.raises(varez.NotFoundError):
        cap.select("CAP_100N_C")


def test_added_records_are_written_with_what_a_file_carries(tmp_path):
    doc = varez.Document()
    doc.version = 41
    fp = doc.add("R_10K", cell="SMD0402", path="fp/r.fp", hint="in memory only",
                 supports_alternate=True)
    assert (fp.name, fp.cell, fp.path, fp.hint, fp.supports_alternate) == (
        "R_10K", "SMD0402", "fp/r.fp", "in memory only", True)
    a = fp.add_part("R_10K_A", path="parts/a", generic_path="gen/a", vendor="V1",
                    series="S", subseries="E12", user=True, obsolete=True)
    fp.add_part("R_10K_B", selected=True)
    doc.add("EMPTY")
    assert [f.name for f in doc] == ["R_10K", "EMPTY"] and len(fp.parts) == 2
    assert (a.selected, a.user, a.obsolete, a.series) == (False, True, True, "S")
    with pytest.raises(varez.ExistsError) as caught:
        doc.add("R_10K", cell="SMD0402")
    assert isinstance(caught.value, ValueError) and len(doc) == 2
    with pytest.raises(varez.ExistsError):
        fp.add_part("R_10K_A")
    assert len(fp.parts) == 2

    doc.write(tmp_path / "r.map")
    again = varez.read(tmp_path / "r.map")
    # The file carries no hint, flag of alternates or series, and no factory
    # part without library parts; "" as subseries is written as "NoSeries".
    assert snapshot(again) == [
        (("R_10K", "SMD0402", "fp/r.fp", "", False),
         [("R_10K_A", "parts/a", "gen/a", "V1", "", "E12", False, True, True),
          ("R_10K_B", "", "", "", "", "NoSeries", True, False, False)])]
    assert again.version == 42


def test_remove_takes_records_out_and_fails_on_unknown_names(board):
    doc = varez.read(board)
    cap = doc["CAP_100N", "SMD0603"]
    with pytest.raises(varez.NotFoundError):
        doc.remove("CAP_100N")
    with pytest.raises(varez.NotFoundError):
        cap.remove_part("CAP_100N_C")
    assert len(doc) == 2 and len(cap.parts) == 2
    cap.remove_part("CAP_100N_A")
    assert [p.name for p in cap.parts] == ["CAP_100N_B"]
    doc.remove("DIODE_1")
    assert [f.name for f in doc] == ["CAP_100N"]
    doc.write()
    assert snapshot(varez.read(board)) == [(BOARD_SNAPSHOT[0][0], BOARD_SNAPSHOT[0][1][1:])]


# Every settable field: (record, field, value, what a written file gives back).
FIELDS = [
    ("factory", "name", "C_1U", "C_1U"),
    ("factory", "cell", "SMD0805", "SMD0805"),
    ("factory", "path", "fp/c.fp", "fp/c.fp"),
    ("factory", "hint", "note", ""),
    ("factory", "supports_alternate", True, False),
    ("library", "name", "CAP_100N_Z", "CAP_100N_Z"),
    ("library", "path", "p/z", "p/z"),
    ("library", "generic_path", "g/z", "g/z"),
    ("library", "vendor", "V9", "V9"),
    ("library", "series", "S9", ""),
    ("library", "subseries", "X5R", "X5R"),
    ("library", "selected", False, False),
    ("library", "user", True, True),
    ("library", "obsolete", True, True),
]


def record(doc, kind):
    cap = doc.find("CAP_100N", "SMD0603") or next(iter(doc))
    return cap if kind == "factory" else cap.parts[0]


@pytest.mark.parametrize("kind, field, value, written", FIELDS)
def test_every_field_is_set_in_place_and_written(board, kind, field, value, written):
    doc = varez.read(board)
    target = record(doc, kind)
    setattr(target, field, value)
    assert getattr(target, field) == value
    assert getattr(record(doc, kind), field) == value  # the same record, not a copy
    doc.write()
    assert getattr(record(varez.read(board), kind), field) == written


# The longest value of each field, in bytes of UTF-8.
LIMITS = [("factory", field, varez.NAME_MAX) for field in ("name", "cell", "hint")] + [
    ("factory", "path", varez.PATH_MAX)] + [
    ("library", field, varez.NAME_MAX) for field in ("name", "vendor", "series", "subseries")] + [
    ("library", field, varez.PATH_MAX) for field in ("path", "generic_path")]


@pytest.mark.parametrize("kind, field, limit", LIMITS)
def test_values_at_the_limit_are_kept_and_longer_ones_refused(board, kind, field, limit):
    doc = varez.read(board)
    target = record(doc, kind)
    before = getattr(target, field)
    # Two bytes a character: the limit counts bytes, not characters.
    for value in ["é" * (limit // 2) + "a" * (limit % 2), "a" * limit]:
        setattr(target, field, value)
        assert getattr(target, field) == value
    for value in ["é" * (limit // 2 + 1), "a" * (limit + 1)]:
        with pytest.raises(varez.TooLongError, match=str(limit)) as caught:
            setattr(target, field, value)
        assert isinstance(caught.value, ValueError)
        assert getattr(target, field) == "a" * limit
    setattr(target, field, before)


def test_values_a_file_cannot_carry_are_refused(board):
    doc = varez.read(board)
    cap = doc["CAP_100N", "SMD0603"]
    for value in ["a\nb", "a\rb", "a\x00b", "a\x7fb"]:
        with pytest.raises(varez.BadValueError) as caught:
            cap.path = value
        assert isinstance(caught.value, ValueError)
        with pytest.raises(varez.BadValueError):
            doc.add(value)
    cap.path = "a\tb"  # a tab is kept
    assert cap.path == "a\tb" and len(doc) == 2
    with pytest.raises(TypeError):
        cap.path = 42


def test_add_changes_nothing_when_a_value_is_refused(board):
    doc = varez.read(board)
    cap = doc["CAP_100N", "SMD0603"]
    for values in [{"generic_path": "g" * (varez.PATH_MAX + 1)}, {"vendor": "v" * 100},
                   {"series": "s\n"}, {"path": "p" * 512}, {"subseries": "s" * 100}]:
        with pytest.raises(ValueError):
            cap.add_part("NEW", **values)
        assert [p.name for p in cap.parts] == ["CAP_100N_A", "CAP_100N_B"]
    with pytest.raises(varez.TooLongError):
        doc.add("F", cell="c" * 100)
    assert len(doc) == 2
    with pytest.raises(ValueError):
        doc.version = 2 ** 32
    with pytest.raises(ValueError):
        doc.version = -1
    assert doc.version == 7


def test_text_that_is_not_ascii_is_kept_byte_for_byte(tmp_path):
    doc = varez.Document()
    fp = doc.add("Widerstand_Ω", cell="Zelle_µ", path="bibliothek/größe.fp")
    fp.add_part("Teil_日本", vendor="Ünïcode", selected=True)
    target = tmp_path / "ünï.map"
    doc.write(target)
    assert "FPT: \"Widerstand_Ω\"".encode() in target.read_bytes()
    again = varez.read(target)
    assert again.find("Widerstand_Ω", "Zelle_µ").selected.vendor == "Ünïcode"
    assert again.path == str(target)

    # Bytes that are not UTF-8 read as lone surrogates and are written back as
    # they were.
    latin1 = tmp_path / "latin1.map"
    latin1.write_bytes(b'Version: 1\n\nFPT: "Gr\xf6\xdfe"\nFPH: ""\nQVP: "B\xe4r" "NoSeries" T F F\n\n')
    doc = varez.read(latin1)
    name = next(iter(doc)).name
    assert name == "Gr\udcf6\udcdfe" and doc.find(name) is not None
    doc.write()
    assert b'FPT: "Gr\xf6\xdfe"' in latin1.read_bytes() and b'QVP: "B\xe4r"' in latin1.read_bytes()


def test_views_of_removed_records_raise_instead_of_reading_freed_memory(board):
    doc = varez.read(board)
    cap = doc["CAP_100N", "SMD0603"]
    a, b = cap.parts
    diode = doc["DIODE_1"]
    cap.remove_part("CAP_100N_A")
    with pytest.raises(varez.StaleRecordError, match="'CAP_100N_A' was removed"):
        a.name
    with pytest.raises(varez.StaleRecordError):
        a.selected = True
    assert b.name == "CAP_100N_B" and a not in cap.parts and "gone" in repr(a)
    doc.remove("CAP_100N", "SMD0603")
    for stale in (cap, b):
        with pytest.raises(varez.StaleRecordError, match="'CAP_100N' cell 'SMD0603' was removed"):
            stale.name
    with pytest.raises(varez.StaleRecordError):
        cap.add_part("X")
    with pytest.raises(varez.StaleRecordError):
        len(cap.parts)
    # A record added now may take the freed memory: the old view stays ended.
    added = [doc.add(f"NEW_{i}", "SMD0603") for i in range(20)]
    assert all(view is not cap for view in added)
    with pytest.raises(varez.StaleRecordError):
        cap.path
    assert diode.name == "DIODE_1"

    doc.close()
    assert doc.closed and "closed" in repr(doc)
    doc.close()
    for stale in (diode, added[0]):
        with pytest.raises(varez.StaleRecordError, match="document was closed"):
            stale.cell
    with pytest.raises(varez.StaleRecordError, match="closed"):
        len(doc)


def test_iterating_stops_when_parts_are_added_or_removed(board):
    doc = varez.read(board)
    with pytest.raises(RuntimeError, match="during the iteration"):
        for fp in doc:
            doc.add(fp.name + "_COPY")
    cap = doc["CAP_100N", "SMD0603"]
    with pytest.raises(RuntimeError, match="during the iteration"):
        for part in cap.parts:
            cap.remove_part(part.name)
    # Over a list of the parts taken first, any change is fine.
    for fp in list(doc):
        doc.remove(fp.name, fp.cell)
    assert len(doc) == 0


def test_a_document_as_a_context_manager_is_closed_after_the_block(board):
    with varez.read(board) as doc:
        cap = doc["CAP_100N", "SMD0603"]
    assert doc.closed
    with pytest.raises(varez.StaleRecordError):
        cap.name


def test_threads_may_share_a_document(board):
    doc = varez.read(board)
    cap = doc["CAP_100N", "SMD0603"]
    failures = []

    def work(number):
        try:
            for round in range(300):
                name = f"T{number}_{round}"
                part = cap.add_part(name, vendor=f"V{number}")
                assert part.vendor == f"V{number}" and cap.find_part(name) is part
                assert len([p for p in doc]) == 2
                cap.remove_part(name)
        except BaseException as error:  # reported by the test's thread
            failures.append(error)

    threads = [threading.Thread(target=work, args=(number,)) for number in range(4)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert failures == [] and [p.name for p in cap.parts] == ["CAP_100N_A", "CAP_100N_B"]
