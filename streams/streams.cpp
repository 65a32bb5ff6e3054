// The in-memory file buffer with its write-out, plain or as the encrypted
// container, and the two streams over it.
#include "varez/streams.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

#include "base/no_throw.h"
#include "platform/crypto.h"
#include "streams/buffer_access.h"
#include "streams/container.h"
#include "streams/container_format.h"

struct roz_encryptbuf::state {
  std::unique_ptr<varez::detail::FileAttachment> attachment;
  std::shared_ptr<const void> keep_alive;
  bool last_close_succeeded = true;
  varez::platform::FileError last_error;
  std::string placed_at;
  std::string leftover;
  bool source_encrypted = false;
  std::string source_key_name;
  varez::Integrity source_integrity = varez::Integrity::kNotEncrypted;
};

namespace {

namespace container = varez::streams::container;

// A copy of key bytes that is wiped when it goes.
struct KeyCopy {
  std::vector<unsigned char> bytes;
  ~KeyCopy() { varez::platform::SecureWipe(bytes.data(), bytes.size()); }
};

bool WritePlain(std::string_view text, std::FILE* file) {
  const std::size_t written = text.empty() ? 0 : std::fwrite(text.data(), 1, text.size(), file);
  return std::ferror(file) == 0 && written == text.size();
}

// The key and its identifier are fetched before the first byte is written,
// so a missing key leaves the file untouched. The container is then written
// as it is made; should a cipher call fail part-way, the file holds a partial
// container (a file opened by QV_OpenFile is then thrown away, never put in
// place).
bool WriteEncrypted(std::string_view text, const std::string& key_name, roz_keyprovider* provider,
                    std::FILE* file) {
  if (provider == nullptr || key_name.empty()) return false;
  KeyCopy key;
  if (!provider->get_key(key_name, key.bytes) || key.bytes.size() != container::kKeySize) {
    return false;
  }
  std::vector<unsigned char> id;
  if (!provider->get_key_id(key_name, id) || id.size() != container::kKeyIdSize) return false;
  const bool written = container::WriteContainer(
      text, key.bytes.data(), id.data(), [file](const unsigned char* piece, std::size_t size) {
        return std::fwrite(piece, 1, size, file) == size && std::ferror(file) == 0;
      });
  return written && std::ferror(file) == 0;
}

// What a failed write-out tells: the file, and the system's reason when the
// write itself failed, else that the key or the cipher failed.
void RecordWriteFailure(varez::platform::FileError& error, const std::string& path, int code,
                        bool encrypted) {
  error.step = varez::platform::Step::kWrite;
  error.path = path;
  error.code = code;
  error.kind = code == ENOSPC   ? varez::platform::ErrorKind::kNoSpace
               : code == ENOMEM ? varez::platform::ErrorKind::kTooLarge
                                : varez::platform::ErrorKind::kIo;
  if (code == ENOMEM) {
    // The key's copy, the cipher or a slice of cipher text found no memory:
    // told in the library's words, not the C runtime's, which differ.
    error.reason = varez::base::kOutOfMemory;
  } else if (code != 0) {
    error.reason = std::strerror(code);
  } else {
    error.reason = encrypted ? "the text could not be encrypted (no usable key)"
                             : "the text could not be written";
  }
}

}  // namespace

roz_encryptbuf::roz_encryptbuf()
    : std::basic_stringbuf<char>(std::ios_base::in | std::ios_base::out),
      is_open(false),
      file(nullptr),
      mode(),
      encrypt(false),
      key_provider(nullptr),
      state_(new state) {}

roz_encryptbuf::~roz_encryptbuf() {
  close();
  // The text of an encrypted file, decrypted for reading or to be encrypted
  // on writing, does not outlive the buffer in freed memory.
  if (encrypt || state_->source_encrypted) {
    std::string text = std::move(*this).str();
    text.resize(text.capacity());
    varez::platform::SecureWipe(text.data(), text.size());
  }
  delete state_;
}

bool roz_encryptbuf::write_to_file(std::FILE* out) {
  // The text is written from where it lies: a copy would double the memory a
  // large file takes.
  const std::string_view text = view();
  return varez::base::NoThrow(
      [&] {
        return encrypt ? WriteEncrypted(text, key_name, key_provider, out) : WritePlain(text, out);
      },
      // The key's copy, its identifier or a slice of cipher text found no
      // memory: nothing or a part was written, and the caller throws it away.
      []() noexcept {
        errno = ENOMEM;
        return false;
      });
}

void roz_encryptbuf::close() {
  if (!is_open) return;
  if (file != nullptr) {
    const bool write_out = (mode & std::ios_base::out) != 0;
    errno = 0;
    const bool written = !write_out || write_to_file(file);
    const int write_errno = errno;
    bool finished = false;
    if (state_->attachment) {
      finished = state_->attachment->Finish(file, write_out && written);
    } else {
      finished = std::fclose(file) == 0;
    }
    state_->last_close_succeeded = written && finished;
    // The report needs memory of its own; without it the outcome above still
    // tells.
    varez::base::NoThrow(
        [&] {
          if (state_->attachment) {
            state_->last_error = state_->attachment->error();
            state_->placed_at = state_->attachment->target();
            state_->leftover = state_->attachment->leftover();
          }
          if (!written) {
            static const std::string kNoPath;
            RecordWriteFailure(state_->last_error,
                               state_->attachment ? state_->attachment->written_path() : kNoPath,
                               write_errno, encrypt);
          }
        },
        []() noexcept {});
  }
  state_->attachment.reset();
  is_open = false;
  file = nullptr;
  mode = std::ios_base::openmode();
}

bool roz_encryptbuf::last_close_succeeded() const { return state_->last_close_succeeded; }

namespace varez::detail {

void BufferAccess::Attach(roz_encryptbuf& buffer, std::unique_ptr<FileAttachment> attachment,
                          std::shared_ptr<const void> keep_alive) {
  buffer.state_->attachment = std::move(attachment);
  buffer.state_->keep_alive = std::move(keep_alive);
}

const platform::FileError& BufferAccess::LastError(const roz_encryptbuf& buffer) {
  return buffer.state_->last_error;
}

void BufferAccess::SetLastError(roz_encryptbuf& buffer, const platform::FileError& error) {
  buffer.state_->last_error = error;
}

void BufferAccess::SetSource(roz_encryptbuf& buffer, bool encrypted, const std::string& key_name,
                             Integrity integrity) {
  buffer.state_->source_encrypted = encrypted;
  buffer.state_->source_key_name = key_name;
  buffer.state_->source_integrity = integrity;
}

const std::string& BufferAccess::PlacedAt(const roz_encryptbuf& buffer) {
  return buffer.state_->placed_at;
}

const std::string& BufferAccess::LeftOver(const roz_encryptbuf& buffer) {
  return buffer.state_->leftover;
}

bool BufferAccess::SourceEncrypted(const roz_encryptbuf& buffer) {
  return buffer.state_->source_encrypted;
}

Integrity BufferAccess::SourceIntegrity(const roz_encryptbuf& buffer) {
  return buffer.state_->source_integrity;
}

const std::string& BufferAccess::SourceKeyName(const roz_encryptbuf& buffer) {
  return buffer.state_->source_key_name;
}

}  // namespace varez::detail

// --- The streams ---------------------------------------------------------------

// The stream bases are built without a buffer, because the member they read
// from is constructed after them; the buffer is handed over once it exists.
// Being a member, it is destroyed (and so closed) before the stream base.

roz_iefstream::roz_iefstream() : std::basic_istream<char>(nullptr) {
  std::basic_ios<char>::rdbuf(&buffer_);
}

roz_iefstream::~roz_iefstream() = default;

roz_encryptbuf* roz_iefstream::rdbuf() const { return const_cast<roz_encryptbuf*>(&buffer_); }

roz_oefstream::roz_oefstream() : std::basic_ostream<char>(nullptr) {
  std::basic_ios<char>::rdbuf(&buffer_);
}

// A stream whose insertions failed (its bad state: out of memory while the
// text grew) holds an incomplete text, which must not replace the file: its
// buffer closes without writing out.
roz_oefstream::~roz_oefstream() {
  if (bad()) buffer_.mode = std::ios_base::openmode();
}

roz_encryptbuf* roz_oefstream::rdbuf() const { return const_cast<roz_encryptbuf*>(&buffer_); }
