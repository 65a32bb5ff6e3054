/*
 * Implements the library's record of a part: a name and path from QV_MapPart, four more fixed text
 * fields, three flags and a borrowed pointer to a series leaf. The flags and the generic path
 * together decide what isA answers, so a setter can change a record's reported kind during its
 * life. Hashing and comparison are not redefined here. The text getters return the live field, so
 * what a caller holds changes with the next setter call.
 */
#include "varez/map_lib_part.h"

#include "varez/outside/rirarav.h"

QV_MapLibPart::QV_MapLibPart(char* name, char* path, bool select,
                             char* subSeriesName, bool isUser, bool isObsolete)
    : QV_MapPart(name, path),
      m_select(select),
      m_isUser(isUser),
      m_isObsolete(isObsolete),
      m_series(nullptr) {
  // Three of these fields have no constructor argument and stay empty until their setters are
  // called. A new part that is neither user nor obsolete therefore reports 215 or 216 from isA.
  QV_memset(m_genericPath, 0, sizeof m_genericPath);
  QV_memset(m_subSeriesName, 0, sizeof m_subSeriesName);
  QV_memset(m_vendorCode, 0, sizeof m_vendorCode);
  QV_memset(m_seriesName, 0, sizeof m_seriesName);
  QV_strcpy(m_subSeriesName, sizeof m_subSeriesName, subSeriesName);
}

// Text is duplicated field by field, but m_series is copied as a pointer, so both records then
// refer to the same leaf.
QV_MapLibPart::QV_MapLibPart(QV_MapLibPart& other)
    : QV_MapPart(other),
      m_select(other.m_select),
      m_isUser(other.m_isUser),
      m_isObsolete(other.m_isObsolete),
      m_series(other.m_series) {
  QV_memset(m_genericPath, 0, sizeof m_genericPath);
  QV_memset(m_subSeriesName, 0, sizeof m_subSeriesName);
  QV_memset(m_vendorCode, 0, sizeof m_vendorCode);
  QV_memset(m_seriesName, 0, sizeof m_seriesName);
  QV_strcpy(m_genericPath, sizeof m_genericPath, other.m_genericPath);
  QV_strcpy(m_subSeriesName, sizeof m_subSeriesName, other.m_subSeriesName);
  QV_strcpy(m_vendorCode, sizeof m_vendorCode, other.m_vendorCode);
  QV_strcpy(m_seriesName, sizeof m_seriesName, other.m_seriesName);
}

QV_MapLibPart::~QV_MapLibPart() {}

// The identifiers tell hosts the kind of a part without asking each flag.
unsigned short QV_MapLibPart::isA() const {
  // Obsolete is tested first, then user; the generic path matters just when both are false. An
  // obsolete user part that is selected gives 222 whatever its path.
  if (m_isObsolete) {
    if (m_isUser) return m_select ? 222 : 221;
    return m_select ? 220 : 219;
  }
  if (m_isUser) return m_select ? 218 : 217;
  char empty[1] = {'\0'};
  bool hasGenericPath =
      QV_strcmp(const_cast<char*>(m_genericPath), empty) != 0;
  if (m_select) return hasGenericPath ? 214 : 216;
  return hasGenericPath ? 212 : 215;
}

void QV_MapLibPart::SetSelect(bool select) { m_select = select; }
bool QV_MapLibPart::GetSelect() { return m_select; }
void QV_MapLibPart::SetIsUser(bool isUser) { m_isUser = isUser; }
bool QV_MapLibPart::GetIsUser() { return m_isUser; }
void QV_MapLibPart::SetIsObsolite(bool isObsolete) { m_isObsolete = isObsolete; }
bool QV_MapLibPart::GetIsObsolite() { return m_isObsolete; }

char* QV_MapLibPart::GetSubSeriesName() { return m_subSeriesName; }
void QV_MapLibPart::SetSubSeriesName(char* name) {
  QV_strcpy(m_subSeriesName, sizeof m_subSeriesName, name);
}

PKDB_LibLeaf* QV_MapLibPart::GetSeries() { return m_series; }
void QV_MapLibPart::SetSeries(PKDB_LibLeaf* series) { m_series = series; }

char* QV_MapLibPart::GetGenericPath() { return m_genericPath; }
void QV_MapLibPart::SetGenericPath(char* path) {
  QV_strcpy(m_genericPath, sizeof m_genericPath, path);
}

char* QV_MapLibPart::GetVendorCode() { return m_vendorCode; }
void QV_MapLibPart::SetVendorCode(char* code) {
  QV_strcpy(m_vendorCode, sizeof m_vendorCode, code);
}

char* QV_MapLibPart::GetSeriesName() { return m_seriesName; }
void QV_MapLibPart::SetSeriesName(char* name) {
  QV_strcpy(m_seriesName, sizeof m_seriesName, name);
}

void QV_MapLibPart::operator=(QV_MapLibPart& other) {
  // Without this check each text field would be copied onto itself.
  if (&other == this) return;
  QV_MapPart::operator=(other);
  m_select = other.m_select;
  m_isUser = other.m_isUser;
  m_isObsolete = other.m_isObsolete;
  QV_strcpy(m_genericPath, sizeof m_genericPath, other.m_genericPath);
  QV_strcpy(m_subSeriesName, sizeof m_subSeriesName, other.m_subSeriesName);
  QV_strcpy(m_vendorCode, sizeof m_vendorCode, other.m_vendorCode);
  QV_strcpy(m_seriesName, sizeof m_seriesName, other.m_seriesName);
  m_series = other.m_series;
}
