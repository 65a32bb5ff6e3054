// Deterministic mapping-file content for the benchmarks: factory parts with
// three library parts each, named and laid out the way a board design's
// mapping looks (resistors, capacitors, ICs and discretes, with package cell
// names, subseries, vendor codes and paths of 35 to 80 characters). Every
// path is written with backslashes, as a host on Windows writes it.
//
// Every value is a pure function of (seed, index), so a part can be produced
// again on its own (for example to look it up) without keeping the whole
// mapping in memory, and two runs give byte-identical files.
#ifndef VAREZ_BENCH_MAPFILE_GEN_H
#define VAREZ_BENCH_MAPFILE_GEN_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace varez_bench {

inline constexpr std::uint64_t kMappingSeed = 0x5EED0F00DULL;
inline constexpr unsigned kLibPartsPerFactoryPart = 3;
// The version stored in generated texts; a Read of them gives this version.
inline constexpr unsigned kGeneratedVersion = 41;
// Every path the generator makes has a length in this range.
inline constexpr std::size_t kMinPathLength = 35;
inline constexpr std::size_t kMaxPathLength = 80;

struct GeneratedLibPart {
  std::string name;
  std::string subseries;     // empty: none (the text then says "NoSeries")
  std::string generic_path;  // may be empty
  std::string path;          // may be empty
  std::string vendor;        // may be empty
  bool select = false;
  bool user = false;
  bool obsolete = false;
};

struct GeneratedFactoryPart {
  std::string name;  // unique within one mapping (it carries the index)
  std::string cell;  // may be empty
  std::string path;
  std::vector<GeneratedLibPart> parts;
};

// The factory part at `index` of the mapping made from `seed`.
GeneratedFactoryPart MakeFactoryPart(std::uint64_t seed, std::size_t index);

// The mapping text of factory parts 0 .. count-1, byte for byte as the
// library's writer lays it out (quoted values, "NoSeries" for an empty
// subseries, a blank after each factory part's name, an empty line after
// the version and after each block), with kGeneratedVersion as its version.
std::string MakeMappingText(std::uint64_t seed, std::size_t count);

// The same content as a JSON document:
//   {"version": N, "factory_parts": [{"name", "cell", "path",
//    "library_parts": [{"name", "subseries", "select", "user", "obsolete",
//                       "generic_path", "path", "vendor"}]}]}
// "cell", "generic_path", "path" (of a library part) and "vendor" are left
// out when empty, as the text leaves out their records; "subseries" holds
// what a reader of the text stores ("NoSeries" for none).
std::string MakeMappingJson(std::uint64_t seed, std::size_t count);

}  // namespace varez_bench

#endif  // VAREZ_BENCH_MAPFILE_GEN_H
