#include "core/planning/plan_commands.h"

#include <ctime>

#include "core/base/json_schema.h"
#include "core/planning/learner_plan.h"
#include "core/planning/onboarding_pace.h"

namespace lomaru::planning {

namespace {

constexpr size_t kMaxAnswerLength = 200;

Json answer_schema() { return schema::nullable(schema::string(kMaxAnswerLength)); }

// The onboarding answers as the flow holds them; answers outside their sets
// are accepted and count as unanswered.
Json answers_schema() {
  return schema::named("PlanAnswers",
                       schema::object({schema::optional("reason", answer_schema()),
                                       schema::optional("speakingLevel", answer_schema()),
                                       schema::optional("readingLevel", answer_schema()),
                                       schema::optional("writingInterest", answer_schema()),
                                       schema::optional("learningGoal", answer_schema()),
                                       schema::optional("pace", answer_schema()),
                                       schema::optional("learnerContext", schema::nullable(schema::string())),
                                       schema::optional("notificationsEnabled", schema::nullable(schema::boolean()))}));
}

Json stored_plan_schema() {
  return schema::named("StoredPlanHint",
                       schema::object({schema::optional("targetMonths", schema::nullable(schema::number())),
                                       schema::optional("dailyMinutes", schema::nullable(schema::number()))}));
}

Json text_map() { return schema::map(schema::string()); }

Json baseline_schema() {
  return schema::named("SkillBaseline", schema::object({{"speakingScore", schema::integer()},
                                                        {"listeningScore", schema::integer()},
                                                        {"readingScore", schema::integer()},
                                                        {"writingScore", schema::integer()},
                                                        {"estimatedKnownWords", schema::integer()}}));
}

Json task_schema() {
  return schema::named("PlanPreviewTask", schema::object({{"id", schema::string()},
                                                          {"category", schema::string()},
                                                          {"title", text_map()},
                                                          {"description", text_map()},
                                                          {"estimatedMinutes", schema::integer()},
                                                          {"priority", schema::string()},
                                                          {"points", schema::integer()},
                                                          schema::optional("skillType", schema::string())}));
}

Json plan_schema() {
  const Json nullable_text = schema::nullable(schema::string());
  return schema::named(
      "LearnerPlan",
      schema::object({{"choices", schema::named("PlanChoices", schema::object({{"reason", nullable_text},
                                                                              {"speakingLevel", nullable_text},
                                                                              {"readingLevel", nullable_text},
                                                                              {"writingInterest", nullable_text},
                                                                              {"learningGoal", nullable_text},
                                                                              {"pace", nullable_text}}))},
                      {"targetMonths", schema::nullable(schema::number())},
                      {"targetDays", schema::nullable(schema::integer())},
                      {"dailyMinutes", schema::integer()},
                      {"recommendedTimeBudget", schema::integer()},
                      {"intensity", schema::enumeration({"intensive", "serious", "steady", "light"})},
                      {"wantsThaiScript", schema::boolean()},
                      {"avoidsThaiScript", schema::boolean()},
                      {"startsWithAlphabet", schema::boolean()},
                      {"allowsStories", schema::boolean()},
                      {"focusWeights", schema::map(schema::number())},
                      {"blockedTaskCategories", schema::array(schema::string())},
                      {"recommendedTaskCategories", schema::array(schema::string())},
                      {"baseline", baseline_schema()},
                      {"rationale", schema::array(schema::string())}}));
}

Json preview_schema() {
  return schema::named("PlanPreview", schema::object({{"timeBudget", schema::integer()},
                                                      {"dailyMinutes", schema::integer()},
                                                      {"intensity", schema::string()},
                                                      {"tasks", schema::array(task_schema())},
                                                      {"totalEstimatedMinutes", schema::integer()},
                                                      {"totalPotentialPoints", schema::integer()},
                                                      {"upgradeOptions", schema::array(schema::integer())}}));
}

Json onboarding_plan_schema() {
  return schema::named("OnboardingPlan",
                       schema::object({{"dailyMinutes", schema::integer()},
                                       {"recommendedTimeBudget", schema::integer()},
                                       {"intensity", schema::string()},
                                       {"needsWriting", schema::boolean()},
                                       {"wantsThaiScript", schema::boolean()},
                                       {"avoidsThaiScript", schema::boolean()},
                                       {"startsWithAlphabet", schema::boolean()},
                                       {"allowsStories", schema::boolean()},
                                       {"target", schema::string()},
                                       {"targetMonths", schema::nullable(schema::number())},
                                       {"targetDays", schema::nullable(schema::integer())},
                                       {"focusWeights", schema::map(schema::number())},
                                       {"blockedTaskCategories", schema::array(schema::string())},
                                       {"recommendedTaskCategories", schema::array(schema::string())},
                                       {"baseline", baseline_schema()},
                                       {"rationale", schema::array(schema::string())},
                                       {"previewTasks", schema::array(task_schema())},
                                       {"previewTotalEstimatedMinutes", schema::integer()},
                                       {"previewTotalPotentialPoints", schema::integer()}}));
}

// The source as the model reads a profile: the answers, the stored plan's hints.
PlanSource source_of(const Json& args) {
  Json source = args.value("answers", Json::object());
  if (args.contains("storedPlan")) source["onboardingPlan"] = args["storedPlan"];
  return plan_source_from_json(source);
}

}  // namespace

int local_weekday(int64_t epoch_ms) {
  const std::time_t seconds = static_cast<std::time_t>(epoch_ms / 1000);
  std::tm local{};
  localtime_r(&seconds, &local);
  return local.tm_wday;
}

void register_plan_commands(CommandRegistry& registry, const Clock& clock) {
  registry.add({
      "plan.learnerPlan",
      "The learner plan for a set of onboarding answers: the analysis, today's preview plan and the "
      "onboardingPlan summary stored on the profile.",
      schema::object({{"answers", answers_schema()}, schema::optional("storedPlan", stored_plan_schema())}),
      schema::named("LearnerPlanResult", schema::object({{"plan", plan_schema()},
                                                         {"preview", preview_schema()},
                                                         {"onboardingPlan", onboarding_plan_schema()}})),
      [&clock](const Json& args) -> Result<Json> {
        const LearnerPlan plan = analyze_learner_plan(source_of(args));
        const PlanPreview preview = build_plan_preview(plan, local_weekday(clock.now_ms()));
        return Json{{"plan", to_json(plan)},
                    {"preview", to_json(preview)},
                    {"onboardingPlan", onboarding_plan_summary(plan, preview)}};
      },
  });

  registry.add({
      "plan.paceOptions",
      "The pace codes of the onboarding ruler in order, and the one recommended for the answers so far.",
      schema::object({{"answers", answers_schema()}}),
      schema::named(
          "PaceOptions",
          schema::object({{"options", schema::array(schema::named(
                                          "PaceOption", schema::object({{"code", schema::string()},
                                                                        {"months", schema::number()},
                                                                        {"tick", schema::enumeration({"high", "medium"})}})))},
                          {"recommendedCode", schema::string()},
                          {"recommendedMonths", schema::number()}})),
      [](const Json& args) -> Result<Json> {
        Json options = Json::array();
        for (const auto& option : pace_options())
          options.push_back({{"code", option.code}, {"months", option.months}, {"tick", option.tall_tick ? "high" : "medium"}});
        const PaceRecommendation recommendation = recommended_pace(source_of(args).answers);
        return Json{{"options", options},
                    {"recommendedCode", recommendation.code},
                    {"recommendedMonths", recommendation.months}};
      },
  });
}

}  // namespace lomaru::planning
