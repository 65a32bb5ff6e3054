#!/bin/sh
# Records the binary interface of a build's libvarez.so as the baseline of
# its architecture: tests/abi/baseline/libvarez-ARCH.abi (x86_64 from the ci
# preset, i386 from the m32 preset). Run it when the interface changes on
# purpose, in the same commit as the change; see docs/binary-interface.md.
# Usage: tests/abi/update_abi_baseline.sh BUILD_DIR
set -eu
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
library=$1/libvarez.so
case $(readelf -h "$library" | sed -n 's/^ *Machine: *//p') in
  *X86-64*) arch=x86_64 ;;
  *80386*) arch=i386 ;;
  *) echo "update_abi_baseline.sh: no baseline for the machine of $library" >&2; exit 1 ;;
esac
baseline=$here/baseline/libvarez-$arch.abi
# Source paths are kept relative to the tree, so that the file does not
# depend on where the tree lies.
abidw --no-corpus-path --no-show-locs --no-comp-dir-path --exported-interfaces-only \
      --drop-private-types --headers-dir "$source_dir/include" \
      --suppressions "$here/baseline/std.suppr" "$library" |
  sed "s|path='$source_dir/|path='|g" > "$baseline.new"
mv "$baseline.new" "$baseline"
echo "recorded $baseline ($(sed -n "s/.*<abi-corpus[^>]* soname='\([^']*\)'.*/\1/p" "$baseline"))"
