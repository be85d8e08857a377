#pragma once
// Turns validated lesson sources into the stored forms of one language: the
// `payload` and `catalog` JSON of the curriculum databases and the summary.
#include <optional>
#include <string>
#include <vector>

#include "core/base/json.h"

namespace lomaru::content_compiler {

struct LessonNumber {
  int unit = 0;
  int lesson = 0;
};

// "2.10" → {2, 10}; decimal numbers without leading zeros, nothing else.
std::optional<LessonNumber> parse_lesson_id(const std::string& id);

// How many translatable texts a language has written out (the rest falls back to English).
struct Coverage {
  size_t written = 0;
  size_t total = 0;
};

// Resolves translatable texts for one language and counts coverage while doing so.
class TextResolver {
 public:
  explicit TextResolver(std::string language) : language_(std::move(language)) {}

  // A plain string as it stands; a map by language, then English, then the
  // first non-empty entry.
  std::string text(const Json& translatable);
  const Coverage& coverage() const { return coverage_; }
  const std::string& language() const { return language_; }

 private:
  std::string language_;
  Coverage coverage_;
};

// The stored payload of one lesson for the resolver's language; the Chinese
// databases also get the pronunciation aids laid into the source.
OrderedJson lesson_payload(const Json& source, TextResolver& texts);

// {worksheetCount, exerciseCount, hasListeningSpeaking, vocabularyWords} of a payload.
OrderedJson content_summary(const OrderedJson& payload);

// The stored catalog record: the payload's id, title and vocabulary, no worksheet,
// no listening-and-speaking, and the summary.
OrderedJson lesson_catalog(const OrderedJson& payload);

}  // namespace lomaru::content_compiler
