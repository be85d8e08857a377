// The course checks of the content compiler: words an exercise uses before a
// lesson teaches them, and the same text cut into jumbled-sentence tokens in two
// ways. Small courses written inline show each rule; the course itself must have
// no warnings in its finished units.
#include <gtest/gtest.h>

#include <filesystem>

#include "tools/content_compiler/content_build.h"
#include "tools/content_compiler/course_checks.h"

using namespace lomaru;
using namespace lomaru::content_compiler;

namespace {

// Units whose lessons are finished: a warning in them is a fault.
constexpr int kFinishedThroughUnit = 6;

Json lesson(const std::string& id, const std::vector<std::string>& words, const std::vector<Json>& worksheet) {
  Json vocabulary = Json::array();
  for (const auto& word : words) vocabulary.push_back({{"thai", word}, {"phonetic", "x"}, {"translations", {{"en", "x"}}}});
  return {{"id", id}, {"title", {{"en", id}}}, {"vocabulary", vocabulary}, {"worksheet", worksheet}};
}

Json jumbled(const std::vector<std::string>& order, const std::string& hint = "A man says: something.") {
  return {{"type", "JUMBLED_SENTENCE"},
          {"prompt", {{"en", "Put the words in order."}}},
          {"sentences", Json::array({{{"correctOrder", order}, {"hint", {{"en", hint}}}}})}};
}

Json fill(const std::string& answer, const std::vector<std::string>& options) {
  return {{"type", "FILL_IN_THE_BLANK"},
          {"prompt", {{"en", "Fill in."}}},
          {"sentences", Json::array({{{"start", ""}, {"correctAnswer", answer}, {"end", ""}, {"options", options}}})}};
}

Json matching(const std::string& prompt) {
  return {{"type", "MATCHING"},
          {"prompt", {{"en", "Match."}}},
          {"pairs", Json::array({{{"prompt", prompt}, {"answer", {{"en", "meaning"}}}}})}};
}

// "lesson word" for each warning, in order.
std::vector<std::string> found(const std::vector<CourseWarning>& warnings) {
  std::vector<std::string> out;
  for (const auto& warning : warnings) out.push_back(warning.lesson + " " + warning.text);
  return out;
}

struct CheckCase {
  const char* name;
  std::vector<Json> lessons;
  CheckExceptions exceptions;
  std::vector<std::string> expected;
};

class UntaughtWords : public ::testing::TestWithParam<CheckCase> {};

TEST_P(UntaughtWords, AreFoundInTheLessonThatUsesThem) {
  const CheckCase& c = GetParam();
  const auto warnings = untaught_word_warnings(c.lessons, c.exceptions);
  EXPECT_EQ(found(warnings), c.expected);
  for (const auto& warning : warnings) EXPECT_EQ(warning.check, "untaught");
}

INSTANTIATE_TEST_SUITE_P(
    Courses, UntaughtWords,
    ::testing::Values(
        CheckCase{"taught_here_or_earlier",
                  {lesson("1.0", {"ผม", "ครับ"}, {}), lesson("1.1", {"ไป"}, {jumbled({"ผม", "ไป", "ครับ"})})},
                  {},
                  {}},
        CheckCase{"used_before_its_lesson",
                  {lesson("1.0", {"ผม", "ครับ"}, {jumbled({"ผม", "กลับ", "ครับ"})}), lesson("1.1", {"กลับ"}, {})},
                  {},
                  {"1.0 กลับ"}},
        // Alternatives are words of their own; a phrase of taught words is taught;
        // a token is reported whole even when a taught word covers part of it.
        CheckCase{"alternatives_phrases_and_whole_tokens",
                  {lesson("1.0", {"ห้องครัว", "ไป/มา", "ว่า", "ไม่"},
                          {fill("ห้องครัว/ครัว", {"ห้องครัว", "มา"}), matching("ไม่ไป ไม่มา"), jumbled({"ว่า", "กว่า"})})},
                  {},
                  {"1.0 ครัว", "1.0 กว่า"}},
        CheckCase{"a_matching_prompt_shows_only_what_is_missing",
                  {lesson("1.0", {"ผม", "หิว", "ครับ"}, {matching("ผมหิวข้าวครับ")})},
                  {},
                  {"1.0 ข้าว"}},
        // Numbers, digits, a name on the exceptions list and a word glossed in the hint.
        CheckCase{"numbers_names_and_glosses_pass",
                  {lesson("1.0", {"ผม", "อายุ", "ปี", "อยู่", "ครับ"},
                          {jumbled({"ผม", "อายุ", "ยี่สิบห้า", "ปี", "ครับ"}), fill("25", {"25", "๒๕"}),
                           matching("ทอม 30 ปี"),
                           jumbled({"ผม", "อยู่", "เชียงใหม่", "ครับ"}), jumbled({"ผม", "อยู่", "ลำปาง", "ครับ"},
                                                                               "A man says: I live in Lampang (ลำปาง).")})},
                  {{{"ทอม", "", "a name"}, {"เชียงใหม่", "", "a place name"}}, {}},
                  {}},
        CheckCase{"an_exception_for_one_lesson",
                  {lesson("1.0", {"ครับ"}, {jumbled({"แกงจืด", "ครับ"})}), lesson("1.1", {}, {jumbled({"แกงจืด", "ครับ"})})},
                  {{{"แกงจืด", "1.1", "previewed on purpose"}}, {}},
                  {"1.0 แกงจืด"}}),
    [](const ::testing::TestParamInfo<CheckCase>& info) { return std::string(info.param.name); });

class TokenCuts : public ::testing::TestWithParam<CheckCase> {};

TEST_P(TokenCuts, DifferentCutsOfOneTextAreFoundInTheLaterLesson) {
  const CheckCase& c = GetParam();
  const auto warnings = token_cut_warnings(c.lessons, c.exceptions);
  EXPECT_EQ(found(warnings), c.expected);
  for (const auto& warning : warnings) EXPECT_EQ(warning.check, "cut");
}

INSTANTIATE_TEST_SUITE_P(
    Courses, TokenCuts,
    ::testing::Values(
        CheckCase{"one_token_then_cut",
                  {lesson("1.0", {}, {jumbled({"คุณ", "มาจาก", "ไหน"})}), lesson("1.1", {}, {jumbled({"ผม", "มา", "จาก", "ลาว"})})},
                  {},
                  {"1.1 มาจาก"}},
        CheckCase{"cut_then_one_token",
                  {lesson("1.0", {}, {jumbled({"มา", "จาก", "ไหน"})}), lesson("1.1", {}, {jumbled({"มาจาก", "ลาว"})}),
                   lesson("1.2", {}, {jumbled({"มา", "จาก", "จีน"})})},
                  {},
                  {"1.1 มาจาก"}},
        CheckCase{"the_same_cut_everywhere",
                  {lesson("1.0", {}, {jumbled({"อัน", "นี้", "ครับ"})}), lesson("1.1", {}, {jumbled({"อัน", "นี้", "ค่ะ"})})},
                  {},
                  {}},
        CheckCase{"a_number_cut_in_parts",
                  {lesson("1.0", {}, {jumbled({"อายุ", "ยี่สิบ", "ห้า", "ปี"}), jumbled({"สอง", "คน"})})},
                  {},
                  {"1.0 ยี่สิบห้า"}},
        CheckCase{"a_lesson_that_teaches_the_parts",
                  {lesson("1.0", {}, {jumbled({"คุณ", "มาจาก", "ไหน"})}), lesson("1.1", {}, {jumbled({"ผม", "มา", "จาก", "ลาว"})})},
                  {{}, {{"มาจาก", "1.1", "the lesson teaches มา and จาก"}}},
                  {}}),
    [](const ::testing::TestParamInfo<CheckCase>& info) { return std::string(info.param.name); });

TEST(CheckExceptionsFile, EveryEntrySaysWhy) {
  std::vector<LessonFault> faults;
  const Json doc = Json::parse(R"({
    "about": "exceptions",
    "words": [{"thai": "ทอม", "why": "a name"}, {"thai": "ก.พ.", "lesson": "1.13", "why": "an abbreviation"},
              {"thai": "สมชาย"}, {"thai": "นิด", "why": "a name", "lesson": "first"}, {"thai": "x", "why": "not Thai"}],
    "cuts": [{"thai": "มาจาก", "why": "taught in parts", "note": "?"}],
    "names": []
  })");
  const CheckExceptions exceptions = parse_check_exceptions(doc, "check-exceptions.json", faults);
  ASSERT_EQ(exceptions.words.size(), 2u);
  EXPECT_EQ(exceptions.words[1].lesson, "1.13");
  EXPECT_TRUE(exceptions.cuts.empty());
  std::vector<std::string> fields;
  for (const auto& fault : faults) fields.push_back(fault.field);
  EXPECT_EQ(fields, (std::vector<std::string>{"cuts[0].note", "names", "words[2].why", "words[3].lesson", "words[4].thai"}));
}

TEST(CourseChecks, TheFinishedUnitsHaveNoWarnings) {
  const auto sources = load_sources(std::filesystem::path(LOMARU_SOURCE_DIR) / "data" / "curriculum");
  for (const auto& fault : sources.faults) {
    if (fault.file == "check-exceptions.json") ADD_FAILURE() << fault.to_string();
  }
  ASSERT_FALSE(sources.lessons.empty());
  for (const auto& warning : course_warnings(sources)) {
    if (warning.unit <= kFinishedThroughUnit) ADD_FAILURE() << warning.to_string();
  }
}

}  // namespace
