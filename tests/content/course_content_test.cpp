// Checks the course as written: every lesson file in data/curriculum/lessons
// against the sizes and shapes the course plan sets, and every romanization
// against ROMANIZATION.md (its syllable expression, its anchor list, and one
// spelling per Thai word across the whole course).
#include <gtest/gtest.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const fs::path kCurriculum = fs::path(LOMARU_SOURCE_DIR) / "data" / "curriculum";

// The review lesson that closes each unit; it is also the unit's last lesson.
const std::map<int, int> kReviewLesson = {{1, 21}, {2, 18}, {3, 15}, {4, 13}, {5, 13}, {6, 10}};

// Thai spellings that are different words taught in different lessons.
const std::set<std::string> kHomographs = {
    "ขา",   // leg (2.5); a woman's sweet answer when called, and after a name: คุณแม่ขา (3.0)
    "คับ",  // tight (1.18); chat spelling of ครับ (6.3)
    "ตา",   // grandfather (1.14); eye (2.5)
    "ถูก",  // cheap (1.7); the passive marker: ถูกขโมย, ถูกไล่ออก (5.3)
    "สาย",  // late (1.11); line, call (2.7)
    "หลัง",  // after (1.19); back of the body (2.5); classifier for houses (3.14)
};

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

struct Lesson {
  std::string file;  // "2.10.json"
  int unit = 0;
  int number = 0;
  json doc;
  std::string id() const { return std::to_string(unit) + "." + std::to_string(number); }
};

struct Course {
  std::vector<Lesson> lessons;      // in course order
  std::vector<std::string> errors;  // files that could not be read as lessons
};

const Course& course() {
  static const Course loaded = [] {
    Course c;
    for (const auto& entry : fs::directory_iterator(kCurriculum / "lessons")) {
      const std::string name = entry.path().filename().string();
      static const std::regex file_name(R"(^([1-6])\.(0|[1-9][0-9]?)\.json$)");
      std::smatch m;
      if (!std::regex_match(name, m, file_name)) {
        c.errors.push_back(name + ": not a lesson file name");
        continue;
      }
      Lesson lesson{name, std::stoi(m[1]), std::stoi(m[2]), json()};
      try {
        lesson.doc = json::parse(read_text(entry.path()));
      } catch (const json::exception& e) {
        c.errors.push_back(name + ": " + e.what());
        continue;
      }
      c.lessons.push_back(std::move(lesson));
    }
    std::sort(c.lessons.begin(), c.lessons.end(), [](const Lesson& a, const Lesson& b) {
      return std::pair(a.unit, a.number) < std::pair(b.unit, b.number);
    });
    return c;
  }();
  return loaded;
}

// --- Text helpers -------------------------------------------------------------

icu::UnicodeString from_utf8(const std::string& s) { return icu::UnicodeString::fromUTF8(s); }

std::string to_utf8(const icu::UnicodeString& s) {
  std::string out;
  s.toUTF8String(out);
  return out;
}

icu::UnicodeString normalized(const std::string& s, bool decompose) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* n =
      decompose ? icu::Normalizer2::getNFDInstance(status) : icu::Normalizer2::getNFCInstance(status);
  EXPECT_TRUE(U_SUCCESS(status));
  icu::UnicodeString out = n->normalize(from_utf8(s), status);
  EXPECT_TRUE(U_SUCCESS(status));
  return out;
}

std::wstring to_wide(const icu::UnicodeString& s) {
  std::wstring out;
  if constexpr (sizeof(wchar_t) == 2) {
    for (int32_t i = 0; i < s.length(); ++i) out.push_back(static_cast<wchar_t>(s.charAt(i)));
  } else {
    for (int32_t i = 0; i < s.length(); i = s.moveIndex32(i, 1)) out.push_back(static_cast<wchar_t>(s.char32At(i)));
  }
  return out;
}

std::vector<std::string> split(const std::string& s, const std::string& separators) {
  std::vector<std::string> parts(1);
  for (char ch : s) {
    if (separators.find(ch) != std::string::npos) {
      parts.emplace_back();
    } else {
      parts.back().push_back(ch);
    }
  }
  return parts;
}

bool has_thai(const std::string& s) {
  const icu::UnicodeString u = from_utf8(s);
  for (int32_t i = 0; i < u.length(); ++i) {
    if (u.charAt(i) >= 0x0E00 && u.charAt(i) <= 0x0E7F) return true;
  }
  return false;
}

bool has_digit(const std::string& s) { return s.find_first_of("0123456789") != std::string::npos; }

// English text of a translatable value (plain string or language map).
std::string english(const json& text) {
  if (text.is_string()) return text.get<std::string>();
  if (text.is_object() && text.contains("en") && text["en"].is_string()) return text["en"].get<std::string>();
  return {};
}

// --- ROMANIZATION.md ------------------------------------------------------------

struct RomanizationRules {
  std::wregex syllable;
  std::wregex whole;
  std::map<std::string, std::string> anchors;  // Thai word -> romanization
};

// The first line of the document that starts with `start` and contains `mark`.
std::string line_with(const std::string& doc, const std::string& start, const std::string& mark) {
  std::istringstream lines(doc);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with(start) && line.find(mark) != std::string::npos) return line;
  }
  return {};
}

// The text between backticks that starts with `start`.
std::string quoted(const std::string& doc, const std::string& start) {
  const auto from = doc.find("`" + start);
  if (from == std::string::npos) return {};
  return doc.substr(from + 1, doc.find('`', from + 1) - from - 1);
}

std::string trim(std::string s) {
  const auto b = s.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

std::vector<std::string> split_on(const std::string& s, const std::string& sep) {
  std::vector<std::string> out;
  std::size_t from = 0;
  for (auto at = s.find(sep); at != std::string::npos; at = s.find(sep, from)) {
    out.push_back(trim(s.substr(from, at - from)));
    from = at + sep.size();
  }
  out.push_back(trim(s.substr(from)));
  return out;
}

// The anchor tables of sections 8 and 9: each "Thai" column is followed by its "Roman" column.
std::map<std::string, std::string> parse_anchors(const std::string& doc) {
  std::map<std::string, std::string> anchors;
  const auto from = doc.find("\n## 8.");
  const auto to = doc.find("\n## 10.");
  if (from == std::string::npos || to == std::string::npos) return anchors;
  std::istringstream lines(doc.substr(from, to - from));
  std::vector<std::size_t> thai_columns;
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] != '|') continue;
    std::vector<std::string> cells = split(line, "|");
    cells.erase(cells.begin());  // before the first bar
    for (std::string& cell : cells) cell = trim(cell);
    if (!cells.empty() && cells[0] == "Thai") {  // a header row starts a table
      thai_columns.clear();
      for (std::size_t i = 0; i + 1 < cells.size(); ++i) {
        if (cells[i] == "Thai" && cells[i + 1] == "Roman") thai_columns.push_back(i);
      }
      continue;
    }
    for (std::size_t i : thai_columns) {
      if (i + 1 >= cells.size()) continue;
      const std::string& thai = cells[i];
      std::string roman = cells[i + 1];
      std::erase(roman, '`');
      if (!has_thai(thai) || thai.find('(') != std::string::npos) continue;
      const std::string sep = thai.find(',') != std::string::npos ? "," : "/";
      std::vector<std::string> words = split_on(thai, sep);
      std::vector<std::string> romans = split_on(roman, sep);
      if (romans.size() == 1) romans.resize(words.size(), romans[0]);
      if (romans.size() != words.size()) {
        ADD_FAILURE() << "ROMANIZATION.md anchor row does not pair up: " << line;
        continue;
      }
      for (std::size_t k = 0; k < words.size(); ++k) anchors[words[k]] = romans[k];
    }
  }
  return anchors;
}

const RomanizationRules& rules() {
  static const RomanizationRules loaded = [] {
    const std::string doc = read_text(kCurriculum / "ROMANIZATION.md");
    // The one-line form of the syllable expression, and the separator check.
    const std::string syllable = line_with(doc, "^(?:khr", "\\u0300");
    const std::string whole = quoted(doc, "^[^ /-]+");
    EXPECT_FALSE(syllable.empty()) << "ROMANIZATION.md: syllable expression not found";
    EXPECT_FALSE(whole.empty()) << "ROMANIZATION.md: separator expression not found";
    return RomanizationRules{std::wregex(to_wide(from_utf8(syllable)), std::regex::ECMAScript),
                             std::wregex(to_wide(from_utf8(whole)), std::regex::ECMAScript), parse_anchors(doc)};
  }();
  return loaded;
}

bool is_tone_mark(wchar_t c) { return c == 0x0300 || c == 0x0301 || c == 0x0302 || c == 0x030C; }

// Faults of one romanized text; empty when it follows ROMANIZATION.md.
std::vector<std::string> romanization_faults(const std::string& text) {
  std::vector<std::string> faults;
  if (normalized(text, false) != from_utf8(text)) faults.push_back("not stored in NFC");
  const std::wstring decomposed = to_wide(normalized(text, true));
  if (!std::regex_match(decomposed, rules().whole)) faults.push_back("empty part or stray separator");
  for (const std::string& syllable : split(to_utf8(normalized(text, true)), "/ -")) {
    const std::wstring wide = to_wide(from_utf8(syllable));
    if (syllable.empty()) continue;  // reported by the separator check
    if (!std::regex_match(wide, rules().syllable) || std::count_if(wide.begin(), wide.end(), is_tone_mark) > 1) {
      faults.push_back("ill-formed syllable \"" + to_utf8(normalized(syllable, false)) + "\"");
    }
  }
  return faults;
}

// A plain-string exercise answer written in Latin letters is a romanization
// (numbers such as "1,000" are not).
bool is_romanized_answer(const json& value) {
  return value.is_string() && !has_thai(value.get<std::string>()) && !has_digit(value.get<std::string>());
}

// --- Tests --------------------------------------------------------------------

TEST(CourseFiles, EveryLessonFileIsReadAndNamedByItsId) {
  const Course& c = course();
  EXPECT_TRUE(c.errors.empty()) << ::testing::PrintToString(c.errors);
  ASSERT_FALSE(c.lessons.empty());
  std::map<int, int> next_in_unit;
  for (const Lesson& lesson : c.lessons) {
    SCOPED_TRACE(lesson.file);
    EXPECT_EQ(lesson.doc.value("id", ""), lesson.id());
    EXPECT_FALSE(english(lesson.doc.value("title", json())).empty()) << "no English title";
    // Lessons of a unit are numbered from 0 without gaps, up to its review lesson.
    EXPECT_EQ(lesson.number, next_in_unit[lesson.unit]++);
    EXPECT_LE(lesson.number, kReviewLesson.at(lesson.unit));
  }
}

TEST(CourseFiles, UnitsListEveryUnitOfTheLessons) {
  const json units = json::parse(read_text(kCurriculum / "units.json"));
  std::set<int> ids;
  for (const json& unit : units) {
    ids.insert(unit.at("id").get<int>());
    EXPECT_FALSE(english(unit.at("title")).empty()) << unit.dump();
  }
  for (const Lesson& lesson : course().lessons) EXPECT_TRUE(ids.count(lesson.unit)) << lesson.file;
}

TEST(CourseVocabulary, SizesFollowTheCoursePlan) {
  for (const Lesson& lesson : course().lessons) {
    const bool review = kReviewLesson.at(lesson.unit) == lesson.number;
    const auto count = lesson.doc.at("vocabulary").size();
    EXPECT_GE(count, review ? 10u : 25u) << lesson.id();
    EXPECT_LE(count, 35u) << lesson.id();
  }
}

TEST(CourseVocabulary, EntriesAreCompleteAndAlternativesPairUp) {
  for (const Lesson& lesson : course().lessons) {
    for (const json& item : lesson.doc.at("vocabulary")) {
      const std::string thai = item.value("thai", "");
      const std::string phonetic = item.value("phonetic", "");
      SCOPED_TRACE(lesson.id() + " " + thai);
      EXPECT_TRUE(has_thai(thai));
      EXPECT_FALSE(english(item.value("translations", json())).empty()) << "no English translation";
      EXPECT_EQ(split(thai, "/").size(), split(phonetic, "/").size()) << phonetic;
    }
  }
}

TEST(CourseVocabulary, NoWordIsListedTwiceInALesson) {
  for (const Lesson& lesson : course().lessons) {
    std::set<std::string> seen;
    for (const json& item : lesson.doc.at("vocabulary")) {
      for (const std::string& word : split(item.value("thai", ""), "/")) {
        EXPECT_TRUE(seen.insert(word).second) << lesson.id() << " lists " << word << " twice";
      }
    }
  }
}

TEST(CourseVocabulary, AWordIsTaughtInOneLessonOnly) {
  // Each alternative counts on its own: ถูก/โดน teaches ถูก as much as ถูก alone does.
  std::map<std::string, std::string> owner;
  for (const Lesson& lesson : course().lessons) {
    for (const json& item : lesson.doc.at("vocabulary")) {
      for (const std::string& thai : split(item.value("thai", ""), "/")) {
        const auto [it, first] = owner.emplace(thai, lesson.id());
        if (!first && it->second != lesson.id()) {
          EXPECT_TRUE(kHomographs.count(thai))
              << thai << " is taught in " << it->second << " and again in " << lesson.id();
        }
      }
    }
  }
}

TEST(CourseRomanization, TheRulesAreReadFromTheDocument) {
  const RomanizationRules& r = rules();
  // Known answers, so that a change in the document that breaks the check itself shows here.
  for (const char* good : {"sà-wàt-dii khráp", "khɔ̀ɔp-khun khâ", "khráp/khâ", "mʉ̂a-rài", "gruŋ-têep", "nʉ̀ay", "bprîao",
                           "ɔ́t-dtree-lia", "lɛ́ɛo"}) {
    EXPECT_EQ(romanization_faults(good), std::vector<std::string>()) << good;
  }
  for (const char* bad : {"sawatdee", "tha", "phom", "khrap.", "mâak ", "khráp//khâ", "mâák", "khuN", "iia"}) {
    EXPECT_FALSE(romanization_faults(bad).empty()) << bad;
  }
  EXPECT_GE(r.anchors.size(), 50u);
  EXPECT_EQ(r.anchors.at("ครับ"), "khráp");
  EXPECT_EQ(r.anchors.at("เท่าไหร่"), "tâo-rài");
  for (const auto& [thai, roman] : r.anchors) {
    EXPECT_EQ(romanization_faults(roman), std::vector<std::string>()) << "anchor " << thai << " " << roman;
  }
}

TEST(CourseRomanization, EverySyllableIsWellFormed) {
  for (const Lesson& lesson : course().lessons) {
    auto check = [&](const std::string& where, const std::string& text) {
      for (const std::string& fault : romanization_faults(text)) {
        ADD_FAILURE() << lesson.id() << " " << where << " \"" << text << "\": " << fault;
      }
    };
    for (const json& item : lesson.doc.at("vocabulary")) check(item.value("thai", ""), item.value("phonetic", ""));
    if (lesson.doc.contains("listeningSpeaking") && lesson.doc["listeningSpeaking"].contains("phoneticPrompt")) {
      check("phoneticPrompt", lesson.doc["listeningSpeaking"]["phoneticPrompt"].get<std::string>());
    }
    for (const json& item : lesson.doc.at("worksheet")) {
      for (const json& pair : item.value("pairs", json::array())) {
        if (is_romanized_answer(pair.value("answer", json()))) check("matching answer", pair["answer"]);
      }
      for (const json& question : item.value("questions", json::array())) {
        for (const json& option : question.value("options", json::array())) {
          if (is_romanized_answer(option)) check("choice", option);
        }
      }
    }
  }
}

TEST(CourseRomanization, AnchorWordsAreWrittenAsTheAnchorSays) {
  const auto& anchors = rules().anchors;
  for (const Lesson& lesson : course().lessons) {
    for (const json& item : lesson.doc.at("vocabulary")) {
      const auto words = split(item.value("thai", ""), "/");
      const auto romans = split(item.value("phonetic", ""), "/");
      for (std::size_t i = 0; i < words.size() && i < romans.size(); ++i) {
        const auto anchor = anchors.find(words[i]);
        if (anchor != anchors.end()) {
          EXPECT_EQ(romans[i], anchor->second) << lesson.id() << " " << words[i];
        }
      }
    }
  }
}

TEST(CourseRomanization, TheSameWordIsRomanizedTheSameEverywhere) {
  std::map<std::string, std::pair<std::string, std::string>> first;  // Thai -> (romanization, lesson)
  auto check = [&](const std::string& thai, const std::string& roman, const std::string& where) {
    const auto [it, inserted] = first.emplace(thai, std::pair(roman, where));
    EXPECT_TRUE(inserted || it->second.first == roman)
        << thai << " is " << it->second.first << " in " << it->second.second << " but " << roman << " in " << where;
  };
  for (const Lesson& lesson : course().lessons) {
    for (const json& item : lesson.doc.at("vocabulary")) {
      const auto words = split(item.value("thai", ""), "/");
      const auto romans = split(item.value("phonetic", ""), "/");
      for (std::size_t i = 0; i < words.size() && i < romans.size(); ++i) check(words[i], romans[i], lesson.id());
    }
  }
  // Exercises that pair a Thai word with its romanization agree with the word lists.
  for (const Lesson& lesson : course().lessons) {
    for (const json& item : lesson.doc.at("worksheet")) {
      for (const json& pair : item.value("pairs", json::array())) {
        const json& prompt = pair.value("prompt", json());
        if (prompt.is_string() && has_thai(prompt.get<std::string>()) &&
            is_romanized_answer(pair.value("answer", json()))) {
          check(prompt.get<std::string>(), pair["answer"].get<std::string>(), lesson.id() + " matching");
        }
      }
    }
  }
}

// Phrases in the word lists are built from words the course also lists on their own
// (ขอบคุณมาก from ขอบคุณ and มาก): a phrase must say each such word as its own entry does.
using Dictionary = std::map<std::string, std::set<std::string>>;  // Thai without spaces -> romanizations

std::vector<std::string> syllables_of(const std::string& roman) {
  std::vector<std::string> out;
  for (std::string& s : split(roman, " -")) {
    if (!s.empty()) out.push_back(std::move(s));
  }
  return out;
}

// Looks for a cut of `thai` (from byte `at`) into listed words whose syllables, in
// order, are as many as `target`. Returns true when one such cut says exactly
// `target`; otherwise keeps the first differing cut in `differing`.
bool cut_matches(const Dictionary& words, const std::string& whole, const std::string& thai, std::size_t at,
                 const std::vector<std::string>& target, std::vector<std::string>& said, std::string& cut,
                 std::string& differing) {
  if (at == thai.size()) {
    if (said.size() != target.size() || cut.find('+') == std::string::npos) return false;
    if (said == target) return true;
    if (differing.empty()) {
      std::string spoken;
      for (const std::string& s : said) spoken += (spoken.empty() ? "" : " ") + s;
      differing = cut + " = " + spoken;
    }
    return false;
  }
  for (std::size_t end = thai.size(); end > at; --end) {
    const auto word = words.find(thai.substr(at, end - at));
    if (word == words.end() || word->first == whole) continue;
    for (const std::string& roman : word->second) {
      const std::vector<std::string> s = syllables_of(roman);
      if (said.size() + s.size() > target.size()) continue;
      const std::size_t said_before = said.size(), cut_before = cut.size();
      said.insert(said.end(), s.begin(), s.end());
      cut += (cut.empty() ? "" : "+") + word->first;
      const bool matched = cut_matches(words, whole, thai, end, target, said, cut, differing);
      said.resize(said_before);
      cut.resize(cut_before);
      if (matched) return true;
    }
  }
  return false;
}

TEST(CourseRomanization, PhrasesSayTheirWordsAsTheWordListDoes) {
  Dictionary words;
  std::vector<std::tuple<std::string, std::string, std::string>> entries;  // lesson, Thai, romanization
  for (const Lesson& lesson : course().lessons) {
    for (const json& item : lesson.doc.at("vocabulary")) {
      const auto thai = split(item.value("thai", ""), "/");
      const auto roman = split(item.value("phonetic", ""), "/");
      for (std::size_t i = 0; i < thai.size() && i < roman.size(); ++i) {
        std::string key = thai[i];
        std::erase(key, ' ');
        words[key].insert(roman[i]);
        entries.emplace_back(lesson.id(), key, roman[i]);
      }
    }
  }
  // Listening prompts are phrases too (checked, not added to the words).
  for (const Lesson& lesson : course().lessons) {
    if (!lesson.doc.contains("listeningSpeaking")) continue;
    std::string thai = lesson.doc["listeningSpeaking"].value("speakingPrompt", "");
    std::erase(thai, ' ');
    entries.emplace_back(lesson.id() + " phoneticPrompt", thai,
                         lesson.doc["listeningSpeaking"].value("phoneticPrompt", ""));
  }
  int phrases = 0;
  for (const auto& [lesson, thai, roman] : entries) {
    std::vector<std::string> said;
    std::string cut, differing;
    const bool matched = cut_matches(words, thai, thai, 0, syllables_of(roman), said, cut, differing);
    phrases += matched;
    EXPECT_TRUE(matched || differing.empty())
        << lesson << " " << thai << " is " << roman << " but its words say " << differing;
  }
  EXPECT_GT(phrases, 100) << "the check found too few phrases to mean anything";
}

// --- Worksheets -----------------------------------------------------------------

struct Size {
  const char* list;
  std::size_t min;
  std::size_t max;
};

const std::map<std::string, Size> kExerciseSize = {
    {"MATCHING", {"pairs", 3, 8}},
    {"FILL_IN_THE_BLANK", {"sentences", 2, 10}},
    {"MULTIPLE_CHOICE", {"questions", 1, 5}},
    {"JUMBLED_SENTENCE", {"sentences", 2, 8}},
};

TEST(CourseWorksheets, ItemsAndExercisesHaveTheirSizes) {
  for (const Lesson& lesson : course().lessons) {
    const json& worksheet = lesson.doc.at("worksheet");
    EXPECT_GE(worksheet.size(), 8u) << lesson.id();
    EXPECT_LE(worksheet.size(), 16u) << lesson.id();
    int notes = 0;
    for (const json& item : worksheet) {
      const std::string type = item.value("type", "");
      SCOPED_TRACE(lesson.id() + " " + type);
      if (type == "CULTURAL_NOTE") {
        ++notes;
        EXPECT_FALSE(english(item.value("title", json())).empty());
        EXPECT_FALSE(english(item.value("content", json())).empty());
        continue;
      }
      ASSERT_TRUE(kExerciseSize.count(type)) << "unknown worksheet type";
      const Size size = kExerciseSize.at(type);
      const json& list = item.value(size.list, json::array());
      EXPECT_GE(list.size(), size.min);
      EXPECT_LE(list.size(), size.max);
      EXPECT_FALSE(english(item.value("prompt", json())).empty()) << "no English prompt";
    }
    EXPECT_GE(notes, 1) << lesson.id();
    EXPECT_LE(notes, 2) << lesson.id();
  }
}

// Calls `visit(lesson, item)` for every worksheet item of the given type.
template <typename Visit>
void for_each_exercise(const std::string& type, Visit visit) {
  for (const Lesson& lesson : course().lessons) {
    for (const json& item : lesson.doc.at("worksheet")) {
      if (item.value("type", "") == type) visit(lesson, item);
    }
  }
}

TEST(CourseWorksheets, MatchingPairsAreOneToOne) {
  for_each_exercise("MATCHING", [](const Lesson& lesson, const json& item) {
    std::set<std::string> prompts, answers;
    for (const json& pair : item.at("pairs")) {
      const std::string prompt = english(pair.value("prompt", json()));
      const std::string answer = english(pair.value("answer", json()));
      EXPECT_FALSE(prompt.empty() || answer.empty()) << lesson.id() << " " << pair.dump();
      EXPECT_TRUE(prompts.insert(prompt).second) << lesson.id() << " prompt twice: " << prompt;
      EXPECT_TRUE(answers.insert(answer).second) << lesson.id() << " answer twice: " << answer;
    }
  });
}

TEST(CourseWorksheets, FillInTheBlankHasExactlyOneRightOption) {
  for_each_exercise("FILL_IN_THE_BLANK", [](const Lesson& lesson, const json& item) {
    for (const json& sentence : item.at("sentences")) {
      SCOPED_TRACE(lesson.id() + " " + sentence.dump());
      const auto accepted = split(sentence.value("correctAnswer", ""), "/");
      for (const std::string& answer : accepted) EXPECT_FALSE(answer.empty());
      if (!sentence.contains("options")) continue;
      std::set<std::string> options;
      int right = 0;
      for (const json& option : sentence["options"]) {
        EXPECT_TRUE(options.insert(option.get<std::string>()).second) << "option twice";
        right += std::count(accepted.begin(), accepted.end(), option.get<std::string>()) > 0;
      }
      EXPECT_EQ(right, 1);
    }
  });
}

TEST(CourseWorksheets, MultipleChoiceHasThreeDistinctOptionsAndAValidAnswer) {
  for_each_exercise("MULTIPLE_CHOICE", [](const Lesson& lesson, const json& item) {
    for (const json& question : item.at("questions")) {
      SCOPED_TRACE(lesson.id() + " " + english(question.value("question", json())));
      EXPECT_FALSE(english(question.value("question", json())).empty());
      const json& options = question.value("options", json::array());
      ASSERT_EQ(options.size(), 3u);
      std::set<std::string> distinct;
      for (const json& option : options) distinct.insert(english(option));
      EXPECT_EQ(distinct.size(), 3u) << "options repeat";
      EXPECT_EQ(distinct.count(""), 0u) << "empty option";
      const int index = question.value("correctIndex", -1);
      EXPECT_TRUE(index >= 0 && index < 3) << index;
    }
  });
}

TEST(CourseWorksheets, JumbledSentencesHaveTheirWordsAHintAndTheRightSpeaker) {
  for_each_exercise("JUMBLED_SENTENCE", [](const Lesson& lesson, const json& item) {
    for (const json& sentence : item.at("sentences")) {
      const auto order = sentence.value("correctOrder", std::vector<std::string>());
      const std::string hint = english(sentence.value("hint", json()));
      SCOPED_TRACE(lesson.id() + " " + sentence.dump());
      EXPECT_GE(order.size(), 2u);
      EXPECT_FALSE(hint.empty()) << "no hint";
      if (sentence.contains("tokens")) {
        auto tokens = sentence["tokens"].get<std::vector<std::string>>();
        EXPECT_NE(tokens, order) << "tokens are already in order";
        auto sorted_order = order;
        std::sort(tokens.begin(), tokens.end());
        std::sort(sorted_order.begin(), sorted_order.end());
        EXPECT_EQ(tokens, sorted_order) << "tokens differ from the sentence's words";
      }
      // One speaker: a man's particle and "I", or a woman's, and a hint that names who speaks.
      auto has = [&](const char* word) { return std::find(order.begin(), order.end(), word) != order.end(); };
      const bool man = has("ครับ") || has("ผม");
      const bool woman = has("ค่ะ") || has("คะ") || has("ดิฉัน");
      EXPECT_FALSE(man && woman) << "mixes a man's and a woman's forms";
      if (has("ครับ") || has("ค่ะ") || has("คะ")) {
        EXPECT_NE(hint.find(": "), std::string::npos) << "the hint does not say who speaks";
      }
      static const std::regex says_woman(R"(\b(woman|female|girl)\b)", std::regex::icase);
      static const std::regex says_man(R"(\b(man|male|boy)\b)", std::regex::icase);
      const std::string speaker = hint.substr(0, hint.find(": "));
      if (std::regex_search(speaker, says_woman)) {
        EXPECT_FALSE(man) << "a woman speaks";
      }
      if (std::regex_search(speaker, says_man)) {
        EXPECT_FALSE(woman) << "a man speaks";
      }
    }
  });
}

TEST(CourseListening, PromptsAppearFromLesson2_7OnExcept2_16) {
  for (const Lesson& lesson : course().lessons) {
    SCOPED_TRACE(lesson.id());
    const bool expected = lesson.unit > 2 || (lesson.unit == 2 && lesson.number >= 7 && lesson.number != 16);
    const bool present = lesson.doc.contains("listeningSpeaking");
    if (lesson.unit == 1 || expected) {
      EXPECT_EQ(present, expected);
    }
    if (!present) continue;
    const json& ls = lesson.doc["listeningSpeaking"];
    EXPECT_TRUE(has_thai(ls.value("speakingPrompt", "")));
    EXPECT_FALSE(ls.value("phoneticPrompt", "").empty());
    // Unit 2 leaves the speaking type out; later units read the prompt aloud.
    if (lesson.unit == 2) {
      EXPECT_FALSE(ls.contains("speakingType"));
    } else {
      EXPECT_EQ(ls.value("speakingType", ""), "read");
    }
  }
}

}  // namespace
