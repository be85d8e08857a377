#pragma once
// The local calendar: dates of the machine's local calendar (and UTC), date
// keys (YYYY-MM-DD) and ISO week keys (YYYY-WW). Pure functions.
#include <cstdint>
#include <string>

namespace lomaru {

struct CivilDate {
  int year = 1970;
  int month = 1;  // 1..12
  int day = 1;    // 1..31
  friend bool operator==(const CivilDate&, const CivilDate&) = default;
};

CivilDate local_date_of(int64_t ms);  // the machine's local calendar
CivilDate utc_date_of(int64_t ms);
std::string date_key(const CivilDate& date);  // YYYY-MM-DD
std::string week_key(const CivilDate& date);  // YYYY-WW, ISO 8601 week-numbering year and week
std::string iso_timestamp(int64_t ms);        // 2026-03-03T10:00:00.000Z

}  // namespace lomaru
