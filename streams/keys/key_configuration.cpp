#include "streams/keys/key_configuration.h"

#include <mutex>
#include <utility>

#include "platform/system.h"
#include "streams/keys/key_file.h"

namespace varez::streams::keys {
namespace {

enum class Source { kEnvironment, kHost };

struct Configuration {
  std::mutex lock;
  Source source = Source::kEnvironment;
  // For kEnvironment: whether the variable was read, and the value it had.
  bool environment_read = false;
  std::string environment_value;
  KeyState state;
};

Configuration& TheConfiguration() {
  static Configuration configuration;
  return configuration;
}

KeyState LoadFile(const std::string& path) {
  KeyState state;
  roz_keytable table;
  if (LoadKeyFile(path, &table, &state.error)) {
    state.keys = KeySet::Make(std::move(table), &state.error);
  }
  return state;
}

// With the lock held. The new state is made whole before it replaces the old
// one, so that a failure on the way (memory) leaves the configuration as it
// was, to be read again next time.
void RefreshFromEnvironment(Configuration& configuration) {
  // In UTF-8 on every platform: the key file may lie under any name.
  std::string current;
  varez::platform::GetEnvironment(kKeyFileVariable, &current);
  if (configuration.environment_read && current == configuration.environment_value) return;
  KeyState state;
  if (!current.empty()) {
    state = LoadFile(current);
    if (!state.error.empty()) state.error = std::string(kKeyFileVariable) + ": " + state.error;
  }
  configuration.environment_value.swap(current);
  configuration.state = std::move(state);
  configuration.environment_read = true;
}

bool UseHostState(KeyState state, std::string* error) {
  Configuration& configuration = TheConfiguration();
  const bool usable = state.keys != nullptr;
  if (!usable && error != nullptr) *error = state.error;
  std::lock_guard<std::mutex> guard(configuration.lock);
  configuration.source = Source::kHost;
  configuration.state = std::move(state);
  return usable;
}

}  // namespace

KeyState CurrentKeys() {
  Configuration& configuration = TheConfiguration();
  std::lock_guard<std::mutex> guard(configuration.lock);
  if (configuration.source == Source::kEnvironment) RefreshFromEnvironment(configuration);
  return configuration.state;
}

bool ConfigureKeyFile(const std::string& path, std::string* error) {
  return UseHostState(LoadFile(path), error);
}

bool ConfigureTable(const roz_keytable& table, std::string* error) {
  KeyState state;
  state.keys = KeySet::Make(table, &state.error);
  return UseHostState(std::move(state), error);
}

void ConfigureNoKeys() {
  Configuration& configuration = TheConfiguration();
  std::lock_guard<std::mutex> guard(configuration.lock);
  configuration.source = Source::kHost;
  configuration.state = KeyState();
}

void ConfigureFromEnvironment() {
  Configuration& configuration = TheConfiguration();
  std::lock_guard<std::mutex> guard(configuration.lock);
  configuration.source = Source::kEnvironment;
  configuration.environment_read = false;
  configuration.state = KeyState();
}

}  // namespace varez::streams::keys
