// The in-memory file buffer and the two streams over it through which every
// mapping file is read and written.
//
// A file is never read or written piecemeal on disk. An roz_iefstream opened
// with QV_OpenFile (varez/outside/rirarav.h) holds the file's whole plain
// text from the moment it is opened. Text written to an roz_oefstream stays
// in memory (flush and std::endl write nothing) and reaches the disk only when
// its buffer is closed: by QV_CloseFile or, at the latest, when the stream is
// destroyed. It is written either as the plain text or as the encrypted
// container (docs/encrypted-container.md).
//
// Calling order: construct the stream; QV_OpenFile; read or write through the
// stream; QV_CloseFile; destroy the stream. A stream that was never attached,
// or whose open failed, is destroyed without touching any file.
//
// Threads: a stream and its buffer belong to one thread at a time.
#ifndef VAREZ_STREAMS_H
#define VAREZ_STREAMS_H

#include <cstdio>
#include <ios>
#include <istream>
#include <ostream>
#include <sstream>
#include <string>

#include "varez/export.h"
#include "varez/keytable.h"

namespace varez {
namespace detail {
class BufferAccess;
}
}  // namespace varez

// A string buffer (open for input and output) that remembers the file it
// belongs to. Every virtual operation but the destructor is the string
// buffer's own, so all text stays in memory.
//
// The members are set by the opener of the buffer (QV_OpenFile) and cleared
// by close; nothing else in the library sets them.
class VAREZ_EXPORT roz_encryptbuf : public std::basic_stringbuf<char> {
 public:
  // Empty text, detached: is_open false, file null, mode 0, encrypt false,
  // key_name empty, key_provider null.
  roz_encryptbuf();
  // Runs close, so an attached buffer writes its text out.
  virtual ~roz_encryptbuf();

  // Writes the buffer's whole text to `file` (open for writing, binary): the
  // plain text when `encrypt` is false, else the encrypted container under the
  // key that `key_provider` gives for `key_name`, with a new random
  // initialisation vector, of the text followed by its integrity record when
  // it holds a factory part (varez/integrity.h; an integrity record it ends
  // with is replaced). True when the whole text or container was written.
  // Without a key (no provider, empty name, unknown name, a key that is not
  // 16 bytes) nothing is written. A write error, or a cipher failure once
  // the header is out, leaves what was written so far (a file opened by
  // QV_OpenFile is then discarded, never put in place). Does not flush, seek or close `file`; the
  // text stays in the buffer.
  bool write_to_file(std::FILE* file);

  // Detaches the buffer. When attached (is_open) with a handle: writes the
  // text out if `mode` has std::ios_base::out, then closes the handle (for a
  // file opened by QV_OpenFile: flushes, syncs and puts the new file in place
  // of the old one, or throws it away if anything failed). Then is_open is
  // false, file null and mode 0; the text, encrypt, key_name and key_provider
  // stay. Reports nothing (see last_close_succeeded); a second close does
  // nothing.
  void close();

  // Whether the last close that had a handle to finish delivered everything
  // it was asked to: the text written whole and, for a file opened by
  // QV_OpenFile, on the disk in place of the old file. True before any close.
  bool last_close_succeeded() const;

  // True while the buffer holds a file that close must finish.
  bool is_open;
  // The stdio handle the text is written to; null when none.
  std::FILE* file;
  // Open-mode bits; std::ios_base::out makes close write the text out.
  std::ios_base::openmode mode;
  // Write the encrypted container instead of the plain text.
  bool encrypt;
  // The name of the write key in the provider's table.
  std::string key_name;
  // Supplies the key and its identifier; not owned.
  roz_keyprovider* key_provider;

 private:
  roz_encryptbuf(const roz_encryptbuf&) = delete;
  roz_encryptbuf& operator=(const roz_encryptbuf&) = delete;

  friend class varez::detail::BufferAccess;
  struct state;
  // What the opener attached beyond the members above, and the outcome of the
  // last close. Owned.
  state* state_;
};

// An input stream over its own roz_encryptbuf.
class VAREZ_EXPORT roz_iefstream : public std::basic_istream<char> {
 public:
  roz_iefstream();
  // Destroys the buffer (which closes it) before the stream base.
  virtual ~roz_iefstream();
  // The stream's own buffer (never another one).
  roz_encryptbuf* rdbuf() const;

 private:
  roz_iefstream(const roz_iefstream&) = delete;
  roz_iefstream& operator=(const roz_iefstream&) = delete;

  roz_encryptbuf buffer_;
};

// An output stream over its own roz_encryptbuf.
class VAREZ_EXPORT roz_oefstream : public std::basic_ostream<char> {
 public:
  roz_oefstream();
  // Destroys the buffer (which closes it, writing the text out if attached)
  // before the stream base. A stream in its bad state (an insertion failed,
  // out of memory say) holds an incomplete text: it is thrown away, and the
  // file keeps what it held.
  virtual ~roz_oefstream();
  // The stream's own buffer (never another one).
  roz_encryptbuf* rdbuf() const;

 private:
  roz_oefstream(const roz_oefstream&) = delete;
  roz_oefstream& operator=(const roz_oefstream&) = delete;

  roz_encryptbuf buffer_;
};

#endif  // VAREZ_STREAMS_H
