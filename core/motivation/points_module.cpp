#include "core/motivation/points_module.h"

#include "core/base/calendar.h"

namespace lomaru::motivation {

Json welcome_grant(int64_t now_ms) {
  const CivilDate today = local_date_of(now_ms);
  return {{"totalPoints", kWelcomePoints},
          {"weeklyPoints", {{week_key(today), kWelcomePoints}}},
          {"currentStreak", 1},
          {"lastActivityDate", date_key(today)}};
}

std::vector<store::ProfileField> PointsModule::profile_fields() const {
  std::vector<store::ProfileField> fields;
  for (const char* name : {"totalPoints", "weeklyPoints", "currentStreak", "longestStreak", "lastActivityDate"})
    fields.push_back({name, "gamification"});
  fields.push_back({"readingPagesViewed", "progress"});
  for (const char* name : {"streakFreeze", "streakFreezeUsedDate", "loanPenaltyWeekId", "loanPenaltyAmount",
                           "weeklyPointsMultiplier", "manualWeeklyPointsMultiplier", "wheelSpinDate", "unlockedThemes",
                           "roomId"})
    fields.push_back({name, ""});
  return fields;
}

}  // namespace lomaru::motivation
