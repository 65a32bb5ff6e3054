/*
 * Builds encrypted mapping files from a seed, damages them and counts how many are still accepted.
 * A container is put together here from the library's own pieces under a random key installed for
 * the process. It is then read under wrong keys, with single bytes changed, or cut short.
 * MeasureTampering goes through a file and sets the full reader beside one that checks the padding
 * alone, while ChangeEveryByteOfTheTail decodes in memory. Both install their key before the first
 * read and clear the keys at the end.
 */
#include "tamper.h"

#include <random>
#include <string>
#include <vector>

#include "mapfile/reader.h"
#include "mapfile_support.h"
#include "streams/aes_cbc.h"
#include "streams/check_record.h"
#include "streams/container.h"
#include "streams/container_format.h"
#include "streams/keys/key_id.h"
#include "varez/diagnostics.h"
#include "varez/keys.h"
#include "varez/keytable.h"
#include "varez/write_report.h"

namespace mapfile_test {
namespace {

// The installed table and the id in the container header both take this name, so a wrong key is
// installed under the very name the file asks for.
const char kKeyName[] = "line-2024";

bool Install(const std::vector<unsigned char>& key) {
  roz_keytable table;
  table.names.push_back(kKeyName);
  table.numbers.push_back(1);
  table.keys.push_back(key);
  std::string error;
  return varez::InstallKeyTable(table, &error);
}

// Keys and IVs both come from here, 16 bytes each. They share the caller's generator, so adding,
// dropping or reordering a call changes every later key, position and change for the same seed.
std::vector<unsigned char> RandomKey(std::mt19937& random) {
  std::vector<unsigned char> key(16);
  for (unsigned char& byte : key) byte = static_cast<unsigned char>(random());
  return key;
}

// Whether Read takes the file, and its text when it does.
bool ReadsAsSuccess(const std::string& path) {
  OwnedDocument document;
  std::vector<char> chars = Chars(path);
  return document->Read(chars.data(), true) == EQV_RM_Success;
}

// What a reader that checked only the padding made of `bytes` under `key`:
// whether it read them as success.
bool PaddingOnlyReads(const std::string& bytes, const std::vector<unsigned char>& key) {
  std::string text;
  if (!varez::streams::container::HasHeader(bytes)) {
    text = bytes;  // no header words: plain text
  } else if (!varez::streams::container::HasWholeHeader(bytes) ||
             !varez::streams::container::Decrypt(bytes, key.data(), &text)) {
    return false;
  }
  OwnedDocument document;
  return varez::mapfile::ReadText(*document, text, nullptr, nullptr) == EQV_RM_Success;
}

// The container of `text` under `key`, named kKeyName, with the given IV: as
// the library writes it (or, without the record, as an older writer did),
// but the same for the same seed.
std::string Container(const std::string& text, Record record, const std::vector<unsigned char>& key,
                      const std::vector<unsigned char>& iv) {
  varez::streams::keys::KeyId id{};
  varez::streams::keys::MakeKeyId(kKeyName, id);
  std::string bytes(reinterpret_cast<const char*>(varez::streams::container::kHeaderBytes),
                    varez::streams::container::kHeaderSize);
  // The order of the appends is the file layout: header bytes, key id, IV, then the cipher text.
  bytes.append(reinterpret_cast<const char*>(id.data()), id.size());
  bytes.append(reinterpret_cast<const char*>(iv.data()), iv.size());
  namespace container = varez::streams::container;
  const container::SealPlan plan = container::PlanSeal(text);
  container::CheckTail tail;
  // Without a record the tail stays as constructed, also when it was asked for but the plan for
  // this text has none.
  if (record == Record::kWith && plan.record) {
    container::MakeCheckRecord(plan.body, key.data(), &tail);
  }
  varez::streams::EncryptCbcInSlices(key.data(), iv.data(), plan.body, tail.view(), 1 << 16,
                                     [&bytes](const unsigned char* piece, std::size_t size) {
                                       bytes.append(reinterpret_cast<const char*>(piece), size);
                                       return true;
                                     });
  return bytes;
}

}  // namespace

// The step of 7 keeps the names distinct, and every third part has a cell name. For i = 1 the name
// is R0603_1007R_1% without a cell; its library parts end in _A (selected, with a subseries), _B
// (with a generic path) and _C (with vendor code K1).
std::string SampleMappingText(unsigned factory_parts) {
  OwnedDocument document;
  for (unsigned i = 0; i < factory_parts; ++i) {
    FactoryValues factory;
    factory.name = "R0603_" + std::to_string(1000 + i * 7) + "R_1%";
    factory.cell_name = i % 3 == 0 ? "SMD0603" : "";
    factory.path = "C:\\lib\\fp\\r0603_" + std::to_string(i) + ".fp";
    for (unsigned k = 0; k < 3; ++k) {
      LibPartValues part;
      part.name = factory.name + "_" + static_cast<char>('A' + k);
      part.subseries = k == 0 ? "X7R" : "";
      part.select = k == 0;
      part.generic_path = k == 1 ? "C:\\lib\\gen\\r" + std::to_string(i) : "";
      part.path = "C:\\lib\\parts\\" + part.name;
      part.vendor_code = k == 2 ? "K" + std::to_string(i) : "";
      factory.parts.push_back(part);
    }
    document.Add(factory);
  }
  std::string text, reason;
  varez::FormatMappingText(*document, &text, &reason);
  return text;
}

TamperFigures MeasureTampering(const std::string& text, Record record, unsigned wrong_keys,
                               unsigned changes, bool cuts, unsigned seed) {
  TamperFigures figures;
  std::mt19937 random(seed);
  TempDir dir;
  const std::string path = dir.File("board.map");
  const std::vector<unsigned char> right = RandomKey(random);
  Install(right);
  const std::string written = Container(text, record, right, RandomKey(random));
  std::string reason;

  WriteBytes(path, written);
  for (unsigned i = 0; i < wrong_keys; ++i) {
    const std::vector<unsigned char> wrong = RandomKey(random);
    // A key drawn equal to the right one would be accepted rightly, so it is passed over before it
    // is counted.
    if (wrong == right) continue;
    Install(wrong);
    ++figures.wrong_keys;
    figures.wrong_keys_read += ReadsAsSuccess(path);
    figures.wrong_keys_padding_only += PaddingOnlyReads(written, wrong);
  }

  // The last wrong key is still installed here; the changed files must be read under the right
  // one, or the key would be measured instead of the change.
  Install(right);
  for (unsigned i = 0; i < changes; ++i) {
    std::string bytes = written;
    const std::size_t at = std::uniform_int_distribution<std::size_t>(0, bytes.size() - 1)(random);
    // The range is 1 to 255. Zero is left out because XOR with it would leave the byte as it was
    // and count an untouched file as changed.
    const auto change = static_cast<unsigned char>(1 + random() % 255);
    bytes[at] = static_cast<char>(static_cast<unsigned char>(bytes[at]) ^ change);
    WriteBytes(path, bytes);
    ++figures.changes;
    const bool read = ReadsAsSuccess(path);
    figures.changes_padding_only += PaddingOnlyReads(bytes, right);
    // Points at the counter of the region hit, preset to the cipher text between header and last
    // block. In a file of 200 bytes, offsets 0 to 55 are header, 56 to 183 cipher text and 184 to
    // 199 the last block.
    unsigned* region_read = &figures.in_cipher_read;
    if (at < 56) {
      ++figures.in_header;
      region_read = &figures.in_header_read;
    } else if (at >= bytes.size() - 16) {
      ++figures.in_last_block;
      region_read = &figures.in_last_block_read;
    } else {
      ++figures.in_cipher;
    }
    if (!read) continue;
    ++figures.changes_read;
    ++*region_read;
    std::string decoded;
    varez::DecodeMappingBytes(bytes.data(), bytes.size(), &decoded, &reason);
    // An accepted change that still decodes to the same text did no harm; the counts below are for
    // accepted files whose text differs.
    if (decoded == text) continue;
    ++figures.changes_read_other_text;
    OwnedDocument document;
    varez::ReadDiagnostics diagnostics;
    varez::ReadMappingFile(*document, path.c_str(), true, diagnostics);
    figures.changes_passing_strict += diagnostics.Passes(varez::CheckMode::kStrict);
  }
  // Takes whole blocks off the end, so what remains is still a whole number of blocks, and in CBC
  // those decrypt as before. At least one cipher block stays: nine blocks give eight cuts, leaving
  // eight down to one.
  for (std::size_t end = written.size() - varez::streams::container::kBlockSize;
       cuts && end > varez::streams::container::kCipherOffset;
       end -= varez::streams::container::kBlockSize) {
    WriteBytes(path, written.substr(0, end));
    ++figures.cuts;
    figures.cuts_read += ReadsAsSuccess(path);
  }
  varez::ClearKeys();
  return figures;
}

// Tries all 255 other values of each byte in the last blocks, one byte at a time; two blocks of 16
// bytes make 8160 trials. A trial counts as opened by the decoder's result alone, whatever text
// comes out.
TailChanges ChangeEveryByteOfTheTail(const std::string& text, Record record, unsigned blocks,
                                     unsigned seed) {
  TailChanges changes;
  std::mt19937 random(seed);
  const std::vector<unsigned char> key = RandomKey(random);
  Install(key);
  const std::string written = Container(text, record, key, RandomKey(random));
  const std::size_t tail = std::size_t{blocks} * varez::streams::container::kBlockSize;
  // When the cipher text is no longer than the tail asked for, the start is held at its first
  // byte. This keeps header and IV out of the trials and the unsigned subtraction from wrapping
  // round.
  const std::size_t from = written.size() > varez::streams::container::kCipherOffset + tail
                               ? written.size() - tail
                               : varez::streams::container::kCipherOffset;
  std::string bytes = written;
  std::string decoded, reason;
  for (std::size_t at = from; at < written.size(); ++at) {
    for (unsigned change = 1; change < 256; ++change) {
      // Starts from the written byte, not the one changed last, so that changes do not pile up.
      bytes[at] = static_cast<char>(static_cast<unsigned char>(written[at]) ^ change);
      ++changes.tried;
      changes.opened += varez::DecodeMappingBytes(bytes.data(), bytes.size(), &decoded, &reason) ==
                        EQV_File_Success;
    }
    // Puts the byte back before moving on, so each trial differs from the written file in a single
    // byte.
    bytes[at] = written[at];
  }
  varez::ClearKeys();
  return changes;
}

}  // namespace mapfile_test
