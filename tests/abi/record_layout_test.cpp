// A host compiles the record classes from the headers and reaches their
// fields by offset; their order and sizes are part of the binary interface.
#include <gtest/gtest.h>

#include <cstddef>

#include "varez/map_fpart.h"
#include "varez/map_lib_part.h"

namespace {

template <typename Base, typename Field>
std::ptrdiff_t OffsetIn(const Base& object, const Field& field) {
  return reinterpret_cast<const char*>(&field) - reinterpret_cast<const char*>(&object);
}

const std::ptrdiff_t kPointer = static_cast<std::ptrdiff_t>(sizeof(void*));

struct FactoryLayout : QV_MapFPart {
  FactoryLayout() : QV_MapFPart(nullptr, nullptr, nullptr, false) {}
  void Check() const {
    const QV_MapFPart& self = *this;
    EXPECT_EQ(OffsetIn(self, m_name), kPointer);  // after the table pointer
    EXPECT_EQ(OffsetIn(self, m_path), kPointer + 100);
    EXPECT_EQ(OffsetIn(self, m_hint), kPointer + 612);
    EXPECT_EQ(OffsetIn(self, m_cellName), kPointer + 712);
    EXPECT_EQ(OffsetIn(self, m_supportAlternate), kPointer + 812);
  }
};

struct LibLayout : QV_MapLibPart {
  LibLayout() : QV_MapLibPart(nullptr, nullptr, false, nullptr, false, false) {}
  void Check() const {
    const QV_MapLibPart& self = *this;
    EXPECT_EQ(OffsetIn(self, m_select), kPointer + 612);
    EXPECT_EQ(OffsetIn(self, m_isUser), kPointer + 613);
    EXPECT_EQ(OffsetIn(self, m_isObsolete), kPointer + 614);
    EXPECT_EQ(OffsetIn(self, m_genericPath), kPointer + 615);
    EXPECT_EQ(OffsetIn(self, m_subSeriesName), kPointer + 1127);
    EXPECT_EQ(OffsetIn(self, m_vendorCode), kPointer + 1227);
    EXPECT_EQ(OffsetIn(self, m_seriesName), kPointer + 1327);
    // The series pointer is aligned behind the last text field.
    std::ptrdiff_t end = kPointer + 1427;
    EXPECT_EQ(OffsetIn(self, m_series), (end + kPointer - 1) / kPointer * kPointer);
  }
};

TEST(RecordLayout, FieldsInInterfaceOrder) {
  FactoryLayout().Check();
  LibLayout().Check();
  EXPECT_EQ(sizeof(QV_MapPart), sizeof(void*) + 612 + (sizeof(void*) == 8 ? 4 : 0));
}

}  // namespace
