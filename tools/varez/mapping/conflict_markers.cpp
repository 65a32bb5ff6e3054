#include "mapping/conflict_markers.h"

#include <string_view>
#include <vector>

#include "mapping/mapping.h"
#include "mapping/mapping_data.h"
#include "varez/write_report.h"

namespace varez_tool {
namespace {

const char* const kMarkers[] = {"<<<<<<<", "=======", ">>>>>>>", "|||||||"};

bool WriterText(const MappingData& data, std::string* text, std::string* reason) {
  OwnedDocument document;
  FillDocument(data, document.get());
  return varez::FormatMappingText(document.get(), text, reason);
}

// `text` cut behind each `end` ("\n": into its lines, each with its line
// feed), and the rest, if any, as a last piece.
std::vector<std::string_view> Pieces(std::string_view text, std::string_view end) {
  std::vector<std::string_view> pieces;
  std::size_t begin = 0;
  while (begin < text.size()) {
    const std::size_t found = text.find(end, begin);
    const std::size_t stop = found == std::string_view::npos ? text.size() : found + end.size();
    pieces.push_back(text.substr(begin, stop - begin));
    begin = stop;
  }
  return pieces;
}

// The writer's text in its blocks: the version record with its empty line,
// then one block per factory part, each ending in its empty line (no value
// holds a line break, so an empty line ends a block and nothing else).
std::vector<std::string_view> Blocks(std::string_view text) { return Pieces(text, "\n\n"); }

// The two ways of one factory part's block (either may be empty: that way
// removes it), the lines they share at the start and at the end once, the
// rest between markers. The empty line that ends a block stays behind the
// markers also when one way has no block, so that the text ends as a
// written file ends whichever side is kept.
void AppendMarked(std::string_view ours, std::string_view theirs, std::string& out) {
  std::vector<std::string_view> a = Pieces(ours, "\n");
  std::vector<std::string_view> b = Pieces(theirs, "\n");
  const bool one_way = a.empty() || b.empty();
  if (one_way) (a.empty() ? b : a).pop_back();
  const std::size_t shorter = a.size() < b.size() ? a.size() : b.size();
  std::size_t head = 0;
  while (head < shorter && a[head] == b[head]) ++head;
  std::size_t tail = 0;
  while (tail < shorter - head && a[a.size() - 1 - tail] == b[b.size() - 1 - tail]) ++tail;
  for (std::size_t i = 0; i < head; ++i) out += a[i];
  if (head + tail < a.size() || head + tail < b.size()) {
    out += "<<<<<<< ours\n";
    for (std::size_t i = head; i < a.size() - tail; ++i) out += a[i];
    out += "=======\n";
    for (std::size_t i = head; i < b.size() - tail; ++i) out += b[i];
    out += ">>>>>>> theirs\n";
  }
  for (std::size_t i = a.size() - tail; i < a.size(); ++i) out += a[i];
  if (one_way) out += "\n";
}

}  // namespace

bool MarkedMergeText(const MergedMapping& merged, std::string* text, std::string* reason) {
  text->clear();
  std::string ours_text;
  std::string theirs_text;
  if (!WriterText(merged.Resolved(MergeSide::kOurs), &ours_text, reason) ||
      !WriterText(merged.Resolved(MergeSide::kTheirs), &theirs_text, reason)) {
    return false;
  }
  const std::vector<std::string_view> ours = Blocks(ours_text);
  const std::vector<std::string_view> theirs = Blocks(theirs_text);
  // Both begin with the same version record; then a block for each factory
  // part each way holds, in the merge's order.
  std::size_t in_ours = 0;
  std::size_t in_theirs = 0;
  *text += ours.at(in_ours++);
  ++in_theirs;
  for (const MergedFactoryPart& part : merged.factory_parts) {
    const std::string_view ours_block =
        part.Way(MergeSide::kOurs) ? ours.at(in_ours++) : std::string_view();
    const std::string_view theirs_block =
        part.Way(MergeSide::kTheirs) ? theirs.at(in_theirs++) : std::string_view();
    if (part.conflicted) {
      AppendMarked(ours_block, theirs_block, *text);
    } else {
      *text += ours_block;
    }
  }
  return true;
}

std::string ConflictMarkerOf(const varez::Diagnostic& diagnostic) {
  if (diagnostic.kind != varez::DiagnosticKind::kUnknownTag) return std::string();
  for (const char* marker : kMarkers) {
    // The reader names the first word of the line it skips.
    if (diagnostic.message.rfind(std::string("unknown tag \"") + marker + "\"", 0) == 0) {
      return marker;
    }
  }
  return std::string();
}

}  // namespace varez_tool
