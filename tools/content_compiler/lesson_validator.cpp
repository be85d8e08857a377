#include "tools/content_compiler/lesson_validator.h"

#include <algorithm>
#include <map>
#include <set>

#include "tools/content_compiler/lesson_source.h"

namespace lomaru::content_compiler {

extern const char kLanguageRegistryJson[];

const std::vector<std::string>& content_languages() {
  static const std::vector<std::string> codes =
      Json::parse(kLanguageRegistryJson).at("contentBuildOrder").get<std::vector<std::string>>();
  return codes;
}

std::string LessonFault::to_string() const {
  return field.empty() ? file + ": " + message : file + ": " + field + ": " + message;
}

namespace {

std::string trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

size_t count_slashes(const std::string& text) { return static_cast<size_t>(std::count(text.begin(), text.end(), '/')); }

std::string index_path(const std::string& path, size_t index) { return path + "[" + std::to_string(index) + "]"; }
std::string member_path(const std::string& path, const std::string& key) { return path.empty() ? key : path + "." + key; }

class Checker {
 public:
  explicit Checker(std::string file) : file_(std::move(file)) {}

  std::vector<LessonFault> take() { return std::move(faults_); }

  void fault(const std::string& field, const std::string& message) { faults_.push_back({file_, field, message}); }

  // The object's keys must come from `allowed`; `required` must be present.
  bool object(const Json& value, const std::string& path, const std::set<std::string>& allowed,
              const std::set<std::string>& required) {
    if (!value.is_object()) {
      fault(path, "must be an object");
      return false;
    }
    for (const auto& [key, _] : value.items()) {
      if (!allowed.count(key)) fault(member_path(path, key), "unknown field");
    }
    bool complete = true;
    for (const auto& key : required) {
      if (!value.contains(key)) {
        fault(member_path(path, key), "is missing");
        complete = false;
      }
    }
    return complete;
  }

  // A translatable text: a plain string (the same in every language) or a map
  // from language code to text with a non-empty English entry.
  void translatable(const Json& value, const std::string& path, bool may_be_empty = false) {
    if (value.is_string()) {
      if (!may_be_empty && trim(value.get<std::string>()).empty()) fault(path, "must not be empty");
      return;
    }
    if (!value.is_object()) {
      fault(path, "must be a text or a map from language code to text");
      return;
    }
    const auto& languages = content_languages();
    for (const auto& [code, text] : value.items()) {
      if (std::find(languages.begin(), languages.end(), code) == languages.end()) {
        fault(member_path(path, code), "unknown language code");
      } else if (!text.is_string()) {
        fault(member_path(path, code), "must be a text");
      }
    }
    const auto english = value.find("en");
    if (english == value.end() || !english->is_string()) {
      fault(member_path(path, "en"), "English text is missing");
    } else if (!may_be_empty && trim(english->get<std::string>()).empty()) {
      fault(member_path(path, "en"), "English text is empty");
    }
  }

  // A plain Thai string (answers, tokens, romanization).
  bool plain(const Json& value, const std::string& path, bool may_be_empty = false) {
    if (!value.is_string()) {
      fault(path, "must be a plain text");
      return false;
    }
    if (!may_be_empty && trim(value.get<std::string>()).empty()) {
      fault(path, "must not be empty");
      return false;
    }
    return true;
  }

  bool array(const Json& value, const std::string& path, size_t minimum) {
    if (!value.is_array()) {
      fault(path, "must be a list");
      return false;
    }
    if (value.size() < minimum) {
      fault(path, minimum == 1 ? "must not be empty" : "must have at least " + std::to_string(minimum) + " entries");
      return false;
    }
    return true;
  }

  std::vector<std::string> plain_list(const Json& value, const std::string& path) {
    std::vector<std::string> out;
    if (!array(value, path, 1)) return out;
    for (size_t i = 0; i < value.size(); ++i) {
      if (plain(value[i], index_path(path, i))) out.push_back(value[i].get<std::string>());
    }
    return out;
  }

 private:
  std::string file_;
  std::vector<LessonFault> faults_;
};

void check_vocabulary(Checker& c, const Json& vocabulary) {
  if (!c.array(vocabulary, "vocabulary", 1)) return;
  std::map<std::string, size_t> seen;
  for (size_t i = 0; i < vocabulary.size(); ++i) {
    const Json& item = vocabulary[i];
    const std::string path = index_path("vocabulary", i);
    if (!c.object(item, path, {"thai", "phonetic", "translations"}, {"thai", "phonetic", "translations"})) {
      if (!item.is_object()) continue;
    }
    const bool thai_ok = item.contains("thai") && c.plain(item["thai"], path + ".thai");
    const bool phonetic_ok = item.contains("phonetic") && c.plain(item["phonetic"], path + ".phonetic");
    if (item.contains("translations")) c.translatable(item["translations"], path + ".translations");
    if (!thai_ok) continue;
    const std::string thai = trim(item["thai"].get<std::string>());
    if (phonetic_ok) {
      const size_t thai_parts = count_slashes(thai) + 1;
      const size_t phonetic_parts = count_slashes(item["phonetic"].get<std::string>()) + 1;
      if (thai_parts != phonetic_parts) {
        c.fault(path + ".phonetic", "has " + std::to_string(phonetic_parts) + " \"/\" alternatives but thai has " +
                                        std::to_string(thai_parts));
      }
    }
    if (auto [it, inserted] = seen.emplace(thai, i); !inserted) {
      c.fault(path + ".thai", "\"" + thai + "\" is already listed at " + index_path("vocabulary", it->second));
    }
  }
}

void check_matching(Checker& c, const Json& item, const std::string& path) {
  if (!item.contains("pairs") || !c.array(item["pairs"], path + ".pairs", 1)) return;
  for (size_t i = 0; i < item["pairs"].size(); ++i) {
    const Json& pair = item["pairs"][i];
    const std::string pair_path = index_path(path + ".pairs", i);
    c.object(pair, pair_path, {"prompt", "answer"}, {"prompt", "answer"});
    if (!pair.is_object()) continue;
    if (pair.contains("prompt")) c.translatable(pair["prompt"], pair_path + ".prompt");
    if (pair.contains("answer")) c.translatable(pair["answer"], pair_path + ".answer");
  }
}

void check_fill_in(Checker& c, const Json& item, const std::string& path) {
  if (!item.contains("sentences") || !c.array(item["sentences"], path + ".sentences", 1)) return;
  for (size_t i = 0; i < item["sentences"].size(); ++i) {
    const Json& sentence = item["sentences"][i];
    const std::string s_path = index_path(path + ".sentences", i);
    c.object(sentence, s_path, {"start", "correctAnswer", "end", "options"}, {"start", "correctAnswer", "end"});
    if (!sentence.is_object()) continue;
    if (sentence.contains("start")) c.translatable(sentence["start"], s_path + ".start", true);
    if (sentence.contains("end")) c.translatable(sentence["end"], s_path + ".end", true);
    const bool answer_ok = sentence.contains("correctAnswer") && c.plain(sentence["correctAnswer"], s_path + ".correctAnswer");
    if (!sentence.contains("options")) continue;
    const auto options = c.plain_list(sentence["options"], s_path + ".options");
    if (!answer_ok || options.size() != sentence["options"].size()) continue;
    std::set<std::string> accepted;
    const std::string answer = sentence["correctAnswer"].get<std::string>();
    for (size_t start = 0;;) {
      const size_t slash = answer.find('/', start);
      accepted.insert(trim(answer.substr(start, slash == std::string::npos ? std::string::npos : slash - start)));
      if (slash == std::string::npos) break;
      start = slash + 1;
    }
    const bool any = std::any_of(options.begin(), options.end(),
                                 [&](const std::string& option) { return accepted.count(trim(option)) > 0; });
    if (!any) c.fault(s_path + ".options", "none of the options is an accepted answer");
  }
}

void check_multiple_choice(Checker& c, const Json& item, const std::string& path) {
  if (!item.contains("questions") || !c.array(item["questions"], path + ".questions", 1)) return;
  for (size_t i = 0; i < item["questions"].size(); ++i) {
    const Json& question = item["questions"][i];
    const std::string q_path = index_path(path + ".questions", i);
    c.object(question, q_path, {"question", "options", "correctIndex"}, {"question", "options", "correctIndex"});
    if (!question.is_object()) continue;
    if (question.contains("question")) c.translatable(question["question"], q_path + ".question");
    size_t option_count = 0;
    if (question.contains("options") && c.array(question["options"], q_path + ".options", 2)) {
      option_count = question["options"].size();
      for (size_t o = 0; o < option_count; ++o) c.translatable(question["options"][o], index_path(q_path + ".options", o));
    }
    if (!question.contains("correctIndex")) continue;
    const Json& index = question["correctIndex"];
    if (!index.is_number_integer()) {
      c.fault(q_path + ".correctIndex", "must be a whole number");
    } else if (option_count > 0 && (index.get<long long>() < 0 || index.get<long long>() >= static_cast<long long>(option_count))) {
      c.fault(q_path + ".correctIndex", "is " + std::to_string(index.get<long long>()) + " but there are " +
                                            std::to_string(option_count) + " options");
    }
  }
}

void check_jumbled(Checker& c, const Json& item, const std::string& path) {
  if (!item.contains("sentences") || !c.array(item["sentences"], path + ".sentences", 1)) return;
  for (size_t i = 0; i < item["sentences"].size(); ++i) {
    const Json& sentence = item["sentences"][i];
    const std::string s_path = index_path(path + ".sentences", i);
    c.object(sentence, s_path, {"correctOrder", "tokens", "hint"}, {"correctOrder", "hint"});
    if (!sentence.is_object()) continue;
    if (sentence.contains("hint")) c.translatable(sentence["hint"], s_path + ".hint");
    std::vector<std::string> order;
    if (sentence.contains("correctOrder")) order = c.plain_list(sentence["correctOrder"], s_path + ".correctOrder");
    if (!sentence.contains("tokens")) continue;
    auto tokens = c.plain_list(sentence["tokens"], s_path + ".tokens");
    if (order.empty() || tokens.size() != sentence["tokens"].size()) continue;
    std::sort(order.begin(), order.end());
    std::sort(tokens.begin(), tokens.end());
    if (order != tokens) c.fault(s_path + ".tokens", "must hold the same words as correctOrder");
  }
}

void check_worksheet(Checker& c, const Json& worksheet) {
  if (!c.array(worksheet, "worksheet", 0)) return;
  for (size_t i = 0; i < worksheet.size(); ++i) {
    const Json& item = worksheet[i];
    const std::string path = index_path("worksheet", i);
    if (!item.is_object()) {
      c.fault(path, "must be an object");
      continue;
    }
    const auto type = item.find("type");
    if (type == item.end() || !type->is_string()) {
      c.fault(path + ".type", "is missing");
      continue;
    }
    const std::string kind = type->get<std::string>();
    if (kind == "CULTURAL_NOTE") {
      c.object(item, path, {"type", "title", "content"}, {"title", "content"});
      if (item.contains("title")) c.translatable(item["title"], path + ".title");
      if (item.contains("content")) c.translatable(item["content"], path + ".content");
      continue;
    }
    static const std::map<std::string, std::string> list_field = {{"MATCHING", "pairs"},
                                                                  {"FILL_IN_THE_BLANK", "sentences"},
                                                                  {"MULTIPLE_CHOICE", "questions"},
                                                                  {"JUMBLED_SENTENCE", "sentences"}};
    const auto list = list_field.find(kind);
    if (list == list_field.end()) {
      c.fault(path + ".type", "unknown worksheet type \"" + kind + "\"");
      continue;
    }
    c.object(item, path, {"type", "prompt", list->second}, {"prompt", list->second});
    if (item.contains("prompt")) c.translatable(item["prompt"], path + ".prompt");
    if (kind == "MATCHING") check_matching(c, item, path);
    if (kind == "FILL_IN_THE_BLANK") check_fill_in(c, item, path);
    if (kind == "MULTIPLE_CHOICE") check_multiple_choice(c, item, path);
    if (kind == "JUMBLED_SENTENCE") check_jumbled(c, item, path);
  }
}

void check_listening_speaking(Checker& c, const Json& value) {
  const std::string path = "listeningSpeaking";
  c.object(value, path, {"speakingPrompt", "phoneticPrompt", "speakingType"}, {"speakingPrompt", "phoneticPrompt"});
  if (!value.is_object()) return;
  if (value.contains("speakingPrompt")) c.plain(value["speakingPrompt"], path + ".speakingPrompt");
  if (value.contains("phoneticPrompt")) c.plain(value["phoneticPrompt"], path + ".phoneticPrompt");
  if (value.contains("speakingType")) {
    const Json& type = value["speakingType"];
    if (!type.is_string() || (type != "read" && type != "open-ended")) {
      c.fault(path + ".speakingType", "must be \"read\" or \"open-ended\"");
    }
  }
}

}  // namespace

std::vector<LessonFault> validate_lesson(const Json& lesson, const std::string& file_name,
                                         const std::string& display_name) {
  Checker c(display_name);
  if (!c.object(lesson, "", {"id", "title", "vocabulary", "worksheet", "listeningSpeaking"},
                {"id", "title", "vocabulary", "worksheet"})) {
    if (!lesson.is_object()) return c.take();
  }
  if (lesson.contains("id")) {
    const Json& id = lesson["id"];
    std::optional<LessonNumber> parsed;
    if (id.is_string()) parsed = parse_lesson_id(id.get<std::string>());
    const std::string stem = file_name.size() > 5 && file_name.ends_with(".json")
                                 ? file_name.substr(0, file_name.size() - 5)
                                 : file_name;
    if (!parsed) {
      c.fault("id", "must be a unit number, a full stop and a lesson number, such as \"1.0\"");
    } else if (parsed->unit < 1 || parsed->unit > 6) {
      c.fault("id", "unit " + std::to_string(parsed->unit) + " is not one of the units 1 to 6");
    } else if (id.get<std::string>() != stem) {
      c.fault("id", "\"" + id.get<std::string>() + "\" does not match the file name " + file_name);
    }
  }
  if (lesson.contains("title")) c.translatable(lesson["title"], "title");
  if (lesson.contains("vocabulary")) check_vocabulary(c, lesson["vocabulary"]);
  if (lesson.contains("worksheet")) check_worksheet(c, lesson["worksheet"]);
  if (lesson.contains("listeningSpeaking")) check_listening_speaking(c, lesson["listeningSpeaking"]);
  return c.take();
}

std::vector<LessonFault> validate_lesson_text(const std::string& text, const std::string& file_name,
                                              const std::string& display_name) {
  Json lesson;
  try {
    lesson = Json::parse(text);
  } catch (const Json::parse_error& e) {
    return {{display_name, "", std::string("is not valid JSON (") + e.what() + ")"}};
  }
  return validate_lesson(lesson, file_name, display_name);
}

}  // namespace lomaru::content_compiler
