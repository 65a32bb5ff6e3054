// varez check MAP: reads the file and reports what it holds, or the first
// malformed line as MAP:LINE: reason.
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "commands.h"
#include "file_access.h"
#include "mapping.h"
#include "printable.h"

namespace varez_tool {
namespace {

struct CheckOptions {
  std::string map;
};

const char* DescribeQuotes(EQV_RM_RetVal result) {
  switch (result) {
    case EQV_RM_Success:
      return "yes";
    case EQV_RM_NoQuotes:
      return "no";
    default:
      return "cannot tell (no records)";
  }
}

void Check(const CheckOptions& options) {
  OwnedDocument owned;
  VAREZ& document = owned.get();
  const varez::FileInfo info = LoadMapping(options.map, document);
  std::string target = options.map;
  const EQV_RM_RetVal quotes = document.DoesQvmContainQuotes(target.data(), info.encrypted);

  std::size_t libraryParts = 0;
  std::vector<std::string> unselected;
  const std::vector<FactoryEntry> factoryParts = FactoryParts(document);
  for (const FactoryEntry& entry : factoryParts) {
    libraryParts += static_cast<std::size_t>(entry.parts->Entries());
    if (!entry.parts->IsSelected()) {
      unselected.push_back(FactoryLabel(NameOf(*entry.part), CellOf(*entry.part)));
    }
  }
  const std::size_t blocks = document.Get_List().entries();

  std::ostream& out = std::cout;
  out << Printable(options.map) << ": read without errors\n";
  out << "  form: " << (info.encrypted ? "encrypted with " + DescribeKey(info) : "plain text")
      << '\n';
  out << "  version: " << document.GetVersion() << '\n';
  out << "  factory parts: " << factoryParts.size() << '\n';
  out << "  library parts: " << libraryParts << '\n';
  out << "  values in quotes: " << DescribeQuotes(quotes) << '\n';
  if (blocks > factoryParts.size()) {
    out << "  blocks that repeat an earlier factory part: " << blocks - factoryParts.size()
        << " (their library parts were joined)\n";
  }
  out << "  factory parts without a selected part: " << unselected.size() << '\n';
  for (const std::string& label : unselected) out << "    " << label << '\n';
}

}  // namespace

void AddCheckCommand(CLI::App& app, Command& chosen) {
  auto options = std::make_shared<CheckOptions>();
  CLI::App* check = app.add_subcommand(
      "check", "Read a mapping file and report what it holds, or its first malformed line");
  check->add_option("MAP", options->map, "The mapping file (plain or encrypted)")->required();
  check->callback([options, &chosen] { chosen = [options] { Check(*options); }; });
}

}  // namespace varez_tool
