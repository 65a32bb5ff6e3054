// Line ends of text read from a file: a file written on Windows reads the
// same as one written here.
#ifndef VAREZ_OUTSIDE_FILES_LINE_ENDS_H
#define VAREZ_OUTSIDE_FILES_LINE_ENDS_H

#include <string>

namespace varez::files {

// Drops every carriage return that stands directly before a line feed, in
// place; every other byte stays.
void DropCarriageReturnsBeforeLineFeeds(std::string& text);

}  // namespace varez::files

#endif  // VAREZ_OUTSIDE_FILES_LINE_ENDS_H
