#include "core/base/calendar.h"

#include <gtest/gtest.h>

namespace lomaru {
namespace {

TEST(Calendar, DateAndIsoWeekKeys) {
  struct Case {
    CivilDate date;
    const char* date_key;
    const char* week_key;
  };
  const Case cases[] = {
      {{2026, 2, 12}, "2026-02-12", "2026-07"},
      {{2026, 1, 1}, "2026-01-01", "2026-01"},   // a Thursday: week 1 of its own year
      {{2027, 1, 1}, "2027-01-01", "2026-53"},   // a Friday: last week of 2026, which has 53
      {{2024, 12, 30}, "2024-12-30", "2025-01"}, // a Monday in week 1 of the next year
      {{2021, 1, 3}, "2021-01-03", "2020-53"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(date_key(c.date), c.date_key);
    EXPECT_EQ(week_key(c.date), c.week_key) << c.date_key;
  }
  EXPECT_EQ(utc_date_of(1772496000000), (CivilDate{2026, 3, 3}));  // 2026-03-03T00:00:00Z
  EXPECT_EQ(iso_timestamp(1772496000123), "2026-03-03T00:00:00.123Z");
}

}  // namespace
}  // namespace lomaru
