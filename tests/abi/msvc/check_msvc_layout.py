#!/usr/bin/env python3
"""Checks the virtual-function tables of the exported classes as Microsoft's
compiler lays them out for 32-bit Windows, against expected_slots.txt.

Microsoft's compiler cannot run here, so clang stands in for it: it compiles
the public headers for i686-pc-windows-msvc, which follows Microsoft's C++
ABI, and prints the table of every class whose layout it computes
(-fdump-vtable-layouts; that needs code generation, so -S to a null output,
not -fsyntax-only). The standard headers are the stand-ins in std/, as
Microsoft's own are not installed.

Usage: check_msvc_layout.py CLANG INCLUDE_DIR [EXPECTED]
Exit status 0 when every class's table is exactly the expected one.
"""
import pathlib
import re
import subprocess
import sys
import tempfile

HERE = pathlib.Path(__file__).resolve().parent

HEADER = re.compile(r"^VFTable for (.+) \((\d+) entr(?:y|ies)\)\.$")
ENTRY = re.compile(r"^\s*(\d+) \| (.*)$")
# The qualified name of the function in an entry such as
# "QVS_Obj *QVS_Iterator::operator()() [pure]": the first name with a class
# in front that a parameter list follows.
FUNCTION = re.compile(r"([A-Za-z_]\w*(?:::[A-Za-z_]\w*)*::(?:operator\(\)|operator[^\s(]+|~?\w+))\(")


def read_expected(path):
    """{class: [function of slot 0, of slot 1, ...]}"""
    tables = {}
    current = None
    for number, line in enumerate(path.read_text().splitlines(), 1):
        if not line.strip() or line.startswith("#"):
            continue
        if not line.startswith(" "):
            current = line.strip()
            tables[current] = []
            continue
        slot, function = line.split()
        if current is None or int(slot) != len(tables[current]):
            sys.exit(f"{path}:{number}: slots must follow each other from 0 under a class")
        tables[current].append(function)
    return tables


def source_for(include_dir, classes):
    """A translation unit with every public header and, for each class, a
    virtual call (the deleting destructor) that makes the compiler lay its
    table out."""
    headers = sorted(p.relative_to(include_dir).as_posix()
                     for p in (include_dir / "varez").rglob("*.h"))
    lines = [f'#include "{header}"' for header in headers]
    lines += [f"void VarezLayoutProbe({name}* object) {{ delete object; }}" for name in classes]
    return "\n".join(lines) + "\n"


def dumped_tables(clang, include_dir, source):
    """{class: [(slot, entry text)]} for every table the compiler printed,
    keyed by the class whose table it is (the last of "'A' in 'B'")."""
    with tempfile.TemporaryDirectory(prefix="varez-msvc-layout-") as scratch:
        path = pathlib.Path(scratch) / "probe.cpp"
        path.write_text(source)
        command = [clang, "--target=i686-pc-windows-msvc", "-std=c++11", "-nostdinc",
                   "-isystem", str(HERE / "std"), "-I", str(include_dir), "-S", "-o",
                   "/dev/null" if sys.platform != "win32" else "NUL", "-Xclang",
                   "-fdump-vtable-layouts", str(path)]
        result = subprocess.run(command, capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit("the public headers do not compile for i686-pc-windows-msvc:\n" +
                 result.stderr + "\n" + " ".join(command))
    tables = {}
    current = None
    for line in result.stdout.splitlines():
        header = HEADER.match(line)
        if header:
            chain = re.findall(r"'([^']+)'", header.group(1))
            current = chain[-1]
            if current in tables:
                sys.exit(f"{current} has more than one table; the check expects single "
                         "inheritance")
            tables[current] = []
            continue
        if not line.strip():
            current = None
            continue
        entry = ENTRY.match(line)
        if current is not None and entry:
            tables[current].append((int(entry.group(1)), entry.group(2)))
    return tables


def slots_of(entries):
    """The functions of a dumped table in slot order, without the type
    information entry that precedes the table in memory."""
    functions = []
    for _, text in entries:
        if text.endswith(" RTTI"):
            continue
        found = FUNCTION.search(text)
        functions.append((found.group(1) if found else text, text))
    return functions


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    clang = sys.argv[1]
    include_dir = pathlib.Path(sys.argv[2]).resolve()
    expected = read_expected(pathlib.Path(sys.argv[3]) if len(sys.argv) == 4
                             else HERE / "expected_slots.txt")
    tables = dumped_tables(clang, include_dir, source_for(include_dir, expected))

    problems = []
    for name, functions in expected.items():
        if name not in tables:
            problems.append(f"{name}: the compiler laid out no table")
            continue
        actual = slots_of(tables[name])
        for slot in range(max(len(functions), len(actual))):
            want = functions[slot] if slot < len(functions) else "(nothing)"
            have, text = actual[slot] if slot < len(actual) else ("(nothing)", "")
            if want != have:
                problems.append(f"{name} slot {slot}: expected {want}, the table holds "
                                f"{text or have}")
            elif "::~" in want and "[scalar deleting]" not in text:
                problems.append(f"{name} slot {slot}: not the one scalar deleting destructor")
    for problem in problems:
        print(problem, file=sys.stderr)
    if problems:
        print("varez: the Microsoft layout of the exported classes differs from "
              "tests/abi/msvc/expected_slots.txt", file=sys.stderr)
        return 1
    print(f"msvc layout: {len(expected)} classes, "
          f"{sum(len(f) for f in expected.values())} slots as expected")
    return 0


if __name__ == "__main__":
    sys.exit(main())
