// The crypto backend on Windows: the system's Cryptography API: Next
// Generation (bcrypt.dll), so that hosts ship no crypto library of their own.
//
// The chain of a BlockCipher is carried here, not left to the key handle:
// each Process passes a copy of the chain value and takes the next one from
// the cipher text, so that the result does not depend on whether the system
// writes the IV buffer back (Windows does, wine does not) or keeps the chain
// in the key between calls (wine does).
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// After <windows.h>, whose types it uses.
#include <bcrypt.h>

#include <cstring>
#include <vector>

#include "platform/crypto.h"

namespace varez::platform {
namespace {

// ULONG lengths; longer inputs go in slices of whole blocks.
constexpr std::size_t kMaxSlice = std::size_t{1} << 30;

bool Succeeded(NTSTATUS status) { return status >= 0; }

// An algorithm provider opened once for the whole process. Provider handles
// may be shared by every thread. They are never closed: closing them while
// the DLL is unloaded would call into bcrypt.dll under the loader lock.
class Provider {
 public:
  Provider(const wchar_t* algorithm, const wchar_t* chaining_mode, ULONG flags = 0) {
    if (!Succeeded(::BCryptOpenAlgorithmProvider(&handle_, algorithm, nullptr, flags))) {
      handle_ = nullptr;
      return;
    }
    if (chaining_mode != nullptr) {
      const ULONG size = static_cast<ULONG>((std::wcslen(chaining_mode) + 1) * sizeof(wchar_t));
      if (!Succeeded(::BCryptSetProperty(
              handle_, BCRYPT_CHAINING_MODE,
              reinterpret_cast<PUCHAR>(const_cast<wchar_t*>(chaining_mode)), size, 0))) {
        ::BCryptCloseAlgorithmProvider(handle_, 0);
        handle_ = nullptr;
        return;
      }
    }
    DWORD object_length = 0;
    ULONG written = 0;
    if (!Succeeded(::BCryptGetProperty(handle_, BCRYPT_OBJECT_LENGTH,
                                       reinterpret_cast<PUCHAR>(&object_length),
                                       sizeof object_length, &written, 0))) {
      ::BCryptCloseAlgorithmProvider(handle_, 0);
      handle_ = nullptr;
      return;
    }
    object_length_ = object_length;
  }

  BCRYPT_ALG_HANDLE get() const { return handle_; }
  // The size of the object a key or a hash of this algorithm keeps its state
  // in, which the caller provides.
  std::size_t object_length() const { return object_length_; }

 private:
  BCRYPT_ALG_HANDLE handle_ = nullptr;
  std::size_t object_length_ = 0;
};

const Provider& AesCbc() {
  static const Provider* provider = new Provider(BCRYPT_AES_ALGORITHM, BCRYPT_CHAIN_MODE_CBC);
  return *provider;
}

const Provider& Sha256Provider() {
  static const Provider* provider = new Provider(BCRYPT_SHA256_ALGORITHM, nullptr);
  return *provider;
}

// In static storage, not on the heap: a MAC is made while a file is open for
// writing, where nothing may ask the heap for memory. A Provider has no
// destructor of its own, so its handle stays open, as the others' do.
const Provider& HmacSha256Provider() {
  static const Provider provider(BCRYPT_SHA256_ALGORITHM, nullptr, BCRYPT_ALG_HANDLE_HMAC_FLAG);
  return provider;
}

// A hash object of the provider's SHA-256 or HMAC-SHA-256, fed in slices. Its
// state lies in the object itself when it fits (no memory of the heap),
// else in a block of its own.
class CngHash {
 public:
  CngHash() = default;
  CngHash(const CngHash&) = delete;
  CngHash& operator=(const CngHash&) = delete;
  ~CngHash() {
    if (hash_ != nullptr) ::BCryptDestroyHash(hash_);
    // The object holds the HMAC key's pads.
    SecureWipe(room_, sizeof room_);
    if (!spill_.empty()) SecureWipe(spill_.data(), spill_.size());
  }

  // A hash object of its own for every message (BCryptHash, which needs
  // none, came only with Windows 10). `secret` is the HMAC key; none for
  // SHA-256.
  bool Init(const Provider& provider, const unsigned char* secret, std::size_t secret_size) {
    if (provider.get() == nullptr) return false;
    unsigned char* object = room_;
    if (provider.object_length() > sizeof room_) {
      spill_.resize(provider.object_length());
      object = spill_.data();
    }
    if (!Succeeded(::BCryptCreateHash(
            provider.get(), &hash_, object, static_cast<ULONG>(provider.object_length()),
            const_cast<PUCHAR>(secret), static_cast<ULONG>(secret_size), 0))) {
      hash_ = nullptr;
      return false;
    }
    return true;
  }

  bool Update(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (size > 0) {
      const std::size_t part = size < kMaxSlice ? size : kMaxSlice;
      if (!Succeeded(
              ::BCryptHashData(hash_, const_cast<PUCHAR>(bytes), static_cast<ULONG>(part), 0))) {
        return false;
      }
      bytes += part;
      size -= part;
    }
    return true;
  }

  bool Finish(unsigned char* digest) {
    return Succeeded(::BCryptFinishHash(hash_, digest, static_cast<ULONG>(kSha256Size), 0));
  }

 private:
  BCRYPT_HASH_HANDLE hash_ = nullptr;
  // Room for the hash object of SHA-256 and of its HMAC, with a margin.
  alignas(8) unsigned char room_[1024] = {};
  std::vector<unsigned char> spill_;
};

class CngCipher : public BlockCipher {
 public:
  CngCipher(Direction direction, const unsigned char* iv) : direction_(direction) {
    std::memcpy(chain_, iv, kAesBlockSize);
  }

  ~CngCipher() override {
    if (key_ != nullptr) ::BCryptDestroyKey(key_);
    if (!key_object_.empty()) SecureWipe(key_object_.data(), key_object_.size());
    SecureWipe(chain_, sizeof chain_);
  }

  bool Init(const unsigned char* key) {
    const Provider& provider = AesCbc();
    if (provider.get() == nullptr) return false;
    key_object_.resize(provider.object_length());
    // The key bytes are copied into the key object; the caller keeps and
    // wipes its own copy.
    if (!Succeeded(::BCryptGenerateSymmetricKey(
            provider.get(), &key_, key_object_.empty() ? nullptr : key_object_.data(),
            static_cast<ULONG>(key_object_.size()), const_cast<PUCHAR>(key),
            static_cast<ULONG>(kAesKeySize), 0))) {
      key_ = nullptr;
      return false;
    }
    return true;
  }

  bool Process(const unsigned char* in, std::size_t size, unsigned char* out) override {
    if (size % kAesBlockSize != 0) return false;
    for (std::size_t done = 0; done < size;) {
      const std::size_t part = size - done < kMaxSlice ? size - done : kMaxSlice;
      if (!ProcessSlice(in + done, part, out + done)) return false;
      done += part;
    }
    return true;
  }

 private:
  bool ProcessSlice(const unsigned char* in, std::size_t size, unsigned char* out) {
    if (size == 0) return true;
    // The system may change the IV buffer it is given; it gets a copy.
    unsigned char iv[kAesBlockSize];
    std::memcpy(iv, chain_, sizeof iv);
    // Decrypting, the next chain value is the last cipher block of the
    // input, which an in-place call overwrites: keep it first.
    unsigned char next[kAesBlockSize];
    std::memcpy(next, in + size - kAesBlockSize, sizeof next);
    ULONG produced = 0;
    const ULONG length = static_cast<ULONG>(size);
    NTSTATUS status = 0;
    if (direction_ == Direction::kEncrypt) {
      status = ::BCryptEncrypt(key_, const_cast<PUCHAR>(in), length, nullptr, iv, sizeof iv, out,
                               length, &produced, 0);
    } else {
      status = ::BCryptDecrypt(key_, const_cast<PUCHAR>(in), length, nullptr, iv, sizeof iv, out,
                               length, &produced, 0);
    }
    SecureWipe(iv, sizeof iv);
    if (!Succeeded(status) || produced != length) return false;
    if (direction_ == Direction::kEncrypt) {
      std::memcpy(chain_, out + size - kAesBlockSize, sizeof chain_);
    } else {
      std::memcpy(chain_, next, sizeof chain_);
    }
    return true;
  }

  Direction direction_;
  BCRYPT_KEY_HANDLE key_ = nullptr;
  std::vector<unsigned char> key_object_;
  // The IV of the next call: the initial IV, then the last cipher block.
  unsigned char chain_[kAesBlockSize];
};

}  // namespace

bool RandomBytes(unsigned char* out, std::size_t size) {
  while (size > 0) {
    const std::size_t part = size < kMaxSlice ? size : kMaxSlice;
    if (!Succeeded(::BCryptGenRandom(nullptr, out, static_cast<ULONG>(part),
                                     BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
      return false;
    }
    out += part;
    size -= part;
  }
  return true;
}

bool Sha256(const void* data, std::size_t size, unsigned char* digest) {
  CngHash hash;
  return hash.Init(Sha256Provider(), nullptr, 0) && hash.Update(data, size) && hash.Finish(digest);
}

bool HmacSha256(const unsigned char* key, std::size_t key_size, const MessagePiece* pieces,
                std::size_t count, unsigned char* mac) {
  CngHash hash;
  // CNG wants a pointer for an empty key as well.
  static const unsigned char kNoKey = 0;
  if (!hash.Init(HmacSha256Provider(), key_size > 0 ? key : &kNoKey, key_size)) return false;
  for (std::size_t i = 0; i < count; ++i) {
    if (!hash.Update(pieces[i].data, pieces[i].size)) return false;
  }
  return hash.Finish(mac);
}

void SecureWipe(void* data, std::size_t size) {
  if (data != nullptr && size > 0) ::SecureZeroMemory(data, size);
}

std::unique_ptr<BlockCipher> BlockCipher::Create(Direction direction, const unsigned char* key,
                                                 const unsigned char* iv) {
  std::unique_ptr<CngCipher> cipher(new CngCipher(direction, iv));
  if (!cipher->Init(key)) return nullptr;
  return cipher;
}

}  // namespace varez::platform
