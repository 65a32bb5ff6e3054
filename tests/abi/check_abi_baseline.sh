#!/bin/sh
# Compares the shared library's binary interface with the checked-in baseline
# of its architecture (tests/abi/baseline/), as libabigail sees it from the
# exported symbols and the debug information:
#  - a change to anything that was there (a symbol gone, a type, size,
#    member, virtual function or signature changed) fails;
#  - symbols only added pass, with a note to record them;
#  - the baseline's SONAME must be the library's: a new SOVERSION comes with
#    a new baseline, and a new baseline of an incompatible interface comes
#    with a new SOVERSION (check_abi_history.sh holds the commits to that).
# docs/binary-interface.md says what to do when it fails.
# Usage: check_abi_baseline.sh LIBVAREZ_SO BASELINE_ABI
set -u
library=$1
baseline=$2
here=$(cd "$(dirname "$0")" && pwd)
include=$here/../../include
suppressions=$here/baseline/std.suppr
update="tests/abi/update_abi_baseline.sh $(dirname "$library")"
compare() {
  abidiff "$@" --suppressions "$suppressions" --headers-dir2 "$include" "$baseline" "$library" 2>&1
}

if ! command -v abidiff >/dev/null 2>&1; then
  echo "abidiff is not installed (Debian: abigail-tools); skipped"
  exit 77
fi
if [ ! -f "$baseline" ]; then
  echo "FAIL: no baseline $baseline; record it from a build of this preset with:"
  echo "  $update"
  exit 1
fi

soname=$(readelf -d "$library" | sed -n 's/.*Library soname: \[\(.*\)\].*/\1/p')
recorded=$(sed -n "s/.*<abi-corpus[^>]* soname='\([^']*\)'.*/\1/p" "$baseline" | head -n 1)
if [ "$soname" != "$recorded" ]; then
  echo "FAIL: the library's SONAME is $soname, the baseline's $recorded: a new SOVERSION needs"
  echo "a new baseline, recorded from a build of this preset with:"
  echo "  $update"
  exit 1
fi

report=$(compare --no-added-syms)
status=$?
if [ $status -ne 0 ]; then
  echo "$report"
  if [ $((status & 3)) -ne 0 ]; then
    echo "FAIL: abidiff could not compare (status $status)"
  else
    echo "FAIL: the binary interface of $soname changed (abidiff status $status)."
    echo "Keep what hosts were built against, or make the change incompatible on purpose:"
    echo "raise the major version (SOVERSION) in CMakeLists.txt and, in the same commit,"
    echo "record the new interface with"
    echo "  $update"
  fi
  exit 1
fi

if ! added=$(compare); then
  echo "$added"
  echo "note: the interface of $soname grew; record it with"
  echo "  $update"
fi
echo "$soname: the binary interface of $(basename "$baseline") is kept"
exit 0
