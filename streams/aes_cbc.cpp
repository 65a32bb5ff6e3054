#include "streams/aes_cbc.h"

#include <cstring>
#include <memory>

#include "platform/crypto.h"

namespace varez::streams {
namespace {

using platform::BlockCipher;

constexpr std::size_t kBlockSize = platform::kAesBlockSize;

// The backend is fed in slices of whole blocks, so that a piece of cipher
// text can go out while the next is made.
constexpr std::size_t kMaxSlice = std::size_t{1} << 30;

}  // namespace

std::size_t CipherSize(std::size_t size) { return kBlockSize * (size / kBlockSize + 1); }

bool EncryptCbcInSlices(const unsigned char* key, const unsigned char* iv, const char* text,
                        std::size_t size, std::size_t slice, const CipherSink& sink) {
  std::unique_ptr<BlockCipher> cipher =
      BlockCipher::Create(BlockCipher::Direction::kEncrypt, key, iv);
  if (!cipher) return false;
  slice = slice < kBlockSize ? kBlockSize : (slice < kMaxSlice ? slice : kMaxSlice);
  slice -= slice % kBlockSize;
  std::unique_ptr<unsigned char[]> piece(new unsigned char[slice]);
  const auto* in = reinterpret_cast<const unsigned char*>(text);
  const std::size_t whole = size - size % kBlockSize;
  for (std::size_t done = 0; done < whole;) {
    const std::size_t part = whole - done < slice ? whole - done : slice;
    if (!cipher->Process(in + done, part, piece.get()) || !sink(piece.get(), part)) return false;
    done += part;
  }
  // The last block: what is left of the text, then PKCS#7 padding (a whole
  // block of it when the text fills its blocks exactly).
  unsigned char last[kBlockSize];
  const std::size_t left = size - whole;
  if (left > 0) std::memcpy(last, in + whole, left);
  std::memset(last + left, static_cast<int>(kBlockSize - left), kBlockSize - left);
  const bool sealed = cipher->Process(last, kBlockSize, last) && sink(last, kBlockSize);
  platform::SecureWipe(piece.get(), slice);
  return sealed;
}

bool DecryptCbc(const unsigned char* key, const unsigned char* iv, const unsigned char* cipher_text,
                std::size_t size, char* out, std::size_t* written) {
  if (size == 0 || size % kBlockSize != 0) return false;
  std::unique_ptr<BlockCipher> cipher =
      BlockCipher::Create(BlockCipher::Direction::kDecrypt, key, iv);
  auto* plain = reinterpret_cast<unsigned char*>(out);
  if (!cipher || !cipher->Process(cipher_text, size, plain)) return false;
  // PKCS#7: the last byte says how many bytes of padding there are, 1 to a
  // block, and every one of them holds that number.
  const unsigned padding = plain[size - 1];
  if (padding == 0 || padding > kBlockSize) return false;
  for (std::size_t i = size - padding; i < size; ++i) {
    if (plain[i] != padding) return false;
  }
  *written = size - padding;
  return true;
}

}  // namespace varez::streams
