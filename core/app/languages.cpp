#include "core/app/languages.h"

#include <algorithm>

#include "core/app/settings_store.h"
#include "core/base/json_schema.h"

namespace lomaru::app {

namespace {

const std::vector<std::string_view> kLatinModes = {"thai", "romanization"};
const std::vector<std::string_view> kChineseModes = {"thai", "romanization", "zhuyin", "hanzi"};

constexpr FontStylesheet kInternationalLatinFonts{"lomaru-international-latin-fonts",
                                                  "/fonts-international-latin.css?v=2026-08-27"};

std::vector<LanguageRecord> build_records() {
  // clang-format off
  return {
      {"en", "English", "English", "EN", "en", "en", "en", "ENGLISH",
       std::nullopt, std::nullopt, false, kLatinModes,
       {"Thai script", "Romanization", "Zhuyin", "Hanzi"}},
      {"fr", "French", "Français", "FR", "fr", "fr", "fr", "FRENCH",
       std::nullopt, std::nullopt, false, kLatinModes,
       {"Écriture thaïe", "Romanisation", "Zhuyin", "Hanzi"}},
      {"pt-BR", "Brazilian Portuguese", "Português (Brasil)", "PT", "pt-BR", "pt-BR", "pt-BR", "PORTUGUESE",
       std::nullopt, std::nullopt, false, kLatinModes,
       {"Escrita tailandesa", "Romanização", "Zhuyin", "Hanzi"}},
      {"de-DE", "German", "Deutsch", "DE", "de-DE", "de-DE", "de-DE", "GERMAN",
       std::nullopt, std::nullopt, false, kLatinModes,
       {"Thailändische Schrift", "Umschrift", "Zhuyin", "Hanzi"}},
      {"id-ID", "Indonesian", "Bahasa Indonesia", "ID", "id-ID", "id-ID", "id-ID", "INDONESIAN",
       std::nullopt, std::nullopt, false, kLatinModes,
       {"Aksara Thai", "Romanisasi", "Zhuyin", "Hanzi"}},
      {"es-419", "Latin American Spanish", "Español (Latinoamérica)", "ES", "es-419", "es-419", "es-419", "SPANISH",
       std::nullopt, std::nullopt, false, kLatinModes,
       {"Escritura tailandesa", "Romanización", "Zhuyin", "Hanzi"}},
      {"it-IT", "Italian", "Italiano", "IT", "it-IT", "it-IT", "it-IT", "ITALIAN",
       std::nullopt, std::nullopt, false, kLatinModes,
       {"Scrittura thailandese", "Romanizzazione", "Zhuyin", "Hanzi"}},
      {"ja-JP", "Japanese", "日本語", "日", "ja-JP", "ja-JP", "ja-JP", "",
       "lang-ja-JP", FontStylesheet{"lomaru-jp-fonts", "/fonts-jp.css?v=2026-08-27"}, false, kLatinModes,
       {"タイ文字", "ローマ字", "注音", "漢字"}},
      {"ko-KR", "Korean", "한국어", "한", "ko-KR", "ko-KR", "ko-KR", "",
       "lang-ko-KR", FontStylesheet{"lomaru-kr-fonts", "/fonts-kr.css?v=2026-08-27"}, false, kLatinModes,
       {"태국 문자", "로마자 표기", "주음", "한자"}},
      {"zh-CN", "Mainland Mandarin", "简体中文（中国大陆）", "简", "zh-CN", "zh-Hans-CN", "zh-CN", "SIMPLIFIED_CHINESE",
       "lang-zh-CN", FontStylesheet{"lomaru-sc-fonts", "/fonts-sc.css?v=2026-08-27"}, false, kLatinModes,
       {"泰文", "罗马拼音", "注音", "汉字音译"}},
      {"ru-RU", "Russian", "Русский", "RU", "ru-RU", "ru-RU", "ru-RU", "RUSSIAN",
       "lang-ru-RU", kInternationalLatinFonts, false, kLatinModes,
       {"Тайское письмо", "Латиница", "Чжуинь", "Ханьцзы"}},
      {"vi-VN", "Vietnamese", "Tiếng Việt", "VI", "vi-VN", "vi-VN", "vi-VN", "VIETNAMESE",
       "lang-vi-VN", kInternationalLatinFonts, false, kLatinModes,
       {"Chữ Thái", "Phiên âm La-tinh", "Chú âm", "Chữ Hán"}},
      {"zh-TW", "Taiwanese Mandarin", "國語 (臺灣)", "ZH", "zh-TW", "zh-Hant-TW", "zh-TW", "MANDARIN",
       "lang-zh-TW", FontStylesheet{"lomaru-cjk-fonts", "/fonts-cjk.css?v=2026-07-23"}, true, kChineseModes,
       {"泰文", "羅馬拼音", "注音", "漢字音譯"}},
  };
  // clang-format on
}

const LanguageRecord* find_record(std::string_view code) {
  const auto& records = language_records();
  auto found = std::find_if(records.begin(), records.end(), [&](const auto& r) { return r.code == code; });
  return found == records.end() ? nullptr : &*found;
}

std::optional<std::string> valid_code(std::optional<std::string> value) {
  if (value && is_language_code(*value)) return value;
  return std::nullopt;
}

}  // namespace

const std::vector<LanguageRecord>& language_records() {
  static const std::vector<LanguageRecord> records = build_records();
  return records;
}

bool is_language_code(std::string_view value) {
  return std::find(kLanguageCodes.begin(), kLanguageCodes.end(), value) != kLanguageCodes.end();
}

const LanguageRecord& language_record(std::string_view code) {
  if (const auto* record = find_record(code)) return *record;
  return *find_record(kDefaultLanguageCode);
}

LanguageSummary language_summary(std::string_view code) {
  const auto& record = language_record(code);
  return {std::string(record.code), std::string(record.name), std::string(record.native_name)};
}

LanguageSummary content_language_summary(std::string_view code) {
  return language_summary(language_record(code).content_language_code);
}

bool language_feature(std::string_view code, std::string_view feature) {
  if (feature == "chinesePhonetics") return language_record(code).chinese_phonetics;
  return false;
}

Json to_json(const LanguageRecord& r) {
  Json modes = Json::array();
  for (auto mode : r.thai_display_modes) modes.push_back(std::string(mode));
  Json record = {
      {"code", r.code},
      {"name", r.name},
      {"nativeName", r.native_name},
      {"badge", r.badge},
      {"intlLocale", r.intl_locale},
      {"documentLanguage", r.document_language},
      {"contentLanguageCode", r.content_language_code},
      {"bodyClassName", r.body_class_name ? Json(*r.body_class_name) : Json(nullptr)},
      {"fontStylesheet",
       r.font_stylesheet ? Json{{"id", r.font_stylesheet->id}, {"href", r.font_stylesheet->href}} : Json(nullptr)},
      {"features", {{"chinesePhonetics", r.chinese_phonetics}}},
      {"thaiTextDisplay",
       {{"modes", modes},
        {"labels",
         {{"thai", r.thai_display_labels.thai},
          {"romanization", r.thai_display_labels.romanization},
          {"zhuyin", r.thai_display_labels.zhuyin},
          {"hanzi", r.thai_display_labels.hanzi}}}}},
      {"memberName", r.member_name.empty() ? Json(nullptr) : Json(r.member_name)},
  };
  return record;
}

Json to_json(const LanguageSummary& s) { return {{"code", s.code}, {"name", s.name}, {"nativeName", s.native_name}}; }

std::string choose_start_language(const SettingReader& read) {
  if (auto code = valid_code(read(kLanguageCodeKey))) return *code;
  if (auto code = valid_code(read(kLandingLanguageKey))) return *code;
  if (auto stored = read(kLegacyLanguagePreferenceKey)) {
    const Json record = Json::parse(*stored, nullptr, /*allow_exceptions=*/false);
    if (record.is_object() && record.contains("code") && record["code"].is_string()) {
      if (auto code = valid_code(record["code"].get<std::string>())) return *code;
    }
  }
  return std::string(kDefaultLanguageCode);
}

namespace {

class StoreLanguageSettings final : public LanguageSettings {
 public:
  explicit StoreLanguageSettings(SettingsStore& store) : store_(store) {}
  std::optional<std::string> read(std::string_view key) override { return store_.read_text(std::string(key)); }
  Status write(std::string_view key, const std::string& value) override {
    // The store falls back to the window store or memory; a write never fails.
    (void)store_.write_text(std::string(key), value);
    return ok_status();
  }

 private:
  SettingsStore& store_;
};

}  // namespace

std::unique_ptr<LanguageSettings> language_settings_in(SettingsStore& store) {
  return std::make_unique<StoreLanguageSettings>(store);
}

LanguageService::LanguageService(LanguageSettings& settings) : settings_(settings) {
  code_ = choose_start_language([this](std::string_view key) { return settings_.read(key); });
}

LanguageSummary LanguageService::selected() const { return current().language; }

LanguageChange LanguageService::current() const {
  std::lock_guard lock(mutex_);
  return {language_summary(code_), revision_};
}

Result<LanguageChange> LanguageService::set_selected(std::string_view code) {
  if (!is_language_code(code)) {
    return Error{"invalid-argument", "Unknown interface language \"" + std::string(code) + "\"."};
  }
  const std::string value(code);
  std::lock_guard order(change_order_);
  LanguageChange change;
  std::function<void(const LanguageChange&)> listener;
  {
    std::lock_guard lock(mutex_);
    code_ = value;
    change = {language_summary(value), ++revision_};
    listener = listener_;
  }
  // Both keys carry the choice; the second is what the landing page reads.
  auto written = settings_.write(kLanguageCodeKey, value);
  if (written) written = settings_.write(kLandingLanguageKey, value);
  // The selection holds for this run even when it could not be kept.
  if (listener) listener(change);
  if (!written) return written.error();
  return change;
}

void LanguageService::on_change(std::function<void(const LanguageChange&)> listener) {
  std::lock_guard lock(mutex_);
  listener_ = std::move(listener);
}

Json to_json(const LanguageChange& change) {
  return {{"language", to_json(change.language)}, {"revision", change.revision}};
}

void forward_language_changes(LanguageService& service, EventHub& events) {
  service.on_change([&events](const LanguageChange& change) { events.emit("language-changed", to_json(change)); });
}

namespace {

std::vector<std::string> code_list() { return {kLanguageCodes.begin(), kLanguageCodes.end()}; }

Json summary_schema() {
  return schema::named("LanguageSummary", schema::object({{"code", schema::enumeration(code_list())},
                                                           {"name", schema::string()},
                                                           {"nativeName", schema::string()}}));
}

Json change_schema() {
  return schema::named("LanguageChange",
                       schema::object({{"language", summary_schema()}, {"revision", schema::integer(0)}}));
}

Json record_schema() {
  const Json modes = schema::enumeration({"thai", "romanization", "zhuyin", "hanzi"});
  return schema::named(
      "LanguageRecord",
      schema::object({
          {"code", schema::enumeration(code_list())},
          {"name", schema::string()},
          {"nativeName", schema::string()},
          {"badge", schema::string()},
          {"intlLocale", schema::string()},
          {"documentLanguage", schema::string()},
          {"contentLanguageCode", schema::enumeration(code_list())},
          {"bodyClassName", schema::nullable(schema::string())},
          {"fontStylesheet", schema::nullable(schema::named("FontStylesheet", schema::object({{"id", schema::string()},
                                                                                              {"href", schema::string()}})))},
          {"features", schema::object({{"chinesePhonetics", schema::boolean()}})},
          {"thaiTextDisplay", schema::object({{"modes", schema::array(modes)},
                                              {"labels", schema::object({{"thai", schema::string()},
                                                                         {"romanization", schema::string()},
                                                                         {"zhuyin", schema::string()},
                                                                         {"hanzi", schema::string()}})}})},
          {"memberName", schema::nullable(schema::string())},
      }));
}

}  // namespace

void register_language_commands(CommandRegistry& registry, LanguageService& service) {
  registry.add({
      "languages.list",
      "Every interface language, in the order of the language pickers.",
      schema::object({}),
      schema::array(record_schema()),
      [](const Json&) -> Result<Json> {
        Json records = Json::array();
        for (const auto& record : language_records()) records.push_back(to_json(record));
        return records;
      },
  });
  registry.add({
      "languages.selected",
      "The selected interface language and the language whose content it uses.",
      schema::object({}),
      schema::named("SelectedLanguage", schema::object({{"language", summary_schema()},
                                                        {"contentLanguage", summary_schema()},
                                                        {"revision", schema::integer(0)}})),
      [&service](const Json&) -> Result<Json> {
        const auto current = service.current();
        Json result = to_json(current);
        result["contentLanguage"] = to_json(content_language_summary(current.language.code));
        return result;
      },
  });
  registry.add({
      "languages.setSelected",
      "Selects the interface language and keeps the choice for the next start.",
      schema::object({{"code", schema::enumeration(code_list())}}),
      change_schema(),
      [&service](const Json& args) -> Result<Json> {
        auto selected = service.set_selected(args["code"].get<std::string>());
        if (!selected) return selected.error();
        return to_json(selected.value());
      },
  });
}

}  // namespace lomaru::app
