#include "tools/content_compiler/course_checks.h"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_set>

#include "tools/content_compiler/lesson_source.h"

namespace lomaru::content_compiler {

std::string CourseWarning::to_string() const { return lesson + ": " + message; }

namespace {

// --- Thai text ------------------------------------------------------------------

// The code point at `at` and its length in bytes (input is valid UTF-8: it came
// through the JSON parser).
char32_t code_point(const std::string& s, size_t at, size_t& length) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[at + i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80 || at + 1 >= s.size()) {
    length = 1;
    return lead;
  }
  if ((lead >> 5) == 6) {
    length = 2;
    return (char32_t(lead & 0x1F) << 6) | (byte(1) & 0x3F);
  }
  if ((lead >> 4) == 14 && at + 2 < s.size()) {
    length = 3;
    return (char32_t(lead & 0x0F) << 12) | (char32_t(byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
  }
  length = std::min<size_t>(4, s.size() - at);
  return 0xFFFD;
}

bool in_thai_block(char32_t c) { return c >= 0x0E00 && c <= 0x0E7F; }

// Letters, vowel signs and tone marks: what a word is made of. Digits, ๆ, ฯ and
// the baht sign are not words to teach.
bool thai_letter(char32_t c) {
  return (c >= 0x0E01 && c <= 0x0E2E) || (c >= 0x0E30 && c <= 0x0E3A) || (c >= 0x0E40 && c <= 0x0E45) ||
         (c >= 0x0E47 && c <= 0x0E4E);
}

bool has_thai_letter(const std::string& s) {
  for (size_t at = 0, length = 0; at < s.size(); at += length) {
    if (thai_letter(code_point(s, at, length))) return true;
  }
  return false;
}

std::string without_spaces(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c != ' ' && c != '\t' && c != '\n') out.push_back(c);
  }
  return out;
}

std::vector<std::string> split(const std::string& s, char separator) {
  std::vector<std::string> parts(1);
  for (char c : s) {
    if (c == separator) {
      parts.emplace_back();
    } else {
      parts.back().push_back(c);
    }
  }
  return parts;
}

// Maximal runs of Thai-block characters (a gloss such as "Chiang Mai (เชียงใหม่)").
std::vector<std::string> thai_runs(const std::string& s) {
  std::vector<std::string> runs;
  std::string run;
  for (size_t at = 0, length = 0; at < s.size(); at += length) {
    const char32_t c = code_point(s, at, length);
    if (in_thai_block(c)) {
      run.append(s, at, length);
    } else if (!run.empty()) {
      runs.push_back(std::move(run));
      run.clear();
    }
  }
  if (!run.empty()) runs.push_back(std::move(run));
  return runs;
}

class Dictionary {
 public:
  void add(const std::string& word) {
    if (word.empty()) return;
    longest_ = std::max(longest_, word.size());
    words_.insert(word);
  }
  // Every form a vocabulary entry teaches: each "/" alternative without spaces,
  // and the parts of a frame such as "พอ … ก็" or "ตรวจคนเข้าเมือง (ตม.)".
  void add_entry(const std::string& thai) {
    for (const std::string& alternative : split(thai, '/')) {
      add(without_spaces(alternative));
      std::vector<std::string> pieces(1);
      for (size_t at = 0, length = 0; at < alternative.size(); at += length) {
        const char32_t c = code_point(alternative, at, length);
        if (c == U'\u2026' || c == U'(' || c == U')') {
          pieces.emplace_back();
        } else if (c != U' ') {
          pieces.back().append(alternative, at, length);
        }
      }
      if (pieces.size() > 1) {
        for (const std::string& piece : pieces) add(piece);
      }
    }
  }
  bool contains(const std::string& word) const { return words_.count(word) > 0; }
  size_t longest() const { return longest_; }

 private:
  std::unordered_set<std::string> words_;
  size_t longest_ = 0;
};

const std::vector<std::string>& number_words() {
  static const std::vector<std::string> words = {"ศูนย์", "หนึ่ง", "สอง", "สาม", "สี่", "ห้า", "หก", "เจ็ด", "แปด",
                                                 "เก้า", "สิบ", "ยี่", "เอ็ด", "ร้อย", "พัน", "หมื่น", "แสน", "ล้าน"};
  return words;
}

// The parts of `text` (spaces removed) that no cut into dictionary words covers,
// for the cut that leaves the fewest letters uncovered. Non-letters (digits,
// Latin text, punctuation, ๆ) are always covered.
std::vector<std::string> uncovered(const std::string& raw, const Dictionary& known, const Dictionary& extra) {
  const std::string text = without_spaces(raw);
  std::vector<size_t> starts;  // code point boundaries
  std::vector<bool> letter;
  for (size_t at = 0, length = 0; at < text.size(); at += length) {
    const char32_t c = code_point(text, at, length);
    starts.push_back(at);
    letter.push_back(thai_letter(c));
  }
  starts.push_back(text.size());
  const size_t n = letter.size();
  constexpr size_t kNone = static_cast<size_t>(-1);
  struct Step {
    size_t cost = kNone;  // uncovered letters from here to the end
    size_t words = 0;     // tie-break: fewer, longer words
    size_t next = 0;
    bool word = false;
  };
  std::vector<Step> best(n + 1);
  best.back() = Step{0, 0, n, false};
  const size_t longest = std::max(known.longest(), extra.longest());
  for (size_t i = n; i-- > 0;) {
    // One character on its own: free unless it is a letter.
    Step single{best[i + 1].cost + (letter[i] ? 1 : 0), best[i + 1].words, i + 1, false};
    best[i] = single;
    for (size_t j = i + 1; j <= n && starts[j] - starts[i] <= longest; ++j) {
      const std::string piece = text.substr(starts[i], starts[j] - starts[i]);
      if (!known.contains(piece) && !extra.contains(piece)) continue;
      const Step step{best[j].cost, best[j].words + 1, j, true};
      if (step.cost < best[i].cost || (step.cost == best[i].cost && step.words < best[i].words)) best[i] = step;
    }
  }
  std::vector<std::string> parts;
  std::string part;
  for (size_t i = 0; i < n;) {
    const Step& step = best[i];
    if (!step.word && letter[i]) {
      part += text.substr(starts[i], starts[i + 1] - starts[i]);
    } else if (!part.empty()) {
      parts.push_back(std::move(part));
      part.clear();
    }
    i = step.next;
  }
  if (!part.empty()) parts.push_back(std::move(part));
  return parts;
}

std::string lesson_id(const Json& lesson) { return lesson.at("id").get<std::string>(); }

int lesson_unit(const Json& lesson) {
  const auto number = parse_lesson_id(lesson_id(lesson));
  return number ? number->unit : 0;
}

std::string index_path(const std::string& path, size_t index) { return path + "[" + std::to_string(index) + "]"; }

// Thai written in the English-facing texts of an exercise: its prompt, a hint,
// a meaning in brackets.
void add_glosses(const Json& text, Dictionary& glosses) {
  if (text.is_string()) {
    for (const std::string& run : thai_runs(text.get<std::string>())) glosses.add(without_spaces(run));
  } else if (text.is_object()) {
    for (const auto& [_, value] : text.items()) add_glosses(value, glosses);
  }
}

void add_bracketed_glosses(const Json& text, Dictionary& glosses) {
  if (text.is_object()) {
    for (const auto& [_, value] : text.items()) add_bracketed_glosses(value, glosses);
    return;
  }
  if (!text.is_string()) return;
  const std::string s = text.get<std::string>();
  for (size_t open = s.find('('); open != std::string::npos; open = s.find('(', open + 1)) {
    const size_t close = s.find(')', open);
    if (close == std::string::npos) break;
    add_glosses(Json(s.substr(open + 1, close - open - 1)), glosses);
  }
}

bool applies(const CheckException& exception, const std::string& lesson) {
  return exception.lesson.empty() || exception.lesson == lesson;
}

}  // namespace

CheckExceptions parse_check_exceptions(const Json& doc, const std::string& display, std::vector<LessonFault>& faults) {
  CheckExceptions out;
  if (!doc.is_object()) {
    faults.push_back({display, "", "must be an object with \"words\" and \"cuts\" lists"});
    return out;
  }
  for (const auto& [key, value] : doc.items()) {
    if (key == "about") continue;
    if (key != "words" && key != "cuts") {
      faults.push_back({display, key, "unknown field"});
      continue;
    }
    if (!value.is_array()) {
      faults.push_back({display, key, "must be a list"});
      continue;
    }
    auto& list = key == "words" ? out.words : out.cuts;
    for (size_t i = 0; i < value.size(); ++i) {
      const Json& entry = value[i];
      const std::string path = index_path(key, i);
      const auto text = [&](const char* field) {
        return entry.is_object() && entry.contains(field) && entry[field].is_string() ? entry[field].get<std::string>()
                                                                                       : std::string();
      };
      CheckException exception{without_spaces(text("thai")), text("lesson"), text("why")};
      bool ok = entry.is_object();
      if (!ok) faults.push_back({display, path, "must be an object"});
      if (ok) {
        for (const auto& [field, _] : entry.items()) {
          if (field != "thai" && field != "lesson" && field != "why") {
            faults.push_back({display, path + "." + field, "unknown field"});
            ok = false;
          }
        }
      }
      if (ok && !has_thai_letter(exception.thai)) {
        faults.push_back({display, path + ".thai", "must be a Thai word"});
        ok = false;
      }
      if (ok && exception.why.find_first_not_of(' ') == std::string::npos) {
        faults.push_back({display, path + ".why", "must say why the exception is allowed"});
        ok = false;
      }
      if (ok && entry.contains("lesson") && !parse_lesson_id(exception.lesson)) {
        faults.push_back({display, path + ".lesson", "must be a lesson id such as \"2.3\""});
        ok = false;
      }
      if (ok) list.push_back(std::move(exception));
    }
  }
  return out;
}

std::vector<CourseWarning> untaught_word_warnings(const std::vector<Json>& lessons, const CheckExceptions& exceptions) {
  Dictionary taught;
  for (const std::string& word : number_words()) taught.add(word);
  for (const CheckException& exception : exceptions.words) {
    if (exception.lesson.empty()) taught.add(exception.thai);
  }
  std::vector<CourseWarning> warnings;
  for (const Json& lesson : lessons) {
    const std::string id = lesson_id(lesson);
    for (const Json& item : lesson.at("vocabulary")) taught.add_entry(item.at("thai").get<std::string>());
    // Untaught word -> the places that use it, in worksheet order.
    std::vector<std::pair<std::string, std::vector<std::string>>> found;
    // A token, an answer or an option is one word: it is reported whole. A
    // matching prompt is a phrase: only its uncovered parts are.
    const auto check = [&](const std::string& used, const std::string& where, const Dictionary& glosses, bool one_word) {
      if (!has_thai_letter(used)) return;
      Dictionary extra = glosses;
      // The lesson's own exceptions join the glosses of the exercise.
      for (const CheckException& exception : exceptions.words) {
        if (!exception.lesson.empty() && applies(exception, id)) extra.add(exception.thai);
      }
      auto parts = uncovered(used, taught, extra);
      if (one_word && !parts.empty()) parts = {without_spaces(used)};
      for (const std::string& word : parts) {
        auto it = std::find_if(found.begin(), found.end(), [&](const auto& entry) { return entry.first == word; });
        if (it == found.end()) it = found.insert(found.end(), {word, {}});
        it->second.push_back(where + " \"" + used + "\"");
      }
    };
    const Json& worksheet = lesson.at("worksheet");
    for (size_t w = 0; w < worksheet.size(); ++w) {
      const Json& item = worksheet[w];
      const std::string type = item.at("type").get<std::string>();
      const std::string path = index_path("worksheet", w);
      Dictionary glosses;
      if (item.contains("prompt")) add_glosses(item["prompt"], glosses);
      if (type == "MATCHING") {
        const Json& pairs = item.at("pairs");
        for (size_t p = 0; p < pairs.size(); ++p) {
          Dictionary pair_glosses = glosses;
          for (const char* side : {"prompt", "answer"}) {
            if (!pairs[p].at(side).is_string()) add_glosses(pairs[p].at(side), pair_glosses);
          }
          for (const char* side : {"prompt", "answer"}) {
            const Json& text = pairs[p].at(side);
            if (text.is_string()) {
              check(text.get<std::string>(), index_path(path + ".pairs", p) + "." + side, pair_glosses, false);
            }
          }
        }
      } else if (type == "FILL_IN_THE_BLANK") {
        const Json& sentences = item.at("sentences");
        for (size_t s = 0; s < sentences.size(); ++s) {
          const Json& sentence = sentences[s];
          const std::string where = index_path(path + ".sentences", s);
          Dictionary sentence_glosses = glosses;
          add_bracketed_glosses(sentence.at("start"), sentence_glosses);
          add_bracketed_glosses(sentence.at("end"), sentence_glosses);
          for (const std::string& answer : split(sentence.at("correctAnswer").get<std::string>(), '/')) {
            check(answer, where + ".correctAnswer", sentence_glosses, true);
          }
          if (!sentence.contains("options")) continue;
          for (const Json& option : sentence["options"]) {
            check(option.get<std::string>(), where + ".options", sentence_glosses, true);
          }
        }
      } else if (type == "JUMBLED_SENTENCE") {
        const Json& sentences = item.at("sentences");
        for (size_t s = 0; s < sentences.size(); ++s) {
          Dictionary sentence_glosses = glosses;
          add_glosses(sentences[s].at("hint"), sentence_glosses);
          for (const Json& token : sentences[s].at("correctOrder")) {
            check(token.get<std::string>(), index_path(path + ".sentences", s), sentence_glosses, true);
          }
        }
      }
    }
    for (auto& [word, places] : found) {
      // One line per word; a word used all over the lesson shows its first places.
      std::string where;
      for (size_t i = 0; i < places.size() && i < 3; ++i) where += (i ? "; " : "") + places[i];
      if (places.size() > 3) where += "; and " + std::to_string(places.size() - 3) + " more";
      warnings.push_back({id, lesson_unit(lesson), "untaught", word,
                          "\"" + word + "\" is used before a lesson teaches it: " + where});
    }
  }
  return warnings;
}

namespace {

struct TokenRun {
  size_t lesson = 0;  // index in course order
  std::string where;  // "worksheet[7].sentences[2]"
  std::string cut;    // "มา|จาก", or the one token
  bool whole = false;  // one token
};

bool is_number(const std::string& token) {
  static const Dictionary numbers = [] {
    Dictionary d;
    for (const std::string& word : number_words()) d.add(word);
    return d;
  }();
  return has_thai_letter(token) && uncovered(token, numbers, Dictionary()).empty();
}

}  // namespace

std::vector<CourseWarning> token_cut_warnings(const std::vector<Json>& lessons, const CheckExceptions& exceptions) {
  struct Sentence {
    size_t lesson;
    std::string where;
    std::vector<std::string> tokens;  // spaces removed
  };
  std::vector<Sentence> sentences;
  for (size_t l = 0; l < lessons.size(); ++l) {
    const Json& worksheet = lessons[l].at("worksheet");
    for (size_t w = 0; w < worksheet.size(); ++w) {
      if (worksheet[w].at("type") != "JUMBLED_SENTENCE") continue;
      const Json& list = worksheet[w].at("sentences");
      for (size_t s = 0; s < list.size(); ++s) {
        Sentence sentence{l, index_path(index_path("worksheet", w) + ".sentences", s), {}};
        for (const Json& token : list[s].at("correctOrder")) sentence.tokens.push_back(without_spaces(token.get<std::string>()));
        sentences.push_back(std::move(sentence));
      }
    }
  }
  // Every text that is one token somewhere, then every run of 2 to 5 tokens that spells one of them.
  std::map<std::string, std::vector<TokenRun>> runs;
  for (const Sentence& sentence : sentences) {
    for (const std::string& token : sentence.tokens) {
      if (has_thai_letter(token)) runs[token].push_back({sentence.lesson, sentence.where, token, true});
    }
  }
  for (const Sentence& sentence : sentences) {
    for (size_t from = 0; from < sentence.tokens.size(); ++from) {
      std::string text = sentence.tokens[from], cut = sentence.tokens[from];
      for (size_t to = from + 1; to < sentence.tokens.size() && to < from + 5; ++to) {
        text += sentence.tokens[to];
        cut += "|" + sentence.tokens[to];
        const auto it = runs.find(text);
        if (it != runs.end()) it->second.push_back({sentence.lesson, sentence.where, cut, false});
      }
    }
  }
  const auto excepted = [&](const std::string& text, const std::string& lesson) {
    return std::any_of(exceptions.cuts.begin(), exceptions.cuts.end(),
                       [&](const CheckException& e) { return e.thai == text && applies(e, lesson); });
  };
  std::vector<CourseWarning> warnings;
  std::set<std::pair<size_t, std::string>> reported;  // (lesson, text)
  for (auto& [text, found] : runs) {
    const bool mixed = std::any_of(found.begin(), found.end(), [](const TokenRun& r) { return !r.whole; });
    if (!mixed) continue;
    std::stable_sort(found.begin(), found.end(), [](const TokenRun& a, const TokenRun& b) { return a.lesson < b.lesson; });
    // The first use in course order sets the cut; later lessons that cut it otherwise are warned.
    const TokenRun& first = found.front();
    for (const TokenRun& run : found) {
      if (run.whole == first.whole) continue;
      const std::string id = lesson_id(lessons[run.lesson]);
      if (excepted(text, id) || !reported.insert({run.lesson, text}).second) continue;
      const std::string there = lesson_id(lessons[first.lesson]) + " (" + first.where + ")";
      const std::string message =
          run.whole ? "\"" + text + "\" is one token in " + run.where + " but is cut " + first.cut + " in " + there
                    : "\"" + text + "\" is cut " + run.cut + " in " + run.where + " but is one token in " + there;
      warnings.push_back({id, lesson_unit(lessons[run.lesson]), "cut", text, message});
    }
  }
  // Whole numbers are one token: สี่สิบห้า, never สี่สิบ|ห้า.
  for (const Sentence& sentence : sentences) {
    for (size_t from = 0; from < sentence.tokens.size();) {
      size_t to = from;
      while (to < sentence.tokens.size() && is_number(sentence.tokens[to])) ++to;
      if (to - from >= 2) {
        std::string text, cut;
        for (size_t i = from; i < to; ++i) {
          text += sentence.tokens[i];
          cut += (i > from ? "|" : "") + sentence.tokens[i];
        }
        const std::string id = lesson_id(lessons[sentence.lesson]);
        if (!excepted(text, id)) {
          warnings.push_back({id, lesson_unit(lessons[sentence.lesson]), "cut", text,
                              "the number \"" + text + "\" is cut " + cut + " in " + sentence.where +
                                  "; a whole number is one token"});
        }
      }
      from = std::max(to, from + 1);
    }
  }
  // Course order, as the lessons are read.
  std::stable_sort(warnings.begin(), warnings.end(), [&](const CourseWarning& a, const CourseWarning& b) {
    const auto x = parse_lesson_id(a.lesson), y = parse_lesson_id(b.lesson);
    return std::pair(x->unit, x->lesson) < std::pair(y->unit, y->lesson);
  });
  return warnings;
}

std::vector<CourseWarning> course_warnings(const std::vector<Json>& lessons, const CheckExceptions& exceptions) {
  auto warnings = untaught_word_warnings(lessons, exceptions);
  auto cuts = token_cut_warnings(lessons, exceptions);
  warnings.insert(warnings.end(), cuts.begin(), cuts.end());
  return warnings;
}

}  // namespace lomaru::content_compiler
