#include "core/planning/planning_module.h"

#include <ctime>

#include "core/planning/learner_plan.h"
#include "core/planning/onboarding_pace.h"

namespace lomaru::planning {

namespace {

// Hints of an older stored plan that the analysis honours.
struct StoredPlanHint {
  std::optional<double> target_months;
  std::optional<double> daily_minutes;
  LOMARU_RECORD(StoredPlanHint, field("targetMonths", &StoredPlanHint::target_months),
                field("dailyMinutes", &StoredPlanHint::daily_minutes))
};

struct LearnerPlanArgs {
  OnboardingAnswers answers;
  std::optional<StoredPlanHint> stored_plan;
  LOMARU_RECORD(LearnerPlanArgs, field("answers", &LearnerPlanArgs::answers),
                field("storedPlan", &LearnerPlanArgs::stored_plan))
};

struct LearnerPlanResult {
  LearnerPlan plan;
  PlanPreview preview;
  OnboardingPlan onboarding_plan;
  LOMARU_RECORD(LearnerPlanResult, field("plan", &LearnerPlanResult::plan), field("preview", &LearnerPlanResult::preview),
                field("onboardingPlan", &LearnerPlanResult::onboarding_plan))
};

struct PaceArgs {
  OnboardingAnswers answers;
  LOMARU_RECORD(PaceOptionsArgs, field("answers", &PaceArgs::answers))
};

struct PaceChoice {
  std::string code;
  double months = 0;
  std::string tick;
  LOMARU_RECORD(PaceOption, field("code", &PaceChoice::code), field("months", &PaceChoice::months),
                field("tick", &PaceChoice::tick).one_of({"high", "medium"}))
};

struct PaceOptions {
  std::vector<PaceChoice> options;
  std::string recommended_code;
  double recommended_months = 0;
  LOMARU_RECORD(PaceOptions, field("options", &PaceOptions::options),
                field("recommendedCode", &PaceOptions::recommended_code),
                field("recommendedMonths", &PaceOptions::recommended_months))
};

}  // namespace

int local_weekday(int64_t epoch_ms) {
  const std::time_t seconds = static_cast<std::time_t>(epoch_ms / 1000);
  std::tm local{};
  localtime_r(&seconds, &local);
  return local.tm_wday;
}

void PlanningModule::register_commands(CommandRegistry& commands) {
  commands.define<LearnerPlanArgs, LearnerPlanResult>(
      "plan.learnerPlan",
      "The learner plan for a set of onboarding answers: the analysis, today's preview plan and the "
      "onboardingPlan summary stored on the profile.",
      [&clock = clock_](const LearnerPlanArgs& args) -> Result<LearnerPlanResult> {
        PlanSource source = plan_source_of(args.answers);
        if (args.stored_plan) {
          source.stored_target_months = args.stored_plan->target_months;
          source.stored_daily_minutes = args.stored_plan->daily_minutes;
        }
        LearnerPlan plan = analyze_learner_plan(source);
        PlanPreview preview = build_plan_preview(plan, local_weekday(clock.now_ms()));
        OnboardingPlan summary = onboarding_plan_summary(plan, preview);
        return LearnerPlanResult{std::move(plan), std::move(preview), std::move(summary)};
      });

  commands.define<PaceArgs, PaceOptions>(
      "plan.paceOptions",
      "The pace codes of the onboarding ruler in order, and the one recommended for the answers so far.",
      [](const PaceArgs& args) -> Result<PaceOptions> {
        PaceOptions out;
        for (const auto& option : pace_options())
          out.options.push_back({std::string(option.code), option.months, option.tall_tick ? "high" : "medium"});
        const PaceRecommendation recommendation = recommended_pace(plan_source_of(args.answers).answers);
        out.recommended_code = std::string(recommendation.code);
        out.recommended_months = recommendation.months;
        return out;
      });
}

}  // namespace lomaru::planning
