#include "key_setup.h"

#include <iostream>

#include "failure.h"
#include "varez/keys.h"

namespace varez_tool {

void SetUpKeys(const std::string& keyFile) {
  std::string error;
  if (!keyFile.empty()) {
    if (!varez::UseKeyFile(keyFile.c_str(), &error)) {
      throw ToolFailure("--key-file: " + (error.empty() ? keyFile : error));
    }
    return;
  }
  if (varez::KeyConfigurationError(&error)) {
    std::cerr << "varez: warning: " << error << "; no keys are configured\n";
  }
}

}  // namespace varez_tool
