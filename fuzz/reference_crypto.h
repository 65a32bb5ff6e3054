// The encrypted container worked out independently of the library: the key
// identifier and AES-128-CBC straight from the system's crypto library
// (reference_primitives.h), the PKCS#7 padding made and checked by hand, and the layout as the
// documentation of the container gives it.
#ifndef VAREZ_FUZZ_REFERENCE_CRYPTO_H
#define VAREZ_FUZZ_REFERENCE_CRYPTO_H

#include <optional>
#include <string>

namespace varez_fuzz {

// SHA-256 twice over the documented 64-byte prefix, the name and a zero byte.
std::string ReferenceKeyId(const std::string& name);

// The plain text of AES-128-CBC `cipher` under the 16-byte `key` and `iv`:
// decrypted without padding, then the PKCS#7 padding checked and taken off.
// Nothing when the cipher text is empty, not whole blocks, or its padding is
// wrong.
std::optional<std::string> ReferenceDecrypt(const std::string& cipher, const std::string& key,
                                            const std::string& iv);

// A whole container of `plain` under the key named `name` with bytes `key`:
// header words, identifier, `iv`, cipher text with PKCS#7 padding.
std::string ReferenceContainer(const std::string& plain, const std::string& name,
                               const std::string& key, const std::string& iv);

// The integrity record of `text` under the 16-byte `key`, as the
// container's documentation gives it: "CHK: ", the HMAC-SHA-256 of `text`
// (worked out here over SHA-256, RFC 2104) under SHA-256 of the documented
// label and the key, in lower-case hex, and a line feed.
std::string ReferenceCheckRecord(const std::string& text, const std::string& key);

// `text` as an encrypted write puts it in the container: a last line whose
// first word is "CHK:" dropped; then, when a line's first word is "FPT:",
// a line feed if it does not end with one, and its record.
std::string ReferenceSealed(const std::string& text, const std::string& key);

// What a read of container `bytes` gives, under the keys (name, bytes) given:
// the plain text, or the failure the library's open must report (1: no key,
// 2: damaged). Bytes without the header words are no container, unless they
// begin with seven of its eight bytes (damaged). A decryption whose last
// line's first word is "CHK:" gives the text before that line when the line
// is its record, and is damaged otherwise; one without is damaged when a
// line's first word is "CHK:", when it ends in 32 to 80 lower-case hex
// digits and a line feed (what is left of a damaged record), or when it is
// not mapping text as a writer writes it.
struct ContainerVerdict {
  enum Kind { kPlain, kNoKey, kDamaged } kind = kPlain;
  std::string text;
};
ContainerVerdict ReferenceOpen(const std::string& bytes, const std::string& first_name,
                               const std::string& first_key, const std::string& second_name,
                               const std::string& second_key);
// The same when no key at all is configured.
ContainerVerdict ReferenceOpenWithoutKeys(const std::string& bytes);

}  // namespace varez_fuzz

#endif  // VAREZ_FUZZ_REFERENCE_CRYPTO_H
