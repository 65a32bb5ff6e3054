// The encrypted container and roz_iefstream: any bytes on disk open exactly
// when a reference decryption (OpenSSL without padding, the padding checked
// by hand) says they should, fail with the reason it gives (no key, damaged)
// otherwise, and an open stream delivers the reference's text, line by line.
//
// Input: one byte that chooses how much of a header goes in front (none, the
// header words, the words and the identifier of key A or of key B), then the
// bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "model_env.h"
#include "reference_crypto.h"
#include "streams/buffer_access.h"
#include "varez/outside/rirarav.h"
#include "varez/streams.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  using varez_fuzz::ContainerVerdict;
  std::string bytes;
  switch (data[0] % 4) {
    case 1:
      bytes = varez_fuzz::kHeader;
      break;
    case 2:
      bytes = varez_fuzz::kHeader + varez_fuzz::ReferenceKeyId(varez_fuzz::kKeyNameA);
      break;
    case 3:
      bytes = varez_fuzz::kHeader + varez_fuzz::ReferenceKeyId(varez_fuzz::kKeyNameB);
      break;
    default:
      break;
  }
  bytes.append(reinterpret_cast<const char*>(data) + 1, size - 1);

  varez_fuzz::UseKeys(true);
  const ContainerVerdict expected = varez_fuzz::ReferenceOpen(
      bytes, varez_fuzz::kKeyNameA, varez_fuzz::kKeyA, varez_fuzz::kKeyNameB, varez_fuzz::kKeyB);

  varez_test::ModelEnv model;
  model.AddDirectory("/maps");
  model.PutFile("/maps/board.map", bytes);
  char path[] = "/maps/board.map";

  roz_iefstream stream;
  const EQV_File_RetVal opened = QV_OpenFile(path, EQV_OpenFile_Read, stream, true);
  switch (expected.kind) {
    case ContainerVerdict::kNoKey:
      FUZZ_CHECK(opened == EQV_File_NoKey, "open result " + std::to_string(opened));
      break;
    case ContainerVerdict::kDamaged:
      FUZZ_CHECK(opened == EQV_File_Damaged, "open result " + std::to_string(opened));
      break;
    case ContainerVerdict::kPlain: {
      FUZZ_CHECK(opened == EQV_File_Success, "open result " + std::to_string(opened));
      FUZZ_CHECK(stream.rdbuf()->view() == expected.text,
                 "text " + varez_fuzz::Printable(stream.rdbuf()->view()) + "\nexpected " +
                     varez_fuzz::Printable(expected.text));
      // The stream reads the text line by line, as the mapping file code
      // reads it.
      std::string line;
      std::size_t at = 0;
      while (std::getline(stream, line)) {
        const std::size_t end = expected.text.find('\n', at);
        const std::string wanted =
            expected.text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        FUZZ_CHECK(line == wanted, "line " + varez_fuzz::Printable(line));
        at = end == std::string::npos ? expected.text.size() : end + 1;
      }
      FUZZ_CHECK(at == expected.text.size(), "the stream ended early");
      FUZZ_CHECK(QV_CloseFile(stream) == EQV_File_Success, "close");
      break;
    }
  }
  if (expected.kind != ContainerVerdict::kPlain) {
    FUZZ_CHECK(!stream.rdbuf()->is_open, "a stream that did not open is attached");
    FUZZ_CHECK(stream.rdbuf()->view().empty(), "a stream that did not open holds text");
    FUZZ_CHECK(QV_CloseFile(stream) == EQV_File_NotOpen, "close of an unattached stream");
  }
  return 0;
}
