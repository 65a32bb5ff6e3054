// The "Version:" record's number, taken as a standard input stream's
// unsigned extraction takes it, so that odd numbers in old files keep
// meaning what they always meant.
#ifndef VAREZ_MAPFILE_STREAM_NUMBER_H
#define VAREZ_MAPFILE_STREAM_NUMBER_H

#include <string_view>

namespace varez::mapfile {

// Does to `value` what `stream >> value` does when the stream (classic
// locale, decimal) stands at the start of `text`:
// - white space is skipped; when nothing follows, `value` is left unchanged;
// - an optional sign, then decimal digits up to the first other character;
// - no digits give 0; more than 32 bits give the largest unsigned value;
// - a minus sign negates in unsigned arithmetic ("-1" gives 4294967295).
void ExtractUnsignedAsStream(std::string_view text, unsigned int& value);

}  // namespace varez::mapfile

#endif  // VAREZ_MAPFILE_STREAM_NUMBER_H
