#!/bin/sh
# Checks the Windows DLL's interface with the cross binutils, as the check of
# the shared library does on Linux: a 32-bit x86 DLL named varez.dll that
# exports the classes and hides what is internal, and that needs, like the
# tool, no DLL but the system's (the C++ runtime is linked in); and that it
# exports every function of the C interface (varez.def) under its plain
# name, as Microsoft's linker and GetProcAddress look it up: no leading
# underscore, no @N.
# Usage: check_dll.sh OBJDUMP NM VAREZ_DLL LIBVAREZ_INTERNAL_A VAREZ_EXE VAREZ_DEF
set -u
objdump=$1
nm=$2
dll=$3
archive=$4
exe=$5
def=$6
failed=0
fail() { echo "FAIL: $*"; failed=1; }

headers=$("$objdump" -p "$dll") || { echo "FAIL: $objdump cannot read $dll"; exit 1; }
echo "$headers" | grep -q 'file format pei-i386' || fail "$dll is not a PE32 image for i386"
name=$(echo "$headers" | sed -n 's/^Name[[:space:]]*[0-9a-f]* \(.*\)$/\1/p' | head -n 1)
[ "$name" = "varez.dll" ] || fail "the export table names the DLL '$name', not varez.dll"

# The export table's names: the lines after "[Ordinal/Name Pointer] Table".
exported=$(echo "$headers" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' |
           sed -n 's/^[[:space:]]*\[[[:space:]]*[0-9]*\] \(.*\)$/\1/p')
[ -n "$exported" ] || fail "$dll exports nothing"
for symbol in _ZTV5VAREZ _ZTV10QV_MapPart _ZTV11QV_MapFPart _ZTV13QV_MapLibPart \
              _ZTV13QV_MapLibList _ZTI5VAREZ _ZN5VAREZC1Ev _Z10QV_MapHashPKc; do
  echo "$exported" | grep -qx "$symbol" || fail "$symbol is not exported"
done

internal=_ZN5varez7records17FactoryPartDigestEPK7QVS_Obj
# i686 object files put an underscore in front of every name.
"$nm" --defined-only "$archive" 2>/dev/null | awk '{print $NF}' | grep -qx "_$internal" ||
  fail "$internal is missing from the objects; pick another internal symbol"
echo "$exported" | grep -qx "$internal" && fail "$internal is exported"
leaked=$(echo "$exported" |
         grep -E "^_Z(NK?|T[VIS]N)5varez(4base|4capi|5files|6detail|7mapfile|7records|7streams|8platform)" ||
         true)
[ -z "$leaked" ] || fail "internal symbols exported: $leaked"

# The C interface, undecorated.
listed=$(sed -n 's/^[[:space:]]*\(varez_[a-z0-9_]*\)[[:space:]]*$/\1/p' "$def" | sort)
[ -n "$listed" ] || fail "$def lists no function"
c_exported=$(echo "$exported" | grep -E '^_?varez_' | sort)
[ "$listed" = "$c_exported" ] ||
  fail "the C functions the DLL exports differ from varez.def:" \
       "$(printf '%s\n%s\n' "$listed" "$c_exported" | sort | uniq -u | tr '\n' ' ')"
decorated=$(echo "$exported" | grep -E '^_varez_|^varez_.*@' || true)
[ -z "$decorated" ] || fail "C functions exported with decorated names: $decorated"

# What the DLL and the tool load: the system's DLLs, and the tool varez.dll.
for image in "$dll" "$exe"; do
  imports=$("$objdump" -p "$image" | sed -n 's/^[[:space:]]*DLL Name: \(.*\)$/\1/p' | sort -u)
  for import in $imports; do
    case $(echo "$import" | tr 'A-Z' 'a-z') in
      kernel32.dll | msvcrt.dll | bcrypt.dll | advapi32.dll | user32.dll | shell32.dll) ;;
      varez.dll) [ "$image" = "$exe" ] || fail "$image imports itself" ;;
      *) fail "$image needs $import beside it" ;;
    esac
  done
done

[ $failed -eq 0 ] &&
  echo "varez.dll: PE32 i386, interface exported ($(echo "$listed" | wc -l) C functions" \
       "undecorated), internals hidden, no runtime DLL needed"
exit $failed
