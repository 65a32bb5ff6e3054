// Telling whether a container decrypts from its last two blocks gives what
// decrypting all of it gives, on whole, damaged and random containers; and
// a range read through the platform gives what the shared implementation
// gives.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "fault_env.h"
#include "files/file_text.h"
#include "platform/env.h"
#include "stream_support.h"
#include "streams/aes_cbc.h"
#include "streams/container.h"
#include "streams/container_format.h"

namespace streams_test {
namespace {

namespace container = varez::streams::container;

// Builds small AES-CBC containers in memory and puts one question to each in two ways: does the
// check that sees the head, the tail and the size accept it, and does a full decryption. The
// answers must agree for the right key, a wrong key, damaged bytes and random cipher text. The
// other tests compare in the same manner: the control byte check of a text against a rule written
// out byte by byte, and two range reads against each other and the known content. The generators
// have fixed seeds, so a failing sample comes back on the next run.
const unsigned char kKey[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
const unsigned char kOtherKey[16] = {16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1};

// The layout is 8 header bytes, 32 of key identifier and 16 of IV, so the cipher text starts at
// 56. The identifier is filler, as the tests hand the key over directly, and the fixed IV makes
// equal texts give equal containers. The callback may run several times; the pieces are joined in
// the order they come.
std::string Container(const std::string& text, const unsigned char* key) {
  std::string bytes(reinterpret_cast<const char*>(container::kHeaderBytes), 8);
  bytes.append(container::kKeyIdSize, 'i');
  const std::string iv = "0123456789abcdef";
  bytes += iv;
  varez::streams::EncryptCbcInSlices(key, reinterpret_cast<const unsigned char*>(iv.data()), text,
                                     "", 64,
                                     [&bytes](const unsigned char* piece, std::size_t size) {
                                       bytes.append(reinterpret_cast<const char*>(piece), size);
                                       return true;
                                     });
  return bytes;
}

// The check as the backup makes it: the head and the last two blocks.
bool CheckedFromTail(const std::string& bytes, const unsigned char* key) {
  // With a single cipher block, as in a container of 72 bytes, the block before the last is the
  // IV, which the head already holds, so 16 bytes of tail do. From 56 + 32 = 88 bytes on, the tail
  // brings its own preceding block.
  const std::size_t tail_size =
      bytes.size() >= container::kCipherOffset + 2 * container::kBlockSize ? 32 : 16;
  const std::string tail =
      bytes.size() >= tail_size ? bytes.substr(bytes.size() - tail_size) : std::string();
  // The full size goes along because head and tail alone cannot show a cipher text that is not a
  // whole number of blocks.
  return container::DecryptsWhole(bytes.substr(0, container::kCipherOffset), tail, bytes.size(),
                                  key);
}

// The header test comes first, so Decrypt is not called on bytes that fail it.
bool Decrypts(const std::string& bytes, const unsigned char* key) {
  std::string plain;
  return container::HasWholeHeader(bytes) && container::Decrypt(bytes, key, &plain);
}

TEST(ContainerCheck, TheLastTwoBlocksTellWhatDecryptingAllOfItTells) {
  std::mt19937 random(12);
  for (std::size_t length : {0u, 1u, 15u, 16u, 17u, 31u, 32u, 33u, 100u, 1000u}) {
    std::string text(length, 'x');
    for (char& c : text) c = static_cast<char>('a' + random() % 26);
    const std::string whole = Container(text, kKey);
    std::vector<std::string> variants = {whole};
    // The flips hit the last block, the one before it, the third from the end and the first. In
    // CBC a flip in the block before the last also flips the last plain byte: a pad byte of 1
    // becomes 1 ^ 0x5a = 0x5b, which is no valid padding. A flip further forward leaves the last
    // block's padding as it was.
    for (std::size_t at :
         {whole.size() - 1, whole.size() - 17, whole.size() - 33, container::kCipherOffset}) {
      // In a container of 72 bytes, size - 17 is 55 and falls in the IV, so that flip is left out.
      if (at < container::kCipherOffset || at >= whole.size()) continue;
      std::string flipped = whole;
      flipped[at] = static_cast<char>(flipped[at] ^ 0x5a);
      variants.push_back(flipped);
    }
    variants.push_back(whole.substr(0, whole.size() - 1));
    // Cutting a whole block keeps the length aligned. A text of 16 bytes then ends in a block of
    // letters, none of which can be a pad length.
    variants.push_back(whole.substr(0, whole.size() - 16));
    variants.push_back(whole.substr(0, container::kCipherOffset));
    for (const std::string& bytes : variants) {
      for (const unsigned char* key : {kKey, kOtherKey}) {
        EXPECT_EQ(CheckedFromTail(bytes, key), Decrypts(bytes, key))
            << "text of " << length << " bytes, container of " << bytes.size();
      }
    }
    // Agreement alone would also hold if both ways refused everything, so the undamaged container
    // must be accepted.
    EXPECT_TRUE(CheckedFromTail(whole, kKey));
  }
}

TEST(ContainerCheck, RandomCipherTextsAgreeWhicheverWayTheyGo) {
  std::mt19937 random(7);
  int decrypted = 0;
  for (int i = 0; i < 3000; ++i) {
    std::string bytes = Container("", kKey).substr(0, container::kCipherOffset);
    // One block takes the path with the IV as predecessor, two or three the path with a 32-byte
    // tail.
    const std::size_t blocks = 1 + random() % 3;
    for (std::size_t j = 0; j < blocks * container::kBlockSize; ++j) {
      bytes.push_back(static_cast<char>(random()));
    }
    const bool whole = Decrypts(bytes, kKey);
    decrypted += whole;
    ASSERT_EQ(CheckedFromTail(bytes, kKey), whole) << "sample " << i;
  }
  // A random last byte is a pad of 1 in about one case of 256, so 3000 samples give around a dozen
  // that decrypt. With none, the loop would have compared refusals alone.
  EXPECT_GT(decrypted, 0) << "some random padding is valid by chance";
}

// The check of a decrypted text, made a block at a time, against the
// definition byte by byte, with a control byte at every position of texts
// around the block's size.
TEST(MappingTextCheck, AControlByteAnywhereIsSeen) {
  const auto control = [](unsigned char byte) {
    return (byte < 0x20 && byte != '\t' && byte != '\r' && byte != '\n') || byte == 0x7f;
  };
  const std::string head = "Version: 1\n\n";
  std::mt19937 random(3);
  for (std::size_t length : {0u, 1u, 63u, 64u, 65u, 127u, 200u}) {
    std::string text = head;
    for (std::size_t i = 0; i < length; ++i) text.push_back(static_cast<char>('a' + random() % 26));
    EXPECT_TRUE(varez::files::IsMappingText(text)) << length;
    for (std::size_t at = head.size(); at < text.size(); ++at) {
      // The values sit on both sides of each limit. 0x80 and 0xff are negative where char is
      // signed, so a signed comparison with 0x20 would wrongly take them for control bytes.
      for (int byte : {0x00, 0x01, 0x09, 0x0a, 0x0d, 0x1f, 0x20, 0x7f, 0x80, 0xff}) {
        std::string changed = text;
        changed[at] = static_cast<char>(byte);
        EXPECT_EQ(varez::files::IsMappingText(changed), !control(static_cast<unsigned char>(byte)))
            << "byte " << byte << " at " << at << " of " << changed.size();
      }
    }
  }
}

TEST(RangeRead, ThePlatformsReadGivesWhatTheSharedOneGives) {
  TempDir dir;
  const std::string file = dir.File("f");
  std::string content;
  // The bytes repeat after 256 positions and not sooner, so a read from a slightly wrong offset
  // shows.
  for (int i = 0; i < 5000; ++i) content.push_back(static_cast<char>(i * 7));
  WriteBytes(file, content);
  varez::platform::Env& platform = varez::platform::PlatformEnv();
  varez_test::FaultEnv shared(platform);  // keeps the shared implementation
  struct Case {
    std::uint64_t offset;
    std::size_t length;
  };
  // A range that crosses the end is shortened without an error: 32 bytes from 4990 give 10. One
  // that starts at or behind the end gives an empty string.
  const Case cases[] = {{0, 0}, {0, 56}, {100, 32}, {4990, 32}, {5000, 8}, {9000, 8}, {0, 1 << 20}};
  for (const Case& c : cases) {
    std::string a, b;
    varez::platform::FileError error;
    ASSERT_TRUE(platform.ReadFileRange(file, c.offset, c.length, &a, &error)) << error.Describe();
    ASSERT_TRUE(shared.ReadFileRange(file, c.offset, c.length, &b, &error)) << error.Describe();
    EXPECT_EQ(a, b) << c.offset << "+" << c.length;
    // substr throws for an offset behind the end, hence the comparison before it.
    EXPECT_EQ(a, c.offset < content.size() ? content.substr(c.offset, c.length) : "");
  }
  // The string starts filled to show that a refused read empties it.
  std::string bytes = "left";
  varez::platform::FileError error;
  EXPECT_FALSE(platform.ReadFileRange(dir.path(), 0, 8, &bytes, &error));
  EXPECT_EQ(error.kind, varez::platform::ErrorKind::kNotRegular);
  EXPECT_TRUE(bytes.empty());
}

}  // namespace
}  // namespace streams_test
