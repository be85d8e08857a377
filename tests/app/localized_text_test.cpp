#include "core/app/localized_text.h"

#include <gtest/gtest.h>

namespace lomaru::app {
namespace {

TEST(LocalizedText, FollowsRequestedContentEnglishThenFirstNonEmpty) {
  struct Case {
    const char* label;
    LocalizedText map;
    std::string code;
    std::string expected;
  };
  const Case cases[] = {
      {"requested language", {{"en", "Hello"}, {"fr", "Bonjour"}}, "fr", "Bonjour"},
      {"blank entry falls to English", {{"fr", "  \t"}, {"en", "Hello"}}, "fr", "Hello"},
      {"no-break space counts as blank", {{"fr", "\u00A0\u3000"}, {"en", "Hello"}}, "fr", "Hello"},
      {"only another language", {{"de-DE", "Hallo"}}, "fr", "Hallo"},
      {"first non-empty in stored order", {{"ja-JP", ""}, {"it-IT", "Ciao"}, {"de-DE", "Hallo"}}, "fr", "Ciao"},
      {"unknown code reads English", {{"fr", "Bonjour"}, {"en", "Hello"}}, "xx", "Hello"},
      {"text kept as written", {{"en", " Hello "}}, "en", " Hello "},
      {"nothing usable gives the fallback", {{"en", " "}}, "en", "fallback"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(localized_text(c.map, c.code, "fallback"), c.expected) << c.label;
  }
  EXPECT_EQ(localized_text(std::optional<LocalizedText>{}, "fr", "none"), "none");
  EXPECT_EQ(localized_text(LocalizedText{}, "fr"), "");
}

TEST(LocalizedText, ReadsJsonMaps) {
  const OrderedJson ordered = OrderedJson::parse(R"({"zh-TW": " ", "ko-KR": "안녕", "de-DE": "Hallo", "fr": 3})");
  EXPECT_EQ(localized_text(ordered, "fr"), "안녕");
  EXPECT_EQ(localized_text(Json::parse(R"({"fr": "", "en": "Hello"})"), "fr"), "Hello");
  EXPECT_EQ(localized_text(Json(nullptr), "fr", "absent"), "absent");
  EXPECT_EQ(localized_text(Json("Hello"), "fr", "absent"), "absent");
  EXPECT_EQ(localized_text_from_json(ordered).size(), 3u);
  EXPECT_EQ(to_json(LocalizedText{{"fr", "Oui"}, {"en", "Yes"}}).dump(), R"({"fr":"Oui","en":"Yes"})");
}

TEST(RequireLocalizedValue, AcceptsEmptyValuesAndFailsWithTheLanguageNamed) {
  auto empty = require_localized_value(LocalizedText{{"fr", ""}, {"en", "Hello"}}, "fr");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty.value(), "");

  auto german = require_localized_value(LocalizedText{{"de-DE", "Hallo"}}, "fr");
  ASSERT_TRUE(german);
  EXPECT_EQ(german.value(), "Hallo");

  auto list = require_localized_value(Json::parse(R"({"en": ["a", "b"], "fr": null})"), "fr");
  ASSERT_TRUE(list);
  EXPECT_EQ(list.value(), Json::array({"a", "b"}));

  auto missing = require_localized_value(LocalizedText{}, "ja-JP");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message, "No localized value is available for app language \"ja-JP\".");
  auto missing_json = require_localized_value(Json::parse(R"({"fr": null})"), "fr");
  ASSERT_FALSE(missing_json);
  EXPECT_EQ(missing_json.error().message, "No localized value is available for app language \"fr\".");
}

}  // namespace
}  // namespace lomaru::app
