#!/bin/sh
# Builds the C host of Microsoft's ABI (host.c, with the start-up code of
# startup.c) with clang for i686-pc-windows-msvc against wine's headers of
# the universal C runtime, links it with lld-link against varez.lib and
# wine's import libraries of ucrtbase.dll and kernel32.dll, and runs it under
# wine beside varez.dll.
# Usage: run_msvc_host.sh CLANG LLD_LINK OBJDUMP WINE_INCLUDE WINE_LIBS VAREZ_INCLUDE
#                         VAREZ_LIB VAREZ_DLL BOARD_MAP WORK_DIR EMULATOR
set -eu
clang=$1
lld_link=$2
objdump=$3
wine_include=$4
wine_libs=$5
include=$6
import_lib=$7
dll=$8
board=$9
shift 9
work=$1
emulator=$2
here=$(cd "$(dirname "$0")" && pwd)

rm -rf "$work"
mkdir -p "$work"
cd "$work"
cp "$board" board.map
cp "$dll" varez.dll

# The universal C runtime's headers as wine has them, clang's own beside.
for source in host startup; do
  "$clang" --target=i686-pc-windows-msvc -nostdlibinc -isystem "$wine_include/msvcrt" \
    -isystem "$wine_include/windows" -I "$include" -std=c99 -O2 -Wall -Wextra -Werror \
    -c "$here/$source.c" -o "$source.obj"
done
# Import libraries in GNU form carry no safe exception handler table:
# /safeseh:no.
"$lld_link" /nologo /machine:x86 /subsystem:console /entry:mainCRTStartup /nodefaultlib \
  /safeseh:no /out:host.exe host.obj startup.obj "$import_lib" \
  "$wine_libs/libucrtbase.a" "$wine_libs/libkernel32.a"

# It loads the library by name, through varez.lib, and needs no MinGW runtime.
imports=$("$objdump" -p host.exe | sed -n 's/^[[:space:]]*DLL Name: \(.*\)$/\1/p' | sort -u | tr '\n' ' ')
case " $imports" in
  *" varez.dll "*) ;;
  *) echo "FAIL: host.exe does not import varez.dll (it imports: $imports)"; exit 1 ;;
esac
for import in $imports; do
  case $(echo "$import" | tr 'A-Z' 'a-z') in
    varez.dll | ucrtbase.dll | kernel32.dll) ;;
    *) echo "FAIL: host.exe needs $import"; exit 1 ;;
  esac
done

exec "$emulator" host.exe
