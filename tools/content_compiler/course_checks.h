#pragma once
// Course-wide checks over the loaded lessons. They warn; the build fails on them
// only when asked to (lomaru_content_compiler --warnings-as-errors-through-unit N).
//  - untaught words: a word an exercise uses (a jumbled-sentence token, a fill-in
//    answer or option, a matching prompt or answer written in Thai) that the
//    vocabulary of this and the earlier lessons does not teach;
//  - token cuts: the same text cut into jumbled-sentence tokens in two ways (one
//    token in one place, several in another), and whole numbers cut in parts.
// Deliberate exceptions live in data/curriculum/check-exceptions.json, each with
// the reason it is allowed.
#include <string>
#include <vector>

#include "core/base/json.h"
#include "tools/content_compiler/lesson_validator.h"

namespace lomaru::content_compiler {

struct CourseWarning {
  std::string lesson;  // "2.14"
  int unit = 0;
  std::string check;    // "untaught" or "cut"
  std::string text;     // the word or the text that was cut
  std::string message;  // says where, and what the other lessons do
  std::string to_string() const;  // "2.14: message"
};

struct CheckException {
  std::string thai;
  std::string lesson;  // empty: in every lesson
  std::string why;
};

struct CheckExceptions {
  std::vector<CheckException> words;  // may be used without being taught (names, deliberate previews)
  std::vector<CheckException> cuts;   // may be cut differently (a lesson that teaches the parts)
};

// Reads check-exceptions.json ({"words": [...], "cuts": [...]}, entries
// {"thai", "lesson"?, "why"}); an entry without a reason is a fault.
CheckExceptions parse_check_exceptions(const Json& doc, const std::string& display, std::vector<LessonFault>& faults);

// `lessons` are validated lesson documents in course order.
std::vector<CourseWarning> untaught_word_warnings(const std::vector<Json>& lessons, const CheckExceptions& exceptions);
std::vector<CourseWarning> token_cut_warnings(const std::vector<Json>& lessons, const CheckExceptions& exceptions);

// Both checks: the untaught words first, then the cuts.
std::vector<CourseWarning> course_warnings(const std::vector<Json>& lessons, const CheckExceptions& exceptions);

}  // namespace lomaru::content_compiler
