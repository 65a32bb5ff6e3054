// AES-128-CBC with PKCS#7 padding over whole texts, in one pass.
#ifndef VAREZ_STREAMS_AES_CBC_H
#define VAREZ_STREAMS_AES_CBC_H

#include <cstddef>

namespace varez::container {

// The cipher text length of `size` bytes of plain text: one padding block
// more than the whole blocks the text fills.
std::size_t CipherSize(std::size_t size);

// Encrypts `size` bytes at `text` under the 16-byte `key` and `iv` into `out`,
// which has room for CipherSize(size) bytes; *written receives the count.
// False when a cipher call fails.
bool EncryptCbc(const unsigned char* key, const unsigned char* iv, const char* text,
                std::size_t size, unsigned char* out, std::size_t* written);

// Decrypts `size` bytes at `cipher` into `out`, which has room for `size`
// bytes; *written receives the plain text's length. False when the cipher
// text is not whole blocks, a cipher call fails or the padding is wrong.
bool DecryptCbc(const unsigned char* key, const unsigned char* iv,
                const unsigned char* cipher, std::size_t size, char* out,
                std::size_t* written);

}  // namespace varez::container

#endif  // VAREZ_STREAMS_AES_CBC_H
