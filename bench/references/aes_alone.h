// AES-128-CBC encryption of a text and nothing else: the cost that an
// encrypted write cannot avoid, to set against what encryption adds to
// VAREZ::Write.
#ifndef VAREZ_BENCH_REFERENCES_AES_ALONE_H
#define VAREZ_BENCH_REFERENCES_AES_ALONE_H

#include <cstddef>
#include <vector>

namespace varez_bench {

class AesCbcEncryptor {
 public:
  // A fixed key and initialisation vector: the data encrypted is what is
  // measured, not the key handling.
  AesCbcEncryptor();

  // Encrypts `size` bytes of `text` with PKCS#7 padding, a fresh cipher
  // context per call as one encrypted write-out needs. The cipher text is
  // made a slice at a time into one small buffer that stays in the cache
  // and is then dropped: the cipher's own work, without the memory traffic
  // of a buffer the size of the text. Returns the cipher text's length (a
  // multiple of 16 above `size`), 0 when a cipher call fails.
  std::size_t Encrypt(const char* text, std::size_t size) const;

 private:
  unsigned char key_[16];
  unsigned char iv_[16];
};

}  // namespace varez_bench

#endif  // VAREZ_BENCH_REFERENCES_AES_ALONE_H
