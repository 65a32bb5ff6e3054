#!/usr/bin/env bash
# Builds the library and the varez tool, then shows what the tool does with
# the example mapping file: lists it, checks it, and encrypts a copy with the
# example key (a published key, for trying things out only) and lists that.
# Installs whatever system packages are missing first.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh

varez_ensure_packages "${VAREZ_BUILD_PACKAGES[@]}"

dir=build/demo
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DVAREZ_BUILD_TESTS=OFF >/dev/null
cmake --build "$dir" -j "$(nproc)" --target varez_cli >/dev/null

varez="$dir/tools/varez"
run() {
  echo
  echo "\$ varez $*"
  "$varez" "$@"
}

run show examples/board.map
run check examples/board.map
run --key-file examples/example.keys encrypt examples/board.map -o "$dir/board.encrypted.map"
run --key-file examples/example.keys check "$dir/board.encrypted.map"
run --key-file examples/example.keys show "$dir/board.encrypted.map"
