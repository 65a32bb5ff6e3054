// varez encrypt / decrypt / rekey / keyid: a mapping file's form and key.
// These work on the file's text as it stands, byte for byte but for the
// integrity record that an encrypted text ends with (decrypt takes it off,
// encrypt and rekey make a new one); the text is not parsed, and the target
// is replaced only once its new form is on the disk.
#include <memory>
#include <string>
#include <vector>

#include "cli/help_text.h"
#include "commands/commands.h"
#include "console/console.h"
#include "console/failure.h"
#include "console/many_files.h"
#include "console/printable.h"
#include "io/file_access.h"
#include "io/file_stamp.h"
#include "io/input.h"
#include "io/output.h"
#include "mapping/mapping.h"
#include "mapping/write_back.h"
#include "os/os.h"
#include "varez/diagnostics.h"
#include "varez/keys.h"
#include "varez/write_report.h"

namespace varez_tool {
namespace {

// Changes the form of mapping files, from plain to encrypted, back, or to another key, and prints
// the identifier of a key name. The three conversions share one path: AddConversion registers the
// options, ConvertAll checks them as a whole, and Convert handles one file. Convert refuses
// unsuitable paths and forms first, then decodes the bytes to text and writes that text with or
// without encryption. For a change in place, the file is stamped as it is read and compared with
// that stamp just before the write. KeyId stands apart and works on a name alone.
enum class Conversion { kEncrypt, kDecrypt, kRekey };

// Shared by all three conversions. A field whose option a command does not register keeps its
// default, so rekey always has an empty output.
struct FileOptions {
  std::vector<std::string> maps;
  std::string output;             // empty: each file is changed in place
  bool ignore_integrity = false;  // decrypt only
};

struct KeyIdOptions {
  std::string name;
};

// The form of a file just written, for the report. The file holds its new
// text already: a failure to look at it is told as such.
std::string FormOfWritten(const std::string& path, const std::string& done) {
  varez::FileInfo info{};
  std::string error;
  // Two cases fail here: the inspection itself, and a file that no longer exists. The second may
  // come without an error text, and the message then says that the file is gone. The separate exit
  // status tells a caller that the target was changed all the same.
  if (!varez::InspectFile(path.c_str(), &info, &error) || !info.exists) {
    throw Failure("varez: the change was made: " + done + "\nvarez: then " + Printable(path) +
                      " could not be looked at again: " + (error.empty() ? "it is gone" : error),
                  kExitAfterChange);
  }
  return DescribeKey(info);
}

// Handles one file and throws on any refusal. Nothing is written before the last steps, so every
// check above them leaves the target as it was.
void Convert(Conversion conversion, const std::string& map, const std::string& output,
             IntegrityCheck integrity) {
  const bool in_place = output.empty();
  // Both choices are parameters of the caller's lifetime, so this binds to one of them without a
  // copy.
  const std::string& target = in_place ? map : output;
  const PathKind kind = KindOf(map);
  if (kind == PathKind::kMissing) throw FileFailure(map, "no such file");
  if (kind == PathKind::kDirectory) throw FileFailure(map, "is a directory, not a mapping file");
  // A stream has no file behind it to replace. The kind covers more than "-", hence the two
  // wordings.
  if (in_place && kind == PathKind::kStream) {
    throw FileFailure(map, std::string(map == "-" ? "standard input" : "it is not a regular file") +
                               " cannot be changed in place; give -o");
  }
  // Tested before the input is read, so a bad target does not first use up standard input.
  if (!in_place && KindOf(target) == PathKind::kDirectory) {
    throw FileFailure(target, "is a directory; name the file to write");
  }

  // The input is read once; its form is read from its header.
  std::string bytes;
  FileStamp stamp;
  varez::FileInfo info{};
  // A stream can be read only once, so its form is taken from the bytes already in memory. A
  // file's form is looked up by its path instead.
  if (kind == PathKind::kStream) {
    bytes = ReadAllBytes(map);
    varez::InspectBytes(bytes.data(), bytes.size(), &info);
  } else {
    if (in_place) {
      // The stamp belongs to the very bytes read here, and RequireUnchanged compares against it
      // later. With -o the input is not replaced, so no stamp is needed.
      stamp = ReadAndStamp(map, &bytes);
    } else {
      bytes = ReadAllBytes(map);
    }
    info = InspectOrFail(map);
  }
  // Matches the form to the conversion before any decoding: encrypt takes only plain files, the
  // other two only encrypted ones. Running encrypt twice over the same file therefore fails the
  // second time instead of encrypting it twice.
  switch (conversion) {
    case Conversion::kEncrypt:
      if (info.encrypted) {
        throw FileFailure(map, "is already encrypted with " + DescribeKey(info) +
                                   "; varez rekey changes its key");
      }
      break;
    case Conversion::kDecrypt:
      if (!info.encrypted) throw FileFailure(map, "is not encrypted");
      break;
    case Conversion::kRekey:
      if (!info.encrypted) throw FileFailure(map, "is not encrypted; varez encrypt encrypts it");
      break;
  }
  // Decodes the bytes read above rather than reading the path again, so the text written is the
  // one the stamp stands for.
  std::string text = DecodeMapping(map, bytes, integrity);
  bytes.clear();
  // clear() keeps the capacity; this asks for the memory back, so that the input is not held
  // beside the decoded text during the write.
  bytes.shrink_to_fit();
  const bool encrypt = conversion != Conversion::kDecrypt;
  // Comes before both ways of writing, so a failure here leaves the target untouched.
  if (encrypt) RequireWriteKey(target);

  const char* verb = conversion == Conversion::kEncrypt ? "encrypted"
                     : conversion == Conversion::kRekey ? "re-encrypted"
                                                        : "decrypted to plain text";
  // A stream has no earlier text to protect and no permissions to copy, and it cannot be inspected
  // afterwards. The report therefore says only "with the write key", where a file's report
  // describes the key found in it.
  if (IsStreamTarget(target)) {
    WriteTextToStream(target, text, encrypt);
    ReportDone(ShownOutput(target) + ": " + verb + (encrypt ? " with the write key" : ""));
    return;
  }
  // Placed after the decoding and right before the write, so a change another program made since
  // the file was read stops the command instead of being overwritten.
  if (in_place) RequireUnchanged(map, stamp);
  os::ReportBrokenPipeAsError();
  varez::WriteReport report;
  // A decrypted copy is no more readable than its source, and never more
  // than by its owner.
  const char* permissions_of = kind == PathKind::kRegular ? map.c_str() : nullptr;
  // `permissions_of` is null when the input was a stream, which has no permissions to pass on. The
  // last flag is true only for a decryption. On failure, `report` carries what the message is
  // built from.
  if (!varez::WriteMappingText(target.c_str(), text.data(), text.size(), encrypt, permissions_of,
                               !encrypt, report)) {
    throw ToolFailure(DescribeFailedWrite(target, report, in_place));
  }
  // Built first because FormOfWritten needs it for its own failure message. For an encryption it
  // holds "board.enc.map: encrypted", and the key's description is added after " with ". A
  // decrypted file is not inspected again.
  const std::string done = Printable(target) + ": " + verb;
  ReportDone(done + (encrypt ? " with " + FormOfWritten(target, done) : std::string()));
}

int ConvertAll(Conversion conversion, const FileOptions& options) {
  // Several inputs would each replace the same output, leaving only the last one. `encrypt -o
  // out.map a.map b.map` is refused here, before any file is touched.
  if (!options.output.empty() && options.maps.size() > 1) {
    throw UsageFailure("-o takes one input file; without it, each file is changed in place");
  }
  // Only decrypt registers the flag, so encrypt and rekey always require the check. A rekey that
  // ignored a failed one would give damaged text a new integrity record.
  const IntegrityCheck integrity =
      options.ignore_integrity ? IntegrityCheck::kIgnore : IntegrityCheck::kRequire;
  return ForEachFile(options.maps, [&](const std::string& map) {
    Convert(conversion, map, options.output, integrity);
  });
}

// The help promises that this needs no key, so it must not come to depend on the key file.
int KeyId(const KeyIdOptions& options) {
  Out(varez::KeyIdHex(options.name.c_str()) + "\n");
  return kExitSuccess;
}

// FILE... and, with `with_output`, -o OUT: the arguments of a conversion.
Run AddConversion(CommandOptions& options, Conversion conversion, bool with_output) {
  auto files = std::make_shared<FileOptions>();
  CLI::App& command = options.command();
  options.AddFiles("FILE", &files->maps, "Mapping files (- for standard input, with -o)")
      ->required();
  // Without this option the output stays empty, which Convert takes as a change in place.
  if (with_output) {
    command
        .add_option("-o,--output", files->output,
                    "Write the result here (- for standard output) instead of in place")
        ->type_name("OUT");
  }
  if (conversion == Conversion::kDecrypt) {
    command.add_flag("--ignore-integrity", files->ignore_integrity,
                     "Decrypt a file whose integrity check fails, as it stands, with a warning");
  }
  // The closure shares ownership of the options, which are filled by the parsing after this
  // function returns.
  return [files, conversion] { return ConvertAll(conversion, *files); };
}

}  // namespace

const CommandHelp kEncryptHelp = {
    "encrypt",
    "encrypt [-o OUT] FILE...",
    "Encrypt plain mapping files with the write key",
    "The text is carried over byte for byte; a text that holds a factory part gets its\n"
    "integrity record at its end (one it ended with, left by a decryption with another\n"
    "program, is replaced). Without -o, each file is changed in place; it is replaced only\n"
    "once its new form is on the disk. The write key is the first key of the key file.",
    "  $ varez --key-file my.keys encrypt board.map -o board.enc.map\n"
    "  board.enc.map: encrypted with key mykey (id ec39969b...)\n"
    "  $ varez encrypt maps/*.map",
    true};

const CommandHelp kDecryptHelp = {
    "decrypt",
    "decrypt [-o OUT] [--ignore-integrity] FILE...",
    "Turn encrypted mapping files into plain text",
    "The text is carried over byte for byte, without its integrity record. A file whose\n"
    "integrity check fails (damaged, or changed without the key) is refused; with\n"
    "--ignore-integrity its text is decrypted as it stands, with a warning, to recover what is\n"
    "left of it. Without -o, each file is changed in place; -o - writes the plain text to\n"
    "standard output.",
    "  $ varez decrypt board.enc.map -o board.map\n"
    "  $ varez decrypt board.enc.map -o - | less\n"
    "  $ varez decrypt --ignore-integrity damaged.map -o rescued.map",
    true};

// The usage shows no -o because AddRekey passes false for it; the two have to change together.
const CommandHelp kRekeyHelp = {
    "rekey",
    "rekey FILE...",
    "Re-encrypt encrypted mapping files with the current write key",
    "For key rotation: put the new key first in the key file, keep the old one after it, and\n"
    "rekey every file. A file an older writer made without an integrity record gets one.",
    "  $ varez --key-file new-first.keys rekey maps/*.map",
    true};

const CommandHelp kKeyIdHelp = {
    "keyid",
    "keyid NAME",
    "Print the key identifier (64 hexadecimal digits) of a key name",
    "Encrypted files carry the identifier of their key's name in their header. It needs no key.",
    "  $ varez keyid mykey",
    false,
    "Exit status:\n  0  done\n  2  usage error (no NAME, an empty NAME, an unknown option)\n"};

Run AddEncrypt(CommandOptions& options) {
  return AddConversion(options, Conversion::kEncrypt, true);
}

Run AddDecrypt(CommandOptions& options) {
  return AddConversion(options, Conversion::kDecrypt, true);
}

Run AddRekey(CommandOptions& options) { return AddConversion(options, Conversion::kRekey, false); }

Run AddKeyId(CommandOptions& options) {
  auto key_id = std::make_shared<KeyIdOptions>();
  options.command()
      .add_option("NAME", key_id->name, "The key's name")
      ->required()
      ->check(CLI::Validator(
          [](std::string& name) {
            // For CLI11 a returned text is an error and an empty one means accepted. required()
            // only catches a missing NAME; an empty one, as in `varez keyid ""`, is caught here.
            return name.empty() ? std::string("a key name cannot be empty") : std::string();
          },
          ""));
  return [key_id] { return KeyId(*key_id); };
}

}  // namespace varez_tool
