// Writing a changed document back over the file it was read from: in the
// file's own form (an encrypted file stays encrypted under its key), with the
// version counted up and the library's time-stamped backup, and only when no
// other program has changed the file since it was read.
#ifndef VAREZ_TOOL_MAPPING_WRITE_BACK_H
#define VAREZ_TOOL_MAPPING_WRITE_BACK_H

#include <string>

#include "mapping/mapping.h"
#include "varez/document.h"
#include "varez/write_report.h"

namespace varez_tool {

// What a write left on the disk, for the report of the command.
struct StoredFile {
  unsigned version = 0;
  // "plain text", "encrypted with key NAME".
  std::string form;
  // The backup that was kept; empty when none.
  std::string backup;
};

// "version 8, plain text" or "version 8, encrypted with key alpha, backup
// board_20261223_101500.edm".
std::string DescribeStored(const StoredFile& stored);

// The temporary files a write could not remove, as a message names them
// ("the temporary file board.map.tmp-1a2b3c4d5e6f", "the temporary files A
// and B"); empty when it left none.
std::string DescribeLeftovers(const varez::WriteReport& report);

// The message of a failed write of `path`: "cannot write PATH: reason", then,
// when the write went over a file (`replacing`), that it keeps its previous
// content (and where the copy of it is, when one was made), then the
// temporary files that could not be removed.
std::string DescribeFailedWrite(const std::string& path, const varez::WriteReport& report,
                                bool replacing);

// The key identifier (64 hexadecimal digits) of the configured write key;
// empty when there is none.
std::string WriteKeyIdHex();

// Fails (nothing written) when the file was encrypted and the write key is
// not its key: a change never moves a file to another key (rekey does).
void RequireKeepsItsKey(const LoadedMapping& loaded);

// Fails (nothing written) when the file was encrypted and the write key is
// not its key, or when the file changed since it was read.
void RequireWritable(const LoadedMapping& loaded);

// Writes `document` to `loaded.path` in the form `loaded.info` gives, keeping
// the backup when `keep_backup`. Throws a Failure, naming the file, when
// nothing was written.
StoredFile WriteBack(const LoadedMapping& loaded, VAREZ& document, bool keep_backup);

// Writes `document` to the file `path` (replaced whole, after the library's
// backup of what is there), plain or encrypted under the write key.
StoredFile StoreDocument(const std::string& path, VAREZ& document, bool encrypted,
                         bool keep_backup);

}  // namespace varez_tool

#endif  // VAREZ_TOOL_MAPPING_WRITE_BACK_H
