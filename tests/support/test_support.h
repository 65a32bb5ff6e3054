// Helpers shared by the test suites: a scratch directory, whole-file reads
// and writes, hex, shell commands and the openssl command line, and a known
// key. None of them uses the library.
#ifndef VAREZ_TESTS_SUPPORT_TEST_SUPPORT_H
#define VAREZ_TESTS_SUPPORT_TEST_SUPPORT_H

#include <string>
#include <vector>

namespace varez_test {

// A fresh, empty directory under TempRoot() ($TMPDIR, else /tmp or the
// Windows temp folder), named varez-test-XXXXXX. Throws std::runtime_error when it cannot
// be made. The destructor removes it with everything in it; symbolic links
// inside are removed, never followed.
class TempDir {
 public:
  TempDir();
  // The same in `parent` instead of TempRoot().
  explicit TempDir(const std::string& parent);
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();

  // The directory's absolute path, without a trailing slash.
  const std::string& path() const { return path_; }
  // path() + "/" + name; `name` may hold further components ("sub/f").
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  // The names of the directory's entries (without . and ..), sorted; empty
  // when the directory cannot be read.
  std::vector<std::string> Entries() const;

 private:
  std::string path_;
};

// The whole content of the file at `path`, byte for byte; empty when it
// cannot be read.
std::string ReadBytes(const std::string& path);

// Replaces the content of the file at `path` (creating it when missing) with
// `bytes`, byte for byte. Adds a test failure when the write does not succeed.
void WriteBytes(const std::string& path, const std::string& bytes);

// Whether there is a directory entry at `path`; a symbolic link counts
// whether or not its target exists.
bool Exists(const std::string& path);

// Sets the environment variable `name` to `value` while it lives (for this
// process and the programs it starts), then gives it back the value it had
// (empty, when it had none).
class ScopedEnvironment {
 public:
  ScopedEnvironment(const std::string& name, const std::string& value);
  ~ScopedEnvironment();
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  std::string name_;
  std::string before_;
};

// A writable, NUL-terminated copy of `text` for the char* interfaces; the
// copy is text.size() + 1 characters long.
std::vector<char> Chars(const std::string& text);

// Two lower-case hex digits per byte of `bytes`, in order.
std::string ToHex(const std::string& bytes);

// The bytes that the pairs of hex digits in `hex` stand for, in order (either
// case); an odd last digit is ignored. `hex` must hold hex digits only.
std::string FromHex(const std::string& hex);

// Runs `command` with the build machine's shell (RunShell in portable.h),
// its standard input empty. Its standard output replaces *output; its
// standard error is dropped. Returns the exit status, or -1 when the command
// could not run or was ended by a signal.
int Run(const std::string& command, std::string* output);

// Whether the openssl command line can be run.
bool HaveOpenssl();

// AES-128-CBC with PKCS#7 padding, computed by the openssl command line with
// the key and IV given as 32 hex digits each. Throw std::runtime_error when
// openssl fails (for decryption also when the padding is wrong).
std::string OpensslDecrypt(const std::string& cipher, const std::string& key_hex,
                           const std::string& iv_hex);
std::string OpensslEncrypt(const std::string& plain, const std::string& key_hex,
                           const std::string& iv_hex);

// The 32-byte key identifier of the key named `name`: SHA-256 applied twice,
// by the openssl command line, to the 64-byte identifier prefix as the
// container's documentation writes it down, followed by `name` and a NUL.
// Throws std::runtime_error when openssl fails.
std::string OpensslKeyId(const std::string& name);

// The integrity record that ends the encrypted `text` under the key of 32
// hex digits `key_hex`, "CHK: <64 hex digits>\n", computed by the openssl
// command line as the container's documentation gives it: the record's key
// is SHA-256 of the documented 64-byte label and the key, the digits the
// HMAC-SHA-256 of `text` under it. Throws std::runtime_error when openssl
// fails.
std::string OpensslCheckRecord(const std::string& text, const std::string& key_hex);

// A known AES-128 key (bytes 00 to 0f) for tests; never for real files.
inline const char kKeyHex[] = "000102030405060708090a0b0c0d0e0f";

}  // namespace varez_test

#endif  // VAREZ_TESTS_SUPPORT_TEST_SUPPORT_H
