/*
 * Computes SHA-256 and unpadded AES-128-CBC through OpenSSL's EVP interface. The digest is a
 * single call, while the cipher runs init, update and final on a fresh context, so nothing carries
 * over between messages. A failed step aborts the process.
 */
#include <openssl/evp.h>

#include <cstdlib>
#include <memory>

#include "reference_primitives.h"

namespace varez_fuzz {
namespace {

struct ContextFree {
  void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};

}  // namespace

std::string ReferenceSha256(const std::string& data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (EVP_Digest(data.data(), data.size(), digest, &size, EVP_sha256(), nullptr) != 1) {
    std::abort();
  }
  return std::string(reinterpret_cast<char*>(digest), size);
}

std::string ReferenceCbc(bool encrypt, const std::string& in, const std::string& key,
                         const std::string& iv) {
  std::unique_ptr<EVP_CIPHER_CTX, ContextFree> context(EVP_CIPHER_CTX_new());
  const auto* k = reinterpret_cast<const unsigned char*>(key.data());
  const auto* v = reinterpret_cast<const unsigned char*>(iv.data());
  // Padding is turned off before data goes in; otherwise encryption would add bytes and decryption
  // would strip them. With it off, a partial last block makes the final call fail.
  if (!context ||
      EVP_CipherInit_ex(context.get(), EVP_aes_128_cbc(), nullptr, k, v, encrypt ? 1 : 0) != 1 ||
      EVP_CIPHER_CTX_set_padding(context.get(), 0) != 1) {
    std::abort();
  }
  // One spare block leaves room beyond the input length for the EVP calls; the resize below cuts
  // it off.
  std::string out(in.size() + 16, '\0');
  int written = 0, last = 0;
  auto* o = reinterpret_cast<unsigned char*>(out.data());
  if (EVP_CipherUpdate(context.get(), o, &written,
                       reinterpret_cast<const unsigned char*>(in.data()),
                       static_cast<int>(in.size())) != 1 ||
      EVP_CipherFinal_ex(context.get(), o + written, &last) != 1) {
    std::abort();
  }
  out.resize(static_cast<std::size_t>(written + last));
  return out;
}

}  // namespace varez_fuzz
