// varez key new NAME and varez key list: the key file's housekeeping. A new
// key comes from the system's strong random generator through the library;
// a key file the tool makes is readable by its owner alone; no command ever
// prints key bytes.
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "cli/help_text.h"
#include "commands/commands.h"
#include "console/console.h"
#include "console/failure.h"
#include "console/printable.h"
#include "io/input.h"
#include "io/key_setup.h"
#include "os/os.h"
#include "varez/keys.h"

namespace varez_tool {
namespace {

// Adds a key to a key file or lists the keys it holds. AddKeyNew and AddKeyList register the
// arguments and return a callable, which runs KeyNew or KeyList later. Both get their path from
// KeyFileOf and have the library read an existing file before they use its keys. KeyNew settles
// the name and the new line first, then either makes the file or rewrites it whole through
// Replace. Order in the file carries meaning: the first key is the write key, so where the line
// goes decides its role.
struct KeyNewOptions {
  std::string name;
  bool first = false;
};

// The key file the command works on: --key-file, else VAREZ_KEY_FILE.
std::string KeyFileOf(const CommonOptions& common, const char* command) {
  // An empty option counts as not given, and an empty variable is treated the same way below, so
  // neither can yield an empty path.
  if (!common.key_file.empty()) return common.key_file;
  std::string from_environment;
  if (os::GetEnvironment("VAREZ_KEY_FILE", &from_environment) && !from_environment.empty()) {
    return from_environment;
  }
  throw UsageFailure(std::string(command) +
                     ": name the key file with --key-file PATH or VAREZ_KEY_FILE");
}

// Why `name` cannot name a key in a key file, with what a name may hold, or
// empty when it can. Told before the library's own check, whose reasons
// speak of key file lines.
std::string KeyNameProblem(const std::string& name) {
  std::string problem;
  // The empty case has to come first, since front() and back() below need at least one character.
  if (name.empty()) {
    problem = "a key name cannot be empty";
  } else if (name.front() == '#') {
    problem = "a key name cannot begin with '#', which starts a comment";
  } else if (name.back() == ':') {
    problem = "a key name cannot end with a colon";
  } else {
    for (const char c : name) {
      // Where plain char is signed, a byte such as 0xC3 from UTF-8 text is negative and would pass
      // for a control character below 0x20. As unsigned it is 195 and is accepted.
      const auto byte = static_cast<unsigned char>(c);
      // A tab is 0x09 and so also below 0x20; testing for blanks first gives it the more exact
      // message.
      if (c == ' ' || c == '\t') {
        problem = "a key name cannot hold a blank";
      } else if (byte < 0x20 || byte == 0x7F) {
        problem = "a key name cannot hold control characters";
      }
      // Stops at the first bad character, so a later one cannot overwrite the reason.
      if (!problem.empty()) break;
    }
  }
  if (problem.empty()) return problem;
  return problem +
         "; a key name may hold any characters but blanks (spaces, tabs) and control "
         "characters, and does not begin with '#' or end with ':'";
}

// Puts `text` in place of the file at `path` in one step: a new file beside
// it, with the old one's permission bits, moved over it.
void Replace(const std::string& path, const std::string& text) {
  // The temporary file sits in the same directory as the target, so the final move does not have
  // to cross file systems.
  const std::string temporary = path + ".varez-new";
  std::string reason;
  // The temporary name is fixed, so a file left by an interrupted run would be in the way here.
  os::RemoveFile(temporary);
  if (!os::WritePrivateFile(temporary, text, &reason)) {
    throw ToolFailure("cannot write " + Printable(path) + ": temp file " + Printable(temporary) +
                      ": " + reason);
  }
  if (!os::ReplaceFile(temporary, path, &reason)) {
    // A failed move would otherwise leave a second file holding key material beside the key file.
    // The reason was filled in by ReplaceFile and is still intact for the message.
    os::RemoveFile(temporary);
    throw ToolFailure("cannot write " + Printable(path) + ": rename: " + reason);
  }
}

int KeyNew(const KeyNewOptions& options, const CommonOptions& common) {
  // The name is checked before the path is looked up, so a bad name is a usage error whatever the
  // state of the key file.
  const std::string problem = KeyNameProblem(options.name);
  if (!problem.empty()) {
    throw UsageFailure("key new: '" + Printable(options.name) + "': " + problem);
  }
  const std::string path = KeyFileOf(common, "key new");
  std::string line;
  std::string reason;
  // The complete line is made before the key file is touched; a failure here leaves the file as it
  // was.
  if (!varez::MakeKeyLine(options.name.c_str(), &line, &reason)) {
    throw UsageFailure("key new: " + Printable(options.name) + ": " + reason);
  }
  const std::string id = varez::KeyIdHex(options.name.c_str());
  const PathKind kind = KindOf(path);
  // Serves only the closing report; the position of the line in the file is what makes a key the
  // write key.
  bool write_key = options.first;
  if (kind == PathKind::kMissing) {
    if (!os::WritePrivateFile(path, line + "\n", &reason)) {
      throw ToolFailure("cannot make the key file " + Printable(path) + ": " + reason);
    }
    // The only key of a new file is also its first, so it is the write key even without --first.
    write_key = true;
  } else {
    // Something exists but is not a regular file, for example a directory; replacing it with a key
    // file is refused.
    if (kind != PathKind::kRegular) throw FileFailure(path, "is not a regular file");
    // Loading the file through the library makes a malformed one stop the command before anything
    // is added, and supplies the keys for the duplicate check below.
    if (!varez::UseKeyFile(path.c_str(), &reason)) throw ToolFailure(reason);
    std::vector<varez::ConfiguredKey> keys;
    varez::ListConfiguredKeys(&keys, nullptr);
    for (const varez::ConfiguredKey& key : keys) {
      // Names are compared exactly, so two names differing only in case count as different keys.
      if (key.name == options.name) {
        throw FileFailure(path,
                          "has a key " + Printable(options.name) + " already; nothing written");
      }
    }
    if (os::ReadableByOthers(path)) {
      Warn("the key file " + Printable(path) +
           " can be read by other users; it stays so: " + PrivateHint(path));
    }
    // The raw bytes are read, not the parsed keys, so comments and layout are carried over into
    // the rewritten file.
    std::string text = ReadAllBytes(path);
    // Without this, a file whose last line lacks its newline would have the new key glued onto
    // that line.
    if (!text.empty() && text.back() != '\n') text += '\n';
    // With --first the line goes ahead of everything in the file, leading comments included;
    // otherwise it goes at the end and the present write key stays the write key.
    text = options.first ? line + "\n" + text : text + line + "\n";
    Replace(path, text);
  }
  ReportDone(Printable(path) + ": added key " + Printable(options.name) + " (id " + id + ")" +
             (write_key ? ", the write key" : ""));
  return kExitSuccess;
}

int KeyList(const CommonOptions& common) {
  const std::string path = KeyFileOf(common, "key list");
  std::string reason;
  if (!varez::UseKeyFile(path.c_str(), &reason)) throw ToolFailure(reason);
  // Comes after the load, so a file that cannot be used gives its error and not a warning about
  // its permissions as well.
  WarnWhenNotPrivate(path);
  std::vector<varez::ConfiguredKey> keys;
  if (!varez::ListConfiguredKeys(&keys, &reason)) throw ToolFailure(reason);
  std::string out;
  // The list is taken in file order, so index 0 is the write key; the other keys get no mark.
  for (std::size_t i = 0; i < keys.size(); ++i) {
    out += Printable(keys[i].name) + "  " + keys[i].key_id_hex + (i == 0 ? "  (write key)" : "") +
           "\n";
  }
  Out(out);
  return kExitSuccess;
}

}  // namespace

const CommandHelp kKeyHelp = {
    "key",
    "key new [--first] [--key-file PATH] NAME\n"
    "   or: varez key list [--key-file PATH]",
    "Make a new key in a key file, or list a key file's keys",
    "The key file is --key-file PATH, else VAREZ_KEY_FILE. Keys are never printed: only their\n"
    "names and the identifiers that files under them carry.",
    "  $ varez key new line-2026 --key-file my.keys\n"
    "  $ varez key list --key-file my.keys",
    false};

const CommandHelp kKeyNewHelp = {
    "new",
    "key new [--first] [--key-file PATH] NAME",
    "Add a key of 16 random bytes named NAME to the key file (made, readable by you alone, "
    "when missing)",
    "The bytes come from the system's strong random generator. The key goes at the end of the\n"
    "file; --first puts it first, which makes it the write key (to rotate keys: key new\n"
    "--first, then varez rekey every file). The first key of a new file is its write key.",
    "  $ varez key new line-2026 --first --key-file my.keys\n"
    "  my.keys: added key line-2026 (id d199c27d...), the write key",
    true,
    "Exit status:\n"
    "  0  the key was added\n"
    "  1  the key file could not be read or written, is malformed, or holds NAME already;\n"
    "     nothing written\n"
    "  2  usage error (no key file named, a NAME that cannot name a key, an unknown option)\n"
    "  3  the key was added, but the report could not be printed\n"};

const CommandHelp kKeyListHelp = {
    "list",
    "key list [--key-file PATH]",
    "List the names and key identifiers of the key file's keys, the write key first",
    nullptr,
    "  $ varez key list --key-file my.keys",
    false};

Run AddKeyNew(CommandOptions& options) {
  // The parser writes into this struct after the function has returned. The returned callable
  // shares ownership, which keeps the struct alive until the command has run.
  auto key_new = std::make_shared<KeyNewOptions>();
  CLI::App& command = options.command();
  command.add_option("NAME", key_new->name, "The new key's name")->required();
  command.add_flag("--first", key_new->first, "Put it first: it becomes the write key");
  const CommonOptions& common = options.common();
  return [key_new, &common] { return KeyNew(*key_new, common); };
}

Run AddKeyList(CommandOptions& options) {
  // Captured by reference, so the command sees the values as they are when it runs, after parsing.
  // The common options must therefore outlive the callable.
  const CommonOptions& common = options.common();
  return [&common] { return KeyList(common); };
}

}  // namespace varez_tool
