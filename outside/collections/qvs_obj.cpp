// Defaults of the root class, for objects that do not override them.
#include <bit>
#include <cstdint>
#include <functional>

#include "varez/outside/vorridezo.h"

QVS_Obj::~QVS_Obj() {}

unsigned short QVS_Obj::isA() const { return 0; }

QVS_Obj* QVS_Obj::copy() const { return nullptr; }

int QVS_Obj::compareTo(const QVS_Obj* other) const {
  std::less<const QVS_Obj*> before;
  if (before(this, other)) return -1;
  if (before(other, this)) return 1;
  return 0;
}

unsigned QVS_Obj::hash() const {
  // The low bits that the object's alignment keeps zero carry nothing. Only
  // those: on a 32-bit system an object is 4-byte aligned and 4 bytes long,
  // so two objects side by side differ in bit 2.
  constexpr int kZeroBits = std::countr_zero(alignof(QVS_Obj));
  std::uintptr_t address = reinterpret_cast<std::uintptr_t>(this) >> kZeroBits;
  return static_cast<unsigned>(address ^ (static_cast<std::uint64_t>(address) >> 32));
}

int QVS_Obj::isEqual(const QVS_Obj* other) const { return other == this ? 1 : 0; }

QVS_Collection::~QVS_Collection() {}
