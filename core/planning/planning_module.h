#pragma once
// The planning module: the learner plan, its preview and summary for a set of
// onboarding answers, and the pace choices with the recommended one.
// Safe to use from any thread.
#include "core/base/clock.h"
#include "core/store/module.h"

namespace lomaru::planning {

class PlanningModule final : public store::Module {
 public:
  // `clock` gives the day whose skill order the preview uses.
  explicit PlanningModule(const Clock& clock) : clock_(clock) {}

  std::string_view name() const override { return "planning"; }
  void register_commands(CommandRegistry& commands) override;

 private:
  const Clock& clock_;
};

// 0 for Sunday to 6 for Saturday, in the machine's local calendar.
int local_weekday(int64_t epoch_ms);

}  // namespace lomaru::planning
