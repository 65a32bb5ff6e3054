#!/usr/bin/env bash
# Builds VAREZ three ways and runs the whole test suite in each:
#   ci        warnings as errors; the benchmarks are compiled too (not run)
#   sanitize  address and undefined-behaviour sanitizers, Debug
#   m32       32-bit (-m32), as the library ships for a 32-bit platform
# Installs whatever system packages are missing first. Exits non-zero when any
# build or test fails; every build is attempted either way.
set -uo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh

varez_ensure_packages "${VAREZ_TEST_PACKAGES[@]}" || exit 1

jobs=$(nproc)
failed=()
summary=()

# run_build PRESET [extra cmake arguments...]
run_build() {
  local preset=$1
  shift
  local dir="build/$preset" log
  echo "=== $preset: configure and build"
  if ! cmake --preset "$preset" "$@" >"build/$preset.configure.log" 2>&1; then
    cat "build/$preset.configure.log"
    failed+=("$preset (configure)")
    return
  fi
  if ! cmake --build "$dir" -j "$jobs"; then
    failed+=("$preset (build)")
    return
  fi
  echo "=== $preset: test"
  log="build/$preset.ctest.log"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 600 2>&1 | tee "$log"
  local status=${PIPESTATUS[0]}
  summary+=("$preset: $(grep -E 'tests passed|No tests were found' "$log" | tail -n 1)")
  if [ "$status" -ne 0 ]; then
    failed+=("$preset (tests)")
  fi
}

mkdir -p build
run_build ci -DVAREZ_BUILD_BENCH=ON
run_build sanitize
run_build m32

echo "=== summary"
for line in "${summary[@]}"; do
  echo "$line"
done
if [ "${#failed[@]}" -ne 0 ]; then
  echo "FAILED: ${failed[*]}"
  exit 1
fi
echo "all builds and tests passed"
