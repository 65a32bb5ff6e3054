#include "bench/references/aes_alone.h"

#include <climits>
#include <memory>

#include <openssl/evp.h>

namespace varez_bench {

AesCbcEncryptor::AesCbcEncryptor() {
  for (unsigned i = 0; i < sizeof key_; ++i) {
    key_[i] = static_cast<unsigned char>(0x30 + i);
    iv_[i] = static_cast<unsigned char>(0xA0 + i);
  }
}

bool AesCbcEncryptor::Encrypt(const char* text, std::size_t size,
                              std::vector<unsigned char>& cipher) const {
  std::unique_ptr<EVP_CIPHER_CTX, void (*)(EVP_CIPHER_CTX*)> context(EVP_CIPHER_CTX_new(),
                                                                     &EVP_CIPHER_CTX_free);
  if (!context) return false;
  const std::size_t block = 16;
  cipher.resize(size + block);
  if (EVP_EncryptInit_ex(context.get(), EVP_aes_128_cbc(), nullptr, key_, iv_) != 1) {
    return false;
  }
  // EVP takes int lengths: feed the text in slices that fit one.
  const std::size_t slice = static_cast<std::size_t>(INT_MAX) & ~(block - 1);
  std::size_t written = 0;
  for (std::size_t done = 0; done < size;) {
    const std::size_t n = (size - done < slice) ? size - done : slice;
    int out = 0;
    if (EVP_EncryptUpdate(context.get(), cipher.data() + written, &out,
                          reinterpret_cast<const unsigned char*>(text) + done,
                          static_cast<int>(n)) != 1) {
      return false;
    }
    written += static_cast<std::size_t>(out);
    done += n;
  }
  int tail = 0;
  if (EVP_EncryptFinal_ex(context.get(), cipher.data() + written, &tail) != 1) return false;
  cipher.resize(written + static_cast<std::size_t>(tail));
  return true;
}

}  // namespace varez_bench
