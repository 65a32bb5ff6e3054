/*
 * Encrypts a text through OpenSSL slice by slice, each slice overwriting the last in one stack
 * buffer, and adds up the lengths. The context carries the chaining and any partial block from one
 * slice to the next, so the total is that of a single pass.
 */
#include "bench/references/aes_alone.h"

#include <openssl/evp.h>

#include <memory>

namespace varez_bench {
namespace {

constexpr std::size_t kBlock = 16;
constexpr std::size_t kSlice = std::size_t{64} << 10;

}  // namespace

AesCbcEncryptor::AesCbcEncryptor() {
  for (unsigned i = 0; i < sizeof key_; ++i) {
    key_[i] = static_cast<unsigned char>(0x30 + i);
    iv_[i] = static_cast<unsigned char>(0xA0 + i);
  }
}

std::size_t AesCbcEncryptor::Encrypt(const char* text, std::size_t size) const {
  std::unique_ptr<EVP_CIPHER_CTX, void (*)(EVP_CIPHER_CTX*)> context(EVP_CIPHER_CTX_new(),
                                                                     &EVP_CIPHER_CTX_free);
  if (!context || EVP_EncryptInit_ex(context.get(), EVP_aes_128_cbc(), nullptr, key_, iv_) != 1) {
    return 0;
  }
  // The extra block leaves room for bytes held over from an earlier update.
  unsigned char piece[kSlice + kBlock];
  const auto* in = reinterpret_cast<const unsigned char*>(text);
  std::size_t written = 0;
  for (std::size_t done = 0; done < size;) {
    const std::size_t n = size - done < kSlice ? size - done : kSlice;
    int out = 0;
    if (EVP_EncryptUpdate(context.get(), piece, &out, in + done, static_cast<int>(n)) != 1) {
      return 0;
    }
    written += static_cast<std::size_t>(out);
    done += n;
  }
  // Padding always adds 1 to 16 bytes: 65546 bytes give 65536 from the first slice, 0 from the
  // second and 16 here, 65552 in all.
  int tail = 0;
  if (EVP_EncryptFinal_ex(context.get(), piece, &tail) != 1) return 0;
  return written + static_cast<std::size_t>(tail);
}

}  // namespace varez_bench
