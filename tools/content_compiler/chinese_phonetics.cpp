#include "tools/content_compiler/chinese_phonetics.h"

#include <algorithm>

namespace lomaru::content_compiler {

namespace {

std::vector<std::string> split_any(const std::string& text, const std::string& separators) {
  std::vector<std::string> parts;
  std::string part;
  for (const char c : text) {
    if (separators.find(c) != std::string::npos) {
      if (!part.empty()) parts.push_back(std::move(part));
      part.clear();
    } else {
      part.push_back(c);
    }
  }
  if (!part.empty()) parts.push_back(std::move(part));
  return parts;
}

// Parts between "/" (kept when empty, so that a stray separator shows as a wrong count).
std::vector<std::string> alternatives(const std::string& text) {
  std::vector<std::string> parts;
  size_t from = 0;
  for (size_t at = text.find('/'); at != std::string::npos; at = text.find('/', from)) {
    parts.push_back(text.substr(from, at - from));
    from = at + 1;
  }
  parts.push_back(text.substr(from));
  return parts;
}

std::vector<std::string> syllables(const std::string& romanization) { return split_any(romanization, " -"); }
size_t word_count(const std::string& text) { return split_any(text, " ").size(); }

std::string without_blanks(std::string text) {
  std::erase(text, ' ');
  return text;
}

// Code points of valid UTF-8 (the JSON reader has checked it).
std::vector<char32_t> code_points(const std::string& text) {
  std::vector<char32_t> out;
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t k = 1; k < length && i + k < text.size(); ++k) c = c << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    out.push_back(c);
    i += length;
  }
  return out;
}

bool is_bopomofo(char32_t c) { return c >= 0x3105 && c <= 0x312F; }
bool is_zhuyin_tone(char32_t c) { return c == 0x02C7 || c == 0x02CA || c == 0x02CB || c == 0x02D9; }
bool is_hanzi(char32_t c) {
  return (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF);
}

// Every text in a part of the lesson, in any language.
void collect_texts(const Json& node, std::vector<std::string>& out) {
  if (node.is_string()) out.push_back(node.get<std::string>());
  else if (node.is_array() || node.is_object())
    for (const auto& child : node) collect_texts(child, out);
}

struct Faults {
  const std::string& file;
  std::vector<LessonFault>& list;
  void add(const std::string& field, const std::string& message) const { list.push_back({file, field, message}); }
};

std::string entry_path(const std::string& part, const std::string& thai) { return part + "[\"" + thai + "\"]"; }

// A text field of an entry: present, a non-empty string.
const std::string* text_field(const Json& entry, const std::string& key, const std::string& path, const Faults& faults) {
  const auto found = entry.find(key);
  if (found == entry.end()) {
    faults.add(path + "." + key, "is missing");
    return nullptr;
  }
  if (!found->is_string() || found->get<std::string>().find_first_not_of(' ') == std::string::npos) {
    faults.add(path + "." + key, "must be a non-empty text");
    return nullptr;
  }
  return found->get_ptr<const std::string*>();
}

bool only_fields(const Json& entry, const std::set<std::string>& allowed, const std::string& path, const Faults& faults) {
  if (!entry.is_object()) {
    faults.add(path, "must be an object");
    return false;
  }
  bool clean = true;
  for (const auto& [key, _] : entry.items()) {
    if (!allowed.count(key)) {
      faults.add(path.empty() ? key : path + "." + key, "unknown field");
      clean = false;
    }
  }
  return clean;
}

// Zhuyin and Hanzi of one reading: Zhuyin letters and tone marks, one blank
// between the words the romanization has; one Chinese character per syllable.
void check_aids(const std::string& romanization, const std::string& zhuyin, const std::string& hanzi,
                const std::string& path, const Faults& faults) {
  for (const char32_t c : code_points(zhuyin)) {
    if (!is_bopomofo(c) && !is_zhuyin_tone(c) && c != U' ') {
      faults.add(path + ".zhuyin", "holds \"" + zhuyin + "\": only Zhuyin letters, tone marks and blanks belong there");
      break;
    }
  }
  if (word_count(zhuyin) != word_count(romanization)) {
    faults.add(path + ".zhuyin", "\"" + zhuyin + "\" has " + std::to_string(word_count(zhuyin)) + " word(s) where \"" +
                                     romanization + "\" has " + std::to_string(word_count(romanization)));
  }
  const auto characters = code_points(hanzi);
  const size_t expected = syllables(romanization).size();
  if (!std::all_of(characters.begin(), characters.end(), is_hanzi) || characters.size() != expected) {
    faults.add(path + ".hanzi", "\"" + hanzi + "\" must be one Chinese character per syllable of \"" + romanization +
                                    "\" (" + std::to_string(expected) + ")");
  }
}

}  // namespace

bool carries_chinese_phonetics(const std::string& language) { return language == "zh-CN" || language == "zh-TW"; }

CourseRomanizations::CourseRomanizations(const std::vector<const Json*>& lessons) {
  const auto add = [this](const std::string& thai, const std::string& romanization) {
    const std::string key = without_blanks(thai);
    if (key.empty() || romanization.empty()) return;
    words_[key].insert(romanization);
    longest_ = std::max(longest_, key.size());
  };
  for (const Json* lesson : lessons) {
    for (const auto& item : lesson->value("vocabulary", Json::array())) {
      const auto thai = alternatives(item.value("thai", ""));
      const auto romanized = alternatives(item.value("phonetic", ""));
      if (thai.size() != romanized.size()) continue;
      for (size_t i = 0; i < thai.size(); ++i) add(thai[i], romanized[i]);
    }
    if (lesson->contains("listeningSpeaking")) {
      const Json& prompt = (*lesson)["listeningSpeaking"];
      add(prompt.value("speakingPrompt", ""), prompt.value("phoneticPrompt", ""));
    }
  }
}

CourseRomanizations::Check CourseRomanizations::check(const std::string& thai, const std::string& romanization) const {
  const std::string text = without_blanks(thai);
  const std::vector<std::string> target = syllables(romanization);
  // Cuts that reach the end from each byte position, and what the first of them says.
  std::vector<int> reaches(text.size() + 1, -1);  // -1 unknown, 0 no, 1 yes
  std::map<size_t, std::string> said_from;
  std::set<std::pair<size_t, size_t>> dead;  // (position, syllables matched) that lead nowhere
  const auto each_word = [&](size_t at, const auto& visit) {
    for (size_t end = std::min(text.size(), at + longest_); end > at; --end) {
      const auto word = words_.find(text.substr(at, end - at));
      if (word != words_.end()) visit(end, word->second);
    }
  };
  const auto cuts = [&](const auto& self, size_t at) -> bool {
    if (at == text.size()) return true;
    if (reaches[at] >= 0) return reaches[at] == 1;
    bool found = false;
    each_word(at, [&](size_t end, const std::set<std::string>& readings) {
      if (found || !self(self, end)) return;
      found = true;
      said_from[at] = *readings.begin() + (end == text.size() ? "" : " " + said_from[end]);
    });
    reaches[at] = found;
    return found;
  };
  const auto matches = [&](const auto& self, size_t at, size_t matched) -> bool {
    if (at == text.size()) return matched == target.size();
    if (dead.count({at, matched})) return false;
    bool found = false;
    each_word(at, [&](size_t end, const std::set<std::string>& readings) {
      for (const auto& reading : readings) {
        if (found) return;
        const auto parts = syllables(reading);
        if (matched + parts.size() > target.size() ||
            !std::equal(parts.begin(), parts.end(), target.begin() + static_cast<std::ptrdiff_t>(matched)))
          continue;
        found = self(self, end, matched + parts.size());
      }
    });
    if (!found) dead.insert({at, matched});
    return found;
  };
  if (text.empty() || !cuts(cuts, 0)) return {Verdict::kUnknownWords, ""};
  if (matches(matches, 0, 0)) return {Verdict::kMatches, ""};
  return {Verdict::kDiffers, said_from[0]};
}

PhoneticsResult apply_chinese_phonetics(Json& lesson, const Json& file, const std::string& display,
                                        const CourseRomanizations& course, std::vector<LessonFault>& list) {
  PhoneticsResult result;
  const Faults faults{display, list};
  if (!file.is_object()) {
    faults.add("", "must be an object with \"vocabulary\" and \"worksheet\" aids");
    return result;
  }
  only_fields(file, {"vocabulary", "worksheet"}, "", faults);

  if (file.contains("vocabulary")) {
    if (!file["vocabulary"].is_object()) faults.add("vocabulary", "must be a map from a vocabulary word to its aids");
    else {
      for (const auto& [thai, entry] : file["vocabulary"].items()) {
        const std::string path = entry_path("vocabulary", thai);
        auto& items = lesson["vocabulary"];
        const auto item = std::find_if(items.begin(), items.end(), [&](const Json& v) { return v.value("thai", "") == thai; });
        if (item == items.end()) {
          faults.add(path, "is not a word of the lesson's vocabulary");
          continue;
        }
        if (!only_fields(entry, {"zhuyin", "hanzi"}, path, faults)) continue;
        const std::string* zhuyin = text_field(entry, "zhuyin", path, faults);
        const std::string* hanzi = text_field(entry, "hanzi", path, faults);
        if (!zhuyin || !hanzi) continue;
        const auto readings = alternatives((*item)["phonetic"].get<std::string>());
        const auto zhuyins = alternatives(*zhuyin), hanzis = alternatives(*hanzi);
        if (zhuyins.size() != readings.size() || hanzis.size() != readings.size()) {
          faults.add(path, "must give " + std::to_string(readings.size()) +
                               " alternative(s) separated by \"/\", as the romanization does");
          continue;
        }
        const size_t before = list.size();
        for (size_t i = 0; i < readings.size(); ++i) check_aids(readings[i], zhuyins[i], hanzis[i], path, faults);
        if (list.size() != before) continue;
        (*item)["zhuyin"] = *zhuyin;
        (*item)["hanzi"] = *hanzi;
        ++result.vocabulary;
      }
    }
  }

  if (file.contains("worksheet")) {
    if (!file["worksheet"].is_object()) {
      faults.add("worksheet", "must be a map from a Thai text of the worksheet to its aids");
      return result;
    }
    std::vector<std::string> texts;
    collect_texts(lesson["worksheet"], texts);
    Json annotations = Json::object();
    for (const auto& [thai, entry] : file["worksheet"].items()) {
      const std::string path = entry_path("worksheet", thai);
      if (thai.find_first_not_of(' ') == std::string::npos ||
          std::none_of(texts.begin(), texts.end(), [&](const std::string& t) { return t.find(thai) != std::string::npos; })) {
        faults.add(path, "does not occur in the lesson's worksheet");
        continue;
      }
      if (!only_fields(entry, {"romanization", "zhuyin", "hanzi"}, path, faults)) continue;
      const std::string* romanization = text_field(entry, "romanization", path, faults);
      const std::string* zhuyin = text_field(entry, "zhuyin", path, faults);
      const std::string* hanzi = text_field(entry, "hanzi", path, faults);
      if (!romanization || !zhuyin || !hanzi) continue;
      const size_t before = list.size();
      const auto checked = course.check(thai, *romanization);
      if (checked.verdict == CourseRomanizations::Verdict::kDiffers) {
        faults.add(path + ".romanization", "is \"" + *romanization + "\" but the course says \"" + checked.course + "\"");
      }
      check_aids(*romanization, *zhuyin, *hanzi, path, faults);
      if (list.size() != before) continue;
      annotations[thai] = {{"romanization", *romanization}, {"zhuyin", *zhuyin}, {"hanzi", *hanzi}};
      ++result.worksheet;
      result.unchecked += checked.verdict == CourseRomanizations::Verdict::kUnknownWords;
    }
    if (!annotations.empty()) lesson["worksheetPhonetics"] = std::move(annotations);
  }
  return result;
}

}  // namespace lomaru::content_compiler
