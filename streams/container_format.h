// The byte layout of an encrypted mapping file, shared by its writer and its
// reader. Files on disk carry these bytes: none of them may ever change.
//
//   offset  size  content
//        0     4  header word 1: unsigned 32-bit little-endian, value 1
//        4     4  header word 2: unsigned 32-bit little-endian, value 1
//        8    32  key identifier of the key's name
//       40    16  initialisation vector, random per write-out
//       56     C  AES-128-CBC cipher text of the whole plain text, PKCS#7
//                 padding: C = 16 * (L / 16 + 1) for L bytes of text
//
// The file ends with the cipher text: no length, trailer or tag. The plain
// text itself ends with an integrity record when it holds a factory part
// (streams/check_record.h): a line of the text, so that the container is the
// same for every text.
#ifndef VAREZ_STREAMS_CONTAINER_FORMAT_H
#define VAREZ_STREAMS_CONTAINER_FORMAT_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace varez::streams::container {

inline constexpr std::uint32_t kHeaderWord1 = 1;
inline constexpr std::uint32_t kHeaderWord2 = 1;
// The two header words as they lie on disk.
inline constexpr unsigned char kHeaderBytes[8] = {1, 0, 0, 0, 1, 0, 0, 0};

inline constexpr std::size_t kHeaderWordSize = 4;
inline constexpr std::size_t kHeaderSize = 8;
inline constexpr std::size_t kKeyIdOffset = 8;
inline constexpr std::size_t kKeyIdSize = 32;
inline constexpr std::size_t kIvOffset = 40;
inline constexpr std::size_t kIvSize = 16;
inline constexpr std::size_t kCipherOffset = 56;
inline constexpr std::size_t kBlockSize = 16;
inline constexpr std::size_t kKeySize = 16;

// How much cipher text is made and handed on at a time while a container is
// written: small enough to stay in the cache, so that an encrypted write-out
// costs little beyond the cipher and holds no second copy of the text.
inline constexpr std::size_t kWriteSlice = std::size_t{256} << 10;

// A fixed block of the derivations below: the ASCII bytes of `text`, then
// zero bytes up to kLabelBlockSize (a longer text does not compile).
inline constexpr std::size_t kLabelBlockSize = 64;
using LabelBlock = std::array<unsigned char, kLabelBlockSize>;

consteval LabelBlock MakeLabelBlock(std::string_view text) {
  LabelBlock block{};
  for (std::size_t i = 0; i < text.size(); ++i) block.at(i) = static_cast<unsigned char>(text[i]);
  return block;
}

// The fixed block hashed in front of a key name to make its identifier (the
// text and 28 zero bytes).
inline constexpr LabelBlock kKeyIdPrefix = MakeLabelBlock("VAREZ mapping file key identifier v1");

// The fixed block hashed in front of a file's key to make the key of its
// integrity record (the text and 26 zero bytes). The record's key is SHA-256
// of this block and the 16 key bytes.
inline constexpr LabelBlock kCheckKeyLabel =
    MakeLabelBlock("VAREZ mapping file check record key v1");

}  // namespace varez::streams::container

#endif  // VAREZ_STREAMS_CONTAINER_FORMAT_H
