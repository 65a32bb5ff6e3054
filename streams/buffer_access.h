// What the opener of a buffer hangs on it beyond the public members, and how
// the library reads the outcome of its close.
#ifndef VAREZ_STREAMS_BUFFER_ACCESS_H
#define VAREZ_STREAMS_BUFFER_ACCESS_H

#include <cstdio>
#include <memory>
#include <string>

#include "platform/env.h"
#include "varez/integrity.h"
#include "varez/streams.h"

namespace varez::detail {

// How an attached handle is finished when its buffer closes: an opener that
// writes through a temporary file puts it in place here.
class FileAttachment {
 public:
  virtual ~FileAttachment() = default;

  // Called once, by close, after the text was written to `file` (or not):
  // closes `file`, and puts the written file in place when `commit` is true
  // or throws it away when false. True when every step asked for succeeded.
  virtual bool Finish(std::FILE* file, bool commit) = 0;

  // Why Finish failed: the step, the path and the system's reason; an error
  // of kind kNone when nothing failed.
  virtual const platform::FileError& error() const = 0;

  // The file the handle writes to, as a message names it.
  virtual const std::string& written_path() const = 0;

  // The path the written file is put in place at.
  virtual const std::string& target() const = 0;

  // A temporary name that Finish could not remove (it tried twice) and that
  // stays on disk with the text it holds; empty when none did.
  virtual const std::string& leftover() const = 0;
};

class BufferAccess {
 public:
  // Hands `attachment` to the buffer: its next close finishes the handle
  // through it instead of closing the handle itself. `keep_alive` holds what
  // the buffer's members point to (the key provider and its table); the
  // buffer keeps it until it is destroyed or attached again, because those
  // members outlive the close.
  static void Attach(roz_encryptbuf& buffer, std::unique_ptr<FileAttachment> attachment,
                     std::shared_ptr<const void> keep_alive);

  // Why the buffer's last open or close failed, as its opener or its
  // attachment recorded it; an error of kind kNone when nothing did.
  static const platform::FileError& LastError(const roz_encryptbuf& buffer);
  static void SetLastError(roz_encryptbuf& buffer, const platform::FileError& error);

  // What the text of a buffer opened for reading came from: the encrypted
  // container (and under which key, and what its integrity record said) or
  // plain text. Set by its opener, also when the open failed.
  static void SetSource(roz_encryptbuf& buffer, bool encrypted, const std::string& key_name,
                        Integrity integrity);
  static bool SourceEncrypted(const roz_encryptbuf& buffer);
  static Integrity SourceIntegrity(const roz_encryptbuf& buffer);
  // Where the last close that finished an attachment put (or was to put) the
  // written file; empty when none did.
  static const std::string& PlacedAt(const roz_encryptbuf& buffer);
  // The temporary name that the last close that finished an attachment
  // could not remove; empty when there is none.
  static const std::string& LeftOver(const roz_encryptbuf& buffer);
  static const std::string& SourceKeyName(const roz_encryptbuf& buffer);
};

}  // namespace varez::detail

#endif  // VAREZ_STREAMS_BUFFER_ACCESS_H
