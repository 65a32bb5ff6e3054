#!/usr/bin/env bash
# Makes the release packages in build/packages/, each from a Release build of
# its own without tests or examples:
#   varez-VERSION-win32.zip, varez-VERSION-win32-setup.exe
#             the Windows zip and installer (build/release-windows, the
#             mingw-w64 cross-build)
#   libvarez1_VERSION_ARCH.deb, libvarez-dev_..., varez_...
#             the Debian packages (build/release-deb, installed under /usr,
#             the library in /usr/lib/TRIPLET)
# each with a .sha256 file beside it. Installs whatever system packages are
# missing first. The tests of the packages run with the rest of the suite
# (scripts/test.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh

varez_ensure_packages "${VAREZ_BUILD_PACKAGES[@]}" g++-mingw-w64-i686-posix llvm \
  "${VAREZ_PACKAGING_PACKAGES[@]}" || exit 1

jobs=$(nproc)
out=build/packages
mkdir -p "$out"
lean=(-DCMAKE_BUILD_TYPE=Release -DVAREZ_BUILD_TESTS=OFF -DVAREZ_BUILD_EXAMPLES=OFF)

cmake -S . -B build/release-windows -DCMAKE_TOOLCHAIN_FILE=cmake/i686-w64-mingw32.cmake \
  "${lean[@]}"
cmake --build build/release-windows -j "$jobs"
cpack --config build/release-windows/CPackConfig.cmake -B "$out"

cmake -S . -B build/release-deb -DCMAKE_INSTALL_PREFIX=/usr "${lean[@]}"
cmake --build build/release-deb -j "$jobs"
cpack --config build/release-deb/CPackConfig.cmake -B "$out"

rm -rf "$out/_CPack_Packages"
echo "=== the packages, in $out:"
ls -1 "$out"
