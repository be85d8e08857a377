#pragma once
// Checks one lesson source file (data/curriculum/lessons/<id>.json) against the
// lesson source format. Every fault names the file and the field, so a broken
// lesson can be fixed without reading the compiler.
#include <string>
#include <vector>

#include "core/base/json.h"

namespace lomaru::content_compiler {

// The thirteen interface languages, in the order content is built (from the
// language registry, data/languages.json, compiled into the compiler).
const std::vector<std::string>& content_languages();

struct LessonFault {
  std::string file;   // as given, e.g. "lessons/1.0.json"
  std::string field;  // JSON path, e.g. "worksheet[2].questions[0].correctIndex"; empty for the whole file
  std::string message;

  std::string to_string() const;  // "lessons/1.0.json: worksheet[2]...: message"
};

// `file_name` is the file's own name ("1.10.json"): the lesson id must match it.
// `display_name` is what faults call the file.
std::vector<LessonFault> validate_lesson(const Json& lesson, const std::string& file_name,
                                         const std::string& display_name);

// Parses and validates a file's text; a parse failure is one fault.
std::vector<LessonFault> validate_lesson_text(const std::string& text, const std::string& file_name,
                                              const std::string& display_name);

}  // namespace lomaru::content_compiler
