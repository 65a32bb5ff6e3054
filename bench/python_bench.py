#!/usr/bin/env python3
"""What a Python script pays for the package varez on a big mapping file: the
time of reading, walking every field, looking every factory part up,
selecting in every one and writing the file, and the process's peak memory.

Usage (from the top of the clone, with a built library):
    VAREZ_LIBRARY=build/bench/libvarez.so.1 python3 bench/python_bench.py [--parts 200000]
        [--dir DIR] [--rounds 3]

It writes a generated file of PARTS factory parts with three library parts
each into DIR (a scratch folder by default; keep it on a real disk) and
prints the median of the rounds for each step, per factory part too, and the
peak resident memory beside the file's size.
"""
import argparse
import os
import pathlib
import resource
import statistics
import sys
import tempfile
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "python"))
import varez  # noqa: E402  (after the path is set)


def generate(path, parts):
    """A mapping file of `parts` factory parts, three library parts each, one selected."""
    with open(path, "w", encoding="utf-8", newline="\n") as out:
        out.write("Version: 1\n\n")
        for i in range(parts):
            out.write(f'FPT: "FP_{i:07d}"\nFPH: "C:\\lib\\fp\\fp{i % 97}.fp"\n'
                      f'ALT_CELL: "CELL_{i % 13}"\n')
            for j in range(3):
                out.write(f'QVP: "LP_{i:07d}_{j}" "SUB{j}" {"T" if j == 0 else "F"} F F\n'
                          f'QVP1: "C:\\lib\\gen\\g{i % 101}"\nVND: "V{j}"\n')
            out.write("\n")


def walk(doc):
    """Every field of every record, as a script that looks at all of them."""
    total = 0
    for fp in doc:
        total += len(fp.name) + len(fp.cell) + len(fp.path)
        for lp in fp.parts:
            total += len(lp.name) + len(lp.generic_path) + len(lp.vendor) + lp.selected
    return total


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--parts", type=int, default=200000)
    parser.add_argument("--dir", default=None)
    parser.add_argument("--rounds", type=int, default=3)
    options = parser.parse_args()
    folder = options.dir or tempfile.mkdtemp(prefix="varez-python-bench-")
    path = os.path.join(folder, "big.map")
    generate(path, options.parts)
    size = os.path.getsize(path)
    steps = {"read": [], "walk all fields": [], "find each": [], "select in each": [],
             "write": []}
    for _ in range(options.rounds):
        start = time.perf_counter()
        doc = varez.read(path)
        steps["read"].append(time.perf_counter() - start)
        start = time.perf_counter()
        walk(doc)
        steps["walk all fields"].append(time.perf_counter() - start)
        names = [(f"FP_{i:07d}", f"CELL_{i % 13}") for i in range(options.parts)]
        start = time.perf_counter()
        for name, cell in names:
            doc.find(name, cell)
        steps["find each"].append(time.perf_counter() - start)
        start = time.perf_counter()
        for i, (name, cell) in enumerate(names):
            doc.select(name, f"LP_{i:07d}_1", cell)
        steps["select in each"].append(time.perf_counter() - start)
        start = time.perf_counter()
        doc.write()
        steps["write"].append(time.perf_counter() - start)
        doc.close()
    peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss * 1024
    print(f"varez {varez.__version__} (library {varez.library_version}, {varez.library_path}), "
          f"Python {sys.version.split()[0]}")
    print(f"{options.parts} factory parts, {3 * options.parts} library parts, "
          f"file {size / 2**20:.1f} MiB; median of {options.rounds} rounds")
    for step, times in steps.items():
        median = statistics.median(times)
        print(f"  {step:16} {median:8.3f} s  {median / options.parts * 1e6:7.2f} us per factory part")
    print(f"  peak memory      {peak / 2**20:8.1f} MiB ({peak / size:.1f} x the file)")


if __name__ == "__main__":
    main()
