#!/bin/sh
# Proves that the baseline check holds the C interface: against copies of
# the recorded baseline in which one C function is gone (renamed) and one
# has another return type, check_abi_baseline.sh must fail and name the
# function, as it would for a library that lost or changed it.
# Usage: check_abi_baseline_catches.sh LIBVAREZ_SO BASELINE_ABI
set -u
library=$1
baseline=$2
here=$(cd "$(dirname "$0")" && pwd)
failed=0
fail() { echo "FAIL: $*"; failed=1; }

if ! command -v abidiff >/dev/null 2>&1; then
  echo "abidiff is not installed (Debian: abigail-tools); skipped"
  exit 77
fi
scratch=$(mktemp -d "${TMPDIR:-/tmp}/varez-abi-catches-XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT

# expect_failure NAME FUNCTION: the check of the doctored NAME.abi fails and
# names FUNCTION.
expect_failure() {
  if cmp -s "$baseline" "$scratch/$1.abi"; then
    fail "$1: the baseline has no $2 to doctor"
    return
  fi
  if report=$(sh "$here/check_abi_baseline.sh" "$library" "$scratch/$1.abi"); then
    echo "$report"
    fail "$1: the check passed a library that does not match the baseline"
  elif ! echo "$report" | grep -q "$2"; then
    echo "$report"
    fail "$1: the check failed without naming $2"
  fi
}

# A C function that the library no longer has.
sed "s/'varez_fpart_count'/'varez_fpart_gone'/g" "$baseline" > "$scratch/gone.abi"
expect_failure gone varez_fpart_gone

# A C function whose return type was int (that of varez_libpart_is_selected)
# and is now size_t.
int=$(sed -n "/<function-decl name='varez_libpart_is_selected'/,/<\/function-decl>/ s/.*<return type-id='\([^']*\)'.*/\1/p" "$baseline")
sed "/<function-decl name='varez_fpart_count'/,/<\/function-decl>/ s/<return type-id='[^']*'/<return type-id='$int'/" \
  "$baseline" > "$scratch/retyped.abi"
expect_failure retyped varez_fpart_count

[ $failed -eq 0 ] &&
  echo "the baseline check fails for a C function removed and for one retyped"
exit $failed
