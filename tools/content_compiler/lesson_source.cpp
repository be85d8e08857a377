#include "tools/content_compiler/lesson_source.h"

#include <charconv>

#include "tools/content_compiler/chinese_phonetics.h"

namespace lomaru::content_compiler {

namespace {

std::optional<int> parse_number(std::string_view digits) {
  if (digits.empty() || digits.size() > 6) return std::nullopt;
  if (digits.size() > 1 && digits.front() == '0') return std::nullopt;
  int value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

bool blank(const std::string& text) { return text.find_first_not_of(" \t\r\n") == std::string::npos; }

}  // namespace

std::optional<LessonNumber> parse_lesson_id(const std::string& id) {
  const auto dot = id.find('.');
  if (dot == std::string::npos) return std::nullopt;
  const auto unit = parse_number(std::string_view(id).substr(0, dot));
  const auto lesson = parse_number(std::string_view(id).substr(dot + 1));
  if (!unit || !lesson) return std::nullopt;
  return LessonNumber{*unit, *lesson};
}

std::string TextResolver::text(const Json& translatable) {
  // A plain string is the same in every language and needs no translation.
  if (translatable.is_string()) return translatable.get<std::string>();
  if (!translatable.is_object()) return "";
  ++coverage_.total;
  const auto own = translatable.find(language_);
  if (own != translatable.end() && own->is_string() && !blank(own->get<std::string>())) {
    ++coverage_.written;
    return own->get<std::string>();
  }
  const auto english = translatable.find("en");
  if (english != translatable.end() && english->is_string() && !blank(english->get<std::string>())) {
    return english->get<std::string>();
  }
  for (const auto& [_, value] : translatable.items()) {
    if (value.is_string() && !blank(value.get<std::string>())) return value.get<std::string>();
  }
  // Only empty entries: keep what is written (an empty sentence end).
  return english != translatable.end() && english->is_string() ? english->get<std::string>() : "";
}

namespace {

OrderedJson worksheet_item(const Json& item, TextResolver& texts) {
  const std::string type = item.at("type").get<std::string>();
  OrderedJson out;
  out["type"] = type;
  if (type == "CULTURAL_NOTE") {
    out["title"] = texts.text(item.at("title"));
    out["content"] = texts.text(item.at("content"));
    return out;
  }
  out["prompt"] = texts.text(item.at("prompt"));
  if (type == "MATCHING") {
    out["pairs"] = OrderedJson::array();
    for (const auto& pair : item.at("pairs")) {
      out["pairs"].push_back({{"prompt", texts.text(pair.at("prompt"))}, {"answer", texts.text(pair.at("answer"))}});
    }
  } else if (type == "FILL_IN_THE_BLANK") {
    out["sentences"] = OrderedJson::array();
    for (const auto& sentence : item.at("sentences")) {
      OrderedJson s;
      s["start"] = texts.text(sentence.at("start"));
      s["correctAnswer"] = sentence.at("correctAnswer");
      s["end"] = texts.text(sentence.at("end"));
      if (sentence.contains("options")) s["options"] = sentence["options"];
      out["sentences"].push_back(std::move(s));
    }
  } else if (type == "MULTIPLE_CHOICE") {
    out["questions"] = OrderedJson::array();
    for (const auto& question : item.at("questions")) {
      OrderedJson q;
      q["question"] = texts.text(question.at("question"));
      q["options"] = OrderedJson::array();
      for (const auto& option : question.at("options")) q["options"].push_back(texts.text(option));
      q["correctIndex"] = question.at("correctIndex");
      out["questions"].push_back(std::move(q));
    }
  } else if (type == "JUMBLED_SENTENCE") {
    out["sentences"] = OrderedJson::array();
    for (const auto& sentence : item.at("sentences")) {
      OrderedJson s;
      s["correctOrder"] = sentence.at("correctOrder");
      if (sentence.contains("tokens")) s["tokens"] = sentence["tokens"];
      if (sentence.contains("hint")) s["hint"] = texts.text(sentence["hint"]);
      out["sentences"].push_back(std::move(s));
    }
  }
  return out;
}

}  // namespace

OrderedJson lesson_payload(const Json& source, TextResolver& texts) {
  OrderedJson payload;
  payload["id"] = source.at("id");
  payload["title"] = texts.text(source.at("title"));
  payload["vocabulary"] = OrderedJson::array();
  const bool chinese = carries_chinese_phonetics(texts.language());
  for (const auto& item : source.at("vocabulary")) {
    OrderedJson entry = {{"thai", item.at("thai")},
                         {"phonetic", item.at("phonetic")},
                         {"translations", texts.text(item.at("translations"))}};
    if (chinese && item.contains("zhuyin")) entry["zhuyin"] = item["zhuyin"];
    if (chinese && item.contains("hanzi")) entry["hanzi"] = item["hanzi"];
    payload["vocabulary"].push_back(std::move(entry));
  }
  payload["worksheet"] = OrderedJson::array();
  for (const auto& item : source.at("worksheet")) payload["worksheet"].push_back(worksheet_item(item, texts));
  if (source.contains("listeningSpeaking")) {
    const Json& ls = source["listeningSpeaking"];
    OrderedJson out;
    out["speakingPrompt"] = ls.at("speakingPrompt");
    out["phoneticPrompt"] = ls.at("phoneticPrompt");
    if (ls.contains("speakingType")) out["speakingType"] = ls["speakingType"];
    payload["listeningSpeaking"] = std::move(out);
  }
  if (chinese && source.contains("worksheetPhonetics")) payload["worksheetPhonetics"] = source["worksheetPhonetics"];
  return payload;
}

OrderedJson content_summary(const OrderedJson& payload) {
  const auto& worksheet = payload.at("worksheet");
  size_t exercises = 0;
  for (const auto& item : worksheet) exercises += item.at("type") != "CULTURAL_NOTE";
  OrderedJson words = OrderedJson::array();
  for (const auto& item : payload.at("vocabulary")) words.push_back(item.at("thai"));
  OrderedJson summary;
  summary["worksheetCount"] = worksheet.size();
  summary["exerciseCount"] = exercises;
  summary["hasListeningSpeaking"] = payload.contains("listeningSpeaking") && !payload["listeningSpeaking"].is_null();
  summary["vocabularyWords"] = std::move(words);
  return summary;
}

OrderedJson lesson_catalog(const OrderedJson& payload) {
  OrderedJson catalog;
  catalog["id"] = payload.at("id");
  catalog["title"] = payload.at("title");
  catalog["vocabulary"] = payload.at("vocabulary");
  catalog["worksheet"] = OrderedJson::array();
  catalog["listeningSpeaking"] = nullptr;
  catalog["contentSummary"] = content_summary(payload);
  return catalog;
}

}  // namespace lomaru::content_compiler
