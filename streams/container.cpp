#include "streams/container.h"

#include <cstring>

#include "streams/aes_cbc.h"
#include "streams/container_format.h"

namespace varez::container {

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
  const std::size_t cipher_size = bytes.size() - kCipherOffset;
  if (cipher_size == 0 || cipher_size % kBlockSize != 0) return false;
  plain->resize(cipher_size);
  std::size_t plain_size = 0;
  if (!DecryptCbc(key, data + kIvOffset, data + kCipherOffset, cipher_size, plain->data(),
                  &plain_size)) {
    plain->clear();
    return false;
  }
  plain->resize(plain_size);
  return true;
}

}  // namespace varez::container
