// varez_check_file: every problem the reader finds in a file, as `varez
// check` lists them.
#include <memory>
#include <string>

#include "capi/boundary.h"
#include "capi/contents.h"
#include "capi/read_outcome.h"
#include "capi/values.h"
#include "varez/diagnostics.h"
#include "varez/varez_c.h"

extern "C" {

// Reads the file into a temporary mapping, freed on return, and hands each problem to `fn`. With a
// null `fn` nothing is reported and the status alone tells the outcome.
varez_status VAREZ_CALL varez_check_file(const char* path, varez_diagnostic_fn fn, void* context) {
  return varez::capi::Guarded(nullptr, [&] {
    varez::capi::RequirePath(path);
    varez::capi::Contents read(std::make_unique<VAREZ>());
    varez::ReadDiagnostics diagnostics;
    varez::ReadMappingFile(read.mapping(), path, false, diagnostics);
    varez::capi::RequireOpened(path, diagnostics);
    for (std::size_t i = 0; fn != nullptr && i < diagnostics.size(); ++i) {
      const varez::Diagnostic& found = diagnostics.at(i);
      const std::string text = varez::FormatDiagnostic(path, found);
      varez_diagnostic reported{};
      reported.size = sizeof(reported);
      reported.line = found.line;
      reported.column = found.column;
      reported.kind = static_cast<int32_t>(found.kind);
      reported.kind_name = varez::DiagnosticKindName(found.kind);
      // Both texts are borrowed: `text` lives for one turn of the loop and `message` until the
      // function returns, so a callback that wants to keep them must copy them.
      reported.message = found.message.c_str();
      reported.text = text.c_str();
      reported.ends_reading = varez::DiagnosticEndsReading(found.kind) ? 1 : 0;
      reported.total = diagnostics.total();
      // A nonzero answer stops the reporting only; the check below still decides the status.
      if (fn(context, &reported) != 0) break;
    }
    varez::capi::RequireRead(path, diagnostics);
  });
}

}  // extern "C"
