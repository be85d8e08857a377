#include "core/content/lesson_id.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <tuple>

namespace lomaru::content {

namespace {

std::optional<int> decimal(std::string_view digits, bool allow_leading_zero) {
  if (digits.empty() || digits.size() > 9) return std::nullopt;
  if (!allow_leading_zero && digits.size() > 1 && digits.front() == '0') return std::nullopt;
  int value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

std::string_view trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n\f\v");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n\f\v") - first + 1);
}

// The number before the first full stop, when the text begins with digits and a full stop.
std::optional<int> leading_unit_number(std::string_view text) {
  const auto dot = text.find('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return decimal(text.substr(0, dot), true);
}

}  // namespace

std::optional<CurriculumLessonNumber> parse_curriculum_lesson_id(std::string_view id) {
  const auto dot = id.find('.');
  if (dot == std::string_view::npos) return std::nullopt;
  const auto unit = decimal(id.substr(0, dot), false);
  const auto lesson = decimal(id.substr(dot + 1), false);
  if (!unit || !lesson) return std::nullopt;
  return CurriculumLessonNumber{*unit, *lesson};
}

bool lesson_belongs_to_unit(std::string_view lesson_id, int unit_id) {
  const std::string prefix = std::to_string(unit_id) + ".";
  return lesson_id.starts_with(prefix);
}

bool lesson_id_less(std::string_view a, std::string_view b) {
  const auto left = parse_curriculum_lesson_id(a);
  const auto right = parse_curriculum_lesson_id(b);
  if (left && right) return std::tie(left->unit, left->lesson) < std::tie(right->unit, right->lesson);
  if (left || right) return left.has_value();
  return a < b;
}

ResolvedLessonId resolve_lesson_id(std::string_view text, const std::vector<int>& unit_ids) {
  if (const auto unit = leading_unit_number(text);
      unit && std::find(unit_ids.begin(), unit_ids.end(), *unit) != unit_ids.end()) {
    return {LessonIdKind::Curriculum, std::string(text)};
  }
  if (text == "review") return {LessonIdKind::Review, "review"};
  if (text == "my-name") return {LessonIdKind::MyName, "my-name"};
  std::string lowered(trim(text));
  std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  constexpr std::string_view prefix = "custom-";
  if (lowered.starts_with(prefix) && lowered.size() > prefix.size() &&
      std::all_of(lowered.begin() + prefix.size(), lowered.end(), [](unsigned char c) { return std::isdigit(c); })) {
    return {LessonIdKind::Custom, lowered};
  }
  return {LessonIdKind::Custom, std::string(text)};
}

std::string lesson_id_kind_code(LessonIdKind kind) {
  switch (kind) {
    case LessonIdKind::Curriculum: return "curriculum";
    case LessonIdKind::Review: return "review";
    case LessonIdKind::MyName: return "my-name";
    case LessonIdKind::Custom: return "custom";
  }
  return "custom";
}

}  // namespace lomaru::content
