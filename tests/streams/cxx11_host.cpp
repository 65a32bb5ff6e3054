// A host built as C++11 against the shared library: it sets up a key
// provider over its own table, installs the table, writes an encrypted file through the streams and
// reads it back. Exit status 0 when the text came back unchanged.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "varez/keys.h"
#include "varez/keytable.h"
#include "varez/outside/rirarav.h"
#include "varez/streams.h"

static int Fail(const std::string& what) {
  std::cerr << "cxx11 host: " << what << '\n';
  return 1;
}

int main(int argc, char** argv) {
  if (argc != 2) return Fail("usage: cxx11_host DIRECTORY");
  std::string path_text = std::string(argv[1]) + "/cxx11_host.qvm";
  std::vector<char> path(path_text.begin(), path_text.end());
  path.push_back('\0');

  roz_keytable table;
  table.names.push_back("host-key");
  table.numbers.push_back(1);
  std::vector<unsigned char> key;
  for (unsigned char i = 0; i < 16; ++i) key.push_back(static_cast<unsigned char>(i * 7));
  table.keys.push_back(key);
  // A provider made as a host written against the key table's contract
  // makes it: an aggregate over the table.
  roz_keyprovider provider = {&table};
  std::vector<unsigned char> found;
  if (!provider.get_key("host-key", found) || found != key) return Fail("provider over the table");

  std::string error;
  if (!varez::InstallKeyTable(table, &error)) return Fail("InstallKeyTable: " + error);

  const std::string text = "Version: 1\nFPT: \"a part\"\n";
  {
    roz_oefstream out;
    if (QV_OpenFile(path.data(), EQV_OpenFile_Write, out, true) != EQV_File_Success) {
      return Fail("open for writing");
    }
    out << text;
    if (QV_CloseFile(out) != EQV_File_Success) return Fail("close after writing");
  }
  varez::FileInfo info;
  if (!varez::InspectFile(path.data(), &info, &error) || !info.encrypted ||
      info.key_name != "host-key") {
    return Fail("the file is not encrypted under the host's key");
  }
  roz_iefstream in;
  if (QV_OpenFile(path.data(), EQV_OpenFile_Read, in, true) != EQV_File_Success) {
    return Fail("open for reading");
  }
  std::string read;
  std::string line;
  while (std::getline(in, line)) read += line + "\n";
  QV_CloseFile(in);
  QV_DeleteFile(path.data());
  varez::ClearKeys();
  return read == text ? 0 : Fail("the text came back changed");
}
