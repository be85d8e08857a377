#pragma once
// The lesson format: units, lessons, vocabulary, worksheet items and the
// listening-and-speaking record, with their JSON forms and the conversion of a
// stored lesson (payload or catalog JSON of a curriculum database).
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/base/json.h"
#include "core/base/record.h"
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
  LOMARU_RECORD(VocabularyItem, field("thai", &VocabularyItem::thai), field("phonetic", &VocabularyItem::phonetic),
                field("translations", &VocabularyItem::translations), field("zhuyin", &VocabularyItem::zhuyin),
                field("hanzi", &VocabularyItem::hanzi), field("audioUrl", &VocabularyItem::audio_url))
};

enum class WorksheetType { CulturalNote, Matching, FillInTheBlank, MultipleChoice, JumbledSentence, Other };

// "CULTURAL_NOTE" … "JUMBLED_SENTENCE"; Other for anything else.
WorksheetType worksheet_type_from_code(std::string_view code);
std::string worksheet_type_code(WorksheetType type);

struct CulturalNoteItem {
  std::string type = "CULTURAL_NOTE";
  LocalizedText title;
  LocalizedText content;
  LOMARU_RECORD(CulturalNoteItem, field("type", &CulturalNoteItem::type).one_of({"CULTURAL_NOTE"}),
                field("title", &CulturalNoteItem::title), field("content", &CulturalNoteItem::content))
};

struct MatchingPair {
  LocalizedText prompt;
  LocalizedText answer;
  LOMARU_RECORD(MatchingPair, field("prompt", &MatchingPair::prompt), field("answer", &MatchingPair::answer))
};

struct MatchingItem {
  std::string type = "MATCHING";
  LocalizedText prompt;
  std::vector<MatchingPair> pairs;
  LOMARU_RECORD(MatchingItem, field("type", &MatchingItem::type).one_of({"MATCHING"}),
                field("prompt", &MatchingItem::prompt), field("pairs", &MatchingItem::pairs))
};

struct FillInSentence {
  LocalizedText start;
  std::string correct_answer;  // accepted alternatives separated by "/"
  LocalizedText end;           // may be empty
  std::optional<std::vector<std::string>> options;
  LOMARU_RECORD(FillInSentence, field("start", &FillInSentence::start),
                field("correctAnswer", &FillInSentence::correct_answer), field("end", &FillInSentence::end),
                field("options", &FillInSentence::options))
};

struct FillInTheBlankItem {
  std::string type = "FILL_IN_THE_BLANK";
  LocalizedText prompt;
  std::vector<FillInSentence> sentences;
  LOMARU_RECORD(FillInTheBlankItem, field("type", &FillInTheBlankItem::type).one_of({"FILL_IN_THE_BLANK"}),
                field("prompt", &FillInTheBlankItem::prompt), field("sentences", &FillInTheBlankItem::sentences))
};

struct MultipleChoiceQuestion {
  LocalizedText question;
  std::vector<LocalizedText> options;
  int correct_index = 0;
  LOMARU_RECORD(MultipleChoiceQuestion, field("question", &MultipleChoiceQuestion::question),
                field("options", &MultipleChoiceQuestion::options),
                field("correctIndex", &MultipleChoiceQuestion::correct_index))
};

struct MultipleChoiceItem {
  std::string type = "MULTIPLE_CHOICE";
  LocalizedText prompt;
  std::vector<MultipleChoiceQuestion> questions;
  LOMARU_RECORD(MultipleChoiceItem, field("type", &MultipleChoiceItem::type).one_of({"MULTIPLE_CHOICE"}),
                field("prompt", &MultipleChoiceItem::prompt), field("questions", &MultipleChoiceItem::questions))
};

struct JumbledSentence {
  std::vector<std::string> correct_order;
  std::optional<std::vector<std::string>> tokens;
  std::optional<LocalizedText> hint;

  // The order in which tokens are first offered: `tokens` when it has the
  // length of `correct_order`, else nothing (the screen shuffles).
  std::optional<std::vector<std::string>> offered_tokens() const;
  LOMARU_RECORD(JumbledSentence, field("correctOrder", &JumbledSentence::correct_order),
                field("tokens", &JumbledSentence::tokens), field("hint", &JumbledSentence::hint))
};

struct JumbledSentenceItem {
  std::string type = "JUMBLED_SENTENCE";
  LocalizedText prompt;
  std::vector<JumbledSentence> sentences;
  LOMARU_RECORD(JumbledSentenceItem, field("type", &JumbledSentenceItem::type).one_of({"JUMBLED_SENTENCE"}),
                field("prompt", &JumbledSentenceItem::prompt), field("sentences", &JumbledSentenceItem::sentences))
};

// One worksheet item: a reading note or one of the four exercises.
using WorksheetItem =
    std::variant<CulturalNoteItem, MatchingItem, FillInTheBlankItem, MultipleChoiceItem, JumbledSentenceItem>;

WorksheetType worksheet_type_of(const WorksheetItem& item);
inline bool is_exercise(const WorksheetItem& item) { return !std::holds_alternative<CulturalNoteItem>(item); }

struct ConversationLine {
  std::string speaker;
  LocalizedText line;
  LOMARU_RECORD(ConversationLine, field("speaker", &ConversationLine::speaker), field("line", &ConversationLine::line))
};

struct ListeningSpeakingExercise {
  LocalizedText speaking_prompt;
  LocalizedText phonetic_prompt;
  std::optional<std::string> speaking_type;  // "read" or "open-ended"; absent means reading
  std::optional<std::vector<ConversationLine>> conversation;
  std::optional<MultipleChoiceItem> comprehension_questions;
  LOMARU_RECORD(ListeningSpeakingExercise, field("speakingPrompt", &ListeningSpeakingExercise::speaking_prompt),
                field("phoneticPrompt", &ListeningSpeakingExercise::phonetic_prompt),
                field("speakingType", &ListeningSpeakingExercise::speaking_type),
                field("conversation", &ListeningSpeakingExercise::conversation),
                field("comprehensionQuestions", &ListeningSpeakingExercise::comprehension_questions))
};

struct PhoneticAnnotation {
  std::string romanization;
  std::optional<std::string> zhuyin;
  std::optional<std::string> hanzi;
  LOMARU_RECORD(PhoneticAnnotation, field("romanization", &PhoneticAnnotation::romanization),
                field("zhuyin", &PhoneticAnnotation::zhuyin), field("hanzi", &PhoneticAnnotation::hanzi))
};

struct ContentSummary {
  int worksheet_count = 0;
  int exercise_count = 0;
  bool has_listening_speaking = false;
  std::vector<std::string> vocabulary_words;

  bool operator==(const ContentSummary&) const = default;
  LOMARU_RECORD(ContentSummary, field("worksheetCount", &ContentSummary::worksheet_count),
                field("exerciseCount", &ContentSummary::exercise_count),
                field("hasListeningSpeaking", &ContentSummary::has_listening_speaking),
                field("vocabularyWords", &ContentSummary::vocabulary_words))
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
  std::optional<bool> is_custom;
  LOMARU_RECORD(Lesson, field("id", &Lesson::id), field("title", &Lesson::title),
                field("vocabulary", &Lesson::vocabulary), field("worksheet", &Lesson::worksheet),
                field("listeningSpeaking", &Lesson::listening_speaking).or_null(),
                field("worksheetPhonetics", &Lesson::worksheet_phonetics),
                field("contentSummary", &Lesson::content_summary), field("menuImage", &Lesson::menu_image),
                field("isCustom", &Lesson::is_custom))
};

struct Unit {
  int id = 0;
  LocalizedText title;
  std::vector<Lesson> lessons;
  LOMARU_RECORD(Unit, field("id", &Unit::id), field("title", &Unit::title), field("lessons", &Unit::lessons))
};

// Computes a vocabulary item's audio address from its Thai text.
using AudioAddressFor = std::function<Result<std::string>(const std::string& thai)>;

// A stored lesson (payload or catalog JSON) as a Lesson for `language`: every
// translatable text becomes {language: text}; Thai stays plain. Fails when the
// record is malformed or a vocabulary item has empty Thai text.
Result<Lesson> lesson_from_stored(const Json& stored, const std::string& language, const AudioAddressFor& audio_address);

ContentSummary content_summary_from_json(const Json& json);

}  // namespace lomaru::content
