#include "file_access.h"

#include <filesystem>
#include <iterator>
#include <system_error>

#include "failure.h"
#include "printable.h"
#include "varez/streams.h"

namespace varez_tool {
namespace {

const char kKeyHint[] = "configure one with VAREZ_KEY_FILE or --key-file";

std::string DescribeMissingOrDirectory(const std::string& path) {
  std::error_code error;
  const auto status = std::filesystem::status(path, error);
  if (status.type() == std::filesystem::file_type::not_found) return "no such file";
  if (status.type() == std::filesystem::file_type::directory) {
    return "is a directory, not a mapping file";
  }
  return "cannot be opened for reading";
}

}  // namespace

std::string DescribeUnreadable(const std::string& path) { return DescribeMissingOrDirectory(path); }

varez::FileInfo InspectOrFail(const std::string& path) {
  varez::FileInfo info{};
  std::string error;
  if (!varez::InspectFile(path.c_str(), &info, &error)) {
    // The library's message names the file already.
    const std::string named = path + ": ";
    if (error.compare(0, named.size(), named) == 0) error.erase(0, named.size());
    throw FileFailure(path, error.empty() ? DescribeMissingOrDirectory(path) : error);
  }
  if (!info.exists) throw FileFailure(path, "no such file");
  return info;
}

std::string DescribeKey(const varez::FileInfo& info) {
  if (info.key_known && !info.key_name.empty()) {
    return "key " + Printable(info.key_name) + " (id " + info.key_id_hex + ")";
  }
  return "key id " + info.key_id_hex;
}

std::string DescribeReadFailure(const std::string& path, EQV_File_RetVal result,
                                const varez::FileInfo& info) {
  switch (result) {
    case EQV_File_CannotOpen:
      return DescribeMissingOrDirectory(path);
    case EQV_File_NoKey:
      return "encrypted with " + DescribeKey(info) + ", which no configured key matches; " +
             kKeyHint;
    case EQV_File_Damaged:
      return "the encrypted container is damaged (it does not decrypt)";
    default:
      return "cannot be read (error " + std::to_string(static_cast<int>(result)) + ")";
  }
}

std::string ReadText(const std::string& path, const varez::FileInfo& info) {
  roz_iefstream in;
  std::string target = path;
  const EQV_File_RetVal opened = QV_OpenFile(target.data(), EQV_OpenFile_Read, in, info.encrypted);
  if (opened != EQV_File_Success) {
    throw FileFailure(path, DescribeReadFailure(path, opened, info));
  }
  std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  QV_CloseFile(in);
  return text;
}

void WriteText(const std::string& path, const std::string& text, bool encrypted) {
  if (encrypted && !varez::HasWriteKey()) {
    throw FileFailure(path, std::string("no key for writing is configured; ") + kKeyHint);
  }
  roz_oefstream out;
  std::string target = path;
  const EQV_File_RetVal opened = QV_OpenFile(target.data(), EQV_OpenFile_Write, out, encrypted);
  if (opened == EQV_File_NoKey) {
    throw FileFailure(path, std::string("no key for writing is configured; ") + kKeyHint);
  }
  if (opened != EQV_File_Success) {
    throw FileFailure(path,
                      "cannot be written (no such directory, a directory, or "
                      "not writable)");
  }
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  if (QV_CloseFile(out) != EQV_File_Success) {
    throw FileFailure(path,
                      "the new text did not reach the disk; the file keeps its "
                      "previous content");
  }
}

}  // namespace varez_tool
