// Thai text speed: segmentation in characters per second (over the
// social-media lines of the segmentation set when the shared data is there,
// else over built-in lines), the lexicon's load, and reading aloud in words
// per second (the rules over dictionary headwords, and whole lines).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/thai/lexicon.h"
#include "core/thai/phonology.h"
#include "core/thai/romanization.h"
#include "core/thai/segmenter.h"
#include "core/thai/thai_text.h"

using namespace lomaru::thai;

namespace {

const std::vector<std::string>& sample_lines() {
  static const std::vector<std::string> lines = [] {
    std::vector<std::string> out;
    std::ifstream in(std::filesystem::path(LOMARU_SHARED_DATA_DIR) / "segmentation" / "wisesight-1000.txt");
    for (std::string line; std::getline(in, line);) out.push_back(line);
    if (out.empty()) {
      out = {"สวัสดีครับ ผมชื่อทอม มาจากออสเตรเลีย ตอนนี้เรียนภาษาไทยที่กรุงเทพฯ ได้สามเดือนแล้ว",
             "ร้านนี้อร่อยมากกกก ราคา 1,250.50 บาท เปิด 12:30 น. ไปกินกันไหม 😋👍🏽",
             "เมื่อวานไปหาหมอด้วยความอยากดื่มกาแฟเย็นแต่เป็นหวัดเลยเดินไปสั่งลาเต้ร้อน"};
    }
    return out;
  }();
  return lines;
}

size_t code_points(const std::vector<std::string>& lines) {
  size_t n = 0;
  for (const auto& line : lines) n += decode_utf8(line).chars.size();
  return n;
}

void BM_Segment(benchmark::State& state) {
  const auto& lines = sample_lines();
  const Segmenter& segmenter = Segmenter::shared();
  const size_t chars = code_points(lines);
  for (auto _ : state)
    for (const auto& line : lines) benchmark::DoNotOptimize(segmenter.segment_spans(line));
  state.counters["chars/s"] = benchmark::Counter(static_cast<double>(chars * state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Segment)->Unit(benchmark::kMillisecond);

void BM_LexiconLoad(benchmark::State& state) {
  for (auto _ : state) {
    auto lexicon = Lexicon::from_bytes(Lexicon::embedded_bytes());
    benchmark::DoNotOptimize(lexicon);
  }
}
BENCHMARK(BM_LexiconLoad)->Unit(benchmark::kMillisecond);

// Thai words to read: the dictionary's headwords when the shared data is there.
const std::vector<std::u32string>& sample_words() {
  static const std::vector<std::u32string> words = [] {
    std::vector<std::u32string> out;
    std::ifstream in(std::filesystem::path(LOMARU_SHARED_DATA_DIR) / "dictionary" / "derived" / "pron_romanized.tsv");
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) out.push_back(decode_utf8(line.substr(0, line.find('\t'))).chars);
    if (out.empty())
      for (const auto* w : {U"สวัสดี", U"ขอบคุณ", U"มหาวิทยาลัย", U"ประเทศไทย", U"อร่อย", U"หนังสือ", U"จันทร์"})
        out.emplace_back(w);
    return out;
  }();
  return words;
}

// The spelling rules alone, word by word.
void BM_PronounceWords(benchmark::State& state) {
  const auto& words = sample_words();
  for (auto _ : state)
    for (const auto& word : words) benchmark::DoNotOptimize(pronounce_by_rules(word));
  state.counters["words/s"] = benchmark::Counter(static_cast<double>(words.size() * state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PronounceWords)->Unit(benchmark::kMillisecond);

// Whole lines: segmentation, exceptions, rules and the course's letters.
void BM_RomanizeLines(benchmark::State& state) {
  const auto& lines = sample_lines();
  size_t words = 0;
  for (const auto& line : lines) words += count_thai_words(line);
  for (auto _ : state)
    for (const auto& line : lines) benchmark::DoNotOptimize(romanize(line));
  state.counters["words/s"] = benchmark::Counter(static_cast<double>(words * state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RomanizeLines)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
