// How much memory a document and its mapping file take per factory part in
// the build this is compiled for, the 32-bit ones above all (m32, and the
// Windows build run under wine), and so how large a mapping file a host can
// read and write back within the address space a 32-bit process has: 2 GiB,
// or 4 GiB when its executable is marked large-address-aware and runs on
// 64-bit Windows (docs/windows.md).
//
// For each size it writes the generated mapping (bench/mapfile_gen.h, three
// library parts per factory part) and counts, through this program's own
// operator new, the bytes the library asks for (the allocator's headers and
// what OpenSSL or CNG allocate themselves are not seen):
//   - Read: the peak during the call, and what stays, the records;
//   - Write of that document over its file (backup made and deleted), plain
//     and encrypted: the peak during the call above the records.
// A host that reads a file and writes it back needs the records and the
// larger of the two passing peaks at once. In a 32-bit build it then
// measures how much this process can allocate at all, in blocks of 1 MiB,
// and its largest single block (the text of a file is one block), and says
// which size of file fits.
//
// Usage: address_space [--sizes=20000,100000] [--dir=DIR] [--try=N]
//   --try=N  only reads and writes back a generated file of N factory parts
//            (made in DIR unless it is there already) and says whether that
//            fit: the check of a figure on the system itself.
// Runs everywhere the library builds, Google Benchmark or not.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "bench/mapfile_gen.h"
#include "bench/references/document_records.h"
#include "varez/document.h"
#include "varez/keys.h"

namespace {

// The counting allocator: each block carries its requested size in front.
constexpr std::size_t kHeader = 16;
bool g_counting = false;
std::int64_t g_in_use = 0;
std::int64_t g_peak = 0;
std::int64_t g_blocks = 0;

void* Allocate(std::size_t size) {
  auto* block = static_cast<unsigned char*>(std::malloc(size + kHeader));
  if (block == nullptr) return nullptr;
  std::memcpy(block, &size, sizeof size);
  if (g_counting) {
    g_in_use += static_cast<std::int64_t>(size);
    ++g_blocks;
    if (g_in_use > g_peak) g_peak = g_in_use;
  }
  return block + kHeader;
}

void Release(void* pointer) {
  if (pointer == nullptr) return;
  unsigned char* block = static_cast<unsigned char*>(pointer) - kHeader;
  std::size_t size = 0;
  std::memcpy(&size, block, sizeof size);
  if (g_counting) {
    g_in_use -= static_cast<std::int64_t>(size);
    --g_blocks;
  }
  std::free(block);
}

}  // namespace

void* operator new(std::size_t size) {
  void* block = Allocate(size);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* pointer) noexcept { Release(pointer); }
void operator delete[](void* pointer) noexcept { Release(pointer); }
void operator delete(void* pointer, std::size_t) noexcept { Release(pointer); }
void operator delete[](void* pointer, std::size_t) noexcept { Release(pointer); }

namespace {

constexpr double kMiB = 1024.0 * 1024.0;
constexpr double kGiB = 1024.0 * kMiB;

[[noreturn]] void Fail(const std::string& why) {
  std::fprintf(stderr, "address_space: %s\n", why.c_str());
  std::exit(1);
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && written;
}

long long FileSize(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return -1;
  long long size = 0;
  char chunk[1 << 16];
  for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;) size += got;
  std::fclose(file);
  return size;
}

// The generated mapping of `parts` factory parts at `path`, made unless a
// file is there; its size.
long long Corpus(const std::string& path, std::size_t parts) {
  long long size = FileSize(path);
  if (size > 0) return size;
  if (!WriteFile(path, varez_bench::MakeMappingText(varez_bench::kMappingSeed, parts))) {
    Fail("cannot write " + path);
  }
  return FileSize(path);
}

void UseKey(const std::string& dir) {
  // A key made up for this program's own files; it protects nothing.
  const std::string path = dir + "/address_space.keys";
  if (!WriteFile(path, "address-space 000102030405060708090a0b0c0d0e0f\n")) {
    Fail("cannot write " + path);
  }
  std::string error;
  if (!varez::UseKeyFile(path.c_str(), &error)) Fail("the key file is not usable: " + error);
}

struct Figures {
  long long file = 0;
  std::int64_t records = 0;
  std::int64_t blocks = 0;
  std::int64_t read_peak = 0;
  std::int64_t plain_write_peak = 0;
  std::int64_t encrypted_write_peak = 0;
};

std::int64_t WritePeak(VAREZ& document, std::string path, bool encrypted) {
  // Once beforehand, so that the measured write replaces a file of its form.
  if (!document.Write(path.data(), false, encrypted)) Fail("Write failed on " + path);
  g_peak = g_in_use;
  const std::int64_t start = g_in_use;
  if (!document.Write(path.data(), false, encrypted)) Fail("Write failed on " + path);
  return g_peak - start;
}

Figures Measure(const std::string& dir, std::size_t parts) {
  Figures figures;
  std::string path = dir + "/address_space_" + std::to_string(parts) + ".map";
  figures.file = Corpus(path, parts);
  VAREZ document;
  g_counting = true;
  g_peak = g_in_use;
  const std::int64_t start = g_in_use;
  const std::int64_t blocks = g_blocks;
  if (document.Read(path.data(), false) != EQV_RM_Success) Fail("Read failed on " + path);
  figures.read_peak = g_peak - start;
  figures.records = g_in_use - start;
  figures.blocks = g_blocks - blocks;
  figures.plain_write_peak = WritePeak(document, path, false);
  std::string encrypted = dir + "/address_space_" + std::to_string(parts) + ".edm.map";
  figures.encrypted_write_peak = WritePeak(document, encrypted, true);
  varez_bench::DestroyRecords(document);
  g_counting = false;
  std::remove(encrypted.c_str());
  return figures;
}

// How much this process can allocate in blocks of 1 MiB, and its largest
// single block (to 1 MiB).
void Probe(double* total, double* largest) {
  std::vector<void*> blocks;
  for (void* block; (block = std::malloc(1 << 20)) != nullptr;) blocks.push_back(block);
  *total = static_cast<double>(blocks.size()) * kMiB;
  for (void* block : blocks) std::free(block);
  std::size_t low = 0;
  std::size_t high = std::size_t{1} << (sizeof(void*) * 8 - 1);
  while (high - low > (std::size_t{1} << 20)) {
    const std::size_t middle = low + (high - low) / 2;
    void* block = std::malloc(middle);
    if (block != nullptr) {
      low = middle;
      std::free(block);
    } else {
      high = middle;
    }
  }
  *largest = static_cast<double>(low);
}

// Reads and writes back the file of `parts` factory parts; whether it fit.
int Try(const std::string& dir, std::size_t parts) {
  std::string path = dir + "/address_space_" + std::to_string(parts) + ".map";
  const long long size = Corpus(path, parts);
  VAREZ document;
  const bool read = document.Read(path.data(), false) == EQV_RM_Success &&
                    document.GetNumOfFactoryParts() == static_cast<int>(parts);
  const bool written = read && document.Write(path.data(), false, false);
  std::printf("%zu factory parts, a file of %.1f MiB: %s\n", parts,
              static_cast<double>(size) / kMiB,
              written ? "read and written back"
              : read  ? "read, but not written back"
                      : "not read (no room)");
  varez_bench::DestroyRecords(document);
  return written ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::size_t> sizes = {20000, 100000};
  std::string dir = ".";
  long long tried = -1;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--sizes=", 0) == 0) {
      sizes.clear();
      for (const char* at = arg.c_str() + 8; *at != '\0';) {
        char* end = nullptr;
        sizes.push_back(std::strtoull(at, &end, 10));
        at = *end == ',' ? end + 1 : end;
        if (end == at && *at != '\0') Fail("bad --sizes");
      }
    } else if (arg.rfind("--dir=", 0) == 0) {
      dir = arg.substr(6);
    } else if (arg.rfind("--try=", 0) == 0) {
      tried = std::atoll(arg.c_str() + 6);
    } else {
      Fail("unknown argument " + arg + " (--sizes=LIST, --dir=DIR, --try=N)");
    }
  }
  if (tried > 0) return Try(dir, static_cast<std::size_t>(tried));
  UseKey(dir);

  std::printf("%u-bit build, per factory part (three library parts each):\n",
              static_cast<unsigned>(sizeof(void*) * 8));
  std::printf("%10s %10s %10s %10s %12s %12s %12s\n", "parts", "file B", "records B", "blocks",
              "read peak B", "write peak B", "encr. peak B");
  Figures last;
  for (const std::size_t parts : sizes) {
    last = Measure(dir, parts);
    const double n = static_cast<double>(parts);
    std::printf("%10zu %10.0f %10.0f %10.1f %12.0f %12.0f %12.0f\n", parts,
                static_cast<double>(last.file) / n, static_cast<double>(last.records) / n,
                static_cast<double>(last.blocks) / n, static_cast<double>(last.read_peak) / n,
                static_cast<double>(last.plain_write_peak) / n,
                static_cast<double>(last.encrypted_write_peak) / n);
  }
  const double n = static_cast<double>(sizes.back());
  const double passing = static_cast<double>(std::max(
      last.read_peak - last.records, std::max(last.plain_write_peak, last.encrypted_write_peak)));
  const double per_part = (static_cast<double>(last.records) + passing) / n;
  const double file_per_part = static_cast<double>(last.file) / n;
  std::printf(
      "a read and a write back need %.0f B per factory part at their peak, %.2f times "
      "the file\n",
      per_part, per_part / file_per_part);
  if (sizeof(void*) != 4) return 0;
  double total = 0;
  double largest = 0;
  Probe(&total, &largest);
  const double parts_fit = total / per_part;
  std::printf(
      "this process can allocate %.0f MiB in all, %.0f MiB in one block: about %.0f "
      "factory parts, a file of %.0f MiB\n",
      total / kMiB, largest / kMiB, parts_fit, parts_fit * file_per_part / kMiB);
  for (const double space : {2 * kGiB, 4 * kGiB}) {
    const double fit = space / per_part;
    std::printf(
        "%.0f GiB of address space, all of it for the document: %.0f factory parts, "
        "a file of %.0f MiB\n",
        space / kGiB, fit, fit * file_per_part / kMiB);
  }
  return 0;
}
