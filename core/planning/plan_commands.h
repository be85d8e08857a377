#pragma once
// The plan model's commands: the learner plan, its preview and summary for a
// set of onboarding answers, and the pace choices with the recommended one.
#include "core/base/clock.h"
#include "core/base/command_registry.h"

namespace lomaru::planning {

// `clock` gives the day whose skill order the preview uses.
void register_plan_commands(CommandRegistry& registry, const Clock& clock);

// 0 for Sunday to 6 for Saturday, in the machine's local calendar.
int local_weekday(int64_t epoch_ms);

}  // namespace lomaru::planning
