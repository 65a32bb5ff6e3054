/*
 * Turns mapping records into plain values that tests can compare and print, and builds and tears
 * down documents made from such values. Add creates the records and their library list and hands
 * both to the document; Snapshot reads them back through ValuesOf, so a test can compare what it
 * put in with what it finds. DestroyContents works in two phases: it first collects the objects to
 * delete, and only then deletes them and clears the document.
 */
#include "documents.h"

#include <set>
#include <sstream>

#include "test_support.h"
#include "varez/map_lib_list.h"

namespace varez_test {

namespace {

std::string NameOf(const QV_MapPart& part) {
  char name[QV_MAP_NAME_SIZE];
  part.GetName(name);
  return name;
}

}  // namespace

LibPartValues ValuesOf(QV_MapLibPart& part) {
  LibPartValues values;
  values.name = NameOf(part);
  values.subseries = part.GetSubSeriesName();
  values.select = part.GetSelect();
  values.user = part.GetIsUser();
  values.obsolete = part.GetIsObsolite();
  values.generic_path = part.GetGenericPath();
  char path[QV_MAP_PATH_SIZE];
  part.GetPath(path);
  values.path = path;
  values.vendor_code = part.GetVendorCode();
  values.series_name = part.GetSeriesName();
  values.series = part.GetSeries();
  return values;
}

FactoryValues ValuesOf(QV_MapFPart& factory) {
  FactoryValues values;
  values.name = NameOf(factory);
  char cell[QV_MAP_NAME_SIZE];
  factory.GetCellName(cell);
  values.cell_name = cell;
  char path[QV_MAP_PATH_SIZE];
  factory.GetPath(path);
  values.path = path;
  values.hint = factory.GetHint();
  values.support_alternate = factory.IsSupportAlternate();
  return values;
}

namespace {

// Quotes the text and escapes quotes, backslashes and bytes outside printable ASCII, so that stray
// bytes show in a failure message. A newline (0x0a) comes out as \x0a: its high half 0 picks '0'
// and its low half 10 picks 'a'.
std::string Printable(const std::string& text) {
  std::ostringstream out;
  out << '"';
  // The byte must be unsigned: where char is signed, 0xe9 would be negative, and shifting it would
  // give kHex a negative index.
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out << '\\' << c;
    } else if (c >= 0x20 && c < 0x7f) {
      out << c;
    } else {
      static const char kHex[] = "0123456789abcdef";
      out << "\\x" << kHex[c >> 4] << kHex[c & 15];
    }
  }
  out << '"';
  return out.str();
}

}  // namespace

// The series leaf is compared by address, not by content.
bool LibPartValues::operator==(const LibPartValues& o) const {
  return name == o.name && subseries == o.subseries && select == o.select && user == o.user &&
         obsolete == o.obsolete && generic_path == o.generic_path && path == o.path &&
         vendor_code == o.vendor_code && series_name == o.series_name && series == o.series;
}

// Parts are compared in order, so the same parts in another order make the factories unequal.
bool FactoryValues::operator==(const FactoryValues& o) const {
  return name == o.name && cell_name == o.cell_name && path == o.path && hint == o.hint &&
         support_alternate == o.support_alternate && parts == o.parts;
}

void PrintTo(const LibPartValues& p, std::ostream* out) {
  *out << "{part " << Printable(p.name) << " sub " << Printable(p.subseries) << " flags "
       << p.select << p.user << p.obsolete << " generic " << Printable(p.generic_path) << " path "
       << Printable(p.path) << " vendor " << Printable(p.vendor_code) << " series "
       << Printable(p.series_name) << " leaf " << p.series << "}";
}

void PrintTo(const FactoryValues& f, std::ostream* out) {
  *out << "{factory " << Printable(f.name) << " cell " << Printable(f.cell_name) << " path "
       << Printable(f.path) << " hint " << Printable(f.hint) << " alt " << f.support_alternate
       << " parts [";
  for (const LibPartValues& p : f.parts) {
    *out << "\n    ";
    PrintTo(p, out);
  }
  *out << "]}";
}

OwnedDocument::~OwnedDocument() { DestroyContents(document_); }

QV_MapFPart* OwnedDocument::Add(const FactoryValues& f) {
  // Gives each string a writable buffer, as the record calls take data() of a non-const vector.
  // These buffers last until Add returns, those of a part only for its turn of the loop.
  std::vector<char> name = Chars(f.name), cell = Chars(f.cell_name), path = Chars(f.path),
                    hint = Chars(f.hint);
  auto* factory = new QV_MapFPart(name.data(), cell.data(), path.data(), f.support_alternate);
  factory->SetHint(hint.data());
  auto* list = new QV_MapLibList;
  for (const LibPartValues& p : f.parts) {
    std::vector<char> part_name = Chars(p.name), part_path = Chars(p.path),
                      sub = Chars(p.subseries), generic = Chars(p.generic_path),
                      vendor = Chars(p.vendor_code);
    auto* part = new QV_MapLibPart(part_name.data(), part_path.data(), p.select, sub.data(), p.user,
                                   p.obsolete);
    part->SetGenericPath(generic.data());
    part->SetVendorCode(vendor.data());
    std::vector<char> series_name = Chars(p.series_name);
    part->SetSeriesName(series_name.data());
    // The values hold the leaf as a const void pointer, so constness and type are both cast back.
    // The part gets that same pointer; no leaf is created here.
    part->SetSeries(static_cast<PKDB_LibLeaf*>(const_cast<void*>(p.series)));
    list->Insert(part);
  }
  document_.Insert(factory, list);
  return factory;
}

void DestroyContents(VAREZ& document) {
  // Sets, so that an object reached by two paths is still deleted only once.
  std::set<QVS_Obj*> keys, lists, parts, orphans;
  {
    QVS_List order = document.Get_List();
    QV_MapFPart* key = document.GetFirstFactoryPart();
    for (; key != nullptr; key = document.GetNextFactoryPart()) keys.insert(key);
    QVS_List_Iterator walk(order);
    while (QVS_Obj* entry = walk()) {
      // An entry of the ordered list that the factory-part iteration did not yield is deleted
      // here; the keys themselves are left to the document.
      if (!keys.count(entry)) orphans.insert(entry);
    }
  }
  for (QVS_Obj* key : keys) {
    auto* factory = static_cast<QV_MapFPart*>(key);
    char name[QV_MAP_NAME_SIZE], cell[QV_MAP_NAME_SIZE];
    factory->GetName(name);
    factory->GetCellName(cell);
    QV_MapLibList* list = document.GetPartLibList(name, cell);
    // Two factory parts may lead to the same list; its parts are gathered the first time only.
    if (!list || !lists.insert(list).second) continue;
    QVS_List_Iterator walk(*list);
    while (QVS_Obj* part = walk()) parts.insert(part);
  }
  // Deleting waits until every walk and name lookup is done, because those read the objects.
  for (QVS_Obj* part : parts) delete part;
  for (QVS_Obj* orphan : orphans) delete orphan;
  // The ordered list still points to the deleted orphans, so it is emptied before Clear runs.
  document.Set_List(QVS_List());
  document.Clear();
}

std::vector<FactoryValues> Snapshot(VAREZ& document) {
  std::vector<FactoryValues> snapshot;
  QVS_List order = document.Get_List();
  QVS_List_Iterator walk(order);
  while (QVS_Obj* entry = walk()) {
    FactoryValues values = ValuesOf(*static_cast<QV_MapFPart*>(entry));
    std::vector<char> name = Chars(values.name), cell_name = Chars(values.cell_name);
    if (QV_MapLibList* list = document.GetPartLibList(name.data(), cell_name.data())) {
      QVS_List_Iterator parts(*list);
      while (QVS_Obj* part = parts()) {
        // ValuesOf leaves a factory's parts empty; they are filled in here from the list found by
        // name and cell name.
        values.parts.push_back(ValuesOf(*static_cast<QV_MapLibPart*>(part)));
      }
    }
    snapshot.push_back(std::move(values));
  }
  return snapshot;
}

}  // namespace varez_test
