#include "core/planning/onboarding_pace.h"

#include <gtest/gtest.h>

namespace lomaru::planning {
namespace {

PlanAnswers answers(const char* goal, const char* speaking, const char* reading, const char* writing,
                    const char* reason) {
  const auto text = [](const char* value) { return value ? std::optional<std::string>(value) : std::nullopt; };
  return {text(reason), text(speaking), text(reading), text(writing), text(goal), std::nullopt};
}

TEST(OnboardingPace, RecommendsTheNearestCodeToTheEstimatedMonths) {
  struct Case {
    PlanAnswers answers;
    double months;
    std::string code;
  };
  const Case cases[] = {
      // 8 − 0.5 + 1 = 8.5, living × 1.1 = 9.35: nearer 9 than 10.
      {answers("fluent", "beginner", "none", "invested", "living"), 9.35, "9"},
      // 2 − 3 − 3 = −4, visiting × 0.75, then at least 0.5.
      {answers("survival", "expert", "expert", nullptr, "visiting"), 0.5, "2w"},
      // 8 − 0.5 − 0.5 + 1 = 8, visiting × 0.75 = 6.
      {answers("fluent", "beginner", "beginner", "invested", "visiting"), 6, "6"},
      {answers(nullptr, nullptr, nullptr, nullptr, nullptr), 6, "6"},
      {answers("expert", "none", "none", nullptr, "dating"), 13.2, "12"},
      {answers("survival", nullptr, nullptr, nullptr, "other"), 2, "6w"},
      // 4 − 1.5 = 2.5 × 0.75 = 1.875: nearer 1.5 than 3.
      {answers("personal", "intermediate", nullptr, "skip", "visiting"), 1.875, "6w"},
      {answers("expert", "intermediate", "intermediate", nullptr, "media"), 9, "9"},
      // Unrecognised answers count as unanswered.
      {answers("fluentish", "native", nullptr, "maybe", "work"), 6, "6"},
  };
  for (const auto& c : cases) {
    const PaceRecommendation recommendation = recommended_pace(c.answers);
    EXPECT_DOUBLE_EQ(recommendation.months, c.months) << c.code;
    EXPECT_EQ(recommendation.code, c.code) << c.months;
  }
}

TEST(OnboardingPace, NearestCodeTakesTheEarlierCodeOnATie) {
  const std::pair<double, std::string> cases[] = {
      {0.1, "1w"},   {0.5, "2w"}, {1.375, "5w"}, {2.25, "6w"}, {2.26, "3"},
      {21, "1.5y"},  {15, "12"},  {90, "5y"},    {500, "10y"},
  };
  for (const auto& [months, code] : cases) EXPECT_EQ(nearest_pace_code(months), code) << months;
}

TEST(OnboardingPace, TheRulerHasEveryCodeInOrderWithItsTick) {
  const auto& options = pace_options();
  ASSERT_EQ(options.size(), 22u);
  std::string codes, tall;
  for (size_t i = 0; i < options.size(); ++i) {
    codes += std::string(options[i].code) + " ";
    if (options[i].tall_tick) tall += std::string(options[i].code) + " ";
    if (i > 0) {
      EXPECT_LT(options[i - 1].months, options[i].months);
    }
  }
  EXPECT_EQ(codes, "1w 2w 3w 4w 5w 6w 3 4 5 6 7 8 9 10 11 12 1.5y 2y 2.5y 3y 5y 10y ");
  EXPECT_EQ(tall, "1w 4w 3 6 12 2y 5y 10y ");
  EXPECT_DOUBLE_EQ(options[16].months, 18);
}

}  // namespace
}  // namespace lomaru::planning
