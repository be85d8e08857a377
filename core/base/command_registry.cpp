#include "core/base/command_registry.h"

#include <cstdlib>
#include <exception>

#include "core/base/json_schema.h"
#include "core/base/log.h"

namespace lomaru {

namespace {
bool results_checked_by_default() {
#ifndef NDEBUG
  return true;
#else
  const char* flag = std::getenv("LOMARU_CHECK_RESULTS");
  return flag && *flag && std::string(flag) != "0";
#endif
}
}  // namespace

CommandRegistry::CommandRegistry() : check_results_(results_checked_by_default()) {}

void CommandRegistry::add(CommandDefinition definition) {
  std::lock_guard lock(mutex_);
  if (commands_.count(definition.name)) {
    log::error("command registered twice: " + definition.name);
    std::abort();
  }
  commands_.emplace(definition.name, std::move(definition));
}

void CommandRegistry::declare_event(const std::string& name, const std::string& summary, Json payload_schema) {
  std::lock_guard lock(mutex_);
  if (events_.count(name)) {
    log::error("event declared twice: " + name);
    std::abort();
  }
  events_.emplace(name, EventDefinition{summary, std::move(payload_schema)});
}

void CommandRegistry::set_context_source(std::function<RequestContext()> source) {
  std::lock_guard lock(mutex_);
  context_source_ = std::move(source);
}

bool CommandRegistry::contains(const std::string& name) const {
  std::lock_guard lock(mutex_);
  return commands_.count(name) > 0;
}

Json CommandRegistry::event_schema(const std::string& name) const {
  std::lock_guard lock(mutex_);
  auto it = events_.find(name);
  return it == events_.end() ? Json(nullptr) : it->second.payload;
}

Result<Json> CommandRegistry::invoke(const std::string& name, const Json& args) const {
  std::function<RequestContext()> source;
  {
    std::lock_guard lock(mutex_);
    source = context_source_;
  }
  return invoke(name, args, source ? source() : RequestContext{});
}

Result<Json> CommandRegistry::invoke(const std::string& name, const Json& args, const RequestContext& context) const {
  const CommandDefinition* command = nullptr;
  {
    std::lock_guard lock(mutex_);
    auto it = commands_.find(name);
    if (it != commands_.end()) command = &it->second;  // entries are never removed
  }
  if (!command) return Error{"unknown-command", "Unknown command \"" + name + "\"."};
  if (auto fault = schema::validate(command->arguments, args)) return Error{"invalid-argument", *fault};
  try {
    auto result = command->handler(args, context);
    if (result && check_results_) {
      if (auto fault = schema::validate(command->result, result.value())) {
        log::error("result-schema-violation: " + name + ": " + *fault);
        return Error{"internal", "The result of \"" + name + "\" does not match its declaration: " + *fault};
      }
    }
    return result;
  } catch (const std::exception& e) {
    log::error("command " + name + " failed: " + e.what());
  } catch (...) {
    log::error("command " + name + " failed");
  }
  return Error{"internal", "Something went wrong. Please try again."};
}

Json CommandRegistry::catalogue() const {
  std::lock_guard lock(mutex_);
  Json commands = Json::array();
  for (const auto& [name, c] : commands_)
    commands.push_back({{"name", name}, {"summary", c.summary}, {"arguments", c.arguments}, {"result", c.result}});
  Json events = Json::array();
  for (const auto& [name, e] : events_) events.push_back({{"name", name}, {"summary", e.summary}, {"payload", e.payload}});
  return {{"commands", commands}, {"events", events}};
}

}  // namespace lomaru
