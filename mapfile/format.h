// The mapping file's text format: its tags and the fixed texts that the
// reader and the writer share.
#ifndef VAREZ_MAPFILE_FORMAT_H
#define VAREZ_MAPFILE_FORMAT_H

#include <string_view>

namespace varez::format {

// Record tags, each the first word of its line.
inline constexpr std::string_view kVersionTag = "Version:";
inline constexpr std::string_view kFactoryNameTag = "FPT:";
inline constexpr std::string_view kFactoryPathTag = "FPH:";
inline constexpr std::string_view kCellNameTag = "ALT_CELL:";
inline constexpr std::string_view kSupportAlternateTag = "ALT:";
inline constexpr std::string_view kLibraryPartTag = "QVP:";
inline constexpr std::string_view kGenericPathTag = "QVP1:";
inline constexpr std::string_view kLibraryPathTag = "QVP2:";
inline constexpr std::string_view kVendorCodeTag = "VND:";
// Every tag; the file layer reads them to tell decrypted mapping text from
// what another key makes of the same bytes.
inline constexpr std::string_view kTags[] = {kVersionTag,     kFactoryNameTag,      kFactoryPathTag,
                                             kCellNameTag,    kSupportAlternateTag, kLibraryPartTag,
                                             kGenericPathTag, kLibraryPathTag,      kVendorCodeTag};

// One UTF-8 byte order mark, which editors put before a text: the reader
// skips it.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// What follows a tag before its value.
inline constexpr char kSeparator = ' ';
inline constexpr char kLineEnd = '\n';
inline constexpr char kQuote = '"';

// Written in place of an empty subseries name, quoted; the reader keeps it
// as the text it is.
inline constexpr std::string_view kNoSeries = "NoSeries";

// Flags are written as one character each; the reader takes a token whose
// first character is kTrue as true.
inline constexpr char kTrue = 'T';
inline constexpr char kFalse = 'F';

}  // namespace varez::format

#endif  // VAREZ_MAPFILE_FORMAT_H
