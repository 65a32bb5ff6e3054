#!/bin/sh
# Holds every commit that changed a baseline of the binary interface
# (tests/abi/baseline/*.abi) to the rule of docs/binary-interface.md: a
# baseline whose interface changed otherwise than by additions comes with a
# new SONAME. Compares each such commit's baseline with its parent's.
# Usage: tests/abi/check_abi_history.sh (from anywhere in the repository)
set -u
cd "$(git rev-parse --show-toplevel)" || exit 1
if ! command -v abidiff >/dev/null 2>&1; then
  echo "abi history: abidiff is not installed (Debian: abigail-tools); skipped"
  exit 0
fi
scratch=$(mktemp -d "${TMPDIR:-/tmp}/varez-abi-history-XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT
soname_of() { sed -n "s/.*<abi-corpus[^>]* soname='\([^']*\)'.*/\1/p" "$1" | head -n 1; }

failed=0
checked=0
for commit in $(git log --format=%H -- 'tests/abi/baseline/*.abi'); do
  for path in $(git diff-tree --no-commit-id --name-only -r "$commit" -- 'tests/abi/baseline/*.abi'); do
    git cat-file -e "$commit:$path" 2>/dev/null || continue  # removed
    git cat-file -e "$commit^:$path" 2>/dev/null || continue  # the first of its kind
    git show "$commit^:$path" > "$scratch/old.abi"
    git show "$commit:$path" > "$scratch/new.abi"
    checked=$((checked + 1))
    abidiff --no-added-syms --suppressions tests/abi/baseline/std.suppr \
      "$scratch/old.abi" "$scratch/new.abi" > "$scratch/report" 2>&1
    status=$?
    [ $status -eq 0 ] && continue
    if [ $((status & 3)) -ne 0 ]; then
      echo "FAIL: $(git log -1 --format='%h %s' "$commit"): abidiff cannot compare $path"
      failed=1
    elif [ "$(soname_of "$scratch/old.abi")" = "$(soname_of "$scratch/new.abi")" ]; then
      cat "$scratch/report"
      echo "FAIL: $(git log -1 --format='%h %s' "$commit") changes the interface in $path"
      echo "incompatibly and keeps the SONAME $(soname_of "$scratch/new.abi"): raise the major version"
      failed=1
    fi
  done
done
[ $failed -eq 0 ] && echo "abi history: $checked baseline changes, each compatible or with a new SONAME"
exit $failed
