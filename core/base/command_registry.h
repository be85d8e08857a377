#pragma once
// The one catalogue of commands and events. Each command declares its name,
// argument record and result record once, where its module registers it;
// arguments are checked against the declaration before the handler runs, the
// handler gets the parsed record and the request's context, and the
// interface's typed client (commands and event payloads) is generated from the
// same catalogue.
//
// Results are checked against their declaration in debug builds and wherever
// LOMARU_CHECK_RESULTS is set (the test runs): a result that does not conform
// logs a "result-schema-violation" line and reaches the caller as an internal
// error, so a test notices.
//
// Safe to use from any thread; commands are added at start-up, before any
// request is served.
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <type_traits>

#include "core/base/event_hub.h"
#include "core/base/json.h"
#include "core/base/record.h"
#include "core/base/result.h"

namespace lomaru {

// Who asks and in which interface language: filled by the host for each request.
struct RequestContext {
  std::string uid;              // the signed-in account; empty when nobody is signed in
  std::string language = "en";  // the selected interface language
  bool signed_in() const { return !uid.empty(); }
};

using CommandHandler = std::function<Result<Json>(const Json& args, const RequestContext& context)>;

struct CommandDefinition {
  std::string name;
  std::string summary;
  Json arguments;  // schema of the argument record
  Json result;     // schema of the result
  CommandHandler handler;
};

// A command without arguments, or an answer without content ({}).
struct Empty {
  LOMARU_RECORD(Empty)
};

class CommandRegistry {
 public:
  CommandRegistry();

  // Registering a name twice is a programming error and aborts.
  void add(CommandDefinition definition);

  // Declares a command over records: `handler` is called as
  // handler(const Args&, const RequestContext&) or handler(const Args&), and
  // returns Result<R>. Args is a record; R is any value kind of record.h.
  template <class Args, class R, class Handler>
  void define(std::string name, std::string summary, Handler handler) {
    static_assert(Record<Args>, "a command's arguments are a record");
    add(CommandDefinition{
        std::move(name), std::move(summary), schema_for<Args>(), schema_for<R>(),
        [handler = std::move(handler)](const Json& json, const RequestContext& context) -> Result<Json> {
          auto args = decode<Args>(json);
          if (!args) return args.error();
          Result<R> result = [&]() -> Result<R> {
            if constexpr (std::is_invocable_v<const Handler&, const Args&, const RequestContext&>)
              return handler(args.value(), context);
            else
              return handler(args.value());
          }();
          if (!result) return result.error();
          return encode(result.value());
        }});
  }

  // Declares an event and its payload record for the catalogue.
  template <class Payload>
  void declare(const EventType<Payload>& event) {
    declare_event(event.name, event.summary, schema_for<Payload>());
  }
  void declare_event(const std::string& name, const std::string& summary, Json payload_schema);

  // Validates the arguments, runs the command, and maps anything that escapes
  // the handler to an "internal" error. Unknown names are "unknown-command".
  // Without a context, the context source's answer is used.
  Result<Json> invoke(const std::string& name, const Json& args) const;
  Result<Json> invoke(const std::string& name, const Json& args, const RequestContext& context) const;

  // Where requests take their context from (the signed-in account, the
  // selected language); set once at start-up.
  void set_context_source(std::function<RequestContext()> source);

  bool contains(const std::string& name) const;
  // The schema of a declared event's payload, or null.
  Json event_schema(const std::string& name) const;

  // Whether results are checked against their declarations.
  bool checks_results() const { return check_results_; }
  void set_check_results(bool check) { check_results_ = check; }

  // The catalogue as JSON: {"commands": [{name, summary, arguments, result}],
  // "events": [{name, summary, payload}]}, each sorted by name.
  Json catalogue() const;

 private:
  struct EventDefinition {
    std::string summary;
    Json payload;
  };

  mutable std::mutex mutex_;
  std::map<std::string, CommandDefinition> commands_;
  std::map<std::string, EventDefinition> events_;
  std::function<RequestContext()> context_source_;
  bool check_results_ = false;
};

}  // namespace lomaru
