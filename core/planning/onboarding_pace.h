#pragma once
// The pace choices of onboarding and the pace recommended from the answers.
#include <optional>
#include <string_view>
#include <vector>

#include "core/planning/learner_plan.h"

namespace lomaru::planning {

struct PaceOption {
  std::string_view code;
  double months;
  bool tall_tick;  // drawn tall ("high") on the ruler, else medium
};

// Every pace code in ruler order, from one week to ten years.
const std::vector<PaceOption>& pace_options();

struct PaceRecommendation {
  double months;          // the estimate before choosing a code, at least 0.5
  std::string_view code;  // the nearest pace code (the earlier one on a tie)
};

// From the answers so far: the goal's months, less for speaking and reading
// already there, more for wanting to write, scaled by the reason.
PaceRecommendation recommended_pace(const PlanAnswers& answers);

// The nearest pace code to a number of months; the earlier code on a tie.
std::string_view nearest_pace_code(double months);

}  // namespace lomaru::planning
