// AES-128-CBC with PKCS#7 padding over whole texts: encryption in slices
// handed on as they are made, decryption in one pass.
#ifndef VAREZ_STREAMS_AES_CBC_H
#define VAREZ_STREAMS_AES_CBC_H

#include <cstddef>
#include <functional>

namespace varez::streams {

// The cipher text length of `size` bytes of plain text: one padding block
// more than the whole blocks the text fills.
std::size_t CipherSize(std::size_t size);

// Receives the cipher text piece by piece; false stops the encryption.
using CipherSink = std::function<bool(const unsigned char* piece, std::size_t size)>;

// Encrypts `size` bytes at `text` under the 16-byte `key` and `iv`, and hands
// the cipher text (CipherSize(size) bytes in all) to `sink` in pieces of
// about `slice` bytes as they are made, so that no buffer of the whole cipher
// text is needed. False when a cipher call fails or the sink refuses a piece;
// pieces already handed over stay.
bool EncryptCbcInSlices(const unsigned char* key, const unsigned char* iv, const char* text,
                        std::size_t size, std::size_t slice, const CipherSink& sink);

// Decrypts `size` bytes at `cipher` into `out`, which has room for `size`
// bytes; *written receives the plain text's length. False when the cipher
// text is not whole blocks, a cipher call fails or the padding is wrong.
bool DecryptCbc(const unsigned char* key, const unsigned char* iv, const unsigned char* cipher,
                std::size_t size, char* out, std::size_t* written);

}  // namespace varez::streams

#endif  // VAREZ_STREAMS_AES_CBC_H
