#pragma once
// The thirteen interface languages: what the program knows about each one,
// how the learner's choice is picked at start and how it is stored.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/command_registry.h"
#include "core/base/event_hub.h"
#include "core/base/json.h"
#include "core/base/result.h"

namespace lomaru::app {

inline constexpr std::string_view kDefaultLanguageCode = "en";

// Registry order: the order of the language pickers.
inline constexpr std::array<std::string_view, 13> kLanguageCodes = {
    "en", "fr", "pt-BR", "de-DE", "id-ID", "es-419", "it-IT",
    "ja-JP", "ko-KR", "zh-CN", "ru-RU", "vi-VN", "zh-TW"};

// The order in which content carrying one text per language is built.
inline constexpr std::array<std::string_view, 13> kContentBuildOrder = {
    "en", "fr", "pt-BR", "de-DE", "id-ID", "es-419", "it-IT",
    "ja-JP", "ko-KR", "ru-RU", "vi-VN", "zh-CN", "zh-TW"};

// Local settings keys of the language choice.
inline constexpr std::string_view kLanguageCodeKey = "lomaru-language-code";
inline constexpr std::string_view kLandingLanguageKey = "lomaru-landing-lang";
inline constexpr std::string_view kLegacyLanguagePreferenceKey = "lomaru-language-preference";  // read only

struct FontStylesheet {
  std::string_view id;
  std::string_view href;
};

struct ThaiDisplayLabels {
  std::string_view thai;
  std::string_view romanization;
  std::string_view zhuyin;
  std::string_view hanzi;
};

struct LanguageRecord {
  std::string_view code;
  std::string_view name;         // English name, used in model prompts
  std::string_view native_name;  // shown in pickers
  std::string_view badge;        // compact pickers
  std::string_view intl_locale;  // number formatting and plural rules
  std::string_view document_language;
  std::string_view content_language_code;
  std::string_view member_name;  // name used by content tables; empty for ja-JP and ko-KR
  std::optional<std::string_view> body_class_name;
  std::optional<FontStylesheet> font_stylesheet;
  bool chinese_phonetics = false;
  std::vector<std::string_view> thai_display_modes;
  ThaiDisplayLabels thai_display_labels;
};

struct LanguageSummary {
  std::string code;
  std::string name;
  std::string native_name;
  bool operator==(const LanguageSummary&) const = default;
};

bool is_language_code(std::string_view value);
// Any value that is not one of the thirteen codes gives the "en" record.
const LanguageRecord& language_record(std::string_view code);
// Every record, in registry order.
const std::vector<LanguageRecord>& language_records();
LanguageSummary language_summary(std::string_view code);
// The language whose content (curriculum, dictionary) is used for `code`.
LanguageSummary content_language_summary(std::string_view code);
// Known features: "chinesePhonetics". Unknown features are false.
bool language_feature(std::string_view code, std::string_view feature);

Json to_json(const LanguageRecord& record);
Json to_json(const LanguageSummary& summary);

// Reads one local setting; nothing when the key is not set.
using SettingReader = std::function<std::optional<std::string>(std::string_view key)>;

// The language at start: "lomaru-language-code", then "lomaru-landing-lang",
// then the older "lomaru-language-preference" JSON record's `code`, then "en".
// Values that are not one of the thirteen codes are skipped.
std::string choose_start_language(const SettingReader& read);

// Where the language choice is kept across starts (the local settings store).
class LanguageSettings {
 public:
  virtual ~LanguageSettings() = default;
  virtual std::optional<std::string> read(std::string_view key) = 0;
  virtual Status write(std::string_view key, const std::string& value) = 0;
};

// A selection and its place in the order of changes (0 at start), so that a
// page can tell its own echoes and older news from newer changes.
struct LanguageChange {
  LanguageSummary language;
  uint64_t revision = 0;
};

Json to_json(const LanguageChange& change);

class SettingsStore;
// The language choice kept in the local settings store.
std::unique_ptr<LanguageSettings> language_settings_in(SettingsStore& store);

// The selected interface language. Safe to call from any thread.
class LanguageService {
 public:
  explicit LanguageService(LanguageSettings& settings);

  LanguageSummary selected() const;
  LanguageChange current() const;
  // Writes the code to both "lomaru-language-code" and "lomaru-landing-lang",
  // then tells the change listener. An unknown code is refused and changes nothing.
  Result<LanguageChange> set_selected(std::string_view code);

  // Called after every change, in the order of the changes.
  void on_change(std::function<void(const LanguageChange&)> listener);

 private:
  LanguageSettings& settings_;
  mutable std::mutex mutex_;  // guards code_, revision_ and listener_
  std::string code_;
  uint64_t revision_ = 0;
  std::function<void(const LanguageChange&)> listener_;
  std::mutex change_order_;  // keeps writes and notifications in the order of the changes
};

// languages.list, languages.selected, languages.setSelected.
void register_language_commands(CommandRegistry& registry, LanguageService& service);
// Sends every change to the pages as the event "language-changed" ({language, revision}).
void forward_language_changes(LanguageService& service, EventHub& events);

}  // namespace lomaru::app
