#include "files/file_text.h"

#include <cstring>
#include <limits>
#include <utility>

#include "base/hex.h"
#include "mapfile/format.h"
#include "platform/crypto.h"
#include "streams/check_record.h"
#include "streams/container.h"
#include "streams/container_format.h"
#include "streams/keys/key_configuration.h"

namespace varez::files {

namespace container = streams::container;
namespace keys = streams::keys;
namespace format = mapfile::format;
namespace {

// Ends a failed decoding in one return statement. `why` comes by value and is complete before the
// body runs, so it may be built from the very bytes that are wiped here.
EQV_File_RetVal Fail(std::string* bytes, EQV_File_RetVal result, std::string* reason,
                     std::string why) {
  // The wipe has to come before the swap, which gives the buffer back to the allocator; clear()
  // would keep it allocated.
  platform::SecureWipe(bytes->data(), bytes->size());
  std::string().swap(*bytes);
  if (reason != nullptr) *reason = std::move(why);
  return result;
}

// Whether the first line's first word is a tag of the format, the word
// found as the reader finds it.
bool BeginsWithRecord(std::string_view text) {
  text = format::SkipByteOrderMark(text);
  return format::IsTag(format::SplitRecord(text.substr(0, text.find(format::kLineEnd))).tag);
}

// Seven of the header's eight bytes in place: one byte of it changed.
bool HasChangedHeader(std::string_view bytes) {
  if (bytes.size() < container::kHeaderSize) return false;
  std::size_t same = 0;
  for (std::size_t i = 0; i < container::kHeaderSize; ++i) {
    same += static_cast<unsigned char>(bytes[i]) == container::kHeaderBytes[i];
  }
  // Exactly one byte may differ. With the header 01 00 00 00 01 00 00 00, a file that begins 01 00
  // 00 00 03 00 00 00 counts seven matches and gives true; an intact header counts eight and gives
  // false.
  return same == container::kHeaderSize - 1;
}

std::string NoKeyReason(const unsigned char* id, const keys::KeySet* keys) {
  std::string why = "encrypted under a key that is not configured (key identifier " +
                    base::Hex(id, container::kKeyIdSize);
  if (keys == nullptr || keys->size() == 0) return why + "; no keys are configured)";
  why += "; configured keys:";
  for (long i = 0; i < keys->size(); ++i) why += (i == 0 ? " " : ", ") + keys->name(i);
  return why + ")";
}

// One message serves both causes, because a wrong key and damaged cipher text cannot be told apart
// after the decryption.
std::string WrongKeyReason(const std::string& name) {
  return "does not decrypt to mapping text under the key \"" + name +
         "\": the key is wrong, or the file is damaged";
}

std::string IntegrityReason(const std::string& name, const char* why) {
  return "the integrity check failed under the key \"" + name + "\": " + why;
}

}  // namespace

EQV_File_RetVal ReadWholeFile(const std::string& path, std::string* bytes,
                              platform::FileError* error) {
  // ReadFile gets an object to fill even when the caller passed null.
  platform::FileError ignored;
  if (!platform::CurrentEnv().ReadFile(path, std::numeric_limits<std::size_t>::max(), bytes,
                                       error != nullptr ? error : &ignored)) {
    return EQV_File_CannotOpen;
  }
  return EQV_File_Success;
}

namespace {

// Whether `text` holds a control byte. A block of bytes is tested without a
// branch inside it, which the compiler turns into vector compares: this runs
// over every decrypted text without an integrity record, tens of megabytes,
// before it is read.
bool HoldsControlByte(std::string_view text) {
  constexpr std::size_t kBlock = 64;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t at = 0;
  for (; at + kBlock <= text.size(); at += kBlock) {
    unsigned found = 0;
    for (std::size_t i = 0; i < kBlock; ++i) {
      found |= format::IsForeignControl(bytes[at + i]) ? 1u : 0u;
    }
    if (found != 0) return true;
  }
  for (; at < text.size(); ++at) {
    if (format::IsForeignControl(bytes[at])) return true;
  }
  return false;
}

}  // namespace

bool IsMappingText(std::string_view text) {
  return !HoldsControlByte(text) && (text.empty() || BeginsWithRecord(text));
}

bool OpensOnceEncrypted(std::string_view text) {
  const container::SealPlan plan = container::PlanSeal(text);
  return plan.record ||
         (container::LocateCheckRecord(plan.body).kind == container::RecordPlace::kNone &&
          IsMappingText(plan.body));
}

EQV_File_RetVal DecodeFileBytes(std::string* bytes, const keys::KeySet* keys, TextOrigin* origin,
                                std::string* reason, IntegrityCheck check) {
  TextOrigin ignored;
  if (origin == nullptr) origin = &ignored;
  *origin = TextOrigin();
  if (!container::HasHeader(*bytes)) {
    if (HasChangedHeader(*bytes)) {
      origin->encrypted = true;
      return Fail(bytes, EQV_File_Damaged, reason,
                  "the encrypted file is damaged: one byte of its header is changed");
    }
    return EQV_File_Success;
  }
  origin->encrypted = true;
  if (!container::HasWholeHeader(*bytes)) {
    return Fail(bytes, EQV_File_Damaged, reason,
                "the encrypted file is cut short: it ends inside its " +
                    std::to_string(container::kCipherOffset) + "-byte header");
  }
  const unsigned char* id = container::KeyIdOf(*bytes);
  const long position = keys != nullptr ? keys->Find(id) : -1;
  if (position < 0) return Fail(bytes, EQV_File_NoKey, reason, NoKeyReason(id, keys));
  const std::string& name = keys->name(position);
  const std::size_t cipher_size = bytes->size() - container::kCipherOffset;
  if (cipher_size == 0 || cipher_size % container::kBlockSize != 0) {
    return Fail(bytes, EQV_File_Damaged, reason,
                "the encrypted file is damaged or cut short: its cipher text is not whole " +
                    std::to_string(container::kBlockSize) + "-byte blocks");
  }
  const unsigned char* key = keys->key(position).data();
  std::string plain;
  if (!container::Decrypt(*bytes, key, &plain)) {
    return Fail(bytes, EQV_File_Damaged, reason, WrongKeyReason(name));
  }
  // A text whose record verifies was written whole under the key: it needs
  // no guess at whether it looks like mapping text. A text without one is
  // taken only when it does, since CBC turns a wrong key or a changed byte
  // into noise, not into an error.
  const container::RecordCheck record = container::CheckRecordOf(plain, key);
  switch (record.state) {
    case container::RecordCheck::kVerified:
      origin->integrity = Integrity::kVerified;
      break;
    case container::RecordCheck::kFailed:
      origin->integrity = Integrity::kFailed;
      if (check == IntegrityCheck::kRequire) {
        platform::SecureWipe(plain.data(), plain.size());
        return Fail(bytes, EQV_File_Damaged, reason, IntegrityReason(name, record.why));
      }
      break;
    case container::RecordCheck::kAbsent:
      if (!IsMappingText(plain)) {
        platform::SecureWipe(plain.data(), plain.size());
        return Fail(bytes, EQV_File_Damaged, reason, WrongKeyReason(name));
      }
      origin->integrity = Integrity::kNoRecord;
      break;
  }
  // The record's line is no part of the text a reader gets.
  plain.resize(record.body_size);
  // The cipher text goes at once: the file is held as plain text only.
  *bytes = std::move(plain);
  origin->key_name = name;
  return EQV_File_Success;
}

void DropCarriageReturnsBeforeLineFeeds(std::string& text) {
  std::string::size_type from = text.find("\r\n");
  if (from == std::string::npos) return;
  // `to` never passes `from`, so the copy overwrites only bytes already read. In "a\r\r\nb" the
  // search stops at 2, the return there is skipped, and "\n" and "b" move down one place: "a\r\nb"
  // is left, since the first return stood before another return.
  std::string::size_type to = from;
  const std::string::size_type size = text.size();
  while (from < size) {
    if (text[from] == '\r' && from + 1 < size && text[from + 1] == '\n') {
      ++from;
      continue;
    }
    text[to++] = text[from++];
  }
  text.resize(to);
}

EQV_File_RetVal LoadBytesText(std::string bytes, std::string* text, TextOrigin* origin,
                              std::string* reason, IntegrityCheck check) {
  // Only an encrypted file needs the key configuration (and so the key file).
  keys::KeyState keys;
  if (container::HasHeader(bytes)) keys = keys::CurrentKeys();
  const EQV_File_RetVal result = DecodeFileBytes(&bytes, keys.keys.get(), origin, reason, check);
  if (result != EQV_File_Success) {
    text->clear();
    return result;
  }
  DropCarriageReturnsBeforeLineFeeds(bytes);
  *text = std::move(bytes);
  return EQV_File_Success;
}

EQV_File_RetVal LoadFileText(const std::string& path, std::string* text, platform::FileError* error,
                             TextOrigin* origin) {
  platform::FileError ignored;
  if (error == nullptr) error = &ignored;
  std::string bytes;
  if (ReadWholeFile(path, &bytes, error) != EQV_File_Success) {
    text->clear();
    if (origin != nullptr) *origin = TextOrigin();
    return EQV_File_CannotOpen;
  }
  std::string reason;
  const EQV_File_RetVal result = LoadBytesText(std::move(bytes), text, origin, &reason);
  if (result != EQV_File_Success) {
    // A decoding failure has no system error behind it, so it is reported as a failed read of kind
    // kOther with code 0. On success nothing is written to *error here.
    error->step = platform::Step::kRead;
    error->kind = platform::ErrorKind::kOther;
    error->code = 0;
    error->path = path;
    error->reason = std::move(reason);
  }
  return result;
}

}  // namespace varez::files
