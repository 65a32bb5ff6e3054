#!/usr/bin/env bash
# Builds VAREZ five ways and runs the whole test suite in each:
#   ci        warnings as errors; the benchmarks are compiled too (not run)
#   sanitize  address and undefined-behaviour sanitizers, Debug
#   m32       32-bit (-m32), as the library ships for a 32-bit platform
#   windows-i686  the product itself: varez.dll and varez.exe cross-built
#             with mingw-w64, the tests run under wine
#   tsan      thread sanitizer
# and, where clang++ is installed, the library, the tool and the examples
# compiled with clang++ as well (warnings as errors; the tests are not built
# there, to keep the whole run short), and every fuzz target run for 30 s
# under libFuzzer (scripts/fuzz.sh).
# Installs whatever system packages are missing first. Exits non-zero when any
# build or test fails; every build is attempted either way.
#
# The build trees stay for the next run to build on (about 9 GB in all).
# With VAREZ_DISCARD_BUILDS=1 (as CI runs it) each one is removed once its
# tests have run, its logs kept, so that the run needs the disk of one build
# at a time.
set -uo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh

varez_ensure_packages "${VAREZ_TEST_PACKAGES[@]}" || exit 1

jobs=$(nproc)
failed=()
summary=()

# run_build NAME [cmake configure arguments...]
# Configures build/NAME, builds it and runs its tests. The test log is shown
# whole only when a test failed; otherwise its summary.
run_build() {
  local name=$1
  shift
  local dir="build/$name"
  echo "=== $name: configure and build"
  if ! cmake "$@" >"build/$name.configure.log" 2>&1; then
    cat "build/$name.configure.log"
    failed+=("$name (configure)")
    return
  fi
  if ! cmake --build "$dir" -j "$jobs"; then
    failed+=("$name (build)")
    return
  fi
  if [ ! -f "$dir/CTestTestfile.cmake" ]; then
    summary+=("$name: built (no tests in this build)")
    discard_build "$dir"
    return
  fi
  echo "=== $name: test"
  local log="build/$name.ctest.log" status=0
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 600 >"$log" 2>&1 || status=$?
  # Under wine (rerun_crashes set), a process very rarely crashes on its way
  # out after its test has finished. Tests that only crashed (no assertion
  # failed) run once more; the summary names them.
  if [ "$status" -ne 0 ] && [ -n "${rerun_crashes:-}" ] &&
     ! grep -qE '^\s*[0-9]+ - .*\((Failed|Timeout)\)$' "$log"; then
    local crashed
    crashed=$(grep -E '^\s*[0-9]+ - .*\((SEGFAULT|Exception|Child aborted|ILLEGAL|BUS)' "$log" |
              sed -E 's/^\s*[0-9]+ - //')
    if ctest --test-dir "$dir" --rerun-failed --output-on-failure --timeout 600 \
         >"build/$name.rerun.log" 2>&1; then
      status=0
      summary+=("$name: crashed under wine and passed when run again: $(echo $crashed)")
    else
      cat "build/$name.rerun.log"
    fi
  fi
  if [ "$status" -ne 0 ]; then
    cat "$log"
    failed+=("$name (tests)")
  else
    grep -E 'tests passed|Total Test time' "$log"
  fi
  summary+=("$name: $(grep -E 'tests passed|tests failed|No tests were found' "$log" | tail -n 1)")
  discard_build "$dir"
}

# discard_build DIR: removes DIR when VAREZ_DISCARD_BUILDS=1.
discard_build() {
  if [ "${VAREZ_DISCARD_BUILDS:-0}" = 1 ]; then rm -rf "$1"; fi
}

# check NAME COMMAND...: a check of the tree itself, before any build.
check() {
  local name=$1
  shift
  echo "=== $name"
  if "$@"; then summary+=("$name: passed"); else failed+=("$name"); fi
}

# run_windows: the windows-i686 build, its tests under wine. The wine prefix
# lies in build/wine and is made once. A wine server kept running for the
# whole stage (started with its output detached, or ctest would wait on the
# pipe it inherits) saves about two seconds per test; WINEDEBUG keeps wine
# quiet but for DLLs that cannot be loaded. Wine names the files of Windows
# programs in the locale's character set: under a locale without UTF-8 (none
# set at all, as on a fresh machine) it cannot make a file of a non-ASCII name,
# so the stage runs under C.UTF-8, which every Debian system has.
run_windows() {
  if ! command -v wine >/dev/null 2>&1; then
    failed+=("windows-i686 (wine is not installed)")
    return
  fi
  local saved_lc_all=${LC_ALL-}
  export LC_ALL=C.UTF-8
  export WINEPREFIX="$PWD/build/wine" WINEARCH=win32 WINEDEBUG=-all,err+module
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "=== windows-i686: making the wine prefix"
    wineboot -i </dev/null >/dev/null 2>&1
  fi
  wineserver -p </dev/null >/dev/null 2>&1
  wine cmd /c exit </dev/null >/dev/null 2>&1
  rerun_crashes=1 run_build windows-i686 --preset windows-i686
  wineserver -k </dev/null >/dev/null 2>&1 || true
  unset WINEPREFIX WINEARCH WINEDEBUG
  if [ -n "$saved_lc_all" ]; then export LC_ALL=$saved_lc_all; else unset LC_ALL; fi
}

mkdir -p build
check layout python3 scripts/check_layout.py
check format bash scripts/check_format.sh
check abi-history sh tests/abi/check_abi_history.sh
run_build ci --preset ci -DVAREZ_BUILD_BENCH=ON
run_build sanitize --preset sanitize
run_build m32 --preset m32
run_windows
run_build tsan --preset tsan
if command -v clang++ >/dev/null 2>&1; then
  run_build clang -S . -B build/clang -DCMAKE_CXX_COMPILER=clang++ -DVAREZ_WERROR=ON \
    -DVAREZ_BUILD_TESTS=OFF
  # Every fuzz target for 30 s.
  check fuzz bash scripts/fuzz.sh 30
else
  echo "=== clang: clang++ is not installed; skipped"
fi

echo "=== summary"
for line in "${summary[@]}"; do
  echo "$line"
done
if [ "${#failed[@]}" -ne 0 ]; then
  echo "FAILED: ${failed[*]}"
  exit 1
fi
echo "all builds and tests passed"
