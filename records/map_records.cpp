// The records a mapping is made of: a named part with a path, the factory
// part (identified by name and cell name) and the library part (by name).
// Text enters and leaves by bounded copies into fixed fields, so a record
// owns no heap memory and never refers to a caller's string.
#include "varez/map_fpart.h"
#include "varez/map_lib_part.h"
#include "varez/map_part.h"
#include "varez/outside/rirarav.h"

// --- QV_MapPart ------------------------------------------------------------

QV_MapPart::QV_MapPart(char* name, char* path) {
  // Clearing before copying leaves zeros, not stale memory, behind a text shorter than its field.
  QV_memset(m_name, 0, sizeof m_name);
  QV_memset(m_path, 0, sizeof m_path);
  QV_strcpy(m_name, sizeof m_name, name);
  QV_strcpy(m_path, sizeof m_path, path);
}

// The base object is built afresh and not copied from the source; what the copy takes over is the
// two texts.
QV_MapPart::QV_MapPart(QV_MapPart& other) : QVS_Obj() {
  QV_memset(m_name, 0, sizeof m_name);
  QV_memset(m_path, 0, sizeof m_path);
  QV_strcpy(m_name, sizeof m_name, other.m_name);
  QV_strcpy(m_path, sizeof m_path, other.m_path);
}

QV_MapPart::~QV_MapPart() {}

unsigned short QV_MapPart::isA() const { return 210; }

// The name AB hashes to 0x4142, and ABC to 0x4142 ^ 0x4300 = 0x0242. The path stays out, in step
// with isEqual, so equal records have equal hashes.
unsigned QV_MapPart::hash() const { return QV_MapHash(m_name); }

int QV_MapPart::isEqual(const QVS_Obj* other) const {
  // Null equals nothing. Any other argument must point to a QV_MapPart, since the cast below does
  // not check the type.
  if (other == nullptr) return 0;
  const QV_MapPart* part = static_cast<const QV_MapPart*>(other);
  return QV_strcmp(const_cast<char*>(m_name), const_cast<char*>(part->m_name)) == 0 ? 1 : 0;
}

// No length is passed in: the buffer must be as large as the name field, whatever the length of
// the text expected.
void QV_MapPart::GetName(char* buffer) const {
  QV_strcpy(buffer, sizeof m_name, const_cast<char*>(m_name));
}

// Changing the path leaves hash and isEqual as they were, so it can be done while the record is
// filed under its hash.
void QV_MapPart::SetPath(char* path) { QV_strcpy(m_path, sizeof m_path, path); }

void QV_MapPart::GetPath(char* buffer) { QV_strcpy(buffer, sizeof m_path, m_path); }

void QV_MapPart::operator=(QV_MapPart& other) {
  // Copying a field onto itself would be an overlapping copy.
  if (&other == this) return;
  // This replaces the identity too: a record filed in a hashed collection must not be assigned a
  // different name while it is there.
  QV_strcpy(m_name, sizeof m_name, other.m_name);
  QV_strcpy(m_path, sizeof m_path, other.m_path);
}

// --- QV_MapFPart -----------------------------------------------------------

QV_MapFPart::QV_MapFPart(char* name, char* cellName, char* path, bool supportAlternate)
    : QV_MapPart(name, path), m_supportAlternate(supportAlternate) {
  // The hint has no constructor argument, so it starts empty and waits for SetHint.
  QV_memset(m_hint, 0, sizeof m_hint);
  QV_memset(m_cellName, 0, sizeof m_cellName);
  QV_strcpy(m_cellName, sizeof m_cellName, cellName);
}

// The base copies name and path; the fields added by this class follow, hint included, although
// the hint plays no part in equality.
QV_MapFPart::QV_MapFPart(QV_MapFPart& other)
    : QV_MapPart(other), m_supportAlternate(other.m_supportAlternate) {
  QV_memset(m_hint, 0, sizeof m_hint);
  QV_memset(m_cellName, 0, sizeof m_cellName);
  QV_strcpy(m_hint, sizeof m_hint, other.m_hint);
  QV_strcpy(m_cellName, sizeof m_cellName, other.m_cellName);
}

QV_MapFPart::~QV_MapFPart() {}

unsigned short QV_MapFPart::isA() const { return 211; }

// The two halves are hashed on their own, so (abc, d) and (ab, cd) differ.
unsigned QV_MapFPart::hash() const { return QV_MapHash(m_name) ^ QV_MapHash(m_cellName); }

int QV_MapFPart::isEqual(const QVS_Obj* other) const {
  if (other == nullptr) return 0;
  const QV_MapFPart* part = static_cast<const QV_MapFPart*>(other);
  // Both halves must match: (R1, X) and (R1, Y) agree here and are told apart by the cell name
  // below. Path, hint and the alternate flag are ignored.
  if (QV_strcmp(const_cast<char*>(m_name), const_cast<char*>(part->m_name)) != 0) return 0;
  return QV_strcmp(const_cast<char*>(m_cellName), const_cast<char*>(part->m_cellName)) == 0 ? 1 : 0;
}

void QV_MapFPart::GetCellName(char* buffer) const {
  // As with GetName, the bound describes the field, so the caller's buffer has to match it.
  QV_strcpy(buffer, sizeof m_cellName, const_cast<char*>(m_cellName));
}

void QV_MapFPart::SetHint(char* hint) { QV_strcpy(m_hint, sizeof m_hint, hint); }

// Returns the field itself, which lives as long as the record and shows later SetHint calls.
// Passing this pointer back to SetHint on the same record would be an overlapping copy.
char* QV_MapFPart::GetHint() { return m_hint; }

void QV_MapFPart::SetSupportAlternate(bool supportAlternate) {
  m_supportAlternate = supportAlternate;
}

bool QV_MapFPart::IsSupportAlternate() { return m_supportAlternate; }

QV_MapFPart& QV_MapFPart::operator=(QV_MapFPart& other) {
  if (&other == this) return *this;
  // Name and path belong to the base and would keep their old values without this call.
  QV_MapPart::operator=(other);
  QV_strcpy(m_hint, sizeof m_hint, other.m_hint);
  QV_strcpy(m_cellName, sizeof m_cellName, other.m_cellName);
  m_supportAlternate = other.m_supportAlternate;
  return *this;
}

// Reads the other's name through its own GetName, as a host's subclass may
// present it; for records of this library the result is that of isEqual.
bool QV_MapFPart::operator==(const QV_MapFPart& other) const {
  // GetName is not told the buffer's size, so a subclass's override must write at most
  // QV_MAP_NAME_SIZE bytes, terminator included.
  char name[QV_MAP_NAME_SIZE];
  char cellName[QV_MAP_NAME_SIZE];
  other.GetName(name);
  QV_strcpy(cellName, sizeof cellName, const_cast<char*>(other.m_cellName));
  // This record's name comes from its field while the other's came through GetName, so swapping
  // the operands can change the result when a subclass presents its name differently.
  return QV_strcmp(const_cast<char*>(m_name), name) == 0 &&
         QV_strcmp(const_cast<char*>(m_cellName), cellName) == 0;
}

// --- QV_MapLibPart ---------------------------------------------------------

QV_MapLibPart::QV_MapLibPart(char* name, char* path, bool select, char* subSeriesName, bool isUser,
                             bool isObsolete)
    : QV_MapPart(name, path),
      m_select(select),
      m_isUser(isUser),
      m_isObsolete(isObsolete),
      m_series(nullptr) {
  QV_memset(m_genericPath, 0, sizeof m_genericPath);
  QV_memset(m_subSeriesName, 0, sizeof m_subSeriesName);
  QV_memset(m_vendorCode, 0, sizeof m_vendorCode);
  QV_memset(m_seriesName, 0, sizeof m_seriesName);
  QV_strcpy(m_subSeriesName, sizeof m_subSeriesName, subSeriesName);
}

// The copy shares the source's series leaf, since just the pointer is taken; the texts become
// independent.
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

// m_series is not deleted here: the leaf belongs to someone else and must outlive its use through
// this record.
QV_MapLibPart::~QV_MapLibPart() {}

// The identifiers tell hosts the kind of a part without asking each flag.
unsigned short QV_MapLibPart::isA() const {
  // Selecting a part raises the identifier by one (221 to 222, 219 to 220, 217 to 218, 215 to
  // 216), except with a generic path, where 212 becomes 214.
  if (m_isObsolete) {
    if (m_isUser) return m_select ? 222 : 221;
    return m_select ? 220 : 219;
  }
  if (m_isUser) return m_select ? 218 : 217;
  char empty[1] = {'\0'};
  // Reached just for parts that are neither obsolete nor user, so setting a generic path on other
  // parts does not alter their identifier.
  bool hasGenericPath = QV_strcmp(const_cast<char*>(m_genericPath), empty) != 0;
  if (m_select) return hasGenericPath ? 214 : 216;
  return hasGenericPath ? 212 : 215;
}

// The three flag setters also change what isA returns, so an identifier read earlier may no longer
// hold.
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
// Stores the pointer alone; a leaf set before is neither released nor changed.
void QV_MapLibPart::SetSeries(PKDB_LibLeaf* series) { m_series = series; }

// Gives the live field, not a copy. Writing through it must stay within the field and keep the
// terminator, and emptying it can change isA.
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
  // Guards the text copies below against overlapping, which the base's own check would not do for
  // this class's fields.
  if (&other == this) return;
  QV_MapPart::operator=(other);
  m_select = other.m_select;
  m_isUser = other.m_isUser;
  m_isObsolete = other.m_isObsolete;
  QV_strcpy(m_genericPath, sizeof m_genericPath, other.m_genericPath);
  QV_strcpy(m_subSeriesName, sizeof m_subSeriesName, other.m_subSeriesName);
  QV_strcpy(m_vendorCode, sizeof m_vendorCode, other.m_vendorCode);
  QV_strcpy(m_seriesName, sizeof m_seriesName, other.m_seriesName);
  // Replaces the borrowed pointer without releasing the old leaf.
  m_series = other.m_series;
}
