#pragma once
// Server functions: named functions that take JSON data and return JSON, as
// the platform's callables ("deleteUserAccount", "generateSpeechAudio", ...),
// run in this process. Each call carries its caller and has a time-out.
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "core/store/access_rules.h"
#include "core/base/json.h"
#include "core/base/result.h"
#include "core/base/task_runner.h"

namespace lomaru::store {

// Safe to use from any thread.
class ServerFunctions {
 public:
  // Calls with a time-out run on `tasks`.
  explicit ServerFunctions(TaskRunner& tasks) : tasks_(tasks) {}

  using Function = std::function<Result<Json>(const Caller& caller, const Json& data)>;

  struct CallOptions {
    // 0: run on the calling thread without a time-out.
    std::chrono::milliseconds timeout{70000};
  };

  // Defining a name twice is refused ("already-exists").
  Status define(const std::string& name, Function function);
  bool has(const std::string& name) const;

  // Runs the function. An unknown name is "not-found"; a function that does
  // not answer within the time-out is "deadline-exceeded" (it finishes in the
  // background and its answer is dropped); anything it throws is "internal".
  Result<Json> call(const Caller& caller, const std::string& name, const Json& data, CallOptions options) const;
  Result<Json> call(const Caller& caller, const std::string& name, const Json& data) const {
    return call(caller, name, data, CallOptions{});
  }

 private:
  TaskRunner& tasks_;
  mutable std::mutex mutex_;
  std::map<std::string, Function> functions_;
};

}  // namespace lomaru::store
