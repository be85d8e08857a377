#pragma once
// The thirteen interface languages: what the program knows about each one,
// how the learner's choice is picked at start and how it is stored. The
// records are data shared with the interface (data/languages.json, embedded
// in the program).
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/json.h"
#include "core/base/record.h"
#include "core/base/result.h"

namespace lomaru::app {

inline constexpr std::string_view kDefaultLanguageCode = "en";

// Local settings keys of the language choice.
inline constexpr std::string_view kLanguageCodeKey = "lomaru-language-code";
inline constexpr std::string_view kLandingLanguageKey = "lomaru-landing-lang";
inline constexpr std::string_view kLegacyLanguagePreferenceKey = "lomaru-language-preference";  // read only

struct FontStylesheet {
  std::string id;
  std::string href;
  LOMARU_RECORD(FontStylesheet, field("id", &FontStylesheet::id), field("href", &FontStylesheet::href))
};

struct LanguageFeatures {
  bool chinese_phonetics = false;
  LOMARU_RECORD(LanguageFeatures, field("chinesePhonetics", &LanguageFeatures::chinese_phonetics))
};

struct ThaiDisplayLabels {
  std::string thai;
  std::string romanization;
  std::string zhuyin;
  std::string hanzi;
  LOMARU_RECORD(ThaiDisplayLabels, field("thai", &ThaiDisplayLabels::thai),
                field("romanization", &ThaiDisplayLabels::romanization), field("zhuyin", &ThaiDisplayLabels::zhuyin),
                field("hanzi", &ThaiDisplayLabels::hanzi))
};

struct ThaiTextDisplay {
  std::vector<std::string> modes;
  ThaiDisplayLabels labels;
  LOMARU_RECORD(ThaiTextDisplay, field("modes", &ThaiTextDisplay::modes).one_of({"thai", "romanization", "zhuyin", "hanzi"}),
                field("labels", &ThaiTextDisplay::labels))
};

struct LanguageRecord {
  std::string code;
  std::string name;         // English name, used in model prompts
  std::string native_name;  // shown in pickers
  std::string badge;        // compact pickers
  std::string intl_locale;  // number formatting and plural rules
  std::string document_language;
  std::string content_language_code;
  std::optional<std::string> body_class_name;
  std::optional<FontStylesheet> font_stylesheet;
  LanguageFeatures features;
  ThaiTextDisplay thai_text_display;
  std::optional<std::string> member_name;  // name used by content tables; none for ja-JP and ko-KR
  LOMARU_RECORD(LanguageRecord, field("code", &LanguageRecord::code), field("name", &LanguageRecord::name),
                field("nativeName", &LanguageRecord::native_name), field("badge", &LanguageRecord::badge),
                field("intlLocale", &LanguageRecord::intl_locale),
                field("documentLanguage", &LanguageRecord::document_language),
                field("contentLanguageCode", &LanguageRecord::content_language_code),
                field("bodyClassName", &LanguageRecord::body_class_name).or_null(),
                field("fontStylesheet", &LanguageRecord::font_stylesheet).or_null(),
                field("features", &LanguageRecord::features),
                field("thaiTextDisplay", &LanguageRecord::thai_text_display),
                field("memberName", &LanguageRecord::member_name).or_null())
};

struct LanguageSummary {
  std::string code;
  std::string name;
  std::string native_name;
  bool operator==(const LanguageSummary&) const = default;
  LOMARU_RECORD(LanguageSummary, field("code", &LanguageSummary::code), field("name", &LanguageSummary::name),
                field("nativeName", &LanguageSummary::native_name))
};

// The codes in registry order: the order of the language pickers.
const std::vector<std::string>& language_codes();
// The order in which content carrying one text per language is built.
const std::vector<std::string>& content_build_order();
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
  LOMARU_RECORD(LanguageChange, field("language", &LanguageChange::language),
                field("revision", &LanguageChange::revision).at_least(0))
};

class SettingsStore;
// The language choice kept in the local settings store.
std::unique_ptr<LanguageSettings> language_settings_in(SettingsStore& store);

// The selected interface language. Safe to use from any thread.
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
};

}  // namespace lomaru::app
