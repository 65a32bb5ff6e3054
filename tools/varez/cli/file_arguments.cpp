/*
 * Hides wildcard arguments behind placeholders while CLI11 parses, then turns them back into file
 * names or the typed text. Add records where each file option keeps its value. Prepare fills
 * typed_ before the parse, and Typed, FilesOf and Expand look placeholders up in it. Expand must
 * follow the parse, because it rewrites the values CLI11 has stored.
 */
#include "cli/file_arguments.h"

#include <algorithm>

#include "console/failure.h"
#include "console/printable.h"

namespace varez_tool {
namespace {

// How many of a pattern's matches a message names before "...".
constexpr std::size_t kNamedMatches = 3;

}  // namespace

void FileArguments::Add(CLI::Option* option, std::vector<std::string>* files) {
  targets_[option].files = files;
}

void FileArguments::Add(CLI::Option* option, std::string* file) { targets_[option].file = file; }

bool FileArguments::IsFileArgument(const CLI::Option* option) const {
  return targets_.count(option) != 0;
}

std::vector<std::string> FileArguments::Prepare(const std::vector<os::Argument>& arguments) {
  typed_.clear();
  // Printable, so that a message that shows one can still be mended, and
  // held by no argument, so that none is taken for one.
  mark_ = "<varez-wildcard";
  // This ends because the mark grows until it is longer than any argument. An argument holding
  // "<varez-wildcard" makes the mark "<varez-wildcard-".
  while (std::any_of(arguments.begin(), arguments.end(), [this](const os::Argument& argument) {
    return argument.text.find(mark_) != std::string::npos;
  })) {
    mark_ += '-';
  }
  std::vector<std::string> texts;
  for (const os::Argument& argument : arguments) {
    if (!argument.wildcard || argument.text.rfind('-', 0) == 0) {
      texts.push_back(argument.text);
      continue;
    }
    // typed_ grows by one each time, so the keys differ: the first ends in ":0>", the next in
    // ":1>".
    const std::string placeholder = mark_ + ":" + std::to_string(typed_.size()) + ">";
    typed_[placeholder] = argument.text;
    texts.push_back(placeholder);
  }
  return texts;
}

std::string FileArguments::Typed(std::string text) const {
  if (typed_.empty()) return text;
  for (std::size_t at = text.find(mark_); at != std::string::npos; at = text.find(mark_, at)) {
    const std::size_t end = text.find('>', at);
    const auto found =
        end == std::string::npos ? typed_.end() : typed_.find(text.substr(at, end + 1 - at));
    if (found == typed_.end()) {
      // Stepping over an unknown mark keeps the search from finding the same spot forever.
      at += mark_.size();
      continue;
    }
    text.replace(at, end + 1 - at, found->second);
    at += found->second.size();
  }
  return text;
}

// Only a value that is a placeholder in full is looked up. The result is never empty, which Expand
// relies on when it calls front().
std::vector<std::string> FileArguments::FilesOf(const std::string& value) const {
  const auto found = typed_.find(value);
  if (found == typed_.end()) return {value};
  std::vector<std::string> matches = os::MatchWildcard(found->second);
  if (matches.empty()) matches.push_back(found->second);
  return matches;
}

void FileArguments::Expand(const CLI::App& command, const std::string& command_path) const {
  if (typed_.empty()) return;
  for (const CLI::Option* option : command.get_options()) {
    const auto target = targets_.find(option);
    if (target == targets_.end()) continue;
    if (target->second.files != nullptr) {
      std::vector<std::string> expanded;
      for (const std::string& value : *target->second.files) {
        const std::vector<std::string> files = FilesOf(value);
        expanded.insert(expanded.end(), files.begin(), files.end());
      }
      *target->second.files = std::move(expanded);
      continue;
    }
    std::string& file = *target->second.file;
    const std::vector<std::string> files = FilesOf(file);
    // Five matches name the first three files, followed by ", ...".
    if (files.size() > 1) {
      std::string named;
      for (std::size_t i = 0; i < files.size() && i < kNamedMatches; ++i) {
        named += (i == 0 ? "" : ", ") + Printable(files[i]);
      }
      if (files.size() > kNamedMatches) named += ", ...";
      throw UsageFailure(command_path + ": '" + Printable(Typed(file)) + "' matches " +
                         std::to_string(files.size()) + " files (" + named + "), but " +
                         option->get_name() + " names one file\nvarez: see 'varez help " +
                         command_path + "'");
    }
    file = files.front();
  }
}

}  // namespace varez_tool
