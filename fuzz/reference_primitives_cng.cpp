// The system's CNG, never the library's own backend over it.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// After <windows.h>, whose types it uses.
#include <bcrypt.h>

#include <cstdlib>

#include "reference_primitives.h"

namespace varez_fuzz {
namespace {

// NTSTATUS values with the top bit set, warnings as well as errors, are negative and abort; zero
// and informational values pass.
void Check(NTSTATUS status) {
  if (status < 0) std::abort();
}

}  // namespace

std::string ReferenceSha256(const std::string& data) {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  Check(BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0));
  BCRYPT_HASH_HANDLE hash = nullptr;
  // No buffer is given for the hash object, so CNG allocates it and BCryptDestroyHash frees it.
  Check(BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0));
  Check(BCryptHashData(hash, reinterpret_cast<PUCHAR>(const_cast<char*>(data.data())),
                       static_cast<ULONG>(data.size()), 0));
  std::string digest(32, '\0');
  Check(BCryptFinishHash(hash, reinterpret_cast<PUCHAR>(digest.data()), 32, 0));
  // The hash is destroyed before the provider it was created from is closed.
  BCryptDestroyHash(hash);
  BCryptCloseAlgorithmProvider(algorithm, 0);
  return digest;
}

std::string ReferenceCbc(bool encrypt, const std::string& in, const std::string& key,
                         const std::string& iv) {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  Check(BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_AES_ALGORITHM, nullptr, 0));
  // The mode is set before the key is generated, as the key takes its chaining mode from the
  // algorithm handle.
  Check(BCryptSetProperty(algorithm, BCRYPT_CHAINING_MODE,
                          reinterpret_cast<PUCHAR>(const_cast<wchar_t*>(BCRYPT_CHAIN_MODE_CBC)),
                          sizeof(BCRYPT_CHAIN_MODE_CBC), 0));
  // One key object per message, and the IV in a copy of our own.
  BCRYPT_KEY_HANDLE handle = nullptr;
  Check(BCryptGenerateSymmetricKey(algorithm, &handle, nullptr, 0,
                                   reinterpret_cast<PUCHAR>(const_cast<char*>(key.data())),
                                   static_cast<ULONG>(key.size()), 0));
  // CNG overwrites the IV buffer while it chains blocks, and the caller's iv is const.
  std::string chain = iv;
  std::string out(in.size(), '\0');
  ULONG written = 0;
  auto* input = reinterpret_cast<PUCHAR>(const_cast<char*>(in.data()));
  auto* vector = reinterpret_cast<PUCHAR>(chain.data());
  auto* output = reinterpret_cast<PUCHAR>(out.data());
  const auto size = static_cast<ULONG>(in.size());
  if (encrypt) {
    // Flags of 0 mean no padding: the input must be whole 16-byte blocks, or the call fails and
    // Check aborts. The output is as long as the input, so 32 bytes in give 32 out.
    Check(BCryptEncrypt(handle, input, size, nullptr, vector, 16, output, size, &written, 0));
  } else {
    Check(BCryptDecrypt(handle, input, size, nullptr, vector, 16, output, size, &written, 0));
  }
  BCryptDestroyKey(handle);
  BCryptCloseAlgorithmProvider(algorithm, 0);
  out.resize(written);
  return out;
}

}  // namespace varez_fuzz
