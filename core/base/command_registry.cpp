#include "core/base/command_registry.h"

#include <cstdlib>
#include <exception>

#include "core/base/json_schema.h"
#include "core/base/log.h"

namespace lomaru {

void CommandRegistry::add(CommandDefinition definition) {
  std::lock_guard lock(mutex_);
  if (commands_.count(definition.name)) {
    log::error("command registered twice: " + definition.name);
    std::abort();
  }
  commands_.emplace(definition.name, std::move(definition));
}

bool CommandRegistry::contains(const std::string& name) const {
  std::lock_guard lock(mutex_);
  return commands_.count(name) > 0;
}

Result<Json> CommandRegistry::invoke(const std::string& name, const Json& args) const {
  const CommandDefinition* command = nullptr;
  {
    std::lock_guard lock(mutex_);
    auto it = commands_.find(name);
    if (it != commands_.end()) command = &it->second;  // entries are never removed
  }
  if (!command) return Error{"unknown-command", "Unknown command \"" + name + "\"."};
  if (auto fault = schema::validate(command->arguments, args)) return Error{"invalid-argument", *fault};
  try {
    return command->handler(args);
  } catch (const std::exception& e) {
    log::error("command " + name + " failed: " + e.what());
  } catch (...) {
    log::error("command " + name + " failed");
  }
  return Error{"internal", "Something went wrong. Please try again."};
}

Json CommandRegistry::catalogue() const {
  std::lock_guard lock(mutex_);
  Json list = Json::array();
  for (const auto& [name, c] : commands_)
    list.push_back({{"name", name}, {"summary", c.summary}, {"arguments", c.arguments}, {"result", c.result}});
  return {{"commands", list}};
}

}  // namespace lomaru
