// The crypto backend on POSIX: OpenSSL's EVP interface and RAND_bytes.
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <openssl/rand.h>

#include <climits>

#include "platform/crypto.h"

namespace varez::platform {
namespace {

// The EVP calls take int lengths; longer inputs go in slices of whole blocks.
constexpr std::size_t kMaxSlice = std::size_t{1} << 30;

// Runs AES-CBC over an OpenSSL context that Create has set up. The context carries the chain value
// from one call to the next, so consecutive Process calls continue one stream and their order
// matters.
class OpenSslCipher : public BlockCipher {
 public:
  // Takes ownership of the context; the destructor frees it.
  explicit OpenSslCipher(EVP_CIPHER_CTX* context) : context_(context) {}
  ~OpenSslCipher() override { EVP_CIPHER_CTX_free(context_); }

  bool Process(const unsigned char* in, std::size_t size, unsigned char* out) override {
    // With padding off, whole blocks in give as many bytes out. A partial block would stay inside
    // the context, so it is refused before anything is processed. Size 0 passes and does nothing.
    if (size % kAesBlockSize != 0) return false;
    for (std::size_t done = 0; done < size;) {
      // 2.5 GiB goes as slices of 1, 1 and 0.5 GiB; each is a multiple of the block size, so no
      // slice leaves a remainder behind.
      const std::size_t part = size - done < kMaxSlice ? size - done : kMaxSlice;
      int produced = 0;
      if (EVP_CipherUpdate(context_, out + done, &produced, in + done, static_cast<int>(part)) !=
              1 ||
          static_cast<std::size_t>(produced) != part) {
        return false;
      }
      done += part;
    }
    return true;
  }

 private:
  EVP_CIPHER_CTX* context_;
};

}  // namespace

bool RandomBytes(unsigned char* out, std::size_t size) {
  while (size > 0) {
    const std::size_t part = size < INT_MAX ? size : INT_MAX;
    if (RAND_bytes(out, static_cast<int>(part)) != 1) return false;
    out += part;
    size -= part;
  }
  return true;
}

bool Sha256(const void* data, std::size_t size, unsigned char* digest) {
  const EVP_MD* sha256 = EVP_sha256();
  // Checked before hashing, because EVP_Digest writes the algorithm's full size into the caller's
  // buffer.
  if (EVP_MD_size(sha256) != static_cast<int>(kSha256Size)) return false;
  unsigned int length = 0;
  if (EVP_Digest(data, size, digest, &length, sha256, nullptr) != 1) return false;
  return length == kSha256Size;
}

bool HmacSha256(const unsigned char* key, std::size_t key_size, const MessagePiece* pieces,
                std::size_t count, unsigned char* mac) {
  // OpenSSL takes its memory from malloc, never from the C++ heap.
  std::unique_ptr<EVP_MAC, void (*)(EVP_MAC*)> hmac(EVP_MAC_fetch(nullptr, "HMAC", nullptr),
                                                    EVP_MAC_free);
  if (!hmac) return false;
  std::unique_ptr<EVP_MAC_CTX, void (*)(EVP_MAC_CTX*)> context(EVP_MAC_CTX_new(hmac.get()),
                                                               EVP_MAC_CTX_free);
  if (!context) return false;
  char digest[] = "SHA256";
  const OSSL_PARAM params[] = {
      OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
      OSSL_PARAM_construct_end(),
  };
  // An empty key is a key of its own; OpenSSL wants a pointer all the same.
  static const unsigned char kNoKey = 0;
  if (EVP_MAC_init(context.get(), key_size > 0 ? key : &kNoKey, key_size, params) != 1) {
    return false;
  }
  for (std::size_t i = 0; i < count; ++i) {
    // EVP_MAC_update takes any size_t length.
    if (pieces[i].size > 0 &&
        EVP_MAC_update(context.get(), static_cast<const unsigned char*>(pieces[i].data),
                       pieces[i].size) != 1) {
      return false;
    }
  }
  std::size_t length = 0;
  return EVP_MAC_final(context.get(), mac, &length, kSha256Size) == 1 && length == kSha256Size;
}

void SecureWipe(void* data, std::size_t size) {
  // OPENSSL_cleanse is not optimized away, as a plain memset of memory about to be freed can be.
  if (data != nullptr && size > 0) OPENSSL_cleanse(data, size);
}

std::unique_ptr<BlockCipher> BlockCipher::Create(Direction direction, const unsigned char* key,
                                                 const unsigned char* iv) {
  // The context is owned from the start: making the object that takes it
  // over may find no memory.
  std::unique_ptr<EVP_CIPHER_CTX, void (*)(EVP_CIPHER_CTX*)> owned(EVP_CIPHER_CTX_new(),
                                                                   EVP_CIPHER_CTX_free);
  if (!owned) return nullptr;
  std::unique_ptr<BlockCipher> cipher(new OpenSslCipher(owned.get()));
  // From here the cipher owns the context, so the failure return below frees it through the
  // cipher's destructor.
  EVP_CIPHER_CTX* context = owned.release();
  const int encrypt = direction == Direction::kEncrypt ? 1 : 0;
  if (EVP_CipherInit_ex(context, EVP_aes_128_cbc(), nullptr, key, iv, encrypt) != 1 ||
      EVP_CIPHER_CTX_set_padding(context, 0) != 1 ||
      EVP_CIPHER_CTX_iv_length(context) != static_cast<int>(kAesBlockSize)) {
    return nullptr;
  }
  return cipher;
}

}  // namespace varez::platform
