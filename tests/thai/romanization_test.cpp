// Romanization of text (word division, exceptions, ๆ, other scripts), the
// course-romanization reader, the exception file's format, and the
// command-line modes.
#include "core/thai/romanization.h"

#include <gtest/gtest.h>

#include <sstream>

#include "core/thai/thai_cli.h"

namespace lomaru::thai {
namespace {

TEST(Romanize, ReadsTextWordByWord) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},
      {"ไม่เอาครับ", "mâi ao khráp"},
      {"สวัสดีครับ", "sà-wàt-dii khráp"},
      {"ขอบคุณค่ะ!", "khɔ̀ɔp-khun khâ!"},
      {"ห้องน้ำอยู่ที่ไหนครับ", "hɔ̂ŋ náam yùu tîi-nǎi khráp"},
      {"อาหารไทยอร่อยมาก", "aa-hǎan tai à-rɔ̀y mâak"},
      {"ยินดีที่ได้รู้จัก", "yin-dii tîi dâai rúu-jàk"},
      {"ช้า ๆ", "cháa-cháa"},
      {"เร็ว ๆ นี้", "reo-reo-níi"},
      {"Hello ครับ 555", "Hello khráp hâa-hâa-hâa"},  // 555 as the exceptions read it
      // Whole numbers are read out as one word; times, decimals and numbers
      // starting with 0 stay as written.
      {"รายงานตัว 90 วัน", "raai-ŋaan dtua gâao-sìp wan"},
      {"ปี ๒๕๖๗", "bpii sɔ̌ɔŋ-pan-hâa-rɔ́ɔy-hòk-sìp-jèt"},
      {"21 คน 101 คน", "yîi-sìp-èt khon nʉ̀ŋ-rɔ́ɔy-èt khon"},
      {"1,000,000", "nʉ̀ŋ-láan"},
      {"โทร 0812345678 ตอน 12:30", "too 0812345678 dtɔɔn 12:30"},
      // Abbreviations by their letters' names, one word however they are dotted.
      {"กทม.", "gɔɔ-tɔɔ-mɔɔ"},
      {"พ.ร.บ.", "pɔɔ-rɔɔ-bɔɔ"},
      // The course's word division: a head noun is a word of its own, a bound
      // prefix joins the word after it.
      {"รถยนต์", "rót yon"},
      {"คำถาม", "kham tǎam"},
      {"แสดงความยินดี", "sà-dɛɛŋ khwaam-yin-dii"},
      // Words the exceptions mark "inside" keep their reading within longer
      // ones (น้ำ is always náam), others only where they stand alone (เก้า
      // gâao, but เก้าอี้ gâo-îi).
      {"น้ำใจ", "náam-jai"},
      {"ต้นไม้", "dtôn-máai"},
      {"เก้าอี้", "gâo-îi"},
  };
  for (const auto& [thai, roman] : cases) EXPECT_EQ(romanize(thai), roman) << thai;
  EXPECT_EQ(romanize("ภาษาไทย", {RomanizationStyle::Ipa}), "pʰaː˧.saː˩˩˦ tʰaj˧");
  EXPECT_EQ(romanize("ภาษาไทย", {RomanizationStyle::Rtgs}), "phasa thai");
}

TEST(Romanize, RulesOnlyReadsEachSpacedPieceAsOneWord) {
  // No exceptions (ได้ keeps the short vowel its spelling shows) and no word division.
  EXPECT_EQ(romanize("ได้ ไหม", {RomanizationStyle::Course, true}), "dâi mǎi");
  EXPECT_EQ(romanize("สวัสดีครับ", {RomanizationStyle::Course, true}), "sà-wàt-dii-khráp");
}

TEST(Romanize, ExceptionsComeFromTheirFile) {
  auto exceptions = PronunciationExceptions::parse("# comment\nกา\tgáa\nน้ำปลา\tnáam bplaa\n");
  ASSERT_TRUE(exceptions) << exceptions.error().message;
  EXPECT_EQ(exceptions.value().size(), 2u);
  RomanizeOptions options;
  options.exceptions = &exceptions.value();
  EXPECT_EQ(romanize("กา", options), "gáa");
  EXPECT_EQ(romanize("น้ำปลา", options), "náam bplaa");

  auto inside = PronunciationExceptions::parse("ใจ\tjaai\tinside\n");
  ASSERT_TRUE(inside) << inside.error().message;
  options.exceptions = &inside.value();
  EXPECT_EQ(romanize("ใจ", options), "jaai");
  EXPECT_EQ(romanize("น้ำใจ", options), "nám-jaai");

  for (const char* bad : {"กา gaa\n", "กา\tgxq\n", "กา\tgàà\n", "กา\t\n", "กา\tgaa\toutside\n",
                          "กาแฟ\tgaa fɛɛ\tinside\n"})
    EXPECT_FALSE(PronunciationExceptions::parse(bad)) << bad;
  EXPECT_GT(PronunciationExceptions::embedded().size(), 50u);
}

TEST(CourseRomanization, ReadsBackWhatItRenders) {
  for (const char* text : {"sà-wàt-dii khráp", "khɔ̀ɔp-khun", "mʉ̂a-rài", "khwǎa", "bprà-têet", "ɔ́t-dtree-lia",
                           "sǔay", "nɔ́ɔy", "khǐao", "hǐu", "ŋən", "frii", "dtroŋ", "gwàa"}) {
    auto words = parse_course_romanization(text);
    ASSERT_TRUE(words) << text;
    std::string back;
    for (const auto& word : words.value()) back += (back.empty() ? "" : " ") + render_word(word, RomanizationStyle::Course);
    EXPECT_EQ(back, text);
  }
  // NFD input (a tone as a separate mark) reads the same as NFC.
  EXPECT_EQ(parse_course_romanization("kha\u0301p").value(), parse_course_romanization("kháp").value());
  for (const char* bad : {"", "x", "gaa-", "khrrap", "gàà", "g1"}) EXPECT_FALSE(parse_course_romanization(bad)) << bad;
}

TEST(Cli, SegmentsAndRomanizesLineByLine) {
  std::istringstream in("ดีมากๆ\r\nabc 12:30\n\n");
  std::ostringstream out;
  EXPECT_EQ(run_segment_cli(in, out), 0);
  EXPECT_EQ(out.str(), "ดี|มาก|ๆ\nabc| |12:30\n\n");

  std::istringstream lines("สวัสดีครับ\nไม่เอาครับ\n");
  std::ostringstream ipa;
  EXPECT_EQ(run_romanize_cli(lines, ipa, RomanizationStyle::Ipa, false), 0);
  EXPECT_EQ(ipa.str(), "saʔ˨˩.wat̚˨˩.diː˧ kʰrap̚˦˥\nmaj˥˩ ʔaw˧ kʰrap̚˦˥\n");
  EXPECT_EQ(parse_romanization_style("paiboon"), RomanizationStyle::Paiboon);
  EXPECT_FALSE(parse_romanization_style("pinyin"));
}

}  // namespace
}  // namespace lomaru::thai
