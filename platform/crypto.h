// The crypto backend: AES-128 in CBC mode over whole blocks, SHA-256,
// HMAC-SHA-256, a strong random generator and the wiping of secrets. OpenSSL on POSIX
// (platform/posix/crypto_openssl.cpp), the system's CNG on Windows
// (platform/windows/crypto_cng.cpp), so that Windows hosts ship no extra DLL.
// Both give the same bytes for the same input; the known-answer tests hold
// every backend to that.
//
// Padding is not the backend's business: the container code pads and
// unpads (PKCS#7) itself, so that every backend only chains whole blocks.
//
// Threads: every function may be called from any thread; a BlockCipher
// belongs to one thread at a time.
#ifndef VAREZ_PLATFORM_CRYPTO_H
#define VAREZ_PLATFORM_CRYPTO_H

#include <cstddef>
#include <memory>

namespace varez::platform {

inline constexpr std::size_t kAesKeySize = 16;
inline constexpr std::size_t kAesBlockSize = 16;
inline constexpr std::size_t kSha256Size = 32;

// Fills `size` bytes at `out` from the system's strong random generator.
// False when it cannot (then the bytes are not to be used).
bool RandomBytes(unsigned char* out, std::size_t size);

// SHA-256 of `size` bytes at `data` into `digest` (kSha256Size bytes).
bool Sha256(const void* data, std::size_t size, unsigned char* digest);

// One piece of a message that is fed in order.
struct MessagePiece {
  const void* data;
  std::size_t size;
};

// HMAC-SHA-256 (RFC 2104) under the `key_size` bytes at `key` (any length)
// of the message made of the `count` pieces at `pieces`, into `mac`
// (kSha256Size bytes). Asks the C++ heap for no memory, so that it may run
// while a file is open for writing, where running out of memory must not
// leave a write half done. False when the backend fails.
bool HmacSha256(const unsigned char* key, std::size_t key_size, const MessagePiece* pieces,
                std::size_t count, unsigned char* mac);

// Overwrites `size` bytes at `data` with zeros in a way the compiler may not
// leave out: for key bytes and decrypted text that are about to be freed.
void SecureWipe(void* data, std::size_t size);

// AES-128-CBC without padding. The chain carries from one call of Process
// to the next, so a long text may be fed in slices of whole blocks.
class BlockCipher {
 public:
  enum class Direction { kEncrypt, kDecrypt };

  // A cipher under the kAesKeySize-byte `key`, starting from the
  // kAesBlockSize-byte `iv`; null when the backend cannot make one.
  static std::unique_ptr<BlockCipher> Create(Direction direction, const unsigned char* key,
                                             const unsigned char* iv);

  virtual ~BlockCipher() = default;

  // Encrypts or decrypts `size` bytes (a multiple of kAesBlockSize) from `in`
  // into `out`, which may be the same place. False when the backend fails.
  virtual bool Process(const unsigned char* in, std::size_t size, unsigned char* out) = 0;
};

}  // namespace varez::platform

#endif  // VAREZ_PLATFORM_CRYPTO_H
