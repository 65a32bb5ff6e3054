#include "streams/check_record.h"

#include <cstring>

#include "base/hex.h"
#include "mapfile/format.h"
#include "platform/crypto.h"
#include "streams/container_format.h"

namespace varez::streams::container {
namespace {

namespace format = mapfile::format;

// What damage to a record's tag leaves of its digits: the change of one
// cipher byte spoils its block and one byte of the next, which leaves at
// least this many of the digits; and noise of one block before them may
// hold digits as well.
constexpr std::size_t kRemnantDigits = 32;
constexpr std::size_t kRemnantMostDigits = kCheckDigits + kBlockSize;

// Where the digits stand in the record's line: behind the tag and a blank.
constexpr std::size_t kCheckDigitsOffset = format::kCheckTag.size() + 1;

constexpr bool IsRecordDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// The start of the last line of `text`: the line that its final line feed
// ends, or the line after its last line feed when it does not end with one.
std::size_t LastLineStart(std::string_view text) {
  if (text.empty()) return 0;
  const std::size_t before = text.back() == format::kLineEnd ? text.size() - 1 : text.size();
  const std::size_t feed =
      before == 0 ? std::string_view::npos : text.rfind(format::kLineEnd, before - 1);
  return feed == std::string_view::npos ? 0 : feed + 1;
}

// Whether the line that starts at `start` of `text` has the tag as its first
// word.
bool TagStartsLine(std::string_view text, std::size_t start) {
  std::string_view line = text.substr(start);
  line = line.substr(0, line.find(format::kLineEnd));
  return format::SplitRecord(line).tag == format::kCheckTag;
}

// Whether a line whose first word is the tag stands anywhere in `text`.
bool HoldsTagLine(std::string_view text) {
  for (std::size_t at = text.find(format::kCheckTag); at != std::string_view::npos;
       at = text.find(format::kCheckTag, at + 1)) {
    std::size_t start = at;
    while (start > 0 && text[start - 1] != format::kLineEnd && format::IsSpace(text[start - 1])) {
      --start;
    }
    if ((start == 0 || text[start - 1] == format::kLineEnd) && TagStartsLine(text, start)) {
      return true;
    }
  }
  return false;
}

bool EndsInRemnant(std::string_view text) {
  if (text.empty() || text.back() != format::kLineEnd) return false;
  std::size_t digits = 0;
  for (std::size_t i = text.size() - 1; i > 0 && IsRecordDigit(text[i - 1]); --i) {
    if (++digits > kRemnantMostDigits) return false;
  }
  return digits >= kRemnantDigits;
}

// The MAC of `body` followed by `more`, as lower-case hexadecimal digits.
bool MacDigits(std::string_view body, std::string_view more, const unsigned char* key,
               char* digits) {
  unsigned char check_key[platform::kSha256Size];
  if (!DeriveCheckKey(key, check_key)) return false;
  const platform::MessagePiece pieces[] = {{body.data(), body.size()}, {more.data(), more.size()}};
  unsigned char mac[platform::kSha256Size];
  const bool made = platform::HmacSha256(check_key, sizeof check_key, pieces, 2, mac);
  platform::SecureWipe(check_key, sizeof check_key);
  if (!made) return false;
  base::WriteHex(mac, sizeof mac, digits);
  platform::SecureWipe(mac, sizeof mac);
  return true;
}

// Compares without an early way out, so that the time taken tells nothing
// of how many digits matched.
bool SameDigits(const char* a, const char* b) {
  unsigned char differ = 0;
  for (std::size_t i = 0; i < kCheckDigits; ++i) {
    differ |= static_cast<unsigned char>(a[i] ^ b[i]);
  }
  return differ == 0;
}

}  // namespace

bool DeriveCheckKey(const unsigned char* key, unsigned char* check_key) {
  unsigned char message[kLabelBlockSize + kKeySize];
  std::memcpy(message, kCheckKeyLabel.data(), kLabelBlockSize);
  std::memcpy(message + kLabelBlockSize, key, kKeySize);
  const bool made = platform::Sha256(message, sizeof message, check_key);
  platform::SecureWipe(message, sizeof message);
  return made;
}

std::string_view TextBeforeRecord(std::string_view text) {
  const std::size_t last = LastLineStart(text);
  return TagStartsLine(text, last) ? text.substr(0, last) : text;
}

SealPlan PlanSeal(std::string_view text) {
  SealPlan plan;
  plan.body = TextBeforeRecord(text);
  plan.record = format::HoldsFactoryPart(plan.body);
  return plan;
}

bool MakeCheckRecord(std::string_view body, const unsigned char* key, CheckTail* tail) {
  std::size_t size = 0;
  char* bytes = tail->bytes_;
  if (!body.empty() && body.back() != format::kLineEnd) bytes[size++] = format::kLineEnd;
  tail->size_ = 0;
  if (!MacDigits(body, std::string_view(bytes, size), key, bytes + size + kCheckDigitsOffset)) {
    return false;
  }
  std::memcpy(bytes + size, format::kCheckTag.data(), format::kCheckTag.size());
  bytes[size + format::kCheckTag.size()] = format::kSeparator;
  bytes[size + kCheckRecordSize - 1] = format::kLineEnd;
  tail->size_ = size + kCheckRecordSize;
  return true;
}

RecordPlace LocateCheckRecord(std::string_view text) {
  RecordPlace place;
  place.body_size = text.size();
  const std::size_t last = LastLineStart(text);
  if (!text.empty() && TagStartsLine(text, last)) {
    place.kind = RecordPlace::kAtEnd;
    place.body_size = last;
  } else if (HoldsTagLine(text)) {
    place.kind = RecordPlace::kElsewhere;
  } else if (EndsInRemnant(text)) {
    place.kind = RecordPlace::kRemnant;
  }
  return place;
}

RecordCheck CheckRecordOf(std::string_view text, const unsigned char* key) {
  RecordCheck check;
  const RecordPlace place = LocateCheckRecord(text);
  check.body_size = place.body_size;
  switch (place.kind) {
    case RecordPlace::kNone:
      return check;
    case RecordPlace::kElsewhere:
      check.state = RecordCheck::kFailed;
      check.why =
          "its integrity record is not the last line of its text: text was added behind it, or "
          "the file is damaged";
      return check;
    case RecordPlace::kRemnant:
      check.state = RecordCheck::kFailed;
      check.why = "its text ends in what is left of a damaged integrity record";
      return check;
    case RecordPlace::kAtEnd:
      break;
  }
  // The record exactly as a writer writes it, ending the text; the MAC over
  // every byte before it.
  const std::string_view line = text.substr(place.body_size);
  char digits[kCheckDigits];
  const bool shaped = line.size() == kCheckRecordSize &&
                      line.substr(0, format::kCheckTag.size()) == format::kCheckTag &&
                      line[format::kCheckTag.size()] == format::kSeparator &&
                      line.back() == format::kLineEnd;
  check.state = RecordCheck::kFailed;
  if (!shaped) {
    check.why = "its integrity record is damaged";
  } else if (!MacDigits(text.substr(0, place.body_size), std::string_view(), key, digits)) {
    check.why = "its integrity record cannot be checked (the crypto backend failed)";
  } else if (!SameDigits(digits, line.data() + kCheckDigitsOffset)) {
    check.why = "its integrity record does not match its text: the file is damaged or was changed";
  } else {
    check.state = RecordCheck::kVerified;
    check.why = nullptr;
  }
  return check;
}

}  // namespace varez::streams::container
