#pragma once
// The one catalogue of commands. Each command declares its name, argument
// record and result record once, where it is registered; arguments are checked
// against the declaration before the handler runs, and the interface's typed
// client is generated from the same catalogue.
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "core/base/json.h"
#include "core/base/result.h"

namespace lomaru {

using CommandHandler = std::function<Result<Json>(const Json& args)>;

struct CommandDefinition {
  std::string name;
  std::string summary;
  Json arguments;  // schema::object(...)
  Json result;     // schema of the result
  CommandHandler handler;
};

class CommandRegistry {
 public:
  // Registering a name twice is a programming error and aborts.
  void add(CommandDefinition definition);

  // Validates the arguments, runs the command, and maps anything that escapes
  // the handler to an "internal" error. Unknown names are "unknown-command".
  Result<Json> invoke(const std::string& name, const Json& args) const;

  bool contains(const std::string& name) const;

  // The catalogue as JSON: {"commands": [{name, summary, arguments, result}]}, sorted by name.
  Json catalogue() const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, CommandDefinition> commands_;
};

}  // namespace lomaru
