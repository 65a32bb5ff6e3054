// A C++ interface over the C interface (varez/varez_c.h), header-only and
// C++11, for hosts whose compiler cannot link the library's C++ classes (a
// host built with Microsoft's compiler against the MinGW-built DLL, say):
// everything here is compiled by the host's own compiler and reaches the
// library through plain C functions only. Not to be mixed up with the
// classes' umbrella header varez/varez.h: the names live in varez::cwrap.
//
// - Document owns a varez_document (RAII, movable, not copyable).
// - FactoryPart and LibraryPart are light borrowed handles, valid as the C
//   interface says (until their record is removed or the document is read
//   again or destroyed); an empty one (a lookup that found nothing) tests
//   false.
// - Every failing call throws Error, which carries the status, the message
//   and the line of the file it names.
// - Range-for walks a document's factory parts and a factory part's library
//   parts; do not add or remove parts of what is being walked.
// - Callbacks may throw: the trampolines catch the exception, stop the walk
//   and throw it again once the library has returned (no exception crosses
//   the library's frames).
//
// Threads: as the C interface: a Document and its parts are used by one
// thread at a time.
#ifndef VAREZ_CWRAP_HPP
#define VAREZ_CWRAP_HPP

#include <cstddef>
#include <exception>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "varez/varez_c.h"

namespace varez {
namespace cwrap {

// A failed call: its status (varez_status_name names it) and message.
class Error : public std::runtime_error {
 public:
  Error(varez_status status, const std::string& message, unsigned line = 0)
      : std::runtime_error(message), status_(status), line_(line) {}
  varez_status status() const { return status_; }
  // The line of the file that the failure names; 0 when none.
  unsigned line() const { return line_; }

 private:
  varez_status status_;
  unsigned line_;
};

namespace detail {

inline std::string Text(const char* text) { return text != 0 ? std::string(text) : std::string(); }

// Throws the Error of a failed call, with the calling thread's last error.
inline void Check(varez_status status) {
  if (status != VAREZ_OK) throw Error(status, Text(varez_last_error()));
}

// Calls `each` from a C callback and keeps what it throws for later, so
// that nothing is thrown through the library.
template <class Each>
struct Trampoline {
  explicit Trampoline(Each& function) : each(function) {}
  // Non-zero (stop) when `each` says so or throws.
  template <class... Args>
  int Call(Args&&... args) {
    try {
      return each(std::forward<Args>(args)...) ? 0 : 1;
    } catch (...) {
      thrown = std::current_exception();
      return 1;
    }
  }
  // After the C call: throws what `each` threw, else checks the status.
  void Finish(varez_status status) {
    if (thrown) std::rethrow_exception(thrown);
    Check(status);
  }
  Each& each;
  std::exception_ptr thrown;
};

// An index-walking iterator over parts of `Owner`, for range-for.
template <class Part, class Owner, Part (*At)(Owner*, std::size_t)>
class PartIterator {
 public:
  PartIterator(Owner* owner, std::size_t index) : owner_(owner), index_(index) {}
  Part operator*() const { return At(owner_, index_); }
  PartIterator& operator++() {
    ++index_;
    return *this;
  }
  bool operator!=(const PartIterator& other) const { return index_ != other.index_; }
  bool operator==(const PartIterator& other) const { return index_ == other.index_; }

 private:
  Owner* owner_;
  std::size_t index_;
};

template <class Iterator>
class Range {
 public:
  Range(Iterator first, Iterator last) : first_(first), last_(last) {}
  Iterator begin() const { return first_; }
  Iterator end() const { return last_; }

 private:
  Iterator first_;
  Iterator last_;
};

}  // namespace detail

// A library part, borrowed from its document.
class LibraryPart {
 public:
  LibraryPart() : handle_(0) {}
  explicit LibraryPart(varez_libpart* handle) : handle_(handle) {}

  explicit operator bool() const { return handle_ != 0; }
  varez_libpart* handle() const { return handle_; }
  bool operator==(const LibraryPart& other) const { return handle_ == other.handle_; }
  bool operator!=(const LibraryPart& other) const { return handle_ != other.handle_; }

  std::string name() const { return detail::Text(varez_libpart_name(handle_)); }
  std::string path() const { return detail::Text(varez_libpart_path(handle_)); }
  std::string generic_path() const { return detail::Text(varez_libpart_generic_path(handle_)); }
  std::string vendor() const { return detail::Text(varez_libpart_vendor(handle_)); }
  std::string series() const { return detail::Text(varez_libpart_series(handle_)); }
  std::string subseries() const { return detail::Text(varez_libpart_subseries(handle_)); }
  bool selected() const { return varez_libpart_is_selected(handle_) != 0; }
  bool user() const { return varez_libpart_is_user(handle_) != 0; }
  bool obsolete() const { return varez_libpart_is_obsolete(handle_) != 0; }

  void rename(const std::string& name) {
    detail::Check(varez_libpart_rename(handle_, name.c_str()));
  }
  void set_path(const std::string& path) {
    detail::Check(varez_libpart_set_path(handle_, path.c_str()));
  }
  void set_generic_path(const std::string& path) {
    detail::Check(varez_libpart_set_generic_path(handle_, path.c_str()));
  }
  void set_vendor(const std::string& vendor) {
    detail::Check(varez_libpart_set_vendor(handle_, vendor.c_str()));
  }
  void set_series(const std::string& series) {
    detail::Check(varez_libpart_set_series(handle_, series.c_str()));
  }
  void set_subseries(const std::string& subseries) {
    detail::Check(varez_libpart_set_subseries(handle_, subseries.c_str()));
  }
  void set_selected(bool selected) {
    detail::Check(varez_libpart_set_selected(handle_, selected ? 1 : 0));
  }
  void set_user(bool user) { detail::Check(varez_libpart_set_user(handle_, user ? 1 : 0)); }
  void set_obsolete(bool obsolete) {
    detail::Check(varez_libpart_set_obsolete(handle_, obsolete ? 1 : 0));
  }

 private:
  varez_libpart* handle_;
};

namespace detail {
inline LibraryPart LibraryPartAt(varez_fpart* handle, std::size_t index) {
  return LibraryPart(varez_libpart_at(handle, index));
}
}  // namespace detail

// A factory part, borrowed from its document.
class FactoryPart {
 public:
  typedef detail::PartIterator<LibraryPart, varez_fpart, &detail::LibraryPartAt> iterator;

  FactoryPart() : handle_(0) {}
  explicit FactoryPart(varez_fpart* handle) : handle_(handle) {}

  explicit operator bool() const { return handle_ != 0; }
  varez_fpart* handle() const { return handle_; }
  bool operator==(const FactoryPart& other) const { return handle_ == other.handle_; }
  bool operator!=(const FactoryPart& other) const { return handle_ != other.handle_; }

  std::string name() const { return detail::Text(varez_fpart_name(handle_)); }
  std::string cell() const { return detail::Text(varez_fpart_cell(handle_)); }
  std::string path() const { return detail::Text(varez_fpart_path(handle_)); }
  std::string hint() const { return detail::Text(varez_fpart_hint(handle_)); }
  bool supports_alternate() const { return varez_fpart_supports_alternate(handle_) != 0; }

  // Its library parts, in order, for range-for.
  std::size_t size() const { return varez_libpart_count(handle_); }
  detail::Range<iterator> library_parts() const {
    return detail::Range<iterator>(iterator(handle_, 0), iterator(handle_, size()));
  }
  // The first selected part; empty when none is.
  LibraryPart selected() const { return LibraryPart(varez_fpart_selected(handle_)); }
  // The part of that name; empty when there is none.
  LibraryPart find(const std::string& name) const {
    varez_libpart* found = 0;
    const varez_status status = varez_fpart_find_libpart(handle_, name.c_str(), &found);
    if (status != VAREZ_ERR_NOT_FOUND) detail::Check(status);
    return LibraryPart(found);
  }

  LibraryPart add(const std::string& name, const std::string& path = std::string(),
                  const std::string& subseries = std::string(), bool selected = false,
                  bool user = false, bool obsolete = false) {
    varez_libpart* added = 0;
    detail::Check(varez_fpart_add_libpart(handle_, name.c_str(), path.c_str(), subseries.c_str(),
                                          selected ? 1 : 0, user ? 1 : 0, obsolete ? 1 : 0,
                                          &added));
    return LibraryPart(added);
  }
  void remove(const std::string& name) {
    detail::Check(varez_fpart_remove_libpart(handle_, name.c_str()));
  }
  void rename(const std::string& name, const std::string& cell = std::string()) {
    detail::Check(varez_fpart_rename(handle_, name.c_str(), cell.c_str()));
  }
  void set_path(const std::string& path) {
    detail::Check(varez_fpart_set_path(handle_, path.c_str()));
  }
  void set_hint(const std::string& hint) {
    detail::Check(varez_fpart_set_hint(handle_, hint.c_str()));
  }
  void set_supports_alternate(bool supports) {
    detail::Check(varez_fpart_set_supports_alternate(handle_, supports ? 1 : 0));
  }

 private:
  varez_fpart* handle_;
};

// Flags of Document::write (VAREZ_WRITE_*).
enum WriteFlags {
  kKeepForm = 0,
  kKeepBackup = VAREZ_WRITE_KEEP_BACKUP,
  kPlain = VAREZ_WRITE_PLAIN,
  kEncrypted = VAREZ_WRITE_ENCRYPTED
};

namespace detail {
inline FactoryPart FactoryPartAt(varez_document* handle, std::size_t index) {
  return FactoryPart(varez_fpart_at(handle, index));
}
}  // namespace detail

// A mapping document with every record in it.
class Document {
 public:
  typedef detail::PartIterator<FactoryPart, varez_document, &detail::FactoryPartAt> iterator;

  // An empty document.
  Document() : handle_(0) { detail::Check(varez_document_new(&handle_)); }
  // The mapping file at `path`.
  explicit Document(const std::string& path) : handle_(0) {
    detail::Check(varez_document_new(&handle_));
    try {
      read(path);
    } catch (...) {
      varez_document_free(handle_);
      throw;
    }
  }
  ~Document() { varez_document_free(handle_); }
  Document(Document&& other) : handle_(other.handle_) { other.handle_ = 0; }
  Document& operator=(Document&& other) {
    std::swap(handle_, other.handle_);
    return *this;
  }
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  varez_document* handle() const { return handle_; }

  // Replaces the contents with the file's; ends every part handle taken
  // before. On failure the document is unchanged.
  void read(const std::string& path) {
    const varez_status status = varez_document_read(handle_, path.c_str());
    if (status != VAREZ_OK) {
      throw Error(status, detail::Text(varez_document_errmsg(handle_)),
                  varez_document_error_line(handle_));
    }
  }
  // `flags`: WriteFlags or'ed together.
  void write(const std::string& path, unsigned flags = kKeepForm) {
    detail::Check(varez_document_write(handle_, path.c_str(), flags));
  }
  // The backup the last write left; empty when none.
  std::string backup_path() const { return detail::Text(varez_document_backup_path(handle_)); }
  unsigned version() const { return varez_document_version(handle_); }
  void set_version(unsigned version) {
    detail::Check(varez_document_set_version(handle_, version));
  }
  std::size_t read_problems() const { return varez_document_read_problems(handle_); }
  // VAREZ_INTEGRITY_* of the last read.
  int integrity() const { return varez_document_integrity(handle_); }

  // The factory parts, in the file's order, for range-for.
  std::size_t size() const { return varez_fpart_count(handle_); }
  detail::Range<iterator> factory_parts() const {
    return detail::Range<iterator>(iterator(handle_, 0), iterator(handle_, size()));
  }
  // The factory part (name, cell); empty when there is none.
  FactoryPart find(const std::string& name, const std::string& cell = std::string()) const {
    varez_fpart* found = 0;
    const varez_status status = varez_document_find(handle_, name.c_str(), cell.c_str(), &found);
    if (status != VAREZ_ERR_NOT_FOUND) detail::Check(status);
    return FactoryPart(found);
  }
  // Selects that library part of the factory part, deselecting the others.
  void select(const std::string& name, const std::string& cell, const std::string& library_part) {
    detail::Check(varez_document_select(handle_, name.c_str(), cell.c_str(), library_part.c_str()));
  }
  // Deselects every library part of the factory part.
  void deselect(const std::string& name, const std::string& cell = std::string()) {
    detail::Check(varez_document_select(handle_, name.c_str(), cell.c_str(), 0));
  }
  FactoryPart add(const std::string& name, const std::string& cell = std::string(),
                  const std::string& path = std::string(), const std::string& hint = std::string(),
                  bool supports_alternate = false) {
    varez_fpart* added = 0;
    detail::Check(varez_document_add_fpart(handle_, name.c_str(), cell.c_str(), path.c_str(),
                                           hint.c_str(), supports_alternate ? 1 : 0, &added));
    return FactoryPart(added);
  }
  void remove(const std::string& name, const std::string& cell = std::string()) {
    detail::Check(varez_document_remove_fpart(handle_, name.c_str(), cell.c_str()));
  }

 private:
  varez_document* handle_;
};

// One problem of a file, as varez_check_file reports it.
struct Diagnostic {
  unsigned line;
  unsigned column;
  int kind;
  std::string kind_name;
  std::string message;
  // "PATH:LINE: message", as `varez check` prints it.
  std::string text;
  bool ends_reading;
};

// Calls `each` for every problem of the mapping file at `path` until it
// returns false. True when the reader takes the file, false when a malformed
// record ended the reading; throws Error when the file does not open, and
// whatever `each` throws.
inline bool CheckFile(const std::string& path, const std::function<bool(const Diagnostic&)>& each) {
  // Makes the Diagnostic inside the trampoline, whose guard then also holds
  // a copy of its strings that runs out of memory.
  struct Relay {
    const std::function<bool(const Diagnostic&)>& each;
    bool operator()(const varez_diagnostic* found) const {
      Diagnostic diagnostic;
      diagnostic.line = found->line;
      diagnostic.column = found->column;
      diagnostic.kind = found->kind;
      diagnostic.kind_name = detail::Text(found->kind_name);
      diagnostic.message = detail::Text(found->message);
      diagnostic.text = detail::Text(found->text);
      diagnostic.ends_reading = found->ends_reading != 0;
      return each(diagnostic);
    }
  };
  typedef detail::Trampoline<const Relay> Calls;
  struct Adapter {
    static int VAREZ_CALL Call(void* context, const varez_diagnostic* found) {
      return static_cast<Calls*>(context)->Call(found);
    }
  };
  const Relay relay = {each};
  Calls calls(relay);
  const varez_status status = varez_check_file(path.c_str(), &Adapter::Call, &calls);
  if (status == VAREZ_ERR_NOT_MAPPING && !calls.thrown) return false;
  calls.Finish(status);
  return true;
}

// Every problem of the file at `path` (at most 1000).
inline std::vector<Diagnostic> CheckFile(const std::string& path) {
  std::vector<Diagnostic> found;
  CheckFile(path, [&found](const Diagnostic& diagnostic) {
    found.push_back(diagnostic);
    return true;
  });
  return found;
}

// Whether the file stores its values in double quotes.
inline bool ContainsQuotes(const std::string& path) {
  int quoted = 0;
  detail::Check(varez_document_contains_quotes(path.c_str(), &quoted));
  return quoted != 0;
}

// The keys (see varez/varez_c.h).
inline void UseKeyFile(const std::string& path) { detail::Check(varez_use_key_file(path.c_str())); }
inline void AddKey(const std::string& name, const unsigned char* key, std::size_t size) {
  detail::Check(varez_add_key(name.c_str(), key, size));
}
inline void ClearKeys() { varez_clear_keys(); }
inline bool HasWriteKey() { return varez_has_write_key() != 0; }
inline std::string KeyIdHex(const std::string& name) {
  char hex[VAREZ_KEY_ID_HEX_SIZE];
  detail::Check(varez_key_id_hex(name.c_str(), hex, sizeof hex));
  return hex;
}

struct ConfiguredKey {
  std::string name;
  std::string key_id_hex;
};

// The configured keys in order, the write key first.
inline std::vector<ConfiguredKey> ConfiguredKeys() {
  std::vector<ConfiguredKey> keys;
  std::function<bool(const char*, const char*)> add = [&keys](const char* name, const char* id) {
    ConfiguredKey key;
    key.name = name;
    key.key_id_hex = id;
    keys.push_back(key);
    return true;
  };
  typedef detail::Trampoline<std::function<bool(const char*, const char*)> > Calls;
  struct Adapter {
    static int VAREZ_CALL Call(void* context, const char* name, const char* id) {
      return static_cast<Calls*>(context)->Call(name, id);
    }
  };
  Calls calls(add);
  calls.Finish(varez_each_key(&Adapter::Call, &calls));
  return keys;
}

inline std::string VersionString() { return detail::Text(varez_version_string()); }

}  // namespace cwrap
}  // namespace varez

#endif  // VAREZ_CWRAP_HPP
