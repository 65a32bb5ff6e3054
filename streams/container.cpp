#include "streams/container.h"

#include <cstring>
#include <limits>

#include "platform/crypto.h"
#include "streams/aes_cbc.h"
#include "streams/check_record.h"
#include "streams/container_format.h"

namespace varez::streams::container {

bool HasHeader(std::string_view bytes) {
  return bytes.size() >= kHeaderSize && std::memcmp(bytes.data(), kHeaderBytes, kHeaderSize) == 0;
}

bool HasWholeHeader(std::string_view bytes) {
  return HasHeader(bytes) && bytes.size() >= kCipherOffset;
}

const unsigned char* KeyIdOf(std::string_view bytes) {
  return reinterpret_cast<const unsigned char*>(bytes.data()) + kKeyIdOffset;
}

bool Decrypt(std::string_view bytes, const unsigned char* key, std::string* plain) {
  plain->clear();
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  // HasWholeHeader must hold for `bytes`: with fewer than 56 of them this unsigned subtraction
  // would wrap to a huge size.
  const std::size_t cipher_size = bytes.size() - kCipherOffset;
  if (cipher_size == 0 || cipher_size % kBlockSize != 0) return false;
  plain->resize(cipher_size);
  std::size_t plain_size = 0;
  if (!DecryptCbc(key, data + kIvOffset, data + kCipherOffset, cipher_size, plain->data(),
                  &plain_size)) {
    plain->clear();
    return false;
  }
  // The buffer had to hold the padding too; 32 bytes of cipher text with 12 of padding shrink to
  // 20 here.
  plain->resize(plain_size);
  return true;
}

bool DecryptsWhole(std::string_view head, std::string_view tail, std::uint64_t size,
                   const unsigned char* key) {
  if (!HasWholeHeader(head) || size <= kCipherOffset) return false;
  const std::uint64_t cipher_size = size - kCipherOffset;
  if (cipher_size % kBlockSize != 0) return false;
  const std::size_t tail_size = cipher_size >= 2 * kBlockSize ? 2 * kBlockSize : kBlockSize;
  if (tail.size() != tail_size) return false;
  // The block before the last is the last one's IV; a single block has the
  // container's own.
  const auto* last = reinterpret_cast<const unsigned char*>(tail.data()) + tail_size - kBlockSize;
  // For a `size` of 88 the cipher text is 32 bytes, so the tail's first block chains into its
  // second; for 72 it is one block, chained to the IV in `head`.
  const auto* chain = tail_size == kBlockSize
                          ? reinterpret_cast<const unsigned char*>(head.data()) + kIvOffset
                          : reinterpret_cast<const unsigned char*>(tail.data());
  char plain[kBlockSize];
  std::size_t plain_size = 0;
  const bool whole = DecryptCbc(key, chain, last, kBlockSize, plain, &plain_size);
  platform::SecureWipe(plain, sizeof plain);
  return whole;
}

bool WriteContainer(std::string_view text, const unsigned char* key, const unsigned char* key_id,
                    const CipherSink& sink) {
  unsigned char iv[kIvSize];
  if (!platform::RandomBytes(iv, sizeof iv)) return false;
  const SealPlan plan = PlanSeal(text);
  CheckTail tail;
  if (plan.record && !MakeCheckRecord(plan.body, key, &tail)) return false;
  // The padding block must not wrap the size around (a 32-bit size_t).
  if (plan.body.size() >
      std::numeric_limits<std::size_t>::max() - kCipherOffset - kBlockSize - tail.view().size()) {
    return false;
  }
  return sink(kHeaderBytes, kHeaderSize) && sink(key_id, kKeyIdSize) && sink(iv, kIvSize) &&
         EncryptCbcInSlices(key, iv, plan.body, tail.view(), kWriteSlice, sink);
}

bool Encrypt(std::string_view text, const unsigned char* key, const unsigned char* key_id,
             std::string* bytes) {
  bytes->clear();
  bytes->reserve(kCipherOffset + CipherSize(text.size() + 1 + kCheckRecordSize));
  const bool encrypted =
      WriteContainer(text, key, key_id, [bytes](const unsigned char* piece, std::size_t size) {
        bytes->append(reinterpret_cast<const char*>(piece), size);
        return true;
      });
  if (!encrypted) bytes->clear();
  return encrypted;
}

}  // namespace varez::streams::container
