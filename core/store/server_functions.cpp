#include "core/store/server_functions.h"

#include <condition_variable>
#include <memory>
#include <optional>

#include "core/base/log.h"

namespace lomaru::store {

namespace {
Result<Json> run_guarded(const ServerFunctions::Function& function, const Caller& caller, const std::string& name,
                         const Json& data) {
  try {
    return function(caller, data);
  } catch (const std::exception& e) {
    log::error("server function " + name + " failed: " + e.what());
  } catch (...) {
    log::error("server function " + name + " failed");
  }
  return Error{"internal", "The function \"" + name + "\" failed. Please try again."};
}
}  // namespace

Status ServerFunctions::define(const std::string& name, Function function) {
  if (name.empty() || !function) return Error{"invalid-argument", "A server function needs a name and a body."};
  std::lock_guard lock(mutex_);
  if (!functions_.emplace(name, std::move(function)).second)
    return Error{"already-exists", "A server function named \"" + name + "\" is already defined."};
  return ok_status();
}

bool ServerFunctions::has(const std::string& name) const {
  std::lock_guard lock(mutex_);
  return functions_.count(name) > 0;
}

Result<Json> ServerFunctions::call(const Caller& caller, const std::string& name, const Json& data,
                                   CallOptions options) const {
  Function function;
  {
    std::lock_guard lock(mutex_);
    auto it = functions_.find(name);
    if (it == functions_.end()) return Error{"not-found", "No server function is named \"" + name + "\"."};
    function = it->second;
  }
  if (options.timeout.count() <= 0) return run_guarded(function, caller, name, data);

  struct Shared {
    std::mutex mutex;
    std::condition_variable done;
    std::optional<Result<Json>> result;
  };
  auto shared = std::make_shared<Shared>();
  // On the task runner: a function that overruns its time-out finishes there
  // and its answer is dropped.
  tasks_.post([shared, function, caller, name, data] {
    auto result = run_guarded(function, caller, name, data);
    std::lock_guard lock(shared->mutex);
    shared->result.emplace(std::move(result));
    shared->done.notify_all();
  });
  std::unique_lock lock(shared->mutex);
  if (!shared->done.wait_for(lock, options.timeout, [&] { return shared->result.has_value(); }))
    return Error{"deadline-exceeded", "The function \"" + name + "\" did not answer in time."};
  return std::move(*shared->result);
}

}  // namespace lomaru::store
