#!/usr/bin/env python3
"""Fails when a source includes a folder its own folder may not include.

The rules are those of docs/architecture.md: data flows one way, from the
platform through the file layer and the streams to the mapping file code,
the records and the document; the tool and the examples see only the public
headers. Usage: scripts/check_layout.py (from anywhere in the repository).
"""
import pathlib
import re
import subprocess
import sys

# Folder -> the folders its sources may include (besides their own and the
# standard library). "varez" is the public headers under include/varez/;
# "base" the primitives that every part of the library shares.
ALLOWED = {
    "include/varez": {"varez"},
    "base": {"base"},
    "platform": {"platform", "base"},
    "outside/collections": {"varez", "outside/collections", "base"},
    "outside/rirarav": {"varez", "outside/rirarav", "files", "streams", "platform", "base"},
    "records": {"varez", "records", "base"},
    "document": {"varez", "document", "records", "base"},
    "streams": {"varez", "streams", "platform", "base"},
    "files": {"varez", "files", "streams", "platform", "base"},
    "mapfile": {"varez", "mapfile", "files", "streams", "platform", "base"},
    "capi": {"varez", "capi", "base"},
    "tools": {"varez"},
    "examples": {"varez"},
    "packaging": {"packaging"},
}
# Single headers a folder may include beyond its folders: the file layer
# reads the text format's tags to tell decrypted mapping text from noise, and
# the streams write and find the integrity record, a line of the text.
ALLOWED_HEADERS = {
    "files": {"mapfile/format.h"},
    "streams": {"mapfile/format.h"},
    # The infrastructure stand-in's tokenizer follows the format's token rules.
    "outside/rirarav": {"mapfile/token_scan.h"},
    # The reader fills the fields of records it made itself, the writer reads
    # them in place.
    "mapfile": {"records/record_fields.h"},
    # The C interface hands out the records' own name, cell name and path
    # fields, which no getter of the classes points to.
    "capi": {"records/record_fields.h"},
}
# The tool's own folders (tools/varez/FOLDER/, "" for main.cpp) -> the tool
# folders their sources may include, besides their own and the public
# headers: the commands stand on the tool's small libraries and never the
# other way round, and the command line knows no command but through the
# table it is given.
TOOL = "tools/varez/"
TOOL_ALLOWED = {
    "os": set(),
    "console": {"os"},
    "io": {"console", "os"},
    "mapping": {"io", "console", "os"},
    "cli": {"io", "console", "os"},
    "commands": {"cli", "mapping", "io", "console", "os"},
    "": {"cli", "commands", "console", "os"},
}
# Folders whose sources are no part of the product and may reach anything.
UNCHECKED = ("tests/", "bench/", "fuzz/")

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
# A preprocessor test of the system being built for. Only the platform seam
# names a system; the export macro must (it is compiled by hosts), and the
# tool keeps its own few system calls in its os/ folder.
SYSTEM_TEST = re.compile(
    r"^\s*#\s*(if|ifdef|ifndef|elif)\b.*\b(_WIN32|_WIN64|__MINGW32__|__MINGW64__|_MSC_VER|"
    r"__CYGWIN__|__linux__|__APPLE__|__unix__|__GNUC__|__clang__|__i386__|__x86_64__|"
    r"_M_IX86|_M_IX86_FP|_M_X64|__SSE2__)\b")
NAMES_A_SYSTEM = ("platform/", "tools/varez/os/", "include/varez/export.h")
# What one compiler family alone understands: its builtins and attributes.
# The platform seam gives the library what it needs of them in portable
# names (platform/memory.h, platform/simd.h); the export macro is compiled by
# hosts and must name the attribute itself.
COMPILER_SPECIFIC = re.compile(r"__builtin_|__attribute__|\[\[\s*gnu::")
USES_A_COMPILER = ("platform/", "include/varez/export.h")


def folder_of(path):
    for folder in sorted(ALLOWED, key=len, reverse=True):
        if path == folder or path.startswith(folder + "/"):
            return folder
    return None


def target_of(included):
    """The folder an include names, in the terms of ALLOWED."""
    if included.startswith("varez/"):
        return "varez"
    for folder in sorted(ALLOWED, key=len, reverse=True):
        if included.startswith(folder + "/"):
            return folder
    return None  # a header beside the source (same folder)


def tool_folder_of(path):
    """The tool folder of a source under tools/varez/, in the terms of TOOL_ALLOWED."""
    parts = path[len(TOOL):].split("/")
    return parts[0] if len(parts) > 1 else ""


def tool_problem(name, included):
    """Why a source of the tool may not include `included`, or None."""
    if not name.startswith(TOOL) or "/" not in included:
        return None
    own = tool_folder_of(name)
    target = included.split("/")[0]
    if target not in TOOL_ALLOWED or target == own or target in TOOL_ALLOWED[own]:
        return None
    return f"{TOOL}{own + '/' if own else ''} may not include {included}"


def platform_problems(name, line):
    """What a line of the source `name` says of a system or a compiler that
    only the platform seam may say."""
    problems = []
    if SYSTEM_TEST.match(line) and not name.startswith(NAMES_A_SYSTEM):
        problems.append(f"names a system or a compiler outside platform/: {line.strip()}")
    if COMPILER_SPECIFIC.search(line) and not name.startswith(USES_A_COMPILER):
        problems.append(f"uses a compiler's builtin or attribute outside platform/: {line.strip()}")
    return problems


def main():
    root = pathlib.Path(
        subprocess.check_output(["git", "rev-parse", "--show-toplevel"], text=True).strip())
    files = subprocess.check_output(["git", "ls-files", "*.cpp", "*.h", "*.hpp"], cwd=root,
                                    text=True).split()
    problems = []
    checked = 0
    for name in files:
        if name.startswith(UNCHECKED):
            continue
        folder = folder_of(name)
        if folder is None:
            problems.append(f"{name}: lies in no folder of docs/architecture.md")
            continue
        checked += 1
        own = "varez" if folder == "include/varez" else folder
        for number, line in enumerate((root / name).read_text().splitlines(), 1):
            problems.extend(f"{name}:{number}: {problem}" for problem in platform_problems(name, line))
            match = INCLUDE.match(line)
            if not match:
                continue
            target = target_of(match.group(1))
            if target is None:
                problem = tool_problem(name, match.group(1))
                if problem:
                    problems.append(f"{name}:{number}: {problem}")
                continue
            if target == own or target in ALLOWED[folder]:
                continue
            if match.group(1) in ALLOWED_HEADERS.get(folder, ()):
                continue
            problems.append(f"{name}:{number}: {folder}/ may not include {match.group(1)}")
    for problem in problems:
        print(problem, file=sys.stderr)
    if problems:
        print("varez: the layout of docs/architecture.md is broken", file=sys.stderr)
        return 1
    print(f"layout: {checked} sources include only what their folders may, "
          "and only the platform names a system or a compiler's builtins")
    return 0


if __name__ == "__main__":
    sys.exit(main())
