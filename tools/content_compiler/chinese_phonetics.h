#pragma once
// Pronunciation aids for Chinese readers: Zhuyin and a sound-alike Hanzi
// spelling for each vocabulary item, and for the Thai words and phrases of a
// worksheet their romanization, Zhuyin and Hanzi. They are written once per
// lesson, in translations/zh-TW/phonetics/<lesson id>.json, and compiled into
// the databases of both Chinese interface languages.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/base/json.h"
#include "tools/content_compiler/lesson_validator.h"

namespace lomaru::content_compiler {

// The interface languages whose databases carry the aids.
bool carries_chinese_phonetics(const std::string& language);

// The course's own romanization of Thai: every vocabulary entry (alternatives
// apart) and every listening prompt of every lesson, keyed by the Thai without
// blanks. A text is checked by cutting it into such entries.
class CourseRomanizations {
 public:
  explicit CourseRomanizations(const std::vector<const Json*>& lessons);

  enum class Verdict {
    kMatches,       // some cut into course words says exactly the romanization's syllables
    kDiffers,       // the text cuts into course words, but none says these syllables
    kUnknownWords,  // the text holds something the course never romanizes (a name, a digit, an abbreviation)
  };
  struct Check {
    Verdict verdict = Verdict::kUnknownWords;
    std::string course;  // with kDiffers: what one cut of the course's words says
  };
  Check check(const std::string& thai, const std::string& romanization) const;

 private:
  std::map<std::string, std::set<std::string>> words_;
  size_t longest_ = 0;  // bytes
};

struct PhoneticsResult {
  size_t vocabulary = 0;  // vocabulary items given aids
  size_t worksheet = 0;   // worksheet texts given aids
  size_t unchecked = 0;   // worksheet texts with words the course never romanizes
};

// Checks one lesson's aids file and lays the aids into the lesson: `zhuyin` and
// `hanzi` on its vocabulary items, the map `worksheetPhonetics` on the lesson.
// The file is {"vocabulary": {thai: {zhuyin, hanzi}}, "worksheet": {thai:
// {romanization, zhuyin, hanzi}}}. Faults name the file and the entry.
PhoneticsResult apply_chinese_phonetics(Json& lesson, const Json& file, const std::string& display,
                                        const CourseRomanizations& course, std::vector<LessonFault>& faults);

}  // namespace lomaru::content_compiler
