#include "core/accounts/user_profile.h"

#include <gtest/gtest.h>

namespace lomaru::accounts {
namespace {

TEST(LearnerNames, FromTheAccountsDisplayName) {
  struct Case {
    const char* display_name;
    LearnerNames names;
  };
  const Case cases[] = {
      {"Ana Maria Silva", {"Ana", "Maria Silva"}},
      {"  Ana   Maria  ", {"Ana", "Maria"}},
      {"Cher", {"Cher", ""}},
      {"", {"", ""}},
  };
  for (const auto& c : cases) EXPECT_EQ(names_from_display_name(c.display_name), c.names) << c.display_name;
}

TEST(LearnerNames, DisplayAndThaiNames) {
  const Json full = {{"firstName", " Ana "}, {"lastName", "Silva"}, {"displayName", "Ana S"},
                     {"thaiFirstName", "อานา"}, {"thaiLastName", ""}, {"thaiName", "ไม่ใช้"}};
  EXPECT_EQ(profile_display_name(full, false, "Learner"), "Ana Silva");
  EXPECT_EQ(profile_display_name(full, true, "Learner"), "Ana");
  EXPECT_EQ(profile_display_name({{"lastName", "Silva"}}, true, "Learner"), "Silva");
  EXPECT_EQ(profile_display_name({{"firstName", " "}, {"displayName", " Bo "}}, false, "Learner"), "Bo");
  EXPECT_EQ(profile_display_name({{"firstName", 5}}, false, "Learner"), "Learner");
  EXPECT_EQ(profile_thai_name(full), "อานา");
  EXPECT_EQ(profile_thai_name({{"thaiName", " สมชาย ใจดี "}}), "สมชาย ใจดี");
  EXPECT_EQ(profile_thai_name({{"thaiName", "  "}}), std::nullopt);
}

TEST(NewProfile, NamesDefaultsAndTheModulesFieldsAlwaysWin) {
  const AccountIdentity account{"u1", "ana@example.com", "Ana Maria Silva", std::nullopt};
  const Json given = {{"totalPoints", 999}, {"thaiFirstName", " อานา "}, {"learningGoal", "fluent"},
                      {"hasCompletedOnboardingV2", true}, {"testScores", {{"1.0", 90}}}, {"uid", "someone-else"}};
  const Json module_fields = {{"totalPoints", 10}, {"testScores", Json::object()}};
  const Json doc = build_new_user_profile(account, given, module_fields, Json{{"appLanguage", "en"}});
  EXPECT_EQ(doc["uid"], "u1");
  EXPECT_EQ(doc["email"], "ana@example.com");
  EXPECT_TRUE(doc["photoURL"].is_null());
  EXPECT_EQ(doc["firstName"], "Ana");
  EXPECT_EQ(doc["lastName"], "Maria Silva");
  EXPECT_EQ(doc["thaiFirstName"], "อานา");
  EXPECT_EQ(doc["thaiLastName"], "");
  EXPECT_EQ(doc["thaiName"], "อานา");
  EXPECT_EQ(doc["speakingLevel"], "beginner");
  EXPECT_EQ(doc["learningGoal"], "fluent");
  EXPECT_EQ(doc["hasCompletedOnboardingV2"], true);
  EXPECT_EQ(doc["totalPoints"], 10);
  EXPECT_EQ(doc["testScores"], Json::object());
  EXPECT_EQ(doc["deviceInfo"]["appLanguage"], "en");

  const Json nameless = build_new_user_profile(AccountIdentity{"u2", std::nullopt, std::nullopt, std::nullopt},
                                               Json::object(), Json::object(), std::nullopt);
  EXPECT_EQ(nameless["firstName"], "");
  EXPECT_EQ(nameless["lastName"], "");
  EXPECT_FALSE(nameless.contains("deviceInfo"));
  EXPECT_EQ(nameless["hasCompletedOnboardingV2"], false);
}

TEST(OnboardingProfile, TheAnswersWithNoneOrNoLevelAsBeginner) {
  planning::OnboardingAnswers answers;
  answers.reason = "dating";
  answers.speaking_level = "none";
  answers.reading_level = "intermediate";
  answers.learning_goal = "fluent";
  answers.pace = "9";
  answers.learner_context = "  My partner is from Isan.  ";
  answers.notifications_enabled = true;
  planning::OnboardingPlan plan;
  plan.daily_minutes = 20;
  const Json fields = onboarding_profile_fields(answers, "Ana Maria Silva", plan);
  EXPECT_EQ(fields["firstName"], "Ana");
  EXPECT_EQ(fields["lastName"], "Maria Silva");
  EXPECT_EQ(fields["speakingLevel"], "beginner");
  EXPECT_EQ(fields["readingLevel"], "intermediate");
  EXPECT_EQ(fields["learningGoal"], "fluent");
  EXPECT_EQ(fields["learnerPersonalContext"], "My partner is from Isan.");
  EXPECT_EQ(fields["notificationsEnabled"], true);
  EXPECT_EQ(fields["notificationPermissionStatus"], "prompt");
  EXPECT_EQ(fields["hasCompletedOnboardingV2"], true);
  EXPECT_EQ(fields["onboardingChoices"], (Json{{"reason", "dating"}, {"speakingLevel", "none"},
                                               {"readingLevel", "intermediate"}, {"writingInterest", nullptr},
                                               {"learningGoal", "fluent"}, {"pace", "9"}}));
  EXPECT_EQ(fields["onboardingPlan"]["dailyMinutes"], 20);

  planning::OnboardingAnswers nothing;
  nothing.learner_context = "   ";
  const Json defaults = onboarding_profile_fields(nothing, std::nullopt, plan);
  EXPECT_EQ(defaults["firstName"], "");
  EXPECT_EQ(defaults["speakingLevel"], "beginner");
  EXPECT_EQ(defaults["readingLevel"], "beginner");
  EXPECT_EQ(defaults["learningGoal"], "personal");
  EXPECT_EQ(defaults["notificationsEnabled"], false);
  EXPECT_EQ(defaults["notificationPermissionStatus"], "unknown");
  EXPECT_FALSE(defaults.contains("learnerPersonalContext"));
}

TEST(OnboardingProfile, AnExistingProfileGainsOnlyWhatItLacks) {
  const Json existing = {{"firstName", "Ana"}, {"lastName", ""}, {"learningGoal", "expert"}, {"onboardingPlan", Json::object()}};
  const Json fields = {{"firstName", "Someone"}, {"lastName", "Silva"}, {"learningGoal", "survival"},
                       {"speakingLevel", "beginner"}, {"onboardingPlan", {{"dailyMinutes", 30}}}};
  EXPECT_EQ(missing_onboarding_fields(existing, fields),
            (Json{{"lastName", "Silva"}, {"speakingLevel", "beginner"}, {"onboardingPlan", {{"dailyMinutes", 30}}},
                  {"hasCompletedOnboardingV2", true}}));
}

TEST(ProfileChanges, MergeOneLevelForScoreMapsOnly) {
  const Json base = {{"uid", "u1"},
                     {"testScores", {{"1.0", 80}, {"1.1", 70}}},
                     {"weeklyPoints", {{"2026-06", 5}}},
                     {"worksheetProgress", {{"1.0", {{"a", 1}}}, {"1.1", {{"b", 2}}}}},
                     {"firstName", "Ana"}};
  const Json merged = merge_profile_changes(base, {{"testScores", {{"1.1", 95}}},
                                                   {"worksheetProgress", {{"1.2", {{"c", 3}}}}},
                                                   {"weeklyPoints.2026-07", 40},
                                                   {"firstName", "Bea"}});
  EXPECT_EQ(merged["testScores"], (Json{{"1.0", 80}, {"1.1", 95}}));
  EXPECT_EQ(merged["worksheetProgress"], (Json{{"1.2", {{"c", 3}}}}));  // replaced whole
  EXPECT_EQ(merged["weeklyPoints"], (Json{{"2026-06", 5}, {"2026-07", 40}}));
  EXPECT_EQ(merged["firstName"], "Bea");
}

// The held copy and the stored document apply the same updates: one path
// parser (a quoted segment stays one key) and one rule for score maps.
TEST(ProfileChanges, TheStoreAndTheHeldCopyApplyTheSameUpdates) {
  const Json base = {{"testScores", {{"1.0", 80}}}, {"worksheetProgress", {{"1.0", {{"a", 1}}}}}};
  const struct {
    const char* name;
    Json changes;
    Json expected;  // of the changed field
    const char* field;
  } cases[] = {
      {"a score map's entries are laid over the others", {{"testScores", {{"1.1", 90}}}},
       {{"1.0", 80}, {"1.1", 90}}, "testScores"},
      {"an empty score map changes nothing", {{"testScores", Json::object()}}, {{"1.0", 80}}, "testScores"},
      {"a quoted segment is one key", {{"worksheetProgress.`1.1`", {{"b", 2}}}},
       {{"1.0", {{"a", 1}}}, {"1.1", {{"b", 2}}}}, "worksheetProgress"},
      {"another map is replaced whole", {{"worksheetProgress", {{"2.0", {{"c", 3}}}}}}, {{"2.0", {{"c", 3}}}},
       "worksheetProgress"},
  };
  for (const auto& c : cases) {
    const Json held = merge_profile_changes(base, c.changes);
    EXPECT_EQ(held[c.field], c.expected) << c.name;
    Json stored = base;
    for (auto& [path, value] : profile_field_updates(c.changes)) store::set_field(stored, path, value);
    EXPECT_EQ(stored, held) << c.name;
  }
}

TEST(ProfileChanges, EqualValuesAreNoChange) {
  const Json base = {{"firstName", "Ana"}, {"totalPoints", 40}, {"testScores", {{"1.0", 80}, {"1.1", 70}}}};
  EXPECT_TRUE(profile_changes_are_noop(base, {{"firstName", "Ana"}}));
  EXPECT_TRUE(profile_changes_are_noop(base, {{"testScores", {{"1.1", 70}}}, {"totalPoints", 40.0}}));
  EXPECT_TRUE(profile_changes_are_noop(base, Json::object()));
  EXPECT_FALSE(profile_changes_are_noop(base, {{"firstName", "Ana "}}));
  EXPECT_FALSE(profile_changes_are_noop(base, {{"lastName", ""}}));  // a new field is a change
  EXPECT_FALSE(profile_changes_are_noop(base, {{"testScores", {{"2.0", 70}}}}));
}

TEST(ProfileChanges, BadInputIsRefusedWithTheFieldNamed) {
  struct Case {
    Json changes;
    const char* fragment;  // empty: accepted
  };
  const Case cases[] = {
      {{{"firstName", "Ana"}, {"thaiFirstName", "อานา"}, {"learnerPersonalContext", "I live in\nChiang Mai."}}, ""},
      {{{"learnerPersonalContext", nullptr}}, ""},
      {{{"firstName", std::string(81, 'a')}}, "first name is longer than 80"},
      {{{"thaiLastName", std::string(27, 'x') + "\x01"}}, "Thai last name contains"},
      {{{"lastName", 12}}, "last name must be text"},
      {{{"learnerPersonalContext", std::string(4001, 'a')}}, "story is longer"},
      {{{"uid", "u2"}}, "uid cannot be changed"},
      {{{"a..b", 1}}, "is not valid"},
      {{{"fallbackAvatar", 3}}, "fallbackAvatar must be text or null"},
  };
  for (const auto& c : cases) {
    const Status status = validate_profile_changes(c.changes);
    if (std::string(c.fragment).empty()) {
      EXPECT_TRUE(status.ok()) << c.changes.dump();
    } else {
      ASSERT_FALSE(status.ok()) << c.changes.dump();
      EXPECT_EQ(status.error().code, "invalid-argument");
      EXPECT_NE(status.error().message.find(c.fragment), std::string::npos) << status.error().message;
    }
  }
  // Eighty Thai characters are eighty, not 240 bytes.
  std::string thai;
  for (int i = 0; i < 80; ++i) thai += "ก";
  EXPECT_TRUE(validate_profile_changes({{"thaiFirstName", thai}}).ok());
}

TEST(ProfileCache, OnlyAVersionOneRecordOfTheSameUidCounts) {
  const Json profile = {{"uid", "u1"}, {"firstName", "Ana"}};
  const std::string good = profile_cache_record("u1", profile, 0).dump();
  EXPECT_EQ(profile_cache_key("u1"), "lomaru-user-profile:u1");
  EXPECT_EQ(read_cached_profile(good, "u1").profile, profile);

  struct Case {
    std::optional<std::string> stored;
    bool rejected;
  };
  const Case cases[] = {
      {std::nullopt, false},
      {good, true},  // asked for another uid: the stale copy of u1 is ignored
      {"{not json", true},
      {Json{{"version", 2}, {"uid", "u2"}, {"profile", {{"uid", "u2"}}}}.dump(), true},
      {Json{{"version", 1}, {"uid", "u2"}, {"profile", {{"uid", "u1"}}}}.dump(), true},
      {Json{{"version", 1}, {"uid", "u2"}, {"profile", "text"}}.dump(), true},
  };
  for (const auto& c : cases) {
    const CachedProfile cached = read_cached_profile(c.stored, "u2");
    EXPECT_FALSE(cached.profile.has_value()) << c.stored.value_or("(none)");
    EXPECT_EQ(cached.rejected, c.rejected) << c.stored.value_or("(none)");
  }
}

}  // namespace
}  // namespace lomaru::accounts
