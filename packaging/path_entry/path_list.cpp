#include "packaging/path_entry/path_list.h"

#include <vector>

namespace varez::packaging {
namespace {

constexpr wchar_t kSeparator = L';';

// An element's span in the value: [begin, end).
struct Element {
  std::size_t begin;
  std::size_t end;
};

std::vector<Element> Split(std::wstring_view value) {
  std::vector<Element> elements;
  std::size_t begin = 0;
  while (true) {
    const std::size_t end = value.find(kSeparator, begin);
    if (end == std::wstring_view::npos) {
      elements.push_back({begin, value.size()});
      return elements;
    }
    elements.push_back({begin, end});
    begin = end + 1;
  }
}

// The folder an element names, in the form two elements are compared in:
// no surrounding quotes, no trailing backslashes, ASCII letters in lower
// case (Windows compares file names without case; beyond ASCII the rules
// depend on the system's tables, and a miss only means a second entry).
std::wstring Folder(std::wstring_view element) {
  if (element.size() >= 2 && element.front() == L'"' && element.back() == L'"') {
    element = element.substr(1, element.size() - 2);
  }
  while (!element.empty() && element.back() == L'\\') element.remove_suffix(1);
  std::wstring folder(element);
  for (wchar_t& c : folder) {
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
  }
  return folder;
}

}  // namespace

AppendOutcome AppendPathEntry(std::wstring* value, std::wstring_view entry) {
  const std::wstring folder = Folder(entry);
  for (const Element& element : Split(*value)) {
    const std::wstring_view text =
        std::wstring_view(*value).substr(element.begin, element.end - element.begin);
    if (!text.empty() && Folder(text) == folder) return AppendOutcome::kAlreadyThere;
  }
  const std::size_t separator = value->empty() ? 0 : 1;
  if (value->size() + separator + entry.size() > kMaxPathValueLength) {
    return AppendOutcome::kTooLong;
  }
  if (separator) value->push_back(kSeparator);
  value->append(entry);
  return AppendOutcome::kAppended;
}

bool RemovePathEntry(std::wstring* value, std::wstring_view entry) {
  const std::vector<Element> elements = Split(*value);
  for (std::size_t i = elements.size(); i-- > 0;) {
    const Element& element = elements[i];
    if (std::wstring_view(*value).substr(element.begin, element.end - element.begin) != entry) {
      continue;
    }
    if (i > 0) {
      value->erase(element.begin - 1, element.end - element.begin + 1);
    } else if (elements.size() > 1) {
      value->erase(0, element.end + 1);
    } else {
      value->clear();
    }
    return true;
  }
  return false;
}

}  // namespace varez::packaging
