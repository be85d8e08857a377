// The segmenter on the cases that break naive ones (mixed scripts, numbers
// with separators, ๆ, elongated words, emoji, unknown names), and two
// properties over many lines: the segments give the input back byte for
// byte, and no segment boundary falls inside a Thai character cluster.
#include "core/thai/segmenter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "core/thai/clusters.h"
#include "core/thai/lexicon.h"
#include "core/thai/thai_text.h"

namespace lomaru::thai {
namespace {

std::string joined(const std::vector<std::string>& pieces) {
  std::string out;
  for (const auto& piece : pieces) out += (out.empty() ? "" : "|") + piece;
  return out;
}

TEST(Segmenter, SplitsMixedText) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},
      {"คุณชื่ออะไรครับ", "คุณ|ชื่อ|อะไร|ครับ"},
      {"ผมชอบกินข้าวผัดกับ Coke ราคา 1,000.50 บาท", "ผม|ชอบ|กิน|ข้าวผัด|กับ| |Coke| |ราคา| |1,000.50| |บาท"},
      {"เจอกัน 12:30 น. ที่ BTS", "เจอ|กัน| |12:30| |น.| |ที่| |BTS"},
      {"iPhone15 ใหม่", "iPhone15| |ใหม่"},
      {"ปี ๒๕๖๗", "ปี| |๒๕๖๗"},
      // ๆ repeats the word before it and is a segment of its own.
      {"ดีมากๆ", "ดี|มาก|ๆ"},
      {"ช้า ๆ หน่อย", "ช้า| |ๆ| |หน่อย"},
      // An elongated word stays one segment; marks stand one by one, an ellipsis whole.
      {"อร่อยมากกกก!!!", "อร่อย|มากกกก|!|!|!"},
      {"ไปแล้ว....", "ไป|แล้ว|...."},
      // A name the lexicon does not know stays whole.
      {"นายปุณยวีร์มาหาคุณ", "นาย|ปุณยวีร์|มา|หา|คุณ"},
      {"นายชญานิศมาหาคุณ", "นาย|ชญานิศ|มา|หา|คุณ"},
      // A one-letter word (ณ) is a word among words, but next to a name the final of its syllable.
      {"หักภาษี ณ ที่จ่าย", "หัก|ภาษี| |ณ| |ที่|จ่าย"},
      {"แม่งงง", "แม่งงง"},
      // Abbreviations keep their marks.
      {"กรุงเทพฯ สวยมาก", "กรุงเทพฯ| |สวย|มาก"},
      {"ผัก ผลไม้ ฯลฯ", "ผัก| |ผลไม้| |ฯลฯ"},
      // Emoji with skin tones, ZWJ families and flags are one segment each.
      {"👍🏽👨‍👩‍👧 สวัสดี🇹🇭", "👍🏽|👨‍👩‍👧| |สวัสดี|🇹🇭"},
      {"  \t", "  \t"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(joined(segment(text)), expected) << text;
}

TEST(Segmenter, KindsAndCounts) {
  const auto spans = Segmenter::shared().segment_spans("ดีมากๆ OK 55 🙂 ปุณยวีร์");
  std::vector<SegmentKind> kinds;
  for (const auto& span : spans) kinds.push_back(span.kind);
  const std::vector<SegmentKind> expected = {
      SegmentKind::ThaiWord, SegmentKind::ThaiWord, SegmentKind::Repeat, SegmentKind::Space,  SegmentKind::Latin,
      SegmentKind::Space,    SegmentKind::Number,   SegmentKind::Space,  SegmentKind::Emoji,  SegmentKind::Space,
      SegmentKind::ThaiUnknown};
  EXPECT_EQ(kinds, expected);
  EXPECT_EQ(count_thai_words(""), 0u);
  EXPECT_EQ(count_thai_words("hello 123"), 0u);
  EXPECT_EQ(count_thai_words("ดีมากๆ OK 55 🙂 ปุณยวีร์"), 3u);
  EXPECT_EQ(segment_batch({"สวัสดีครับ", ""}), (std::vector<std::vector<std::string>>{{"สวัสดี", "ครับ"}, {}}));
}

// Lines that exercise the properties: the course's Thai, random mixtures of
// Thai letters, marks, Latin, digits, emoji and spaces (seeded), and bytes
// that are not UTF-8.
std::vector<std::string> property_lines() {
  std::vector<std::string> lines;
  const auto lessons = std::filesystem::path(LOMARU_SOURCE_DIR) / "data" / "curriculum" / "lessons";
  std::function<void(const nlohmann::json&)> collect = [&](const nlohmann::json& v) {
    if (v.is_string()) {
      const auto& text = v.get_ref<const std::string&>();
      if (text.find("\xE0\xB8") != std::string::npos || text.find("\xE0\xB9") != std::string::npos)
        lines.push_back(text);
    } else if (v.is_structured()) {
      for (const auto& child : v) collect(child);
    }
  };
  for (const auto& entry : std::filesystem::directory_iterator(lessons)) {
    std::ifstream in(entry.path());
    collect(nlohmann::json::parse(in));
  }
  std::mt19937 random(18);
  const std::u32string alphabet =
      U"กขคงจชซดตถทนบปผพฟมยรลวสหอฮฤะัาำิีึืุูเแโใไ็่้๊๋์ๆฯ ab1,.:!😀🏽\u200D๑";
  for (int n = 0; n < 3000; ++n) {
    std::u32string line;
    const int length = static_cast<int>(random() % 40);
    for (int k = 0; k < length; ++k) line += alphabet[random() % alphabet.size()];
    lines.push_back(encode_utf8(line));
  }
  lines.push_back("\xFF\xFEกิน\xE0\xB8");  // stray bytes and a cut-off character
  return lines;
}

TEST(Segmenter, GivesTheInputBackAndNeverSplitsACluster) {
  const auto lines = property_lines();
  ASSERT_GT(lines.size(), 3500u);
  for (const auto& line : lines) {
    const auto spans = Segmenter::shared().segment_spans(line);
    std::string back;
    for (const auto& span : spans) {
      ASSERT_GT(span.length, 0u) << line;
      back += line.substr(span.offset, span.length);
    }
    ASSERT_EQ(back, line);
    const DecodedText decoded = decode_utf8(line);
    size_t cp = 0;
    for (size_t k = 1; k < spans.size(); ++k) {
      while (decoded.offsets[cp] < spans[k].offset) ++cp;
      // A boundary between two Thai letters must be one the cluster rules allow.
      if (cp > 0 && is_thai_letter(decoded.chars[cp - 1]) && is_thai_letter(decoded.chars[cp])) {
        EXPECT_TRUE(cluster_break_allowed(decoded.chars, cp)) << line << " at " << cp;
      }
    }
  }
}

TEST(Clusters, KeepMarksAndSplitVowelsWithTheirConsonant) {
  const std::vector<std::pair<std::u32string, std::vector<uint32_t>>> cases = {
      {U"", {}},
      {U"กิน", {0, 2, 3}},          // กิ|น
      {U"เดือน", {0, 4, 5}},        // เดือ|น: the อ of เ–ือ stays
      {U"เรียน", {0, 4, 5}},        // เรีย|น
      {U"ตัว", {0, 3}},             // ั needs the letter after it
      {U"เป็น", {0, 4}},            // the final after ็
      {U"จันทร์", {0, 3, 6}},       // ทร์ is silent with the syllable before
      {U"เธอ", {0, 3}},
      {U"น้ำ", {0, 3}},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(cluster_boundaries(text), expected) << encode_utf8(text);
}

TEST(Lexicon, HoldsTheWordsAndRejectsDamage) {
  const Lexicon& lexicon = Lexicon::embedded();
  EXPECT_GT(lexicon.word_count(), 30000u);
  EXPECT_TRUE(lexicon.contains(U"โรงพยาบาล"));
  EXPECT_TRUE(lexicon.contains(U"ขี้เกียจ"));
  EXPECT_GT(lexicon.weight(U"ที่"), lexicon.weight(U"ขี้เกียจ"));
  // Phrases of the word list that the corpora always split are left out.
  EXPECT_FALSE(lexicon.contains(U"นะคะ"));
  EXPECT_FALSE(lexicon.contains(U"ผมชอบ"));

  const auto bytes = Lexicon::embedded_bytes();
  EXPECT_FALSE(Lexicon::from_bytes(bytes.first(10)));
  std::vector<uint32_t> copy((bytes.size() + 3) / 4);
  std::memcpy(copy.data(), bytes.data(), bytes.size());
  auto* raw = reinterpret_cast<uint8_t*>(copy.data());
  EXPECT_TRUE(Lexicon::from_bytes({raw, bytes.size()}));
  raw[0] = 'X';
  EXPECT_FALSE(Lexicon::from_bytes({raw, bytes.size()}));
  raw[0] = 'L';
  copy[4] = 0xFFFFFF;  // the first child range points past the nodes
  EXPECT_FALSE(Lexicon::from_bytes({raw, bytes.size()}));
}

}  // namespace
}  // namespace lomaru::thai
