// Recognising and decrypting the encrypted container (container_format.h).
#ifndef VAREZ_STREAMS_CONTAINER_H
#define VAREZ_STREAMS_CONTAINER_H

#include <string>
#include <string_view>

namespace varez::container {

// Whether `bytes` begin with the two header words.
bool HasHeader(std::string_view bytes);

// Whether `bytes` are long enough to hold the header, the identifier and the
// initialisation vector.
bool HasWholeHeader(std::string_view bytes);

// The identifier's bytes (kKeyIdSize of them); only for HasWholeHeader bytes.
const unsigned char* KeyIdOf(std::string_view bytes);

// Decrypts the cipher text of a container with HasWholeHeader under the
// 16-byte `key` into *plain. False (and *plain empty) when the cipher text is
// empty, not whole blocks, or its padding is wrong: a damaged container, or
// one made under another key.
bool Decrypt(std::string_view bytes, const unsigned char* key, std::string* plain);

}  // namespace varez::container

#endif  // VAREZ_STREAMS_CONTAINER_H
