// Symbols that libvarez.so.1 exported in its first release and that the
// headers no longer declare, kept so that hosts linked against that release
// go on loading and running.
//
// roz_keyprovider had two constructors then; it is an aggregate again (a
// host writes `roz_keyprovider p = {&table};`). A constructor of the
// Itanium C++ ABI is called like a function taking the object's address
// first, so these functions stand in for the complete- and base-object
// constructors (C1, C2) under their mangled names. The provider holds one
// member, the table pointer.
#include "platform/export_compat.h"

// The provider's one member.
using Provider = const void*;

extern "C++" {
VAREZ_COMPAT_EXPORT void LegacyProviderDefault(Provider* self) __asm__("_ZN15roz_keyproviderC1Ev");
VAREZ_COMPAT_EXPORT void LegacyProviderDefaultBase(Provider* self) __asm__(
    "_ZN15roz_keyproviderC2Ev");
VAREZ_COMPAT_EXPORT void LegacyProviderOver(Provider* self, const void* table) __asm__(
    "_ZN15roz_keyproviderC1EPK12roz_keytable");
VAREZ_COMPAT_EXPORT void LegacyProviderOverBase(Provider* self, const void* table) __asm__(
    "_ZN15roz_keyproviderC2EPK12roz_keytable");
}

void LegacyProviderDefault(Provider* self) { *self = nullptr; }
void LegacyProviderDefaultBase(Provider* self) { *self = nullptr; }
void LegacyProviderOver(Provider* self, const void* table) { *self = table; }
void LegacyProviderOverBase(Provider* self, const void* table) { *self = table; }
