#include "core/planning/learner_plan.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <initializer_list>
#include <set>

namespace lomaru::planning {

extern const char kPlanTaskTextsJson[];

namespace {

const std::set<std::string, std::less<>> kReasons = {"living", "dating", "visiting", "media", "other"};
const std::set<std::string, std::less<>> kLevels = {"none", "beginner", "intermediate", "advanced", "expert"};
const std::set<std::string, std::less<>> kWritingInterests = {"skip", "invested"};
const std::set<std::string, std::less<>> kGoals = {"survival", "personal", "fluent", "expert"};

// Weight arithmetic in steps of 0.1 stays exact enough for ties to be ties.
double tidy(double value) { return std::round(value * 1e6) / 1e6; }

// Rounds half up, as the stored plans always have.
int round_half_up(double value) { return static_cast<int>(std::floor(value + 0.5)); }

std::string_view trim(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

std::optional<std::string> one_of(const std::optional<std::string>& value,
                                  const std::set<std::string, std::less<>>& allowed) {
  if (value && allowed.contains(trim(*value))) return std::string(trim(*value));
  return std::nullopt;
}

std::optional<double> finite_number(const Json& object, const char* key) {
  if (!object.is_object()) return std::nullopt;
  const auto it = object.find(key);
  if (it == object.end() || !it->is_number()) return std::nullopt;
  const double value = it->get<double>();
  return std::isfinite(value) ? std::optional(value) : std::nullopt;
}

bool is(const std::optional<std::string>& value, std::string_view text) { return value && *value == text; }

// The default weights, in the order that breaks ties and lists blocked categories.
const std::vector<std::pair<std::string, double>>& initial_weights() {
  static const std::vector<std::pair<std::string, double>> weights = {
      {"review", 1.0},       {"flashcards", 1.0}, {"worksheet", 0.8}, {"listening_speaking", 0.8},
      {"test", 0.9},         {"conversation", 0.8}, {"writing", 0.3}, {"reading", 0.2},
      {"stories", 0.2},      {"culture", 0.6},    {"alphabet", 0.2},
  };
  return weights;
}

struct Minutes {
  int minutes;
  std::string note;
};

// The recommended minutes before snapping, with the note that explains them.
Minutes daily_minutes_for(const PlanAnswers& choices, std::optional<double> target_months,
                          std::optional<double> stored_daily_minutes) {
  const std::string goal = choices.learning_goal.value_or("personal");
  const std::string reason = choices.reason.value_or("other");
  const auto within = [&](double months) { return target_months && *target_months <= months; };

  if (goal == "expert" && within(6)) return {90, "expert-track target inside six months"};
  if (goal == "fluent" && within(6)) return {90, "fluency target inside six months"};
  if (goal == "survival" && reason == "visiting" && within(1.5)) return {15, "short-trip survival target"};

  int score = 0;
  static const std::map<std::string, int, std::less<>> kGoalScore = {
      {"survival", -3}, {"personal", -1}, {"fluent", 2}, {"expert", 4}};
  score += kGoalScore.at(goal);
  if (target_months) {
    const double t = *target_months;
    const bool survival = goal == "survival";
    if (t <= 0.5) score += (survival || reason == "visiting") ? -4 : -1;
    else if (t <= 1.5) score += survival ? -3 : -1;
    else if (t <= 3) score += survival ? 0 : 1;
    else if (t <= 6) score += 2;
    else if (t >= 24) score -= 2;
    else if (t >= 12) score -= 1;
  }
  if (reason == "living" || reason == "dating") score += 1;
  if (reason == "visiting") score -= 2;
  if (is(choices.speaking_level, "none")) score += 1;
  if (is(choices.writing_interest, "invested")) score += 1;
  if (is(choices.writing_interest, "skip")) score -= 1;

  if (!choices.reason && !choices.learning_goal && !choices.pace && stored_daily_minutes)
    return {snap_to_time_budget(*stored_daily_minutes), "legacy stored onboarding plan"};

  const int minutes = score >= 5 ? 90 : score >= 2 ? 60 : score >= -1 ? 30 : 15;
  return {minutes, "commitment score " + std::to_string(score)};
}

struct LevelBaseline {
  int known_words;
  int speaking;
  int reading;
};

LevelBaseline level_baseline(const std::string& level) {
  static const std::map<std::string, LevelBaseline, std::less<>> kTable = {
      {"none", {20, 2, 0}},
      {"beginner", {120, 10, 12}},
      {"intermediate", {900, 38, 46}},
      {"advanced", {2400, 62, 66}},
      {"expert", {3800, 74, 80}},
  };
  return kTable.at(level);
}

SkillBaseline baseline_for(const PlanAnswers& choices) {
  const std::string speaking = choices.speaking_level.value_or("beginner");
  const std::string reading = choices.reading_level.value_or("beginner");
  const LevelBaseline s = level_baseline(speaking);
  const LevelBaseline r = level_baseline(reading);
  SkillBaseline baseline;
  baseline.estimated_known_words = std::max(s.known_words, round_half_up(0.6 * r.known_words));
  baseline.speaking_score = s.speaking;
  baseline.listening_score = std::min(100, s.speaking + (speaking == "none" ? 0 : 6));
  baseline.reading_score = r.reading;
  baseline.writing_score = is(choices.writing_interest, "skip") ? 0 : std::max(0, r.reading - 14);
  return baseline;
}

struct PreviewTexts {
  LocalizedText title;
  LocalizedText description;
};

}  // namespace

const std::vector<PreviewTextKeys>& preview_text_keys() {
  static const std::vector<PreviewTextKeys> keys = {
      {"flashcards", "planTaskFlashcardsFallbackTitle", "planPreviewFlashcardsDescription"},
      {"alphabet", "planTaskAlphabetTitle", "planTaskAlphabetDescription"},
      {"conversation", "planTaskConversationTitle", "planTaskConversationDescription"},
      {"culture", "planTaskCultureTitle", "planTaskCultureDescription"},
      {"writing", "planTaskWritingTitle", "planTaskWritingDescription"},
      {"stories", "planTaskStoriesTitle", "planTaskStoriesDescription"},
  };
  return keys;
}

namespace {

// The preview tasks' texts, from the interface's string tables (embedded at build time).
const std::map<std::string, PreviewTexts, std::less<>>& preview_texts() {
  static const std::map<std::string, PreviewTexts, std::less<>> texts = [] {
    const Json table = Json::parse(kPlanTaskTextsJson);
    const auto texts_of = [&](std::string_view key) {
      return table.value(std::string(key), Json::object()).get<LocalizedText>();
    };
    std::map<std::string, PreviewTexts, std::less<>> out;
    for (const auto& keys : preview_text_keys())
      out[std::string(keys.category)] = {texts_of(keys.title), texts_of(keys.description)};
    return out;
  }();
  return texts;
}

std::optional<std::string> skill_type_of(std::string_view category) {
  if (category == "alphabet") return "reading";
  if (category == "conversation" || category == "culture" || category == "writing" || category == "stories")
    return std::string(category);
  return std::nullopt;
}


}  // namespace

PlanSource plan_source_of(const OnboardingAnswers& answers) {
  return PlanSource{PlanAnswers{answers.reason, answers.speaking_level, answers.reading_level, answers.writing_interest,
                                answers.learning_goal, answers.pace},
                    std::nullopt, std::nullopt};
}

PlanSource plan_source_from_json(const Json& source) {
  PlanSource result;
  if (!source.is_object()) return result;
  const Json choices = source.contains("onboardingChoices") && source["onboardingChoices"].is_object()
                           ? source["onboardingChoices"]
                           : Json::object();
  const auto answer = [&](const char* key) -> std::optional<std::string> {
    if (choices.contains(key) && choices[key].is_string()) return choices[key].get<std::string>();
    if (source.contains(key) && source[key].is_string()) return source[key].get<std::string>();
    return std::nullopt;
  };
  result.answers = {answer("reason"),          answer("speakingLevel"), answer("readingLevel"),
                    answer("writingInterest"), answer("learningGoal"),  answer("pace")};
  if (source.contains("onboardingPlan")) {
    const Json& stored = source["onboardingPlan"];
    result.stored_target_months = finite_number(stored, "targetMonths");
    result.stored_daily_minutes = finite_number(stored, "dailyMinutes");
  }
  return result;
}

PlanAnswers normalize_answers(const PlanAnswers& answers) {
  PlanAnswers result;
  result.reason = one_of(answers.reason, kReasons);
  result.speaking_level = one_of(answers.speaking_level, kLevels);
  result.reading_level = one_of(answers.reading_level, kLevels);
  result.writing_interest = one_of(answers.writing_interest, kWritingInterests);
  result.learning_goal = one_of(answers.learning_goal, kGoals);
  if (answers.pace && !trim(*answers.pace).empty()) result.pace = std::string(trim(*answers.pace));
  return result;
}

std::optional<double> pace_to_months(std::string_view pace) {
  pace = trim(pace);
  if (pace.empty() || pace == "none") return std::nullopt;
  double factor = 1;
  if (pace.back() == 'w') {
    factor = 7.0 / 30.0;
    pace.remove_suffix(1);
  } else if (pace.back() == 'y') {
    factor = 12;
    pace.remove_suffix(1);
  }
  double number = 0;
  const auto [end, error] = std::from_chars(pace.data(), pace.data() + pace.size(), number);
  if (pace.empty() || error != std::errc() || end != pace.data() + pace.size()) return std::nullopt;
  // A timeframe of no time (or less) is no timeframe.
  if (!std::isfinite(number) || number <= 0) return std::nullopt;
  return factor == 1 ? number : number * factor;
}

int completion_bonus(int time_budget) {
  switch (time_budget) {
    case 15: return 25;
    case 30: return 50;
    case 60: return 100;
    case 90: return 150;
    default: return 0;
  }
}

int snap_to_time_budget(double minutes) {
  if (minutes <= 20) return 15;
  if (minutes <= 45) return 30;
  if (minutes <= 75) return 60;
  return 90;
}

std::string intensity_for(int time_budget) {
  switch (time_budget) {
    case 90: return "intensive";
    case 60: return "serious";
    case 30: return "steady";
    default: return "light";
  }
}

const std::vector<TaskCategoryInfo>& task_categories() {
  static const std::vector<TaskCategoryInfo> categories = {
      {"review", 20, 35, "high"},          {"flashcards", 10, 30, "critical"},
      {"worksheet", 12, 40, "high"},       {"listening_speaking", 8, 25, "medium"},
      {"test", 15, 50, "high"},            {"alphabet", 10, 25, "high"},
      {"conversation", 15, 40, "medium"},  {"culture", 10, 30, "low"},
      {"writing", 10, 30, "low"},          {"stories", 20, 60, "low"},
  };
  return categories;
}

const TaskCategoryInfo* task_category(std::string_view category) {
  for (const auto& info : task_categories())
    if (info.category == category) return &info;
  return nullptr;
}

int priority_rank(std::string_view priority) {
  if (priority == "critical") return 0;
  if (priority == "high") return 1;
  if (priority == "medium") return 2;
  if (priority == "low") return 3;
  return 4;
}

double LearnerPlan::weight(std::string_view category) const {
  for (const auto& [name, value] : focus_weights)
    if (name == category) return value;
  return 0;
}

bool LearnerPlan::blocks(std::string_view category) const {
  return std::find(blocked_task_categories.begin(), blocked_task_categories.end(), category) !=
         blocked_task_categories.end();
}

LearnerPlan analyze_learner_plan(const PlanSource& source) {
  LearnerPlan plan;
  plan.choices = normalize_answers(source.answers);
  const PlanAnswers& c = plan.choices;

  plan.target_months = c.pace ? pace_to_months(*c.pace) : std::nullopt;
  if (!plan.target_months) plan.target_months = source.stored_target_months;
  if (plan.target_months) plan.target_days = round_half_up(30 * *plan.target_months);

  // Script flags.
  const std::string reading = c.reading_level.value_or("beginner");
  plan.avoids_thai_script = is(c.writing_interest, "skip");
  const bool reads_well = reading == "intermediate" || reading == "advanced" || reading == "expert";
  plan.wants_thai_script = !plan.avoids_thai_script &&
                           (is(c.writing_interest, "invested") || reads_well || is(c.learning_goal, "fluent") ||
                            is(c.learning_goal, "expert") || (!c.writing_interest && !is(c.reason, "visiting")));
  plan.starts_with_alphabet = plan.wants_thai_script && (reading == "none" || reading == "beginner");
  plan.allows_stories = !plan.avoids_thai_script && reads_well;

  // Minutes and intensity.
  const Minutes minutes = daily_minutes_for(c, plan.target_months, source.stored_daily_minutes);
  plan.daily_minutes = snap_to_time_budget(minutes.minutes);
  plan.recommended_time_budget = plan.daily_minutes;
  plan.intensity = intensity_for(plan.daily_minutes);

  // Focus weights.
  plan.focus_weights = initial_weights();
  using Changes = std::initializer_list<std::pair<std::string_view, double>>;
  const auto adjust = [&](Changes changes) {
    for (const auto& [category, delta] : changes)
      for (auto& [name, value] : plan.focus_weights)
        if (name == category) value = std::max(0.0, tidy(value + delta));
  };
  const auto clear = [&](std::initializer_list<std::string_view> categories) {
    for (const auto category : categories)
      for (auto& [name, value] : plan.focus_weights)
        if (name == category) value = 0;
  };
  if (is(c.reason, "visiting")) adjust({{"conversation", 1.2}, {"culture", 0.8}, {"flashcards", 0.5}, {"stories", -0.4}});
  if (is(c.reason, "living") || is(c.reason, "dating")) adjust({{"conversation", 1}, {"culture", 0.5}});
  if (is(c.reason, "media")) adjust({{"culture", 1.3}, {"listening_speaking", 0.7}, {"stories", 0.6}});
  if (is(c.learning_goal, "survival"))
    adjust({{"conversation", 0.9}, {"flashcards", 0.5}, {"writing", -0.3}, {"stories", -0.4}});
  if (is(c.learning_goal, "fluent")) adjust({{"conversation", 1}, {"culture", 0.8}, {"stories", 0.7}});
  if (is(c.learning_goal, "expert"))
    adjust({{"culture", 1}, {"stories", 1}, {"conversation", 0.6}, {"worksheet", 0.5}, {"test", 0.4}});
  if (plan.starts_with_alphabet) adjust({{"alphabet", 1.8}, {"reading", 0.7}});
  if (is(c.writing_interest, "invested")) adjust({{"writing", 1}});
  if (plan.avoids_thai_script) clear({"writing", "reading", "stories", "alphabet"});
  if (!plan.allows_stories) clear({"stories"});
  if (!plan.wants_thai_script) clear({"reading", "alphabet"});

  std::vector<std::pair<std::string, double>> ranked;
  for (const auto& [name, value] : plan.focus_weights) {
    if (value == 0) plan.blocked_task_categories.push_back(name);
    else ranked.emplace_back(name, value);
  }
  std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  for (const auto& entry : ranked) plan.recommended_task_categories.push_back(entry.first);

  // Notes.
  plan.rationale.push_back(minutes.note);
  if (plan.avoids_thai_script) plan.rationale.emplace_back("Thai script explicitly deferred");
  if (plan.starts_with_alphabet) plan.rationale.emplace_back("Thai script starts at alphabet level");
  if (plan.allows_stories) plan.rationale.emplace_back("Thai reading level supports story tasks");

  plan.baseline = baseline_for(c);
  return plan;
}

std::vector<std::string> skill_order(const LearnerPlan& plan, int weekday) {
  static const std::string_view kSkills[] = {"conversation", "culture", "writing", "stories", "alphabet"};
  const int day = ((weekday % 7) + 7) % 7;
  std::vector<std::pair<std::string, double>> scored;
  for (int index = 0; index < 5; ++index) {
    const std::string_view category = kSkills[index];
    const double weight = plan.weight(category);
    if (plan.blocks(category) || weight <= 0) continue;
    scored.emplace_back(std::string(category), tidy(weight + ((day + index) % 5) * 0.04));
  }
  std::stable_sort(scored.begin(), scored.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  std::vector<std::string> order;
  for (const auto& entry : scored) order.push_back(entry.first);
  return order;
}

PlanPreview build_plan_preview(const LearnerPlan& plan, int weekday) {
  PlanPreview preview;
  preview.time_budget = plan.recommended_time_budget;
  preview.daily_minutes = plan.daily_minutes;
  preview.intensity = plan.intensity;
  int remaining = preview.time_budget;

  const auto add = [&](std::string_view category) {
    const TaskCategoryInfo* info = task_category(category);
    const bool present = std::any_of(preview.tasks.begin(), preview.tasks.end(),
                                     [&](const PlanTask& task) { return task.category == category; });
    if (!info || present || remaining < info->minutes) return false;
    const PreviewTexts& texts = preview_texts().at(std::string(category));
    preview.tasks.push_back({"preview-" + std::string(category), std::string(category), texts.title,
                             texts.description, info->minutes, std::string(info->priority), info->points,
                             skill_type_of(category)});
    remaining -= info->minutes;
    return true;
  };

  add("flashcards");
  if (plan.starts_with_alphabet && !plan.blocks("alphabet")) add("alphabet");

  const std::vector<std::string> skills = skill_order(plan, weekday);
  int slots = preview.time_budget >= 90 ? 3 : preview.time_budget >= 60 ? 2 : preview.time_budget >= 30 ? 1 : 0;
  if (slots > 0 && remaining >= 10) {
    for (const auto& category : skills) {
      if (slots == 0) break;
      if (add(category)) --slots;
    }
  }
  if (preview.time_budget == 90) {
    for (const auto& category : skills) {
      if (remaining < 10) break;
      add(category);
      if (remaining < 10) break;
    }
  }

  std::stable_sort(preview.tasks.begin(), preview.tasks.end(), [](const PlanTask& a, const PlanTask& b) {
    return priority_rank(a.priority) < priority_rank(b.priority);
  });
  for (const auto& task : preview.tasks) {
    preview.total_estimated_minutes += task.estimated_minutes;
    preview.total_potential_points += task.points;
  }
  preview.total_potential_points += completion_bonus(preview.time_budget);
  for (const int budget : kTimeBudgets)
    if (budget > preview.time_budget) preview.upgrade_options.push_back(budget);
  return preview;
}

PlanPreview build_plan_preview(const PlanSource& source, int weekday) {
  return build_plan_preview(analyze_learner_plan(source), weekday);
}

int recommended_time_budget(const PlanSource& source) {
  return analyze_learner_plan(source).recommended_time_budget;
}

OnboardingPlan onboarding_plan_summary(const LearnerPlan& plan, const PlanPreview& preview) {
  OnboardingPlan summary;
  summary.daily_minutes = plan.daily_minutes;
  summary.recommended_time_budget = plan.recommended_time_budget;
  summary.intensity = plan.intensity;
  summary.needs_writing = is(plan.choices.writing_interest, "invested");
  summary.wants_thai_script = plan.wants_thai_script;
  summary.avoids_thai_script = plan.avoids_thai_script;
  summary.starts_with_alphabet = plan.starts_with_alphabet;
  summary.allows_stories = plan.allows_stories;
  summary.target = plan.choices.learning_goal.value_or("personal");
  summary.target_months = plan.target_months;
  summary.target_days = plan.target_days;
  summary.focus_weights = plan.focus_weights;
  summary.blocked_task_categories = plan.blocked_task_categories;
  summary.recommended_task_categories = plan.recommended_task_categories;
  summary.baseline = plan.baseline;
  summary.rationale = plan.rationale;
  summary.preview_tasks = preview.tasks;
  summary.preview_total_estimated_minutes = preview.total_estimated_minutes;
  summary.preview_total_potential_points = preview.total_potential_points;
  return summary;
}

OnboardingPlan onboarding_plan_summary(const PlanSource& source, int weekday) {
  const LearnerPlan plan = analyze_learner_plan(source);
  return onboarding_plan_summary(plan, build_plan_preview(plan, weekday));
}

}  // namespace lomaru::planning
