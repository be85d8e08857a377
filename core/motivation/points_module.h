#pragma once
// The points module: the learner's points, streaks, weekly multiplier,
// freezes, loans, room and themes on the profile. Only this module writes
// these fields; a new learner starts with the welcome grant.
// Safe to use from any thread.
#include "core/store/module.h"

namespace lomaru::motivation {

inline constexpr int64_t kWelcomePoints = 10;

// The welcome grant of a new profile: points, this week's entry, a streak of
// one and today's activity date (the local calendar of `now_ms`).
Json welcome_grant(int64_t now_ms);

class PointsModule final : public store::Module {
 public:
  std::string_view name() const override { return "motivation"; }
  void register_commands(CommandRegistry&) override {}
  std::vector<store::ProfileField> profile_fields() const override;
  Json new_profile_fields(int64_t now_ms) const override { return welcome_grant(now_ms); }
};

}  // namespace lomaru::motivation
