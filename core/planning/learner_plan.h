#pragma once
// The learner plan model: pure functions from the onboarding answers (or a
// profile carrying them) to the recommended daily minutes, the intensity, the
// task categories to favour or block, where the Thai script starts, a rough
// skill baseline, the preview plan shown at the end of onboarding and the
// plan summary stored on the profile.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/json.h"

namespace lomaru::planning {

// Language code → text ("en", "fr", "pt-BR", "zh-TW").
using LocalizedText = std::map<std::string, std::string>;

// The answers as given; a value outside its set counts as unanswered.
struct PlanAnswers {
  std::optional<std::string> reason;            // living, dating, visiting, media, other
  std::optional<std::string> speaking_level;    // none, beginner, intermediate, advanced, expert
  std::optional<std::string> reading_level;     // the same levels
  std::optional<std::string> writing_interest;  // skip, invested
  std::optional<std::string> learning_goal;     // survival, personal, fluent, expert
  std::optional<std::string> pace;              // a pace code, "none", or any non-empty text
};

// What the analysis reads: the answers and, from an older stored plan, its
// target months and daily minutes as fallbacks.
struct PlanSource {
  PlanAnswers answers;
  std::optional<double> stored_target_months;
  std::optional<double> stored_daily_minutes;
};

// Reads a profile or a bare set of answers: each answer from its
// `onboardingChoices` map first, else from the field of the same name; the
// `onboardingPlan` map supplies `targetMonths` and `dailyMinutes`.
PlanSource plan_source_from_json(const Json& source);

// Answers with every unrecognised value removed (the pace trimmed).
PlanAnswers normalize_answers(const PlanAnswers& answers);

// Months for a pace code: "<n>w" → 7n/30, "<n>y" → 12n, else the number;
// nothing for "", "none", text that is not a positive number.
std::optional<double> pace_to_months(std::string_view pace);

// Time budgets in minutes, smallest first, and the completion bonus of each.
inline constexpr int kTimeBudgets[] = {15, 30, 60, 90};
int completion_bonus(int time_budget);
// Minutes snapped to a budget: ≤20 → 15, ≤45 → 30, ≤75 → 60, else 90.
int snap_to_time_budget(double minutes);
// "intensive" (90), "serious" (60), "steady" (30), "light" (15).
std::string intensity_for(int time_budget);

// Task categories with their fixed minutes, points and priority.
struct TaskCategoryInfo {
  std::string_view category;
  int minutes;
  int points;
  std::string_view priority;  // the category's usual priority
};
const std::vector<TaskCategoryInfo>& task_categories();
const TaskCategoryInfo* task_category(std::string_view category);
// "critical" 0, "high" 1, "medium" 2, "low" 3; anything else after them.
int priority_rank(std::string_view priority);

struct SkillBaseline {
  int speaking_score = 0;
  int listening_score = 0;
  int reading_score = 0;
  int writing_score = 0;
  int estimated_known_words = 0;
};

struct LearnerPlan {
  PlanAnswers choices;  // normalised
  std::optional<double> target_months;
  std::optional<int> target_days;
  int daily_minutes = 30;
  int recommended_time_budget = 30;
  std::string intensity;
  bool wants_thai_script = false;
  bool avoids_thai_script = false;
  bool starts_with_alphabet = false;
  bool allows_stories = false;
  // Weights in the fixed category order (review, flashcards, worksheet,
  // listening_speaking, test, conversation, writing, reading, stories,
  // culture, alphabet).
  std::vector<std::pair<std::string, double>> focus_weights;
  std::vector<std::string> blocked_task_categories;
  std::vector<std::string> recommended_task_categories;
  SkillBaseline baseline;
  std::vector<std::string> rationale;

  double weight(std::string_view category) const;
  bool blocks(std::string_view category) const;
};

LearnerPlan analyze_learner_plan(const PlanSource& source);

// The skill categories of a day (conversation, culture, writing, stories,
// alphabet) that the plan does not block, best first; `weekday` is 0 for
// Sunday to 6 for Saturday and rotates near-equal categories.
std::vector<std::string> skill_order(const LearnerPlan& plan, int weekday);

struct PlanTask {
  std::string id;
  std::string category;
  LocalizedText title;
  LocalizedText description;
  int estimated_minutes = 0;
  std::string priority;
  int points = 0;
  std::optional<std::string> skill_type;
};

struct PlanPreview {
  int time_budget = 30;
  int daily_minutes = 30;
  std::string intensity;
  std::vector<PlanTask> tasks;
  int total_estimated_minutes = 0;
  int total_potential_points = 0;
  std::vector<int> upgrade_options;
};

PlanPreview build_plan_preview(const LearnerPlan& plan, int weekday);
PlanPreview build_plan_preview(const PlanSource& source, int weekday);
int recommended_time_budget(const PlanSource& source);

// JSON forms, field names as stored on the profile.
Json to_json(const PlanAnswers& answers);
Json to_json(const SkillBaseline& baseline);
Json to_json(const LearnerPlan& plan);
Json to_json(const PlanTask& task);
Json to_json(const PlanPreview& preview);
// The `onboardingPlan` record: the analysis and the preview together.
Json onboarding_plan_summary(const LearnerPlan& plan, const PlanPreview& preview);
Json onboarding_plan_summary(const PlanSource& source, int weekday);

}  // namespace lomaru::planning
