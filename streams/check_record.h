// The integrity record of an encrypted mapping text: its last line,
//
//   CHK: <64 lower-case hexadecimal digits>
//
// the HMAC-SHA-256 of every byte of the text before that line, keyed with
// SHA-256 of kCheckKeyLabel and the file's 16 key bytes
// (container_format.h). It tells a text written whole under the key from
// one that was changed, cut or made by another key, which CBC alone cannot.
// A reader that does not know the tag skips the line as any unknown tag.
//
// Only a text that holds a factory part gets one (format::HoldsFactoryPart),
// so that the quote check of any reader gives the answer it gave without
// it. Plain text never carries one.
//
// Threads: every function may be called from any thread.
#ifndef VAREZ_STREAMS_CHECK_RECORD_H
#define VAREZ_STREAMS_CHECK_RECORD_H

#include <cstddef>
#include <string_view>

#include "mapfile/format.h"

namespace varez::streams::container {

// The record's line: the tag, a blank, the digits, a line feed.
inline constexpr std::size_t kCheckDigits = 64;
inline constexpr std::size_t kCheckRecordSize =
    mapfile::format::kCheckTag.size() + 1 + kCheckDigits + 1;

// The key of the record of a file under the 16-byte `key`: SHA-256 of
// kCheckKeyLabel and the key, into `check_key` (32 bytes). False when the
// crypto backend fails.
bool DeriveCheckKey(const unsigned char* key, unsigned char* check_key);

// `text` before the integrity record it ends with: before its last line when
// that line's first word is the tag, else the whole text.
std::string_view TextBeforeRecord(std::string_view text);

// What an encrypted write writes of `text`: the text before the record it
// ends with, if any (one that a decryption elsewhere left: it checks
// nothing once the text is encrypted again), then a new record when that
// text takes one.
struct SealPlan {
  std::string_view body;
  bool record = false;
};
SealPlan PlanSeal(std::string_view text);

// What follows a text that takes a record: the record, behind a line feed
// when the text does not end with one. Held in place, so that making it
// takes no memory once a file is open for writing.
class CheckTail {
 public:
  std::string_view view() const { return std::string_view(bytes_, size_); }

 private:
  friend bool MakeCheckRecord(std::string_view body, const unsigned char* key, CheckTail* tail);
  char bytes_[1 + kCheckRecordSize] = {};
  std::size_t size_ = 0;
};

// The tail that follows `body` (for which PlanSeal gave `record`) under the
// 16-byte `key`, in *tail. False (and *tail empty) when the crypto backend
// fails.
bool MakeCheckRecord(std::string_view body, const unsigned char* key, CheckTail* tail);

// Where a decrypted text's integrity record stands.
struct RecordPlace {
  enum Kind {
    // No record, and nothing left of one: a text of an older writer or of
    // another program.
    kNone,
    // The last line's first word is the tag: the record, to be verified.
    kAtEnd,
    // A line whose first word is the tag, but not the last one: text was
    // added behind the record, or the record moved.
    kElsewhere,
    // No record, but the text ends in 32 to 80 lower-case hexadecimal
    // digits and a line feed: what damage to the record's tag leaves of it.
    kRemnant,
  };
  Kind kind = kNone;
  // The length of the text before the record's line (kAtEnd); the whole
  // text's otherwise.
  std::size_t body_size = 0;
};
RecordPlace LocateCheckRecord(std::string_view text);

// The outcome of the check of a decrypted text under its key.
struct RecordCheck {
  enum State { kAbsent, kVerified, kFailed };
  State state = kAbsent;
  // The text that a reader takes: before the record's line when it ends
  // with one, the whole text otherwise.
  std::size_t body_size = 0;
  // Why it failed, for a user ("the record does not match the text"); null
  // unless kFailed.
  const char* why = nullptr;
};

// Checks the record of the decrypted `text` under the 16-byte `key`: a
// record at its end must be exactly the record of the text before it;
// kElsewhere and kRemnant fail; a text without any is kAbsent. A verified
// text needs no other check: only the key's holder could have written it.
RecordCheck CheckRecordOf(std::string_view text, const unsigned char* key);

}  // namespace varez::streams::container

#endif  // VAREZ_STREAMS_CHECK_RECORD_H
