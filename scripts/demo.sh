#!/usr/bin/env bash
# Builds the library and the varez tool, says where the tool is, then shows
# what it does with the example mapping file: lists it, checks it, selects a
# part in a copy, and encrypts a copy with the example key (a published key,
# for trying things out only) and lists that.
# Installs whatever system packages are missing first.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh

varez_ensure_packages "${VAREZ_BUILD_PACKAGES[@]}"

dir=build/demo
log="$dir/build.log"
mkdir -p "$dir"
echo "varez: building the library and the tool in $dir (compiler output in $log) ..."
# The compiler's output is for whoever changes the sources, not for a demo: it
# goes to the log, which is shown only when the build fails.
if ! { cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DVAREZ_BUILD_TESTS=OFF &&
       cmake --build "$dir" -j "$(nproc)" --target varez_cli; } >"$log" 2>&1; then
  cat "$log" >&2
  echo "varez: the build failed; the log above is $log" >&2
  exit 1
fi
varez="$PWD/$dir/tools/varez"
echo "varez: the tool is $varez"
echo "varez: to run it as 'varez', add it to your PATH: export PATH=\"$PWD/$dir/tools:\$PATH\""

scratch="$dir/demo-files"
rm -rf "$scratch"
mkdir -p "$scratch"
cp examples/board.map "$scratch/board.map"
# A key file is private (the tool warns about one that others may read).
keys="$scratch/example.keys"
install -m 600 examples/example.keys "$keys"

run() {
  echo
  echo "\$ varez $*"
  "$varez" "$@"
}

run show examples/board.map
run check examples/board.map
run select "$scratch/board.map" DIODE_1 DIODE_1_STD
run --key-file "$keys" encrypt examples/board.map -o "$scratch/board.encrypted.map"
run --key-file "$keys" check "$scratch/board.encrypted.map"
run --key-file "$keys" show "$scratch/board.encrypted.map"
echo
echo "varez: the files the demo wrote are in $scratch; 'varez help' lists every command"
