#include "mapfile/quote_check.h"

#include "base/no_throw.h"
#include "mapfile/format.h"
#include "mapfile/text_scan.h"
#include "varez/document.h"
#include "varez/outside/rirarav.h"
#include "varez/streams.h"

namespace varez::mapfile {

EQV_RM_RetVal CheckQuotesInText(std::string_view text) {
  // As the reader does, a leading byte order mark is no part of the text.
  text = format::SkipByteOrderMark(text);
  LineCursor lines(text);
  std::string_view line;
  while (lines.Next(line)) {
    if (line.empty()) continue;
    const format::RecordText record = format::SplitRecord(line);
    if (record.tag == format::kVersionTag) continue;
    // Only blanks are passed over here: a value behind a tab is no quoted
    // value.
    const std::size_t value = record.rest.find_first_not_of(format::kSeparator);
    const bool quoted = value != std::string_view::npos && record.rest[value] == format::kQuote;
    return quoted ? EQV_RM_Success : EQV_RM_NoQuotes;
  }
  return EQV_RM_Failure;
}

}  // namespace varez::mapfile

EQV_RM_RetVal VAREZ::DoesQvmContainQuotes(char* path, bool encrypted) {
  return varez::base::NoThrow(
      [&] {
        roz_iefstream stream;
        if (QV_OpenFile(path, EQV_OpenFile_Read, stream, encrypted) != EQV_File_Success) {
          return EQV_RM_Failure;
        }
        const EQV_RM_RetVal result = varez::mapfile::CheckQuotesInText(stream.rdbuf()->view());
        QV_CloseFile(stream);
        return result;
      },
      // The stream found no memory: the file was not opened.
      []() noexcept { return EQV_RM_Failure; });
}
