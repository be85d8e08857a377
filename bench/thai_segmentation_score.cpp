// Scores the Thai segmenter (and, for comparison, ICU's word breaker) on the
// hand-segmented lines in <shared data>/segmentation/wisesight-1000.label:
// word-boundary precision, recall and F1 over the characters with spaces
// removed, so that copying spaces earns nothing. Prints the figures, and with
// --errors the lines where the segmenter differs from the labels.
//
//   thai_segmentation_score [DATA_DIR] [--errors]
//
// Exits 0 without scoring when the data folder is absent.
#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/thai/segmenter.h"
#include "core/thai/thai_text.h"

namespace fs = std::filesystem;
using namespace lomaru::thai;

namespace {

// Indices (among the line's non-space code points) where a word begins.
std::set<size_t> word_starts(const std::vector<std::string>& words) {
  std::set<size_t> starts;
  size_t at = 0;
  for (const auto& word : words) {
    bool first = true;
    for (char32_t c : decode_utf8(word).chars) {
      if (c == ' ' || c == '\t' || c == 0xA0) continue;
      if (first) starts.insert(at);
      first = false;
      ++at;
    }
  }
  return starts;
}

std::vector<std::string> split_label(const std::string& line) {
  std::vector<std::string> words;
  std::stringstream in(line);
  std::string word;
  while (std::getline(in, word, '|'))
    if (!word.empty()) words.push_back(word);
  return words;
}

std::vector<std::string> icu_words(const std::string& line) {
  static std::unique_ptr<icu::BreakIterator> breaker = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> b(icu::BreakIterator::createWordInstance(icu::Locale("th"), status));
    return U_SUCCESS(status) ? std::move(b) : nullptr;
  }();
  std::vector<std::string> words;
  if (!breaker) return words;
  const icu::UnicodeString text = icu::UnicodeString::fromUTF8(line);
  breaker->setText(text);
  int32_t start = breaker->first();
  for (int32_t end = breaker->next(); end != icu::BreakIterator::DONE; start = end, end = breaker->next()) {
    std::string piece;
    text.tempSubStringBetween(start, end).toUTF8String(piece);
    words.push_back(piece);
  }
  return words;
}

struct Tally {
  size_t hits = 0, guessed = 0, truth = 0;
  void add(const std::set<size_t>& guess, const std::set<size_t>& reference) {
    guessed += guess.size();
    truth += reference.size();
    for (size_t s : guess) hits += reference.count(s);
  }
  void print(const char* name) const {
    const double p = 100.0 * hits / guessed, r = 100.0 * hits / truth;
    std::printf("%-10s P %.2f  R %.2f  F1 %.2f\n", name, p, r, 2 * p * r / (p + r));
  }
};

}  // namespace

int main(int argc, char** argv) {
  fs::path data = LOMARU_SHARED_DATA_DIR;
  bool show_errors = false;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--errors") show_errors = true;
    else data = argv[i];
  }
  const fs::path label_path = data / "segmentation" / "wisesight-1000.label";
  std::ifstream in(label_path);
  if (!in) {
    std::cout << "skipped: no " << label_path << "\n";
    return 0;
  }
  Tally ours, icu;
  std::string line;
  size_t lines = 0;
  while (std::getline(in, line)) {
    const auto reference_words = split_label(line);
    std::string raw;
    for (const auto& w : reference_words) raw += w;
    const auto reference = word_starts(reference_words);
    const auto guess_words = segment(raw);
    const auto guess = word_starts(guess_words);
    ours.add(guess, reference);
    icu.add(word_starts(icu_words(raw)), reference);
    ++lines;
    if (show_errors && guess != reference) {
      std::string joined;
      for (const auto& w : guess_words) joined += (joined.empty() ? "" : "|") + w;
      std::cout << "want " << line << "\ngot  " << joined << "\n";
    }
  }
  std::printf("%zu lines\n", lines);
  ours.print("lomaru");
  icu.print("icu");
  return 0;
}
