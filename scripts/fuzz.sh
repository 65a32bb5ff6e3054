#!/usr/bin/env bash
# Runs the fuzz targets under libFuzzer (clang, address and undefined-behaviour
# sanitizers, every sanitizer report fatal).
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]
#
# Each target runs for SECONDS (default 30) from a copy of its corpus
# (fuzz/corpus/TARGET) with its dictionary, so the checked-in corpus is never
# changed by a run. Any crash, broken property, leak, timeout or
# out-of-memory fails the run; the input is kept in build/fuzz/artifacts/.
# The executions of each target are printed at the end, for docs/reliability.md.
#
# A long campaign by hand: scripts/fuzz.sh 3600 (one hour per target), with
# VAREZ_FUZZ_JOBS=N to run N processes per target, and VAREZ_FUZZ_MERGE=1 to
# merge the new inputs that reach new code back into fuzz/corpus/ at the end.
#
# VAREZ_FUZZ_EXPECTED_FAILURES names targets with a known fault whose fix has
# not landed (their finding is kept in fuzz/findings/); a crash of one of them
# is reported and does not fail the run.
set -uo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-30}
shift || true
all_targets=(mapping_text mapping_file container key_file text_helpers round_trip json_import)
targets=("$@")
[ "${#targets[@]}" -eq 0 ] && targets=("${all_targets[@]}")
jobs=${VAREZ_FUZZ_JOBS:-1}
expected=" ${VAREZ_FUZZ_EXPECTED_FAILURES:-} "

if ! command -v clang++ >/dev/null 2>&1; then
  echo "varez: the fuzz targets need clang++; skipped" >&2
  exit 0
fi

echo "=== fuzz: build (preset fuzz)"
if ! cmake --preset fuzz >build/fuzz.configure.log 2>&1; then
  cat build/fuzz.configure.log
  exit 1
fi
cmake --build build/fuzz -j "$(nproc)" || exit 1

work=build/fuzz/work
artifacts=build/fuzz/artifacts
mkdir -p "$artifacts"
failed=()
figures=()
for target in "${targets[@]}"; do
  binary=build/fuzz/fuzz/${target}_fuzzer
  if [ ! -x "$binary" ]; then
    echo "varez: no fuzz target $target" >&2
    failed+=("$target (missing)")
    continue
  fi
  rm -rf "${work:?}/$target"
  mkdir -p "$work/$target"
  cp fuzz/corpus/"$target"/* "$work/$target"/ 2>/dev/null || true
  # The worked example is kept once, in examples/.
  [ "$target" = mapping_text ] && cp examples/board.map "$work/$target"/worked_example.map
  # The mapping file targets share the format's dictionary.
  case "$target" in
    mapping_file | round_trip) dict=(-dict=fuzz/mapping_text.dict) ;;
    *) dict=(-dict=fuzz/"$target".dict) ;;
  esac
  log=build/fuzz/$target.log
  echo "=== fuzz: $target for ${seconds}s"
  status=0
  if [ "$jobs" -gt 1 ]; then
    "$binary" "${dict[@]}" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$artifacts/$target-" \
      -jobs="$jobs" -workers="$jobs" "$work/$target" >"$log" 2>&1 || status=$?
    cat fuzz-*.log >>"$log" 2>/dev/null
    rm -f fuzz-*.log
  else
    "$binary" "${dict[@]}" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$artifacts/$target-" \
      "$work/$target" >"$log" 2>&1 || status=$?
  fi
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | awk '{s += $2} END {print s + 0}')
  figures+=("$target: $runs executions in ${seconds}s")
  if [ "$status" -ne 0 ]; then
    if [[ "$expected" == *" $target "* ]]; then
      echo "expected failure of $target (a known fault; its fix has not landed):"
      grep -E 'property broken|ERROR:' -A3 "$log" | head -n 8
    else
      grep -E 'property broken|ERROR:|SUMMARY' -B2 -A12 "$log" | head -n 60
      failed+=("$target")
    fi
  elif [[ "$expected" == *" $target "* ]]; then
    echo "note: $target is marked as failing but found nothing in ${seconds}s"
  fi
  if [ "${VAREZ_FUZZ_MERGE:-0}" = 1 ] && [ "$status" -eq 0 ]; then
    "$binary" -merge=1 fuzz/corpus/"$target" "$work/$target" >>"$log" 2>&1
  fi
done

echo "=== fuzz: executions"
printf '%s\n' "${figures[@]}"
if [ "${#failed[@]}" -ne 0 ]; then
  echo "FAILED: ${failed[*]} (inputs in $artifacts/)"
  exit 1
fi
