// Scores the spelling rules alone (no exception lexicon, no word list)
// against Wiktionary's pronunciations in
// <shared data>/dictionary/derived/pron_romanized.tsv (its IPA column): the
// share of syllables and of whole words whose initial, cluster, vowel, vowel
// length, final and tone are all right, and the classes of the errors left.
// A word with several recorded pronunciations counts as right when the rules
// give any of them. Syllables are matched by their longest common sequence.
//
//   thai_pronunciation_score [DATA_DIR] [--errors N]
//
// Exits 0 without scoring when the data folder is absent.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/thai/phonology.h"
#include "core/thai/romanization.h"
#include "core/thai/thai_text.h"

namespace fs = std::filesystem;
using namespace lomaru::thai;

namespace {

std::optional<Pronunciation> parse_ipa(const std::string& ipa) {
  static const std::map<std::string, Phone> consonants = {
      {"k", Phone::K},   {"kʰ", Phone::Kh}, {"ŋ", Phone::Ng}, {"t͡ɕ", Phone::C}, {"t͡ɕʰ", Phone::Ch},
      {"d", Phone::D},   {"t", Phone::T},   {"tʰ", Phone::Th}, {"n", Phone::N},  {"b", Phone::B},
      {"p", Phone::P},   {"pʰ", Phone::Ph}, {"f", Phone::F},  {"m", Phone::M},   {"j", Phone::Y},
      {"r", Phone::R},   {"l", Phone::L},   {"w", Phone::W},  {"s", Phone::S},   {"h", Phone::H},
      {"ʔ", Phone::Glottal}};
  static const std::map<std::string, std::pair<Vowel, bool>> vowels = {
      {"a", {Vowel::A, false}},  {"aː", {Vowel::A, true}},  {"i", {Vowel::I, false}},  {"iː", {Vowel::I, true}},
      {"ɯ", {Vowel::Ue, false}}, {"ɯː", {Vowel::Ue, true}}, {"u", {Vowel::U, false}},  {"uː", {Vowel::U, true}},
      {"e", {Vowel::E, false}},  {"eː", {Vowel::E, true}},  {"ɛ", {Vowel::Ae, false}}, {"ɛː", {Vowel::Ae, true}},
      {"o", {Vowel::O, false}},  {"oː", {Vowel::O, true}},  {"ɔ", {Vowel::Aw, false}}, {"ɔː", {Vowel::Aw, true}},
      {"ɤ", {Vowel::Oe, false}}, {"ɤː", {Vowel::Oe, true}}};
  static const std::map<std::string, Coda> codas = {{"k̚", Coda::K}, {"t̚", Coda::T}, {"p̚", Coda::P},
                                                    {"m", Coda::M},  {"n", Coda::N},  {"ŋ", Coda::Ng},
                                                    {"w", Coda::W},  {"j", Coda::J},  {"ʔ", Coda::None}};
  static const std::map<std::string, Tone> tones = {{"˧", Tone::Mid},     {"˨˩", Tone::Low}, {"˥˩", Tone::Falling},
                                                    {"˦˥", Tone::High},   {"˩˩˦", Tone::Rising}};
  Pronunciation out;
  std::vector<std::string> onset;
  std::optional<Syllable> current;
  bool coda_seen = false;
  std::stringstream in(ipa);
  for (std::string token; in >> token;) {
    if (auto t = tones.find(token); t != tones.end()) {
      if (!current) return std::nullopt;
      current->tone = t->second;
      out.push_back(*current);
      current.reset();
      coda_seen = false;
      continue;
    }
    if (!current) {
      if (auto v = vowels.find(token); v != vowels.end()) {
        Syllable s;
        if (onset.empty() || onset.size() > 2) return std::nullopt;
        s.initial = consonants.at(onset[0]);
        if (onset.size() == 2) s.second = consonants.at(onset[1]);
        s.vowel = v->second.first;
        s.long_vowel = v->second.second;
        current = s;
        onset.clear();
      } else if (consonants.count(token)) {
        onset.push_back(token);
      } else {
        return std::nullopt;
      }
      continue;
    }
    if (token == "a̯" && !coda_seen) {
      const Vowel v = current->vowel;
      if (v != Vowel::I && v != Vowel::Ue && v != Vowel::U) return std::nullopt;
      current->vowel = v == Vowel::I ? Vowel::Ia : v == Vowel::Ue ? Vowel::Uea : Vowel::Ua;
      current->long_vowel = true;
      continue;
    }
    auto c = codas.find(token);
    if (c == codas.end() || coda_seen) return std::nullopt;
    current->coda = c->second;
    coda_seen = true;
  }
  if (current || !onset.empty() || out.empty()) return std::nullopt;
  return out;
}

size_t common_syllables(const Pronunciation& a, const Pronunciation& b) {
  std::vector<std::vector<size_t>> lcs(a.size() + 1, std::vector<size_t>(b.size() + 1, 0));
  for (size_t i = 1; i <= a.size(); ++i)
    for (size_t j = 1; j <= b.size(); ++j)
      lcs[i][j] = a[i - 1] == b[j - 1] ? lcs[i - 1][j - 1] + 1 : std::max(lcs[i - 1][j], lcs[i][j - 1]);
  return lcs[a.size()][b.size()];
}

}  // namespace

int main(int argc, char** argv) {
  fs::path data = LOMARU_SHARED_DATA_DIR;
  size_t show = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--errors" && i + 1 < argc) show = std::stoul(argv[++i]);
    else data = arg;
  }
  const fs::path path = data / "dictionary" / "derived" / "pron_romanized.tsv";
  std::ifstream in(path);
  if (!in) {
    std::cout << "skipped: no " << path << "\n";
    return 0;
  }
  std::map<std::string, std::vector<Pronunciation>> words;  // in file order of first sight is not needed
  size_t rows = 0, unreadable = 0, paiboon_rows = 0, paiboon_same = 0;
  std::vector<std::string> paiboon_differs;
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    std::stringstream fields(line);
    std::string word, ipa, paiboon;
    std::getline(fields, word, '\t');
    std::getline(fields, ipa, '\t');
    std::getline(fields, paiboon, '\t');
    ++rows;
    auto parsed = parse_ipa(ipa);
    if (!parsed) {
      ++unreadable;
      continue;
    }
    words[word].push_back(*parsed);
    // The Paiboon renderer against the file's own Paiboon column, from the same IPA.
    if (!paiboon.empty()) {
      ++paiboon_rows;
      const std::string ours = render_word(*parsed, RomanizationStyle::Paiboon);
      if (ours == paiboon) ++paiboon_same;
      else if (paiboon_differs.size() < show) paiboon_differs.push_back(word + "  file " + paiboon + "  ours " + ours);
    }
  }
  size_t syllables = 0, syllables_right = 0, words_right = 0;
  std::map<std::string, size_t> classes;
  std::map<std::string, std::vector<std::string>> examples;
  for (const auto& [word, variants] : words) {
    const Pronunciation guess = pronounce_by_rules(decode_utf8(word).chars);
    const Pronunciation* best = &variants.front();
    size_t best_common = 0;
    bool exact = false;
    for (const auto& variant : variants) {
      const size_t common = common_syllables(guess, variant);
      if (variant == guess) exact = true;
      if (common > best_common || (common == best_common && variant.size() == guess.size() && best->size() != guess.size())) {
        best_common = common;
        best = &variant;
      }
    }
    if (exact) {
      best_common = guess.size();
      for (const auto& v : variants) if (v == guess) best = &v;
    }
    syllables += best->size();
    syllables_right += best_common;
    if (exact) {
      ++words_right;
      continue;
    }
    std::vector<std::string> found;
    if (guess.size() != best->size()) {
      found.push_back("syllable count");
    } else {
      for (size_t i = 0; i < guess.size(); ++i) {
        const Syllable &g = guess[i], &r = (*best)[i];
        if (g.initial != r.initial) found.push_back("initial");
        if (g.second != r.second) found.push_back("cluster");
        if (g.vowel != r.vowel) found.push_back("vowel");
        else if (g.long_vowel != r.long_vowel) found.push_back("vowel length");
        if (g.coda != r.coda) found.push_back("final");
        if (g.tone != r.tone) found.push_back("tone");
      }
      std::sort(found.begin(), found.end());
      found.erase(std::unique(found.begin(), found.end()), found.end());
    }
    for (const auto& name : found) {
      ++classes[name];
      auto& list = examples[name];
      if (list.size() < show)
        list.push_back(word + "  want " + render_word(*best, RomanizationStyle::Course) + "  got " +
                       render_word(guess, RomanizationStyle::Course));
    }
  }
  std::printf("%zu rows, %zu with a readable IPA, %zu words\n", rows, rows - unreadable, words.size());
  std::printf("syllables right: %.2f %% (%zu of %zu)\n", 100.0 * syllables_right / syllables, syllables_right, syllables);
  std::printf("words right:     %.2f %% (%zu of %zu)\n", 100.0 * words_right / words.size(), words_right, words.size());
  std::printf("Paiboon from the same IPA as the file's column: %.2f %% of %zu rows\n", 100.0 * paiboon_same / paiboon_rows,
              paiboon_rows);
  for (const auto& e : paiboon_differs) std::printf("      %s\n", e.c_str());
  std::printf("words wrong by class (a word can be in several):\n");
  for (const auto& [name, count] : classes) {
    std::printf("  %-15s %zu\n", name.c_str(), count);
    for (const auto& e : examples[name]) std::printf("      %s\n", e.c_str());
  }
  return 0;
}
