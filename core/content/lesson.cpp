#include "core/content/lesson.h"

#include <algorithm>
#include <stdexcept>

#include "core/base/log.h"

namespace lomaru::content {

WorksheetType worksheet_type_from_code(std::string_view code) {
  if (code == "CULTURAL_NOTE") return WorksheetType::CulturalNote;
  if (code == "MATCHING") return WorksheetType::Matching;
  if (code == "FILL_IN_THE_BLANK") return WorksheetType::FillInTheBlank;
  if (code == "MULTIPLE_CHOICE") return WorksheetType::MultipleChoice;
  if (code == "JUMBLED_SENTENCE") return WorksheetType::JumbledSentence;
  return WorksheetType::Other;
}

std::string worksheet_type_code(WorksheetType type) {
  switch (type) {
    case WorksheetType::CulturalNote: return "CULTURAL_NOTE";
    case WorksheetType::Matching: return "MATCHING";
    case WorksheetType::FillInTheBlank: return "FILL_IN_THE_BLANK";
    case WorksheetType::MultipleChoice: return "MULTIPLE_CHOICE";
    case WorksheetType::JumbledSentence: return "JUMBLED_SENTENCE";
    case WorksheetType::Other: break;
  }
  return "";
}

WorksheetType worksheet_type_of(const WorksheetItem& item) {
  return worksheet_type_from_code(std::visit([](const auto& alternative) { return alternative.type; }, item));
}

std::optional<std::vector<std::string>> JumbledSentence::offered_tokens() const {
  if (tokens && tokens->size() == correct_order.size()) return tokens;
  return std::nullopt;
}

namespace {

// Thrown inside the conversion and turned into an error value at its edge.
struct BadStoredLesson : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Converter {
 public:
  Converter(std::string language, const AudioAddressFor& audio) : language_(std::move(language)), audio_(audio) {}

  // A stored text becomes a one-entry map in the database's language; a map
  // (custom lessons keep several languages) is taken as it is.
  LocalizedText text(const Json& value) const {
    if (value.is_string()) return {{language_, value.get<std::string>()}};
    if (value.is_object()) {
      LocalizedText out;
      for (const auto& [code, entry] : value.items()) {
        if (entry.is_string()) out.emplace_back(code, entry.get<std::string>());
      }
      return out;
    }
    if (value.is_null()) return {};
    throw BadStoredLesson("a text field is neither text nor a map");
  }

  static std::string plain(const Json& value) {
    if (!value.is_string()) throw BadStoredLesson("a Thai text is not text");
    return value.get<std::string>();
  }

  static std::vector<std::string> plain_list(const Json& value) {
    if (!value.is_array()) throw BadStoredLesson("a list of Thai texts is not a list");
    std::vector<std::string> out;
    for (const auto& entry : value) out.push_back(plain(entry));
    return out;
  }

  static const Json& list(const Json& record, const char* key) {
    static const Json empty = Json::array();
    const auto it = record.find(key);
    if (it == record.end() || it->is_null()) return empty;
    if (!it->is_array()) throw BadStoredLesson(std::string("\"") + key + "\" is not a list");
    return *it;
  }

  static std::optional<std::string> optional_text(const Json& record, const char* key) {
    const auto it = record.find(key);
    if (it == record.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
  }

  VocabularyItem vocabulary(const Json& item) const {
    VocabularyItem out;
    out.thai = plain(item.at("thai"));
    out.phonetic = item.contains("phonetic") ? plain(item["phonetic"]) : "";
    out.translations = text(item.value("translations", Json()));
    out.zhuyin = optional_text(item, "zhuyin");
    out.hanzi = optional_text(item, "hanzi");
    auto address = audio_(out.thai);
    if (!address) throw std::invalid_argument(address.error().message);
    out.audio_url = std::move(address).value();
    return out;
  }

  MultipleChoiceItem multiple_choice(const Json& item) const {
    MultipleChoiceItem out;
    out.prompt = text(item.value("prompt", Json()));
    for (const auto& question : list(item, "questions")) {
      MultipleChoiceQuestion q;
      q.question = text(question.value("question", Json()));
      for (const auto& option : list(question, "options")) q.options.push_back(text(option));
      q.correct_index = question.at("correctIndex").get<int>();
      out.questions.push_back(std::move(q));
    }
    return out;
  }

  // An item of a kind this program does not know is left out (nothing could show it).
  std::optional<WorksheetItem> worksheet_item(const Json& item) const {
    if (!item.is_object()) throw BadStoredLesson("a worksheet item is not an object");
    switch (worksheet_type_from_code(item.value("type", ""))) {
      case WorksheetType::CulturalNote:
        return CulturalNoteItem{"CULTURAL_NOTE", text(item.value("title", Json())), text(item.value("content", Json()))};
      case WorksheetType::Matching: {
        MatchingItem out;
        out.prompt = text(item.value("prompt", Json()));
        for (const auto& pair : list(item, "pairs"))
          out.pairs.push_back({text(pair.value("prompt", Json())), text(pair.value("answer", Json()))});
        return out;
      }
      case WorksheetType::FillInTheBlank: {
        FillInTheBlankItem out;
        out.prompt = text(item.value("prompt", Json()));
        for (const auto& sentence : list(item, "sentences")) {
          FillInSentence s;
          s.start = text(sentence.value("start", Json()));
          s.correct_answer = plain(sentence.at("correctAnswer"));
          s.end = text(sentence.value("end", Json()));
          if (sentence.contains("options") && !sentence["options"].is_null()) s.options = plain_list(sentence["options"]);
          out.sentences.push_back(std::move(s));
        }
        return out;
      }
      case WorksheetType::MultipleChoice:
        return multiple_choice(item);
      case WorksheetType::JumbledSentence: {
        JumbledSentenceItem out;
        out.prompt = text(item.value("prompt", Json()));
        for (const auto& sentence : list(item, "sentences")) {
          JumbledSentence s;
          s.correct_order = plain_list(sentence.at("correctOrder"));
          if (sentence.contains("tokens") && !sentence["tokens"].is_null()) s.tokens = plain_list(sentence["tokens"]);
          if (sentence.contains("hint") && !sentence["hint"].is_null()) s.hint = text(sentence["hint"]);
          out.sentences.push_back(std::move(s));
        }
        return out;
      }
      case WorksheetType::Other:
        break;
    }
    log::warn("A worksheet item of the unknown kind \"" + item.value("type", std::string()) + "\" was left out.");
    return std::nullopt;
  }

  ListeningSpeakingExercise listening_speaking(const Json& record) const {
    ListeningSpeakingExercise out;
    out.speaking_prompt = text(record.value("speakingPrompt", Json()));
    out.phonetic_prompt = text(record.value("phoneticPrompt", Json()));
    out.speaking_type = optional_text(record, "speakingType");
    if (record.contains("conversation") && record["conversation"].is_array()) {
      out.conversation.emplace();
      for (const auto& line : record["conversation"]) {
        out.conversation->push_back({line.value("speaker", ""), text(line.value("line", Json()))});
      }
    }
    if (record.contains("comprehensionQuestions") && record["comprehensionQuestions"].is_object()) {
      out.comprehension_questions = multiple_choice(record["comprehensionQuestions"]);
    }
    return out;
  }

 private:
  std::string language_;
  const AudioAddressFor& audio_;
};

ContentSummary summary_of(const Lesson& lesson) {
  ContentSummary summary;
  summary.worksheet_count = static_cast<int>(lesson.worksheet.size());
  summary.exercise_count = static_cast<int>(std::count_if(lesson.worksheet.begin(), lesson.worksheet.end(),
                                                         [](const WorksheetItem& i) { return is_exercise(i); }));
  summary.has_listening_speaking = lesson.listening_speaking.has_value();
  for (const auto& item : lesson.vocabulary) summary.vocabulary_words.push_back(item.thai);
  return summary;
}

}  // namespace

ContentSummary content_summary_from_json(const Json& json) {
  ContentSummary summary;
  summary.worksheet_count = json.value("worksheetCount", 0);
  summary.exercise_count = json.value("exerciseCount", 0);
  summary.has_listening_speaking = json.value("hasListeningSpeaking", false);
  if (json.contains("vocabularyWords")) summary.vocabulary_words = json["vocabularyWords"].get<std::vector<std::string>>();
  return summary;
}

Result<Lesson> lesson_from_stored(const Json& stored, const std::string& language, const AudioAddressFor& audio_address) {
  const std::string id = stored.is_object() ? stored.value("id", "") : "";
  try {
    if (!stored.is_object()) throw BadStoredLesson("the record is not an object");
    Converter convert(language, audio_address);
    Lesson lesson;
    lesson.id = id;
    lesson.title = convert.text(stored.value("title", Json()));
    for (const auto& item : Converter::list(stored, "vocabulary")) lesson.vocabulary.push_back(convert.vocabulary(item));
    for (const auto& item : Converter::list(stored, "worksheet"))
      if (auto converted = convert.worksheet_item(item)) lesson.worksheet.push_back(std::move(*converted));
    if (stored.contains("listeningSpeaking") && stored["listeningSpeaking"].is_object()) {
      lesson.listening_speaking = convert.listening_speaking(stored["listeningSpeaking"]);
    }
    if (stored.contains("worksheetPhonetics") && stored["worksheetPhonetics"].is_object()) {
      lesson.worksheet_phonetics.emplace();
      for (const auto& [thai, note] : stored["worksheetPhonetics"].items()) {
        (*lesson.worksheet_phonetics)[thai] = {note.value("romanization", ""), Converter::optional_text(note, "zhuyin"),
                                               Converter::optional_text(note, "hanzi")};
      }
    }
    // A payload carries no summary; the loaded lists give the same counts.
    lesson.content_summary = stored.contains("contentSummary") && stored["contentSummary"].is_object()
                                 ? content_summary_from_json(stored["contentSummary"])
                                 : summary_of(lesson);
    lesson.menu_image = Converter::optional_text(stored, "menuImage");
    if (stored.value("isCustom", false)) lesson.is_custom = true;
    return lesson;
  } catch (const std::invalid_argument& e) {
    // The vocabulary audio address refused the text; its message stands.
    return Error{"invalid-content", e.what()};
  } catch (const std::exception& e) {
    return Error{"invalid-content", "Lesson " + id + " could not be read: " + e.what()};
  }
}

}  // namespace lomaru::content
