// The key identifier: what an encrypted file carries in place of its key's
// name, so that a reader can find the key without the name being stored.
#ifndef VAREZ_STREAMS_KEYS_KEY_ID_H
#define VAREZ_STREAMS_KEYS_KEY_ID_H

#include <array>
#include <string_view>

#include "streams/container_format.h"

namespace varez::streams::keys {

using KeyId = std::array<unsigned char, container::kKeyIdSize>;

// SHA-256 applied twice to the identifier prefix, the name's bytes and one
// zero byte. False when the digest cannot be computed.
bool MakeKeyId(std::string_view name, KeyId& id);

}  // namespace varez::streams::keys

#endif  // VAREZ_STREAMS_KEYS_KEY_ID_H
