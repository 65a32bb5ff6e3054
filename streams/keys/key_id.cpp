/*
 * Turns a key name into the fixed-size identifier that KeySet::Find matches and
 * roz_keytable::make_key_id hands out.
 */
#include "streams/keys/key_id.h"

#include <vector>

#include "platform/crypto.h"

namespace varez::streams::keys {

bool MakeKeyId(std::string_view name, KeyId& id) {
  static_assert(container::kKeyIdSize == platform::kSha256Size,
                "the identifier is one SHA-256 digest");
  std::vector<unsigned char> message(container::kKeyIdPrefix.begin(),
                                     container::kKeyIdPrefix.end());
  message.insert(message.end(), name.begin(), name.end());
  message.push_back(0);
  KeyId first{};
  // When the first digest fails the second is not attempted, and id keeps what it held.
  return platform::Sha256(message.data(), message.size(), first.data()) &&
         platform::Sha256(first.data(), first.size(), id.data());
}

}  // namespace varez::streams::keys
