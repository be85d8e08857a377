#pragma once
// Unit and lesson identifiers: curriculum ids ("1.0", "2.10"), the special ids
// "review" and "my-name", and custom lesson ids ("custom-" and a number).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lomaru::content {

inline constexpr int kFirstUnit = 1;
inline constexpr int kLastUnit = 6;

struct CurriculumLessonNumber {
  int unit = 0;
  int lesson = 0;
};

// "2.10" → {2, 10}: both decimal numbers without leading zeros.
std::optional<CurriculumLessonNumber> parse_curriculum_lesson_id(std::string_view id);

// True when `lesson_id` begins with the unit number followed by a full stop.
bool lesson_belongs_to_unit(std::string_view lesson_id, int unit_id);

// Course order: by unit, then numerically by lesson number ("1.9" < "1.10");
// ids that are not curriculum ids sort after them, by text.
bool lesson_id_less(std::string_view a, std::string_view b);

enum class LessonIdKind { Curriculum, Review, MyName, Custom };

struct ResolvedLessonId {
  LessonIdKind kind = LessonIdKind::Custom;
  std::string id;  // custom ids trimmed and in lower case
};

// A text is a curriculum id when it begins with digits and a full stop and the
// number before the full stop is one of `unit_ids`. "review" and "my-name" are
// themselves; "custom-" + digits (any case, blanks around) is that custom id;
// anything else is looked up among custom lessons as written.
ResolvedLessonId resolve_lesson_id(std::string_view text, const std::vector<int>& unit_ids);

std::string lesson_id_kind_code(LessonIdKind kind);  // "curriculum", "review", "my-name", "custom"

}  // namespace lomaru::content
