// The buffer's write-out and close over a handle attached by hand, as any
// opener may attach one: the bytes of the plain text and of the container,
// and when and how often the handle is written and closed.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "portable.h"
#include "stream_support.h"
#include "streams/container_format.h"
#include "varez/keytable.h"
#include "varez/streams.h"

namespace streams_test {
namespace {

using varez_test::RecordingFile;

// Drives the stream buffer without the library's open call: the fixture sets the buffer's public
// members so that it owns a recording file, and the tests then close or destroy the buffer and
// look at the recorded bytes and the number of closes. Container takes a shorter way and calls
// write_to_file on a sink of its own, for tests that need the bytes alone. The attached sink has
// to outlive its buffer, because close, or the destructor in its place, writes to it. Tests that
// loop therefore replace the sink before they make the next buffer.
class EncryptBufTest : public ::testing::Test {
 protected:
  // Afterwards the buffer closes the handle, not the test. Text put in before or after this call
  // is written alike, since it waits in memory until close.
  void Attach(roz_encryptbuf& buffer, bool encrypt,
              std::ios_base::openmode mode = std::ios_base::out) {
    buffer.is_open = true;
    buffer.file = sink_->file();
    buffer.mode = mode;
    buffer.encrypt = encrypt;
    if (encrypt) {
      buffer.key_name = kKeyName;
      buffer.key_provider = &provider_;
    }
  }

  // write_to_file leaves the handle open, so it is closed here, and before the bytes are read, as
  // stdio may hold output back until then.
  std::string Container(const std::string& text) {
    roz_encryptbuf buffer;
    buffer.sputn(text.data(), static_cast<std::streamsize>(text.size()));
    RecordingFile sink;
    buffer.encrypt = true;
    buffer.key_name = kKeyName;
    buffer.key_provider = &provider_;
    EXPECT_TRUE(buffer.write_to_file(sink.file()));
    std::fclose(sink.file());
    return sink.bytes();
  }

  std::unique_ptr<RecordingFile> sink_ = std::make_unique<RecordingFile>();
  // The key in use is the second entry, so a lookup that took the first one instead of going by
  // name would fail the openssl comparison.
  roz_keytable table_ = Table({{kOtherName, kOtherHex}, {kKeyName, kKeyHex}});
  // Points into table_, which has to be declared first so that it is built before and destroyed
  // after.
  roz_keyprovider provider_{&table_};
};

TEST_F(EncryptBufTest, PlainWriteOutIsTheTextByteForByte) {
  // The second text holds a carriage return, a zero byte and 0xff: line end translation or a stop
  // at the zero would change it. The length 7 is given because the literal contains that zero.
  for (const std::string& text : {std::string(), std::string("a\r\nb\0\xff\n", 7)}) {
    sink_ = std::make_unique<RecordingFile>();
    {
      roz_encryptbuf buffer;
      buffer.sputn(text.data(), static_cast<std::streamsize>(text.size()));
      Attach(buffer, false);
      buffer.close();
      EXPECT_TRUE(buffer.last_close_succeeded());
      EXPECT_EQ(buffer.str(), text) << "the text stays in the buffer";
    }
    EXPECT_EQ(sink_->bytes(), text);
    // Counted after the buffer is gone, so a second close by its destructor would show.
    EXPECT_EQ(sink_->closes(), 1);
  }
}

// Padding adds 1 to 16 bytes, so the size is 56 + (n / 16 + 1) * 16 with whole division. 15 bytes
// give 72, 16 need a further block and give 88, and 1000 give 56 + 63 * 16 = 1064. The texts hold
// no factory part, so no record adds to the size.
TEST_F(EncryptBufTest, ContainerSizesFollowTheTextLength) {
  struct Case {
    std::size_t text_size;
    std::size_t file_size;
  };
  for (const Case c : {Case{0, 72}, Case{1, 72}, Case{15, 72}, Case{16, 88}, Case{17, 88},
                       Case{1000, 56 + 1008}}) {
    const std::string file = Container(std::string(c.text_size, 'x'));
    EXPECT_EQ(file.size(), c.file_size) << c.text_size << " bytes of text";
    EXPECT_EQ(file.substr(0, 8), std::string("\1\0\0\0\1\0\0\0", 8));
  }
}

// openssl decrypts every container to its text; a text that holds a factory
// part ends with the integrity record that openssl computes for it as well.
TEST_F(EncryptBufTest, ContainerCarriesTheKeyIdentifierAndDecryptsWithOpenssl) {
  if (!HaveOpenssl()) GTEST_SKIP() << "no openssl command line";
  const std::string key_id = OpensslKeyId(kKeyName);
  std::string long_text;
  for (int i = 0; i < 3000; ++i) long_text += "FPT:\t\"part " + std::to_string(i) + "\"\r\n";
  // Made and written a slice at a time: two whole slices and a piece.
  std::string sliced(2 * varez::streams::container::kWriteSlice + 5, 'c');
  // Scattered bytes that depend on their offset make a slice that is swapped or written twice
  // visible in the comparison.
  for (std::size_t i = 0; i < sliced.size(); i += 4093) sliced[i] = static_cast<char>(i);
  // Replaces 9 bytes by 9, so the size stays two slices and a piece while the text gains the
  // factory part that calls for a record.
  sliced.replace(0, 9, "FPT: \"x\"\n");
  struct Case {
    std::string text;
    bool record;
  };
  const Case cases[] = {
      {std::string(), false},
      {std::string(15, 'a'), false},
      {std::string(16, 'b'), false},
      {std::string("bytes \0\x01\x80\xfe\xff\r\n kept", 18), false},
      {long_text, true},
      {sliced, true},
      // Without a line end of its own, the text gets one before its record.
      {"Version: 1\nFPT: \"x\"", true},
  };
  for (const Case& c : cases) {
    const std::string file = Container(c.text);
    // 56 bytes of head and one block are the least a container has. Stopping here also keeps the
    // substr calls below within the string.
    ASSERT_GE(file.size(), 72u);
    EXPECT_EQ(file.substr(8, 32), key_id);
    const std::string iv_hex = ToHex(file.substr(40, 16));
    std::string expected = c.text;
    if (c.record) {
      // The line end goes in before the record is computed, since the digits cover it.
      if (expected.back() != '\n') expected += '\n';
      expected += OpensslCheckRecord(expected, kKeyHex);
    }
    EXPECT_EQ(OpensslDecrypt(file.substr(56), kKeyHex, iv_hex), expected)
        << c.text.size() << " bytes of text";
  }
}

// The first 40 bytes depend on the format and the key name alone. The IV is new for each
// write-out, and with it the whole cipher text changes.
TEST_F(EncryptBufTest, TwoWriteOutsShareHeaderAndIdentifierButNotIvOrCipherText) {
  const std::string text = "the same text, twice\n";
  const std::string first = Container(text);
  const std::string second = Container(text);
  ASSERT_EQ(first.size(), second.size());
  EXPECT_EQ(first.substr(0, 40), second.substr(0, 40));
  EXPECT_NE(first.substr(40, 16), second.substr(40, 16));
  EXPECT_NE(first.substr(56), second.substr(56));
}

TEST_F(EncryptBufTest, MissingKeyWritesNothingButStillClosesTheHandle) {
  roz_keytable short_key = Table({{kKeyName, kKeyHex}});
  short_key.keys[0].pop_back();
  roz_keyprovider short_provider = {&short_key};
  struct Case {
    const char* label;
    std::string name;
    roz_keyprovider* provider;
  };
  const std::vector<Case> cases = {
      {"name not in table", "absent", &provider_},
      {"empty name", "", &provider_},
      {"no provider", kKeyName, nullptr},
      {"key of 15 bytes", kKeyName, &short_provider},
  };
  for (const Case& c : cases) {
    sink_ = std::make_unique<RecordingFile>();
    roz_encryptbuf buffer;
    buffer.sputn("text", 4);
    // Attach sets a working name and provider, so the case's own values have to follow it.
    Attach(buffer, true);
    buffer.key_name = c.name;
    buffer.key_provider = c.provider;
    buffer.close();
    // Not even the header is written, so the key has to be found and measured before the first
    // byte goes out.
    EXPECT_EQ(sink_->bytes(), "") << c.label;
    EXPECT_EQ(sink_->closes(), 1) << c.label;
    EXPECT_FALSE(buffer.is_open) << c.label;
    // With the handle cleared, the destructor finds nothing left to close.
    EXPECT_EQ(buffer.file, nullptr) << c.label;
    EXPECT_FALSE(buffer.last_close_succeeded()) << c.label;
  }
}

// The output bit decides whether close writes; the handle is released either way and the mode is
// reset.
TEST_F(EncryptBufTest, BufferWithoutTheOutputBitWritesNothingOnClose) {
  for (const bool encrypt : {false, true}) {
    sink_ = std::make_unique<RecordingFile>();
    roz_encryptbuf buffer;
    buffer.sputn("text", 4);
    Attach(buffer, encrypt, std::ios_base::in);
    buffer.close();
    EXPECT_EQ(sink_->bytes(), "");
    EXPECT_EQ(sink_->closes(), 1);
    EXPECT_EQ(buffer.mode, std::ios_base::openmode());
  }
}

// A failed write must not keep the handle open: it is still closed once, and the failure is left
// for last_close_succeeded to tell.
TEST_F(EncryptBufTest, FailedWriteIsSeenByTheOutcomeOfClose) {
  roz_encryptbuf buffer;
  buffer.sputn("text", 4);
  Attach(buffer, false);
  sink_->FailWrites();
  buffer.close();
  EXPECT_FALSE(buffer.last_close_succeeded());
  EXPECT_EQ(sink_->closes(), 1);
}

TEST_F(EncryptBufTest, StreamTextReachesTheHandleOnlyAtCloseAndOnlyOnce) {
  {
    roz_oefstream stream;
    Attach(*stream.rdbuf(), true);
    stream << "line one" << std::endl;
    stream << "line two\n" << std::flush;
    EXPECT_EQ(sink_->bytes(), "") << "flush and std::endl stay in memory";
    stream.rdbuf()->close();
    EXPECT_EQ(sink_->closes(), 1);
    // The two lines are 18 bytes, which pad to 32. Encrypting at each flush instead would give
    // another size.
    ASSERT_EQ(sink_->bytes().size(), 56u + 32u);
    if (HaveOpenssl()) {
      EXPECT_EQ(
          OpensslDecrypt(sink_->bytes().substr(56), kKeyHex, ToHex(sink_->bytes().substr(40, 16))),
          "line one\nline two\n");
    }
    stream.rdbuf()->close();
  }
  EXPECT_EQ(sink_->closes(), 1) << "neither a second close nor the destructor closes again";
  EXPECT_EQ(sink_->bytes().size(), 88u) << "nor writes again";
}

TEST_F(EncryptBufTest, DestroyingAnAttachedStreamWritesItsTextOut) {
  {
    roz_oefstream stream;
    Attach(*stream.rdbuf(), false);
    stream << "kept";
  }
  EXPECT_EQ(sink_->bytes(), "kept");
  EXPECT_EQ(sink_->closes(), 1);
}

// The text is put straight into the buffer, with no file behind it. The final line end does not
// produce an empty third line.
TEST_F(EncryptBufTest, StreamsReadTheirBufferLineByLine) {
  roz_iefstream stream;
  stream.rdbuf()->str("first\nsecond\n");
  std::string line;
  std::vector<std::string> lines;
  while (std::getline(stream, line)) lines.push_back(line);
  EXPECT_EQ(lines, (std::vector<std::string>{"first", "second"}));
}

}  // namespace
}  // namespace streams_test
