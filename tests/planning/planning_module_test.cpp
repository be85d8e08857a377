#include "core/planning/planning_module.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace lomaru::planning {
namespace {

class PlanCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    tzset();
    PlanningModule(clock).register_commands(registry);
  }
  // Sunday 1 March 2026, noon UTC.
  ManualClock clock{1772366400000};
  CommandRegistry registry;
};

TEST_F(PlanCommands, LocalWeekdayCountsFromSunday) {
  EXPECT_EQ(local_weekday(clock.now_ms()), 0);
  EXPECT_EQ(local_weekday(clock.now_ms() + 86400000), 1);
  EXPECT_EQ(local_weekday(clock.now_ms() + 6 * 86400000LL), 6);
}

TEST_F(PlanCommands, LearnerPlanGivesTheAnalysisPreviewAndSummary) {
  const Json answers = {{"reason", "visiting"}, {"speakingLevel", "none"},    {"readingLevel", "none"},
                        {"writingInterest", "invested"}, {"learningGoal", "personal"}, {"pace", nullptr},
                        {"learnerContext", "I move to Chiang Mai in May"}, {"notificationsEnabled", true}};
  auto result = registry.invoke("plan.learnerPlan", {{"answers", answers}});
  ASSERT_TRUE(result) << result.error().message;
  const Json& out = result.value();
  EXPECT_EQ(out["plan"]["choices"]["pace"], nullptr);
  EXPECT_EQ(out["plan"]["dailyMinutes"], 30);  // −1 (personal) − 2 (visiting) + 1 (none) + 1 (invested)
  EXPECT_EQ(out["plan"]["focusWeights"]["alphabet"], 2.0);
  std::vector<std::string> ids;
  for (const auto& task : out["preview"]["tasks"]) ids.push_back(task["id"]);
  EXPECT_EQ(ids, (std::vector<std::string>{"preview-flashcards", "preview-alphabet", "preview-culture"}));
  EXPECT_EQ(out["preview"]["tasks"][1]["skillType"], "reading");
  EXPECT_EQ(out["preview"]["upgradeOptions"], Json({60, 90}));
  EXPECT_EQ(out["onboardingPlan"]["previewTasks"], out["preview"]["tasks"]);
  EXPECT_EQ(out["onboardingPlan"]["needsWriting"], true);
  EXPECT_EQ(out["onboardingPlan"]["previewTotalPotentialPoints"], 30 + 25 + 30 + 50);
}

TEST_F(PlanCommands, LearnerPlanHonoursAStoredPlanAndIgnoresUnknownAnswers) {
  auto legacy = registry.invoke("plan.learnerPlan", {{"answers", {{"reason", "for work"}}},
                                                     {"storedPlan", {{"dailyMinutes", 50}, {"targetMonths", nullptr}}}});
  ASSERT_TRUE(legacy) << legacy.error().message;
  EXPECT_EQ(legacy.value()["plan"]["choices"]["reason"], nullptr);
  EXPECT_EQ(legacy.value()["plan"]["dailyMinutes"], 60);
  EXPECT_EQ(legacy.value()["plan"]["rationale"][0], "legacy stored onboarding plan");

  auto wrong = registry.invoke("plan.learnerPlan", {{"answers", {{"reason", 5}}}});
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error().code, "invalid-argument");
}

TEST_F(PlanCommands, PaceOptionsListTheRulerAndTheRecommendation) {
  auto result = registry.invoke("plan.paceOptions", {{"answers", {{"learningGoal", "fluent"},
                                                                   {"speakingLevel", "beginner"},
                                                                   {"readingLevel", "none"},
                                                                   {"writingInterest", "invested"},
                                                                   {"reason", "living"}}}});
  ASSERT_TRUE(result) << result.error().message;
  EXPECT_EQ(result.value()["recommendedCode"], "9");
  EXPECT_EQ(result.value()["recommendedMonths"], 9.35);
  EXPECT_EQ(result.value()["options"].size(), 22u);
  EXPECT_EQ(result.value()["options"][0], (Json{{"code", "1w"}, {"months", 0.25}, {"tick", "high"}}));
  EXPECT_EQ(result.value()["options"][1]["tick"], "medium");

  EXPECT_EQ(registry.invoke("plan.paceOptions", {{"answers", Json::object()}}).value()["recommendedCode"], "6");
}

}  // namespace
}  // namespace lomaru::planning
