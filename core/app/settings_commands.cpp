#include "core/app/settings_commands.h"

#include "core/app/developer_settings.h"
#include "core/app/settings_keys.h"
#include "core/base/json_schema.h"

namespace lomaru::app {

namespace {
constexpr size_t kMaxKeyLength = 512;
constexpr size_t kMaxValueLength = 4u << 20;

Json key_schema() { return schema::string(kMaxKeyLength); }
Json scope_schema() { return schema::enumeration({"local", "window"}); }

Json write_schema() {
  return schema::named("SettingsWrite", schema::object({{"persisted", schema::boolean()}}));
}

SettingsScope scope_of(const Json& args) {
  return args.contains("scope") && args["scope"] == "window" ? SettingsScope::Window : SettingsScope::Local;
}

// The key, or an error for keys the page may not use.
Result<std::string> key_of(const Json& args, bool writing) {
  std::string key = args["key"].get<std::string>();
  if (key.empty()) return Error{"invalid-argument", "\"key\" must not be empty."};
  if (writing && key == settings_keys::kDeveloperEmails)
    return Error{"permission-denied", "This setting can only be changed by the program."};
  return key;
}

Json write_json(SettingsWrite write) { return {{"persisted", write.persisted}}; }

Json optional_text(const std::optional<std::string>& value) { return value ? Json(*value) : Json(nullptr); }
}  // namespace

void register_settings_commands(CommandRegistry& registry, SettingsStore& store) {
  registry.add({
      "settings.snapshot",
      "Every setting at once, for the page's mirror: the merged view, the window store and whether settings persist.",
      schema::object({}),
      schema::named("SettingsSnapshot", schema::object({{"local", schema::map(schema::string())},
                                                        {"window", schema::map(schema::string())},
                                                        {"persistent", schema::boolean()}})),
      [&store](const Json&) -> Result<Json> {
        auto snapshot = store.snapshot();
        return Json{{"local", snapshot.local}, {"window", snapshot.window}, {"persistent", snapshot.persistent}};
      },
  });

  registry.add({
      "settings.readText",
      "Reads one setting's text; null when there is none.",
      schema::object({{"key", key_schema()}, schema::optional("scope", scope_schema())}),
      schema::nullable(schema::string()),
      [&store](const Json& args) -> Result<Json> {
        auto key = key_of(args, false);
        if (!key) return key.error();
        return optional_text(scope_of(args) == SettingsScope::Window ? store.read_window_text(key.value())
                                                                     : store.read_text(key.value()));
      },
  });

  registry.add({
      "settings.writeText",
      "Writes one setting; reports whether it will outlive the page (persistent or window store).",
      schema::object({{"key", key_schema()},
                      {"value", schema::string(kMaxValueLength)},
                      schema::optional("scope", scope_schema())}),
      write_schema(),
      [&store](const Json& args) -> Result<Json> {
        auto key = key_of(args, true);
        if (!key) return key.error();
        const std::string value = args["value"].get<std::string>();
        if (scope_of(args) == SettingsScope::Window)
          return write_json({store.write_window_text(key.value(), value)});
        return write_json(store.write_text(key.value(), value));
      },
  });

  registry.add({
      "settings.remove",
      "Removes one setting from every store.",
      schema::object({{"key", key_schema()}, schema::optional("scope", scope_schema())}),
      schema::null(),
      [&store](const Json& args) -> Result<Json> {
        auto key = key_of(args, true);
        if (!key) return key.error();
        if (scope_of(args) == SettingsScope::Window)
          store.remove_window_text(key.value());
        else
          store.remove(key.value());
        return Json(nullptr);
      },
  });

  registry.add({
      "settings.readRecord",
      "Reads a setting holding JSON; null when missing or unreadable.",
      schema::object({{"key", key_schema()}}),
      schema::any(),
      [&store](const Json& args) -> Result<Json> {
        auto key = key_of(args, false);
        if (!key) return key.error();
        auto record = store.read_record(key.value());
        return record ? *record : Json(nullptr);
      },
  });

  registry.add({
      "settings.writeRecord",
      "Writes a JSON value as a setting's text.",
      schema::object({{"key", key_schema()}, {"value", schema::any()}}),
      write_schema(),
      [&store](const Json& args) -> Result<Json> {
        auto key = key_of(args, true);
        if (!key) return key.error();
        return write_json(store.write_record(key.value(), args["value"]));
      },
  });

  registry.add({
      "settings.readFlag",
      "True when the setting is \"true\".",
      schema::object({{"key", key_schema()}}),
      schema::boolean(),
      [&store](const Json& args) -> Result<Json> {
        auto key = key_of(args, false);
        if (!key) return key.error();
        return Json(store.read_flag(key.value()));
      },
  });

  registry.add({
      "settings.setFlag",
      "Sets a flag (the text \"true\").",
      schema::object({{"key", key_schema()}}),
      write_schema(),
      [&store](const Json& args) -> Result<Json> {
        auto key = key_of(args, true);
        if (!key) return key.error();
        return write_json(store.set_flag(key.value()));
      },
  });

  registry.add({
      "settings.clearFlag",
      "Clears a flag.",
      schema::object({{"key", key_schema()}}),
      schema::null(),
      [&store](const Json& args) -> Result<Json> {
        auto key = key_of(args, true);
        if (!key) return key.error();
        store.clear_flag(key.value());
        return Json(nullptr);
      },
  });

  registry.add({
      "settings.isDeveloperAccount",
      "Whether an account with this e-mail address gets the developer tools.",
      schema::object({{"email", schema::string(320)}}),
      schema::boolean(),
      [&store](const Json& args) -> Result<Json> {
        return Json(is_developer_email(store, args["email"].get<std::string>()));
      },
  });
}

void forward_settings_changes(SettingsStore& store, EventHub& events) {
  store.on_change([&events](const SettingsChange& change) {
    events.emit("settings-changed", {{"key", change.key},
                                     {"value", optional_text(change.value)},
                                     {"scope", change.scope == SettingsScope::Window ? "window" : "local"}});
  });
}

}  // namespace lomaru::app
