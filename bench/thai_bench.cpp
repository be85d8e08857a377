// Thai text speed: segmentation in characters per second (over the
// hand-segmented social-media lines when the shared data is there, else over
// a built-in paragraph), the lexicon's load, and romanization in words per second.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/thai/lexicon.h"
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

}  // namespace

BENCHMARK_MAIN();
