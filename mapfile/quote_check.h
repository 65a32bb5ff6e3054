// Whether mapping text stores its values in double quotes, judged by its
// first line that is neither empty nor a version record.
#ifndef VAREZ_MAPFILE_QUOTE_CHECK_H
#define VAREZ_MAPFILE_QUOTE_CHECK_H

#include <string_view>

#include "varez/read_result.h"

namespace varez::mapfile {

// EQV_RM_Success when that line's value (behind its first word and any
// blanks) begins with a double quote, EQV_RM_NoQuotes when it begins with
// anything else or is empty, EQV_RM_Failure when the text has no such line.
EQV_RM_RetVal CheckQuotesInText(std::string_view text);

}  // namespace varez::mapfile

#endif  // VAREZ_MAPFILE_QUOTE_CHECK_H
