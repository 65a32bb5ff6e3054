#!/usr/bin/env python3
"""scripts/check_layout.py lets only the platform seam (and the export macro,
which hosts compile) name a system or use a compiler's builtins and
attributes."""
import importlib.util
import pathlib
import unittest

SCRIPT = pathlib.Path(__file__).resolve().parents[2] / "scripts" / "check_layout.py"
spec = importlib.util.spec_from_file_location("check_layout", SCRIPT)
check_layout = importlib.util.module_from_spec(spec)
spec.loader.exec_module(check_layout)

BUILTIN = "uses a compiler's builtin or attribute"
SYSTEM = "names a system or a compiler"

# (source, line, the start of what the check says of it; None: let through)
CASES = [
    ("mapfile/record_prefetch.cpp", "  __builtin_prefetch(address);", BUILTIN),
    ("mapfile/text_scan.h", '#define SCAN __attribute__((target("sse2")))', BUILTIN),
    ("files/atomic_replace.cpp", "[[gnu::cold]] void Report();", BUILTIN),
    ("streams/container.cpp", "[[ gnu::noinline ]] void Fail();", BUILTIN),
    ("tools/varez/os/posix/os.cpp", "  if (__builtin_expect(failed, 0)) return;", BUILTIN),
    ("mapfile/text_scan.h", "#if defined(__SSE2__) || defined(_M_X64)", SYSTEM),
    ("mapfile/text_scan.h", "#elif defined(__GNUC__) && defined(__i386__)", SYSTEM),
    ("records/hashes.cpp", "#ifdef _WIN32", SYSTEM),
    ("platform/memory.h", "  __builtin_prefetch(address);", None),
    ("platform/simd.h", '#define VAREZ_SSE2_FUNCTION __attribute__((target("sse2")))', None),
    ("platform/memory.h", "#define VAREZ_COLD [[gnu::cold, gnu::noinline]]", None),
    ("include/varez/export.h", '#define VAREZ_EXPORT __attribute__((visibility("default")))', None),
    ("tools/varez/os/windows/os.cpp", "#if defined(_WIN32)", None),
    ("mapfile/text_scan.h", "#if defined(VAREZ_HAS_SSE2)", None),
    ("mapfile/reader.cpp", "[[nodiscard]] bool Read();", None),
]


class PlatformWordsTest(unittest.TestCase):
    def test_cases(self):
        for name, line, expected in CASES:
            with self.subTest(name=name, line=line):
                problems = check_layout.platform_problems(name, line)
                if expected is None:
                    self.assertEqual(problems, [])
                else:
                    self.assertEqual(len(problems), 1, problems)
                    self.assertTrue(problems[0].startswith(expected), problems[0])


if __name__ == "__main__":
    unittest.main()
