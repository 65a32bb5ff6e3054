// The encrypted container (container_format.h): recognising it, decrypting
// it, and writing it.
#ifndef VAREZ_STREAMS_CONTAINER_H
#define VAREZ_STREAMS_CONTAINER_H

#include <cstdint>
#include <string>
#include <string_view>

#include "streams/aes_cbc.h"

namespace varez::streams::container {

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

// Whether the cipher text of a container with HasWholeHeader would decrypt
// under `key`, told from its last two blocks alone: in CBC every block
// decrypts, and only the padding of the last one can be wrong. `head` holds
// at least the container's header, identifier and IV; `tail` the last
// min(32, cipher size) bytes of the file, which is `size` bytes long. Gives
// what Decrypt would answer, without decrypting the rest.
bool DecryptsWhole(std::string_view head, std::string_view tail, std::uint64_t size,
                   const unsigned char* key);

// Writes the whole container of `text` under the 16-byte `key` whose name
// has the identifier `key_id` (kKeyIdSize bytes), with a new random
// initialisation vector: the header, the identifier and the vector, then the
// cipher text in pieces of about kWriteSlice bytes as they are made, each
// handed to `sink` in order. The encrypted text is `text` sealed as PlanSeal
// says (check_record.h): a record it ends with is replaced, and a text that
// holds a factory part ends with its integrity record. False when
// no random bytes can be had, the record cannot be made or the text is too
// long for its padding (nothing reached the sink then), or when the cipher
// fails or the sink refuses a piece (the pieces before it stay where the
// sink put them).
bool WriteContainer(std::string_view text, const unsigned char* key, const unsigned char* key_id,
                    const CipherSink& sink);

// The whole container of `text`, as WriteContainer makes it, in *bytes.
// False (and *bytes empty) when no random bytes or no cipher can be had.
bool Encrypt(std::string_view text, const unsigned char* key, const unsigned char* key_id,
             std::string* bytes);

}  // namespace varez::streams::container

#endif  // VAREZ_STREAMS_CONTAINER_H
