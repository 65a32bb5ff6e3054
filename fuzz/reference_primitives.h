// The two primitives the reference of the container needs, straight from the
// system's crypto library (OpenSSL's EVP interface on POSIX, CNG on Windows),
// never through the library's own crypto backend. Any failure aborts.
#ifndef VAREZ_FUZZ_REFERENCE_PRIMITIVES_H
#define VAREZ_FUZZ_REFERENCE_PRIMITIVES_H

#include <string>

namespace varez_fuzz {

// SHA-256 of `data`: 32 bytes.
std::string ReferenceSha256(const std::string& data);

// AES-128-CBC of `in` (whole 16-byte blocks) under the 16-byte `key` and
// `iv`, without padding.
std::string ReferenceCbc(bool encrypt, const std::string& in, const std::string& key,
                         const std::string& iv);

}  // namespace varez_fuzz

#endif  // VAREZ_FUZZ_REFERENCE_PRIMITIVES_H
