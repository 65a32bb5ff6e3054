/*
 * Builds each factory part from a generator seeded by seed and index, then renders it as mapping
 * text or JSON. One roll picks the family, an identity fixes value and package, and the library
 * part names and paths derive from both. The two renderings ask for the same parts one at a time,
 * so they agree in content without sharing any stored data. The sequence of random draws is part
 * of the output: adding, removing or moving a draw changes what follows it within that part, but
 * no other part.
 */
#include "bench/mapfile_gen.h"

#include <array>
#include <cstdio>

namespace varez_bench {
namespace {

// splitmix64: tiny, fast to seed once per part, and the same on every
// platform (the standard distributions are not).
class PartRandom {
 public:
  // The multiplier is odd, so different indexes give different starting states under one seed.
  // Index + 1 keeps part 0 from starting at the bare seed.
  PartRandom(std::uint64_t seed, std::size_t index)
      : state_(seed ^ (0x9E3779B97F4A7C15ULL * (index + 1))) {}

  // Adds a fixed step to the state, then scrambles a copy of it with shifts and multiplications.
  // The state itself never holds scrambled bits, and the unsigned arithmetic wraps around by
  // definition, which the algorithm relies on.
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // 0 .. n-1.
  std::size_t Below(std::size_t n) { return static_cast<std::size_t>(Next() % n); }
  // True with probability percent / 100.
  bool Percent(unsigned percent) { return Below(100) < percent; }
  // Uses up one draw whatever the array holds. The array must have at least one item, since Below
  // takes a remainder by N, and it must outlive the returned reference.
  template <typename T, std::size_t N>
  const T& Pick(const std::array<T, N>& items) {
    return items[Below(N)];
  }

 private:
  // The only thing that changes between draws. Helpers take the generator by reference so that
  // they go on from here; a copy would repeat draws.
  std::uint64_t state_;
};

// Pads with zeros to seven digits, so 42 gives "0000042". A larger index is not cut but simply
// prints longer, and 24 bytes hold the 20 digits of the largest 64-bit value with its terminator.
std::string Digits7(std::size_t index) {
  char buffer[24];
  std::snprintf(buffer, sizeof buffer, "%07zu", index);
  return buffer;
}

// `directory` + `stem` + `extension`, with directories added or the stem cut
// so that the length lies within [kMinPathLength, kMaxPathLength].
std::string FitPath(std::string directory, std::string stem, const std::string& extension,
                    char separator, PartRandom& random) {
  // With its separator a word adds 7 or 9 characters. A path of 30 characters thus becomes 37 or
  // 39, and padding can end at 43 at most (34 + 9), far below the upper limit.
  static const std::array<const char*, 4> kPadding = {"Standard", "Common", "Released", "Approved"};
  // The number of draws made here depends on the lengths, so a change to a root or folder name can
  // also shift the later draws of the same part.
  while (directory.size() + stem.size() + extension.size() < kMinPathLength) {
    directory += random.Pick(kPadding);
    directory += separator;
  }
  // Only the stem is cut, from its end, so folders and extension stay whole. Directory and
  // extension together must not exceed kMaxPathLength, because the unsigned subtraction below
  // would wrap around. With 50 fixed characters, for example, a stem of 40 is cut to 30.
  const std::size_t fixed = directory.size() + extension.size();
  if (fixed + stem.size() > kMaxPathLength) stem.resize(kMaxPathLength - fixed);
  return directory + stem + extension;
}

// One maker of a library part: how its name is built from the factory
// part's value and package, and what the text says about it.
struct Maker {
  // Becomes the vendor field, in about half of the library parts.
  const char* vendor;
  const char* subseries;  // empty: none
  // The directory under "Parts\\" in the library part's own path; the generic path uses the
  // family's folder instead.
  const char* folder;
};

// The position of a maker matters: MakeFactoryPart walks the makers by index, and LibPartName
// chooses its name pattern by the same index.
struct Family {
  const char* folder;  // under the footprint and library roots
  std::array<Maker, 3> makers;
};

// The order is tied to the code: the family numbers 0 to 3 index this table and also select the
// cases in MakeIdentity and LibPartName. Moving a row here without those cases would pair, say,
// resistor names with capacitor folders.
const std::array<Family, 4> kFamilies = {{
    {"Passives\\Resistors",
     {{{"YAG", "RC", "Yageo"}, {"PAN", "ERJ", "Panasonic"}, {"VIS", "", "Vishay"}}}},
    {"Passives\\Capacitors",
     {{{"MUR", "X7R", "Murata"}, {"SAM", "X5R", "Samsung"}, {"TDK", "", "TDK"}}}},
    {"Integrated\\Analog",
     {{{"TI", "", "TexasInstruments"}, {"ST", "", "STMicro"}, {"ON", "", "onsemi"}}}},
    {"Discretes\\SmallSignal",
     {{{"NXP", "", "Nexperia"}, {"DIO", "", "Diodes"}, {"ROH", "", "Rohm"}}}},
}};

// LibPartName cuts pieces out of these by position (characters 0-1, or character 1 alone), so an
// entry needs at least two characters.
const std::array<const char*, 4> kChipPackages = {"0402", "0603", "0805", "1206"};
const std::array<const char*, 11> kResistances = {"10R", "47R", "100R", "1K",   "2K2", "4K7",
                                                  "10K", "22K", "47K",  "100K", "1M"};
const std::array<const char*, 7> kCapacitances = {"10P", "100P", "1N", "10N", "100N", "1U", "10U"};
const std::array<const char*, 4> kVoltages = {"6V3", "10V", "16V", "50V"};
const std::array<const char*, 6> kIcs = {"LM358", "TLV70033", "AMS1117",
                                         "NE555", "TPS62130", "MCP6002"};
const std::array<const char*, 5> kIcCells = {"SOIC8", "SOT23-5", "QFN16", "TSSOP14", "SOT223"};
const std::array<const char*, 5> kDiscretes = {"BAT54S", "BC847B", "1N4148W", "BSS138", "MMBT3904"};
const std::array<const char*, 3> kDiscreteCells = {"SOT23", "SOD123", "SOD323"};
const std::array<const char*, 3> kFootprintRoots = {
    "C:\\EDA\\Footprints\\", "\\\\eda-srv\\cad\\fp\\", "D:\\Design\\Lib\\FP\\"};
const std::array<const char*, 3> kLibraryRoots = {"C:\\EDA\\Library\\", "\\\\eda-srv\\cad\\lib\\",
                                                  "D:\\Design\\Lib\\"};

// What a factory part is before it gets its library parts: its name, cell
// and the value/package text that its library part names are built from.
struct Identity {
  std::string name;
  std::string cell;
  std::string value;
  std::string package;
};

// Draws the value and package and joins them with the index into a name. Family 0 with package
// 0603, value 10K, the 1% branch and index 42 gives the name "R0603_10K_1%_0000042" and the cell
// "SMD0603". The index at the end keeps names apart when two parts draw the same value and
// package.
Identity MakeIdentity(std::size_t family, std::size_t index, PartRandom& random) {
  Identity id;
  switch (family) {
    case 0: {
      id.package = random.Pick(kChipPackages);
      id.value = random.Pick(kResistances);
      id.name = "R" + id.package + "_" + id.value + "_" + (random.Percent(70) ? "1%" : "5%") + "_" +
                Digits7(index);
      id.cell = "SMD" + id.package;
      break;
    }
    case 1: {
      id.package = random.Pick(kChipPackages);
      id.value = random.Pick(kCapacitances);
      id.name =
          "C" + id.package + "_" + id.value + "_" + random.Pick(kVoltages) + "_" + Digits7(index);
      id.cell = "SMD" + id.package;
      break;
    }
    // From here on the package text is used as the cell name unchanged, without the "SMD" prefix
    // that the bare size codes of the chips get.
    case 2: {
      id.value = random.Pick(kIcs);
      id.package = random.Pick(kIcCells);
      id.name = "U_" + id.value + "_" + id.package + "_" + Digits7(index);
      id.cell = id.package;
      break;
    }
    default: {
      id.value = random.Pick(kDiscretes);
      id.package = random.Pick(kDiscreteCells);
      id.name = std::string(random.Percent(50) ? "D_" : "Q_") + id.value + "_" + id.package + "_" +
                Digits7(index);
      id.cell = id.package;
      break;
    }
  }
  // Some designs leave the cell name out (no "ALT_CELL:" record).
  if (random.Percent(10)) id.cell.clear();
  return id;
}

// A manufacturer's part number for the value and package, by maker.
std::string LibPartName(std::size_t family, std::size_t maker, const Identity& id,
                        PartRandom& random) {
  static const std::array<const char*, 4> kSuffixes = {"", "-T", "-TR", "/R7"};
  std::string name;
  // Numbers the family and maker pairs in one row: family 1 with maker 2 is case 5. The 3 is the
  // number of makers in a Family, so another count there needs new case numbers here.
  switch (family * 3 + maker) {
    case 0:
      name = "RC" + id.package + "FR-07" + id.value + "L";
      break;
    case 1:
      // Takes the second digit of the package only: 0603 with value 10K gives "ERJ-6EKF10KV".
      name = "ERJ-" + id.package.substr(1, 1) + "EKF" + id.value + "V";
      break;
    case 2:
      name = "CRCW" + id.package + id.value + "FKEA";
      break;
    case 3:
      // Takes the first two digits, so 0805 contributes "08".
      name = "GRM" + id.package.substr(0, 2) + "5R71C" + id.value + "KA88D";
      break;
    case 4:
      name = "CL" + id.package.substr(0, 2) + "B" + id.value + "KO5NNNC";
      break;
    case 5:
      name = "C" + id.package + "X7R1C" + id.value + "K050BC";
      break;
    case 6:
      // From this case on the name depends on the value alone, so factory parts that differ only
      // in package can share library part names.
      name = id.value + "DR";
      break;
    case 7:
      name = id.value + "DT";
      break;
    case 8:
      name = id.value + "ADR2G";
      break;
    case 9:
      name = id.value + ",215";
      break;
    case 10:
      name = id.value + "-7-F";
      break;
    default:
      name = id.value + "HZGT116";
      break;
  }
  // The first suffix is empty, so about one name in four stays as built.
  return name + random.Pick(kSuffixes);
}

// Fills one library part from its maker's row. Fields whose chance fails stay empty, and both
// renderers then leave their records out. The name is made first because both paths use it as
// their stem.
GeneratedLibPart MakeLibPart(std::size_t family, std::size_t maker, const Identity& id,
                             bool selected, PartRandom& random) {
  const Maker& m = kFamilies[family].makers[maker];
  GeneratedLibPart part;
  part.name = LibPartName(family, maker, id, random);
  part.subseries = m.subseries;
  part.select = selected;
  part.user = random.Percent(5);
  part.obsolete = random.Percent(3);
  if (random.Percent(50)) part.vendor = m.vendor;

  // Library paths as a host on Windows writes them, with backslashes: a
  // reader hands them to QV_FixPathDelimiters, which on POSIX turns every
  // one into a slash, so that work is part of what a Read is timed for.
  const std::string folder(kFamilies[family].folder);
  // Drawn once, so the generic path and the part path of one library part share a root. The draw
  // is made even when neither path is kept.
  const std::string root = random.Pick(kLibraryRoots);
  if (random.Percent(60)) {
    part.generic_path =
        FitPath(root + "Generic\\" + folder + "\\", part.name, ".sym", '\\', random);
  }
  if (random.Percent(80)) {
    part.path = FitPath(root + "Parts\\" + m.folder + "\\", part.name, ".prt", '\\', random);
  }
  return part;
}

// Copies the value without escaping anything: backslashes in paths stay single, and a quote inside
// a value would end it early. None of the tables here contains a quote.
void AppendQuoted(std::string& out, const std::string& value) {
  out += '"';
  out += value;
  out += '"';
}

// Escapes quotes and backslashes, so each path separator takes two characters in JSON. Control
// characters are not escaped; the values built here contain none.
void AppendJsonString(std::string& out, const std::string& value) {
  out += '"';
  for (char c : value) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
}

// Starts with a comma, so it can only follow a member already written. The callers therefore write
// "name" by hand first. The key is copied without escaping.
void AppendJsonField(std::string& out, const char* key, const std::string& value) {
  out += ",\"";
  out += key;
  out += "\":";
  AppendJsonString(out, value);
}

void AppendJsonFlag(std::string& out, const char* key, bool value) {
  out += ",\"";
  out += key;
  out += value ? "\":true" : "\":false";
}

// Writes one block in a fixed record order, with the optional records of a library part directly
// after its QVP line. The three letters on that line are select, user and obsolete, as in: QVP:
// "LM358DR" "NoSeries" T F F.
void AppendTextBlock(std::string& out, const GeneratedFactoryPart& fp) {
  out += "FPT: ";
  AppendQuoted(out, fp.name);
  out += " \nFPH: ";
  AppendQuoted(out, fp.path);
  out += '\n';
  if (!fp.cell.empty()) {
    out += "ALT_CELL: ";
    AppendQuoted(out, fp.cell);
    out += '\n';
  }
  for (const GeneratedLibPart& part : fp.parts) {
    out += "QVP: ";
    AppendQuoted(out, part.name);
    out += ' ';
    AppendQuoted(out, part.subseries.empty() ? "NoSeries" : part.subseries);
    out += part.select ? " T" : " F";
    out += part.user ? " T" : " F";
    out += part.obsolete ? " T\n" : " F\n";
    if (!part.generic_path.empty()) {
      out += "QVP1: ";
      AppendQuoted(out, part.generic_path);
      out += '\n';
    }
    if (!part.path.empty()) {
      out += "QVP2: ";
      AppendQuoted(out, part.path);
      out += '\n';
    }
    if (!part.vendor.empty()) {
      out += "VND: ";
      AppendQuoted(out, part.vendor);
      out += '\n';
    }
  }
  out += '\n';
}

void AppendJsonPart(std::string& out, const GeneratedFactoryPart& fp) {
  out += "{\"name\":";
  AppendJsonString(out, fp.name);
  if (!fp.cell.empty()) AppendJsonField(out, "cell", fp.cell);
  AppendJsonField(out, "path", fp.path);
  out += ",\"library_parts\":[";
  // The comma goes before every element but the first, which leaves no trailing comma and makes an
  // empty list come out as [].
  for (std::size_t i = 0; i < fp.parts.size(); ++i) {
    const GeneratedLibPart& part = fp.parts[i];
    if (i != 0) out += ',';
    out += "{\"name\":";
    AppendJsonString(out, part.name);
    AppendJsonField(out, "subseries", part.subseries.empty() ? "NoSeries" : part.subseries);
    AppendJsonFlag(out, "select", part.select);
    AppendJsonFlag(out, "user", part.user);
    AppendJsonFlag(out, "obsolete", part.obsolete);
    if (!part.generic_path.empty()) AppendJsonField(out, "generic_path", part.generic_path);
    if (!part.path.empty()) AppendJsonField(out, "path", part.path);
    if (!part.vendor.empty()) AppendJsonField(out, "vendor", part.vendor);
    out += '}';
  }
  out += "]}";
}

}  // namespace

GeneratedFactoryPart MakeFactoryPart(std::uint64_t seed, std::size_t index) {
  PartRandom random(seed, index);
  // Passives dominate a real board: 40% resistors, 35% capacitors.
  const std::size_t roll = random.Below(100);
  // Rolls 0-39, 40-74, 75-89 and 90-99 give families 0 to 3, that is 40, 35, 15 and 10 percent.
  const std::size_t family = roll < 40 ? 0 : roll < 75 ? 1 : roll < 90 ? 2 : 3;
  const Identity id = MakeIdentity(family, index, random);

  GeneratedFactoryPart fp;
  fp.name = id.name;
  fp.cell = id.cell;
  fp.path = FitPath(std::string(random.Pick(kFootprintRoots)) + kFamilies[family].folder + "\\",
                    id.name, ".fp", '\\', random);
  // Mostly the first maker is the selected one; now and then another.
  const std::size_t selected = random.Percent(70) ? 0 : random.Below(kLibPartsPerFactoryPart);
  // The bound must not exceed the three makers a Family holds, as the index goes straight into
  // that array.
  for (std::size_t maker = 0; maker < kLibPartsPerFactoryPart; ++maker) {
    fp.parts.push_back(MakeLibPart(family, maker, id, maker == selected, random));
  }
  return fp;
}

std::string MakeMappingText(std::uint64_t seed, std::size_t count) {
  std::string text = "Version: " + std::to_string(kGeneratedVersion) + "\n\n";
  // An estimate of 700 bytes a block saves most regrowth while appending; a longer text still
  // grows by itself. The spare room is given up at the end, so that a large mapping does not keep
  // it.
  text.reserve(count * 700 + 64);
  for (std::size_t i = 0; i < count; ++i) AppendTextBlock(text, MakeFactoryPart(seed, i));
  text.shrink_to_fit();
  return text;
}

std::string MakeMappingJson(std::uint64_t seed, std::size_t count) {
  std::string json = "{\"version\":" + std::to_string(kGeneratedVersion) + ",\"factory_parts\":[";
  // More per part than for the text, because keys are spelled out in every object and backslashes
  // are doubled.
  json.reserve(count * 900 + 64);
  for (std::size_t i = 0; i < count; ++i) {
    if (i != 0) json += ',';
    AppendJsonPart(json, MakeFactoryPart(seed, i));
  }
  json += "]}";
  json.shrink_to_fit();
  return json;
}

}  // namespace varez_bench
