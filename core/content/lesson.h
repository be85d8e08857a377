#pragma once
// The lesson format: units, lessons, vocabulary, worksheet items and the
// listening-and-speaking record, with their JSON forms and the conversion of a
// stored lesson (payload or catalog JSON of a curriculum database).
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/base/json.h"
#include "core/base/result.h"
#include "core/app/localized_text.h"

namespace lomaru::content {

// Language code → text, in stored order; read with localized_text.
using app::LocalizedText;
using app::localized_text;

struct VocabularyItem {
  std::string thai;      // may hold alternatives separated by "/"
  std::string phonetic;  // alternatives in step with `thai`
  LocalizedText translations;
  std::optional<std::string> zhuyin;
  std::optional<std::string> hanzi;
  std::string audio_url;
};

enum class WorksheetType { CulturalNote, Matching, FillInTheBlank, MultipleChoice, JumbledSentence, Other };

// "CULTURAL_NOTE" … "JUMBLED_SENTENCE"; Other for anything else.
WorksheetType worksheet_type_from_code(std::string_view code);
std::string worksheet_type_code(WorksheetType type);

struct MatchingPair {
  LocalizedText prompt;
  LocalizedText answer;
};

struct FillInSentence {
  LocalizedText start;
  std::string correct_answer;  // accepted alternatives separated by "/"
  LocalizedText end;           // may be empty
  std::optional<std::vector<std::string>> options;
};

struct MultipleChoiceQuestion {
  LocalizedText question;
  std::vector<LocalizedText> options;
  int correct_index = 0;
};

struct JumbledSentence {
  std::vector<std::string> correct_order;
  std::optional<std::vector<std::string>> tokens;
  std::optional<LocalizedText> hint;

  // The order in which tokens are first offered: `tokens` when it has the
  // length of `correct_order`, else nothing (the screen shuffles).
  std::optional<std::vector<std::string>> offered_tokens() const;
};

struct WorksheetItem {
  WorksheetType type = WorksheetType::Other;
  LocalizedText title;    // CULTURAL_NOTE
  LocalizedText content;  // CULTURAL_NOTE
  LocalizedText prompt;   // the four exercises
  std::vector<MatchingPair> pairs;
  std::vector<FillInSentence> fill_in_sentences;
  std::vector<MultipleChoiceQuestion> questions;
  std::vector<JumbledSentence> jumbled_sentences;
  Json stored;  // an item of an unknown type, kept as it was stored

  bool is_exercise() const { return type != WorksheetType::CulturalNote; }
};

struct ConversationLine {
  std::string speaker;
  LocalizedText line;
};

struct ListeningSpeakingExercise {
  LocalizedText speaking_prompt;
  LocalizedText phonetic_prompt;
  std::optional<std::string> speaking_type;  // "read" or "open-ended"; absent means reading
  std::optional<std::vector<ConversationLine>> conversation;
  std::optional<WorksheetItem> comprehension_questions;  // a MULTIPLE_CHOICE record
};

struct PhoneticAnnotation {
  std::string romanization;
  std::optional<std::string> zhuyin;
  std::optional<std::string> hanzi;
};

struct ContentSummary {
  int worksheet_count = 0;
  int exercise_count = 0;
  bool has_listening_speaking = false;
  std::vector<std::string> vocabulary_words;

  bool operator==(const ContentSummary&) const = default;
};

struct Lesson {
  std::string id;
  LocalizedText title;
  std::vector<VocabularyItem> vocabulary;
  std::vector<WorksheetItem> worksheet;
  std::optional<ListeningSpeakingExercise> listening_speaking;
  std::optional<std::map<std::string, PhoneticAnnotation>> worksheet_phonetics;
  std::optional<ContentSummary> content_summary;
  std::optional<std::string> menu_image;
  bool is_custom = false;
};

struct Unit {
  int id = 0;
  LocalizedText title;
  std::vector<Lesson> lessons;
};

// Computes a vocabulary item's audio address from its Thai text.
using AudioAddressFor = std::function<Result<std::string>(const std::string& thai)>;

// A stored lesson (payload or catalog JSON) as a Lesson for `language`: every
// translatable text becomes {language: text}; Thai stays plain. Fails when the
// record is malformed or a vocabulary item has empty Thai text.
Result<Lesson> lesson_from_stored(const Json& stored, const std::string& language, const AudioAddressFor& audio_address);

ContentSummary content_summary_from_json(const Json& json);

Json to_json(const LocalizedText& text);
Json to_json(const ContentSummary& summary);
Json to_json(const VocabularyItem& item);
Json to_json(const WorksheetItem& item);
Json to_json(const ListeningSpeakingExercise& exercise);
Json to_json(const Lesson& lesson);
Json to_json(const Unit& unit);

}  // namespace lomaru::content
