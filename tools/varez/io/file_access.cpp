/*
 * Looks at a mapping file through the varez library and turns what it finds into message text.
 * InspectOrFail supplies the FileInfo; DescribeKey and ShortKey word its key, and DescribeForm
 * builds on ShortKey. RequireWriteKey stands apart: it asks only whether a write key is
 * configured.
 */
#include "io/file_access.h"

#include "console/failure.h"
#include "console/printable.h"
#include "io/input.h"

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
    // The failure is raised for the shown path, so the prefix with the actual one goes: for
    // "a.map", "a.map: bad header" becomes "bad header". An error left empty falls back to
    // DescribeUnreadable.
    if (error.compare(0, named.size(), named) == 0) error.erase(0, named.size());
    throw FileFailure(shown, error.empty() ? DescribeUnreadable(actual) : error);
  }
  if (!info.exists) throw FileFailure(shown, "no such file");
  return info;
}

std::string DescribeKey(const varez::FileInfo& info) {
  if (info.key_known && !info.key_name.empty()) {
    return "key " + Printable(info.key_name) + " (id " + info.key_id_hex + ")";
  }
  return "key id " + info.key_id_hex;
}

std::string ShortKey(const varez::FileInfo& info) {
  // A known key with an empty name is worded by its id too.
  if (info.key_known && !info.key_name.empty()) return "key " + Printable(info.key_name);
  return "key id " + info.key_id_hex.substr(0, 16) + "…";
}

std::string DescribeForm(const varez::FileInfo& info) {
  return info.encrypted ? "encrypted with " + ShortKey(info) : std::string("plain text");
}

void RequireWriteKey(const std::string& path) {
  if (!varez::HasWriteKey()) {
    throw FileFailure(path, std::string("no key for writing is configured; ") + kKeyHint);
  }
}

}  // namespace varez_tool
