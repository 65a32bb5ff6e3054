/*
 * Reads and replaces whole files through QV_OpenFile and QV_CloseFile, and words what went wrong.
 * InspectOrFail comes before a read: ReadText takes from its FileInfo whether the file is
 * encrypted, and the describing functions take the key to name. Return codes other than success
 * become a Failure that names the file. WriteText needs no FileInfo; its caller says whether to
 * encrypt.
 */
#include "file_access.h"

#include <iterator>

#include "failure.h"
#include "input.h"
#include "printable.h"
#include "varez/streams.h"

namespace varez_tool {
namespace {

const char kKeyHint[] = "configure one with VAREZ_KEY_FILE or --key-file";

}  // namespace

varez::FileInfo InspectOrFail(const std::string& shown, const std::string& actual) {
  varez::FileInfo info{};
  std::string error;
  if (!varez::InspectFile(actual.c_str(), &info, &error)) {
    // The library's message names the file already.
    const std::string named = actual + ": ";
    // With `actual` "a.map", the error "a.map: denied" becomes "denied", so the path is not
    // printed twice.
    if (error.compare(0, named.size(), named) == 0) error.erase(0, named.size());
    throw FileFailure(shown, error.empty() ? DescribeUnreadable(actual) : error);
  }
  if (!info.exists) throw FileFailure(shown, "no such file");
  return info;
}

std::string DescribeKey(const varez::FileInfo& info) {
  // A known key with an empty name is described by its id, like an unknown one.
  if (info.key_known && !info.key_name.empty()) {
    return "key " + Printable(info.key_name) + " (id " + info.key_id_hex + ")";
  }
  return "key id " + info.key_id_hex;
}

std::string ShortKey(const varez::FileInfo& info) {
  if (info.key_known && !info.key_name.empty()) return "key " + Printable(info.key_name);
  return "key id " + info.key_id_hex.substr(0, 16) + "…";
}

std::string DescribeForm(const varez::FileInfo& info) {
  return info.encrypted ? "encrypted with " + ShortKey(info) : std::string("plain text");
}

std::string DescribeReadFailure(const std::string& path, EQV_File_RetVal result,
                                const varez::FileInfo& info) {
  switch (result) {
    case EQV_File_CannotOpen:
      return DescribeUnreadable(path);
    case EQV_File_NoKey:
      // The id comes from `info`, so the user learns which key the file needs.
      return "encrypted with " + DescribeKey(info) + ", which no configured key matches; " +
             kKeyHint;
    case EQV_File_Damaged:
      return "the encrypted container is damaged (it does not decrypt)";
    default:
      return "cannot be read (error " + std::to_string(static_cast<int>(result)) + ")";
  }
}

std::string ReadText(const std::string& shown, const std::string& actual,
                     const varez::FileInfo& info) {
  roz_iefstream in;
  // A copy, because target.data() gives a writable pointer and the const string does not.
  std::string target = actual;
  const EQV_File_RetVal opened = QV_OpenFile(target.data(), EQV_OpenFile_Read, in, info.encrypted);
  if (opened != EQV_File_Success) {
    throw FileFailure(shown, DescribeReadFailure(shown, opened, info));
  }
  // Stream buffer iterators copy every byte, white space included, which formatted reading with >>
  // would skip.
  std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  QV_CloseFile(in);
  return text;
}

void RequireWriteKey(const std::string& path) {
  if (!varez::HasWriteKey()) {
    throw FileFailure(path, std::string("no key for writing is configured; ") + kKeyHint);
  }
}

void WriteText(const std::string& path, const std::string& text, bool encrypted) {
  // Checked before the open, so a missing key is reported before the file is opened for writing.
  if (encrypted) RequireWriteKey(path);
  roz_oefstream out;
  std::string target = path;
  const EQV_File_RetVal opened = QV_OpenFile(target.data(), EQV_OpenFile_Write, out, encrypted);
  // Gives the message about the key when none is configured; if HasWriteKey finds one after all,
  // the general failure below is thrown.
  if (opened == EQV_File_NoKey) RequireWriteKey(path);
  if (opened != EQV_File_Success) {
    throw FileFailure(path,
                      "cannot be written (no such directory, a directory, or not writable); "
                      "nothing written");
  }
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  // The outcome of the write is judged here: ignoring this result would let a failed replacement
  // pass as done.
  if (QV_CloseFile(out) != EQV_File_Success) {
    throw FileFailure(path,
                      "the new text did not reach the disk; the file keeps its previous content");
  }
}

}  // namespace varez_tool
