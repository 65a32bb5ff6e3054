// QV_MapLibPart: a library part, one candidate in a factory part's
// QV_MapLibList. See map_part.h for the rules on text fields; identity is the
// name alone (QV_MapPart's hash and isEqual).
//
// Threads: a record is used by one thread at a time, like the list and the
// document that hold it.
#ifndef VAREZ_MAP_LIB_PART_H
#define VAREZ_MAP_LIB_PART_H

#include "varez/export.h"
#include "varez/map_part.h"

// A leaf of the part-library database. VAREZ only stores and returns pointers
// to it and never dereferences them.
class PKDB_LibLeaf;

class VAREZ_EXPORT QV_MapLibPart : public QV_MapPart {
 public:
  // Generic path, vendor code and series name empty; series null.
  QV_MapLibPart(char* name, char* path, bool select, char* subSeriesName, bool isUser,
                bool isObsolete);
  // Every field; the series pointer is shared, not copied.
  QV_MapLibPart(QV_MapLibPart& other);
  virtual ~QV_MapLibPart();

  // Follows the flags and the generic path:
  //   obsolete user   select -> 221 (false) / 222 (true)
  //   obsolete !user  select -> 219 / 220
  //   !obsolete user  select -> 217 / 218
  //   plain, not selected    -> 212 (generic path) / 215 (none)
  //   plain, selected        -> 214 (generic path) / 216 (none)
  virtual unsigned short isA() const;

  virtual void SetSelect(bool select);
  virtual bool GetSelect();
  virtual void SetIsUser(bool isUser);
  virtual bool GetIsUser();
  virtual void SetIsObsolite(bool isObsolete);
  virtual bool GetIsObsolite();
  // The pointer getters return the record's own arrays, valid while the
  // record lives.
  virtual char* GetSubSeriesName();
  virtual void SetSubSeriesName(char* name);
  virtual PKDB_LibLeaf* GetSeries();
  // Stored unchanged; not owned.
  virtual void SetSeries(PKDB_LibLeaf* series);
  virtual char* GetGenericPath();
  virtual void SetGenericPath(char* path);
  virtual char* GetVendorCode();
  virtual void SetVendorCode(char* code);
  virtual char* GetSeriesName();
  virtual void SetSeriesName(char* name);
  // Copies every field; the series pointer is shared.
  virtual void operator=(QV_MapLibPart& other);
  using QV_MapPart::operator=;

 protected:
  bool m_select;
  bool m_isUser;
  bool m_isObsolete;
  char m_genericPath[QV_MAP_PATH_SIZE];
  char m_subSeriesName[QV_MAP_NAME_SIZE];
  char m_vendorCode[QV_MAP_NAME_SIZE];
  char m_seriesName[QV_MAP_NAME_SIZE];
  PKDB_LibLeaf* m_series;
};

#endif  // VAREZ_MAP_LIB_PART_H
