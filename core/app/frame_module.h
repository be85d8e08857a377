#pragma once
// The frame's module: the page's access to the local settings store
// (settings.*), the interface languages (languages.*) and the developer
// check, with the events that keep the page's mirrors current
// ("settings-changed", "language-changed").
//
// Safe to use from any thread.
#include <optional>
#include <string>

#include "core/app/languages.h"
#include "core/app/settings_store.h"
#include "core/base/event_hub.h"
#include "core/store/module.h"

namespace lomaru::app {

struct SettingsChanged {
  std::string key;
  std::optional<std::string> value;
  std::string scope;  // "local" (the merged view) or "window"
  LOMARU_RECORD(SettingsChanged, field("key", &SettingsChanged::key), field("value", &SettingsChanged::value).or_null(),
                field("scope", &SettingsChanged::scope).one_of({"local", "window"}))
};

inline constexpr EventType<SettingsChanged> kSettingsChangedEvent{
    "settings-changed", "A setting changed, made by the core or by another page."};
inline constexpr EventType<LanguageChange> kLanguageChangedEvent{"language-changed",
                                                                 "The interface language was changed."};

class FrameModule final : public store::Module {
 public:
  // Forwards the settings' and the languages' changes to `events`.
  FrameModule(SettingsStore& settings, LanguageService& languages, EventHub& events);

  std::string_view name() const override { return "app"; }
  void register_commands(CommandRegistry& commands) override;

 private:
  SettingsStore& settings_;
  LanguageService& languages_;
};

}  // namespace lomaru::app
