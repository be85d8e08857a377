#include "core/app/frame_module.h"

#include "core/app/developer_settings.h"
#include "core/app/settings_keys.h"

namespace lomaru::app {

namespace {

constexpr size_t kMaxKeyLength = 512;
constexpr size_t kMaxValueLength = 4u << 20;

struct KeyArgs {
  std::string key;
  LOMARU_RECORD(SettingsKeyArgs, field("key", &KeyArgs::key).max_length(kMaxKeyLength))
};

struct ScopedKeyArgs {
  std::string key;
  std::optional<std::string> scope;
  LOMARU_RECORD(SettingsScopedKeyArgs, field("key", &ScopedKeyArgs::key).max_length(kMaxKeyLength),
                field("scope", &ScopedKeyArgs::scope).one_of({"local", "window"}))
};

struct WriteTextArgs {
  std::string key;
  std::string value;
  std::optional<std::string> scope;
  LOMARU_RECORD(SettingsWriteTextArgs, field("key", &WriteTextArgs::key).max_length(kMaxKeyLength),
                field("value", &WriteTextArgs::value).max_length(kMaxValueLength),
                field("scope", &WriteTextArgs::scope).one_of({"local", "window"}))
};

struct WriteRecordArgs {
  std::string key;
  Json value;
  LOMARU_RECORD(SettingsWriteRecordArgs, field("key", &WriteRecordArgs::key).max_length(kMaxKeyLength),
                field("value", &WriteRecordArgs::value))
};

struct Written {
  bool persisted = false;
  LOMARU_RECORD(SettingsWrite, field("persisted", &Written::persisted))
};

struct Snapshot {
  std::map<std::string, std::string> local;
  std::map<std::string, std::string> window;
  bool persistent = false;
  LOMARU_RECORD(SettingsSnapshot, field("local", &Snapshot::local), field("window", &Snapshot::window),
                field("persistent", &Snapshot::persistent))
};

struct EmailArgs {
  std::string email;
  LOMARU_RECORD(DeveloperAccountArgs, field("email", &EmailArgs::email).max_length(320))
};

struct SelectedLanguage {
  LanguageSummary language;
  LanguageSummary content_language;
  uint64_t revision = 0;
  LOMARU_RECORD(SelectedLanguage, field("language", &SelectedLanguage::language),
                field("contentLanguage", &SelectedLanguage::content_language),
                field("revision", &SelectedLanguage::revision).at_least(0))
};

struct LanguageCodeArgs {
  std::string code;
  LOMARU_RECORD(LanguageCodeArgs, field("code", &LanguageCodeArgs::code).one_of(language_codes()))
};

bool window_scope(const std::optional<std::string>& scope) { return scope == "window"; }

// The key, or an error for keys the page may not use.
Result<std::string> checked_key(const std::string& key, bool writing) {
  if (key.empty()) return Error{"invalid-argument", "\"key\" must not be empty."};
  if (writing && key == settings_keys::kDeveloperEmails)
    return Error{"permission-denied", "This setting can only be changed by the program."};
  return key;
}

}  // namespace

FrameModule::FrameModule(SettingsStore& settings, LanguageService& languages, EventHub& events)
    : settings_(settings), languages_(languages) {
  settings_.on_change([&events](const SettingsChange& change) {
    events.emit(kSettingsChangedEvent,
                SettingsChanged{change.key, change.value, change.scope == SettingsScope::Window ? "window" : "local"});
  });
  languages_.on_change([&events](const LanguageChange& change) { events.emit(kLanguageChangedEvent, change); });
}

void FrameModule::register_commands(CommandRegistry& commands) {
  commands.declare(kSettingsChangedEvent);
  commands.declare(kLanguageChangedEvent);
  SettingsStore& store = settings_;

  commands.define<Empty, Snapshot>(
      "settings.snapshot",
      "Every setting at once, for the page's mirror: the merged view, the window store and whether settings persist.",
      [&store](const Empty&) -> Result<Snapshot> {
        auto snapshot = store.snapshot();
        return Snapshot{std::move(snapshot.local), std::move(snapshot.window), snapshot.persistent};
      });

  commands.define<ScopedKeyArgs, std::optional<std::string>>(
      "settings.readText", "Reads one setting's text; null when there is none.",
      [&store](const ScopedKeyArgs& args) -> Result<std::optional<std::string>> {
        LOMARU_TRY_ASSIGN(const std::string key, checked_key(args.key, false));
        return window_scope(args.scope) ? store.read_window_text(key) : store.read_text(key);
      });

  commands.define<WriteTextArgs, Written>(
      "settings.writeText", "Writes one setting; reports whether it will outlive the page (persistent or window store).",
      [&store](const WriteTextArgs& args) -> Result<Written> {
        LOMARU_TRY_ASSIGN(const std::string key, checked_key(args.key, true));
        if (window_scope(args.scope)) return Written{store.write_window_text(key, args.value)};
        return Written{store.write_text(key, args.value).persisted};
      });

  commands.define<ScopedKeyArgs, std::nullptr_t>(
      "settings.remove", "Removes one setting from every store.",
      [&store](const ScopedKeyArgs& args) -> Result<std::nullptr_t> {
        LOMARU_TRY_ASSIGN(const std::string key, checked_key(args.key, true));
        if (window_scope(args.scope)) store.remove_window_text(key);
        else store.remove(key);
        return nullptr;
      });

  commands.define<KeyArgs, Json>("settings.readRecord", "Reads a setting holding JSON; null when missing or unreadable.",
                                 [&store](const KeyArgs& args) -> Result<Json> {
                                   LOMARU_TRY_ASSIGN(const std::string key, checked_key(args.key, false));
                                   auto record = store.read_record(key);
                                   return record ? *record : Json(nullptr);
                                 });

  commands.define<WriteRecordArgs, Written>("settings.writeRecord", "Writes a JSON value as a setting's text.",
                                            [&store](const WriteRecordArgs& args) -> Result<Written> {
                                              LOMARU_TRY_ASSIGN(const std::string key, checked_key(args.key, true));
                                              return Written{store.write_record(key, args.value).persisted};
                                            });

  commands.define<KeyArgs, bool>("settings.readFlag", "True when the setting is \"true\".",
                                 [&store](const KeyArgs& args) -> Result<bool> {
                                   LOMARU_TRY_ASSIGN(const std::string key, checked_key(args.key, false));
                                   return store.read_flag(key);
                                 });

  commands.define<KeyArgs, Written>("settings.setFlag", "Sets a flag (the text \"true\").",
                                    [&store](const KeyArgs& args) -> Result<Written> {
                                      LOMARU_TRY_ASSIGN(const std::string key, checked_key(args.key, true));
                                      return Written{store.set_flag(key).persisted};
                                    });

  commands.define<KeyArgs, std::nullptr_t>("settings.clearFlag", "Clears a flag.",
                                           [&store](const KeyArgs& args) -> Result<std::nullptr_t> {
                                             LOMARU_TRY_ASSIGN(const std::string key, checked_key(args.key, true));
                                             store.clear_flag(key);
                                             return nullptr;
                                           });

  commands.define<EmailArgs, bool>("settings.isDeveloperAccount",
                                   "Whether an account with this e-mail address gets the developer tools.",
                                   [&store](const EmailArgs& args) -> Result<bool> {
                                     return is_developer_email(store, args.email);
                                   });

  LanguageService& languages = languages_;
  commands.define<Empty, std::vector<LanguageRecord>>(
      "languages.list", "Every interface language, in the order of the language pickers.",
      [](const Empty&) -> Result<std::vector<LanguageRecord>> { return language_records(); });

  commands.define<Empty, SelectedLanguage>(
      "languages.selected", "The selected interface language and the language whose content it uses.",
      [&languages](const Empty&) -> Result<SelectedLanguage> {
        const auto current = languages.current();
        return SelectedLanguage{current.language, content_language_summary(current.language.code), current.revision};
      });

  commands.define<LanguageCodeArgs, LanguageChange>(
      "languages.setSelected", "Selects the interface language and keeps the choice for the next start.",
      [&languages](const LanguageCodeArgs& args) { return languages.set_selected(args.code); });
}

}  // namespace lomaru::app
