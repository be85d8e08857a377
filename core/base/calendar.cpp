#include "core/base/calendar.h"

#include <cstdio>
#include <ctime>

namespace lomaru {

namespace {

CivilDate from_tm(const std::tm& t) { return CivilDate{t.tm_year + 1900, t.tm_mon + 1, t.tm_mday}; }

// Days since 1970-01-01 of a proleptic Gregorian date (Howard Hinnant's algorithm).
int64_t days_from_civil(int y, int m, int d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

int iso_weekday(const CivilDate& date) {  // Monday 1 .. Sunday 7
  const int64_t days = days_from_civil(date.year, date.month, date.day);
  const int64_t wd = ((days % 7) + 7 + 3) % 7;  // 1970-01-01 was a Thursday
  return static_cast<int>(wd) + 1;
}

int day_of_year(const CivilDate& date) {
  return static_cast<int>(days_from_civil(date.year, date.month, date.day) - days_from_civil(date.year, 1, 1)) + 1;
}

int iso_weeks_in_year(int year) {
  // A year has 53 weeks when it starts on a Thursday, or on a Wednesday in a leap year.
  const int jan1 = iso_weekday(CivilDate{year, 1, 1});
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return (jan1 == 4 || (leap && jan1 == 3)) ? 53 : 52;
}

}  // namespace

CivilDate local_date_of(int64_t ms) {
  const std::time_t seconds = static_cast<std::time_t>(ms / 1000 - (ms % 1000 < 0 ? 1 : 0));
  std::tm t{};
  localtime_r(&seconds, &t);
  return from_tm(t);
}

CivilDate utc_date_of(int64_t ms) {
  const std::time_t seconds = static_cast<std::time_t>(ms / 1000 - (ms % 1000 < 0 ? 1 : 0));
  std::tm t{};
  gmtime_r(&seconds, &t);
  return from_tm(t);
}

std::string date_key(const CivilDate& date) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
  return text;
}

std::string week_key(const CivilDate& date) {
  int year = date.year;
  int week = (day_of_year(date) - iso_weekday(date) + 10) / 7;
  if (week < 1) {
    year -= 1;
    week = iso_weeks_in_year(year);
  } else if (week > iso_weeks_in_year(year)) {
    year += 1;
    week = 1;
  }
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d", year, week);
  return text;
}

std::string iso_timestamp(int64_t ms) {
  const std::time_t seconds = static_cast<std::time_t>(ms / 1000 - (ms % 1000 < 0 ? 1 : 0));
  const int millis = static_cast<int>(((ms % 1000) + 1000) % 1000);
  std::tm t{};
  gmtime_r(&seconds, &t);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                t.tm_hour, t.tm_min, t.tm_sec, millis);
  return text;
}

}  // namespace lomaru
