#include "core/planning/onboarding_pace.h"

#include <algorithm>
#include <cmath>

namespace lomaru::planning {

const std::vector<PaceOption>& pace_options() {
  static const std::vector<PaceOption> options = {
      {"1w", 0.25, true}, {"2w", 0.5, false}, {"3w", 0.75, false}, {"4w", 1, true},   {"5w", 1.25, false},
      {"6w", 1.5, false}, {"3", 3, true},     {"4", 4, false},     {"5", 5, false},   {"6", 6, true},
      {"7", 7, false},    {"8", 8, false},    {"9", 9, false},     {"10", 10, false}, {"11", 11, false},
      {"12", 12, true},   {"1.5y", 18, false}, {"2y", 24, true},   {"2.5y", 30, false}, {"3y", 36, false},
      {"5y", 60, true},   {"10y", 120, true},
  };
  return options;
}

std::string_view nearest_pace_code(double months) {
  const PaceOption* best = &pace_options().front();
  for (const auto& option : pace_options())
    if (std::abs(option.months - months) < std::abs(best->months - months)) best = &option;
  return best->code;
}

PaceRecommendation recommended_pace(const PlanAnswers& raw) {
  const PlanAnswers answers = normalize_answers(raw);
  double months = 6;
  if (answers.learning_goal) {
    const std::string& goal = *answers.learning_goal;
    months = goal == "survival" ? 2 : goal == "personal" ? 4 : goal == "fluent" ? 8 : 12;
  }
  const auto level_credit = [](const std::optional<std::string>& level) {
    if (!level) return 0.0;
    if (*level == "beginner") return 0.5;
    if (*level == "intermediate") return 1.5;
    if (*level == "expert") return 3.0;
    return 0.0;
  };
  months -= level_credit(answers.speaking_level);
  months -= level_credit(answers.reading_level);
  if (answers.writing_interest == "invested") months += 1;
  if (answers.reason == "visiting") months *= 0.75;
  else if (answers.reason == "living" || answers.reason == "dating") months *= 1.1;
  months = std::max(months, 0.5);
  // Keeps 8.5 × 1.1 at 9.35 rather than 9.350000000000001.
  months = std::round(months * 1e9) / 1e9;
  return {months, nearest_pace_code(months)};
}

}  // namespace lomaru::planning
