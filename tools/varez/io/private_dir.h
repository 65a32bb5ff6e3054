// A private scratch directory: readable by its owner only (0700, files 0600),
// under the system's temporary directory ($TMPDIR, else /tmp; on Windows
// %TMP% or %TEMP%), removed with everything in it when the object goes, and
// also when a signal ends the tool. It holds what must not be left behind: a
// file read from a pipe, the text of an encrypted file being edited.
#ifndef VAREZ_TOOL_IO_PRIVATE_DIR_H
#define VAREZ_TOOL_IO_PRIVATE_DIR_H

#include <string>

namespace varez_tool {

class PrivateDir {
 public:
  // Throws a Failure when no such directory can be made; it names the
  // directory tried and the variable that chose it.
  PrivateDir();
  PrivateDir(const PrivateDir&) = delete;
  PrivateDir& operator=(const PrivateDir&) = delete;
  ~PrivateDir();

  const std::string& path() const { return path_; }

  // Creates the file `name` in the directory, private, holding `bytes`, and
  // returns its path. One file at a time is removed on a signal: the last one
  // made. Throws a Failure when it cannot be written.
  std::string Add(const std::string& name, const std::string& bytes);

 private:
  std::string path_;
  // The slot that removes it on a signal.
  int signal_slot_ = -1;
};

}  // namespace varez_tool

#endif  // VAREZ_TOOL_IO_PRIVATE_DIR_H
