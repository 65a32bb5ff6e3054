// The mapping file reader over text in memory: the result and the report
// agree (a failure names its line and reason, success names none), and what
// a complete read gives survives the writer: formatting the document,
// reading that text and formatting again gives the same text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "mapfile/quote_check.h"
#include "mapfile/writer.h"
#include "varez/diagnostics.h"
#include "varez/document.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  varez::mapfile::CheckQuotesInText(std::string_view(text, size));

  VAREZ first;
  varez::ReadReport report;
  const EQV_RM_RetVal result = varez::ReadMappingText(first, text, size, &report);
  FUZZ_CHECK((result == EQV_RM_Success) == (report.line == 0), "result and report disagree");
  FUZZ_CHECK(result == EQV_RM_Success || !report.reason.empty(), "a failure without a reason");

  std::string written;
  // Only a complete read leaves every factory part with library parts, as
  // the writer's text reads back; a value with a carriage return is refused.
  if (result == EQV_RM_Success &&
      varez::mapfile::FormatMappingText(first, first.GetVersion(), written)) {
    VAREZ second;
    FUZZ_CHECK(
        varez::ReadMappingText(second, written.data(), written.size(), nullptr) == EQV_RM_Success,
        "the writer's text does not read: " + varez_fuzz::Printable(written));
    std::string again;
    FUZZ_CHECK(
        varez::mapfile::FormatMappingText(second, second.GetVersion(), again) && again == written,
        "written twice:\n" + varez_fuzz::Printable(written) + "\n" + varez_fuzz::Printable(again));
    varez_fuzz::DestroyAll(second);
  }
  varez_fuzz::DestroyAll(first);
  return 0;
}
