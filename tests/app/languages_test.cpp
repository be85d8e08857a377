#include "core/app/languages.h"

#include "core/app/frame_module.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "core/app/settings_store.h"

namespace lomaru::app {
namespace {

class MemorySettings : public LanguageSettings {
 public:
  std::map<std::string, std::string, std::less<>> values;
  bool fail_writes = false;

  std::optional<std::string> read(std::string_view key) override {
    auto found = values.find(key);
    if (found == values.end()) return std::nullopt;
    return found->second;
  }
  Status write(std::string_view key, const std::string& value) override {
    if (fail_writes) return Error{"unavailable", "The settings store is unavailable."};
    values[std::string(key)] = value;
    return ok_status();
  }
};

TEST(LanguageRegistry, HoldsThirteenLanguagesInBothOrders) {
  const auto& records = language_records();
  ASSERT_EQ(records.size(), 13u);
  for (size_t i = 0; i < records.size(); ++i) EXPECT_EQ(records[i].code, language_codes()[i]);
  std::set<std::string> registry(language_codes().begin(), language_codes().end());
  std::set<std::string> build(content_build_order().begin(), content_build_order().end());
  EXPECT_EQ(registry, build);
  EXPECT_EQ(content_build_order()[9], "ru-RU");
  EXPECT_EQ(language_codes()[9], "zh-CN");
  for (const auto& record : records) {
    EXPECT_EQ(record.content_language_code, record.code);
    EXPECT_EQ(record.body_class_name.has_value(), record.font_stylesheet.has_value()) << record.code;
    EXPECT_FALSE(record.thai_text_display.labels.thai.empty()) << record.code;
    EXPECT_FALSE(record.thai_text_display.labels.hanzi.empty()) << record.code;
    EXPECT_EQ(record.features.chinese_phonetics, record.code == "zh-TW");
    EXPECT_EQ(record.thai_text_display.modes.size(), record.code == "zh-TW" ? 4u : 2u);
  }
}

TEST(LanguageRegistry, RecordsCarryTheirScriptSettings) {
  struct Row {
    std::string_view code, native_name, badge, document_language, body_class, stylesheet_id, stylesheet_href;
  };
  const Row rows[] = {
      {"en", "English", "EN", "en", "", "", ""},
      {"es-419", "Español (Latinoamérica)", "ES", "es-419", "", "", ""},
      {"ja-JP", "日本語", "日", "ja-JP", "lang-ja-JP", "lomaru-jp-fonts", "/fonts-jp.css?v=2026-08-27"},
      {"zh-CN", "简体中文（中国大陆）", "简", "zh-Hans-CN", "lang-zh-CN", "lomaru-sc-fonts", "/fonts-sc.css?v=2026-08-27"},
      {"vi-VN", "Tiếng Việt", "VI", "vi-VN", "lang-vi-VN", "lomaru-international-latin-fonts",
       "/fonts-international-latin.css?v=2026-08-27"},
      {"zh-TW", "國語 (臺灣)", "ZH", "zh-Hant-TW", "lang-zh-TW", "lomaru-cjk-fonts", "/fonts-cjk.css?v=2026-07-23"},
  };
  for (const auto& row : rows) {
    const auto& record = language_record(row.code);
    EXPECT_EQ(record.native_name, row.native_name);
    EXPECT_EQ(record.badge, row.badge);
    EXPECT_EQ(record.document_language, row.document_language);
    EXPECT_EQ(record.body_class_name.value_or(""), row.body_class);
    EXPECT_EQ(record.font_stylesheet ? record.font_stylesheet->id : "", row.stylesheet_id);
    EXPECT_EQ(record.font_stylesheet ? record.font_stylesheet->href : "", row.stylesheet_href);
  }
  EXPECT_EQ(language_record("zh-TW").thai_text_display.labels.hanzi, "漢字音譯");
  EXPECT_EQ(language_record("en").thai_text_display.labels.thai, "Thai script");
}

TEST(LanguageRegistry, UnknownCodesFallBackToEnglish) {
  for (std::string_view value : {"xx", "", "EN", "de", "zh"}) {
    EXPECT_FALSE(is_language_code(value)) << value;
    EXPECT_EQ(language_record(value).code, "en") << value;
  }
  EXPECT_TRUE(is_language_code("pt-BR"));
  EXPECT_EQ(language_summary("ru-RU"), (LanguageSummary{"ru-RU", "Russian", "Русский"}));
  EXPECT_EQ(content_language_summary("zh-TW"), (LanguageSummary{"zh-TW", "Taiwanese Mandarin", "國語 (臺灣)"}));
  EXPECT_EQ(content_language_summary("nope"), (LanguageSummary{"en", "English", "English"}));
  EXPECT_TRUE(language_feature("zh-TW", "chinesePhonetics"));
  EXPECT_FALSE(language_feature("zh-CN", "chinesePhonetics"));
  EXPECT_FALSE(language_feature("zh-TW", "somethingElse"));
}

// The registry is data shared with the interface: the records the core reads
// from it must give back the file's records whole, so no field is lost.
TEST(LanguageRegistry, RecordsGiveBackTheSharedDataWhole) {
  const auto file = std::filesystem::path(__FILE__).parent_path() / "../../data/languages.json";
  std::ifstream in(file);
  ASSERT_TRUE(in) << file;
  const Json shared = Json::parse(in)["languages"];
  ASSERT_EQ(shared.size(), language_records().size());
  for (size_t i = 0; i < shared.size(); ++i) EXPECT_EQ(encode(language_records()[i]), shared[i]) << shared[i]["code"];
  EXPECT_EQ(encode(language_record("ko-KR"))["fontStylesheet"]["id"], "lomaru-kr-fonts");
  EXPECT_TRUE(encode(language_record("fr"))["fontStylesheet"].is_null());
}

TEST(StartLanguage, TakesTheFirstValidStoredChoice) {
  struct Case {
    const char* label;
    std::map<std::string, std::string, std::less<>> stored;
    std::string expected;
  };
  const Case cases[] = {
      {"nothing stored", {}, "en"},
      {"current key", {{"lomaru-language-code", "ja-JP"}, {"lomaru-landing-lang", "fr"}}, "ja-JP"},
      {"invalid current key falls to landing", {{"lomaru-language-code", "xx"}, {"lomaru-landing-lang", "fr"}}, "fr"},
      {"older record only", {{"lomaru-language-preference", R"({"code":"de-DE","name":"German"})"}}, "de-DE"},
      {"older record with unknown code", {{"lomaru-language-preference", R"({"code":"de"})"}}, "en"},
      {"older record not JSON", {{"lomaru-language-preference", "de-DE"}}, "en"},
      {"older record not an object", {{"lomaru-language-preference", R"(["de-DE"])"}}, "en"},
      {"landing beats older record",
       {{"lomaru-landing-lang", "vi-VN"}, {"lomaru-language-preference", R"({"code":"de-DE"})"}},
       "vi-VN"},
  };
  for (const auto& c : cases) {
    auto read = [&](std::string_view key) -> std::optional<std::string> {
      auto found = c.stored.find(key);
      if (found == c.stored.end()) return std::nullopt;
      return found->second;
    };
    EXPECT_EQ(choose_start_language(read), c.expected) << c.label;
  }
}

TEST(LanguageService, ChangingTheLanguageWritesBothKeys) {
  MemorySettings settings;
  settings.values["lomaru-language-preference"] = R"({"code":"de-DE"})";
  LanguageService service(settings);
  EXPECT_EQ(service.selected().code, "de-DE");

  auto changed = service.set_selected("ko-KR");
  ASSERT_TRUE(changed);
  EXPECT_EQ(changed.value().language.native_name, "한국어");
  EXPECT_EQ(service.selected().code, "ko-KR");
  EXPECT_EQ(settings.values["lomaru-language-code"], "ko-KR");
  EXPECT_EQ(settings.values["lomaru-landing-lang"], "ko-KR");
  EXPECT_EQ(settings.values["lomaru-language-preference"], R"({"code":"de-DE"})");

  // A new service over the same settings starts in the stored choice.
  LanguageService restarted(settings);
  EXPECT_EQ(restarted.selected().code, "ko-KR");
}

TEST(LanguageService, RefusesUnknownCodesAndReportsWriteFailures) {
  MemorySettings settings;
  LanguageService service(settings);
  auto refused = service.set_selected("klingon");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "invalid-argument");
  EXPECT_EQ(service.selected().code, "en");
  EXPECT_TRUE(settings.values.empty());

  settings.fail_writes = true;
  auto failed = service.set_selected("fr");
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().code, "unavailable");
  // The interface already shows French; the choice applies for this run.
  EXPECT_EQ(service.selected().code, "fr");
}

}  // namespace
}  // namespace lomaru::app

namespace lomaru::app {
namespace {

TEST(LanguageCommands, ListSelectAndRefuseUnknownCodes) {
  MemorySettings settings;
  settings.values["lomaru-landing-lang"] = "fr";
  LanguageService service(settings);
  SettingsStore store(std::make_unique<MemorySettingsBackend>(), std::make_unique<MemorySettingsBackend>());
  EventHub events;
  CommandRegistry registry;
  FrameModule(store, service, events).register_commands(registry);

  auto list = registry.invoke("languages.list", Json::object());
  ASSERT_TRUE(list);
  ASSERT_EQ(list.value().size(), 13u);
  EXPECT_EQ(list.value()[9]["code"], "zh-CN");
  EXPECT_EQ(list.value()[12]["thaiTextDisplay"]["labels"]["zhuyin"], "注音");

  auto selected = registry.invoke("languages.selected", Json::object());
  ASSERT_TRUE(selected);
  EXPECT_EQ(selected.value()["language"], Json({{"code", "fr"}, {"name", "French"}, {"nativeName", "Français"}}));
  EXPECT_EQ(selected.value()["contentLanguage"]["code"], "fr");

  auto changed = registry.invoke("languages.setSelected", {{"code", "zh-TW"}});
  ASSERT_TRUE(changed);
  EXPECT_EQ(changed.value()["language"]["nativeName"], "國語 (臺灣)");
  EXPECT_EQ(changed.value()["revision"], 1);
  EXPECT_EQ(settings.values["lomaru-language-code"], "zh-TW");

  auto refused = registry.invoke("languages.setSelected", {{"code", "xx"}});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "invalid-argument");
  EXPECT_EQ(service.selected().code, "zh-TW");
}

TEST(LanguageCommands, ChangesReachThePagesInOrderWithRisingRevisions) {
  MemorySettings settings;
  LanguageService service(settings);
  SettingsStore store(std::make_unique<MemorySettingsBackend>(), std::make_unique<MemorySettingsBackend>());
  EventHub events;
  FrameModule frame(store, service, events);
  auto subscription = events.subscribe();

  ASSERT_TRUE(service.set_selected("ja-JP"));
  ASSERT_FALSE(service.set_selected("xx"));
  settings.fail_writes = true;
  ASSERT_FALSE(service.set_selected("en"));  // not kept, but shown for this run

  std::vector<std::pair<std::string, uint64_t>> seen;
  while (auto event = subscription->next(std::chrono::milliseconds(0))) {
    EXPECT_EQ(event->name, "language-changed");
    seen.emplace_back(event->payload["language"]["code"], event->payload["revision"]);
  }
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, uint64_t>>{{"ja-JP", 1}, {"en", 2}}));
  EXPECT_EQ(service.current().revision, 2u);
  EXPECT_EQ(service.current().language.code, "en");
}

}  // namespace
}  // namespace lomaru::app

namespace lomaru::app {
namespace {

TEST(LanguageService, KeepsTheChoiceInTheSettingsStore) {
  SettingsStore store(std::make_unique<MemorySettingsBackend>(), std::make_unique<MemorySettingsBackend>());
  (void)store.write_text("lomaru-language-code", "xx");
  (void)store.write_text("lomaru-landing-lang", "fr");
  auto settings = language_settings_in(store);
  LanguageService service(*settings);
  EXPECT_EQ(service.selected().code, "fr");
  ASSERT_TRUE(service.set_selected("ru-RU"));
  EXPECT_EQ(store.read_text("lomaru-language-code"), "ru-RU");
  EXPECT_EQ(store.read_text("lomaru-landing-lang"), "ru-RU");
}

}  // namespace
}  // namespace lomaru::app
