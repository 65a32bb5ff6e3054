// git-style conflict markers in mapping text: the text of a merge with the
// records its conflicts touch shown both ways, for an editor or a merge tool
// to resolve, and the marker lines named where a reader meets them.
//
//   FPT: "CAP_100N"
//   FPH: "C:\lib\fp\cap.fp"
//   <<<<<<< ours
//   QVP: "CAP_100N_A" "X7R" T F F
//   =======
//   QVP: "CAP_100N_A" "X7R" F F F
//   >>>>>>> theirs
//   ...
//
// The reader takes no marker line (its first word is no tag), so a marked
// text never passes a strict check, and no command writes it back.
#ifndef VAREZ_TOOL_MAPPING_CONFLICT_MARKERS_H
#define VAREZ_TOOL_MAPPING_CONFLICT_MARKERS_H

#include <string>

#include "mapping/mapping_merge.h"
#include "varez/diagnostics.h"

namespace varez_tool {

// The plain text that a write of `merged` gives (its version counted up by
// one), with every factory part that a conflict touches written both ways:
// its lines as ours's resolution and as theirs's have them stand once where
// they agree, and where they part, ours's between "<<<<<<< ours" and
// "=======", theirs's between "=======" and ">>>>>>> theirs". False, with
// the writer's reason, when a value cannot be written.
bool MarkedMergeText(const MergedMapping& merged, std::string* text, std::string* reason);

// The conflict marker ("<<<<<<<", "=======", ">>>>>>>", or the base's
// "|||||||") of the line that `diagnostic` is about, when the reader skipped
// the line for it; empty otherwise.
std::string ConflictMarkerOf(const varez::Diagnostic& diagnostic);

}  // namespace varez_tool

#endif  // VAREZ_TOOL_MAPPING_CONFLICT_MARKERS_H
