// Hosts call the exported classes through their tables of virtual functions,
// so the slot of every virtual function is part of the binary interface. This
// reads each function's slot from its pointer to member, which under the
// Itanium C++ ABI (g++ and clang++, 32 and 64 bit, MinGW too) holds
// 1 + slot index * sizeof(void*) for a virtual function. The virtual
// destructor takes the first two slots (complete and deleting destructor), so
// interface slot n (n >= 1) is Itanium slot n + 1.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "varez/document.h"
#include "varez/map_fpart.h"
#include "varez/map_lib_list.h"
#include "varez/map_lib_part.h"
#include "varez/map_part.h"

#if !defined(__GNUC__) || defined(_MSC_VER) || defined(__arm__) || defined(__aarch64__)
#error "these slot checks read the Itanium ABI's x86 pointer-to-member encoding"
#endif

namespace {

// One row of a table check: what a pointer to member was found to hold, beside the slot the
// interface promises.
struct Slot {
  const char* function;
  long itaniumIndex;  // -1 when the function is not virtual
  // The pointer's second word: the byte offset added to the object's address before the call.
  long thisAdjustment;
  int expected;  // the interface's slot
};

// Copies the pointer's two words out and decodes them without calling the function, so no object
// is needed.
template <typename MemberPointer>
Slot At(const char* function, MemberPointer pointer, int expected) {
  static_assert(sizeof(MemberPointer) == 2 * sizeof(std::uintptr_t),
                "an Itanium pointer to member function is two words");
  std::uintptr_t words[2];
  std::memcpy(words, &pointer, sizeof words);
  // The low bit tells the two cases apart, as a plain function's address is even. With 8-byte
  // pointers, a first word of 17 is odd and gives (17 - 1) / 8 = index 2; an even word gives -1.
  long index = (words[0] & 1u) != 0 ? static_cast<long>((words[0] - 1) / sizeof(void*)) : -1;
  return {function, index, static_cast<long>(words[1]), expected};
}

// Turns the pointer expression into text as well, so that a failure names the function. A comma
// outside parentheses, as in a template argument list, would split the macro's argument.
#define SLOT(pointer, slot) At(#pointer, pointer, slot)

// Goes through the whole table even after a mismatch, so one run shows how far a shift reaches. A
// function that is no longer virtual fails too, since its -1 equals no expected slot plus one.
void ExpectSlots(const std::vector<Slot>& table) {
  for (const Slot& s : table) {
    EXPECT_EQ(s.itaniumIndex, s.expected + 1) << s.function << " is not in slot " << s.expected;
    // Zero means the function is reached through the object's own address; a class whose base had
    // moved to another offset would show it here.
    EXPECT_EQ(s.thisAdjustment, 0) << s.function;
  }
}

TEST(VirtualSlots, VAREZ) {
  // C++ gives no pointer to a destructor, so slot 0 is checked by this trait alone. Its place
  // follows from the rows below: slot 1 must be index 2, which leaves indexes 0 and 1 for the
  // destructor.
  static_assert(std::has_virtual_destructor<VAREZ>::value, "slot 0");
  // A virtual function declared between two of these moves each later row up by one, while one
  // declared after the last leaves them all in place.
  ExpectSlots({
      SLOT(&VAREZ::Read, 1),
      SLOT(&VAREZ::DoesQvmContainQuotes, 2),
      SLOT(&VAREZ::Write, 3),
      SLOT(&VAREZ::Remove, 4),
      SLOT(&VAREZ::IsMappingExist, 5),
      SLOT(&VAREZ::SetMappingExist, 6),
      SLOT(&VAREZ::GetFactoryPart, 7),
      SLOT(&VAREZ::GetNumOfFactoryParts, 8),
      SLOT(&VAREZ::IsFactoryPartExists, 9),
      SLOT(&VAREZ::GetFirstFactoryPart, 10),
      SLOT(&VAREZ::GetNextFactoryPart, 11),
      SLOT(&VAREZ::GetPartLibList, 12),
      SLOT(&VAREZ::SelectLibPartForFactory, 13),
      SLOT(&VAREZ::Get_List, 14),
      SLOT(&VAREZ::Set_List, 15),
      SLOT(&VAREZ::GetVersion, 16),
      SLOT(&VAREZ::SetVersion, 17),
      SLOT(&VAREZ::Insert, 18),
  });
}

// Slots 1 to 9, shared by the three record classes.
template <typename Record>
std::vector<Slot> MapPartSlots() {
  // An override keeps the slot of the function it overrides, so the same numbers must hold
  // whichever record class is named. The cast on the last row picks the assignment that takes the
  // base record from among the overloads.
  return {
      SLOT(&Record::isA, 1),
      SLOT(&Record::copy, 2),
      SLOT(&Record::compareTo, 3),
      SLOT(&Record::hash, 4),
      SLOT(&Record::isEqual, 5),
      SLOT(&Record::GetName, 6),
      SLOT(&Record::SetPath, 7),
      SLOT(&Record::GetPath, 8),
      SLOT(static_cast<void (QV_MapPart::*)(QV_MapPart&)>(&Record::operator=), 9),
  };
}

TEST(VirtualSlots, QV_MapPartAndQV_MapFPart) {
  static_assert(std::has_virtual_destructor<QV_MapPart>::value, "slot 0");
  ExpectSlots(MapPartSlots<QV_MapPart>());
  ExpectSlots(MapPartSlots<QV_MapFPart>());
  // The factory part's own operations are not virtual.
  EXPECT_EQ(SLOT(&QV_MapFPart::GetCellName, 0).itaniumIndex, -1);
  // The cast picks the overload taking a factory part, not the virtual one in slot 9. The 0 passed
  // as the expected slot is not read, as only the index is compared.
  EXPECT_EQ(
      SLOT(static_cast<QV_MapFPart& (QV_MapFPart::*)(QV_MapFPart&)>(&QV_MapFPart::operator=), 0)
          .itaniumIndex,
      -1);
}

TEST(VirtualSlots, QV_MapLibPart) {
  ExpectSlots(MapPartSlots<QV_MapLibPart>());
  // The class's own functions follow the nine shared ones, so numbering goes on at 10. Its
  // assignment from a library part has a slot of its own, 26 (index 27), apart from the base
  // record's assignment in slot 9.
  ExpectSlots({
      SLOT(&QV_MapLibPart::SetSelect, 10),
      SLOT(&QV_MapLibPart::GetSelect, 11),
      SLOT(&QV_MapLibPart::SetIsUser, 12),
      SLOT(&QV_MapLibPart::GetIsUser, 13),
      SLOT(&QV_MapLibPart::SetIsObsolite, 14),
      SLOT(&QV_MapLibPart::GetIsObsolite, 15),
      SLOT(&QV_MapLibPart::GetSubSeriesName, 16),
      SLOT(&QV_MapLibPart::SetSubSeriesName, 17),
      SLOT(&QV_MapLibPart::GetSeries, 18),
      SLOT(&QV_MapLibPart::SetSeries, 19),
      SLOT(&QV_MapLibPart::GetGenericPath, 20),
      SLOT(&QV_MapLibPart::SetGenericPath, 21),
      SLOT(&QV_MapLibPart::GetVendorCode, 22),
      SLOT(&QV_MapLibPart::SetVendorCode, 23),
      SLOT(&QV_MapLibPart::GetSeriesName, 24),
      SLOT(&QV_MapLibPart::SetSeriesName, 25),
      SLOT(static_cast<void (QV_MapLibPart::*)(QV_MapLibPart&)>(&QV_MapLibPart::operator=), 26),
  });
}

TEST(VirtualSlots, QV_MapLibList) {
  // In the table below, names that differ only in case are separate functions with separate slots,
  // such as insert in 11 and Insert in 23, or find in 10 and Find in 28.
  static_assert(std::has_virtual_destructor<QV_MapLibList>::value, "slot 0");
  ExpectSlots({
      SLOT(&QV_MapLibList::isA, 1),
      SLOT(&QV_MapLibList::copy, 2),
      SLOT(&QV_MapLibList::compareTo, 3),
      SLOT(&QV_MapLibList::hash, 4),
      SLOT(&QV_MapLibList::isEqual, 5),
      SLOT(&QV_MapLibList::clearAndDestroy, 6),
      SLOT(&QV_MapLibList::entries, 7),
      SLOT(&QV_MapLibList::clear, 8),
      SLOT(&QV_MapLibList::apply, 9),
      SLOT(&QV_MapLibList::find, 10),
      SLOT(&QV_MapLibList::insert, 11),
      SLOT(&QV_MapLibList::contains, 12),
      SLOT(&QV_MapLibList::get_iterator, 13),
      SLOT(&QV_MapLibList::append, 14),
      SLOT(&QV_MapLibList::remove, 15),
      SLOT(&QV_MapLibList::findReference, 16),
      SLOT(&QV_MapLibList::occurrencesOf, 17),
      SLOT(&QV_MapLibList::removeReference, 18),
      SLOT(&QV_MapLibList::containsReference, 19),
      SLOT(&QV_MapLibList::get_an_elem, 20),
      SLOT(&QV_MapLibList::ResetIter, 21),
      SLOT(&QV_MapLibList::Iter, 22),
      SLOT(&QV_MapLibList::Insert, 23),
      SLOT(&QV_MapLibList::Remove, 24),
      SLOT(&QV_MapLibList::Entries, 25),
      SLOT(&QV_MapLibList::GetSelected, 26),
      SLOT(&QV_MapLibList::IsSelected, 27),
      SLOT(&QV_MapLibList::Find, 28),
      SLOT(static_cast<void (QV_MapLibList::*)(QV_MapLibList&)>(&QV_MapLibList::operator=), 29),
  });
}

}  // namespace
