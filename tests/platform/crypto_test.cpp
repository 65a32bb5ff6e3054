// The crypto backend of the platform this suite runs on (OpenSSL on POSIX,
// CNG on Windows) against published known answers, and the chain carried
// across slices, which is where backends differ.
#include "platform/crypto.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "test_support.h"

namespace varez::platform {
namespace {

using varez_test::FromHex;
using varez_test::ToHex;

using Bytes = std::vector<unsigned char>;

// Copies by range rather than by C string, so zero bytes survive. The decoded IV begins with one
// and would otherwise come out empty.
Bytes BytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

std::string TextOf(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// NIST SP 800-38A, F.2.1 and F.2.2: CBC-AES128 with four blocks.
const char kNistKey[] = "2b7e151628aed2a6abf7158809cf4f3c";
const char kNistIv[] = "000102030405060708090a0b0c0d0e0f";
const char kNistPlain[] =
    "6bc1bee22e409f96e93d7e117393172a"
    "ae2d8a571e03ac9c9eb76fac45af8e51"
    "30c81c46a35ce411e5fbc1191a0a52ef"
    "f69f2445df4f9b17ad2b417be66c3710";
const char kNistCipher[] =
    "7649abac8119b246cee98e9b12e9197d"
    "5086cb9b507219ee95db113a917678b2"
    "73bed6b8e3c1743b7116e69e22229516"
    "3ff1caa1681fac09120eca307586e1a7";

// Create takes no lengths, so both hex strings must decode to a full 16 bytes: 32 digits each, as
// in kNistKey and kNistIv. A null result is passed on, and each caller checks for it before use.
std::unique_ptr<BlockCipher> Cipher(BlockCipher::Direction direction, const std::string& key_hex,
                                    const std::string& iv_hex) {
  // These buffers die when the function returns, before the first Process call, so the cipher has
  // to hold its own copy of the key and the IV.
  const Bytes key = BytesOf(FromHex(key_hex));
  const Bytes iv = BytesOf(FromHex(iv_hex));
  return BlockCipher::Create(direction, key.data(), iv.data());
}

// Runs `input` through a fresh cipher in slices of the given sizes (the rest
// in one last call).
std::string ProcessInSlices(BlockCipher::Direction direction, const std::string& input,
                            const std::vector<std::size_t>& slices) {
  // A new cipher for each run puts the chain back at kNistIv, which is what makes the results of
  // two runs comparable.
  auto cipher = Cipher(direction, kNistKey, kNistIv);
  // An ASSERT macro returns void and cannot stand in a function that returns a string, so the null
  // check is an EXPECT followed by an explicit return.
  EXPECT_NE(cipher, nullptr);
  if (cipher == nullptr) return std::string();
  Bytes in = BytesOf(input);
  // The output is exactly as long as the input: the tests expect no padding block at the end.
  Bytes out(in.size());
  std::size_t done = 0;
  // The slices must add up to no more than the input, or the remainder below wraps around to a
  // huge size. Each is a multiple of 16, since Process is expected to refuse partial blocks.
  for (std::size_t slice : slices) {
    EXPECT_TRUE(cipher->Process(in.data() + done, slice, out.data() + done));
    done += slice;
  }
  // Takes whatever the slices left over. With an empty list that is the whole input in one call;
  // with {16, 16, 16} over 64 bytes it is the fourth block.
  EXPECT_TRUE(cipher->Process(in.data() + done, in.size() - done, out.data() + done));
  return TextOf(out);
}

TEST(CryptoBackend, CbcEncryptGivesTheNistCipherText) {
  const std::string plain = FromHex(kNistPlain);
  EXPECT_EQ(ToHex(ProcessInSlices(BlockCipher::Direction::kEncrypt, plain, {})), kNistCipher);
}

TEST(CryptoBackend, CbcDecryptGivesTheNistPlainText) {
  const std::string cipher = FromHex(kNistCipher);
  EXPECT_EQ(ToHex(ProcessInSlices(BlockCipher::Direction::kDecrypt, cipher, {})), kNistPlain);
}

TEST(CryptoBackend, NistVectorsBlockByBlock) {
  // One call per block: each call must start from the block before it, not
  // from the initial IV and not from a chain the system keeps on its own.
  const std::vector<std::size_t> blocks = {16, 16, 16};
  // Three slices are listed and the remainder call brings the fourth block, so the cipher sees
  // four calls of 16 bytes.
  EXPECT_EQ(ToHex(ProcessInSlices(BlockCipher::Direction::kEncrypt, FromHex(kNistPlain), blocks)),
            kNistCipher);
  // When decrypting, the chain is the previous block of cipher text, taken from the input and not
  // from the output as in encryption. That makes it a separate case for a backend.
  EXPECT_EQ(ToHex(ProcessInSlices(BlockCipher::Direction::kDecrypt, FromHex(kNistCipher), blocks)),
            kNistPlain);
}

TEST(CryptoBackend, SlicedLongTextMatchesOneCall) {
  std::string text;
  // The lines grow from 14 to 17 bytes as the counter gains digits, and the loop stops at 70001
  // bytes. Cutting to whole 16-byte blocks then leaves 70000, or 4375 blocks.
  for (int i = 0; text.size() < 70000; ++i) text += "FPT: \"part " + std::to_string(i) + "\"\n";
  text.resize(text.size() / kAesBlockSize * kAesBlockSize);

  const std::string whole = ProcessInSlices(BlockCipher::Direction::kEncrypt, text, {});
  // ProcessInSlices returns an empty string when no cipher could be made, so the test stops here
  // instead of comparing empty results.
  ASSERT_EQ(whole.size(), text.size());
  // A backend that merely copied its input would pass the slice and round-trip checks below; this
  // one catches it.
  EXPECT_NE(whole, text);
  // Uneven slices, an empty one among them.
  const std::vector<std::size_t> slices = {16, 4096, 0, 48, 65536 - 4096 - 16 - 48, 160};
  // The slices add up to 65696 bytes, so the last call gets the remaining 4304, which is 269
  // blocks. The empty slice must succeed and leave the chain as it was.
  EXPECT_EQ(ProcessInSlices(BlockCipher::Direction::kEncrypt, text, slices), whole);
  EXPECT_EQ(ProcessInSlices(BlockCipher::Direction::kDecrypt, whole, slices), text);
  EXPECT_EQ(ProcessInSlices(BlockCipher::Direction::kDecrypt, whole, {}), text);
}

TEST(CryptoBackend, InPlaceMatchesSeparateBuffers) {
  for (auto direction : {BlockCipher::Direction::kEncrypt, BlockCipher::Direction::kDecrypt}) {
    SCOPED_TRACE(direction == BlockCipher::Direction::kEncrypt ? "encrypt" : "decrypt");
    // Plain and cipher text together make eight blocks. Either direction simply treats them as
    // data; the expected result comes from the run with separate buffers.
    const std::string input = FromHex(std::string(kNistPlain) + kNistCipher);
    const std::string expected = ProcessInSlices(direction, input, {});

    auto cipher = Cipher(direction, kNistKey, kNistIv);
    ASSERT_NE(cipher, nullptr);
    Bytes buffer = BytesOf(input);
    // Writing over the input destroys the cipher text that decryption needs as its chain. Bytes 32
    // to 47 are already plain text when the second call starts, so the cipher must have saved them
    // before overwriting.
    ASSERT_TRUE(cipher->Process(buffer.data(), 48, buffer.data()));
    ASSERT_TRUE(cipher->Process(buffer.data() + 48, buffer.size() - 48, buffer.data() + 48));
    EXPECT_EQ(ToHex(TextOf(buffer)), ToHex(expected));
  }
}

TEST(CryptoBackend, RefusesPartialBlocks) {
  auto cipher = Cipher(BlockCipher::Direction::kEncrypt, kNistKey, kNistIv);
  ASSERT_NE(cipher, nullptr);
  unsigned char buffer[32] = {};
  // One byte over a block and one byte short of it. The buffer holds two blocks, so even a backend
  // that rounded 17 up to 32 would stay inside it.
  EXPECT_FALSE(cipher->Process(buffer, 17, buffer));
  EXPECT_FALSE(cipher->Process(buffer, 15, buffer));
}

TEST(CryptoBackend, Sha256KnownAnswers) {
  struct Case {
    std::string input;
    const char* digest;
  };
  // The 56-byte message is one whose padding no longer fits its 64-byte block: 56 bytes, a marker
  // byte and an 8-byte length make 65, so a second block is needed.
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Case& c : cases) {
    // Only the first 20 characters go into the trace, which keeps the million-byte input out of a
    // failure message.
    SCOPED_TRACE(c.input.substr(0, 20));
    unsigned char digest[kSha256Size] = {};
    ASSERT_TRUE(Sha256(c.input.data(), c.input.size(), digest));
    EXPECT_EQ(ToHex(std::string(reinterpret_cast<char*>(digest), sizeof digest)), c.digest);
  }
}

// RFC 4231, test cases 1 to 7 (case 5 compares the 128 bits it gives). Each
// message is fed whole and again in pieces of 1, 7 and the rest bytes, an
// empty one among them: the state carries from one piece to the next.
TEST(CryptoBackend, HmacSha256KnownAnswers) {
  struct Case {
    std::string key;
    std::string data;
    const char* mac;
  };
  const Case cases[] = {
      {std::string(20, '\x0b'), "Hi There",
       "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
      {"Jefe", "what do ya want for nothing?",
       "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
      {std::string(20, '\xaa'), std::string(50, '\xdd'),
       "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
      {FromHex("0102030405060708090a0b0c0d0e0f10111213141516171819"), std::string(50, '\xcd'),
       "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
      {std::string(20, '\x0c'), "Test With Truncation", "a3b6167473100ee06e0c796c2955552b"},
      {std::string(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
       "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
      {std::string(131, '\xaa'),
       "This is a test using a larger than block-size key and a larger than block-size data. "
       "The key needs to be hashed before being used by the HMAC algorithm.",
       "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data.substr(0, 20));
    const Bytes key = BytesOf(c.key);
    const char* data = c.data.data();
    const MessagePiece whole[] = {{data, c.data.size()}};
    // The shortest message, "Hi There", has 8 bytes, so the last size comes down to 0 there and
    // does not wrap. That case then ends with an empty piece too. A shorter message would need
    // another split.
    const MessagePiece pieces[] = {
        {data, 1}, {data + 1, 0}, {data + 1, 7}, {data + 8, c.data.size() - 8}};
    for (const bool in_pieces : {false, true}) {
      unsigned char mac[kSha256Size] = {};
      // The piece counts are written out by hand and must follow the arrays above.
      ASSERT_TRUE(in_pieces ? HmacSha256(key.data(), key.size(), pieces, 4, mac)
                            : HmacSha256(key.data(), key.size(), whole, 1, mac));
      const std::string hex = ToHex(std::string(reinterpret_cast<char*>(mac), sizeof mac));
      // Compares only as many digits as the expected value has: 64 for a full MAC, 32 for the
      // truncated case.
      EXPECT_EQ(hex.substr(0, std::strlen(c.mac)), c.mac) << (in_pieces ? "in pieces" : "whole");
    }
  }
}

TEST(CryptoBackend, RandomBytesFillEveryByteAndDiffer) {
  unsigned char first[64];
  unsigned char second[64];
  // Both buffers start as zeros, so bytes the generator leaves untouched stay recognizable in the
  // tail check below.
  std::memset(first, 0, sizeof first);
  std::memset(second, 0, sizeof second);
  ASSERT_TRUE(RandomBytes(first, sizeof first));
  ASSERT_TRUE(RandomBytes(second, sizeof second));
  // Two draws of 64 bytes must differ; a generator that starts over from the same state on each
  // call would repeat itself.
  EXPECT_NE(std::memcmp(first, second, sizeof first), 0);
  // A generator that left the tail alone would leave 16 zero bytes there;
  // the chance that random bytes do is 2^-128.
  const unsigned char zeros[16] = {};
  EXPECT_NE(std::memcmp(first + 48, zeros, sizeof zeros), 0);
  // Asking for no bytes counts as success, not as an error.
  EXPECT_TRUE(RandomBytes(first, 0));
}

TEST(CryptoBackend, SecureWipeZeroesEveryByte) {
  // 37 is no multiple of a machine word, so a wipe that works in words has to deal with the odd
  // bytes at the end as well.
  unsigned char secret[37];
  std::memset(secret, 0xa5, sizeof secret);
  SecureWipe(secret, sizeof secret);
  for (unsigned char byte : secret) EXPECT_EQ(byte, 0);
  // A null pointer with size zero must be accepted. There is no result to check: the test passes
  // by not crashing.
  SecureWipe(nullptr, 0);
}

}  // namespace
}  // namespace varez::platform
