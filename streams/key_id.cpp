#include "streams/key_id.h"

#include <openssl/evp.h>

#include <cstring>
#include <vector>

namespace varez::container {
namespace {

// One SHA-256 through the digest interface, refusing a digest of any length
// but the identifier's.
bool Sha256(const unsigned char* data, std::size_t size, KeyId& digest) {
  const EVP_MD* sha256 = EVP_sha256();
  if (EVP_MD_size(sha256) != static_cast<int>(kKeyIdSize)) return false;
  unsigned int length = 0;
  if (EVP_Digest(data, size, digest.data(), &length, sha256, nullptr) != 1) return false;
  return length == kKeyIdSize;
}

}  // namespace

bool MakeKeyId(std::string_view name, KeyId& id) {
  std::vector<unsigned char> message(kKeyIdPrefix, kKeyIdPrefix + kKeyIdPrefixSize);
  message.insert(message.end(), name.begin(), name.end());
  message.push_back(0);
  KeyId first{};
  return Sha256(message.data(), message.size(), first) &&
         Sha256(first.data(), first.size(), id);
}

}  // namespace varez::container
