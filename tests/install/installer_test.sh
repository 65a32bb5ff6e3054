#!/bin/sh
# The Windows installer, as a user meets it, under wine in a wine prefix of
# its own (made afresh, so that what the installer leaves behind can be seen
# and nothing of other tests is in the way):
#  1. for the current user, silently, with bin put on PATH: the files are
#     the installed tree, the uninstaller is registered under HKCU, varez.exe
#     runs by name from a new console, a file makes the round trip through
#     encryption from the installed tool, and a host built with MinGW against
#     the installed CMake package finds varez.dll through PATH and runs;
#  2. for the machine into a folder of the user's choice (/D=), then again
#     over itself, as an upgrade is, with PATH: HKLM keys, one PATH entry;
#  3. each uninstalled by the command registered for it: no file, no key and
#     no PATH entry is left, the environment is as it was, byte for byte.
#
# installer_test.sh CPACK BUILD_DIR WORK_DIR SOURCE_DIR TOOLCHAIN VERSION
set -eu
cpack=$1 build=$2 work=$3 source=$4 toolchain=$5 version=$6

fail() {
  printf 'installer test: %s\n' "$*" >&2
  exit 1
}

rm -rf "$work"
mkdir -p "$work"
export WINEPREFIX="$work/wine" WINEARCH=win32 WINEDEBUG=-all
# The batch files below are read in the console's code page: ASCII only.
export LC_ALL=C.UTF-8

"$cpack" --config "$build/CPackConfig.cmake" -G NSIS -B "$work/packages" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack -G NSIS failed"; }
setup="$work/packages/varez-$version-win32-setup.exe"
[ -f "$setup" ] || fail "no varez-$version-win32-setup.exe in $work/packages"
cmake --install "$build" --prefix "$work/tree" >/dev/null

trap 'wineserver -k </dev/null >/dev/null 2>&1 || true' EXIT
wineboot -i </dev/null >/dev/null 2>&1
# The new prefix's own programs end first.
wineserver -w

# win PROGRAM ARGS...: its output without carriage returns, its status.
win() {
  status=0
  wine "$@" </dev/null >"$work/wine.out" 2>"$work/wine.err" || status=$?
  tr -d '\r' <"$work/wine.out"
  return $status
}
# A command line exactly as a user types it in cmd.exe, from a batch file
# (wine would quote the arguments it is given on its own terms).
cmdline() {
  printf '@echo off\r\n%s\r\n' "$1" >"$work/command.cmd"
  win cmd /c "$(winepath -w "$work/command.cmd")"
}
# The value NAME of the registry key KEY, empty when there is none.
reg_value() {
  win reg query "$1" /v "$2" 2>/dev/null | sed -n "s/^ *$2 *REG_[A-Z_]* *//p"
}
user_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\varez'
machine_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\varez'
user_env='HKCU\Environment'
machine_env='HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\Environment'
environment() { win reg query "$user_env"; win reg query "$machine_env"; }
files() { (cd "$1" && find . -mindepth 1 | LC_ALL=C sort); }
# The Linux path of a Windows one, through drive_c rather than the link
# dosdevices/c: (make takes no colon in a path).
unix_path() { readlink -m "$(winepath -u "$1")"; }

environment >"$work/environment.before"
# The whole C: drive but the temporary folders.
drive() { (cd "$WINEPREFIX/drive_c" && find . -path ./users/*/Temp -prune -o -print | LC_ALL=C sort); }
drive >"$work/drive.before"

# expect_installed KEY FOLDER ENVKEY: the registration and files of one
# installation, its bin folder the last element of ENVKEY's Path.
expect_installed() {
  key=$1 folder=$2 env=$3
  [ "$(reg_value "$key" DisplayVersion)" = "$version" ] || fail "$key: no DisplayVersion $version"
  [ "$(reg_value "$key" InstallLocation)" = "$folder" ] || fail "$key: InstallLocation is not $folder"
  [ "$(reg_value "$key" PathEntry)" = "$folder\\bin" ] || fail "$key: PathEntry is not $folder\\bin"
  case $(reg_value "$key" UninstallString) in
    "\"$folder\\uninstall.exe\""*) ;;
    *) fail "$key: UninstallString does not start $folder\\uninstall.exe" ;;
  esac
  path=$(reg_value "$env" Path)
  case ";$path" in
    *";$folder\\bin") ;;
    *) fail "$env: Path does not end in $folder\\bin: $path" ;;
  esac
  [ "$(printf '%s\n' "$path" | tr ';' '\n' | grep -cxF "$folder\\bin")" -eq 1 ] ||
    fail "$env: $folder\\bin is on Path more than once: $path"
  unix=$(unix_path "$folder")
  files "$work/tree" >"$work/tree.files"
  echo ./uninstall.exe >>"$work/tree.files"
  LC_ALL=C sort -o "$work/tree.files" "$work/tree.files"
  files "$unix" | diff "$work/tree.files" - >"$work/files.diff" ||
    { cat "$work/files.diff"; fail "$folder holds other files than the installed tree"; }
  out=$(cmdline "varez --version")
  case $out in *"$version"*) ;; *) fail "varez --version through PATH printed: $out" ;; esac
}

# uninstall KEY FOLDER: the command registered under KEY removes the
# installation in FOLDER whole.
uninstall() {
  command=$(reg_value "$1" QuietUninstallString)
  [ -n "$command" ] || fail "$1: no QuietUninstallString"
  cmdline "$command" >/dev/null || fail "$command failed"
  # The uninstaller runs on as a copy of itself in the temporary folder:
  # wait for every program of the prefix to end (the wine server ends then).
  wineserver -w
  win reg query "$1" >/dev/null 2>&1 && fail "$1 is still there after the uninstall"
  [ ! -e "$(unix_path "$2")" ] || fail "$2 is still there after the uninstall"
}

# 1. The current user, the default folder, bin on PATH.
cmdline "\"$(winepath -w "$setup")\" /S /AddToPath" >/dev/null || fail "the installer failed"
user_folder=$(reg_value "$user_key" InstallLocation)
case $user_folder in
  *'\AppData\Local\Programs\varez') ;;
  *) fail "the per-user installation went to $user_folder" ;;
esac
win reg query "$machine_key" >/dev/null 2>&1 && fail "a per-user installation wrote $machine_key"
expect_installed "$user_key" "$user_folder" "$user_env"
user_unix=$(unix_path "$user_folder")

# A round trip from the installed folder: encrypt with the example key,
# decrypt, and the file is the one it was, byte for byte.
mkdir -p "$work/trip"
cp "$source/examples/board.map" "$work/trip/board.map"
trip=$(winepath -w "$work/trip")
keys=$(winepath -w "$source/examples/example.keys")
cmdline "set VAREZ_KEY_FILE=$keys&& varez encrypt \"$trip\\board.map\" -o \"$trip\\board.enc.map\" && varez decrypt \"$trip\\board.enc.map\" -o \"$trip\\board.back.map\" && varez check \"$trip\\board.enc.map\"" >"$work/trip.out" ||
  { cat "$work/trip.out" "$work/wine.err"; fail "the round trip failed"; }
grep -q "form: encrypted with key example-do-not-use" "$work/trip.out" ||
  { cat "$work/trip.out"; fail "the installed tool did not encrypt"; }
cmp "$work/trip/board.map" "$work/trip/board.back.map" ||
  fail "the decrypted file differs from the original"

# A host built with MinGW against the installed CMake package; it finds
# varez.dll through PATH, as the installer set it.
cmake -S "$source/examples/host" -B "$work/host" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -Dvarez_DIR="$user_unix/lib/cmake/varez" >"$work/host.log" 2>&1 &&
  cmake --build "$work/host" >>"$work/host.log" 2>&1 ||
  { cat "$work/host.log"; fail "the host did not build against the installed package"; }
[ ! -e "$work/host/varez.dll" ] || fail "the host's build copied varez.dll beside it"
out=$(cmdline "\"$(winepath -w "$work/host/varez_example_host.exe")\" \"$trip\\host.map\"")
case $out in
  *"version 7, 2 factory parts"*) ;;
  *) cat "$work/wine.err"; fail "the host printed: $out" ;;
esac

uninstall "$user_key" "$user_folder"

# 2. The machine, a folder of the user's choice, installed twice.
machine_folder='C:\Tools\VAREZ tools'
for round in first second; do
  cmdline "\"$(winepath -w "$setup")\" /S /AllUsers /AddToPath /D=$machine_folder" >/dev/null ||
    fail "the $round machine-wide installation failed"
  expect_installed "$machine_key" "$machine_folder" "$machine_env"
done
win reg query "$user_key" >/dev/null 2>&1 && fail "a machine-wide installation wrote $user_key"
uninstall "$machine_key" "$machine_folder"

# 3. Nothing is left.
environment | diff "$work/environment.before" - ||
  fail "the environment differs from what it was before the installations"
# The folders above an installation stay, though the installer made them in
# this fresh prefix: C:\Tools, which the user chose, and the user's programs
# folder, which Windows itself has.
rmdir "$(unix_path 'C:\Tools')" "$(dirname "$(unix_path "$user_folder")")"
drive | diff "$work/drive.before" - || fail "files are left on drive C:"
echo "installer test: passed"
