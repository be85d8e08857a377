// Every vocabulary word of the course, read from the lesson files, romanizes
// exactly as the lesson writes it (with the exception lexicon). Where we
// believe the lesson is wrong, the case is listed below with the reason; the
// test then checks that the lesson still says so, so that a corrected lesson
// removes its entry here.
#include <gtest/gtest.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "core/thai/romanization.h"

namespace lomaru::thai {
namespace {

namespace fs = std::filesystem;

std::string nfc(const std::string& text) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* normalizer = icu::Normalizer2::getNFCInstance(status);
  std::string out;
  normalizer->normalize(icu::UnicodeString::fromUTF8(text), status).toUTF8String(out);
  return out;
}

std::vector<std::string> split(const std::string& text, char sep) {
  std::vector<std::string> parts;
  std::stringstream in(text);
  for (std::string part; std::getline(in, part, sep);) parts.push_back(part);
  return parts;
}

struct Word {
  std::string thai, phonetic, where;
};

std::vector<Word> course_words() {
  std::vector<Word> words;
  for (const auto& entry : fs::directory_iterator(fs::path(LOMARU_SOURCE_DIR) / "data" / "curriculum" / "lessons")) {
    std::ifstream in(entry.path());
    const auto lesson = nlohmann::json::parse(in);
    for (const auto& item : lesson.value("vocabulary", nlohmann::json::array())) {
      const auto thai = split(item.value("thai", ""), '/');
      const auto roman = split(item.value("phonetic", ""), '/');
      if (thai.size() != roman.size()) continue;  // the course test reports this
      for (size_t i = 0; i < thai.size(); ++i)
        words.push_back({thai[i], nfc(roman[i]), entry.path().filename().string()});
    }
  }
  return words;
}

// Lesson readings we believe wrong: Thai → {what the lesson writes, what it should be, why}.
struct Doubt {
  std::string lesson, ours, why;
};
// Empty while the lessons and the rules agree.
const std::map<std::string, Doubt> kLessonDoubts = {};

TEST(CourseWords, RomanizeAsTheLessonsWriteThem) {
  const auto words = course_words();
  ASSERT_GT(words.size(), 1000u);
  std::vector<std::string> wrong;
  for (const Word& word : words) {
    const std::string ours = romanize(word.thai);
    if (auto doubt = kLessonDoubts.find(word.thai); doubt != kLessonDoubts.end()) {
      EXPECT_EQ(word.phonetic, nfc(doubt->second.lesson)) << word.thai << ": the lesson changed; drop it from the doubts";
      EXPECT_EQ(ours, nfc(doubt->second.ours)) << word.thai;
      continue;
    }
    if (ours != word.phonetic) wrong.push_back(word.where + " " + word.thai + ": lesson " + word.phonetic + ", ours " + ours);
  }
  std::string report;
  for (const auto& line : wrong) report += line + "\n";
  EXPECT_TRUE(wrong.empty()) << wrong.size() << " words differ:\n" << report;
}

TEST(CourseWords, EveryLessonRomanizationReadsBackToItself) {
  // The course's letters parse into phonemes and render back unchanged, so
  // every other style can be given for any word the course writes.
  for (const Word& word : course_words()) {
    auto parsed = parse_course_romanization(word.phonetic);
    ASSERT_TRUE(parsed) << word.where << " " << word.phonetic;
    std::string back;
    for (const auto& w : parsed.value()) back += (back.empty() ? "" : " ") + render_word(w, RomanizationStyle::Course);
    EXPECT_EQ(back, word.phonetic) << word.where << " " << word.thai;
  }
}

}  // namespace
}  // namespace lomaru::thai
