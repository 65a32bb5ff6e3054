#!/bin/sh
# Checks the shared library's dynamic interface with the binutils a host's
# loader agrees with: its SONAME, that it exports the classes, and that a
# function with external linkage inside the library (present in the objects)
# is not exported; and that it exports exactly the functions of the C
# interface that its header declares and varez.def lists.
# Usage: check_shared_library.sh LIBVAREZ_SO LIBVAREZ_INTERNAL_A VAREZ_C_H VAREZ_DEF
set -u
shared=$1
archive=$2
c_header=$3
def=$4
failed=0
fail() { echo "FAIL: $*"; failed=1; }
# The names in one of two lists and not in the other.
differ() { printf '%s\n%s\n' "$1" "$2" | sort | uniq -u | tr '\n' ' '; }

soname=$(readelf -d "$shared" | sed -n 's/.*Library soname: \[\(.*\)\].*/\1/p')
[ "$soname" = "libvarez.so.1" ] || fail "SONAME is '$soname', not libvarez.so.1"

exported=$(nm -D --defined-only "$shared" | awk '{print $NF}')
for symbol in _ZTV5VAREZ _ZTV10QV_MapPart _ZTV11QV_MapFPart _ZTV13QV_MapLibPart \
              _ZTV13QV_MapLibList _ZTI5VAREZ _ZN5VAREZC1Ev _Z10QV_MapHashPKc \
              _ZN5varez13VersionStringEv; do
  echo "$exported" | grep -qx "$symbol" || fail "$symbol is not exported"
done

internal=_ZN5varez7records17FactoryPartDigestEPK7QVS_Obj
nm --defined-only "$archive" 2>/dev/null | awk '{print $NF}' | grep -qx "$internal" ||
  fail "$internal is missing from the objects; pick another internal symbol"
echo "$exported" | grep -qx "$internal" && fail "$internal is exported"
# Nothing of the library's internal namespaces (one per folder, varez::detail
# of the headers) may cross the interface: functions, const member functions,
# tables of virtual functions and type information.
leaked=$(echo "$exported" |
         grep -E "^_Z(NK?|T[VIS]N)5varez(4base|4capi|5files|6detail|7mapfile|7records|7streams|8platform)" ||
         true)
[ -z "$leaked" ] || fail "internal symbols exported: $leaked"

# The C interface: the header's functions, varez.def's list and the exported
# C names are one and the same set.
declared=$(sed -n 's/.*VAREZ_CALL \(varez_[a-z0-9_]*\)(.*/\1/p' "$c_header" | sort)
listed=$(sed -n 's/^[[:space:]]*\(varez_[a-z0-9_]*\)[[:space:]]*$/\1/p' "$def" | sort)
c_exported=$(echo "$exported" | grep -E '^varez_' | sort)
[ -n "$declared" ] || fail "$c_header declares no function"
[ "$declared" = "$listed" ] ||
  fail "varez.def and varez_c.h differ in: $(differ "$declared" "$listed")"
[ "$declared" = "$c_exported" ] ||
  fail "the exported C functions and varez_c.h differ in: $(differ "$declared" "$c_exported")"

[ $failed -eq 0 ] &&
  echo "libvarez: SONAME $soname, interface exported ($(echo "$declared" | wc -l) C functions)," \
       "internals hidden"
exit $failed
