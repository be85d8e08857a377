// Compiles the Thai segmentation lexicon (core/thai/lexicon_format.h) from
// the word list, the corpus frequency lists and the course vocabulary.
//
//   thai_lexicon_builder OUT [--phrase-part-count=N] [--corpus-word-count=N]
//                            --words FILE... --counts FILE... --lessons DIR
//
// --words: one word a line; --counts: "word<TAB>count" lines, whose counts are
// added up and become the words' weights; --lessons: every object with a
// "thai" and a "phonetic" text contributes its alternatives (split on "/")
// whose romanization is one word (no space).
//
// The word list also holds phrases (นะคะ, ไม่ต้อง, เป็นการ) that a segmenter
// preferring the fewest words would keep whole. The corpora were counted by a
// tokenizer that splits phrases, so a listed word that neither corpus ever
// counted as one token and that is made entirely of counted words is taken
// for a phrase and left out. Course words always stay.
//
// --phrase-part-count: how often (at least) each part of such a phrase must
// have been counted (default 1). --corpus-word-count: words of the count
// files counted this often join the lexicon even when the word list lacks
// them (default 0: none do).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/thai/lexicon_format.h"

namespace fs = std::filesystem;
using nlohmann::json;
using lomaru::thai::lexicon_format::letter_code;

namespace {

uint64_t phrase_part_count = 1;
uint64_t corpus_word_count = 0;  // 0: the counts only weigh listed words

std::u32string decode(const std::string& text) {
  std::u32string out;
  for (size_t i = 0; i < text.size();) {
    const unsigned char b = text[i];
    int need = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : 3;
    char32_t c = need == 0 ? b : need == 1 ? (b & 0x1F) : need == 2 ? (b & 0x0F) : (b & 0x07);
    for (int k = 1; k <= need && i + k < text.size(); ++k) c = (c << 6) | (text[i + k] & 0x3F);
    out += c;
    i += need + 1;
  }
  return out;
}

std::string trim(std::string s) {
  while (!s.empty() && (s.back() == '\r' || s.back() == ' ' || s.back() == '\t')) s.pop_back();
  size_t start = 0;
  while (start < s.size() && (s[start] == ' ' || s[start] == '\t')) ++start;
  return s.substr(start);
}

// Words made of Thai letters only (ฯ allowed after the first letter, as in กรุงเทพฯ).
bool usable(const std::u32string& word) {
  if (word.empty()) return false;
  for (char32_t c : word)
    if (letter_code(c) == 0 || (c >= 0x0E50 && c <= 0x0E59) || c == 0x0E46 || c == 0x0E3F) return false;
  return word.front() != 0x0E2F;
}

struct Node {
  std::map<uint8_t, uint32_t> children;
  uint32_t weight = 0;
};

void split(const std::string& text, char sep, std::vector<std::string>& out) {
  std::stringstream in(text);
  std::string part;
  while (std::getline(in, part, sep)) out.push_back(trim(part));
}

// True when `word` is two or more words of `counted` one after another.
bool is_phrase(const std::u32string& word, const std::map<std::u32string, uint64_t>& counted, uint64_t minimum) {
  const size_t n = word.size();
  std::vector<int> parts(n + 1, -1);  // fewest parts covering word[0, i)
  parts[0] = 0;
  for (size_t i = 0; i < n; ++i) {
    if (parts[i] < 0) continue;
    for (size_t j = i + 1; j <= n; ++j) {
      if (i == 0 && j == n) continue;
      auto it = counted.find(word.substr(i, j - i));
      if (it != counted.end() && it->second >= minimum && (parts[j] < 0 || parts[j] > parts[i] + 1)) parts[j] = parts[i] + 1;
    }
  }
  return parts[n] >= 2;
}

void collect_course(const json& value, std::set<std::u32string>& course) {
  if (value.is_object()) {
    if (value.contains("thai") && value["thai"].is_string() && value.contains("phonetic") &&
        value["phonetic"].is_string()) {
      std::vector<std::string> thai, roman;
      split(value["thai"].get<std::string>(), '/', thai);
      split(value["phonetic"].get<std::string>(), '/', roman);
      for (size_t i = 0; i < thai.size(); ++i) {
        if (thai.size() == roman.size() && roman[i].find(' ') != std::string::npos) continue;
        if (thai[i].find(' ') != std::string::npos) continue;
        const auto word = decode(thai[i]);
        if (usable(word)) course.insert(word);
      }
    }
    for (const auto& [key, child] : value.items()) collect_course(child, course);
  } else if (value.is_array()) {
    for (const auto& child : value) collect_course(child, course);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: thai_lexicon_builder OUT --words FILE... --counts FILE... --lessons DIR\n";
    return 2;
  }
  const fs::path out_path = argv[1];
  std::map<std::u32string, uint64_t> words;  // word → summed corpus count
  std::set<std::u32string> course;
  std::vector<std::pair<std::string, std::string>> inputs;
  std::string mode;
  for (int i = 2; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg.starts_with("--phrase-part-count=")) phrase_part_count = std::stoull(arg.substr(20));
    else if (arg.starts_with("--corpus-word-count=")) corpus_word_count = std::stoull(arg.substr(20));
    else if (arg.starts_with("--")) mode = arg;
    else inputs.emplace_back(mode, arg);
  }
  // Word lists and lessons first: the counts only weigh words that are listed.
  std::vector<std::pair<std::u32string, uint64_t>> counts;
  for (const auto& [kind, path] : inputs) {
    if (kind == "--lessons") {
      std::vector<fs::path> files;
      for (const auto& entry : fs::directory_iterator(path))
        if (entry.path().extension() == ".json") files.push_back(entry.path());
      std::sort(files.begin(), files.end());
      for (const auto& file : files) {
        std::ifstream in(file);
        collect_course(json::parse(in), course);
      }
      continue;
    }
    std::ifstream in(path);
    if (!in) {
      std::cerr << "thai_lexicon_builder: cannot read " << path << "\n";
      return 1;
    }
    std::string line;
    while (std::getline(in, line)) {
      line = trim(line);
      if (line.empty()) continue;
      if (kind == "--words") {
        const auto word = decode(line);
        if (usable(word)) words.emplace(word, 0);
      } else if (kind == "--counts") {
        const auto tab = line.find('\t');
        if (tab == std::string::npos) continue;
        counts.emplace_back(decode(line.substr(0, tab)), std::strtoull(line.c_str() + tab + 1, nullptr, 10));
      } else {
        std::cerr << "thai_lexicon_builder: unknown input kind " << kind << "\n";
        return 2;
      }
    }
  }
  if (corpus_word_count > 0) {
    std::map<std::u32string, uint64_t> summed;
    for (const auto& [word, count] : counts) summed[word] += count;
    for (const auto& [word, count] : summed)
      if (count >= corpus_word_count && usable(word)) words.emplace(word, 0);
  }
  for (const auto& [word, count] : counts)
    if (auto it = words.find(word); it != words.end()) it->second += count;
  size_t phrases = 0;
  for (auto it = words.begin(); it != words.end();) {
    if (it->second == 0 && !course.count(it->first) && is_phrase(it->first, words, phrase_part_count)) {
      it = words.erase(it);
      ++phrases;
    } else {
      ++it;
    }
  }
  // Course words the list lacks are weighed by the corpora too (ณ is frequent).
  std::map<std::u32string, uint64_t> course_counts;
  for (const auto& word : course) course_counts.emplace(word, 0);
  for (const auto& [word, count] : counts)
    if (auto it = course_counts.find(word); it != course_counts.end()) it->second += count;
  for (const auto& [word, count] : course_counts) words.emplace(word, count);

  std::vector<Node> nodes(1);
  for (const auto& [word, count] : words) {
    uint32_t n = 0;
    for (char32_t c : word) {
      const uint8_t code = letter_code(c);
      auto it = nodes[n].children.find(code);
      if (it == nodes[n].children.end()) {
        nodes.emplace_back();
        it = nodes[n].children.emplace(code, static_cast<uint32_t>(nodes.size() - 1)).first;
      }
      n = it->second;
    }
    nodes[n].weight = static_cast<uint32_t>(std::min<uint64_t>(count, 0xFFFFFFFEu) + 1);
  }
  // Breadth-first renumbering: each node's children become one run of indices.
  std::vector<uint32_t> order{0}, first_child, weight;
  std::vector<uint8_t> label{0};
  for (size_t k = 0; k < order.size(); ++k) {
    const Node& node = nodes[order[k]];
    first_child.push_back(static_cast<uint32_t>(order.size()));
    weight.push_back(node.weight);
    for (const auto& [code, child] : node.children) {
      order.push_back(child);
      label.push_back(code);
    }
  }
  first_child.push_back(static_cast<uint32_t>(order.size()));
  const uint32_t header[2] = {static_cast<uint32_t>(order.size()), static_cast<uint32_t>(words.size())};
  std::ofstream out(out_path, std::ios::binary);
  out.write(lomaru::thai::lexicon_format::kMagic, 8);
  out.write(reinterpret_cast<const char*>(header), sizeof header);
  out.write(reinterpret_cast<const char*>(first_child.data()), first_child.size() * 4);
  out.write(reinterpret_cast<const char*>(weight.data()), weight.size() * 4);
  out.write(reinterpret_cast<const char*>(label.data()), label.size());
  if (!out) {
    std::cerr << "thai_lexicon_builder: cannot write " << out_path << "\n";
    return 1;
  }
  std::cout << "thai lexicon: " << words.size() << " words (" << phrases << " phrases left out), " << order.size()
            << " nodes\n";
  return 0;
}
