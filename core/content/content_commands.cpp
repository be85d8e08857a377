/*
 * Registers the curriculum.* commands on a command registry, each with a JSON schema for its
 * arguments and its result, and a handler that delegates to CurriculumService. The schema builders
 * in the anonymous namespace describe the lesson, unit and state shapes that the handlers' JSON
 * must match. They nest: lesson_schema uses the vocabulary, worksheet and listening schemas, and
 * unit_schema uses lesson_schema. Every handler first calls the shared follow lambda so the
 * service is on the learner's selected language. Only then does it read or load anything, so
 * results and "languageCode" refer to that language.
 */
#include "core/content/content_commands.h"

#include "core/base/json_schema.h"

namespace lomaru::content {

namespace {

using schema::optional;

// A localized text is a map from language code to string, the same shape texts_from_json reads.
Json localized_text_schema() { return schema::named("LocalizedText", schema::map(schema::string())); }

// Matches the summary carried by the compiled catalog and exposed as the optional "contentSummary"
// of a lesson.
Json content_summary_schema() {
  return schema::named("ContentSummary", schema::object({{"worksheetCount", schema::integer()},
                                                         {"exerciseCount", schema::integer()},
                                                         {"hasListeningSpeaking", schema::boolean()},
                                                         {"vocabularyWords", schema::array(schema::string())}}));
}

// "zhuyin" and "hanzi" are optional, so items without them still validate.
Json vocabulary_item_schema() {
  return schema::named("VocabularyItem", schema::object({{"thai", schema::string()},
                                                         {"phonetic", schema::string()},
                                                         {"translations", localized_text_schema()},
                                                         optional("zhuyin", schema::string()),
                                                         optional("hanzi", schema::string()),
                                                         {"audioUrl", schema::string()}}));
}

// Each question's "correctIndex" is just an integer here; the schema does not tie it to the length
// of "options".
Json multiple_choice_schema() {
  return schema::named(
      "MultipleChoiceItem",
      schema::object({{"type", schema::enumeration({"MULTIPLE_CHOICE"})},
                      {"prompt", localized_text_schema()},
                      {"questions", schema::array(schema::named(
                                        "MultipleChoiceQuestion",
                                        schema::object({{"question", localized_text_schema()},
                                                        {"options", schema::array(localized_text_schema())},
                                                        {"correctIndex", schema::integer()}})))}}));
}

// The five worksheet item kinds. Each carries a "type" enumeration with one value, which tells the
// alternatives apart.
Json worksheet_item_schema() {
  const Json note = schema::named("CulturalNoteItem", schema::object({{"type", schema::enumeration({"CULTURAL_NOTE"})},
                                                                      {"title", localized_text_schema()},
                                                                      {"content", localized_text_schema()}}));
  const Json matching = schema::named(
      "MatchingItem",
      schema::object({{"type", schema::enumeration({"MATCHING"})},
                      {"prompt", localized_text_schema()},
                      {"pairs", schema::array(schema::named("MatchingPair", schema::object({{"prompt", localized_text_schema()},
                                                                                             {"answer", localized_text_schema()}})))}}));
  const Json fill_in = schema::named(
      "FillInTheBlankItem",
      schema::object({{"type", schema::enumeration({"FILL_IN_THE_BLANK"})},
                      {"prompt", localized_text_schema()},
                      {"sentences", schema::array(schema::named(
                                        "FillInSentence", schema::object({{"start", localized_text_schema()},
                                                                          {"correctAnswer", schema::string()},
                                                                          {"end", localized_text_schema()},
                                                                          optional("options", schema::array(schema::string()))})))}}));
  const Json jumbled = schema::named(
      "JumbledSentenceItem",
      schema::object({{"type", schema::enumeration({"JUMBLED_SENTENCE"})},
                      {"prompt", localized_text_schema()},
                      {"sentences", schema::array(schema::named(
                                        "JumbledSentence", schema::object({{"correctOrder", schema::array(schema::string())},
                                                                           optional("tokens", schema::array(schema::string())),
                                                                           optional("hint", localized_text_schema())})))}}));
  // The object is built with a raw "anyOf" key. Under JSON Schema, an item is valid when it
  // matches at least one of the five alternatives.
  Json any_of = Json::object();
  any_of["anyOf"] = Json::array({note, matching, fill_in, multiple_choice_schema(), jumbled});
  return schema::named("WorksheetItem", any_of);
}

// Reuses the multiple-choice item for the optional comprehension questions.
Json listening_speaking_schema() {
  return schema::named(
      "ListeningSpeakingExercise",
      schema::object({{"speakingPrompt", localized_text_schema()},
                      {"phoneticPrompt", localized_text_schema()},
                      optional("speakingType", schema::string()),
                      optional("conversation", schema::array(schema::named(
                                                   "ConversationLine", schema::object({{"speaker", schema::string()},
                                                                                       {"line", localized_text_schema()}})))),
                      optional("comprehensionQuestions", multiple_choice_schema())}));
}

// Only id, title, vocabulary, worksheet and listeningSpeaking are required. listeningSpeaking may
// be null, but the key itself must be present.
Json lesson_schema() {
  return schema::named(
      "Lesson",
      schema::object({{"id", schema::string()},
                      {"title", localized_text_schema()},
                      {"vocabulary", schema::array(vocabulary_item_schema())},
                      {"worksheet", schema::array(worksheet_item_schema())},
                      {"listeningSpeaking", schema::nullable(listening_speaking_schema())},
                      optional("worksheetPhonetics",
                               schema::map(schema::named("PhoneticAnnotation", schema::object({{"romanization", schema::string()},
                                                                                                optional("zhuyin", schema::string()),
                                                                                                optional("hanzi", schema::string())})))),
                      optional("contentSummary", content_summary_schema()),
                      optional("menuImage", schema::string()),
                      optional("isCustom", schema::boolean())}));
}

Json unit_schema() {
  return schema::named("Unit", schema::object({{"id", schema::integer()},
                                               {"title", localized_text_schema()},
                                               {"lessons", schema::array(lesson_schema())}}));
}

// "isCatalogHydrated" tells a client whether the units are the compiled placeholders or come from
// the loaded catalog.
Json units_result_schema() {
  return schema::named("CurriculumUnits", schema::object({{"languageCode", schema::string()},
                                                          {"isCatalogHydrated", schema::boolean()},
                                                          {"units", schema::array(unit_schema())}}));
}

// Mirrors state_json field by field, so a change to one must be made in the other.
Json state_schema() {
  return schema::named("CurriculumState", schema::object({{"languageCode", schema::string()},
                                                          {"isLoaded", schema::boolean()},
                                                          {"isCatalogHydrated", schema::boolean()},
                                                          {"error", schema::nullable(schema::string())},
                                                          {"loadingUnits", schema::array(schema::integer())}}));
}

// Serialises units in the order the service returns them.
Json units_json(const std::vector<Unit>& units) {
  Json out = Json::array();
  for (const auto& unit : units) out.push_back(to_json(unit));
  return out;
}

// Reads the language and hydration flag after the handler has loaded, so they describe the units
// being returned.
Json units_result(const CurriculumService& curriculum, const std::vector<Unit>& units) {
  return {{"languageCode", curriculum.language_code()},
          {"isCatalogHydrated", curriculum.is_catalog_hydrated()},
          {"units", units_json(units)}};
}

// Takes the error and the loading units once each, so the returned state reads each accessor a
// single time.
Json state_json(const CurriculumService& curriculum) {
  const auto error = curriculum.error();
  // Whatever container loading_units returns is copied into a vector of ints, so it serialises as
  // a JSON array.
  const auto loading = curriculum.loading_units();
  return {{"languageCode", curriculum.language_code()},
          {"isLoaded", curriculum.is_loaded()},
          {"isCatalogHydrated", curriculum.is_catalog_hydrated()},
          {"error", error ? Json(*error) : Json(nullptr)},
          {"loadingUnits", Json(std::vector<int>(loading.begin(), loading.end()))}};
}

}  // namespace

// The handlers capture the service by reference, so it must live as long as the registry can run
// these commands.
void register_content_commands(CommandRegistry& registry, CurriculumService& curriculum,
                               SelectedLanguage selected_language) {
  // With no selected-language callback, follow does nothing and the service keeps whatever
  // language it already has.
  const auto follow = [&curriculum, selected_language] {
    if (selected_language) curriculum.set_language(selected_language());
  };
  // Read-only: no load is started, so the units may still be the placeholders.
  registry.add({
      "curriculum.units",
      "The six units and their lessons in the current language: the compiled placeholders until the catalog is hydrated.",
      schema::object({}),
      units_result_schema(),
      [&curriculum, follow](const Json&) -> Result<Json> {
        // Switching language here, before units() is called, keeps the returned units and
        // languageCode in the same language.
        follow();
        return units_result(curriculum, curriculum.units());
      },
  });

  // The units are read from the service again after loading, not taken from the load result, so
  // they carry the service's current hydration state.
  registry.add({
      "curriculum.loadCatalog",
      "Reads the catalog of the current language's curriculum database (once per language) and returns the units.",
      schema::object({}),
      units_result_schema(),
      [&curriculum, follow](const Json&) -> Result<Json> {
        follow();
        // The returned units are used only to detect failure.
        auto units = curriculum.load_catalog_on_demand();
        // A load failure is returned as the command's error, unlike curriculum.loadUnit, which
        // reports it inside its result.
        if (!units) return units.error();
        return units_result(curriculum, curriculum.units());
      },
  });

  // Resolves the id, answers from the service's cache when it can, and loads only curriculum
  // lessons.
  registry.add({
      "curriculum.loadLesson",
      "Loads one lesson in full. `lesson` is null when the course has no such lesson, or when the language changed "
      "while it loaded (`stale`).",
      schema::object({{"lessonId", schema::string(64)}}),
      schema::named("CurriculumLessonLoad",
                    schema::object({{"languageCode", schema::string()},
                                    {"lessonId", schema::string()},
                                    {"kind", schema::enumeration({"curriculum", "review", "my-name", "custom"})},
                                    {"stale", schema::boolean()},
                                    {"lesson", schema::nullable(lesson_schema())}})),
      [&curriculum, follow](const Json& args) -> Result<Json> {
        follow();
        const std::string text = args["lessonId"].get<std::string>();
        // lessonId in the result is the resolved id, which may differ from the text the caller
        // sent.
        const ResolvedLessonId resolved = curriculum.resolve_lesson_id(text);
        // Defaults describe "no lesson, not stale". Every early return below keeps them unless a
        // lesson is found.
        Json out = {{"languageCode", curriculum.language_code()},
                    {"lessonId", resolved.id},
                    {"kind", lesson_id_kind_code(resolved.kind)},
                    {"stale", false},
                    {"lesson", nullptr}};
        // A cached lesson is returned whatever its kind, before the kind check below.
        if (auto cached = curriculum.get_lesson(resolved.id)) {
          out["lesson"] = to_json(*cached);
          return out;
        }
        // Review, the learner's name and custom lessons are built by their own services.
        if (resolved.kind != LessonIdKind::Curriculum) return out;
        // Only a curriculum lesson that is not cached reaches the database load.
        auto load = curriculum.load_lesson_on_demand(resolved.id);
        if (!load) return load.error();
        // The language comes from the load itself. When the learner switched language mid-load, it
        // names the language the lesson was read for, and "stale" is true.
        out["languageCode"] = load.value().language;
        out["stale"] = load.value().stale;
        if (load.value().lesson) out["lesson"] = to_json(*load.value().lesson);
        return out;
      },
  });

  // Always succeeds at the command level. The outcome shows in "loaded", in the lessons found and
  // in the service's error.
  registry.add({
      "curriculum.loadUnit",
      "Loads every lesson of a unit in one read; a failure shows in the curriculum state's error.",
      schema::object({{"unitId", schema::integer()}}),
      schema::named("CurriculumUnitLoad", schema::object({{"languageCode", schema::string()},
                                                          {"unitId", schema::integer()},
                                                          {"loaded", schema::boolean()},
                                                          {"lessons", schema::array(lesson_schema())},
                                                          {"error", schema::nullable(schema::string())}})),
      [&curriculum, follow](const Json& args) -> Result<Json> {
        follow();
        const int unit_id = args["unitId"].get<int>();
        // The load's return value is ignored; the result is read back from the service state
        // below.
        curriculum.load_unit_on_demand(unit_id);
        Json lessons = Json::array();
        for (const auto& lesson : curriculum.get_unit_lessons(unit_id)) lessons.push_back(to_json(lesson));
        // This is the service's last error, which may come from an earlier load and not from this
        // unit.
        const auto error = curriculum.error();
        return Json{{"languageCode", curriculum.language_code()},
                    {"unitId", unit_id},
                    {"loaded", curriculum.is_unit_loaded(unit_id)},
                    {"lessons", std::move(lessons)},
                    {"error", error ? Json(*error) : Json(nullptr)}};
      },
  });

  // Reports state only. It changes nothing apart from following the selected language.
  registry.add({
      "curriculum.state",
      "The curriculum service's state: language, catalog hydration, the last load error and the units being loaded.",
      schema::object({}),
      state_schema(),
      [&curriculum, follow](const Json&) -> Result<Json> {
        follow();
        return state_json(curriculum);
      },
  });

  // Returns the state after the error is cleared, so a client can see the error gone.
  registry.add({
      "curriculum.retry",
      "Clears the last load error so that the next load tries again.",
      schema::object({}),
      state_schema(),
      [&curriculum, follow](const Json&) -> Result<Json> {
        follow();
        curriculum.retry();
        return state_json(curriculum);
      },
  });
}

}  // namespace lomaru::content
