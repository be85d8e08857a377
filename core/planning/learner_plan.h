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
#include "core/base/record.h"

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
  LOMARU_RECORD(PlanChoices, field("reason", &PlanAnswers::reason).or_null(),
                field("speakingLevel", &PlanAnswers::speaking_level).or_null(),
                field("readingLevel", &PlanAnswers::reading_level).or_null(),
                field("writingInterest", &PlanAnswers::writing_interest).or_null(),
                field("learningGoal", &PlanAnswers::learning_goal).or_null(), field("pace", &PlanAnswers::pace).or_null())
};

// The onboarding answers as the flow holds them; answers outside their sets
// are accepted and count as unanswered.
struct OnboardingAnswers {
  std::optional<std::string> reason;
  std::optional<std::string> speaking_level;
  std::optional<std::string> reading_level;
  std::optional<std::string> writing_interest;
  std::optional<std::string> learning_goal;
  std::optional<std::string> pace;
  std::optional<std::string> learner_context;
  std::optional<bool> notifications_enabled;
  static constexpr size_t kMaxAnswerLength = 200;
  static constexpr size_t kMaxContextLength = 4000 * 4;  // bytes of UTF-8 for 4000 characters
  LOMARU_RECORD(PlanAnswers, field("reason", &OnboardingAnswers::reason).max_length(kMaxAnswerLength),
                field("speakingLevel", &OnboardingAnswers::speaking_level).max_length(kMaxAnswerLength),
                field("readingLevel", &OnboardingAnswers::reading_level).max_length(kMaxAnswerLength),
                field("writingInterest", &OnboardingAnswers::writing_interest).max_length(kMaxAnswerLength),
                field("learningGoal", &OnboardingAnswers::learning_goal).max_length(kMaxAnswerLength),
                field("pace", &OnboardingAnswers::pace).max_length(kMaxAnswerLength),
                field("learnerContext", &OnboardingAnswers::learner_context).max_length(kMaxContextLength),
                field("notificationsEnabled", &OnboardingAnswers::notifications_enabled))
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
PlanSource plan_source_of(const OnboardingAnswers& answers);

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
  LOMARU_RECORD(SkillBaseline, field("speakingScore", &SkillBaseline::speaking_score),
                field("listeningScore", &SkillBaseline::listening_score),
                field("readingScore", &SkillBaseline::reading_score),
                field("writingScore", &SkillBaseline::writing_score),
                field("estimatedKnownWords", &SkillBaseline::estimated_known_words))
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

  LOMARU_RECORD(LearnerPlan, field("choices", &LearnerPlan::choices),
                field("targetMonths", &LearnerPlan::target_months).or_null(),
                field("targetDays", &LearnerPlan::target_days).or_null(),
                field("dailyMinutes", &LearnerPlan::daily_minutes),
                field("recommendedTimeBudget", &LearnerPlan::recommended_time_budget),
                field("intensity", &LearnerPlan::intensity).one_of({"intensive", "serious", "steady", "light"}),
                field("wantsThaiScript", &LearnerPlan::wants_thai_script),
                field("avoidsThaiScript", &LearnerPlan::avoids_thai_script),
                field("startsWithAlphabet", &LearnerPlan::starts_with_alphabet),
                field("allowsStories", &LearnerPlan::allows_stories),
                field("focusWeights", &LearnerPlan::focus_weights),
                field("blockedTaskCategories", &LearnerPlan::blocked_task_categories),
                field("recommendedTaskCategories", &LearnerPlan::recommended_task_categories),
                field("baseline", &LearnerPlan::baseline), field("rationale", &LearnerPlan::rationale))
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
  LOMARU_RECORD(PlanPreviewTask, field("id", &PlanTask::id), field("category", &PlanTask::category),
                field("title", &PlanTask::title), field("description", &PlanTask::description),
                field("estimatedMinutes", &PlanTask::estimated_minutes), field("priority", &PlanTask::priority),
                field("points", &PlanTask::points), field("skillType", &PlanTask::skill_type))
};

struct PlanPreview {
  int time_budget = 30;
  int daily_minutes = 30;
  std::string intensity;
  std::vector<PlanTask> tasks;
  int total_estimated_minutes = 0;
  int total_potential_points = 0;
  std::vector<int> upgrade_options;
  LOMARU_RECORD(PlanPreview, field("timeBudget", &PlanPreview::time_budget),
                field("dailyMinutes", &PlanPreview::daily_minutes), field("intensity", &PlanPreview::intensity),
                field("tasks", &PlanPreview::tasks), field("totalEstimatedMinutes", &PlanPreview::total_estimated_minutes),
                field("totalPotentialPoints", &PlanPreview::total_potential_points),
                field("upgradeOptions", &PlanPreview::upgrade_options))
};

// The `onboardingPlan` record stored on the profile: the analysis and the preview together.
struct OnboardingPlan {
  int daily_minutes = 30;
  int recommended_time_budget = 30;
  std::string intensity;
  bool needs_writing = false;
  bool wants_thai_script = false;
  bool avoids_thai_script = false;
  bool starts_with_alphabet = false;
  bool allows_stories = false;
  std::string target;
  std::optional<double> target_months;
  std::optional<int> target_days;
  std::vector<std::pair<std::string, double>> focus_weights;
  std::vector<std::string> blocked_task_categories;
  std::vector<std::string> recommended_task_categories;
  SkillBaseline baseline;
  std::vector<std::string> rationale;
  std::vector<PlanTask> preview_tasks;
  int preview_total_estimated_minutes = 0;
  int preview_total_potential_points = 0;
  LOMARU_RECORD(OnboardingPlan, field("dailyMinutes", &OnboardingPlan::daily_minutes),
                field("recommendedTimeBudget", &OnboardingPlan::recommended_time_budget),
                field("intensity", &OnboardingPlan::intensity), field("needsWriting", &OnboardingPlan::needs_writing),
                field("wantsThaiScript", &OnboardingPlan::wants_thai_script),
                field("avoidsThaiScript", &OnboardingPlan::avoids_thai_script),
                field("startsWithAlphabet", &OnboardingPlan::starts_with_alphabet),
                field("allowsStories", &OnboardingPlan::allows_stories), field("target", &OnboardingPlan::target),
                field("targetMonths", &OnboardingPlan::target_months).or_null(),
                field("targetDays", &OnboardingPlan::target_days).or_null(),
                field("focusWeights", &OnboardingPlan::focus_weights),
                field("blockedTaskCategories", &OnboardingPlan::blocked_task_categories),
                field("recommendedTaskCategories", &OnboardingPlan::recommended_task_categories),
                field("baseline", &OnboardingPlan::baseline), field("rationale", &OnboardingPlan::rationale),
                field("previewTasks", &OnboardingPlan::preview_tasks),
                field("previewTotalEstimatedMinutes", &OnboardingPlan::preview_total_estimated_minutes),
                field("previewTotalPotentialPoints", &OnboardingPlan::preview_total_potential_points))
};

// The string table keys of each preview task's title and description.
struct PreviewTextKeys {
  std::string_view category;
  std::string_view title;
  std::string_view description;
};
const std::vector<PreviewTextKeys>& preview_text_keys();

PlanPreview build_plan_preview(const LearnerPlan& plan, int weekday);
PlanPreview build_plan_preview(const PlanSource& source, int weekday);
int recommended_time_budget(const PlanSource& source);

OnboardingPlan onboarding_plan_summary(const LearnerPlan& plan, const PlanPreview& preview);
OnboardingPlan onboarding_plan_summary(const PlanSource& source, int weekday);

}  // namespace lomaru::planning
