#include "streams/aes_cbc.h"

#include <openssl/evp.h>

#include <memory>

#include "streams/container_format.h"

namespace varez::container {
namespace {

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// The cipher calls take int lengths; texts may be longer, so they are fed in
// slices of whole blocks.
constexpr std::size_t kSlice = std::size_t{1} << 30;

CipherContext NewContext() { return CipherContext(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free); }

}  // namespace

std::size_t CipherSize(std::size_t size) { return kBlockSize * (size / kBlockSize + 1); }

bool EncryptCbcInSlices(const unsigned char* key, const unsigned char* iv, const char* text,
                        std::size_t size, std::size_t slice, const CipherSink& sink) {
  CipherContext context = NewContext();
  if (!context ||
      EVP_EncryptInit_ex(context.get(), EVP_aes_128_cbc(), nullptr, key, iv) != 1) {
    return false;
  }
  slice = slice < kBlockSize ? kBlockSize : (slice < kSlice ? slice : kSlice);
  std::unique_ptr<unsigned char[]> piece(new unsigned char[slice + kBlockSize]);
  const auto* in = reinterpret_cast<const unsigned char*>(text);
  for (std::size_t done = 0; done < size;) {
    const std::size_t part = size - done < slice ? size - done : slice;
    int n = 0;
    if (EVP_EncryptUpdate(context.get(), piece.get(), &n, in + done, static_cast<int>(part)) != 1) {
      return false;
    }
    if (n > 0 && !sink(piece.get(), static_cast<std::size_t>(n))) return false;
    done += part;
  }
  int m = 0;
  if (EVP_EncryptFinal_ex(context.get(), piece.get(), &m) != 1) return false;
  return sink(piece.get(), static_cast<std::size_t>(m));
}

bool DecryptCbc(const unsigned char* key, const unsigned char* iv,
                const unsigned char* cipher, std::size_t size, char* out,
                std::size_t* written) {
  if (size == 0 || size % kBlockSize != 0) return false;
  CipherContext context = NewContext();
  if (!context ||
      EVP_DecryptInit_ex(context.get(), EVP_aes_128_cbc(), nullptr, key, iv) != 1) {
    return false;
  }
  auto* plain = reinterpret_cast<unsigned char*>(out);
  std::size_t produced = 0;
  for (std::size_t done = 0; done < size;) {
    const std::size_t slice = size - done < kSlice ? size - done : kSlice;
    int n = 0;
    if (EVP_DecryptUpdate(context.get(), plain + produced, &n, cipher + done,
                          static_cast<int>(slice)) != 1) {
      return false;
    }
    produced += static_cast<std::size_t>(n);
    done += slice;
  }
  int m = 0;
  if (EVP_DecryptFinal_ex(context.get(), plain + produced, &m) != 1) return false;
  *written = produced + static_cast<std::size_t>(m);
  return true;
}

}  // namespace varez::container
