// AES-128-CBC with PKCS#7 padding over whole texts: encryption in slices
// handed on as they are made, decryption in one pass.
#ifndef VAREZ_STREAMS_AES_CBC_H
#define VAREZ_STREAMS_AES_CBC_H

#include <cstddef>
#include <functional>
#include <string_view>

#include "streams/container_format.h"

namespace varez::streams {

// The cipher text length of `size` bytes of plain text: one padding block
// more than the whole blocks the text fills.
constexpr std::size_t CipherSize(std::size_t size) {
  return container::kBlockSize * (size / container::kBlockSize + 1);
}

// The longest tail that EncryptCbcInSlices takes behind a text.
inline constexpr std::size_t kMaxTail = 96;

// Receives the cipher text piece by piece; false stops the encryption.
using CipherSink = std::function<bool(const unsigned char* piece, std::size_t size)>;

// Encrypts `text` followed by the short `tail` (at most kMaxTail bytes) under
// the 16-byte `key` and `iv`, and hands the cipher text (CipherSize of their
// length in all) to `sink` in pieces of about `slice` bytes as they are
// made, so that neither a buffer of the whole cipher text nor a copy of the
// text joined to its tail is needed. False when a cipher call fails or the
// sink refuses a piece; pieces already handed over stay.
bool EncryptCbcInSlices(const unsigned char* key, const unsigned char* iv, std::string_view text,
                        std::string_view tail, std::size_t slice, const CipherSink& sink);

// Decrypts `size` bytes at `cipher` into `out`, which has room for `size`
// bytes; *written receives the plain text's length. False when the cipher
// text is not whole blocks, a cipher call fails or the padding is wrong.
bool DecryptCbc(const unsigned char* key, const unsigned char* iv, const unsigned char* cipher,
                std::size_t size, char* out, std::size_t* written);

}  // namespace varez::streams

#endif  // VAREZ_STREAMS_AES_CBC_H
