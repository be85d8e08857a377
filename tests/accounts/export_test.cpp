#include "core/accounts/export.h"

#include <gtest/gtest.h>

namespace lomaru::accounts {
namespace {

constexpr int64_t kMarch3 = 1772532000000;  // 2026-03-03T10:00:00Z

TEST(Export, FileName) {
  struct Case {
    const char* name;
    const char* file;
  };
  const Case cases[] = {
      {"Ana María", "lomaru-data-Ana-Mar-a-2026-03-03.json"},
      {"", "lomaru-data-user-2026-03-03.json"},
      {"../../etc/passwd", "lomaru-data-..-..-etc-passwd-2026-03-03.json"},
      {"สมชาย", "lomaru-data-------2026-03-03.json"},
  };
  for (const auto& c : cases) EXPECT_EQ(export_file_name(c.name, kMarch3), c.file) << c.name;
  EXPECT_EQ(export_name_of({{"displayName", nullptr}, {"firstName", "Ana"}}), "Ana");
  EXPECT_EQ(export_name_of(Json::object()), "user");
}

TEST(Export, TheFormatsSectionsStayAndTheModulesPartsFillThem) {
  const Json profile = {{"uid", "u1"}, {"email", "a@b.co"}, {"totalPoints", 90}, {"firstName", "Ana"}};
  const Json parts = {{"profile", {{"firstName", "Ana"}, {"thaiName", nullptr}}},
                      {"gamification", {{"totalPoints", 90}}},
                      {"customVocabulary", {{"words", Json::array({Json{{"id", "w1"}, {"thai", "น้ำ"}}})}}}};
  const Json record = build_export_record(profile, parts, {{"lomaru-theme", "teal"}}, kMarch3);
  EXPECT_EQ(record["exportVersion"], "1.1");
  EXPECT_EQ(record["exportedAt"], "2026-03-03T10:00:00.000Z");
  EXPECT_EQ(record["accountData"], profile);
  EXPECT_EQ(record["profile"]["firstName"], "Ana");
  EXPECT_TRUE(record["profile"]["thaiName"].is_null());
  EXPECT_EQ(record["gamification"]["totalPoints"], 90);
  EXPECT_EQ(record["progress"], Json::object());
  EXPECT_EQ(record["customVocabulary"]["words"][0]["id"], "w1");
  EXPECT_EQ(record["customVocabulary"]["lessons"], Json::array());  // a section no module filled keeps its form
  EXPECT_EQ(record["speeches"], Json::array());
  EXPECT_EQ(record["preferences"]["lomaru-theme"], "teal");
  EXPECT_TRUE(record["preferences"]["sound_muted"].is_null());
  EXPECT_EQ(record["preferences"].size(), 8u);
}

}  // namespace
}  // namespace lomaru::accounts
