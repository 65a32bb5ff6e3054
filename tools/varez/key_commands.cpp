// varez encrypt / decrypt / rekey / keyid: a mapping file's form and key.
// These work on the file's text as it stands, byte for byte; the text is not
// parsed, and the target is replaced only once its new form is on the disk.
#include <iostream>
#include <memory>
#include <string>

#include "commands.h"
#include "failure.h"
#include "file_access.h"
#include "printable.h"
#include "varez/keys.h"

namespace varez_tool {
namespace {

// The arguments of encrypt, decrypt and rekey. The parser fills them in, and the chosen command
// reads them later.
struct FileOptions {
  std::string map;
  std::string output;  // empty: the file is changed in place

  const std::string& Target() const { return output.empty() ? map : output; }
};

struct KeyIdOptions {
  std::string name;
};

// Inspects the file afresh after it was written, so the key named is the one the file now carries,
// not the one that was expected.
void ReportKey(const std::string& path, const char* done) {
  std::cout << Printable(path) << ": " << done << " with " << DescribeKey(InspectOrFail(path))
            << '\n';
}

void Encrypt(const FileOptions& options) {
  const varez::FileInfo info = InspectOrFail(options.map);
  // Refused even when -o names another file; the message points to rekey, the command for a file
  // that already has a key.
  if (info.encrypted) {
    throw FileFailure(options.map, "is already encrypted with " + DescribeKey(info) +
                                       "; varez rekey changes its key");
  }
  // ReadText is an argument, so it has finished before WriteText begins. That order lets source
  // and target be the same file, as they are without -o.
  WriteText(options.Target(), ReadText(options.map, info), true);
  ReportKey(options.Target(), "encrypted");
}

void Decrypt(const FileOptions& options) {
  const varez::FileInfo info = InspectOrFail(options.map);
  // Plain input is an error rather than a copy, so a mistaken path does not pass as a successful
  // decryption.
  if (!info.encrypted) throw FileFailure(options.map, "is not encrypted");
  WriteText(options.Target(), ReadText(options.map, info), false);
  std::cout << Printable(options.Target()) << ": decrypted to plain text\n";
}

// Replaces the file under its own path: rekey registers no -o, so output stays empty here. A plain
// file is refused, since encrypting it is the job of encrypt.
void Rekey(const FileOptions& options) {
  const varez::FileInfo info = InspectOrFail(options.map);
  if (!info.encrypted) {
    throw FileFailure(options.map, "is not encrypted; varez encrypt encrypts it");
  }
  // The old form's info serves for reading, while true asks for an encrypted result, as in
  // Encrypt.
  WriteText(options.map, ReadText(options.map, info), true);
  ReportKey(options.map, "re-encrypted");
}

// Works from the name alone and opens no mapping file.
void KeyId(const KeyIdOptions& options) {
  std::cout << varez::KeyIdHex(options.name.c_str()) << '\n';
}

// Binds MAP to options by reference, so the caller must keep options alive until parsing is over;
// AddKeyCommands does so through the shared_ptr held by each callback.
CLI::App* AddFileCommand(CLI::App& app, const char* name, const char* description,
                         FileOptions& options) {
  CLI::App* command = app.add_subcommand(name, description);
  command->add_option("MAP", options.map, "The mapping file")->required();
  return command;
}

}  // namespace

void AddKeyCommands(CLI::App& app, Command& chosen) {
  // Shared ownership is needed because this function returns before the command line is parsed.
  // The callback and the command it stores each hold a copy, which keeps the options alive until
  // the command has run.
  auto encrypt = std::make_shared<FileOptions>();
  CLI::App* encryptCommand =
      AddFileCommand(app, "encrypt", "Encrypt a plain mapping file with the write key", *encrypt);
  encryptCommand->add_option("-o,--output", encrypt->output,
                             "Write the encrypted file here (default: in place)");
  // Parsing only stores the work in chosen; nothing is encrypted yet. chosen is captured by
  // reference and must outlive the parse.
  encryptCommand->callback([encrypt, &chosen] { chosen = [encrypt] { Encrypt(*encrypt); }; });

  auto decrypt = std::make_shared<FileOptions>();
  CLI::App* decryptCommand =
      AddFileCommand(app, "decrypt", "Turn an encrypted mapping file into plain text", *decrypt);
  decryptCommand->add_option("-o,--output", decrypt->output,
                             "Write the plain file here (default: in place)");
  decryptCommand->callback([decrypt, &chosen] { chosen = [decrypt] { Decrypt(*decrypt); }; });

  auto rekey = std::make_shared<FileOptions>();
  CLI::App* rekeyCommand = AddFileCommand(
      app, "rekey", "Re-encrypt an encrypted mapping file with the current write key", *rekey);
  rekeyCommand->callback([rekey, &chosen] { chosen = [rekey] { Rekey(*rekey); }; });

  auto keyId = std::make_shared<KeyIdOptions>();
  CLI::App* keyIdCommand =
      app.add_subcommand("keyid", "Print the key identifier (64 hexadecimal digits) of a key name");
  keyIdCommand->add_option("NAME", keyId->name, "The key's name")
      ->required()
      ->check(CLI::Validator(
          [](std::string& name) {
            // An empty result means the name is accepted, other text is the error. required()
            // alone would let an explicit "" through, since an argument was given.
            return name.empty() ? std::string("a key name cannot be empty") : std::string();
          },
          ""));
  keyIdCommand->callback([keyId, &chosen] { chosen = [keyId] { KeyId(*keyId); }; });
}

}  // namespace varez_tool
