#!/usr/bin/env bash
# Fails when a C or C++ source of the project is not in the style of .clang-format.
# Usage: scripts/check_format.sh [clang-format binary]
set -euo pipefail
cd "$(dirname "$0")/.."
format=${1:-clang-format}
if ! command -v "$format" >/dev/null 2>&1; then
  echo "varez: $format is not installed; the format check is skipped"
  exit 0
fi
# Every tracked C and C++ source.
mapfile -t sources < <(git ls-files '*.cpp' '*.h' '*.c' '*.hpp')
if ! "$format" --dry-run -Werror "${sources[@]}"; then
  echo "varez: sources above are not formatted; run: clang-format -i <file>" >&2
  exit 1
fi
echo "format: ${#sources[@]} sources as .clang-format says"
