// The varez command-line tool: lists, checks, changes, imports, encrypts and
// decrypts mapping files through the library's public interface.
//
// Exit status: 0 success, 1 the operation failed, 2 a usage error, 3 a file
// was changed but what followed failed. Results go to standard output,
// messages to standard error, every error line beginning with "varez: ".
#include <exception>
#include <new>
#include <string>

#include "cli/command_line.h"
#include "commands/commands.h"
#include "console/console.h"
#include "console/failure.h"
#include "os/os.h"

int main(int argc, char** argv) {
  varez_tool::os::UseBinaryStandardStreams();
  try {
    // The arguments in UTF-8, as the library and the rest of the tool take
    // paths, with the wildcards Windows leaves to the program marked.
    return varez_tool::RunCommandLine(varez_tool::os::CommandLineArguments(argc, argv),
                                      varez_tool::CommandTable());
  } catch (const varez_tool::Failure& failure) {
    varez_tool::ErrorLines(std::string(failure.what()) + "\n");
    return failure.status();
  } catch (const std::bad_alloc&) {
    // A mapping too large for the process (docs/windows.md gives the sizes
    // a 32-bit process takes); a file being replaced keeps its text.
    varez_tool::ErrorLines("varez: out of memory\n");
  } catch (const std::exception& error) {
    varez_tool::ErrorLines(std::string("varez: ") + error.what() + "\n");
  }
  return varez_tool::kExitFailed;
}
